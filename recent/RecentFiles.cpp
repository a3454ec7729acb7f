#include "recent/RecentFiles.h"

#include "document/frmNotePad.h"
#include "frame/frmVeltrin.h"

#include <QAction>
#include <QSettings>
#include <algorithm>

namespace {

constexpr int kStoredEntries = 9;

QString KeyOf(int number)
{
    return QStringLiteral("RecentFile%1").arg(number);
}

// The per-user store under organisation and application "Veltrin", in the platform's own form.
class RecentSection {
public:
    RecentSection()
        : m_settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Veltrin"), QStringLiteral("Veltrin"))
    {
        m_settings.beginGroup(QStringLiteral("Recent Files"));
    }
    QSettings &operator*() { return m_settings; }
    QSettings *operator->() { return &m_settings; }

private:
    QSettings m_settings;
};

// The number after "RecentFile", or -1 for any other key.
int NumberOf(const QString &key)
{
    static const QString prefix = QStringLiteral("RecentFile");
    if (!key.startsWith(prefix) || key.size() == prefix.size())
        return -1;
    bool ok = false;
    const int number = QStringView(key).mid(prefix.size()).toInt(&ok);
    return ok && number >= 0 ? number : -1;
}

} // namespace

QList<QPair<QString, QString>> ReadAllSettings()
{
    RecentSection section;
    QStringList keys = section->childKeys();
    // The store sorts keys as text, which would put RecentFile10 before RecentFile2.
    std::sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) {
        const int na = NumberOf(a);
        const int nb = NumberOf(b);
        if ((na < 0) != (nb < 0))
            return na >= 0;
        if (na != nb)
            return na < nb;
        return a < b;
    });
    QList<QPair<QString, QString>> pairs;
    for (const QString &key : keys)
        pairs.append({key, section->value(key).toString()});
    return pairs;
}

QString ReadSetting(const QString &key)
{
    RecentSection section;
    return section->value(key).toString();
}

void WriteSetting(const QString &key, const QString &value)
{
    RecentSection section;
    section->setValue(key, value);
}

void PushRecentFile(const QString &path)
{
    RecentSection section;
    for (int i = kStoredEntries - 1; i >= 1; --i) {
        const QString value = section->value(KeyOf(i)).toString();
        if (!value.isEmpty())
            section->setValue(KeyOf(i + 1), value);
    }
    section->setValue(KeyOf(1), path);
}

QString RecentCaption(const QAction *entry)
{
    const QVariant path = entry->data();
    return path.isValid() ? path.toString() : entry->text();
}

void SetRecentCaption(QAction *entry, const QString &path)
{
    entry->setData(path);
    entry->setText(QString(path).replace(QLatin1Char('&'), QStringLiteral("&&")));
}

bool IsRecentFile(frmVeltrin &frame, const QString &path)
{
    for (int i = 0; i < kStoredEntries; ++i) {
        if (RecentCaption(frame.mnuRecentFile[static_cast<size_t>(i)]) == path)
            return true;
    }
    return false;
}

void AddRecentFile(frmVeltrin &frame, const QString &path)
{
    // A listed path keeps its place.
    if (!IsRecentFile(frame, path))
        PushRecentFile(path);
    RefreshRecentFileMenus(frame);
}

void RefreshRecentFileMenus(frmVeltrin &frame)
{
    if (ReadSetting(KeyOf(1)).isEmpty())
        return;
    const QList<QPair<QString, QString>> entries = ReadAllSettings();
    const QList<frmNotePad *> documents = frame.OpenDocuments();
    const int frameEntries = static_cast<int>(frame.mnuRecentFile.size());
    // Entries are only ever shown, never hidden: past the end of the list they keep what they showed.
    // A section longer than a menu fills what fits.
    for (int i = 0; i < entries.size(); ++i) {
        const QString &value = entries[i].second;
        frame.mnuRecentFile[0]->setVisible(true);
        if (i < frameEntries) {
            SetRecentCaption(frame.mnuRecentFile[static_cast<size_t>(i)], value);
            frame.mnuRecentFile[static_cast<size_t>(i)]->setVisible(true);
        }
        for (frmNotePad *document : documents) {
            document->mnuRecentFile[0]->setVisible(true);
            if (i + 1 < static_cast<int>(document->mnuRecentFile.size())) {
                SetRecentCaption(document->mnuRecentFile[static_cast<size_t>(i + 1)], value);
                document->mnuRecentFile[static_cast<size_t>(i + 1)]->setVisible(true);
            }
        }
    }
}
