#pragma once

#include "state/RunState.h"

#include <QString>
#include <QStringView>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// One search step with the per-user choices (wrap-around, regular expressions, width and kana
// folding) on a text, without any window. With every choice off it is exactly FindStep.

struct SearchMatch {
    qsizetype start = 0;
    qsizetype length = 0; // as the match stands in the text, which may differ from FindText's
    // A regular expression's groups 0 to 9 as (start, length) in the text; start -1 when unset.
    std::vector<std::pair<qsizetype, qsizetype>> groups;
};

struct SearchOutcome {
    std::optional<SearchMatch> match;
    bool wrapped = false; // the match lies beyond the end (or the start) the step went round
    QString error;        // a bad pattern: what is wrong and where; nothing is to change
};

// Whether any choice changes how a match is found (wrap-around only changes where a step goes).
bool FoldsOrPattern(const SearchSettings &settings);

// The text folded as the choices say: with width, fullwidth letters, digits and signs become
// their ASCII forms, U+3000 a space and half-width kana full width (ｶﾞ, two characters, one ガ);
// with kana, hiragana become katakana. Case is left alone.
QString FoldText(QStringView text, bool width, bool kana);

// The search step: the match after (down) or before (up) the selection start, by the step rules
// of FindStep, going round when settings.Wrap is on.
SearchOutcome SearchStep(QStringView subject, qsizetype selStart, const SearchSettings &settings);

// A message for a bad pattern, or an empty string when the pattern compiles.
QString PatternError(const QString &pattern);

// An error message when a replacement names (\0 to \9) a group the pattern lacks; empty when
// it names none or only groups the pattern has.
QString CheckReplacement(const QString &pattern, const QString &replacement);

// The replacement text for one match: with a regular expression \0 to \9 stand for the groups
// as they are in the text and \\ for a backslash; otherwise the replacement as it is.
QString ExpandReplacement(QStringView subject, const SearchMatch &match, const QString &replacement, bool regex);

// Every match from the start of the text, left to right and without overlaps (after an empty
// match the next begins one character on); f answers false to stop. Nothing for a bad pattern.
void ForEachMatch(QStringView subject, const SearchSettings &settings, const std::function<bool(const SearchMatch &)> &f);
