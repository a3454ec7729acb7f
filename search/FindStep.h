#pragma once

#include "state/RunState.h"

#include <QString>
#include <QStringView>
#include <optional>

// One search step, without any window: where the next match of settings.FindText lies in a
// subject, seen from a selection start, in the direction and case mode of the settings.
//
// Ignoring case compares characters after a simple (one character to one character) Unicode
// case fold, not after full upper-casing. Full upper-casing can change a string's length
// (ß becomes SS), and then the positions found in the upper-cased subject no longer point at
// the same characters of the text. Folding each character on its own keeps every position
// where it was, so the match found is exactly the text that gets selected; the price is that
// ß does not match SS.

// The subject or pattern folded for case-insensitive comparison; always as long as text.
QString FoldCase(QStringView text);
// FoldCase(text)[i], without folding the rest of text.
char16_t FoldedCharAt(QStringView text, qsizetype i);
// Whether c, once folded, can only have been c: kana, kanji and the CJK symbols have no case,
// and no other character folds into their blocks. Such a character of a folded pattern is found
// in the text as it is.
inline bool IsCaseless(char16_t c)
{
    return c >= 0x3000 && c < 0xA000;
}

// 1-based position of the first occurrence of pattern at or after the 1-based position
// start + 1; 0 when there is none.
qsizetype ScanDown(QStringView subject, QStringView pattern, qsizetype start);
// Tries the 1-based positions start - 1, start - 2, ... 1 and gives the first where pattern
// occurs in full; 0 when none does.
qsizetype ScanUp(QStringView subject, QStringView pattern, qsizetype start);

// ScanDown(FoldCase(subject), foldedPattern, start) and the same for ScanUp, folding chunk
// characters of the subject at a time: no folded copy of the whole subject is made or kept.
qsizetype ScanDownCaseless(QStringView subject, QStringView foldedPattern, qsizetype start, qsizetype chunk = 1 << 16);
qsizetype ScanUpCaseless(QStringView subject, QStringView foldedPattern, qsizetype start, qsizetype chunk = 1 << 16);

// The new selection start after a successful step (the selection then spans FindText), or
// nothing when there is no further match.
std::optional<qsizetype> FindStep(QStringView subject, qsizetype selStart, const SearchSettings &settings);
