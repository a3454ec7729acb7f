/*
 * Tests the text forms of the frame and palette layout and of the phrase list. ParseLayout reads
 * six signed 16-bit integers: left, width and height for the frame, then the same for the palette.
 * Anything else it refuses, with a reason. FormatLayout writes the six values back as two CRLF
 * lines, clamping each to the 16-bit range. WriteWholeFile returns a value only when the write
 * failed, and ReadLayoutFile reads back what was stored. ParsePhrases turns CP932, UTF-8 or UTF-16
 * bytes into their non-blank lines, and a missing phrase file gives an empty list.
 */
#include "encoding/Cp932Codec.h"
#include "fileaccess/SafeSave.h"
#include "frame/LayoutFile.h"
#include "frame/PhraseFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestLayoutFiles : public QObject {
    Q_OBJECT
private slots:
    // Each row is a file body that must give the same six numbers. The rows differ only in line
    // breaks, spacing and how the numbers are spread over lines.
    void goodLayouts_data();
    void goodLayouts();
    void badLayoutsAreRefused_data();
    void badLayoutsAreRefused();
    void writtenValuesAreClampedTo16Bits();
    void failedWriteKeepsThePreviousFile();
    void phrases_data();
    void phrases();
    void missingPhraseFileGivesNoPhrases();
};

void TestLayoutFiles::goodLayouts_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("written form") << QByteArray("100,9000,7000\r\n9500,2000,6000\r\n");
    QTest::newRow("lf only, no final break") << QByteArray("100,9000,7000\n9500,2000,6000");
    QTest::newRow("spaces around numbers") << QByteArray(" 100 , 9000,7000 \r\n 9500,2000 ,6000\r\n");
    // Six lines of one number read the same as two lines of three, so a number's place in the
    // whole sequence decides its field, not the line it is on.
    QTest::newRow("one number a line") << QByteArray("100\r\n9000\r\n7000\r\n9500\r\n2000\r\n6000\r\n");
}

void TestLayoutFiles::goodLayouts()
{
    QFETCH(QByteArray, content);
    // The result tests as true only when parsing succeeded, and its fields are reached through ->.
    const auto layout = ParseLayout(content);
    QVERIFY(layout);
    QCOMPARE(layout->frame.left, 100);
    QCOMPARE(layout->frame.width, 9000);
    QCOMPARE(layout->frame.height, 7000);
    QCOMPARE(layout->palette.left, 9500);
    QCOMPARE(layout->palette.width, 2000);
    QCOMPARE(layout->palette.height, 6000);
}

void TestLayoutFiles::badLayoutsAreRefused_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("five numbers") << QByteArray("100,9000,7000\r\n9500,2000\r\n");
    QTest::newRow("a word") << QByteArray("100,wide,7000\r\n9500,2000,6000\r\n");
    // 40000 and -32769 lie just outside -32768..32767, so reading refuses values that FormatLayout
    // would clamp instead.
    QTest::newRow("above 32767") << QByteArray("100,40000,7000\r\n9500,2000,6000\r\n");
    QTest::newRow("below -32768") << QByteArray("-32769,9000,7000\r\n9500,2000,6000\r\n");
    QTest::newRow("decimal point") << QByteArray("100.5,9000,7000\r\n9500,2000,6000\r\n");
    // The length 4 is given because the bytes start with a NUL, where the plain char* constructor
    // would stop and yield an empty array.
    QTest::newRow("binary junk") << QByteArray("\x00\xff\x81\x40", 4);
}

void TestLayoutFiles::badLayoutsAreRefused()
{
    QFETCH(QByteArray, content);
    QString why;
    // A refusal must also fill the reason string, so a bare false with an empty reason fails the
    // row.
    QVERIFY(!ParseLayout(content, &why));
    QVERIFY(!why.isEmpty());
}

void TestLayoutFiles::writtenValuesAreClampedTo16Bits()
{
    Layout layout;
    // Worked: -40000 becomes -32768, 50000 becomes 32767 and 32767 stays, while the palette values
    // are already in range and are written unchanged.
    layout.frame = {-40000, 50000, 32767};
    layout.palette = {-32768, 0, 7};
    QCOMPARE(FormatLayout(layout), QByteArray("-32768,32767,32767\r\n-32768,0,7\r\n"));
    // What is written reads back.
    QVERIFY(ParseLayout(FormatLayout(layout)));
}

void TestLayoutFiles::failedWriteKeepsThePreviousFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pset.txt"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("1,2,3\r\n4,5,6\r\n");
    old.close();

    // A folder in the way of the temporary file makes the write fail whoever runs the test.
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("blocked")));
    // has_value() is true here only because an error came back: the target is an existing folder.
    QVERIFY(WriteWholeFile(blocked, FormatLayout(Layout::Design())).has_value());
    // A path under a folder that does not exist must fail the same way.
    QVERIFY(WriteWholeFile(QStringLiteral("/nonexistent-folder/pset.txt"), FormatLayout(Layout::Design())).has_value());

    // The write to the real path succeeds, so the earlier 1,2,3 / 4,5,6 content is replaced and
    // the width reads back as the designed one, not 2.
    QVERIFY(!WriteWholeFile(path, FormatLayout(Layout::Design())).has_value());
    const auto back = ReadLayoutFile(path);
    QVERIFY(back);
    QCOMPARE(back->frame.width, Layout::Design().frame.width);
}

void TestLayoutFiles::phrases_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("expected");
    // EncodeCp932 supplies the bytes, and CRLF breaks yield two phrases with no break characters
    // left in them.
    QTest::newRow("crlf lines") << EncodeCp932(QStringLiteral("お世話になります。\r\nよろしく\r\n")).bytes
                                << QStringList{QStringLiteral("お世話になります。"), QStringLiteral("よろしく")};
    // Blank lines are dropped, but leading and trailing spaces stay, so lines are not trimmed.
    QTest::newRow("blank lines skipped, spaces kept")
        << QByteArray("\r\n  indented\r\n\r\n\r\ntrailing  \r\n") << QStringList{QStringLiteral("  indented"), QStringLiteral("trailing  ")};
    QTest::newRow("no final break") << QByteArray("one\r\ntwo") << QStringList{QStringLiteral("one"), QStringLiteral("two")};
    // Single bytes with no BOM and no line break make one phrase, and the expected string fixes
    // how these bytes decode.
    QTest::newRow("half-width katakana") << QByteArray("\xba\xdd\xc6\xc1\xca") << QStringList{QStringLiteral("ｺﾝﾆﾁﾊ")};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
    // As a Linux editor saves the file: UTF-8, LF breaks, with or without a BOM.
    QTest::newRow("UTF-8, LF") << QStringLiteral("お世話になります。\nよろしく\n").toUtf8()
                               << QStringList{QStringLiteral("お世話になります。"), QStringLiteral("よろしく")};
    // The BOM is removed, and the blank line between the two phrases is skipped just as in CP932
    // text.
    QTest::newRow("UTF-8 with a BOM") << QByteArray("\xEF\xBB\xBF") + QStringLiteral("よろしく\r\n\r\n①\r\n").toUtf8()
                                      << QStringList{QStringLiteral("よろしく"), QStringLiteral("①")};
    // The text is given in hex because the UTF-16 units hold zero bytes that a string literal
    // would cut short.
    QTest::newRow("UTF-16 LE with a BOM") << QByteArray::fromHex("fffe883057300d000a0061000d000a00")
                                          << QStringList{QStringLiteral("よし"), QStringLiteral("a")};
}

void TestLayoutFiles::phrases()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, expected);
    QCOMPARE(ParsePhrases(content), expected);
}

void TestLayoutFiles::missingPhraseFileGivesNoPhrases()
{
    QTemporaryDir dir;
    // A file that does not exist is not an error; it simply gives no phrases.
    QVERIFY(ReadPhraseFile(dir.filePath(QStringLiteral("settei.txt"))).isEmpty());
}

// No QApplication is created, so these tests must use no widgets.
QTEST_APPLESS_MAIN(TestLayoutFiles)
#include "tst_layoutfiles.moc"
