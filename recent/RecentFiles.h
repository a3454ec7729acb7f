#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

class QAction;
class QMenu;

// The recent-files list, kept in the per-user settings store and shown in every File menu.

// The settings-store section as (key, value) pairs, "RecentFile1", "RecentFile2", ... in the
// order of their numbers; keys without a number follow in text order.
QList<QPair<QString, QString>> ReadAllSettings();
// The stored value of key, empty when missing.
QString ReadSetting(const QString &key);
void WriteSetting(const QString &key, const QString &value);

// Puts path at the head of the stored list; the ninth entry falls off.
void PushRecentFile(const QString &path);

// The caption of a recent-file entry: the path it shows. Kept apart from the menu text, where
// an "&" in a file name would otherwise turn into an access key and vanish from view.
QString RecentCaption(const QAction *entry);
void SetRecentCaption(QAction *entry, const QString &path);

// Shows entries[index] and puts it into menu, after the entries before it. An entry that is not
// shown is kept out of its menu altogether, so that a screen reader does not list it.
void ShowRecentEntry(QMenu &menu, const QList<QAction *> &entries, int index);

// The list as the menus show it. It knows no menu: whoever shows one follows changed().
class RecentFiles : public QObject {
    Q_OBJECT
public:
    // What the line above the list shows while nothing is listed.
    static QString NoEntryCaption() { return QStringLiteral("-"); }

    // Whether path is one of the listed entries (exact, case-sensitive).
    bool IsListed(const QString &path) const;
    // Remembers path unless it is listed already, then refreshes.
    void Add(const QString &path);
    // Reads the stored list and announces it; nothing happens while the store holds none.
    void Refresh();
    // The newest listed entry, or NoEntryCaption() while none is listed.
    QString FirstCaption() const;

signals:
    // The stored entries in order, newest first; every entry of a menu past their end keeps
    // what it showed.
    void changed(const QStringList &entries);

private:
    // Entries are only ever replaced, never dropped: as the menus show them.
    QStringList m_listed;
};
