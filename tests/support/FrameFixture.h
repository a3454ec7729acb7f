#pragma once

#include "ScriptedDesktop.h"
#include "frame/frmVeltrin.h"

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class RecoveryKeeper;

// A clean start-up in a temporary application folder: its own pset.txt and settei.txt, the
// per-user settings store in the same temporary folder, a scripted desktop and a fresh frame.
class FrameFixture {
public:
    // Writes pset.txt and settei.txt with the given bytes; writeLayout or writePhrases false
    // leaves that file out.
    explicit FrameFixture(const QByteArray &layout = QByteArray("100,9000,7000\r\n9500,2000,6000\r\n"),
                          const QByteArray &phrases = QByteArray("abc\r\ndef\r\n"), bool writeLayout = true,
                          bool writePhrases = true);
    ~FrameFixture();

    QString dirPath() const { return dir.path(); }
    QString filePath(const QString &name) const { return dir.filePath(name); }
    // Writes a file in the temporary folder and returns its path.
    QString writeFile(const QString &name, const QByteArray &bytes) const;
    static QByteArray readFile(const QString &path);
    // Files left in a folder besides the expected ones: temporary files, copies of old content.
    static QStringList leftovers(const QString &folder, const QStringList &expected);

    // Makes the frame and runs the start-up sequence, with files as named on the command line.
    frmVeltrin &start(const QStringList &files = QStringList());
    // Throws the frame away and starts a new one over the same folder and settings store.
    frmVeltrin &restart();

    QTemporaryDir dir;
    std::unique_ptr<ScriptedDesktop> desktop;
    std::unique_ptr<frmVeltrin> frame;
    // When set, the frame keeps recovery copies through it, as the program does.
    RecoveryKeeper *recovery = nullptr;
};

// Points the real QSettings at a folder for the whole test process; call once in initTestCase.
void UseSettingsFolder(const QString &folder);
