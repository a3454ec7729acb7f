/*
 * Stores recent-file paths as numbered keys in one settings group and mirrors them into
 * RecentFiles for the menus. Add pushes a new path down the stored keys, then Refresh rereads the
 * group in number order, overwrites m_listed by position and emits changed. Each helper opens its
 * own RecentSection for just one call.
 */
#include "recent/RecentFiles.h"

#include <QAction>
#include <QMenu>
#include <QSettings>
#include <algorithm>

namespace {

// PushRecentFile writes no key above this number: RecentFile8 moves into RecentFile9.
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
    // A bare "RecentFile" has no number; "RecentFile12" gives 12, while "RecentFileX" or a
    // negative number gives -1.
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
        // Numbered keys sort before unnumbered ones; keys with the same number, such as
        // RecentFile01 and RecentFile1, fall back to text order so the ordering stays strict.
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
    // Runs from the highest number down so each value is copied on before its key is overwritten:
    // with 1=a and 2=b, 3 becomes b, then 2 becomes a, then 1 takes path.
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
    // Doubling each & makes the menu show it literally, so "A&B" is set as "A&&B"; the raw path
    // stays in data().
    entry->setText(QString(path).replace(QLatin1Char('&'), QStringLiteral("&&")));
}

bool RecentFiles::IsListed(const QString &path) const
{
    for (int i = 0; i < kStoredEntries && i < m_listed.size(); ++i) {
        if (m_listed[i] == path)
            return true;
    }
    return false;
}

void RecentFiles::Add(const QString &path)
{
    // A listed path keeps its place.
    if (!IsListed(path))
        PushRecentFile(path);
    Refresh();
}

void RecentFiles::Refresh()
{
    // While RecentFile1 is empty, m_listed and the menus keep what they had.
    if (ReadSetting(KeyOf(1)).isEmpty())
        return;
    QStringList entries;
    for (const auto &pair : ReadAllSettings())
        entries << pair.second;
    // Overwrites in place and appends past the end, so m_listed never shrinks when the store holds
    // fewer entries.
    for (int i = 0; i < entries.size(); ++i) {
        if (i < m_listed.size())
            m_listed[i] = entries[i];
        else
            m_listed << entries[i];
    }
    emit changed(entries);
}

QString RecentFiles::FirstCaption() const
{
    return m_listed.isEmpty() ? NoEntryCaption() : m_listed.first();
}

void ShowRecentEntry(QMenu &menu, const QList<QAction *> &entries, int index)
{
    QAction *entry = entries.at(index);
    entry->setVisible(true);
    const QList<QAction *> inMenu = menu.actions();
    if (inMenu.contains(entry))
        return;
    // Before the first later entry already shown; the list ends its menu.
    QAction *before = nullptr;
    // Showing index 2 while entries 3 and 5 are in the menu inserts it before entries[3]; with no
    // later entry shown, before stays null and insertAction appends.
    for (int later = index + 1; later < entries.size() && !before; ++later) {
        if (inMenu.contains(entries[later]))
            before = entries[later];
    }
    menu.insertAction(before, entry);
}
