#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <sys/types.h>

// What saves leave beside a file while they run, and what a save killed before its end leaves
// behind: temporaries named ".<name>.korvi-XXXXXX" and copies of the old content named
// "<name>.korvi-orig-XXXXXX", each held locked for as long as its save runs.

// The copies of the old content that saves of path left beside it when they were killed while
// writing the file in place, oldest first: each holds the whole text the file had before that
// save. Only this user's own copies of this very file, with no save still running. A save never
// removes them: they go only once the user has chosen (RemoveLeftCopy).
QStringList LeftCopiesOf(const QString &path);
// Removes a copy LeftCopiesOf named; false when it is no longer such a copy or cannot go.
bool RemoveLeftCopy(const QString &copy);
// Removes from folder (the temporary folder, at start) what saves killed before they ended left
// there: temporaries and copies aside, this user's own, with no save still running. Returns them.
QStringList RemoveLeftSaveFiles(const QString &folder);

namespace fileaccess {

// For the save itself. A new temporary file in folder for a save of name, locked; its
// descriptor (made receives its name), or -1 with errno set.
int createTemporaryIn(int folder, const QByteArray &name, mode_t mode, QByteArray &made);
// Gives the complete temporary file in folder a name of a copy aside, never over another file.
// 0 or the error; made receives the name.
int nameCopyAside(int folder, const QByteArray &temporary, const QByteArray &name, QByteArray &made);
// Removes the temporaries of earlier saves of name that never finished (never a copy aside).
void removeStaleTemporaries(int folder, const QByteArray &name);

} // namespace fileaccess
