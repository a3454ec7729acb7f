#pragma once

#include "encoding/Cp932Codec.h"
#include "encoding/EncodeResult.h"
#include "encoding/EucJpCodec.h"
#include "encoding/Iso2022JpCodec.h"
#include "encoding/UnicodeCodecs.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

// The encodings a document file can be in. Code page 932 is what the editor is for and what a
// new document is saved in; a file plainly in UTF-8 or UTF-16 is read as such and written back
// the same way. A byte order mark is never part of the text: it is a property of the file,
// kept here as part of the encoding.
enum class TextEncoding {
    Cp932,
    Utf8,
    Utf8Bom,
    Utf16Le, // always with its byte order mark
    Utf16Be, // always with its byte order mark
    EucJp,
    Jis, // ISO-2022-JP
};

// Reading and writing the bytes of a text, its byte order mark left out. start: the character
// set a stateful encoding is in where the bytes begin (ASCII for all others).
using TextDecoder = QString (*)(QByteArrayView body, JisSet start, bool *unreadable);
using TextEncoder = EncodeResult (*)(const QString &text, bool refuseUnreadable);

// Each encoding's codec behind the common signatures.
namespace codec {
QString DecodeCp932Body(QByteArrayView body, JisSet start, bool *unreadable);
QString DecodeUtf8Body(QByteArrayView body, JisSet start, bool *unreadable);
QString DecodeUtf16LeBody(QByteArrayView body, JisSet start, bool *unreadable);
QString DecodeUtf16BeBody(QByteArrayView body, JisSet start, bool *unreadable);
QString DecodeEucJpBody(QByteArrayView body, JisSet start, bool *unreadable);
QString DecodeJisBody(QByteArrayView body, JisSet start, bool *unreadable);
EncodeResult EncodeCp932Text(const QString &text, bool refuseUnreadable);
EncodeResult EncodeUtf8Text(const QString &text, bool refuseUnreadable);
EncodeResult EncodeUtf16LeText(const QString &text, bool refuseUnreadable);
EncodeResult EncodeUtf16BeText(const QString &text, bool refuseUnreadable);
EncodeResult EncodeEucJpText(const QString &text, bool refuseUnreadable);
EncodeResult EncodeJisText(const QString &text, bool refuseUnreadable);
} // namespace codec

// One encoding: everything the editor knows of it. The 文字ｺｰﾄﾞ menu and its reopen entries are
// made from these rows, in this order.
struct EncodingRow {
    TextEncoding encoding;
    const char16_t *caption;       // in menus and the status bar
    const char16_t *reopenCaption; // the entry that reads the file again as it; none for UTF-8
                                   // with a BOM, which the UTF-8 entry reads by its mark
    const char *name;              // a stable name for files of our own
    const char *byteOrderMark;     // written first; empty for none
    TextDecoder decode;
    TextEncoder encode;
    // The line break a save adds after a text that ends without one: the kind the text uses most
    // (the encodings of Linux), or CR LF.
    bool breakOfText;
    // What a byte means depends on the escapes before it: a text read in pieces carries the set
    // from one piece to the next.
    bool stateful;
};

inline constexpr std::array<EncodingRow, 7> kEncodingRows = {{
    {TextEncoding::Cp932, u"ｼﾌﾄJIS (932)", u"ｼﾌﾄJIS (932) で開き直す(&J)", "cp932", "", codec::DecodeCp932Body,
     codec::EncodeCp932Text, false, false},
    {TextEncoding::Utf8, u"UTF-8", u"UTF-8 で開き直す(&U)", "utf-8", "", codec::DecodeUtf8Body, codec::EncodeUtf8Text, true,
     false},
    {TextEncoding::Utf8Bom, u"UTF-8 (BOM付き)", nullptr, "utf-8-bom", "\xEF\xBB\xBF", codec::DecodeUtf8Body,
     codec::EncodeUtf8Text, true, false},
    {TextEncoding::Utf16Le, u"UTF-16 LE (BOM付き)", u"UTF-16 LE で開き直す(&L)", "utf-16le", "\xFF\xFE",
     codec::DecodeUtf16LeBody, codec::EncodeUtf16LeText, false, false},
    {TextEncoding::Utf16Be, u"UTF-16 BE (BOM付き)", u"UTF-16 BE で開き直す(&B)", "utf-16be", "\xFE\xFF",
     codec::DecodeUtf16BeBody, codec::EncodeUtf16BeText, false, false},
    {TextEncoding::EucJp, u"EUC-JP", u"EUC-JPで開き直す", "euc-jp", "", codec::DecodeEucJpBody, codec::EncodeEucJpText, true,
     false},
    {TextEncoding::Jis, u"JIS (ISO-2022-JP)", u"JISで開き直す", "iso-2022-jp", "", codec::DecodeJisBody, codec::EncodeJisText,
     true, true},
}};

// The row of an encoding.
const EncodingRow &EncodingRowOf(TextEncoding encoding);

// Every encoding, in the rows' order.
inline constexpr std::array<TextEncoding, kEncodingRows.size()> kTextEncodings = [] {
    std::array<TextEncoding, kEncodingRows.size()> all{};
    for (size_t i = 0; i < kEncodingRows.size(); ++i)
        all[i] = kEncodingRows[i].encoding;
    return all;
}();

// The encodings a file can be read again as, in the rows' order.
inline constexpr size_t kReopenCount = [] {
    size_t n = 0;
    for (const EncodingRow &row : kEncodingRows)
        n += row.reopenCaption != nullptr;
    return n;
}();
inline constexpr std::array<TextEncoding, kReopenCount> kReopenEncodings = [] {
    std::array<TextEncoding, kReopenCount> all{};
    size_t n = 0;
    for (const EncodingRow &row : kEncodingRows) {
        if (row.reopenCaption)
            all[n++] = row.encoding;
    }
    return all;
}();

// The encoding's caption in menus and the status bar: "ｼﾌﾄJIS (932)", "UTF-8", "UTF-8 (BOM付き)", ...
QString EncodingCaption(TextEncoding encoding);
// The caption of its entry that reads a file again as it: "UTF-8 で開き直す(&U)"; empty for none.
QString ReopenCaption(TextEncoding encoding);
// A stable name for files of our own ("cp932", "utf-8", "utf-8-bom", "utf-16le", "utf-16be",
// "euc-jp", "iso-2022-jp").
QByteArray EncodingName(TextEncoding encoding);
std::optional<TextEncoding> EncodingFromName(QByteArrayView name);

// The byte order mark the encoding writes first; empty for code page 932 and plain UTF-8.
QByteArray ByteOrderMark(TextEncoding encoding);

// The encoding of a file's bytes:
//  1. a byte order mark decides: EF BB BF UTF-8, FF FE UTF-16 LE, FE FF UTF-16 BE;
//  2. otherwise bytes that are strict UTF-8 holding at least one non-ASCII character are UTF-8;
//  3. 7-bit bytes with an ISO-2022-JP escape are ISO-2022-JP;
//  4. bytes that are valid EUC-JP (and hold no C1 control) but not valid code page 932 are
//     EUC-JP; so are bytes valid in both whose code page 932 reading needs what real code page
//     932 text does not: rare kanji, private-use or NEC/IBM extension codes, or half-width
//     katakana that read as no words do (see GuessJapanese);
//  5. everything else is code page 932 (pure ASCII included, which writes the same bytes).
TextEncoding DetectEncoding(QByteArrayView bytes);

struct DecodedText {
    QString text;
    TextEncoding encoding = TextEncoding::Cp932;
    // Some bytes were not valid in the encoding and show as U+FFFD. A save must not write those
    // U+FFFD in place of the user's bytes.
    bool unreadable = false;
};

// Detects the encoding and converts the bytes, the byte order mark left out of the text.
DecodedText DecodeText(QByteArrayView bytes);

// Converts the bytes as the encoding the user chose. A byte order mark of that encoding is left
// out; for UTF-8 its presence decides between UTF-8 and UTF-8 with a BOM, and UTF-16 is always
// written back with one.
DecodedText DecodeTextAs(QByteArrayView bytes, TextEncoding encoding);

// DecodeTextAs a piece at a time, for a long file whose first lines can be shown while the rest
// is still being converted. Past the first piece the converting runs on a thread of its own, a
// few pieces ahead of the reader. Every piece ends just after a line feed (the last one where the
// bytes end): no character of these encodings holds that byte, so the pieces joined are exactly
// the text DecodeTextAs gives. ISO-2022-JP carries its character set across line breaks: each
// piece starts in the set the escapes before it left. UTF-16 comes as one piece. The bytes must
// outlive the decoder.
class PieceDecoder {
public:
    PieceDecoder(QByteArrayView bytes, TextEncoding encoding);
    ~PieceDecoder();
    PieceDecoder(const PieceDecoder &) = delete;
    PieceDecoder &operator=(const PieceDecoder &) = delete;

    // The encoding as DecodeTextAs would give it (a byte order mark can decide it).
    TextEncoding Encoding() const { return m_encoding; }
    // The next piece of text, waiting for it if need be; nothing once all have been given.
    std::optional<QString> Next();
    // Whether any piece so far had bytes that could not be read.
    bool Unreadable() const;
    // Whether any piece so far, all read, would be written back as other bytes than it came
    // in: a code written differently (an NEC-selected IBM extension, an escape of ISO-2022-JP
    // written another way). Bytes that could not be read do not count: the save refuses them.
    bool WrittenBackOtherwise() const;

    // Where pieces end: the first is small so that it is shown at once, later ones large enough
    // that handing them over costs nothing.
    static constexpr qsizetype kFirstPiece = 64 * 1024;
    static constexpr qsizetype kPiece = 1024 * 1024;

private:
    struct Shared;
    void convert();
    JisSet startSet(size_t piece) const;

    TextEncoding m_encoding;
    std::vector<QByteArrayView> m_pieces;
    std::vector<JisSet> m_startSets; // ISO-2022-JP only: the set each piece starts in
    size_t m_given = 0;
    std::unique_ptr<Shared> m_shared;
};

// Whether the bytes, read as the encoding, are read whole and written back exactly as they are.
bool ReadsAndWritesBack(QByteArrayView bytes, TextEncoding encoding);

// The encoding, other than current, that reads Japanese bytes whole and writes them back as
// they are: code page 932 or EUC-JP, the two a guess can take for each other. None when neither
// does.
std::optional<TextEncoding> FaithfulJapaneseReading(QByteArrayView bytes, TextEncoding current);

// The text's bytes in the encoding, its byte order mark first, only when every character can be
// written: by its row's encoder (U+FFFD has no code in code page 932, EUC-JP or ISO-2022-JP;
// UTF-8 and UTF-16 refuse it when refuseUnreadable, as it stands for bytes that could not be read).
EncodeResult EncodeText(const QString &text, TextEncoding encoding, bool refuseUnreadable = false);

// The line break a save adds after a text that does not end in one; empty when it does, and
// for an empty text. CR LF, but for UTF-8, EUC-JP and ISO-2022-JP, the encodings of Linux, the
// kind of break the text uses most (whenNone when it has none; CR LF on a tie).
QString TrailingBreak(const QString &text, TextEncoding encoding, const QString &whenNone = QStringLiteral("\r\n"));
