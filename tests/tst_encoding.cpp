// Which encoding a file's bytes are taken for, how they become text and back, and the line break
// a save adds, without any window.

#include "encoding/TextEncoding.h"
#include "support/ToolOutput.h"

#include <QTest>

// Lets TextEncoding be a column type of QTest data tables and QFETCH.
Q_DECLARE_METATYPE(TextEncoding)

namespace {

// Makes rows read as byte dumps: pairs of hex digits become the bytes they spell.
QByteArray hex(const char *digits)
{
    return QByteArray::fromHex(digits);
}

// The three bytes of the UTF-8 byte order mark, put before repeated lines in
// piecesJoinAsTheWhole_data.
const QByteArray kBom = QByteArrayLiteral("\xEF\xBB\xBF");

} // namespace

class tst_encoding : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the bytes, the encoding DetectEncoding must choose for them and the text
    // DecodeText must make of them.
    void detection_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<QString>("text");

        // No bytes at all, like pure ASCII below, is taken for code page 932.
        QTest::newRow("empty") << QByteArray() << TextEncoding::Cp932 << QString();
        QTest::newRow("pure ASCII") << QByteArray("abc\r\n") << TextEncoding::Cp932 << QStringLiteral("abc\r\n");
        QTest::newRow("UTF-8 kana") << hex("e38182e3818465") << TextEncoding::Utf8 << QStringLiteral("あいe");
        QTest::newRow("UTF-8 four-byte emoji") << hex("f09f9880") << TextEncoding::Utf8 << QStringLiteral("\U0001F600");
        QTest::newRow("UTF-8 highest code point") << hex("f48fbfbf") << TextEncoding::Utf8 << QStringLiteral("\U0010FFFF");
        QTest::newRow("UTF-8 BOM") << hex("efbbbf61") << TextEncoding::Utf8Bom << QStringLiteral("a");
        QTest::newRow("only a UTF-8 BOM") << hex("efbbbf") << TextEncoding::Utf8Bom << QString();
        // The mark alone decides the encoding; each byte or cut sequence after it that is not
        // valid UTF-8 becomes one U+FFFD.
        QTest::newRow("UTF-8 BOM, then invalid bytes") << hex("efbbbf61ff62c3") << TextEncoding::Utf8Bom
                                                       << QStringLiteral("a\uFFFDb\uFFFD");
        // A second BOM is text: U+FEFF, kept and written back.
        QTest::newRow("two UTF-8 BOMs") << hex("efbbbfefbbbf") << TextEncoding::Utf8Bom << QStringLiteral("\uFEFF");
        QTest::newRow("UTF-16 LE") << hex("fffe42300d000a00") << TextEncoding::Utf16Le << QStringLiteral("あ\r\n");
        QTest::newRow("UTF-16 BE") << hex("feff30420061") << TextEncoding::Utf16Be << QStringLiteral("あa");
        QTest::newRow("only a UTF-16 LE BOM") << hex("fffe") << TextEncoding::Utf16Le << QString();
        // A byte left over at the end of UTF-16 becomes U+FFFD rather than being dropped.
        QTest::newRow("UTF-16 LE, odd length") << hex("fffe410042") << TextEncoding::Utf16Le << QStringLiteral("A\uFFFD");
        QTest::newRow("UTF-16 LE surrogate pair") << hex("fffe3dd800de") << TextEncoding::Utf16Le << QStringLiteral("\U0001F600");

        // Code page 932 files that must not be taken for UTF-8.
        QTest::newRow("932 kana and kanji") << hex("82a082a28abf8e9a") << TextEncoding::Cp932 << QStringLiteral("あい漢字");
        QTest::newRow("932 half-width kana") << hex("b1b2b3dfde") << TextEncoding::Cp932 << QStringLiteral("ｱｲｳﾟﾞ");
        QTest::newRow("932 with 5C trail bytes") << hex("955c835c8b5c") << TextEncoding::Cp932 << QStringLiteral("表ソ欺");
        QTest::newRow("932 NEC and IBM specials") << hex("874087548760fa40") << TextEncoding::Cp932 << QStringLiteral("①Ⅰ㌔ⅰ");
        // Strict means strict: these are not UTF-8, so they are code page 932.
        QTest::newRow("overlong slash") << hex("c0af") << TextEncoding::Cp932 << DecodeCp932(hex("c0af"));
        QTest::newRow("overlong three bytes") << hex("e080af") << TextEncoding::Cp932 << DecodeCp932(hex("e080af"));
        QTest::newRow("encoded surrogate") << hex("eda080") << TextEncoding::Cp932 << DecodeCp932(hex("eda080"));
        QTest::newRow("above U+10FFFF") << hex("f4908080") << TextEncoding::Cp932 << DecodeCp932(hex("f4908080"));
        QTest::newRow("truncated at the end") << hex("61e381") << TextEncoding::Cp932 << DecodeCp932(hex("61e381"));
        QTest::newRow("lone trail byte") << hex("6180") << TextEncoding::Cp932 << DecodeCp932(hex("6180"));
        // 85 40 is no code page 932 code, and no EUC-JP text either (85 would be a C1 control).
        QTest::newRow("932 unassigned code") << hex("6f6b0d0a62616485406865") << TextEncoding::Cp932
                                             << QStringLiteral("ok\r\nbad\uFFFDhe");

        // ISO-2022-JP: 7-bit with its escapes; other escapes (a terminal's colours) are not it.
        QTest::newRow("JIS X 0208") << QByteArray("\x1b$B$\"$$\x1b(Ba\n") << TextEncoding::Jis << QStringLiteral("あいa\n");
        QTest::newRow("JIS C 6226-1978 escape") << QByteArray("\x1b$@4A\x1b(B") << TextEncoding::Jis << QStringLiteral("漢");
        // The half-width kana set chosen by an escape still holds after the LF, until the escape
        // back to ASCII.
        QTest::newRow("JIS half-width kana, held across a break") << QByteArray("\x1b$B4A\x1b(I123\n4\x1b(B") << TextEncoding::Jis
                                                                 << QStringLiteral("漢ｱｲｳ\nｴ");
        // In the Roman set a backslash and a tilde read as the yen sign and the overline; after
        // the escape back to ASCII a backslash is a backslash again.
        QTest::newRow("JIS X 0201 Roman") << QByteArray("\x1b$B4A\x1b(J\\~\x1b(B\\") << TextEncoding::Jis
                                          << QStringLiteral("漢\u00A5\u203E\\");
        QTest::newRow("JIS X 0212") << QByteArray("\x1b$B4A\x1b$(D0!\x1b(B") << TextEncoding::Jis << QStringLiteral("漢丂");
        // 7-bit bytes are ISO-2022-JP only with a JIS X 0208 escape and valid codes after it;
        // otherwise they are ASCII, every escape kept as it is.
        QTest::newRow("JIS escape, odd byte before a break") << QByteArray("\x1b$B4\n\x1b(B") << TextEncoding::Cp932
                                                             << QStringLiteral("\x1b$B4\n\x1b(B");
        QTest::newRow("JIS escape, unassigned code") << QByteArray("\x1b$B)!\x1b(B") << TextEncoding::Cp932
                                                     << QStringLiteral("\x1b$B)!\x1b(B");
        QTest::newRow("half-width kana escape alone") << QByteArray("\x1b(I123\n4\x1b(B") << TextEncoding::Cp932
                                                      << QStringLiteral("\x1b(I123\n4\x1b(B");
        QTest::newRow("JIS X 0212 escape alone") << QByteArray("\x1b$(D0!\x1b(B") << TextEncoding::Cp932
                                                 << QStringLiteral("\x1b$(D0!\x1b(B");
        // Once the file is taken for ISO-2022-JP, an escape of an unknown set becomes U+FFFD and
        // the bytes after it are read as ASCII text.
        QTest::newRow("JIS, an escape of another set") << QByteArray("\x1b(4a\x1b$B4A\x1b(B") << TextEncoding::Jis
                                                      << QStringLiteral("\uFFFD(4a漢");
        QTest::newRow("terminal colours are not JIS") << QByteArray("\x1b[1mbold\x1b[0m") << TextEncoding::Cp932
                                                      << QStringLiteral("\x1b[1mbold\x1b[0m");
        QTest::newRow("a stray escape to ASCII") << QByteArray("abc\x1b(Bdef") << TextEncoding::Cp932
                                                 << QStringLiteral("abc\x1b(Bdef");
        QTest::newRow("tput sgr0 output") << QByteArray("\x1b(B\x1b[m") << TextEncoding::Cp932 << QStringLiteral("\x1b(B\x1b[m");
        // EUC-JP: what code page 932 cannot read at all, or what reads as Japanese text only as
        // EUC-JP; in doubt code page 932 stays.
        QTest::newRow("EUC-JP, not 932 at all") << hex("c6fccbdcb8eca4cecab8a4c7a4b9a1a30a") << TextEncoding::EucJp
                                                << QStringLiteral("日本語の文です。\n");
        QTest::newRow("EUC-JP kana, valid 932 too") << hex("a4a2a4a4a4a6a1a3") << TextEncoding::EucJp << QStringLiteral("あいう。");
        // Code page 932 would need half-width katakana, a long vowel mark where no word has one.
        QTest::newRow("EUC-JP, one kanji") << hex("b0a1") << TextEncoding::EucJp << QStringLiteral("亜");
        // Well-formed EUC-JP that is too short to tip the balance stays code page 932.
        QTest::newRow("EUC-JP, one half-width katakana") << hex("8eb1") << TextEncoding::Cp932 << QStringLiteral("竺");
        QTest::newRow("932 half-width word, no break, valid EUC-JP too") << hex("bcbdc3d1") << TextEncoding::Cp932
                                                                         << QStringLiteral("ｼｽﾃﾑ");
        QTest::newRow("932 half-width word, CR LF, valid EUC-JP too") << hex("bcbdc3d10d0a") << TextEncoding::Cp932
                                                                      << QStringLiteral("ｼｽﾃﾑ\r\n");
        QTest::newRow("EUC-JP kanji, LF, valid 932 too") << hex("cad1b9b90a") << TextEncoding::EucJp << QStringLiteral("変更\n");
        // As code page 932 this needs a private-use code and a NEC-selected IBM extension.
        QTest::newRow("EUC-JP read as private use and NEC/IBM extensions")
            << QByteArray(".SH ") + hex("c3f8baeeb8a20a") << TextEncoding::EucJp << QStringLiteral(".SH 著作権\n");
        QTest::newRow("932 half-width captions, valid EUC-JP too") << hex("cca7b2d920cdd9ccdf") << TextEncoding::Cp932
                                                                  << QStringLiteral("ﾌｧｲﾙ ﾍﾙﾌﾟ");
        // Bytes of EUC-JP's shape are looked up in its tables; bytes of another shape are not
        // EUC-JP whatever the tables hold. Both ways the answer must be the same.
        QTest::newRow("EUC-JP shape, unassigned row") << hex("a9a1a9a2") << TextEncoding::Cp932 << QStringLiteral("ｩ｡ｩ｢");
        QTest::newRow("EUC-JP lead cut off at the end") << hex("a4a2a4a4a4") << TextEncoding::Cp932
                                                        << QStringLiteral("､｢､､､");
        QTest::newRow("8E before a byte past the kana") << hex("8ee0a4a2") << TextEncoding::Cp932 << DecodeCp932(hex("8ee0a4a2"));
        QTest::newRow("8F before one row byte only") << hex("8fb0") << TextEncoding::Cp932 << DecodeCp932(hex("8fb0"));
        QTest::newRow("EUC-JP kana, kanji, half-width kana, JIS X 0212")
            << hex("a4b3a4ecc6fccbdcb8eca1a28eb18eb28fb0a1a4c7a4b9a1a30a") << TextEncoding::EucJp
            << QStringLiteral("これ日本語、ｱｲ丂です。\n");
    }
    // Detection and decoding must agree on the encoding, and the unreadable flag must be set
    // exactly when the text holds U+FFFD, so no row may expect a U+FFFD that was really in the
    // file.
    void detection()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(TextEncoding, encoding);
        QFETCH(QString, text);
        QCOMPARE(DetectEncoding(bytes), encoding);
        const DecodedText decoded = DecodeText(bytes);
        QCOMPARE(decoded.encoding, encoding);
        QCOMPARE(decoded.text, text);
        QCOMPARE(decoded.unreadable, text.contains(QChar(QChar::ReplacementCharacter)));
    }

    // Detection looks at the bytes only as far as they go: a sequence cut by the end of the
    // buffer is not completed from what lies beyond.
    void detectionStopsAtTheEnd()
    {
        const QByteArray bytes = hex("61e38182");
        // Three bytes end one byte short of the UTF-8 sequence, which must not count as UTF-8 even
        // though the next byte in memory completes it.
        QCOMPARE(DetectEncoding(QByteArrayView(bytes).first(3)), TextEncoding::Cp932);
        QCOMPARE(DetectEncoding(bytes), TextEncoding::Utf8);
        // A long ASCII run, then one character: the eight-at-a-time skip hands over correctly.
        for (int prefix = 0; prefix < 20; ++prefix) {
            QCOMPARE(DetectEncoding(QByteArray(prefix, 'a') + hex("e38182")), TextEncoding::Utf8);
            QCOMPARE(DetectEncoding(QByteArray(prefix, 'a') + hex("e381")), TextEncoding::Cp932);
        }
    }

    // Reading again as the user says, whatever detection made of it.
    void decodeAs_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<TextEncoding>("chosen");
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<QString>("text");
        QTest::newRow("UTF-8 read as 932") << hex("c3a9") << TextEncoding::Cp932 << TextEncoding::Cp932 << DecodeCp932(hex("c3a9"));
        QTest::newRow("932 read as UTF-8, unreadable") << hex("82a0") << TextEncoding::Utf8 << TextEncoding::Utf8
                                                      << QStringLiteral("\uFFFD\uFFFD");
        // A UTF-8 reading of bytes that start with the mark is reported as UTF-8 with BOM, and the
        // next row the other way round, so the mark decides between the two.
        QTest::newRow("UTF-8 with a BOM read as UTF-8") << hex("efbbbf61") << TextEncoding::Utf8 << TextEncoding::Utf8Bom
                                                       << QStringLiteral("a");
        QTest::newRow("UTF-8 without a BOM read as UTF-8 (BOM)") << hex("61") << TextEncoding::Utf8Bom << TextEncoding::Utf8
                                                                << QStringLiteral("a");
        // UTF-16 big-endian is read without a mark when chosen.
        QTest::newRow("no BOM read as UTF-16 BE") << hex("30423044") << TextEncoding::Utf16Be << TextEncoding::Utf16Be
                                                 << QStringLiteral("あい");
        // A little-endian mark read as big-endian is not dropped: it becomes U+FFFE at the start
        // of the text.
        QTest::newRow("UTF-16 LE read as BE") << hex("fffe4230") << TextEncoding::Utf16Be << TextEncoding::Utf16Be
                                             << (QString(QChar(0xFFFE)) + QChar(0x4230));
    }
    void decodeAs()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(TextEncoding, chosen);
        QFETCH(TextEncoding, encoding);
        QFETCH(QString, text);
        const DecodedText decoded = DecodeTextAs(bytes, chosen);
        QCOMPARE(decoded.encoding, encoding);
        QCOMPARE(decoded.text, text);
    }

    void encode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("932") << QStringLiteral("あa") << TextEncoding::Cp932 << hex("82a061");
        QTest::newRow("UTF-8") << QStringLiteral("あ\U0001F600") << TextEncoding::Utf8 << hex("e38182f09f9880");
        QTest::newRow("UTF-8 BOM") << QStringLiteral("a") << TextEncoding::Utf8Bom << hex("efbbbf61");
        // An empty text still gets the byte order mark when that encoding is chosen.
        QTest::newRow("UTF-8 BOM, empty") << QString() << TextEncoding::Utf8Bom << hex("efbbbf");
        QTest::newRow("UTF-16 LE") << QStringLiteral("あ\U0001F600") << TextEncoding::Utf16Le << hex("fffe42303dd800de");
        QTest::newRow("UTF-16 BE") << QStringLiteral("あ\U0001F600") << TextEncoding::Utf16Be << hex("feff3042d83dde00");
        // Characters code page 932 lacks are fine here, U+FFFD typed by the user too.
        QTest::newRow("yen sign and U+FFFD in UTF-8") << QStringLiteral("\u00A5\uFFFD") << TextEncoding::Utf8 << hex("c2a5efbfbd");
    }
    void encode()
    {
        QFETCH(QString, text);
        QFETCH(TextEncoding, encoding);
        QFETCH(QByteArray, bytes);
        const EncodeResult result = EncodeText(text, encoding);
        QVERIFY(result.ok());
        QCOMPARE(result.bytes, bytes);
        // The bytes are read back with the same encoding to give the same text, so each row is a
        // round trip.
        const DecodedText back = DecodeTextAs(bytes, encoding);
        QCOMPARE(back.text, text);
        QCOMPARE(back.encoding, encoding);
    }

    void unpairedSurrogatesAreRefused_data()
    {
        QTest::addColumn<TextEncoding>("encoding");
        for (const TextEncoding encoding : {TextEncoding::Utf8, TextEncoding::Utf8Bom, TextEncoding::Utf16Le, TextEncoding::Utf16Be})
            QTest::newRow(EncodingName(encoding).constData()) << encoding;
    }
    void unpairedSurrogatesAreRefused()
    {
        QFETCH(TextEncoding, encoding);
        const QString text = QStringLiteral("ok\r\nx") + QChar(0xD800) + QStringLiteral("\ny") + QChar(0xDC00)
            + QStringLiteral("\U0001F600");
        const EncodeResult result = EncodeText(text, encoding);
        QVERIFY(!result.ok());
        // A refused text yields no bytes at all, not a partial write.
        QVERIFY(result.bytes.isEmpty());
        QCOMPARE(result.lostCount, qsizetype(2));
        QCOMPARE(result.lost[0].character, QString(QChar(0xD800)));
        QCOMPARE(result.lost[0].line, 2);
        // The position counts from the start of the whole text, not from the start of the line:
        // "o", "k", CR and LF come before the "x" at 4, so the surrogate is at 5.
        QCOMPARE(result.lost[0].position, 5);
        QCOMPARE(result.lost[1].character, QString(QChar(0xDC00)));
        QCOMPARE(result.lost[1].line, 3);
    }

    // U+FFFD that stands for unreadable bytes is refused only when the document says so.
    void unreadableBytesAreNotWrittenOver()
    {
        const DecodedText decoded = DecodeText(hex("efbbbf61ff0a62"));
        QVERIFY(decoded.unreadable);
        // The third argument carries the document's unreadable flag, which makes the U+FFFD that
        // stands for the bad byte a refused character.
        const EncodeResult refused = EncodeText(decoded.text, decoded.encoding, decoded.unreadable);
        QVERIFY(!refused.ok());
        QCOMPARE(refused.lost.at(0).character, QStringLiteral("\uFFFD"));
        QCOMPARE(refused.lost.at(0).line, 1);
        // Even with the flag set, a text with no U+FFFD in it is written.
        QVERIFY(EncodeText(QStringLiteral("a\nb"), decoded.encoding, true).ok());
    }

    void trailingBreak_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<QString>("added");
        const QString crlf = QStringLiteral("\r\n");
        // Code page 932 and UTF-16 always add CR LF, whatever breaks the text has.
        QTest::newRow("932, LF text") << QStringLiteral("a\nb") << TextEncoding::Cp932 << crlf;
        QTest::newRow("UTF-16, LF text") << QStringLiteral("a\nb") << TextEncoding::Utf16Le << crlf;
        QTest::newRow("UTF-8, no breaks") << QStringLiteral("ab") << TextEncoding::Utf8 << crlf;
        // An empty text lacks no last break: an empty file stays empty, a BOM alone stays alone.
        QTest::newRow("UTF-8, empty") << QString() << TextEncoding::Utf8 << QString();
        QTest::newRow("932, empty") << QString() << TextEncoding::Cp932 << QString();
        QTest::newRow("UTF-16 BE, empty") << QString() << TextEncoding::Utf16Be << QString();
        QTest::newRow("UTF-8, LF text") << QStringLiteral("a\nb") << TextEncoding::Utf8 << QStringLiteral("\n");
        QTest::newRow("UTF-8 BOM, LF text") << QStringLiteral("a\nb") << TextEncoding::Utf8Bom << QStringLiteral("\n");
        QTest::newRow("UTF-8, CR text") << QStringLiteral("a\rb") << TextEncoding::Utf8 << QStringLiteral("\r");
        // Otherwise the kind used most wins: one CR LF against two LF gives LF.
        QTest::newRow("UTF-8, mostly LF") << QStringLiteral("a\r\nb\nc\nd") << TextEncoding::Utf8 << QStringLiteral("\n");
        QTest::newRow("UTF-8, mostly CR LF") << QStringLiteral("a\r\nb\r\nc\nd") << TextEncoding::Utf8 << crlf;
        // One CR LF and one LF is a tie, and a tie gives CR LF, as a text with no break does.
        QTest::newRow("UTF-8, a tie") << QStringLiteral("a\r\nb\nc") << TextEncoding::Utf8 << crlf;
        // A text that already ends in a break gets nothing, even when its last break is not the
        // kind used most.
        QTest::newRow("UTF-8, ends in LF") << QStringLiteral("a\r\nb\r\n\n") << TextEncoding::Utf8 << QString();
        QTest::newRow("EUC-JP, LF text") << QStringLiteral("a\nb") << TextEncoding::EucJp << QStringLiteral("\n");
        QTest::newRow("EUC-JP, no breaks") << QStringLiteral("ab") << TextEncoding::EucJp << crlf;
        QTest::newRow("JIS, CR text") << QStringLiteral("a\rb") << TextEncoding::Jis << QStringLiteral("\r");
        QTest::newRow("932, ends in CR") << QStringLiteral("a\r") << TextEncoding::Cp932 << QString();
    }
    void trailingBreak()
    {
        QFETCH(QString, text);
        QFETCH(TextEncoding, encoding);
        QFETCH(QString, added);
        QCOMPARE(TrailingBreak(text, encoding), added);
    }

    // A long file read a piece at a time gives exactly the text, encoding and unreadable flag of
    // the whole read at once, whatever falls at the cuts between pieces.
    void piecesJoinAsTheWhole_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<TextEncoding>("chosen");
        QTest::addColumn<bool>("several"); // whether it must come in more than one piece
        // Long enough to cover the first piece and two more, plus some, so the content spans at
        // least three pieces.
        const qsizetype longer = PieceDecoder::kFirstPiece + 2 * PieceDecoder::kPiece + 1000;
        // Repeats the line until the bytes reach that length, then appends the last part, which
        // can end without a break.
        auto repeated = [&](const QByteArray &line, const QByteArray &last = QByteArray()) {
            QByteArray bytes;
            while (bytes.size() < longer)
                bytes += line;
            return bytes + last;
        };
        // A lead byte before every LF: whichever LF ends a piece, the lead byte is lost alone.
        QTest::newRow("932, lead byte before every LF") << repeated(hex("82a082a2824130820a")) << TextEncoding::Cp932 << true;
        QTest::newRow("932, CR LF, only the last line unreadable")
            << repeated(hex("b1b2b38abf0d0a"), hex("82a082")) << TextEncoding::Cp932 << true;
        // After the mark, every line starts with U+FEFF: text in any piece but the first.
        QTest::newRow("UTF-8 BOM, U+FEFF starting lines")
            << kBom + repeated(QByteArray("\xEF\xBB\xBF") + QStringLiteral("日本\n").toUtf8()) << TextEncoding::Utf8 << true;
        QTest::newRow("UTF-8, cut sequences before LF") << repeated("a\xE3\x81\n\xF0\x9F\x98\x80\r\n") << TextEncoding::Utf8 << true;
        // UTF-16 comes back in one piece whatever its length.
        QTest::newRow("UTF-16 LE comes whole") << hex("fffe") + repeated(QByteArray("\x0a\x00\x42\x30", 4)) << TextEncoding::Utf16Le
                                               << false;
        QTest::newRow("EUC-JP, every kind of code") << repeated(hex("a4a2b4c18eb18fb0a10a80a1")) << TextEncoding::EucJp << true;
        // The set chosen by an escape holds across line feeds, and so across pieces.
        QTest::newRow("JIS, shifted across lines") << QByteArray("\x1b$B") + repeated("4A;z\n", "\x1b(B") << TextEncoding::Jis
                                                   << true;
        QTest::newRow("JIS, escapes on every line") << repeated("\x1b(I1\x1b$B4A\n\x1b(Ba\n\x1b$(D0!\n") << TextEncoding::Jis << true;
        // Pieces end only at LF, so bytes with none come back whole.
        QTest::newRow("no LF at all") << repeated(hex("82a00d")) << TextEncoding::Cp932 << false;
        QTest::newRow("short") << hex("82a00a82a2") << TextEncoding::Cp932 << false;
        QTest::newRow("empty") << QByteArray() << TextEncoding::Utf8 << false;
    }
    void piecesJoinAsTheWhole()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(TextEncoding, chosen);
        QFETCH(bool, several);
        const DecodedText whole = DecodeTextAs(bytes, chosen);
        PieceDecoder decoder(bytes, chosen);
        QCOMPARE(decoder.Encoding(), whole.encoding);
        QStringList pieces;
        // Next gives pieces until it returns nullopt, and the next line checks that it stays
        // nullopt after that.
        while (std::optional<QString> piece = decoder.Next())
            pieces << *piece;
        QCOMPARE(decoder.Next(), std::nullopt);
        QCOMPARE(pieces.size() > 1, several);
        // Every piece but the last ends in LF; the message names the index of the piece that does
        // not.
        for (qsizetype i = 0; i + 1 < pieces.size(); ++i)
            QVERIFY2(pieces[i].endsWith(QLatin1Char('\n')), qPrintable(QString::number(i)));
        QVERIFY(pieces.join(QString()) == whole.text);
        // Bytes that could not be read must be found in whichever piece they fall.
        QCOMPARE(decoder.Unreadable(), whole.unreadable);
    }

    // Whether a save would write back other bytes than were read is found as the pieces are
    // read, the converting thread's included: a code written otherwise in the last piece, an
    // escape set held across a line feed. Bytes that could not be read do not count (the save
    // refuses them), and the answer is the whole file's.
    void writtenBackAsRead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<TextEncoding>("chosen");
        QTest::addColumn<bool>("otherwise");
        const qsizetype longer = PieceDecoder::kFirstPiece + 2 * PieceDecoder::kPiece + 1000;
        auto repeated = [&](const QByteArray &line, const QByteArray &last = QByteArray()) {
            QByteArray bytes;
            while (bytes.size() < longer)
                bytes += line;
            return bytes + last;
        };
        const QByteArray kana = hex("b1b2b38abf82a00d0a");
        QTest::newRow("932, NEC-selected code in the last piece") << repeated(kana, hex("ed400d0a")) << TextEncoding::Cp932 << true;
        QTest::newRow("932, NEC-selected code in the first line") << hex("ed400d0a") + repeated(kana) << TextEncoding::Cp932 << true;
        QTest::newRow("932, IBM codes as Windows writes them") << repeated(hex("fa5c87400d0a")) << TextEncoding::Cp932 << false;
        QTest::newRow("932, unreadable in the last piece") << repeated(kana, hex("82a082")) << TextEncoding::Cp932 << false;
        QTest::newRow("EUC-JP read as 932") << repeated(hex("c3f8baeeb8a20a")) << TextEncoding::Cp932 << true;
        QTest::newRow("EUC-JP") << repeated(hex("c3f8baeeb8a28eb18fb0a10a")) << TextEncoding::EucJp << false;
        QTest::newRow("JIS, set held across lines") << QByteArray("\x1b$B") + repeated("4A;z\n", "\x1b(B") << TextEncoding::Jis
                                                    << true;
        // Going back to ASCII before each LF writes back as read; holding the set across lines, as
        // in the row above, does not.
        QTest::newRow("JIS, back to ASCII on every line") << repeated("\x1b$B4A;z\x1b(B\n") << TextEncoding::Jis << false;
        QTest::newRow("JIS, old escape in the last piece") << repeated("\x1b$B4A\x1b(B\n", "\x1b$@4A\x1b(B\n") << TextEncoding::Jis
                                                           << true;
        QTest::newRow("UTF-8") << repeated(QStringLiteral("日本😀\n").toUtf8()) << TextEncoding::Utf8 << false;
        QTest::newRow("UTF-16 BE") << hex("feff") + repeated(hex("65e5000a")) << TextEncoding::Utf16Be << false;
    }
    void writtenBackAsRead()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(TextEncoding, chosen);
        QFETCH(bool, otherwise);
        PieceDecoder decoder(bytes, chosen);
        while (decoder.Next()) {
        }
        // Reports whether saving this reading would give other bytes than the file's, after every
        // piece has been read.
        QCOMPARE(decoder.WrittenBackOtherwise(), otherwise);
        // Compared with the whole-file round trip only when every byte was read, since bytes that
        // could not be read do not count toward the flag.
        if (!decoder.Unreadable())
            QCOMPARE(ReadsAndWritesBack(bytes, chosen), !otherwise);
    }

    // The reading offered instead: code page 932 or EUC-JP, whichever reads the bytes whole and
    // writes them back as they are; none for 7-bit bytes, which read the same in both.
    void faithfulReading()
    {
        // ToolOutput feeds the UTF-8 text to the system's converter and returns the EUC-JP bytes
        // it writes.
        const QByteArray manPage = ToolOutput(Iconv("UTF-8", "EUC-JP"), QByteArray(".SH 著作権\n"));
        QCOMPARE(FaithfulJapaneseReading(manPage, TextEncoding::Cp932), std::optional(TextEncoding::EucJp));
        // None is offered when no other reading gives the bytes back exactly.
        QCOMPARE(FaithfulJapaneseReading(hex("ed400d0a"), TextEncoding::Cp932), std::nullopt);
        QCOMPARE(FaithfulJapaneseReading(hex("b1b2b30d0a"), TextEncoding::EucJp), std::optional(TextEncoding::Cp932));
        QCOMPARE(FaithfulJapaneseReading(QByteArray("\x1b$@4A\x1b(B\n"), TextEncoding::Jis), std::nullopt);
    }

    // A reader that stops early does not leave the converting thread waiting for it.
    void decoderLeftEarlyStops()
    {
        QByteArray bytes;
        // Twelve pieces' worth, so the decoder has plenty left to convert when it is dropped.
        while (bytes.size() < 12 * PieceDecoder::kPiece)
            bytes += "abc\n";
        // Takes no pieces, then one, then two, and lets the decoder go out of scope; the test
        // passes only if that destruction returns.
        for (int taken = 0; taken < 3; ++taken) {
            PieceDecoder decoder(bytes, TextEncoding::Cp932);
            for (int i = 0; i < taken; ++i)
                QVERIFY(decoder.Next());
        }
    }

    // Files written by the tools of the system read as they wrote them, and written back the
    // same bytes: JIS X 0208, JIS X 0212 and half-width katakana, in both encodings.
    void otherToolsFiles_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QString>("text");
        QTest::addColumn<TextEncoding>("encoding");
        const QString sentence = QStringLiteral("この文書は日本語の文字コードを試すためのものです。〜−‖「」ー\n");
        const QString halfWidth = QStringLiteral("半角ｶﾀｶﾅはﾃﾞｰﾀの例。\n");
        const QString jis0212 = QStringLiteral("補助漢字「丂」と「鵝」、記号「～」も。\n");
        QTest::newRow("iconv EUC-JP") << Iconv("UTF-8", "EUC-JP") << sentence + halfWidth + jis0212
                                      << TextEncoding::EucJp;
        QTest::newRow("Python euc_jp") << PythonCodec("euc_jp") << sentence + halfWidth + QStringLiteral("補助漢字「丂」。\n")
                                       << TextEncoding::EucJp;
        QTest::newRow("nkf -e -x") << QStringList{QStringLiteral("nkf"), QStringLiteral("-e"), QStringLiteral("-x"), QStringLiteral("-W")}
                                   << sentence + halfWidth << TextEncoding::EucJp;
        QTest::newRow("iconv ISO-2022-JP") << Iconv("UTF-8", "ISO-2022-JP") << sentence << TextEncoding::Jis;
        QTest::newRow("iconv ISO-2022-JP-2") << Iconv("UTF-8", "ISO-2022-JP-2") << sentence + jis0212
                                             << TextEncoding::Jis;
        QTest::newRow("Python iso2022_jp_ext") << PythonCodec("iso2022_jp_ext")
                                               << sentence + halfWidth + QStringLiteral("補助漢字「丂」、円記号「\u00A5」。\n")
                                               << TextEncoding::Jis;
        QTest::newRow("nkf -j -x") << QStringList{QStringLiteral("nkf"), QStringLiteral("-j"), QStringLiteral("-x"), QStringLiteral("-W")}
                                   << sentence + halfWidth << TextEncoding::Jis;
    }
    void otherToolsFiles()
    {
        QFETCH(QStringList, command);
        QFETCH(QString, text);
        QFETCH(TextEncoding, encoding);
        // Empty output is taken as a sign that the tool could not be run.
        const QByteArray bytes = ToolOutput(command, text.toUtf8());
        // A missing nkf skips the row; empty output from any other tool fails it.
        if (bytes.isEmpty() && command.first() == QLatin1String("nkf"))
            QSKIP("nkf is not installed (tools/deps.sh installs it)");
        QVERIFY2(!bytes.isEmpty(), qPrintable(command.join(QLatin1Char(' '))));
        QCOMPARE(DetectEncoding(bytes), encoding);
        const DecodedText decoded = DecodeText(bytes);
        QCOMPARE(decoded.text, text);
        QVERIFY(!decoded.unreadable);
        const EncodeResult saved = EncodeText(text, encoding);
        QVERIFY(saved.ok());
        // Encoding the same text gives back the tool's exact bytes.
        QCOMPARE(saved.bytes, bytes);
    }

    // Every code iconv reads as EUC-JP: the same characters here, written back as the same
    // bytes, and through ISO-2022-JP and back as the same text.
    void everyEucJpCode()
    {
        QByteArray all;
        for (int a = 0xA1; a <= 0xFE; ++a) {
            for (int b = 0xA1; b <= 0xFE; ++b) {
                // Each pair of bytes from A1 to FE is tried both as a two-byte code and with 8F
                // before it as a three-byte code; only those DecodeEucJp reads go into the list.
                for (const QByteArray &code : {QByteArray() + char(a) + char(b), QByteArray("\x8F") + char(a) + char(b)}) {
                    bool unreadable = false;
                    DecodeEucJp(code, &unreadable);
                    if (!unreadable)
                        all += code;
                }
            }
        }
        // Then 8E before each byte from A1 to DF, 63 codes.
        for (int k = 0xA1; k <= 0xDF; ++k)
            all += QByteArray("\x8E") + char(k);
        const QByteArray fromIconv = ToolOutput(Iconv("EUC-JP", "UTF-8"), all);
        // Starts out true so the check below shows the call cleared it.
        bool unreadable = true;
        const QString text = DecodeEucJp(all, &unreadable);
        QVERIFY(!unreadable);
        // JIS X 0208 (6,879), JIS X 0212 (6,067) and 63 half-width katakana.
        QCOMPARE(text.size(), 13009);
        QCOMPARE(text, QString::fromUtf8(fromIconv));
        QCOMPARE(EncodeText(text, TextEncoding::EucJp).bytes, all);
        const EncodeResult jis = EncodeText(text, TextEncoding::Jis);
        QVERIFY(jis.ok());
        QCOMPARE(DecodeTextAs(jis.bytes, TextEncoding::Jis).text, text);
        // The first 6,879 characters are also encoded as ISO-2022-JP and read back by iconv's
        // ISO-2022-JP-2 decoder as the same text.
        QCOMPARE(QString::fromUtf8(ToolOutput(Iconv("ISO-2022-JP-2", "UTF-8"), EncodeText(text.left(6879), TextEncoding::Jis).bytes)),
                 text.left(6879));
    }

    // What EUC-JP and ISO-2022-JP cannot hold is refused by name and line, as for code page
    // 932, U+FFFD of unreadable bytes among it.
    void japaneseRefusals_data()
    {
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lost");
        QTest::addColumn<QList<int>>("lines");
        const QString text = QStringLiteral("日本\r\n😀と\n\u00A5\r\u0085\u2029\uFFFDé\x1b(B");
        QTest::newRow("EUC-JP") << TextEncoding::EucJp << text
                                << QStringList{QStringLiteral("😀"), QStringLiteral("\u00A5"), QStringLiteral("\u2029"),
                                               QStringLiteral("\uFFFD")}
                                << QList<int>{2, 3, 4, 5};
        // ISO-2022-JP holds the yen sign but refuses U+0085 and the escape character; EUC-JP holds
        // those two but refuses the yen sign; both take the "é".
        QTest::newRow("ISO-2022-JP") << TextEncoding::Jis << text
                                     << QStringList{QStringLiteral("😀"), QStringLiteral("\u0085"), QStringLiteral("\u2029"),
                                                    QStringLiteral("\uFFFD"), QStringLiteral("\x1b")}
                                     << QList<int>{2, 4, 4, 5, 5};
    }
    void japaneseRefusals()
    {
        QFETCH(TextEncoding, encoding);
        QFETCH(QString, text);
        QFETCH(QStringList, lost);
        QFETCH(QList<int>, lines);
        // The flag is true, so U+FFFD is refused along with the characters the encoding lacks.
        const EncodeResult result = EncodeText(text, encoding, true);
        QVERIFY(!result.ok());
        QVERIFY(result.bytes.isEmpty());
        QStringList named;
        QList<int> namedLines;
        for (const Unencodable &each : result.lost) {
            named << each.character;
            namedLines << each.line;
            // Each position points at the refused character in the text given to EncodeText.
            QCOMPARE(text.mid(each.position, each.character.size()), each.character);
        }
        QCOMPARE(named, lost);
        QCOMPARE(namedLines, lines);
    }

    void namesAndCaptions()
    {
        QStringList captions;
        for (const TextEncoding encoding : kTextEncodings) {
            // Every encoding's name reads back as the same encoding.
            QCOMPARE(EncodingFromName(EncodingName(encoding)), std::optional<TextEncoding>(encoding));
            captions << EncodingCaption(encoding);
        }
        // Captions are listed in the order kTextEncodings gives.
        QCOMPARE(captions, QStringList({QStringLiteral("ｼﾌﾄJIS (932)"), QStringLiteral("UTF-8"), QStringLiteral("UTF-8 (BOM付き)"),
                                        QStringLiteral("UTF-16 LE (BOM付き)"), QStringLiteral("UTF-16 BE (BOM付き)"),
                                        QStringLiteral("EUC-JP"), QStringLiteral("JIS (ISO-2022-JP)")}));
        // Names recovery copies of earlier versions wrote still read.
        QCOMPARE(EncodingFromName("cp932"), std::optional<TextEncoding>(TextEncoding::Cp932));
        QCOMPARE(EncodingFromName("euc-jp"), std::optional<TextEncoding>(TextEncoding::EucJp));
        QCOMPARE(EncodingFromName("iso-2022-jp"), std::optional<TextEncoding>(TextEncoding::Jis));
        // A name of no known encoding gives no encoding at all.
        QCOMPARE(EncodingFromName("utf-32"), std::nullopt);
    }
};

QTEST_MAIN(tst_encoding)
#include "tst_encoding.moc"
