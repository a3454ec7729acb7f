#include "encoding/TextEncoding.h"

#include <QtEndian>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace {

const QByteArray kUtf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");
const QByteArray kUtf16LeBom = QByteArrayLiteral("\xFF\xFE");
const QByteArray kUtf16BeBom = QByteArrayLiteral("\xFE\xFF");

// One step through UTF-8: the length of the sequence at p and whether it is a valid one. An
// invalid one is as long as its longest start that could still have become valid (at least one
// byte), so that each such piece shows as one U+FFFD and what follows is read on its own.
struct Utf8Step {
    int length;
    bool valid;
};

inline Utf8Step utf8Step(const unsigned char *p, const unsigned char *end)
{
    const unsigned char lead = *p;
    if (lead < 0x80)
        return {1, true};
    int trail = 0;
    // The range of the first trail byte is what rules out overlongs, surrogates and code points
    // above U+10FFFF; later trail bytes are 80-BF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        trail = 1;
    } else if (lead == 0xE0) {
        trail = 2;
        low = 0xA0;
    } else if (lead == 0xED) {
        trail = 2;
        high = 0x9F;
    } else if (lead >= 0xE1 && lead <= 0xEF) {
        trail = 2;
    } else if (lead == 0xF0) {
        trail = 3;
        low = 0x90;
    } else if (lead == 0xF4) {
        trail = 3;
        high = 0x8F;
    } else if (lead >= 0xF1 && lead <= 0xF3) {
        trail = 3;
    } else {
        return {1, false};
    }
    for (int i = 1; i <= trail; ++i) {
        if (end - p <= i || p[i] < low || p[i] > high)
            return {i, false};
        low = 0x80;
        high = 0xBF;
    }
    return {trail + 1, true};
}

// Bytes below 80 are the common case; eight at a time.
inline const unsigned char *skipAscii(const unsigned char *p, const unsigned char *end)
{
    while (end - p >= 8) {
        quint64 word;
        std::memcpy(&word, p, sizeof word);
        if (word & Q_UINT64_C(0x8080808080808080))
            break;
        p += 8;
    }
    while (p < end && *p < 0x80)
        ++p;
    return p;
}

DecodedText decodeUtf8(QByteArrayView bytes, TextEncoding encoding)
{
    DecodedText decoded;
    decoded.encoding = encoding;
    // Qt's own conversion is the fast one, but it drops a leading U+FEFF, which here is text.
    if (!bytes.startsWith(kUtf8Bom) && IsStrictUtf8(bytes)) {
        decoded.text = QString::fromUtf8(bytes.data(), bytes.size());
        return decoded;
    }
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *const end = p + bytes.size();
    QString text(bytes.size(), Qt::Uninitialized); // never more code units than bytes
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    char16_t *const begin = out;
    while (p < end) {
        const Utf8Step step = utf8Step(p, end);
        if (!step.valid) {
            *out++ = QChar::ReplacementCharacter;
            decoded.unreadable = true;
        } else if (step.length == 1) {
            *out++ = *p;
        } else {
            char32_t c = *p & (0xFF >> (step.length + 1));
            for (int i = 1; i < step.length; ++i)
                c = (c << 6) | (p[i] & 0x3F);
            if (QChar::requiresSurrogates(c)) {
                *out++ = QChar::highSurrogate(c);
                *out++ = QChar::lowSurrogate(c);
            } else {
                *out++ = static_cast<char16_t>(c);
            }
        }
        p += step.length;
    }
    text.truncate(out - begin);
    decoded.text = std::move(text);
    return decoded;
}

DecodedText decodeUtf16(QByteArrayView bytes, TextEncoding encoding)
{
    DecodedText decoded;
    decoded.encoding = encoding;
    const qsizetype units = bytes.size() / 2;
    QString text(units, Qt::Uninitialized);
    if (encoding == TextEncoding::Utf16Le)
        qFromLittleEndian<quint16>(bytes.data(), units, text.data());
    else
        qFromBigEndian<quint16>(bytes.data(), units, text.data());
    // Unpaired surrogates stay as they are: the save refuses them by name, and the file is kept.
    if (bytes.size() % 2 != 0) {
        text += QChar(QChar::ReplacementCharacter);
        decoded.unreadable = true;
    }
    decoded.text = std::move(text);
    return decoded;
}

DecodedText decodeCp932(QByteArrayView bytes)
{
    DecodedText decoded;
    decoded.encoding = TextEncoding::Cp932;
    decoded.text = DecodeAnsi(bytes);
    // No code of the code page stands for U+FFFD: every one is a byte that could not be read.
    decoded.unreadable = decoded.text.contains(QChar(QChar::ReplacementCharacter));
    return decoded;
}

// The bytes that hold the text, without a byte order mark, and the encoding they are read in:
// for UTF-8 the mark decides between UTF-8 and UTF-8 with a BOM.
struct Body {
    QByteArrayView bytes;
    TextEncoding encoding;
    JisSet jisStart = JisSet::Ascii;
};

Body bodyOf(QByteArrayView bytes, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Cp932:
        break;
    case TextEncoding::EucJp:
    case TextEncoding::Jis:
        return {bytes, encoding};
    case TextEncoding::Utf8:
    case TextEncoding::Utf8Bom:
        if (bytes.startsWith(kUtf8Bom))
            return {bytes.sliced(kUtf8Bom.size()), TextEncoding::Utf8Bom};
        return {bytes, TextEncoding::Utf8};
    case TextEncoding::Utf16Le:
        return {bytes.startsWith(kUtf16LeBom) ? bytes.sliced(2) : bytes, encoding};
    case TextEncoding::Utf16Be:
        return {bytes.startsWith(kUtf16BeBom) ? bytes.sliced(2) : bytes, encoding};
    }
    return {bytes, TextEncoding::Cp932};
}

DecodedText decodeBody(const Body &body)
{
    switch (body.encoding) {
    case TextEncoding::Cp932:
        break;
    case TextEncoding::Utf8:
    case TextEncoding::Utf8Bom:
        return decodeUtf8(body.bytes, body.encoding);
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be:
        return decodeUtf16(body.bytes, body.encoding);
    case TextEncoding::EucJp: {
        DecodedText decoded;
        decoded.encoding = body.encoding;
        decoded.text = DecodeEucJp(body.bytes, &decoded.unreadable);
        return decoded;
    }
    case TextEncoding::Jis: {
        DecodedText decoded;
        decoded.encoding = body.encoding;
        decoded.text = DecodeJis(body.bytes, body.jisStart, &decoded.unreadable);
        return decoded;
    }
    }
    return decodeCp932(body.bytes);
}

// Names the characters UTF-8 and UTF-16 cannot write, as EncodeAnsi names its own.
void findUnsavable(const QString &text, bool refuseUnreadable, EncodeResult &result)
{
    const qsizetype n = text.size();
    const char16_t *s = reinterpret_cast<const char16_t *>(text.constData());
    int line = 1;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        // Where the text box starts a new line (see EncodeAnsi).
        if (c == u'\n' || (c == u'\r' && (i + 1 >= n || s[i + 1] != u'\n')) || c == u'\u2029' || c == u'\uFDD0'
            || c == u'\uFDD1') {
            ++line;
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
            ++i;
            continue;
        }
        if (!QChar::isSurrogate(c) && !(refuseUnreadable && c == QChar::ReplacementCharacter))
            continue;
        if (result.lost.size() < static_cast<size_t>(kUnencodableShown))
            result.lost.push_back(Unencodable{QString(QChar(c)), static_cast<int>(i), line});
        ++result.lostCount;
    }
}

} // namespace

QString EncodingCaption(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Cp932:
        return QStringLiteral("ｼﾌﾄJIS (932)");
    case TextEncoding::Utf8:
        return QStringLiteral("UTF-8");
    case TextEncoding::Utf8Bom:
        return QStringLiteral("UTF-8 (BOM付き)");
    case TextEncoding::Utf16Le:
        return QStringLiteral("UTF-16 LE (BOM付き)");
    case TextEncoding::Utf16Be:
        return QStringLiteral("UTF-16 BE (BOM付き)");
    case TextEncoding::EucJp:
        return QStringLiteral("EUC-JP");
    case TextEncoding::Jis:
        return QStringLiteral("JIS (ISO-2022-JP)");
    }
    return QString();
}

QByteArray EncodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Cp932:
        return QByteArrayLiteral("cp932");
    case TextEncoding::Utf8:
        return QByteArrayLiteral("utf-8");
    case TextEncoding::Utf8Bom:
        return QByteArrayLiteral("utf-8-bom");
    case TextEncoding::Utf16Le:
        return QByteArrayLiteral("utf-16le");
    case TextEncoding::Utf16Be:
        return QByteArrayLiteral("utf-16be");
    case TextEncoding::EucJp:
        return QByteArrayLiteral("euc-jp");
    case TextEncoding::Jis:
        return QByteArrayLiteral("iso-2022-jp");
    }
    return QByteArray();
}

std::optional<TextEncoding> EncodingFromName(QByteArrayView name)
{
    for (const TextEncoding encoding : kTextEncodings) {
        if (name == EncodingName(encoding))
            return encoding;
    }
    return std::nullopt;
}

QByteArray ByteOrderMark(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8Bom:
        return kUtf8Bom;
    case TextEncoding::Utf16Le:
        return kUtf16LeBom;
    case TextEncoding::Utf16Be:
        return kUtf16BeBom;
    case TextEncoding::Cp932:
    case TextEncoding::Utf8:
    case TextEncoding::EucJp:
    case TextEncoding::Jis:
        break;
    }
    return QByteArray();
}

bool IsStrictUtf8(QByteArrayView bytes, bool *nonAscii)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *const end = p + bytes.size();
    bool any = false;
    for (;;) {
        p = skipAscii(p, end);
        if (p == end)
            break;
        any = true;
        const Utf8Step step = utf8Step(p, end);
        if (!step.valid) {
            if (nonAscii)
                *nonAscii = true;
            return false;
        }
        p += step.length;
    }
    if (nonAscii)
        *nonAscii = any;
    return true;
}

TextEncoding DetectEncoding(QByteArrayView bytes)
{
    if (bytes.startsWith(kUtf8Bom))
        return TextEncoding::Utf8Bom;
    if (bytes.startsWith(kUtf16LeBom))
        return TextEncoding::Utf16Le;
    if (bytes.startsWith(kUtf16BeBom))
        return TextEncoding::Utf16Be;
    bool nonAscii = false;
    if (IsStrictUtf8(bytes, &nonAscii) && nonAscii)
        return TextEncoding::Utf8;
    if (!nonAscii)
        return HoldsJisText(bytes) ? TextEncoding::Jis : TextEncoding::Cp932;
    const JapaneseGuess guess = GuessJapanese(bytes);
    if (guess.eucJpValid && (!guess.cp932Valid || guess.looksEucJp))
        return TextEncoding::EucJp;
    return TextEncoding::Cp932;
}

DecodedText DecodeText(QByteArrayView bytes)
{
    return DecodeTextAs(bytes, DetectEncoding(bytes));
}

DecodedText DecodeTextAs(QByteArrayView bytes, TextEncoding encoding)
{
    return decodeBody(bodyOf(bytes, encoding));
}

struct PieceDecoder::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<QString> ready;
    bool stop = false;
    bool unreadable = false;
    bool writtenBackOtherwise = false;
    std::thread worker;
};

namespace {

// Whether a piece's text, written in the encoding, gives back the piece's bytes. UTF-8 and UTF-16
// text that was read whole always does; the Japanese encodings are written back to compare.
// An ISO-2022-JP piece is written from ASCII, as every line of a file written here starts.
bool writesBack(const QString &text, QByteArrayView bytes, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
    case TextEncoding::Utf8Bom:
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be:
        return true;
    case TextEncoding::Cp932:
    case TextEncoding::EucJp:
    case TextEncoding::Jis:
        break;
    }
    const EncodeResult encoded = EncodeText(text, encoding);
    // A character the encoding cannot write at all is the save's own refusal, not a rewrite.
    return !encoded.ok() || encoded.bytes == bytes;
}

// How many pieces the converting thread may run ahead of the reader: enough that the reader never
// waits, few enough that the whole text is not held twice.
constexpr size_t kPiecesAhead = 3;
} // namespace

PieceDecoder::PieceDecoder(QByteArrayView bytes, TextEncoding encoding)
    : m_shared(std::make_unique<Shared>())
{
    const Body body = bodyOf(bytes, encoding);
    m_encoding = body.encoding;
    const qsizetype n = body.bytes.size();
    const char *const data = body.bytes.data();
    const bool wide = m_encoding == TextEncoding::Utf16Le || m_encoding == TextEncoding::Utf16Be;
    qsizetype at = 0;
    qsizetype want = kFirstPiece;
    while (!wide && at + want < n) {
        const void *lf = std::memchr(data + at + want, '\n', static_cast<size_t>(n - at - want));
        if (!lf)
            break;
        const qsizetype end = static_cast<const char *>(lf) - data + 1;
        m_pieces.push_back(body.bytes.sliced(at, end - at));
        at = end;
        want = kPiece;
    }
    m_pieces.push_back(body.bytes.sliced(at));
    if (m_encoding == TextEncoding::Jis) {
        JisSet set = JisSet::Ascii;
        for (const QByteArrayView piece : m_pieces) {
            m_startSets.push_back(set);
            set = JisSetAfter(piece, set);
        }
    }
    if (m_pieces.size() > 1)
        m_shared->worker = std::thread([this] { convert(); });
}

PieceDecoder::~PieceDecoder()
{
    {
        const std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->stop = true;
    }
    m_shared->changed.notify_all();
    if (m_shared->worker.joinable())
        m_shared->worker.join();
}

// The converting thread: every piece after the first, in order.
void PieceDecoder::convert()
{
    Shared &shared = *m_shared;
    for (size_t i = 1; i < m_pieces.size(); ++i) {
        {
            std::unique_lock<std::mutex> lock(shared.mutex);
            shared.changed.wait(lock, [&] { return shared.stop || shared.ready.size() < kPiecesAhead; });
            if (shared.stop)
                return;
        }
        DecodedText decoded = decodeBody(Body{m_pieces[i], m_encoding, startSet(i)});
        const bool otherwise = !decoded.unreadable
            && (startSet(i) != JisSet::Ascii || !writesBack(decoded.text, m_pieces[i], m_encoding));
        {
            const std::lock_guard<std::mutex> lock(shared.mutex);
            shared.ready.push_back(std::move(decoded.text));
            shared.unreadable = shared.unreadable || decoded.unreadable;
            shared.writtenBackOtherwise = shared.writtenBackOtherwise || otherwise;
        }
        shared.changed.notify_all();
    }
}

JisSet PieceDecoder::startSet(size_t i) const
{
    return m_startSets.empty() ? JisSet::Ascii : m_startSets[i];
}

std::optional<QString> PieceDecoder::Next()
{
    if (m_given == m_pieces.size())
        return std::nullopt;
    Shared &shared = *m_shared;
    // The first piece is converted here, while the thread starts on the second.
    if (m_given++ == 0) {
        DecodedText decoded = decodeBody(Body{m_pieces.front(), m_encoding, startSet(0)});
        const bool otherwise = !decoded.unreadable && !writesBack(decoded.text, m_pieces.front(), m_encoding);
        const std::lock_guard<std::mutex> lock(shared.mutex);
        shared.unreadable = shared.unreadable || decoded.unreadable;
        shared.writtenBackOtherwise = shared.writtenBackOtherwise || otherwise;
        return std::move(decoded.text);
    }
    QString text;
    {
        std::unique_lock<std::mutex> lock(shared.mutex);
        shared.changed.wait(lock, [&] { return !shared.ready.empty(); });
        text = std::move(shared.ready.front());
        shared.ready.pop_front();
    }
    shared.changed.notify_all();
    return text;
}

bool PieceDecoder::Unreadable() const
{
    const std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->unreadable;
}

bool PieceDecoder::WrittenBackOtherwise() const
{
    const std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->writtenBackOtherwise;
}

bool ReadsAndWritesBack(QByteArrayView bytes, TextEncoding encoding)
{
    const Body body = bodyOf(bytes, encoding);
    const DecodedText decoded = decodeBody(body);
    if (decoded.unreadable)
        return false;
    const EncodeResult encoded = EncodeText(decoded.text, body.encoding);
    return encoded.ok() && QByteArrayView(encoded.bytes).sliced(ByteOrderMark(body.encoding).size()) == body.bytes;
}

std::optional<TextEncoding> FaithfulJapaneseReading(QByteArrayView bytes, TextEncoding current)
{
    // 7-bit bytes read the same in both, escapes and all: neither says more than the other.
    bool nonAscii = false;
    IsStrictUtf8(bytes, &nonAscii);
    if (!nonAscii)
        return std::nullopt;
    for (const TextEncoding candidate : {TextEncoding::EucJp, TextEncoding::Cp932}) {
        if (candidate != current && ReadsAndWritesBack(bytes, candidate))
            return candidate;
    }
    return std::nullopt;
}

EncodeResult EncodeText(const QString &text, TextEncoding encoding, bool refuseUnreadable)
{
    if (encoding == TextEncoding::Cp932)
        return EncodeAnsi(text);
    if (encoding == TextEncoding::EucJp)
        return EncodeEucJp(text);
    if (encoding == TextEncoding::Jis)
        return EncodeJis(text);
    EncodeResult result;
    findUnsavable(text, refuseUnreadable, result);
    if (!result.ok())
        return result;
    result.bytes = ByteOrderMark(encoding);
    if (encoding == TextEncoding::Utf8 || encoding == TextEncoding::Utf8Bom) {
        result.bytes += text.toUtf8();
        return result;
    }
    const qsizetype start = result.bytes.size();
    result.bytes.resize(start + text.size() * 2);
    if (encoding == TextEncoding::Utf16Le)
        qToLittleEndian<quint16>(text.utf16(), text.size(), result.bytes.data() + start);
    else
        qToBigEndian<quint16>(text.utf16(), text.size(), result.bytes.data() + start);
    return result;
}

QString TrailingBreak(const QString &text, TextEncoding encoding, const QString &whenNone)
{
    // An empty text has no last line to end.
    if (text.isEmpty() || text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        return QString();
    const QString crlf = QStringLiteral("\r\n");
    if (encoding != TextEncoding::Utf8 && encoding != TextEncoding::Utf8Bom && encoding != TextEncoding::EucJp
        && encoding != TextEncoding::Jis)
        return crlf;
    qsizetype crlfCount = 0, lfCount = 0, crCount = 0;
    const qsizetype n = text.size();
    const char16_t *s = reinterpret_cast<const char16_t *>(text.constData());
    for (qsizetype i = 0; i < n; ++i) {
        if (s[i] == u'\n') {
            ++lfCount;
        } else if (s[i] == u'\r') {
            if (i + 1 < n && s[i + 1] == u'\n') {
                ++crlfCount;
                ++i;
            } else {
                ++crCount;
            }
        }
    }
    if (lfCount > crlfCount && lfCount >= crCount)
        return QStringLiteral("\n");
    if (crCount > crlfCount && crCount > lfCount)
        return QStringLiteral("\r");
    return crlfCount + lfCount + crCount == 0 ? whenNone : crlf;
}
