/*
 * Builds and tears down a frame over a temporary folder. The constructor writes the layout and
 * phrase files. start makes the desktop if none exists, makes a new frame, wires its commands (and
 * recovery, when a keeper is set) and runs its load with the given files. restart drops both the
 * frame and the desktop before starting again.
 */
#include "FrameFixture.h"

#include "desktop/Fonts.h"
#include "frame/CommandWiring.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTest>

FrameFixture::FrameFixture(const QByteArray &layout, const QByteArray &phrases, bool writeLayout, bool writePhrases)
{
    if (writeLayout)
        writeFile(QStringLiteral("pset.txt"), layout);
    if (writePhrases)
        writeFile(QStringLiteral("settei.txt"), phrases);
}

FrameFixture::~FrameFixture()
{
    // The frame goes first, because it was made from the desktop that is released after it.
    frame.reset();
    desktop.reset();
}

QString FrameFixture::writeFile(const QString &name, const QByteArray &bytes) const
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // A file that cannot be opened is left unwritten without notice; its path is returned either
    // way.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
    return path;
}

QStringList FrameFixture::leftovers(const QString &folder, const QStringList &expected)
{
    // Hidden and system entries are listed too, so dot-files left behind are counted; removeAll
    // drops every copy of each expected name.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : expected)
        names.removeAll(name);
    return names;
}

QByteArray FrameFixture::readFile(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives empty bytes, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

frmVeltrin &FrameFixture::start(const QStringList &files)
{
    InstallFontSubstitutes();
    // A desktop left by an earlier start is kept, along with its queued answers and records; only
    // restart clears it.
    if (!desktop)
        desktop = std::make_unique<ScriptedDesktop>(dir.path());
    frame = std::make_unique<frmVeltrin>(*desktop);
    CommandWiring::Attach(*frame);
    // Recovery is attached only when a keeper was set before start.
    if (recovery)
        CommandWiring::AttachRecovery(*frame, *recovery);
    frame->Form_Load(files);
    return *frame;
}

frmVeltrin &FrameFixture::restart()
{
    // The next start then makes a fresh desktop as well; only the folder and the settings store
    // carry over.
    frame.reset();
    desktop.reset();
    return start();
}

void UseSettingsFolder(const QString &folder)
{
    // The organisation and application names decide which file the default QSettings uses inside
    // the folder.
    QCoreApplication::setOrganizationName(QStringLiteral("Veltrin"));
    QCoreApplication::setApplicationName(QStringLiteral("Veltrin"));
    // The environment variable is set alongside the QSettings paths for both formats, so each way
    // of locating the user store leads to the folder.
    qputenv("XDG_CONFIG_HOME", folder.toLocal8Bit());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
}
