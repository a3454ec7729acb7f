/*
 * Makes the per-user settings folder and file private, returning the problem in words, or nothing
 * when both succeed. On a problem, settings opened later in this process are sent to the caller's
 * temporary folder when it is valid; the problem is still returned.
 */
#include "options/PrivateSettings.h"

#include "fileaccess/PrivateFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

std::optional<QString> MakeSettingsPrivate(QTemporaryDir &instead)
{
    const QString file =
        QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Veltrin"), QStringLiteral("Veltrin")).fileName();
    const QString folder = QFileInfo(file).absolutePath();
    // Everything of ours under the user's configuration folder is checked, not only the last folder.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // Empty unless the settings folder lies below the user's configuration folder.
    const QString ownedFrom = !config.isEmpty() && folder.startsWith(config + QLatin1Char('/')) ? config : QString();
    std::optional<QString> problem = MakePrivateFolder(folder, ownedFrom);
    if (!problem)
        problem = MakePrivateFile(file);
    if (!problem)
        return std::nullopt;
    // A temporary folder is made 0700.
    if (instead.isValid())
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, instead.path());
    return problem;
}
