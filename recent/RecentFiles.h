#pragma once

#include <QString>

class frmVeltrin;

// The recent-files list, kept in the per-user settings store and shown in every File menu.
void AddRecentFile(frmVeltrin &frame, const QString &path);
void RefreshRecentFileMenus(frmVeltrin &frame);
