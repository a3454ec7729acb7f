// The code page 932 codec at 20 MB, decoding and encoding, beside the platform converter
// ("windows-31j" through QStringDecoder/QStringEncoder) that it replaced. The table codec must be
// no slower than the converter.
// What a load does with a file's bytes, telling the encoding and decoding, for 20 MB of UTF-8
// and of code page 932, beside Qt's bare UTF-8 decoding as the floor; and for 20 MB of EUC-JP and
// ISO-2022-JP beside the platform converter's own decoding of the same bytes (QStringDecoder
// over ICU), which telling and decoding together must not be slower than.

#include "encoding/Cp932Codec.h"
#include "encoding/TextEncoding.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>

namespace {

// Kanji, kana, half-width katakana, NEC and IBM specials and ASCII, 20 MB of them.
QByteArray Cp932Bytes()
{
    const QByteArray line = EncodeCp932(QStringLiteral("吾輩は猫である。名前はまだ無い。ｶﾀｶﾅ ①Ⅱ㍉ⅰ纊 abc 12345 ～\r\n")).bytes;
    QByteArray bytes;
    const qsizetype size = 20 * 1024 * 1024;
    bytes.reserve(size);
    while (bytes.size() + line.size() <= size)
        bytes += line;
    return bytes;
}

// Kanji, kana, half-width katakana, a JIS X 0212 kanji and ASCII, 20 MB of them.
QByteArray JapaneseBytes(TextEncoding encoding)
{
    const QByteArray line = EncodeText(QStringLiteral("吾輩は猫である。名前はまだ無い。ｶﾀｶﾅ 丂 abc 12345\n"), encoding).bytes;
    QByteArray bytes;
    const qsizetype size = 20 * 1024 * 1024;
    bytes.reserve(size);
    while (bytes.size() + line.size() <= size)
        bytes += line;
    return bytes;
}

} // namespace

class bench_codec : public QObject {
    Q_OBJECT

    QByteArray m_bytes;
    QString m_text;
    QByteArray m_utf8;
    QByteArray m_eucJp;
    QByteArray m_jis;
    QString m_eucJpText;
    QString m_jisText;

private slots:
    void initTestCase()
    {
        m_bytes = Cp932Bytes();
        m_text = DecodeCp932(m_bytes);
        QStringDecoder platform("windows-31j");
        QVERIFY(platform.isValid());
        QCOMPARE(QString(platform.decode(m_bytes)), m_text);
        m_utf8 = m_text.toUtf8();
        QCOMPARE(DetectEncoding(m_utf8), TextEncoding::Utf8);
        QCOMPARE(DetectEncoding(m_bytes), TextEncoding::Cp932);
        m_eucJp = JapaneseBytes(TextEncoding::EucJp);
        m_jis = JapaneseBytes(TextEncoding::Jis);
        QCOMPARE(DetectEncoding(m_eucJp), TextEncoding::EucJp);
        QCOMPARE(DetectEncoding(m_jis), TextEncoding::Jis);
        m_eucJpText = DecodeText(m_eucJp).text;
        m_jisText = DecodeText(m_jis).text;
        // The converter reads them as this editor does.
        QCOMPARE(QString(QStringDecoder("EUC-JP").decode(m_eucJp)), m_eucJpText);
        QCOMPARE(QString(QStringDecoder("ISO-2022-JP-2").decode(m_jis)), m_jisText);
    }

    void japanese_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("converter");
        QTest::newRow("20 MB EUC-JP detect and decode") << QStringLiteral("EUC-JP") << false;
        QTest::newRow("20 MB EUC-JP QStringDecoder") << QStringLiteral("EUC-JP") << true;
        QTest::newRow("20 MB ISO-2022-JP detect and decode") << QStringLiteral("ISO-2022-JP") << false;
        QTest::newRow("20 MB ISO-2022-JP QStringDecoder ISO-2022-JP-2") << QStringLiteral("ISO-2022-JP") << true;
    }
    void japanese()
    {
        QFETCH(QString, kind);
        QFETCH(bool, converter);
        const bool euc = kind == QLatin1String("EUC-JP");
        const QByteArray &bytes = euc ? m_eucJp : m_jis;
        QString text;
        QBENCHMARK {
            if (converter) {
                QStringDecoder decoder(euc ? "EUC-JP" : "ISO-2022-JP-2");
                text = decoder.decode(bytes);
            } else {
                text = DecodeText(bytes).text;
            }
        }
        QCOMPARE(text, euc ? m_eucJpText : m_jisText);
    }

    void detectAndDecode_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("20 MB UTF-8") << QStringLiteral("utf-8");
        QTest::newRow("20 MB code page 932") << QStringLiteral("cp932");
        QTest::newRow("20 MB UTF-8 QString::fromUtf8 floor") << QStringLiteral("floor");
    }
    void detectAndDecode()
    {
        QFETCH(QString, kind);
        const QByteArray &bytes = kind == QLatin1String("cp932") ? m_bytes : m_utf8;
        QString text;
        QBENCHMARK {
            if (kind == QLatin1String("floor"))
                text = QString::fromUtf8(bytes);
            else
                text = DecodeText(bytes).text;
        }
        QCOMPARE(text, m_text);
    }

    void codec_data()
    {
        QTest::addColumn<bool>("table");
        QTest::newRow("20 MB table codec") << true;
        QTest::newRow("20 MB QStringDecoder windows-31j") << false;
    }

    void decode_data() { codec_data(); }
    void decode()
    {
        QFETCH(bool, table);
        QString text;
        QBENCHMARK {
            if (table) {
                text = DecodeCp932(m_bytes);
            } else {
                QStringDecoder decoder("windows-31j");
                text = decoder.decode(m_bytes);
            }
        }
        QCOMPARE(text.size(), m_text.size());
    }

    void encode_data() { codec_data(); }
    void encode()
    {
        QFETCH(bool, table);
        QByteArray bytes;
        QBENCHMARK {
            if (table) {
                bytes = EncodeCp932(m_text).bytes;
            } else {
                QStringEncoder encoder("windows-31j");
                bytes = encoder.encode(m_text);
            }
        }
        QCOMPARE(bytes, m_bytes);
    }
};

QTEST_MAIN(bench_codec)
#include "bench_codec.moc"
