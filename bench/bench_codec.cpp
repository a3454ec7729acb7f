// The code page 932 codec at 20 MB, decoding and encoding, beside the platform converter
// ("windows-31j" through QStringDecoder/QStringEncoder) that it replaced. The table codec must be
// no slower than the converter.

#include "desktop/AnsiCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>

namespace {

// Kanji, kana, half-width katakana, NEC and IBM specials and ASCII, 20 MB of them.
QByteArray Cp932Bytes()
{
    const QByteArray line = EncodeAnsi(QStringLiteral("吾輩は猫である。名前はまだ無い。ｶﾀｶﾅ ①Ⅱ㍉ⅰ纊 abc 12345 ～\r\n")).bytes;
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

private slots:
    void initTestCase()
    {
        m_bytes = Cp932Bytes();
        m_text = DecodeAnsi(m_bytes);
        QStringDecoder platform("windows-31j");
        QVERIFY(platform.isValid());
        QCOMPARE(QString(platform.decode(m_bytes)), m_text);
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
                text = DecodeAnsi(m_bytes);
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
                bytes = EncodeAnsi(m_text).bytes;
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
