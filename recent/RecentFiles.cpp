#include "recent/RecentFiles.h"

#include "frame/frmVeltrin.h"

void AddRecentFile(frmVeltrin &, const QString &) {}
void RefreshRecentFileMenus(frmVeltrin &) {}
