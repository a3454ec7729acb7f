/*
 * Holds the user's large-file choice for Open, read from the native per-user settings store at
 * construction and written back only when it changes.
 */
#include "options/OpenOptions.h"

#include <QSettings>

namespace {

const char *const kLargeFilesKey = "Options/OpenLargeFiles";

// The same store as the view choices and the recent files.
QSettings store()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Veltrin"), QStringLiteral("Veltrin"));
}

} // namespace

OpenOptions::OpenOptions(QObject *parent)
    : QObject(parent)
{
    m_largeFiles = store().value(QLatin1String(kLargeFilesKey), false).toBool();
}

void OpenOptions::SetLargeFiles(bool on)
{
    // Setting the same value again writes nothing and emits no signal.
    if (on == m_largeFiles)
        return;
    m_largeFiles = on;
    store().setValue(QLatin1String(kLargeFilesKey), on);
    emit LargeFilesChanged(on);
}
