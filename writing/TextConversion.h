#pragma once

#include <QString>
#include <QStringView>

class WorkProgress;

// Conversions a Japanese writer makes on a selection: width, kana and Latin case. Each works on
// the text character by character and never touches a line break or a surrogate pair, so the
// breaks of a selection stay as they were. The tables behind them are built once, on first use,
// from the toolkit's Unicode data (compatibility decomposition for the widths, the kana blocks'
// fixed distance for hiragana and katakana), not typed out character by character.
enum class TextConversion {
    FullToHalfAlphanumeric, // Ａ１！　 -> A1!  (the space too)
    HalfToFullAlphanumeric, // A1!  -> Ａ１！　
    HalfToFullKana,         // ｶﾞｷﾞ -> ガギ
    FullToHalfKana,         // ガギ -> ｶﾞｷﾞ
    HiraganaToKatakana,
    KatakanaToHiragana,
    Upper,                  // Latin letters, half- and full-width
    Lower,
};

// progress, when given, hears how far the conversion has come; when it asks to cancel, the
// conversion stops and what it returns is of no use.
QString ConvertText(QStringView text, TextConversion conversion, WorkProgress *progress = nullptr);
