#pragma once

#include <QString>
#include <optional>

class QTemporaryDir;

// The settings file holds the user's recent files and choices: its folder is the user's alone
// (0700) and the file too (0600), whatever the umask, checked before anything is written. When
// the check fails, the settings of this run go to `instead` (a private folder made for the
// run, removed with it) and the answer is the problem in words, naming the place.
std::optional<QString> MakeSettingsPrivate(QTemporaryDir &instead);
