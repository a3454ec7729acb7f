#pragma once

#include "document/TextChange.h"
#include "state/RunState.h"

#include <QString>
#include <QStringView>
#include <memory>
#include <optional>

class WorkProgress;

// Replace All as one change of the text: each match a piece of it, with its new text. A match
// that begins or ends inside a CR LF takes in the whole break, in both texts, and so the stretch
// the change spans never begins or ends between the CR and the LF of a CR LF: it can be made in a
// text box that keeps each break as one. Two matches that would then share a break are one piece.
struct ReplaceAllResult {
    int count = 0; // matches replaced
    // Nothing when there is no match.
    std::shared_ptr<const TextChange> change;
};

// Every occurrence of pattern in subject, left to right and without overlaps, replaced by
// replacement. compared is the subject as it is compared (case-folded when ignoring case, and
// then pattern folded too); it must be as long as subject. Everything outside the matches, line
// breaks included, stays as it was.
// progress, when given, hears how far the scan has come; when it asks to cancel, the scan stops
// and the result is empty (its count 0).
ReplaceAllResult ReplaceAllIn(QStringView subject, QStringView compared, QStringView pattern,
                              QStringView replacement, WorkProgress *progress = nullptr);

// The same as ReplaceAllIn(subject, FoldCase(subject), foldedPattern, replacement), without
// folding the subject: when foldedPattern holds a character without case (kana, kanji), only
// the places where that character stands are compared. Nothing when it holds none.
std::optional<ReplaceAllResult> ReplaceAllCaselessIn(QStringView subject, QStringView foldedPattern,
                                                     QStringView replacement, WorkProgress *progress = nullptr);

// Replace All with the search choices (regular expression, width and kana folding): every
// match of ForEachMatch replaced by its expanded replacement. Matches then never begin or end
// inside a CR LF.
ReplaceAllResult ReplaceAllMatching(QStringView subject, const SearchSettings &settings, const QString &replacement,
                                    WorkProgress *progress = nullptr);
