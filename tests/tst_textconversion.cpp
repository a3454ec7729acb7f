#include "support/FrameFixture.h"

#include "document/FileCommands.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "longwork/LongWork.h"
#include "writing/TextConversion.h"

#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <map>

class tst_textconversion : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void tablesAgreeWithPythonsUnicodeData();
    void breaksAndSurrogatesPassThrough();
    void longTextInStretches();
    void decomposedKanaConvertAsComposed_data();
    void decomposedKanaConvertAsComposed();
    void menuConvertsSelectionAsOneStep_data();
    void menuConvertsSelectionAsOneStep();
    void greyedWithoutSelection();

private:
    QTemporaryDir m_settings;
};

namespace {

const std::map<QString, TextConversion> kByName = {
    {QStringLiteral("FullToHalfAlphanumeric"), TextConversion::FullToHalfAlphanumeric},
    {QStringLiteral("HalfToFullAlphanumeric"), TextConversion::HalfToFullAlphanumeric},
    {QStringLiteral("HalfToFullKana"), TextConversion::HalfToFullKana},
    {QStringLiteral("FullToHalfKana"), TextConversion::FullToHalfKana},
    {QStringLiteral("HiraganaToKatakana"), TextConversion::HiraganaToKatakana},
    {QStringLiteral("KatakanaToHiragana"), TextConversion::KatakanaToHiragana},
    {QStringLiteral("Upper"), TextConversion::Upper},
    {QStringLiteral("Lower"), TextConversion::Lower},
};

QString fromHex(const QString &hex)
{
    QString s;
    for (const QString &unit : hex.split(QLatin1Char('.')))
        s += QChar(static_cast<char16_t>(unit.toUInt(nullptr, 16)));
    return s;
}

} // namespace

void tst_textconversion::initTestCase()
{
    UseSettingsFolder(m_settings.path());
}

// Every character of the Basic Multilingual Plane, alone, and every half-width kana followed by
// each sound mark: the editor's conversion gives what Python's Unicode database says, and leaves
// every other character as it is.
void tst_textconversion::tablesAgreeWithPythonsUnicodeData()
{
    QProcess python;
    python.start(QStringLiteral("python3"), {QFINDTESTDATA("support/conversion_reference.py")});
    if (!python.waitForStarted())
        QSKIP("python3 is not installed");
    QVERIFY(python.waitForFinished(120000));
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());

    std::map<TextConversion, std::map<QString, QString>> expected;
    const QList<QByteArray> lines = python.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() != 3)
            continue;
        expected[kByName.at(QString::fromLatin1(f[0]))][fromHex(QString::fromLatin1(f[1]))] = fromHex(QString::fromLatin1(f[2]));
    }
    QCOMPARE(expected.size(), kByName.size());

    for (const auto &[convName, conversion] : kByName) {
        const auto &table = expected[conversion];
        int mismatches = 0;
        const auto check = [&](const QString &in) {
            const auto it = table.find(in);
            const QString want = it == table.end() ? in : it->second;
            const QString got = ConvertText(in, conversion);
            if (got != want && ++mismatches <= 10)
                qWarning("%s: %s gives %s, expected %s", qPrintable(convName), qPrintable(in), qPrintable(got),
                         qPrintable(want));
        };
        for (int c = 0; c < 0x10000; ++c) {
            if (QChar::isSurrogate(static_cast<char32_t>(c)))
                continue;
            check(QString(QChar(static_cast<char16_t>(c))));
        }
        for (const auto &[in, out] : table)
            if (in.size() > 1)
                check(in);
        QVERIFY2(mismatches == 0, qPrintable(QStringLiteral("%1: %2 characters differ").arg(convName).arg(mismatches)));
    }
}

// Line breaks of every kind and characters beyond the Basic Multilingual Plane come through as
// they were, whatever the conversion; the kana marks join only with their own letter.
void tst_textconversion::breaksAndSurrogatesPassThrough()
{
    const QString emoji = QString::fromUcs4(U"\U0001F600\U00020B9F");
    const QString text = QStringLiteral("aｱ\r\nあ\nア\r") + emoji + QStringLiteral("Ａ");
    for (const auto &[convName, conversion] : kByName) {
        const QString out = ConvertText(text, conversion);
        QVERIFY2(out.contains(QStringLiteral("\r\n")), qPrintable(convName));
        QCOMPARE(out.count(QLatin1Char('\n')), 2);
        QCOMPARE(out.count(QLatin1Char('\r')), 2);
        QVERIFY2(out.contains(emoji), qPrintable(convName));
    }
    QCOMPARE(ConvertText(u"ｶﾞｷﾟﾊﾟｳﾞﾜﾞｱﾞﾞ", TextConversion::HalfToFullKana), QStringLiteral("ガキ゜パヴワ゛ア゛゛"));
    QCOMPARE(ConvertText(u"ガパヴヷ、「ー」", TextConversion::FullToHalfKana), QStringLiteral("ｶﾞﾊﾟｳﾞﾜﾞ､｢ｰ｣"));
}

// A long text, converted a stretch at a time while progress is told, comes out as converted
// whole: a sound mark or the second half of a surrogate pair where a stretch would end stays
// with the character before it.
void tst_textconversion::longTextInStretches()
{
    constexpr qsizetype kMi = qsizetype(1) << 20;
    const QString mixed = QStringLiteral("ｶﾞｷﾟﾊﾟ ＡＢｃ あア\r\n");
    QString text;
    const auto fillTo = [&](qsizetype size) {
        while (text.size() < size)
            text += mixed.left(int(std::min<qsizetype>(mixed.size(), size - text.size())));
    };
    // Where stretches of a mebi-character end: on a sound mark after its kana, on the second
    // half of a pair, on the second of two marks.
    fillTo(kMi - 1);
    text += QStringLiteral("ｶﾞ");
    fillTo(2 * kMi);
    text += QString::fromUcs4(U"\U0001F600");
    fillTo(3 * kMi + 1);
    text += QStringLiteral("ﾊﾟﾟ");
    fillTo(3 * kMi + 100);
    for (const auto &[convName, conversion] : kByName) {
        WorkProgress progress;
        const QString inStretches = ConvertText(text, conversion, &progress);
        QVERIFY2(inStretches == ConvertText(text, conversion), qPrintable(convName));
        QCOMPARE(progress.Done(), text.size());
    }
}

// A kana followed by a combining sound mark (U+3099, U+309A), as macOS writes が, converts as
// the kana Unicode composes them to; a mark that composes with nothing stays as it is.
void tst_textconversion::decomposedKanaConvertAsComposed_data()
{
    QTest::addColumn<QString>("conversion");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("converted");
    const QString voiced = QStringLiteral("\u3099");
    const QString semiVoiced = QStringLiteral("\u309A");
    QTest::newRow("full to half: hiragana stay") << QStringLiteral("FullToHalfKana") << QStringLiteral("か") + voiced
                                                 << QStringLiteral("が");
    QTest::newRow("full to half: katakana") << QStringLiteral("FullToHalfKana")
                                            << QStringLiteral("カ") + voiced + QStringLiteral("ハ") + semiVoiced
                                            << QStringLiteral("ｶﾞﾊﾟ");
    QTest::newRow("hiragana to katakana") << QStringLiteral("HiraganaToKatakana") << QStringLiteral("か") + voiced + QStringLiteral("は") + semiVoiced
                                          << QStringLiteral("ガパ");
    // ウ + U+3099 is ヴ, which stays katakana as the composed one does.
    QTest::newRow("katakana to hiragana") << QStringLiteral("KatakanaToHiragana")
                                          << QStringLiteral("ウ") + voiced + QStringLiteral("ホ") + semiVoiced + QStringLiteral("カ") + voiced
                                          << QStringLiteral("ヴぽが");
    // Marks that compose with nothing: after a kana that takes no such mark, after a Latin
    // letter, at the start, after a half-width kana (Unicode composes none of those).
    QTest::newRow("hiragana to katakana: marks composing nothing")
        << QStringLiteral("HiraganaToKatakana") << voiced + QStringLiteral("あ") + voiced + QStringLiteral("a") + semiVoiced
        << voiced + QStringLiteral("ア") + voiced + QStringLiteral("a") + semiVoiced;
    QTest::newRow("half to full: after a half-width kana") << QStringLiteral("HalfToFullKana") << QStringLiteral("ｶ") + voiced
                                                           << QStringLiteral("カ") + voiced;
    // The width and case conversions leave kana and their marks as they are.
    QTest::newRow("upper: kana untouched") << QStringLiteral("Upper") << QStringLiteral("aか") + voiced
                                           << QStringLiteral("Aか") + voiced;
}

void tst_textconversion::decomposedKanaConvertAsComposed()
{
    QFETCH(QString, conversion);
    QFETCH(QString, text);
    QFETCH(QString, converted);
    QCOMPARE(ConvertText(text, kByName.at(conversion)), converted);
    // Also where a long text is converted a stretch at a time, the mark at a stretch's start.
    QString longText(qsizetype(1) << 20, QLatin1Char('x'));
    longText.chop(1);
    longText += text;
    WorkProgress progress;
    QVERIFY(ConvertText(longText, kByName.at(conversion), &progress).endsWith(converted));
}

// 編集 → 変換 chosen with real keys on a shown document converts the selection of a file read from
// disk, keeps it selected and its breaks as they were; one Ctrl+Z gives the file's bytes back.
void tst_textconversion::menuConvertsSelectionAsOneStep_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("converted");

    const auto cp932 = [](const char *utf8) {
        // The file as Windows would write it; every character here is in code page 932.
        QProcess iconv;
        iconv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"), QStringLiteral("CP932")});
        iconv.waitForStarted();
        iconv.write(utf8);
        iconv.closeWriteChannel();
        iconv.waitForFinished();
        return iconv.readAllStandardOutput();
    };
    QTest::newRow("full to half, cp932")
        << 0 << cp932("x\r\nＡＢＣ　１２３！\r\nｶﾀｶﾅ\r\n") << cp932("x\r\nABC 123!\r\nｶﾀｶﾅ\r\n");
    QTest::newRow("half to full, utf-8 LF") << 1 << QByteArray("é\nabc 1!\nz\n") << QByteArray("é\nａｂｃ　１！\nｚ\n");
    QTest::newRow("half kana to full, cp932")
        << 2 << cp932("x\r\nｶﾞｯｺｳ ﾊﾟﾝ\r\nｳﾞｧ\r\n") << cp932("x\r\nガッコウ パン\r\nヴァ\r\n");
    QTest::newRow("full kana to half, utf-8")
        << 3 << QByteArray("x\nガッコウ、パン\nひら\n") << QByteArray("x\nｶﾞｯｺｳ､ﾊﾟﾝ\nひら\n");
    QTest::newRow("full kana to half, decomposed, utf-8")
        << 3 << QByteArray("x\nか\xe3\x82\x99カ\xe3\x82\x99\nz\n") << QByteArray("x\nがｶﾞ\nz\n");
    QTest::newRow("hiragana to katakana, cp932")
        << 4 << cp932("x\r\nひらがなとABC\r\nゝ\r\n") << cp932("x\r\nヒラガナトABC\r\nヽ\r\n");
    QTest::newRow("katakana to hiragana, cp932, ヴヶー stay")
        << 5 << cp932("x\r\nカタカナヴ一ヶ月ー\r\nｶ\r\n") << cp932("x\r\nかたかなヴ一ヶ月ー\r\nｶ\r\n");
    QTest::newRow("upper, mixed widths") << 6 << QByteArray("x\nabcｘｙéß\nz\n") << QByteArray("x\nABCＸＹÉß\nZ\n");
    QTest::newRow("lower, CR breaks") << 7 << QByteArray("x\rABC\rＸＹ\rz\r") << QByteArray("x\rabc\rｘｙ\rz\r");
}

void tst_textconversion::menuConvertsSelectionAsOneStep()
{
    QFETCH(int, entry);
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, converted);

    FrameFixture fixture;
    frmVeltrin &frame = fixture.start();
    const QString path = fixture.writeFile(QStringLiteral("memo.txt"), file);
    frmNotePad *doc = LoadDocument(frame, path);
    QVERIFY(doc);
    TextArea *area = doc->Text1;
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    area->setFocus();
    // Everything after the first line but the last one, selected with the keyboard.
    QTest::keyClick(area, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(area, Qt::Key_Down);
    const int start = area->SelStart();
    QTest::keyClick(area, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(area, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(area, Qt::Key_End, Qt::ShiftModifier);
    QVERIFY(area->SelLength() > 0);

    // Alt+E, K opens 変換; the entries are walked with the arrow keys.
    QTest::keyClick(area, Qt::Key_E, Qt::AltModifier);
    QTRY_VERIFY(doc->mnuEdit->isVisible());
    QTest::keyClick(doc->mnuEdit, Qt::Key_K);
    QTRY_VERIFY(doc->mnuEditConvert->isVisible());
    QTRY_COMPARE(doc->mnuEditConvert->activeAction(), doc->mnuEditConvertTo[0]);
    for (int i = 0; i < entry; ++i)
        QTest::keyClick(doc->mnuEditConvert, Qt::Key_Down);
    QCOMPARE(doc->mnuEditConvert->activeAction(), doc->mnuEditConvertTo[static_cast<size_t>(entry)]);
    QTest::keyClick(doc->mnuEditConvert, Qt::Key_Return);
    QTRY_VERIFY(!doc->mnuEdit->isVisible());

    // The converted text stays selected.
    QCOMPARE(area->SelStart(), start);
    QCOMPARE(area->SelLength(), area->SelText().size());
    QVERIFY(!area->SelText().isEmpty());

    QTest::keyClick(area, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(FrameFixture::readFile(path), converted);
    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!area->CanUndo());
    QTest::keyClick(area, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(FrameFixture::readFile(path), file);
}

// With nothing selected the submenu is greyed; a selection brings it back.
void tst_textconversion::greyedWithoutSelection()
{
    FrameFixture fixture;
    frmVeltrin &frame = fixture.start();
    frmNotePad *doc = frame.ActiveDocument();
    QVERIFY(doc);
    const QList<QAction *> entries = doc->mnuEdit->actions();
    // After every entry the menu had, below a separator.
    QCOMPARE(entries.indexOf(doc->mnuEditConvert->menuAction()), entries.indexOf(doc->mnuEditRedo) + 2);
    QCOMPARE(doc->mnuEditConvert->title(), QStringLiteral("変換(&K)"));
    QVERIFY(!doc->mnuEditConvert->isEnabled());
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    doc->Text1->setFocus();
    QTest::keyClicks(doc->Text1, QStringLiteral("abc"));
    QVERIFY(!doc->mnuEditConvert->isEnabled());
    QTest::keyClick(doc->Text1, Qt::Key_Left, Qt::ShiftModifier);
    QVERIFY(doc->mnuEditConvert->isEnabled());
    QTest::keyClick(doc->Text1, Qt::Key_Right);
    QVERIFY(!doc->mnuEditConvert->isEnabled());
}

QTEST_MAIN(tst_textconversion)
#include "tst_textconversion.moc"
