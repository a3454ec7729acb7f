#pragma once

#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

// Replace All as one change of the text: which stretch of it changes and into what.
struct ReplaceAllResult {
    int count = 0;          // matches replaced
    qsizetype start = 0;    // the stretch [start, end) of the subject that changes
    qsizetype end = 0;
    QString replacement;    // its new text
    // The parts of the stretch that differ, in order: each match, with its new text. A match
    // that begins or ends inside a CR LF takes in the whole break, in both texts.
    struct Piece {
        qsizetype start = 0;
        qsizetype end = 0;
        QString text;
    };
    std::vector<Piece> pieces;
};

// Every occurrence of pattern in subject, left to right and without overlaps, replaced by
// replacement. compared is the subject as it is compared (case-folded when ignoring case, and
// then pattern folded too); it must be as long as subject. Everything outside the matches, line
// breaks included, is copied as it was. The stretch never begins or ends between the CR and the
// LF of a CR LF, so that it can be replaced as a whole in a text box that keeps each break as one.
ReplaceAllResult ReplaceAllIn(QStringView subject, QStringView compared, QStringView pattern,
                              QStringView replacement);

// The same as ReplaceAllIn(subject, FoldCase(subject), foldedPattern, replacement), without
// folding the subject: when foldedPattern holds a character without case (kana, kanji), only
// the places where that character stands are compared. Nothing when it holds none.
std::optional<ReplaceAllResult> ReplaceAllCaselessIn(QStringView subject, QStringView foldedPattern,
                                                     QStringView replacement);
