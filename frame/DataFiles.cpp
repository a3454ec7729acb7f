#include "frame/DataFiles.h"

#include "fileaccess/FileReading.h"
#include "fileaccess/SafeSave.h"
#include "fileaccess/PrivateFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef KORVI_DATA_FROM_PROGRAM
#define KORVI_DATA_FROM_PROGRAM "../share/veltrin-korvi"
#endif

namespace {

// Far more than any layout or phrase file; a larger file is not copied as a default.
constexpr qint64 kDefaultFileLimit = 4 * 1024 * 1024;

// A file is replaced through a new one beside it, so its folder must take new files too.
bool canReplace(const QString &folder, const QString &path)
{
    const QFileInfo dir(folder);
    const QFileInfo file(path);
    return dir.isDir() && dir.isWritable() && (!file.exists() || file.isWritable());
}

// The per-user folder is the editor's own, shared with the settings: the user's alone, whatever
// the umask, and nothing is written into one that someone else made or replaced.
std::optional<QString> makeUserFolder(const QString &folder)
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return MakePrivateFolder(folder, !config.isEmpty() && folder.startsWith(config + QLatin1Char('/')) ? config : QString());
}

} // namespace

DataFolders DataFolders::ForProgram(const QString &programFolder)
{
    DataFolders folders;
    folders.program = programFolder;
    folders.user = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                       .filePath(QStringLiteral("Veltrin"));
    // The defaults that came with this very program come first, wherever it was installed.
    folders.defaults << QDir::cleanPath(QDir(programFolder).filePath(QStringLiteral(KORVI_DATA_FROM_PROGRAM)));
    const QStringList system = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                         QStringLiteral("veltrin-korvi"), QStandardPaths::LocateDirectory);
    for (const QString &folder : system) {
        if (!folders.defaults.contains(QDir::cleanPath(folder)))
            folders.defaults << QDir::cleanPath(folder);
    }
    return folders;
}

DataFile::DataFile(DataFolders folders, QString name)
    : m_folders(std::move(folders))
    , m_name(std::move(name))
{
}

QString DataFile::ProgramPath() const
{
    return QDir(m_folders.program).filePath(m_name);
}

QString DataFile::UserPath() const
{
    return QDir(m_folders.user).filePath(m_name);
}

bool DataFile::keptNextToProgram() const
{
    return QFileInfo::exists(ProgramPath()) && canReplace(m_folders.program, ProgramPath());
}

QString DataFile::defaultSource() const
{
    // A copy next to a program that cannot keep it is the default for its users.
    if (QFileInfo(ProgramPath()).isFile())
        return ProgramPath();
    for (const QString &folder : m_folders.defaults) {
        const QString path = QDir(folder).filePath(m_name);
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

QString DataFile::PathToRead() const
{
    if (keptNextToProgram())
        return ProgramPath();
    const QString user = UserPath();
    if (QFileInfo::exists(user))
        return user;
    const QString source = defaultSource();
    if (source.isEmpty())
        return user;
    const ReadResult original = ReadWholeFile(source, kDefaultFileLimit);
    if (!original.ok())
        return source;
    // Without a per-user copy the user still sees the defaults; the layout is kept at Exit anyway.
    if (makeUserFolder(m_folders.user) || WriteWholeFile(user, original.bytes))
        return source;
    return user;
}

std::optional<QString> DataFile::Write(const QByteArray &bytes) const
{
    if (keptNextToProgram())
        return WriteWholeFile(ProgramPath(), bytes);
    // A folder that cannot be made shows as the file that cannot be written; one that is there
    // but not the user's own is named.
    const std::optional<QString> problem = makeUserFolder(m_folders.user);
    if (problem && QFileInfo::exists(m_folders.user))
        return QStringLiteral("%1 に保存できません。\r\n%2").arg(QDir::toNativeSeparators(UserPath()), *problem);
    return WriteWholeFile(UserPath(), bytes);
}
