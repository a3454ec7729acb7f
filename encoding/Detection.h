#pragma once

#include <QByteArrayView>

// How bytes that are not UTF-8 read as code page 932 and as EUC-JP, for telling them apart.
struct JapaneseGuess {
    bool cp932Valid = false; // read only where EUC-JP is valid
    bool eucJpValid = false;
    // Both are valid, and the code page 932 reading needs rare kanji, private-use or NEC/IBM
    // extension codes, or half-width katakana that do not read as words (or, where both read
    // well, the lines end in LF, as Unix tools write them, not in CR LF).
    bool looksEucJp = false;
};
JapaneseGuess GuessJapanese(QByteArrayView bytes);
