#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The editor's own files (settings, recovery copies, the local socket) are the user's alone,
// whatever the umask: its folders 0700, its files 0600. Before anything is written into one, it
// is checked to be the user's own, a real folder or file (not a link), and closed to others;
// whatever fails the check is left as it is and nothing is written there. Each function returns
// nothing when all is well, else the problem in words, naming the place.

// Makes folder ready: every missing folder on the way is made 0700. Below ownedFrom (a folder
// above it) every folder is the editor's own and is checked: this user's, a real folder, and
// closed to others (one of ours that is open is closed). Folders down to ownedFrom are the
// user's business and are taken as they are, links included.
std::optional<QString> MakePrivateFolder(const QString &folder, const QString &ownedFrom);
// The same with only the folder itself the editor's own.
std::optional<QString> MakePrivateFolder(const QString &folder);

// Makes the file (never through a link, never over another's) or takes the one there: this
// user's own regular file, 0600.
std::optional<QString> MakePrivateFile(const QString &path);

// Replaces the content of a file in one of the editor's own folders with bytes, as a 0600 file
// of this user: a complete new file made beside it (O_EXCL, O_NOFOLLOW) and renamed over it.
// Refused when the folder is not this user's and closed, or when the name holds anything but
// this user's own regular file.
std::optional<QString> WritePrivateFile(const QString &path, const QByteArray &bytes);

// Takes the permissions of the group and of others away from the folder and everything in it,
// as far as it is ours; links are not followed. For a private folder an older version made open.
void TightenPrivateFolder(const QString &path);
