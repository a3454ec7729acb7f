// The length in manuscript sheets: hand-counted texts, and the status bar following real keys.

#include "support/FrameFixture.h"

#include "document/FileCommands.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "options/ViewOptions.h"
#include "statusbar/DocumentStatusBar.h"
#include "vertical/ManuscriptCount.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QTextDocument>
#include <QtTest>

// Qt Test runs the slots below in the order declared, calling initTestCase before any of them, so
// every frame started here uses the temporary settings folder.
class tst_manuscriptcount : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void handCounted_data();
    void handCounted();
    void statusBarFollowsTheKeys();

private:
    // Kept for the whole run, so the folder handed to UseSettingsFolder lasts as long as any test
    // that uses it.
    QTemporaryDir m_settings;
};

void tst_manuscriptcount::initTestCase()
{
    UseSettingsFolder(m_settings.path());
}

void tst_manuscriptcount::handCounted_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // A manuscript line holds 20 cells, so the rows below add to this string to see where a 21st
    // character goes.
    const QString twenty(20, QChar(0x3042)); // あ x 20: one full line of cells
    // The text gives whole sheets and the lines left over; a sheet is 20 lines, as the
    // 400-character row shows: 400 / 20 = 20 lines = 1 sheet, 0 lines.
    QTest::newRow("empty") << QString() << QStringLiteral("原稿用紙 0 枚 0 行");
    QTest::newRow("one character") << QStringLiteral("あ") << QStringLiteral("原稿用紙 0 枚 1 行");
    // Only a break with text after it starts a new line, so a trailing CR LF adds nothing.
    QTest::newRow("a break at the end takes no line") << QStringLiteral("あ\r\n") << QStringLiteral("原稿用紙 0 枚 1 行");
    QTest::newRow("an empty line takes one") << QStringLiteral("あ\n\nい") << QStringLiteral("原稿用紙 0 枚 3 行");
    QTest::newRow("twenty fill one line") << twenty << QStringLiteral("原稿用紙 0 枚 1 行");
    QTest::newRow("the twenty-first goes on") << twenty + QStringLiteral("い") << QStringLiteral("原稿用紙 0 枚 2 行");
    // A 、 as the 21st character hangs past the last cell and does not open a second line.
    QTest::newRow("、 after twenty hangs") << twenty + QStringLiteral("、") << QStringLiteral("原稿用紙 0 枚 1 行");
    QTest::newRow("。 after twenty hangs, the next goes on")
        << twenty + QStringLiteral("。い") << QStringLiteral("原稿用紙 0 枚 2 行");
    QTest::newRow("only one mark hangs") << twenty + QStringLiteral("。」") << QStringLiteral("原稿用紙 0 枚 2 行");
    QTest::newRow("、 inside a line takes a cell") << QString(19, QChar(0x3042)) + QStringLiteral("、い")
                                                  << QStringLiteral("原稿用紙 0 枚 2 行");
    QTest::newRow("400 in one line: a sheet") << QString(400, QChar(0x6C34)) << QStringLiteral("原稿用紙 1 枚 0 行");
    QString thirtyThree;
    for (int i = 0; i < 30; ++i)
        thirtyThree += QStringLiteral("あ\r\n");
    thirtyThree += QString(41, QChar(0x6C34)); // three lines of cells
    // The 30 short lines take 30 lines and the 41 characters take 20 + 20 + 1 = 3, so 33 lines = 1
    // sheet and 13 lines.
    QTest::newRow("thirty short lines and a long one") << thirtyThree << QStringLiteral("原稿用紙 1 枚 13 行");
    QString surrogates;
    for (int i = 0; i < 20; ++i)
        surrogates += QStringLiteral("𠮷");
    // Each 𠮷 is two UTF-16 units, so 20 of them fill one line only if each code point counts as
    // one cell, not each unit.
    QTest::newRow("a character beyond the basic plane takes one cell") << surrogates << QStringLiteral("原稿用紙 0 枚 1 行");
    QTest::newRow("a letter")
        << QStringLiteral("拝啓\r\n　春暖の候、皆様にはお元気でお過ごしのこととお喜び申し上げます。\r\n敬具\r\n")
        // 拝啓 1; 　春暖の候、皆様には (10) お元気でお過ごしのこ (20) ととお喜び申し上げま (30) す。: 2; 敬具 1.
        << QStringLiteral("原稿用紙 0 枚 4 行");
    // 　先日はお忙しいところ (10) 本当にありがとうご (20) 、 the 21st hangs: one line, not two.
    QTest::newRow("a 、 hanging in a letter")
        << QStringLiteral("前略\n　先日はお忙しいところ本当にありがとうご、\n草々") << QStringLiteral("原稿用紙 0 枚 3 行");
    QTest::newRow("a 。 hanging at a line's end")
        << QStringLiteral("　先日はお忙しいところ本当にありがとうご。") << QStringLiteral("原稿用紙 0 枚 1 行");
    QTest::newRow("a 、 as the twentieth does not hang")
        << QStringLiteral("　先日はお忙しいところ本当にありがとう、ございました。") << QStringLiteral("原稿用紙 0 枚 2 行");
}

void tst_manuscriptcount::handCounted()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The plain-string count and the counter attached to a QTextDocument must agree on every row.
    QCOMPARE(ManuscriptPaper::Text(ManuscriptPaper::LinesOfText(text)), expected);
    // The counter following a document gives the same from the document's own blocks.
    QTextDocument document;
    document.setPlainText(text);
    QCOMPARE(ManuscriptPaper::Text(ManuscriptCounter::Of(&document)->Lines()), expected);
}

// Typing, Enter, Backspace over breaks, a paste, undo and redo: the field shows what counting the
// whole text afresh gives.
void tst_manuscriptcount::statusBarFollowsTheKeys()
{
    FrameFixture fixture;
    frmVeltrin &frame = fixture.start();
    frame.Options().SetStatusBar(true);
    QByteArray file;
    for (int i = 0; i < 25; ++i)
        file += "\xE3\x81\x82"; // あ
    file += "\r\n\r\nabc\r\n";
    frmNotePad *doc = LoadDocument(frame, fixture.writeFile(QStringLiteral("sheets.txt"), file));
    QVERIFY(doc);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    TextArea *area = doc->Text1;
    area->setFocus();
    QLabel *shown = frame.StatusBar()->Manuscript;
    QVERIFY(shown->isVisible());
    // The loaded text is 25 あ (20 + 5 = 2 lines), an empty line (1) and abc (1); the final break
    // adds none, so 4.
    QCOMPARE(shown->text(), QStringLiteral("原稿用紙 0 枚 4 行"));
    // The reference value: the whole current text counted afresh by the same function the
    // hand-counted rows use.
    const auto recounted = [&] { return ManuscriptPaper::Text(ManuscriptPaper::LinesOfText(area->Text())); };
    // Runs one edit, then compares the field with a fresh count; the message names the edit and
    // both values.
    const auto step = [&](const char *what, const std::function<void()> &act) {
        act();
        QVERIFY2(shown->text() == recounted(),
                 qPrintable(QStringLiteral("%1: %2 shown, %3 counted").arg(QLatin1String(what), shown->text(), recounted())));
    };
    step("typing at the end", [&] {
        // Ctrl+End puts the caret after the last break, so xyz starts a new line.
        QTest::keyClick(area, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(area, QStringLiteral("xyz"));
    });
    for (int i = 0; i < 22; ++i)
        step("Enter", [&] { QTest::keyClick(area, Qt::Key_Return); });
    // Only 21 of the 22 breaks lead to a line, since the last break ends the text; 2 + 1 + 1 + 1 +
    // 21 = 26 lines = 1 sheet and 6 lines.
    QCOMPARE(shown->text(), QStringLiteral("原稿用紙 1 枚 6 行")); // 2 + 1 + 1 + "xyz" + 21 empty lines
    step("Backspace over a break", [&] { QTest::keyClick(area, Qt::Key_Backspace); });
    // Twenty steps right from the start put the caret after the 20th あ, so the typed 、 becomes the
    // 21st character and should hang.
    step("a 、 typed where it hangs", [&] {
        QTest::keyClick(area, Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < 20; ++i)
            QTest::keyClick(area, Qt::Key_Right);
        // Key_unknown with text types a character that no key is mapped to.
        QTest::sendKeyEvent(QTest::Click, area, Qt::Key_unknown, QStringLiteral("、"), Qt::NoModifier);
    });
    step("Backspace joining two lines", [&] {
        // Down and Home reach the start of the empty second line, so Backspace removes the break
        // before it and joins it to the first line.
        QTest::keyClick(area, Qt::Key_Down);
        QTest::keyClick(area, Qt::Key_Home);
        QTest::keyClick(area, Qt::Key_Backspace);
    });
    step("paste with breaks", [&] {
        // A paste that adds two breaks and 30 characters at once, testing more than one line per
        // change.
        QGuiApplication::clipboard()->setText(QStringLiteral("貼り\n付け\n") + QString(30, QChar(0x6C34)));
        QTest::keyClick(area, Qt::Key_V, Qt::ControlModifier);
    });
    // Two undos and a redo: the field has to follow changes that the undo stack makes, not only
    // typed keys.
    step("undo", [&] { QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier); });
    step("undo again", [&] { QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier); });
    step("redo", [&] { QTest::keyClick(area, Qt::Key_Y, Qt::ControlModifier); });
    step("select all and delete", [&] {
        QTest::keyClick(area, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(area, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(area, Qt::Key_Delete);
    });
    // With everything deleted the count drops to no sheets and no lines.
    QCOMPARE(shown->text(), QStringLiteral("原稿用紙 0 枚 0 行"));
    // Every change was followed line by line: the whole text was counted only when first shown.
    QCOMPARE(ManuscriptCounter::Of(area->document())->WholeCounts(), 1);
}

// Builds the application object and runs every slot of the class.
QTEST_MAIN(tst_manuscriptcount)
#include "tst_manuscriptcount.moc"
