#pragma once

#include <QFont>
#include <QStringList>

#include <thread>

// The editor's design font: "ＭＳ Ｐゴシック" at the given size, character set 128 (Japanese).
// Where that family is not installed a metric-compatible Japanese gothic stands in.
QFont DesignFont(double pointSize = 9.0, bool bold = true);

// Registers the stand-ins once; called at start-up before any window is made.
void InstallFontSubstitutes();

// Each family once, by its own name: the platform lists a family that several foundries make
// once per foundry, as "C059 [urw]"; the first of them keeps its place in the list.
QStringList DistinctFamilies(const QStringList &families);

// The screen fonts in the platform's order, or the list given to OverrideScreenFonts.
QStringList ScreenFonts();
// Makes every later window list these names instead of the platform's (an empty list restores
// the platform's); for measuring with a given number of fonts.
void OverrideScreenFonts(const QStringList &families);

// Reads the system's font configuration (some hundred files of it) on a thread of its own, from
// construction until Wait, so that it overlaps the toolkit's connection to the display instead
// of following it. Wait before any font is looked up; the destructor waits too. Without
// fontconfig it does nothing.
class FontConfigPreload
{
public:
    FontConfigPreload();
    ~FontConfigPreload();
    FontConfigPreload(const FontConfigPreload &) = delete;
    FontConfigPreload &operator=(const FontConfigPreload &) = delete;
    void Wait();

private:
    std::thread m_reader;
};
