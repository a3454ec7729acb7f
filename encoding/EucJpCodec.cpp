/*
 * Reads EUC-JP bytes into UTF-16 through the shared JIS tables and writes text back through their
 * encode table. Decoding turns each byte or code that is no character into U+FFFD and reports it.
 * Encoding goes through Refusals, so one unsavable character empties the bytes and is named with
 * its line as EncodeCp932 names it.
 */
#include "encoding/EucJpCodec.h"

#include "encoding/JisTables.h"

QString DecodeEucJp(QByteArrayView bytes, bool *unreadable)
{
    const JisTables &t = jisTables();
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    QString text(n, Qt::Uninitialized); // never more characters than bytes
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    char16_t *const begin = out;
    bool bad = false;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char b = in[i];
        const char16_t single = t.single[b];
        // Entries below kNone are the character a byte stands for on its own; anything else is a
        // lead byte or no character at all.
        if (single < kNone) {
            *out++ = single;
            continue;
        }
        char16_t c = 0;
        if (single == kLead) {
            const unsigned char t1 = i + 1 < n ? in[i + 1] : 0;
            if (b == 0x8E) {
                if (t1 >= 0xA1 && t1 <= 0xDF) {
                    c = t.kana[t1 - 0xA1];
                    ++i;
                }
            } else if (b == 0x8F) {
                const unsigned char t2 = i + 2 < n ? in[i + 2] : 0;
                if (t1 >= 0xA1 && t1 <= 0xFE && t2 >= 0xA1 && t2 <= 0xFE) {
                    c = t.jis0212[(t1 - 0xA1) * kRow + (t2 - 0xA1)];
                    i += 2;
                }
            } else if (t1 >= 0xA1 && t1 <= 0xFE) {
                // Two bytes A1-FE give row and column: A4 A2 reads jis0208 at 3 * kRow + 1.
                c = t.jis0208[(b - 0xA1) * kRow + (t1 - 0xA1)];
                ++i;
            }
            // A code of the right shape but unassigned is lost whole; a lead byte without its
            // trail bytes alone, so that what follows (a line break) is read on its own.
        }
        // Reached for an unassigned code, a lead byte whose trail bytes are out of range, or a
        // byte that is no character.
        if (c == 0) {
            c = QChar::ReplacementCharacter;
            bad = true;
        }
        *out++ = c;
    }
    text.truncate(out - begin);
    if (unreadable)
        *unreadable = bad;
    return text;
}

EncodeResult EncodeEucJp(const QString &text)
{
    const quint32 *encode = jisTables().encode.get();
    EncodeResult result;
    Refusals refusals(text);
    const qsizetype n = text.size();
    const char16_t *s = reinterpret_cast<const char16_t *>(text.constData());
    // Room for three bytes per code unit, the length of an 8F code; the bytes are cut to what was
    // written once the loop ends.
    result.bytes.resize(n * 3);
    char *out = result.bytes.data();
    char *const begin = out;
    for (qsizetype i = 0; i < n;) {
        const char16_t c = s[i];
        if (c < 0x80) {
            *out++ = static_cast<char>(c);
            refusals.passed(i++);
            continue;
        }
        const quint32 code = QChar::isSurrogate(c) ? 0 : encode[c];
        if (code == 0) {
            i += refusals.refuse(i, result);
            continue;
        }
        // The top byte of an entry is its length and the bytes below it are the code, written
        // highest first: 0x0200A4A2 gives A4 A2.
        const int length = static_cast<int>(code >> 24);
        for (int k = length - 1; k >= 0; --k)
            *out++ = static_cast<char>((code >> (8 * k)) & 0xFF);
        ++i;
    }
    if (result.lostCount > 0)
        result.bytes.clear();
    else
        result.bytes.truncate(out - begin);
    return result;
}

