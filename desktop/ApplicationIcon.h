#pragma once

#include <QIcon>

// The program's own icon (resources/icons, drawn by tools/draw-application-icon.py), every size
// it ships in, for the title bars of all its windows.
QIcon ApplicationIcon();
