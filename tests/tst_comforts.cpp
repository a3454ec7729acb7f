// The comforts among the ｵﾌﾟｼｮﾝ choices: line numbers in a margin, the current line painted
// faintly and auto indent. Each is off at first, remembered, and works with real keys typed to
// the shown text box; screenshots of the margin and the current line go to e2e-shots/comfort.
#include "support/FrameFixture.h"

#include "document/FileCommands.h"
#include "document/OptionEntries.h"
#include "document/TextArea.h"
#include "document/TextModel.h"
#include "document/frmNotePad.h"
#include "options/ViewOptions.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QTextBlock>
#include <QSettings>
#include <QtTest>

// Each test gets a fresh FrameFixture in init and drops it in cleanup, while m_settings stays for
// the whole run.
class tst_comforts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void entries_data();
    void entries();
    void autoIndent_data();
    void autoIndent();
    void lineNumbers();
    void currentLine();
    void tabWidth_data();
    void tabWidth();

private:
    frmNotePad &loaded(const QByteArray &bytes);
    QAction *entry(frmNotePad &doc, const char *name) const;
    static void shoot(QWidget &widget, const QString &name);

    QTemporaryDir m_settings;
    // Owns the running frame; m_frame points into it and must follow whenever restart hands back a
    // new frame.
    std::unique_ptr<FrameFixture> m_fixture;
    frmVeltrin *m_frame = nullptr;
};

void tst_comforts::initTestCase()
{
    UseSettingsFolder(m_settings.path());
}

void tst_comforts::init()
{
    // Wipes the stored options for the Veltrin organisation and application before each test, so
    // every comfort starts unchecked, as entries expects.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Veltrin"), QStringLiteral("Veltrin")).clear();
    m_fixture = std::make_unique<FrameFixture>();
    m_frame = &m_fixture->start();
    m_frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_frame));
}

void tst_comforts::cleanup()
{
    // Fails the test if the fixture's desktop recorded anything in its unexpected list, naming
    // each entry.
    QVERIFY2(m_fixture->desktop->unexpected.isEmpty(), qPrintable(m_fixture->desktop->unexpected.join(", ")));
    // m_frame is cleared first because it points into the fixture that is destroyed next.
    m_frame = nullptr;
    m_fixture.reset();
}

frmNotePad &tst_comforts::loaded(const QByteArray &bytes)
{
    frmNotePad *doc = LoadDocument(*m_frame, m_fixture->writeFile(QStringLiteral("Memo.txt"), bytes));
    // Focus goes to the text box so that later key clicks reach it.
    doc->Text1->setFocus();
    return *doc;
}

QAction *tst_comforts::entry(frmNotePad &doc, const char *name) const
{
    // Looks only at the Options menu's direct actions and matches objectName exactly; an entry
    // that is not found gives nullptr.
    for (QAction *action : doc.mnuOptions->actions()) {
        if (action->objectName() == QLatin1String(name))
            return action;
    }
    return nullptr;
}

void tst_comforts::shoot(QWidget &widget, const QString &name)
{
    // QT_TESTCASE_BUILDDIR comes from the Qt test build, so the shots go next to the build folder;
    // mkpath creates the folder if it is missing.
    const QString shots = QStringLiteral(QT_TESTCASE_BUILDDIR "/../e2e-shots/comfort");
    QDir().mkpath(shots);
    widget.grab().save(shots + QLatin1Char('/') + name);
}

void tst_comforts::entries_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("key");
    // Each row gives the action's objectName, its caption with the access key after the ampersand,
    // and the settings key the choice is stored under.
    QTest::newRow("line numbers") << "mnuOptionsLineNumbers" << "行番号(&G)" << "Options/LineNumbers";
    QTest::newRow("current line") << "mnuOptionsCurrentLine" << "現在行を強調(&C)" << "Options/CurrentLine";
    QTest::newRow("auto indent") << "mnuOptionsAutoIndent" << "自動ｲﾝﾃﾞﾝﾄ(&I)" << "Options/AutoIndent";
}

void tst_comforts::entries()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, key);
    frmNotePad &doc = loaded("one\r\n");
    QAction *choice = entry(doc, name.toLatin1().constData());
    QVERIFY(choice);
    QCOMPARE(choice->text(), caption);
    QVERIFY(choice->isCheckable());
    QVERIFY(!choice->isChecked());
    // After the entries already there, before the Linux choice below its line.
    const QList<QAction *> all = doc.mnuOptions->actions();
    // Positions are compared as indexes in one action list, so the entry must follow the encoding
    // submenu and come before the Linux choice.
    QVERIFY(all.indexOf(doc.mnuNewEncoding->menuAction()) < all.indexOf(choice));
    QVERIFY(all.indexOf(choice) < all.indexOf(doc.mnuOptionsLinuxWays));

    // Chosen from the menu with its access key.
    QMenuBar *bar = doc.MenuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(doc.mnuOptions->menuAction()).center());
    QTRY_VERIFY(doc.mnuOptions->isVisible());
    // The key is the character after the ampersand; for the caption ending (&G) that is G, whose
    // code equals Qt::Key_G.
    QTest::keyClick(doc.mnuOptions, Qt::Key(caption.at(caption.indexOf(QLatin1Char('&')) + 1).unicode()));
    QTRY_VERIFY(!doc.mnuOptions->isVisible());
    QVERIFY(choice->isChecked());
    // The choice must already be written under its Options key, read back through a fresh
    // QSettings.
    QVERIFY(QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Veltrin"), QStringLiteral("Veltrin"))
                .value(key)
                .toBool());
    // Picks the TextArea getter that matches the row by the end of its objectName.
    const auto applied = [&name](TextArea &box) {
        return name.endsWith(QLatin1String("LineNumbers")) ? box.LineNumbers()
               : name.endsWith(QLatin1String("CurrentLine")) ? box.CurrentLine()
                                                              : box.AutoIndent();
    };
    QVERIFY(applied(*doc.Text1));

    // Remembered into the next run, and put on the documents it opens.
    m_frame = &m_fixture->restart();
    frmNotePad &again = loaded("two\r\n");
    QVERIFY(entry(again, name.toLatin1().constData())->isChecked());
    QVERIFY(applied(*again.Text1));
    // Triggering the checked entry turns it off and takes it off the open document at once.
    entry(again, name.toLatin1().constData())->trigger();
    QVERIFY(!applied(*again.Text1));
}

void tst_comforts::autoIndent_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");

    // Leading spaces and tabs are copied to the new line, and copying stops at any other
    // character, including a full-width space; breaks show as CR LF in the document text.
    QTest::newRow("off") << false << "  ab" << "  ab\r\nx";
    QTest::newRow("spaces") << true << "  ab" << "  ab\r\n  x";
    QTest::newRow("tabs and spaces") << true << "\t \tab" << "\t \tab\r\n\t \tx";
    QTest::newRow("no indent") << true << "ab" << "ab\r\nx";
    QTest::newRow("full-width space not copied") << true << QString::fromUtf16(u"\u3000ab") << QString::fromUtf16(u"\u3000ab\r\nx");
    QTest::newRow("stops at a full-width space") << true << QString::fromUtf16(u" \t\u3000ab") << QString::fromUtf16(u" \t\u3000ab\r\n \tx");
    QTest::newRow("only blanks") << true << "   " << "   \r\n   x";
}

void tst_comforts::autoIndent()
{
    QFETCH(bool, on);
    QFETCH(QString, line);
    QFETCH(QString, expected);
    m_frame->Options().SetAutoIndent(on);
    m_frame->NewDocument();
    frmNotePad &doc = *m_frame->ActiveDocument();
    doc.Text1->setFocus();
    // Typed as a keyboard gives the characters, the full-width space among them.
    for (const QChar c : line) {
        // Tab and space get their own keys; any other character, the full-width space included, is
        // sent as Key_unknown carrying the character as its text.
        const Qt::Key key = c == QLatin1Char('\t') ? Qt::Key_Tab : c == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, doc.Text1, key, QString(c), Qt::NoModifier);
    }
    QCOMPARE(doc.Doc().Text(), line);
    QTest::keyClick(doc.Text1, Qt::Key_Return);
    QTest::keyClicks(doc.Text1, QStringLiteral("x"));
    QCOMPARE(doc.Doc().Text(), expected);
    // The typed x, then the break with its indent, each one undo step.
    QTest::keyClick(doc.Text1, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(doc.Text1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(doc.Doc().Text(), line);
    QTest::keyClick(doc.Text1, Qt::Key_Y, Qt::ControlModifier);
    // Redo brings back only the break and its indent, which is the expected text without its final
    // x.
    QCOMPARE(doc.Doc().Text(), expected.chopped(1));
    doc.CloseWithoutAsking();
}

void tst_comforts::lineNumbers()
{
    QByteArray nine;
    for (int i = 1; i <= 9; ++i)
        nine += "line " + QByteArray::number(i) + (i % 3 == 0 ? "\n" : i % 3 == 1 ? "\r\n" : "\r");
    frmNotePad &doc = loaded(nine.left(nine.size() - 1));
    TextArea &box = *doc.Text1;
    // The option is off, so there is no margin yet, and the left edge taken here is the edge
    // without one.
    QVERIFY(!box.LineNumberMargin());
    const int textLeft = box.viewport()->geometry().left();
    m_frame->Options().SetLineNumbers(true);
    QWidget *margin = box.LineNumberMargin();
    QVERIFY(margin && margin->isVisible());
    QCOMPARE(margin->accessibleName(), QStringLiteral("行番号"));
    // The text moves right of it, and the lines as Go to line counts them are the ones numbered.
    QCOMPARE(box.viewport()->geometry().left(), textLeft + margin->width());
    // Matching the editor's block count to the model's line count checks that the mixed breaks
    // give the same nine lines in both.
    QCOMPARE(box.document()->blockCount(), doc.Doc().Model().LineCount());
    const int oneDigit = margin->width();
    // A tenth line: two digits.
    QTest::keyClick(&box, Qt::Key_End, Qt::ControlModifier);
    // Enter at the end makes a tenth line, which needs two digits, so the margin widens and pushes
    // the text further right.
    QTest::keyClick(&box, Qt::Key_Return);
    QCOMPARE(doc.Doc().Model().LineCount(), 10);
    QVERIFY(margin->width() > oneDigit);
    const int twoDigits = margin->width();
    QCOMPARE(box.viewport()->geometry().left(), textLeft + twoDigits);
    // Zoom follows.
    QFont larger = box.font();
    larger.setPointSize(larger.pointSize() * 2);
    box.setFont(larger);
    QTRY_VERIFY(margin->width() > twoDigits);
    // The size is halved back to where it was before the screenshot of the document window is
    // taken.
    box.setFont(QFont(larger.family(), larger.pointSize() / 2));
    shoot(doc, QStringLiteral("line-numbers.png"));

    m_frame->Options().SetLineNumbers(false);
    QVERIFY(!box.LineNumberMargin());
    QCOMPARE(box.viewport()->geometry().left(), textLeft);
}

void tst_comforts::currentLine()
{
    frmNotePad &doc = loaded("first line\r\nsecond line\r\nthird line\r\n");
    TextArea &box = *doc.Text1;
    // With word wrap off each line is one row, so a pixel near the right edge of a row belongs to
    // that line alone.
    m_frame->Options().SetWordWrap(false);
    // The caret on the second line, a selection of the third's first word.
    QTest::keyClick(&box, Qt::Key_Down);
    QCoreApplication::processEvents();
    const int rowHeight = box.fontMetrics().height();
    const auto rowCentre = [&](int row) {
        return box.cursorRect(QTextCursor(box.document()->findBlockByNumber(row))).center().y();
    };
    // Three pixels in from the right edge is past the short line texts, so only the current-line
    // paint can change the colour there.
    const int right = box.viewport()->width() - 3;
    const QImage off = box.viewport()->grab().toImage();
    m_frame->Options().SetCurrentLine(true);
    QVERIFY(box.CurrentLine());
    const QImage on = box.viewport()->grab().toImage();
    shoot(doc, QStringLiteral("current-line.png"));
    // Painted across the width on the caret's line only.
    QVERIFY(off.pixel(right, rowCentre(1)) != on.pixel(right, rowCentre(1)));
    QCOMPARE(off.pixel(right, rowCentre(0)), on.pixel(right, rowCentre(0)));
    QCOMPARE(off.pixel(right, rowCentre(2)), on.pixel(right, rowCentre(2)));
    // The caret moves: the paint goes with it.
    QTest::keyClick(&box, Qt::Key_Down);
    QCoreApplication::processEvents();
    const QImage moved = box.viewport()->grab().toImage();
    QCOMPARE(moved.pixel(right, rowCentre(1)), off.pixel(right, rowCentre(1)));
    QVERIFY(moved.pixel(right, rowCentre(2)) != off.pixel(right, rowCentre(2)));
    // A selection on the line is drawn as ever, over the paint.
    QTest::keyClick(&box, Qt::Key_End, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    // Two pixels left of the caret after Shift+End is inside the selected text; the colour there
    // must be the same with the option on and off.
    const int inSelection = box.cursorRect().left() - 2;
    const QImage selectedOn = box.viewport()->grab().toImage();
    m_frame->Options().SetCurrentLine(false);
    const QImage selectedOff = box.viewport()->grab().toImage();
    QCOMPARE(selectedOn.pixel(inSelection, rowCentre(2) + rowHeight / 3),
             selectedOff.pixel(inSelection, rowCentre(2) + rowHeight / 3));
}

void tst_comforts::tabWidth_data()
{
    QTest::addColumn<int>("columns");
    QTest::newRow("2") << 2;
    QTest::newRow("4") << 4;
    QTest::newRow("8") << 8;
}

void tst_comforts::tabWidth()
{
    QFETCH(int, columns);
    // The second line has eight spaces before its x, enough for the widest choice.
    frmNotePad &doc = loaded("\tx\r\n        x\r\n");
    TextArea &box = *doc.Text1;
    // findChild searches nested children, so it finds the submenu under the Options menu.
    QMenu *widths = doc.mnuOptions->findChild<QMenu *>(QStringLiteral("mnuTabWidth"));
    QVERIFY(widths);
    QCOMPARE(widths->menuAction()->text(), QStringLiteral("ﾀﾌﾞ幅(&A)"));
    // Today's width until one is chosen: nothing checked.
    for (QAction *choice : doc.mnuTabWidthChoice)
        QVERIFY(!choice->isChecked());

    // Chosen with the keyboard: ｵﾌﾟｼｮﾝ, ﾀﾌﾞ幅 (A), the width's digit.
    QMenuBar *bar = doc.MenuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(doc.mnuOptions->menuAction()).center());
    QTRY_VERIFY(doc.mnuOptions->isVisible());
    QTest::keyClick(doc.mnuOptions, Qt::Key_A);
    QTRY_VERIFY(widths->isVisible());
    // Key_0 plus the width gives the digit key; for example, 4 gives Key_4.
    QTest::keyClick(widths, Qt::Key(Qt::Key_0 + columns));
    QTRY_VERIFY(!doc.mnuOptions->isVisible());
    QCOMPARE(m_frame->Options().TabWidth(), columns);
    // The choices are in the order 2, 4, 8, so the width maps to index 0, 1 or 2.
    QVERIFY(doc.mnuTabWidthChoice[static_cast<size_t>(columns == 2 ? 0 : columns == 4 ? 1 : 2)]->isChecked());

    // The x after the tab stands where it would after as many half-width spaces as the width.
    const auto xLeft = [&box](int line, int column) {
        QTextCursor c(box.document()->findBlockByNumber(line));
        // Moves the cursor the given number of characters into the line; the left edge of its
        // rectangle is where that character starts.
        c.setPosition(c.position() + column);
        return box.cursorRect(c).left();
    };
    // The x after the tab, at column 1, must start where the x on the second line would start
    // after that many spaces; for width 4 that is column 4.
    QCOMPARE(xLeft(0, 1), xLeft(1, columns));
    // At another size too.
    QFont larger = box.font();
    larger.setPointSize(larger.pointSize() * 2);
    box.setFont(larger);
    QCOMPARE(xLeft(0, 1), xLeft(1, columns));

    // Remembered into the next run.
    m_frame = &m_fixture->restart();
    frmNotePad &again = loaded("\tx\r\n");
    // A document opened in the restarted frame uses the stored width.
    QCOMPARE(again.Text1->TabWidth(), columns);
}

QTEST_MAIN(tst_comforts)
#include "tst_comforts.moc"
