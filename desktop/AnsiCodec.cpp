#include "desktop/AnsiCodec.h"

#include <QList>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>

namespace {

// The converter marks an invalid byte with SUB (0x1A), which is also a valid character. SUB is
// never part of a double-byte character, so a text split at real SUB bytes can be decoded piece
// by piece and every SUB that comes out of a piece marks an invalid byte.
QString decodePiece(const QByteArray &bytes, bool *hadError)
{
    // The converter keeps back a lead byte cut off at the end, waiting for more input. A line
    // feed is never a trail byte, so one added after the text turns such a byte into an error.
    QStringDecoder decoder(kAnsiCodePage);
    QString text = decoder.decode(bytes + '\n');
    text.chop(1);
    if (decoder.hasError())
        *hadError = true;
    return text;
}

} // namespace

QString DecodeAnsi(const QByteArray &bytes)
{
    bool hadError = false;
    QString text = decodePiece(bytes, &hadError);
    if (!hadError)
        return text;

    const QChar sub(0x1A);
    const QChar replacement(QChar::ReplacementCharacter);
    if (!bytes.contains('\x1A'))
        return text.replace(sub, replacement);

    QString out;
    out.reserve(text.size());
    const QList<QByteArray> pieces = bytes.split('\x1A');
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            out += sub;
        bool pieceError = false;
        QString piece = decodePiece(pieces[i], &pieceError);
        if (pieceError)
            piece.replace(sub, replacement);
        out += piece;
    }
    return out;
}

EncodeResult EncodeAnsi(const QString &text)
{
    EncodeResult result;
    QStringEncoder encoder(kAnsiCodePage);
    result.bytes = encoder.encode(text);

    // Whatever the converter substituted or mapped to a look-alike shows as a difference after
    // the way back.
    QStringDecoder decoder(kAnsiCodePage);
    const QString back = decoder.decode(result.bytes);
    if (!encoder.hasError() && !decoder.hasError() && back == text && !text.contains(QChar(QChar::ReplacementCharacter)))
        return result;

    qsizetype i = 0;
    const qsizetype common = std::min(text.size(), back.size());
    while (i < common && text[i] == back[i] && text[i] != QChar(QChar::ReplacementCharacter))
        ++i;
    // A low surrogate belongs to the pair that starts before it.
    if (i > 0 && i < text.size() && text[i].isLowSurrogate() && text[i - 1].isHighSurrogate())
        --i;
    Unencodable lost;
    lost.position = static_cast<int>(i);
    if (i < text.size()) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        lost.character = text.mid(i, pair ? 2 : 1);
    }
    // Lines end at LF, at CR LF, or at a CR alone.
    int line = 1;
    for (qsizetype k = 0; k < i; ++k) {
        if (text[k] == QLatin1Char('\n'))
            ++line;
        else if (text[k] == QLatin1Char('\r') && (k + 1 >= text.size() || text[k + 1] != QLatin1Char('\n')))
            ++line;
    }
    lost.line = line;
    result.lost = lost;
    result.bytes.clear();
    return result;
}
