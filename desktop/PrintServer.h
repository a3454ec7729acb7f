#pragma once

#include <QString>
#include <optional>

// The print server the system's printing goes through (a local scheduler or one named in the
// CUPS settings). Looking up a printer on a server that takes connections but never answers
// would hold the whole editor for minutes, so it is asked once, briefly, first.

// Empty when the server answered within timeoutMs, or refused at once (the lookup that follows
// then fails quickly on its own); otherwise why the printer cannot be reached, in words.
std::optional<QString> PrintServerUnreachable(int timeoutMs);
