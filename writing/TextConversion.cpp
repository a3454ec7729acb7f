#include "writing/TextConversion.h"

#include "longwork/WorkProgress.h"

#include <QChar>
#include <algorithm>
#include <array>

namespace {

constexpr char16_t kVoicedMark = 0x3099;     // combining, as the compatibility forms decompose
constexpr char16_t kSemiVoicedMark = 0x309A;
constexpr char16_t kHalfVoicedMark = 0xFF9E; // ﾞ
constexpr char16_t kHalfSemiVoicedMark = 0xFF9F; // ﾟ

QString compatibilityForm(char16_t c)
{
    return QString(QChar(c)).normalized(QString::NormalizationForm_KC);
}

// One character to one character, or none (0) where it stays.
struct OneToOne {
    std::array<char16_t, 0x10000> to{};
    char16_t operator()(char16_t c) const { return to[c]; }
};

struct Tables {
    OneToOne fullToHalfAlnum, halfToFullAlnum;
    OneToOne hiraToKata, kataToHira;
    OneToOne upper, lower;
    // Half-width katakana to full-width, and the full-width form with a voiced or semi-voiced
    // mark joined where Unicode has one.
    OneToOne halfKana, halfKanaVoiced, halfKanaSemiVoiced;
    // Full-width katakana to half-width: one or two characters (a base and its mark).
    std::array<char16_t, 0x10000> fullKanaBase{};
    std::array<char16_t, 0x10000> fullKanaMark{};

    Tables()
    {
        // Width of letters, digits, ASCII punctuation and the space: the full-width forms whose
        // compatibility form is one printable ASCII character (the ideographic space included),
        // so ＼ and \ pair up while ￥ (a yen sign, not ASCII) stays as it is.
        for (char16_t c : {char16_t(0x3000)})
            pairAscii(c);
        for (char16_t c = 0xFF01; c <= 0xFF5E; ++c)
            pairAscii(c);

        // Hiragana and katakana stand at a fixed distance in their blocks.
        for (char16_t h = 0x3041; h <= 0x3096; ++h) {
            hiraToKata.to[h] = h + 0x60;
            kataToHira.to[h + 0x60] = h;
        }
        for (char16_t h : {char16_t(0x309D), char16_t(0x309E)}) { // ゝゞ ⇄ ヽヾ
            hiraToKata.to[h] = h + 0x60;
            kataToHira.to[h + 0x60] = h;
        }
        // ヴ, ヵ and ヶ stay katakana: their hiragana forms are missing from code page 932 and
        // from most fonts, and ヶ is mostly a counter or part of a place name (一ヶ月, 霞ヶ関).
        for (char16_t k : {char16_t(0x30F4), char16_t(0x30F5), char16_t(0x30F6)})
            kataToHira.to[k] = 0;

        for (int c = 0; c < 0x10000; ++c) {
            const QChar ch(static_cast<char16_t>(c));
            if (!ch.isLetter() || ch.script() != QChar::Script_Latin)
                continue;
            // Signs and number forms (the kelvin sign K, Å, Ⅎ) are symbols, not letters of a word.
            if (c >= 0x2100 && c <= 0x218F)
                continue;
            if (ch.toUpper() != ch)
                upper.to[c] = ch.toUpper().unicode();
            if (ch.toLower() != ch)
                lower.to[c] = ch.toLower().unicode();
        }

        // Half-width katakana and their punctuation, from their compatibility forms.
        for (char16_t h = 0xFF61; h <= 0xFF9F; ++h) {
            const QString full = compatibilityForm(h);
            if (full.size() != 1)
                continue;
            const char16_t f = full.at(0).unicode();
            if (h == kHalfVoicedMark || h == kHalfSemiVoicedMark) {
                // Alone, the marks become the spacing ゛ and ゜: the combining ones would sit
                // on whatever character stands before them.
                halfKana.to[h] = h == kHalfVoicedMark ? 0x309B : 0x309C;
                fullKanaBase[0x309B] = kHalfVoicedMark;
                fullKanaBase[0x309C] = kHalfSemiVoicedMark;
                fullKanaBase[f] = h;
                continue;
            }
            halfKana.to[h] = f;
            fullKanaBase[f] = h;
            for (char16_t mark : {kVoicedMark, kSemiVoicedMark}) {
                const QString joined = (QString(QChar(f)) + QChar(mark)).normalized(QString::NormalizationForm_C);
                if (joined.size() != 1)
                    continue;
                const char16_t j = joined.at(0).unicode();
                // ヷ and ヺ are not in code page 932: ﾜﾞ and ｦﾞ become ワ゛ and ヲ゛, which it holds.
                if (j >= 0x30F7 && j <= 0x30FA) {
                    fullKanaBase[j] = h;
                    fullKanaMark[j] = kHalfVoicedMark;
                    continue;
                }
                (mark == kVoicedMark ? halfKanaVoiced : halfKanaSemiVoiced).to[h] = j;
                fullKanaBase[j] = h;
                fullKanaMark[j] = mark == kVoicedMark ? kHalfVoicedMark : kHalfSemiVoicedMark;
            }
        }
    }

    void pairAscii(char16_t full)
    {
        const QString form = compatibilityForm(full);
        if (form.size() != 1)
            return;
        const char16_t a = form.at(0).unicode();
        if (a < 0x20 || a > 0x7E)
            return;
        fullToHalfAlnum.to[full] = a;
        halfToFullAlnum.to[a] = full;
    }
};

const Tables &tables()
{
    static const Tables t;
    return t;
}

QString mapEach(QStringView text, const OneToOne &map)
{
    QString out(text.size(), Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    const char16_t *s = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t to = map(s[i]);
        o[i] = to ? to : s[i];
    }
    return out;
}

QString halfToFullKana(QStringView text)
{
    const Tables &t = tables();
    QString out;
    out.reserve(text.size());
    const char16_t *s = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        const char16_t full = t.halfKana(c);
        if (!full) {
            out += QChar(c);
            continue;
        }
        if (i + 1 < n && (s[i + 1] == kHalfVoicedMark || s[i + 1] == kHalfSemiVoicedMark)) {
            const char16_t joined = s[i + 1] == kHalfVoicedMark ? t.halfKanaVoiced(c) : t.halfKanaSemiVoiced(c);
            if (joined) {
                out += QChar(joined);
                ++i;
                continue;
            }
        }
        out += QChar(full);
    }
    return out;
}

QString fullToHalfKana(QStringView text)
{
    const Tables &t = tables();
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        // Hiragana stay: they have no half-width form.
        const bool katakanaOrMark = (c >= 0x3000 && c <= 0x30FF);
        const char16_t base = katakanaOrMark ? t.fullKanaBase[c] : 0;
        if (!base) {
            out += ch;
            continue;
        }
        out += QChar(base);
        if (t.fullKanaMark[c])
            out += QChar(t.fullKanaMark[c]);
    }
    return out;
}

bool isCombiningMark(char16_t c)
{
    return c == kVoicedMark || c == kSemiVoicedMark;
}

// A kana followed by a combining voiced or semi-voiced mark, as macOS and some input methods
// write が (か + U+3099), joined into the one character Unicode composes them to, so that the
// kana conversions see the kana it is. A mark that joins nothing stays as it is.
QString composeKana(QStringView text)
{
    const char16_t *s = text.utf16();
    const qsizetype n = text.size();
    QString out;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (i + 1 < n && isCombiningMark(s[i + 1]) && c >= 0x3040 && c <= 0x30FF) {
            const QString joined = QString(QChar(c)).append(QChar(s[i + 1])).normalized(QString::NormalizationForm_C);
            if (joined.size() == 1) {
                if (out.isNull()) {
                    out.reserve(n);
                    out.append(text.first(i));
                }
                out += joined;
                ++i;
                continue;
            }
        }
        if (!out.isNull())
            out += QChar(c);
    }
    return out.isNull() ? text.toString() : out;
}

bool convertsKana(TextConversion conversion)
{
    switch (conversion) {
    case TextConversion::HalfToFullKana:
    case TextConversion::FullToHalfKana:
    case TextConversion::HiraganaToKatakana:
    case TextConversion::KatakanaToHiragana:
        return true;
    default:
        return false;
    }
}

QString convertWhole(QStringView given, TextConversion conversion)
{
    const Tables &t = tables();
    // The kana conversions read a decomposed kana as the kana it is; the others leave kana alone.
    const QString composed = convertsKana(conversion) ? composeKana(given) : QString();
    const QStringView text = convertsKana(conversion) ? QStringView(composed) : given;
    switch (conversion) {
    case TextConversion::FullToHalfAlphanumeric: return mapEach(text, t.fullToHalfAlnum);
    case TextConversion::HalfToFullAlphanumeric: return mapEach(text, t.halfToFullAlnum);
    case TextConversion::HalfToFullKana: return halfToFullKana(text);
    case TextConversion::FullToHalfKana: return fullToHalfKana(text);
    case TextConversion::HiraganaToKatakana: return mapEach(text, t.hiraToKata);
    case TextConversion::KatakanaToHiragana: return mapEach(text, t.kataToHira);
    case TextConversion::Upper: return mapEach(text, t.upper);
    case TextConversion::Lower: return mapEach(text, t.lower);
    }
    return text.toString();
}

} // namespace

QString ConvertText(QStringView text, TextConversion conversion, WorkProgress *progress)
{
    // A stretch at a time, so that progress can be told and a cancel heard.
    constexpr qsizetype kStretch = qsizetype(1) << 20;
    const qsizetype n = text.size();
    if (!progress || n <= kStretch)
        return convertWhole(text, conversion);
    QString out;
    out.reserve(n);
    for (qsizetype at = 0; at < n;) {
        progress->Report(at, n);
        if (progress->CancelRequested())
            return QString();
        qsizetype end = std::min(n, at + kStretch);
        // Never between a character and a sound mark that joins it, nor inside a surrogate pair.
        while (end < n
               && (text[end] == QChar(kHalfVoicedMark) || text[end] == QChar(kHalfSemiVoicedMark)
                   || isCombiningMark(text[end].unicode()) || text[end].isLowSurrogate()))
            ++end;
        out += convertWhole(text.sliced(at, end - at), conversion);
        at = end;
    }
    progress->Report(n, n);
    return out;
}
