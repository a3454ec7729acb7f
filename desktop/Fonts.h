#pragma once

#include <QFont>
#include <QStringList>

// The editor's design font: "ＭＳ Ｐゴシック" at the given size, character set 128 (Japanese).
// Where that family is not installed a metric-compatible Japanese gothic stands in.
QFont DesignFont(double pointSize = 9.0, bool bold = true);

// Registers the stand-ins once; called at start-up before any window is made.
void InstallFontSubstitutes();

// The screen fonts in the platform's order, or the list given to OverrideScreenFonts.
QStringList ScreenFonts();
// Makes every later window list these names instead of the platform's (an empty list restores
// the platform's); for measuring with a given number of fonts.
void OverrideScreenFonts(const QStringList &families);
