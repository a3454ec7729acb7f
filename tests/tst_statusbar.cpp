/*
 * Tests the ｵﾌﾟｼｮﾝ status bar and word wrap choices through real input: mouse clicks on menu bars,
 * key presses into the text area, and dialogs driven by scripts queued on the fixture's desktop.
 * init clears the saved settings and starts a fresh FrameFixture and frame before each test, so
 * one test's choices cannot reach the next. cleanup fails the test if the desktop recorded
 * anything unexpected, then drops the frame pointer before the fixture that owns the frame. The
 * helpers loaded, chooseOption and shownPosition all act on m_frame, which restart replaces, so
 * tests reassign it after every restart.
 */
#include "support/FrameFixture.h"

#include "encoding/Cp932Codec.h"
#include "document/FileCommands.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "options/ViewOptions.h"
#include "statusbar/DocumentStatusBar.h"

#include <QAbstractTextDocumentLayout>
#include <QAbstractButton>
#include <QBuffer>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

// The status bar and word wrap: both per-user choices in the ｵﾌﾟｼｮﾝ menu.
class tst_statusbar : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void offByDefaultAndRemembered();
    void chosenWithNoDocumentOpen();
    void lineAndColumn_data();
    void lineAndColumn();
    void surrogatePairIsOneColumn();
    void positionIsDrawnAsALabelWould();
    void followsTheActiveDocument();
    void replaceAllCountShows();
    void wordWrapLeavesTextAndBytes_data();
    void wordWrapLeavesTextAndBytes();
    void wrappedHomeAndEndActOnTheVisualLine();

private:
    // Writes the bytes to a file of that name in the fixture's folder, loads it into the frame and
    // focuses its text area, so later key clicks land in the new document, which is then the
    // active one.
    frmNotePad &loaded(const QByteArray &bytes, const QString &name = QStringLiteral("Memo.txt"));
    // Opens ｵﾌﾟｼｮﾝ with the mouse and picks an entry by its access key.
    void chooseOption(frmNotePad &doc, Qt::Key accessKey);
    // Text of the status bar's position label; tests expect it empty while no document is active.
    QString shownPosition() const;

    // Handed to UseSettingsFolder once for the whole run, so the settings written here live in a
    // folder removed with it.
    QTemporaryDir m_settings;
    // Owns the frame; init makes a new one per test and cleanup resets it.
    std::unique_ptr<FrameFixture> m_fixture;
    // Points into the fixture, not owned; restart returns another frame, so it must be reassigned
    // each time.
    frmVeltrin *m_frame = nullptr;
};

void tst_statusbar::initTestCase()
{
    UseSettingsFolder(m_settings.path());
}

void tst_statusbar::init()
{
    // Cleared before the frame starts, because the frame starts with the saved choices;
    // offByDefaultAndRemembered relies on both starting off.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Veltrin"), QStringLiteral("Veltrin")).clear();
    m_fixture = std::make_unique<FrameFixture>();
    m_frame = &m_fixture->start();
    // The menus are driven by mouse and Alt keys, which need the frame to be the active window.
    m_frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_frame));
}

void tst_statusbar::cleanup()
{
    QVERIFY2(m_fixture->desktop->unexpected.isEmpty(), qPrintable(m_fixture->desktop->unexpected.join(", ")));
    // Nulled before the reset, since the frame it points to dies with the fixture.
    m_frame = nullptr;
    m_fixture.reset();
}

frmNotePad &tst_statusbar::loaded(const QByteArray &bytes, const QString &name)
{
    frmNotePad *doc = LoadDocument(*m_frame, m_fixture->writeFile(name, bytes));
    doc->Text1->setFocus();
    return *doc;
}

void tst_statusbar::chooseOption(frmNotePad &doc, Qt::Key accessKey)
{
    QMenuBar *bar = doc.MenuBar();
    // Clicks the centre of the ｵﾌﾟｼｮﾝ entry on the document's own menu bar; the menu pops up
    // later, hence the QTRY wait.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(doc.mnuOptions->menuAction()).center());
    QTRY_VERIFY(doc.mnuOptions->isVisible());
    QTest::keyClick(doc.mnuOptions, accessKey);
    // Waiting for the menu to close makes sure the picked action has run before the caller checks
    // its effect.
    QTRY_VERIFY(!doc.mnuOptions->isVisible());
}

QString tst_statusbar::shownPosition() const
{
    return m_frame->StatusBar()->Position->text();
}

void tst_statusbar::offByDefaultAndRemembered()
{
    // Kept so the test can see that a choice made in the second document's menu shows in the
    // first's too.
    frmNotePad &first = *m_frame->ActiveDocument();
    m_frame->NewDocument();
    frmNotePad &second = *m_frame->ActiveDocument();
    QVERIFY(!m_frame->StatusBar()->isVisible());
    QVERIFY(!second.Text1->WordWrap());
    QCOMPARE(second.mnuOptionsStatusBar->text(), QStringLiteral("ｽﾃｰﾀｽﾊﾞｰ(&S)"));
    QCOMPARE(second.mnuOptionsWordWrap->text(), QStringLiteral("右端で折り返す(&R)"));
    // After every entry the menu always had.
    QCOMPARE(second.mnuOptions->actions().indexOf(second.mnuOptionsWordWrap), second.mnuOptions->actions().indexOf(second.zwide) + 2);
    QVERIFY(!second.mnuOptionsStatusBar->isChecked());
    QVERIFY(!second.mnuOptionsWordWrap->isChecked());

    // Key_S picks ｽﾃｰﾀｽﾊﾞｰ(&S) and Key_R picks 右端で折り返す(&R), by their access keys.
    chooseOption(second, Qt::Key_S);
    QVERIFY(m_frame->StatusBar()->isVisible());
    // Checked in the first document although chosen in the second: the choice belongs to the
    // frame.
    QVERIFY(first.mnuOptionsStatusBar->isChecked());
    QVERIFY(second.mnuOptionsStatusBar->isChecked());
    QCOMPARE(shownPosition(), QStringLiteral("行 1, 桁 1"));
    // A new untitled document reports code page 932.
    QCOMPARE(m_frame->StatusBar()->Encoding->text(), QStringLiteral("ｼﾌﾄJIS (932)"));
    chooseOption(second, Qt::Key_R);
    QVERIFY(first.Text1->WordWrap());
    QVERIFY(second.Text1->WordWrap());
    QVERIFY(first.mnuOptionsWordWrap->isChecked());

    // The next run, and its later windows, start as chosen.
    m_frame = &m_fixture->restart();
    QVERIFY(m_frame->StatusBar()->isVisible());
    QVERIFY(m_frame->ActiveDocument()->Text1->WordWrap());
    m_frame->NewDocument();
    QVERIFY(m_frame->ActiveDocument()->Text1->WordWrap());
    QVERIFY(m_frame->ActiveDocument()->mnuOptionsStatusBar->isChecked());
    // The restarted frame is a new window; it must be active again before chooseOption clicks its
    // menu.
    m_frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_frame));
    chooseOption(*m_frame->ActiveDocument(), Qt::Key_S);
    // Turning both back off and restarting checks that the off state is saved, not only the on
    // state.
    chooseOption(*m_frame->ActiveDocument(), Qt::Key_R);
    QVERIFY(!m_frame->StatusBar()->isVisible());
    m_frame = &m_fixture->restart();
    QVERIFY(!m_frame->StatusBar()->isVisible());
    QVERIFY(!m_frame->ActiveDocument()->Text1->WordWrap());
}

// With no document open the frame's own menu bar shows, and its ｵﾌﾟｼｮﾝ menu makes the same choices.
void tst_statusbar::chosenWithNoDocumentOpen()
{
    // Closes every document without save prompts; the active document clears later, so QTRY waits
    // for it.
    for (frmNotePad *doc : m_frame->OpenDocuments())
        doc->CloseWithoutAsking();
    QTRY_VERIFY(!m_frame->ActiveDocument());
    // With no document, the frame's own menu bar is the one shown.
    QCOMPARE(m_frame->ShownMenuBar(), m_frame->FrameMenuBar());
    // After the entry the menu always had.
    QCOMPARE(m_frame->mnuOptions->actions(),
             (QList<QAction *>{m_frame->mnuOptionsToolbar, m_frame->mnuOptionsWordWrap, m_frame->mnuOptionsStatusBar,
                               m_frame->mnuOptionsLargeFiles, m_frame->mnuOptionsMarks, m_frame->mnuOptionsPrintDialog,
                               m_frame->mnuOptionsPrintHeading, m_frame->mnuNewEncoding->menuAction(),
                               m_frame->mnuOptionsLineNumbers, m_frame->mnuOptionsCurrentLine,
                               m_frame->mnuOptionsAutoIndent,
                               m_frame->mnuOptions->findChild<QMenu *>(QStringLiteral("mnuTabWidth"))->menuAction(),
                               m_frame->mnuOptionsLinuxWays}));
    QCOMPARE(m_frame->mnuOptionsWordWrap->text(), QStringLiteral("右端で折り返す(&R)"));
    QCOMPARE(m_frame->mnuOptionsStatusBar->text(), QStringLiteral("ｽﾃｰﾀｽﾊﾞｰ(&S)"));
    const auto openOptions = [&] {
        // Alt+O opens the frame's ｵﾌﾟｼｮﾝ menu by its access key; no mouse is used here.
        QTest::keyClick(m_frame, Qt::Key_O, Qt::AltModifier);
        QTRY_VERIFY(m_frame->mnuOptions->isVisible());
    };
    const auto choose = [&](Qt::Key accessKey) {
        openOptions();
        QTest::keyClick(m_frame->mnuOptions, accessKey);
        QTRY_VERIFY(!m_frame->mnuOptions->isVisible());
    };

    choose(Qt::Key_S);
    QVERIFY(m_frame->StatusBar()->isVisible());
    QVERIFY(m_frame->Options().StatusBar());
    // The status bar shows, but with no document there is no position to report.
    QCOMPARE(shownPosition(), QString());
    choose(Qt::Key_R);
    QVERIFY(m_frame->Options().WordWrap());
    // The entries show the choices, also one made elsewhere meanwhile.
    m_frame->Options().SetWordWrap(false);
    // Opening the menu after SetWordWrap(false) from code checks that the entries are refreshed
    // when shown.
    openOptions();
    QVERIFY(m_frame->mnuOptionsStatusBar->isChecked());
    QVERIFY(!m_frame->mnuOptionsWordWrap->isChecked());
    // Escape closes the menu without picking anything.
    QTest::keyClick(m_frame->mnuOptions, Qt::Key_Escape);
    QTRY_VERIFY(!m_frame->mnuOptions->isVisible());

    // The next document, and the next run, start as chosen.
    m_frame->NewDocument();
    QVERIFY(m_frame->ActiveDocument()->mnuOptionsStatusBar->isChecked());
    QCOMPARE(shownPosition(), QStringLiteral("行 1, 桁 1"));
    m_frame = &m_fixture->restart();
    QVERIFY(m_frame->StatusBar()->isVisible());
    // Off, because the SetWordWrap(false) made through Options was saved and the restart read it
    // back.
    QVERIFY(!m_frame->ActiveDocument()->Text1->WordWrap());
}

// Keys move the caret through a file with each kind of line break; the status bar counts lines
// as Go to line does, and columns in characters.
void tst_statusbar::lineAndColumn_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("shown");
    // Lines ab, cde, f and gh end in CR LF, LF, CR and CR LF, and an empty fifth line follows the
    // last break.
    const QByteArray mixed("ab\r\ncde\nf\rgh\r\n");
    QTest::newRow("start") << mixed << QStringList{} << "行 1, 桁 1";
    QTest::newRow("end of line 1, before CR LF") << mixed << QStringList{"End"} << "行 1, 桁 3";
    QTest::newRow("over CR LF") << mixed << QStringList{"End", "Right"} << "行 2, 桁 1";
    QTest::newRow("before LF") << mixed << QStringList{"Down", "End"} << "行 2, 桁 4";
    QTest::newRow("over LF") << mixed << QStringList{"Down", "End", "Right"} << "行 3, 桁 1";
    QTest::newRow("over CR") << mixed << QStringList{"Down", "Down", "End", "Right"} << "行 4, 桁 1";
    // Ctrl+End lands after the final CR LF, on the empty fifth line: 行 5, 桁 1.
    QTest::newRow("last line, empty") << mixed << QStringList{"Ctrl+End"} << "行 5, 桁 1";
    QTest::newRow("back with Left over CR LF") << mixed << QStringList{"Ctrl+End", "Left"} << "行 4, 桁 3";
    // Two-byte characters of the file are one column each.
    QTest::newRow("Japanese") << QByteArray("\x93\xfa\x96\x7b\x8c\xea\r\n") << QStringList{"End"} << "行 1, 桁 4";
}

void tst_statusbar::lineAndColumn()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, keys);
    QFETCH(QString, shown);
    // Turned on before loading, so the label tracks the caret from the first key.
    m_frame->Options().SetStatusBar(true);
    frmNotePad &doc = loaded(bytes);
    // Ctrl+Home first, so every row starts from the top whatever loading left the caret at.
    QTest::keyClick(doc.Text1, Qt::Key_Home, Qt::ControlModifier);
    for (const QString &name : keys) {
        // Names such as "Ctrl+End" parse into key and modifiers; only the first key of the
        // sequence is used.
        const QKeyCombination key = QKeySequence::fromString(name)[0];
        QTest::keyClick(doc.Text1, key.key(), key.keyboardModifiers());
    }
    QCOMPARE(shownPosition(), shown);
    // Go to line agrees on the line.
    const int line = shown.section(QLatin1Char(' '), 1, 1).chopped(1).toInt();
    // The line number comes out of the label: "行 4, 桁 1" split on spaces gives "4," at index 1,
    // and dropping the comma leaves 4.
    QCOMPARE(doc.Text1->LineOfPosition(doc.Text1->SelStart()), line);
}

// A character outside the basic plane, as an input method commits it, is one column.
void tst_statusbar::surrogatePairIsOneColumn()
{
    m_frame->Options().SetStatusBar(true);
    frmNotePad &doc = *m_frame->ActiveDocument();
    doc.Text1->setFocus();
    QTest::keyClicks(doc.Text1, QStringLiteral("a"));
    // A key event whose text is one character outside the basic plane, two UTF-16 units long, with
    // no key code, as an input method delivers it.
    QTest::sendKeyEvent(QTest::Click, doc.Text1, Qt::Key_unknown, QStringLiteral("\U0001F600"), Qt::NoModifier);
    QTest::keyClicks(doc.Text1, QStringLiteral("b"));
    QCOMPARE(doc.Text1->Text(), QStringLiteral("a\U0001F600b"));
    // After a, the two-unit character and b, the caret is at UTF-16 index 4 but column 4 counts
    // only three characters before it.
    QCOMPARE(shownPosition(), QStringLiteral("行 1, 桁 4"));
    QTest::keyClick(doc.Text1, Qt::Key_Left);
    QCOMPARE(shownPosition(), QStringLiteral("行 1, 桁 3"));
    QTest::keyClick(doc.Text1, Qt::Key_Left);
    QCOMPARE(shownPosition(), QStringLiteral("行 1, 桁 2"));
    // The second Left crossed both units of the pair at once, leaving the caret right after a.
    QCOMPARE(doc.Text1->SelStart(), 1);
    QTest::keyClick(doc.Text1, Qt::Key_Return);
    QTest::keyClick(doc.Text1, Qt::Key_End);
    QCOMPARE(shownPosition(), QStringLiteral("行 2, 桁 3"));
}

// The position field draws its text from characters laid out one by one: what shows on the
// screen is where a label would put the same text, and it follows every key.
void tst_statusbar::positionIsDrawnAsALabelWould()
{
    m_frame->Options().SetStatusBar(true);
    frmNotePad &doc = loaded("\x93\xfa\x96\x7b\x8c\xea\r\nab");
    QLabel *field = m_frame->StatusBar()->Position;
    // The rectangle holding every pixel that is not the background.
    const auto ink = [](QWidget *w) {
        // The top-right pixel is taken as the background colour; every other colour counts as ink.
        const QImage image = w->grab().toImage();
        const QRgb background = image.pixel(image.width() - 1, 0);
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != background)
                    box |= QRect(x, y, 1, 1);
        return box;
    };
    // A plain label with the field's font and size is the reference for where the text should be
    // drawn.
    QLabel plain;
    plain.setFont(field->font());
    plain.setFixedSize(field->size());
    QSet<QByteArray> seen;
    for (int key = 0; key < 4; ++key) {
        QTest::keyClick(doc.Text1, key == 3 ? Qt::Key_Down : Qt::Key_Right);
        plain.setText(field->text());
        const QRect drawn = ink(field);
        const QRect expected = ink(&plain);
        QVERIFY2(!drawn.isEmpty(), qPrintable(field->text()));
        // Each edge of the drawn ink must be within 2 pixels of the label's.
        for (auto [a, b] : {std::pair{drawn.left(), expected.left()}, {drawn.right(), expected.right()},
                            {drawn.top(), expected.top()}, {drawn.bottom(), expected.bottom()}})
            QVERIFY2(std::abs(a - b) <= 2, qPrintable(QStringLiteral("%1: %2 against a label's %3").arg(field->text()).arg(a).arg(b)));
        QByteArray pixels;
        QBuffer buffer(&pixels);
        // The PNG bytes of each grab go into a set; four distinct entries mean each position drew
        // a different picture.
        field->grab().save(&buffer, "PNG");
        seen.insert(pixels);
    }
    QCOMPARE(field->text(), QStringLiteral("行 2, 桁 3"));
    // Each position drew a picture of its own.
    QCOMPARE(seen.size(), 4);
}

void tst_statusbar::followsTheActiveDocument()
{
    m_frame->Options().SetStatusBar(true);
    frmNotePad &first = loaded("a\r\nb\r\nc", QStringLiteral("One.txt"));
    QTest::keyClick(first.Text1, Qt::Key_End, Qt::ControlModifier);
    // Ctrl+End in "a", "b", "c" puts the caret after c: 行 3, 桁 2.
    QCOMPARE(shownPosition(), QStringLiteral("行 3, 桁 2"));
    frmNotePad &second = loaded("xyz", QStringLiteral("Two.txt"));
    // Loading the second document makes it active, and the label switches to its caret at the
    // start.
    QCOMPARE(shownPosition(), QStringLiteral("行 1, 桁 1"));
    QTest::keyClick(second.Text1, Qt::Key_End);
    QCOMPARE(shownPosition(), QStringLiteral("行 1, 桁 4"));
    QCOMPARE(m_frame->StatusBar()->Encoding->text(), QStringLiteral("ｼﾌﾄJIS (932)"));
    // The encodings of Unix files by the names the 文字ｺｰﾄﾞ menu gives them.
    loaded("\x1b$B4A;z\x1b(B\n", QStringLiteral("Jis.txt"));
    QCOMPARE(m_frame->StatusBar()->Encoding->text(), QStringLiteral("JIS (ISO-2022-JP)"));
    loaded(QByteArray::fromHex("c6fccbdcb8eca4c7a4b90a"), QStringLiteral("Euc.txt"));
    QCOMPARE(m_frame->StatusBar()->Encoding->text(), QStringLiteral("EUC-JP"));
    // Switching back to the second document brings its encoding name back.
    m_frame->MdiArea()->setActiveSubWindow(&second);
    QCOMPARE(m_frame->StatusBar()->Encoding->text(), QStringLiteral("ｼﾌﾄJIS (932)"));
    // The window left behind no longer speaks.
    first.Text1->setSelStart(0);
    // The caret moved in the now inactive first document; the label still shows the second's
    // position.
    QCOMPARE(shownPosition(), QStringLiteral("行 1, 桁 4"));
    m_frame->MdiArea()->setActiveSubWindow(&first);
    // Activating the first document again shows its caret, moved to position 0.
    QCOMPARE(shownPosition(), QStringLiteral("行 1, 桁 1"));
    for (frmNotePad *doc : m_frame->OpenDocuments())
        doc->CloseWithoutAsking();
    QTRY_VERIFY(!m_frame->ActiveDocument());
    QCOMPARE(shownPosition(), QString());
}

void tst_statusbar::replaceAllCountShows()
{
    m_frame->Options().SetStatusBar(true);
    frmNotePad &doc = loaded("Ito\r\nito\r\n");
    // The search text is set beforehand so the replace dialog opens with it.
    m_frame->State().Search.FindText = QStringLiteral("ito");
    // Run when the dialog opens: Alt+P moves focus to a field that receives "Sato", Alt+A must
    // click cmdReplaceAll exactly once, and Escape closes the dialog.
    m_fixture->desktop->dialogScripts.enqueue([&](QDialog &d) {
        QTRY_VERIFY(d.isActiveWindow());
        QTest::keyClick(&d, Qt::Key_P, Qt::AltModifier);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Sato"));
        auto *all = d.findChild<QAbstractButton *>(QStringLiteral("cmdReplaceAll"));
        QSignalSpy clicked(all, &QAbstractButton::clicked);
        QTest::keyClick(&d, Qt::Key_A, Qt::AltModifier);
        QTRY_COMPARE(clicked.size(), 1);
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    QTest::keyClick(doc.Text1, Qt::Key_H, Qt::ControlModifier);
    // Both Ito and ito were replaced, so the match ignores case, and the note counts 2.
    QCOMPARE(doc.Text1->Text(), QStringLiteral("Sato\r\nSato\r\n"));
    QCOMPARE(m_frame->StatusBar()->Note->text(), QStringLiteral("2 個の文字列を置換しました"));
    // The next change makes it stale.
    QTest::keyClicks(doc.Text1, QStringLiteral("x"));
    // Any edit after the replace clears the note.
    QCOMPARE(m_frame->StatusBar()->Note->text(), QString());
}

// With wrap on, typing, Find, Delete and undo do what they do with it off, and the file saved
// holds the same bytes.
void tst_statusbar::wordWrapLeavesTextAndBytes_data()
{
    QTest::addColumn<QByteArray>("breaks");
    QTest::newRow("LF") << QByteArray("\n");
    QTest::newRow("CR") << QByteArray("\r");
    QTest::newRow("CR LF") << QByteArray("\r\n");
}

void tst_statusbar::wordWrapLeavesTextAndBytes()
{
    QFETCH(QByteArray, breaks);
    // A Japanese paragraph is one long line.
    QByteArray paragraph;
    for (int i = 0; i < 60; ++i)
        paragraph += "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x8e\x86\x81\x42"; // 日本語の手紙。
    const QByteArray bytes = "Dear Ito," + breaks + paragraph + breaks + "end" + breaks;

    QList<QByteArray> saved;
    // The same edits are made with wrap off, then on, and the two saved files are compared.
    for (bool wrap : {false, true}) {
        frmNotePad &doc = loaded(bytes, wrap ? QStringLiteral("Wrapped.txt") : QStringLiteral("Plain.txt"));
        TextArea *area = doc.Text1;
        // The option is per frame and outlives the closed document, so it is toggled only when not
        // already as wanted.
        if (wrap != area->WordWrap())
            chooseOption(doc, Qt::Key_R);
        QCOMPARE(area->WordWrap(), wrap);
        if (wrap) {
            // Block 1 is the long paragraph; with wrap on it must show as more than three lines.
            const QTextBlock long_ = area->document()->findBlockByNumber(1);
            QVERIFY(long_.layout()->lineCount() > 3);
        }
        // Into the long line, a word typed, a Delete, a find and its undo.
        QTest::keyClick(area, Qt::Key_Down);
        for (int i = 0; i < 100; ++i)
            QTest::keyClick(area, Qt::Key_Right);
        // Down goes to the start of the paragraph, after "Dear Ito," (9) and the break; with CR LF
        // that is 9 + 2 + 100 = 111.
        QCOMPARE(area->SelStart(), 9 + breaks.size() + 100);
        QTest::keyClicks(area, QStringLiteral("xy"));
        QTest::keyClick(area, Qt::Key_Delete);
        // Undo, the second Delete and the selection run identically in both passes, so whatever
        // they leave must save alike.
        QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(area, Qt::Key_Delete);
        QTest::keyClick(area, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(area, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(area->SelLength(), 2);
        m_frame->State().Search.FindText = QStringLiteral("end");
        QTest::keyClick(area, Qt::Key_F3);
        QCOMPARE(area->SelText(), QStringLiteral("end"));
        // F3 finds "end" at the file's end: its start is the text length minus 3 minus the
        // trailing break.
        QCOMPARE(area->SelStart(), area->TextLength() - 3 - int(breaks.size()));
        QTest::keyClick(area, Qt::Key_S, Qt::ControlModifier);
        saved << FrameFixture::readFile(doc.FilePath());
        doc.CloseWithoutAsking();
    }
    QVERIFY(m_fixture->desktop->messages.isEmpty());
    // Identical saves show that wrapping changed no byte; the next checks show the breaks came
    // through.
    QCOMPARE(saved[1], saved[0]);
    QVERIFY(saved[0].startsWith("Dear Ito," + breaks));
    QVERIFY(saved[0].endsWith("end" + breaks));
}

// With wrap on, Home and End go to the ends of the line as shown, not of the whole line.
void tst_statusbar::wrappedHomeAndEndActOnTheVisualLine()
{
    QByteArray paragraph;
    // 40 copies of five double-byte characters: 400 bytes, 200 characters on one line.
    for (int i = 0; i < 40; ++i)
        paragraph += "\x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8"; // あいうえお
    m_frame->Options().SetWordWrap(true);
    frmNotePad &doc = loaded(paragraph + "\r\nnext");
    // Maximized so the width, and with it where lines wrap, stays fixed while the test runs.
    doc.showMaximized();
    TextArea *area = doc.Text1;
    QTextLayout *layout = area->document()->firstBlock().layout();
    QVERIFY(layout->lineCount() >= 3);
    const QTextLine first = layout->lineAt(0);
    const QTextLine second = layout->lineAt(1);
    // Document positions where the first and second shown lines end; firstEnd is also where the
    // second line starts.
    const int firstEnd = first.textStart() + first.textLength();
    const int secondEnd = second.textStart() + second.textLength();
    // Which line shown the caret is drawn on, told by the height of a caret inside each line.
    const auto shownLine = [&] {
        const int y = area->CaretRect().center().y();
        for (int i = 0; i < layout->lineCount(); ++i) {
            QTextCursor inside(area->document());
            // One past each line's start, since the start itself is also the previous line's end
            // and could be drawn on either line.
            inside.setPosition(layout->lineAt(i).textStart() + 1);
            if (area->cursorRect(inside).center().y() == y)
                return i;
        }
        return -1;
    };

    QTest::keyClick(area, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(area, Qt::Key_End);
    QCOMPARE(area->SelStart(), firstEnd);
    QCOMPARE(shownLine(), 0);
    QTest::keyClick(area, Qt::Key_Home);
    QCOMPARE(area->SelStart(), 0);

    // The second line shown, from its middle.
    QTest::keyClick(area, Qt::Key_Down);
    QCOMPARE(shownLine(), 1);
    QTest::keyClick(area, Qt::Key_Home);
    QCOMPARE(area->SelStart(), firstEnd);
    QCOMPARE(shownLine(), 1);
    QTest::keyClick(area, Qt::Key_End);
    QCOMPARE(area->SelStart(), secondEnd);
    QCOMPARE(shownLine(), 1);
    // End again stays; Home from there goes to the start of the same line shown.
    QTest::keyClick(area, Qt::Key_End);
    QCOMPARE(area->SelStart(), secondEnd);
    QTest::keyClick(area, Qt::Key_Home);
    QCOMPARE(area->SelStart(), firstEnd);
    // Shift+Home from the end of a line shown selects just that line.
    QTest::keyClick(area, Qt::Key_End);
    QTest::keyClick(area, Qt::Key_Home, Qt::ShiftModifier);
    // Shift+Home from secondEnd selects exactly the second shown line.
    QCOMPARE(area->SelLength(), secondEnd - firstEnd);

    // Wrap off: Home and End take the whole line.
    m_frame->Options().SetWordWrap(false);
    // firstEnd + 1 lies inside the one long line, away from a wrap point.
    area->setSelStart(firstEnd + 1);
    QTest::keyClick(area, Qt::Key_End);
    // With wrap off, End reaches the end of the whole line: 400 bytes / 2 = 200 characters.
    QCOMPARE(area->SelStart(), int(paragraph.size() / 2));
    QTest::keyClick(area, Qt::Key_Home);
    QCOMPARE(area->SelStart(), 0);
}

QTEST_MAIN(tst_statusbar)
#include "tst_statusbar.moc"
