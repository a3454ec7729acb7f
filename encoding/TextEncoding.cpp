/*
 * Adapts each codec to the common decoder and encoder signatures held in kEncodingRows, and
 * answers every per-encoding question by looking up that row: captions, names, byte order marks,
 * whether a save adds a line break of the text's own kind. EncodeText puts the row's mark in front
 * of what the row's encoder writes. FaithfulJapaneseReading tries the two Japanese encodings a
 * guess can confuse through ReadsAndWritesBack.
 */
#include "encoding/TextEncoding.h"

namespace codec {

// start is ignored by every wrapper except DecodeJisBody, the only stateful encoding.
QString DecodeCp932Body(QByteArrayView body, JisSet, bool *unreadable)
{
    QString text = DecodeCp932(body);
    // No code of the code page stands for U+FFFD: every one is a byte that could not be read.
    *unreadable = text.contains(QChar(QChar::ReplacementCharacter));
    return text;
}

QString DecodeUtf8Body(QByteArrayView body, JisSet, bool *unreadable)
{
    return DecodeUtf8(body, unreadable);
}

QString DecodeUtf16LeBody(QByteArrayView body, JisSet, bool *unreadable)
{
    return DecodeUtf16(body, true, unreadable);
}

QString DecodeUtf16BeBody(QByteArrayView body, JisSet, bool *unreadable)
{
    return DecodeUtf16(body, false, unreadable);
}

QString DecodeEucJpBody(QByteArrayView body, JisSet, bool *unreadable)
{
    return DecodeEucJp(body, unreadable);
}

QString DecodeJisBody(QByteArrayView body, JisSet start, bool *unreadable)
{
    return DecodeJis(body, start, unreadable);
}

// Code page 932, EUC-JP and ISO-2022-JP hold no U+FFFD at all.
EncodeResult EncodeCp932Text(const QString &text, bool)
{
    return EncodeCp932(text);
}

EncodeResult EncodeUtf8Text(const QString &text, bool refuseUnreadable)
{
    return EncodeUtf8(text, refuseUnreadable);
}

EncodeResult EncodeUtf16LeText(const QString &text, bool refuseUnreadable)
{
    return EncodeUtf16(text, true, refuseUnreadable);
}

EncodeResult EncodeUtf16BeText(const QString &text, bool refuseUnreadable)
{
    return EncodeUtf16(text, false, refuseUnreadable);
}

EncodeResult EncodeEucJpText(const QString &text, bool)
{
    return EncodeEucJp(text);
}

EncodeResult EncodeJisText(const QString &text, bool)
{
    return EncodeJis(text);
}

} // namespace codec

const EncodingRow &EncodingRowOf(TextEncoding encoding)
{
    // A linear search over the rows; a value no row holds gets the first row, code page 932.
    for (const EncodingRow &row : kEncodingRows) {
        if (row.encoding == encoding)
            return row;
    }
    return kEncodingRows.front();
}

QString EncodingCaption(TextEncoding encoding)
{
    return QString::fromUtf16(EncodingRowOf(encoding).caption);
}

QString ReopenCaption(TextEncoding encoding)
{
    const char16_t *caption = EncodingRowOf(encoding).reopenCaption;
    // Null only for UTF-8 with a BOM, which gives an empty string.
    return caption ? QString::fromUtf16(caption) : QString();
}

QByteArray EncodingName(TextEncoding encoding)
{
    return QByteArray(EncodingRowOf(encoding).name);
}

std::optional<TextEncoding> EncodingFromName(QByteArrayView name)
{
    for (const EncodingRow &row : kEncodingRows) {
        // An exact, case-sensitive byte comparison: "UTF-8" matches no row and gives nullopt.
        if (name == QByteArrayView(row.name))
            return row.encoding;
    }
    return std::nullopt;
}

QByteArray ByteOrderMark(TextEncoding encoding)
{
    return QByteArray(EncodingRowOf(encoding).byteOrderMark);
}


std::optional<TextEncoding> FaithfulJapaneseReading(QByteArrayView bytes, TextEncoding current)
{
    // 7-bit bytes read the same in both, escapes and all: neither says more than the other.
    bool nonAscii = false;
    // Only the nonAscii flag it reports is used here.
    IsStrictUtf8(bytes, &nonAscii);
    if (!nonAscii)
        return std::nullopt;
    // EUC-JP is tried first, so bytes that both read faithfully give EUC-JP unless that is
    // current.
    for (const TextEncoding candidate : {TextEncoding::EucJp, TextEncoding::Cp932}) {
        if (candidate != current && ReadsAndWritesBack(bytes, candidate))
            return candidate;
    }
    return std::nullopt;
}

EncodeResult EncodeText(const QString &text, TextEncoding encoding, bool refuseUnreadable)
{
    const EncodingRow &row = EncodingRowOf(encoding);
    EncodeResult result = row.encode(text, refuseUnreadable);
    // An empty mark string means none; the mark is only added to a successful result.
    if (result.ok() && row.byteOrderMark[0] != '\0')
        result.bytes.prepend(row.byteOrderMark);
    return result;
}

QString TrailingBreak(const QString &text, TextEncoding encoding, const QString &whenNone)
{
    // An empty text has no last line to end.
    if (text.isEmpty() || text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        return QString();
    const QString crlf = QStringLiteral("\r\n");
    // Encodings without breakOfText always get CR LF, whatever the text uses.
    if (!EncodingRowOf(encoding).breakOfText)
        return crlf;
    qsizetype crlfCount = 0, lfCount = 0, crCount = 0;
    const qsizetype n = text.size();
    const char16_t *s = reinterpret_cast<const char16_t *>(text.constData());
    for (qsizetype i = 0; i < n; ++i) {
        if (s[i] == u'\n') {
            ++lfCount;
        } else if (s[i] == u'\r') {
            // A CR followed by LF counts once as CR LF and skips the LF, so it adds to neither
            // lone count.
            if (i + 1 < n && s[i + 1] == u'\n') {
                ++crlfCount;
                ++i;
            } else {
                ++crCount;
            }
        }
    }
    // Example: breaks LF, CR LF, LF give lf 2, crlf 1, cr 0 and so "\n"; lf 1 and crlf 1 tie and
    // give CR LF; lf 2 and cr 2 give "\n", as LF wins a tie with CR.
    if (lfCount > crlfCount && lfCount >= crCount)
        return QStringLiteral("\n");
    if (crCount > crlfCount && crCount > lfCount)
        return QStringLiteral("\r");
    // whenNone applies only to a text with no line break at all.
    return crlfCount + lfCount + crCount == 0 ? whenNone : crlf;
}
