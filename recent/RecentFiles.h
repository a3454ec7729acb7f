#pragma once

#include <QList>
#include <QPair>
#include <QString>

class frmVeltrin;
class QAction;

// The recent-files list, kept in the per-user settings store and shown in every File menu.

// The settings-store section as (key, value) pairs, "RecentFile1", "RecentFile2", ... in the
// order of their numbers; keys without a number follow in text order.
QList<QPair<QString, QString>> ReadAllSettings();
// The stored value of key, empty when missing.
QString ReadSetting(const QString &key);
void WriteSetting(const QString &key, const QString &value);

// Puts path at the head of the stored list; the ninth entry falls off.
void PushRecentFile(const QString &path);
// Whether path is one of the frame's listed entries (exact, case-sensitive).
bool IsRecentFile(frmVeltrin &frame, const QString &path);
// Remembers path unless it is listed already, then refreshes every menu.
void AddRecentFile(frmVeltrin &frame, const QString &path);
// Shows the stored list in the frame's File menu and in that of every open document.
void RefreshRecentFileMenus(frmVeltrin &frame);

// The caption of a recent-file entry: the path it shows. Kept apart from the menu text, where
// an "&" in a file name would otherwise turn into an access key and vanish from view.
QString RecentCaption(const QAction *entry);
void SetRecentCaption(QAction *entry, const QString &path);
