#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <vector>

// Many replacements of small stretches of one text, made as one change (a Replace All), kept
// compactly so that the change costs about what it changes, never a copy of the text: the places
// are a stream of short numbers in which a run of alike pieces (each character of a line) is
// written once, and a text every piece shares (the replacement, the search text) is kept once.
//
// A piece has a core, its old and new text, and may take in the CR just before it or the LF
// just after it, the same character in both texts, so that it never begins or ends inside a
// CR LF.
class TextChange {
public:
    struct Piece {
        // In the text the change (or its inverse) is applied to, taken-in breaks included.
        qsizetype start = 0;
        qsizetype oldLength = 0;
        qsizetype newLength = 0;
        bool crBefore = false;
        bool lfAfter = false;
        QStringView oldCore;
        QStringView newCore;
        // Where newCore stands in the texts the change keeps for its new side (0 when shared).
        qsizetype newOffset = 0;
    };

    // Adds a piece after the last one: [coreStart, coreStart + oldCore.size()) of the old text
    // becomes newCore, taking in the CR before it or the LF after it when asked.
    void Add(qsizetype coreStart, QStringView oldCore, QStringView newCore, bool crBefore = false, bool lfAfter = false);
    // Lets go of the room kept for more pieces.
    void Squeeze();

    qsizetype Count() const { return m_count; }
    // Whether every piece is replaced by itself.
    bool ChangesNothing() const { return !m_changes; }
    // The stretch the pieces span in the old text, and where it ends in the new one.
    qsizetype Start() const { return m_start; }
    qsizetype End() const { return m_end; }
    qsizetype NewEnd() const { return m_end + Growth(); }
    qsizetype Growth() const { return m_newTotal - m_oldTotal; }
    // How many characters the pieces take out and put in, together.
    qsizetype Touched() const { return m_oldTotal + m_newTotal; }
    // The memory the change holds, in bytes.
    qsizetype Bytes() const;
    // measure applied to the old or the new texts of all pieces, cores only, added up.
    qsizetype Measure(bool newSide, const std::function<qsizetype(QStringView)> &measure) const;

    // Calls f(piece) for each piece in order; with inverse, the pieces of the change that takes
    // this one back, as they stand in the new text.
    void ForEach(bool inverse, const std::function<void(const Piece &)> &f) const;
    // A piece's whole new text (its old one with inverse), taken-in breaks included.
    static QString NewText(const Piece &piece);

    // Applies the change, or its inverse, to text in place (the text grows once at most), each
    // new text first passed through convert when given, which must keep its length. False, the
    // text untouched, when the text is too short to be the one the change was made on.
    bool ApplyTo(QString &text, bool inverse = false, const std::function<QString(QStringView)> &convert = {}) const;

private:
    // One side's texts: one text every piece shares, or each piece's text in turn.
    struct Texts {
        QString text;
        bool shared = true;
        qsizetype count = 0;
        void add(QStringView core);
    };
    // A run of pieces alike: the same distance from the end of the one before, the same core
    // lengths and the same breaks taken in.
    struct Run {
        qsizetype gap = 0;
        qsizetype oldCore = 0;
        qsizetype newCore = 0;
        bool crBefore = false;
        bool lfAfter = false;
        qsizetype repeat = 0;
        bool alike(const Run &other) const
        {
            return gap == other.gap && oldCore == other.oldCore && newCore == other.newCore
                   && crBefore == other.crBefore && lfAfter == other.lfAfter;
        }
    };
    void write(const Run &run);

    std::vector<uint8_t> m_runs; // every run but the open one, as unsigned LEB128 numbers
    Run m_open;                  // the last run, still growing
    Texts m_old;
    Texts m_new;
    qsizetype m_count = 0;
    qsizetype m_start = 0;
    qsizetype m_end = 0;
    qsizetype m_oldTotal = 0;
    qsizetype m_newTotal = 0;
    // Highest and lowest growth of the text before any piece: room an in-place change needs.
    qsizetype m_highest = 0;
    qsizetype m_lowest = 0;
    bool m_changes = false;
};
