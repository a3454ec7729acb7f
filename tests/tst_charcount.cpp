/*
 * Checks the character count the status bar shows against a count made afresh from the text area
 * after each edit or selection move, and checks the label's wording on its own. Each GUI test
 * starts a FrameFixture, turns the status bar on, loads a written file, and waits for the frame to
 * be exposed before sending keys to the focused text area. The helper recounted formats its counts
 * with DocumentStatusBar::CountText, so the bar is held to the same formatter that the countText
 * rows pin down.
 */
#include "support/FrameFixture.h"

#include "document/FileCommands.h"
#include "document/TextArea.h"
#include "document/TextModel.h"
#include "document/frmNotePad.h"
#include "options/ViewOptions.h"
#include "search/ReplaceCommands.h"
#include "state/RunState.h"
#include "statusbar/DocumentStatusBar.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QtTest>

class tst_charcount : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void countFollowsEveryEdit();
    void selectionCountFollowsTheKeys_data();
    void selectionCountFollowsTheKeys();
    void countText_data();
    void countText();

private:
    // Handed to UseSettingsFolder in initTestCase; as a member it outlives every test function.
    QTemporaryDir m_settings;
};

namespace {

// What the bar should say, counted afresh from the whole text and the selection.
QString recounted(TextArea *area)
{
    const qsizetype total = TextModel::CountCharacters(area->Text());
    // A selection of length zero counts as none, giving the plain form with a selected count of 0.
    if (area->SelLength() > 0)
        return DocumentStatusBar::CountText(TextModel::CountCharacters(area->SelText()), total, true);
    return DocumentStatusBar::CountText(0, total, false);
}

} // namespace

void tst_charcount::initTestCase()
{
    UseSettingsFolder(m_settings.path());
}

// The count in the status bar after typing, Enter, Backspace over a CR LF, a paste, Replace All,
// undo and redo is the count of the text as it then stands: breaks not counted, an emoji once.
void tst_charcount::countFollowsEveryEdit()
{
    FrameFixture fixture;
    frmVeltrin &frame = fixture.start();
    frame.Options().SetStatusBar(true);
    // The file holds a, b, a CR LF, the emoji, c, an LF, d and a lone CR, so with the breaks left
    // out and the emoji counted once the bar starts at 5.
    frmNotePad *doc = LoadDocument(frame, fixture.writeFile(QStringLiteral("count.txt"), QByteArray("ab\r\n\xF0\x9F\x98\x80" "c\nd\r")));
    QVERIFY(doc);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    TextArea *area = doc->Text1;
    area->setFocus();
    QLabel *shown = frame.StatusBar()->Count;
    QCOMPARE(shown->text(), QStringLiteral("文字数 5"));

    // Runs one edit and then compares the bar with a fresh recount; the failure message names the
    // step and shows both texts.
    const auto step = [&](const char *what, const std::function<void()> &act) {
        act();
        QVERIFY2(shown->text() == recounted(area), qPrintable(QStringLiteral("%1: %2 shown, %3 counted").arg(QLatin1String(what), shown->text(), recounted(area))));
    };
    step("typing at the end", [&] {
        QTest::keyClick(area, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(area, QStringLiteral("xyz"));
    });
    // Ctrl+End puts the caret after the final CR, so the three letters take the count from 5 to 8.
    QCOMPARE(shown->text(), QStringLiteral("文字数 8"));
    step("Enter", [&] { QTest::keyClick(area, Qt::Key_Return); });
    // Enter added only a break, so removing it leaves 8; the next Backspace removes the z, leaving
    // 7.
    step("Backspace over the break", [&] { QTest::keyClick(area, Qt::Key_Backspace); });
    step("Backspace over a letter", [&] { QTest::keyClick(area, Qt::Key_Backspace); });
    step("Delete of an emoji", [&] {
        // Ctrl+Home then Down puts the caret at the start of the second line, just before the
        // emoji, so Delete acts on it.
        QTest::keyClick(area, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(area, Qt::Key_Down);
        QTest::keyClick(area, Qt::Key_Delete);
    });
    step("paste with breaks", [&] {
        // The four pasted characters count; the two LF breaks do not.
        QGuiApplication::clipboard()->setText(QStringLiteral("貼り\n付け\n"));
        QTest::keyClick(area, Qt::Key_V, Qt::ControlModifier);
    });
    step("Replace All", [&] {
        // With match case on, the lowercase b in the first line is the only match, so ReplaceAll
        // reports one replacement; the CR LF it brings in adds nothing to the count.
        frame.State().Search.FindText = QStringLiteral("b");
        frame.State().Search.FindMatchCase = 1;
        QCOMPARE(ReplaceAll(frame, QStringLiteral("BBB\r\n")), 1);
    });
    step("undo", [&] { QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier); });
    step("undo again", [&] { QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier); });
    step("redo", [&] { QTest::keyClick(area, Qt::Key_Y, Qt::ControlModifier); });
    step("select all, then type over it", [&] {
        // Ctrl+Home then Ctrl+Shift+End selects everything, and typing replaces it, so only the q
        // is left.
        QTest::keyClick(area, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(area, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClicks(area, QStringLiteral("q"));
    });
    QCOMPARE(shown->text(), QStringLiteral("文字数 1"));
}

// With a selection made by Shift and the arrows, one end at a time, the bar shows the characters
// selected and of the whole text.
void tst_charcount::selectionCountFollowsTheKeys_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("CR LF and an emoji") << QByteArray("ab\r\n\xF0\x9F\x98\x80" "cd\r\nef\r\n");
    QTest::newRow("LF, CR and full-width") << QByteArray("\xEF\xBC\xA1" "b\ncd\r\xE3\x80\x80" "f\n");
}

void tst_charcount::selectionCountFollowsTheKeys()
{
    QFETCH(QByteArray, file);
    FrameFixture fixture;
    frmVeltrin &frame = fixture.start();
    frame.Options().SetStatusBar(true);
    frmNotePad *doc = LoadDocument(frame, fixture.writeFile(QStringLiteral("sel.txt"), file));
    QVERIFY(doc);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    TextArea *area = doc->Text1;
    area->setFocus();
    QLabel *shown = frame.StatusBar()->Count;
    // The shifted keys move one end of the selection at a time, sometimes past the other end; the
    // unshifted Ctrl+End drops the selection and the keys after it build a new one from the end of
    // the text.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {
        {Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Right, Qt::ShiftModifier},
        {Qt::Key_Down, Qt::ShiftModifier},  {Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Left, Qt::ShiftModifier},
        {Qt::Key_End, Qt::ShiftModifier},   {Qt::Key_Up, Qt::ShiftModifier},    {Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier},
        {Qt::Key_End, Qt::ControlModifier}, {Qt::Key_Home, Qt::ShiftModifier},  {Qt::Key_Up, Qt::ShiftModifier},
        {Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier},
    };
    for (const auto &k : keys) {
        QTest::keyClick(area, k.key, k.modifiers);
        QCOMPARE(shown->text(), recounted(area));
    }
    // The last key leaves a non-empty selection, so the selected-and-total form shows; a plain
    // Right collapses it and the total-only form returns.
    QVERIFY(shown->text().startsWith(QStringLiteral("選択 ")));
    QTest::keyClick(area, Qt::Key_Right);
    QVERIFY(shown->text().startsWith(QStringLiteral("文字数 ")));
}

void tst_charcount::countText_data()
{
    QTest::addColumn<qlonglong>("selected");
    QTest::addColumn<qlonglong>("total");
    QTest::addColumn<bool>("selection");
    QTest::addColumn<QString>("text");
    // Numbers of four or more digits get comma separators, as in 1,234; with a selection the form
    // is the selected count, a slash and the total.
    QTest::newRow("none") << 0LL << 0LL << false << QStringLiteral("文字数 0");
    QTest::newRow("thousands") << 0LL << 1234LL << false << QStringLiteral("文字数 1,234");
    QTest::newRow("selection") << 56LL << 1234LL << true << QStringLiteral("選択 56 / 1,234");
    QTest::newRow("millions") << 1234567LL << 10000000LL << true << QStringLiteral("選択 1,234,567 / 10,000,000");
}

void tst_charcount::countText()
{
    QFETCH(qlonglong, selected);
    QFETCH(qlonglong, total);
    QFETCH(bool, selection);
    QFETCH(QString, text);
    QCOMPARE(DocumentStatusBar::CountText(selected, total, selection), text);
}

QTEST_MAIN(tst_charcount)
#include "tst_charcount.moc"
