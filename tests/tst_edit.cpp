/*
 * Drives the notepad document's edit commands and their keys, menus, toolbar buttons, context
 * menu, double click, palette and drag-and-drop against a frame that FrameFixture starts fresh for
 * each test. Each test first fixes the active document's text and selection, either with
 * document(), which sets them directly, or with loaded(), which writes a file, opens it and
 * focuses it. It then acts through a command function or simulated input and compares the text,
 * selection, clipboard, changed flag or saved bytes. init clears the clipboard and builds the
 * fixture. cleanup fails the test on any unexpected desktop call before tearing the frame down.
 */
#include "support/FrameFixture.h"

#include "document/EditCommands.h"
#include "document/FileCommands.h"
#include "frame/picToolbar.h"
#include "frame/ToolbarButton.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "frame/listform.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTimer>
#include <QMdiArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class tst_edit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void deleteKey_data();
    void deleteKey();
    void clipboardCommands_data();
    void clipboardCommands();
    void noActiveDocumentDoesNothing();
    void selectAll();
    void insertTime_data();
    void insertTime();
    void menuKeysWinOverTextArea();
    void doubleClickPastesBeforeWord();
    void paletteThenDoubleClick();
    void undoRedoGiveBackBreaksAndSelection_data();
    void undoRedoGiveBackBreaksAndSelection();
    void contextMenuUndoRedo();
    void menuUndoRedo_data();
    void menuUndoRedo();
    void clipboardBothWays_data();
    void clipboardBothWays();
    void dropCarriesTheDocumentsBreaksIn_data();
    void dropCarriesTheDocumentsBreaksIn();

private:
    frmNotePad &loaded(const QByteArray &bytes, int selStart, int selLength = 0);
    void chooseFromContextMenu(TextArea *area, const QString &actionName);
    frmNotePad &document(const QString &text, int selStart, int selLength = 0);
    bool changed() const;
    void activate();
    void doubleClickAt(int position);

    // Kept alive for the whole run because its path is handed to UseSettingsFolder once; the
    // folder is removed when the test object goes away.
    QTemporaryDir m_settings;
    // Rebuilt in every init and reset in every cleanup, so no frame, document or undo history
    // carries over between test functions or data rows.
    std::unique_ptr<FrameFixture> m_fixture;
    // Points into the fixture's frame; it is cleared before the fixture is reset so it never
    // outlives what it points to.
    frmVeltrin *m_frame = nullptr;
};

void tst_edit::initTestCase()
{
    // Settings any test writes land in the temporary folder rather than the user's own.
    UseSettingsFolder(m_settings.path());
}

void tst_edit::init()
{
    // Clipboard rows with an empty clipboardBefore set nothing and rely on this clear, so text
    // left by an earlier row cannot leak in.
    QGuiApplication::clipboard()->clear();
    m_fixture = std::make_unique<FrameFixture>();
    m_frame = &m_fixture->start();
    // Every test assumes an active document from the start; noActiveDocumentDoesNothing closes it
    // itself.
    QVERIFY(m_frame->ActiveDocument());
}

void tst_edit::cleanup()
{
    // Anything the fixture's desktop recorded as unexpected fails the test, and the message lists
    // all entries joined by commas.
    QVERIFY2(m_fixture->desktop->unexpected.isEmpty(), qPrintable(m_fixture->desktop->unexpected.join(", ")));
    m_frame = nullptr;
    m_fixture.reset();
}

// The document with its text and selection set and its changed flag clear.
frmNotePad &tst_edit::document(const QString &text, int selStart, int selLength)
{
    frmNotePad &doc = *m_frame->ActiveDocument();
    doc.Text1->setText(text);
    doc.Text1->setSelStart(selStart);
    doc.Text1->setSelLength(selLength);
    // Cleared after the text is set, so changed() afterwards reports only what the command under
    // test did.
    m_frame->State().Registry.DocumentStates(doc.Slot()).Changed = kFalse;
    return doc;
}

bool tst_edit::changed() const
{
    // Only kTrue counts as changed; any other value reads as unchanged.
    return m_frame->State().Registry.DocumentStates(m_frame->ActiveDocument()->Slot()).Changed == kTrue;
}

void tst_edit::activate()
{
    // Key clicks and double clicks reach the text area only once the frame is really active, so
    // the wait fails the test rather than letting events go nowhere.
    m_frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_frame));
    m_frame->ActiveDocument()->Text1->setFocus();
}

void tst_edit::doubleClickAt(int position)
{
    TextArea *area = m_frame->ActiveDocument()->Text1;
    QTextCursor cursor = area->textCursor();
    cursor.setPosition(area->ToDocumentPosition(position));
    const QRect place = area->cursorRect(cursor);
    // Two pixels right of the caret's centre, so the click lands on the character that starts at
    // the position rather than on the boundary before it.
    QTest::mouseDClick(area->viewport(), Qt::LeftButton, Qt::NoModifier, place.center() + QPoint(2, 0));
}

void tst_edit::deleteKey_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("result");

    QTest::newRow("caret at the end") << "abc" << 3 << 0 << "abc";
    // With the caret just before CR LF, one Delete takes both characters: "ab\r\ncd" becomes
    // "abcd".
    QTest::newRow("before CR LF") << "ab\r\ncd" << 2 << 0 << "abcd";
    QTest::newRow("before a character") << "ab\r\ncd" << 1 << 0 << "a\r\ncd";
    QTest::newRow("selection") << "abcdef" << 1 << 3 << "aef";
    QTest::newRow("selection at the end") << "abcdef" << 4 << 2 << "abcd";
    // SelLength counts CR LF as two characters: from 1, four characters cover "b\r\nc", leaving
    // "ad".
    QTest::newRow("selection across a break") << "ab\r\ncd" << 1 << 4 << "ad";
    // A carriage return alone is a single character: the one after it stays.
    QTest::newRow("lone CR") << "ab\rcd" << 2 << 0 << "abcd";
    // A character outside the basic plane takes two UTF-16 units, and one Delete at 1 removes
    // both.
    QTest::newRow("surrogate pair") << QStringLiteral("a\U0001F600b") << 1 << 0 << "ab";
}

void tst_edit::deleteKey()
{
    QFETCH(QString, text);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QString, result);

    frmNotePad &doc = document(text, selStart, selLength);
    EditDelete(doc);
    QCOMPARE(doc.Text1->Text(), result);
    // The caret stays where the selection started and the selection collapses, whether something
    // was deleted or not.
    QCOMPARE(doc.Text1->SelStart(), selStart);
    QCOMPARE(doc.Text1->SelLength(), 0);
    // With the caret at the end nothing is deleted, and the document must not be marked changed.
    QCOMPARE(changed(), result != text);
}

void tst_edit::clipboardCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("clipboardBefore"); // empty: no text on the clipboard
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("clipboardAfter");

    // The text is "hello world" with the selection starting at 6 ("world" for length 5).
    QTest::newRow("cut") << "cut" << "x" << 5 << "hello " << "world";
    QTest::newRow("copy") << "copy" << "x" << 5 << "hello world" << "world";
    QTest::newRow("paste over selection") << "paste" << "big" << 5 << "hello big" << "big";
    QTest::newRow("paste at caret") << "paste" << "big " << 0 << "hello big world" << "big ";
    // The clipboard was cleared in init and nothing was set, so paste only removes the selected
    // "world".
    QTest::newRow("paste empty clipboard") << "paste" << "" << 5 << "hello " << "";
    // Copying with no selection leaves the clipboard empty, even though "x" was on it before.
    QTest::newRow("copy nothing selected") << "copy" << "x" << 0 << "hello world" << "";
}

void tst_edit::clipboardCommands()
{
    QFETCH(QString, command);
    QFETCH(QString, clipboardBefore);
    QFETCH(int, selLength);
    QFETCH(QString, result);
    QFETCH(QString, clipboardAfter);

    if (!clipboardBefore.isEmpty())
        QGuiApplication::clipboard()->setText(clipboardBefore);
    frmNotePad &doc = document(QStringLiteral("hello world"), 6, selLength);
    // Cut, copy and paste take the frame rather than a document and act on whichever document is
    // active.
    if (command == QLatin1String("cut"))
        EditCut(*m_frame);
    else if (command == QLatin1String("copy"))
        EditCopy(*m_frame);
    else
        EditPaste(*m_frame);
    QCOMPARE(doc.Text1->Text(), result);
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboardAfter);
    // Copy rows leave the text alone and so must leave the changed flag clear.
    QCOMPARE(changed(), result != QLatin1String("hello world"));
}

void tst_edit::noActiveDocumentDoesNothing()
{
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    // Closing may not take effect at once, so the next line retries until no document is active.
    m_frame->ActiveDocument()->CloseWithoutAsking();
    QTRY_VERIFY(!m_frame->ActiveDocument());
    EditCut(*m_frame);
    EditCopy(*m_frame);
    EditPaste(*m_frame);
    // The clipboard still holding "kept" shows that none of the three commands touched it without
    // a document.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
}

void tst_edit::selectAll()
{
    frmNotePad &doc = document(QStringLiteral("ab\r\ncd"), 3);
    EditSelectAll(doc);
    QCOMPARE(doc.Text1->SelStart(), 0);
    // CR LF counts as two in the length, so all of "ab\r\ncd" is six.
    QCOMPARE(doc.Text1->SelLength(), 6);
    QVERIFY(!changed());
}

void tst_edit::insertTime_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("result");
    // The caret is at 1, before "x": the time goes in before it, the hour has no leading zero and
    // minutes and seconds have two digits.
    QTest::newRow("morning at caret") << QTime(9, 5, 7) << 0 << "[2026/12/12 9:05:07x]";
    QTest::newRow("evening over selection") << QTime(21, 5, 7) << 1 << "[2026/12/12 21:05:07]";
}

void tst_edit::insertTime()
{
    QFETCH(QTime, time);
    QFETCH(int, selLength);
    QFETCH(QString, result);

    // The form stays the same whatever the machine's locale.
    const QLocale previous;
    // A locale whose defaults differ from the expected form, to show the inserted text does not
    // follow the default locale.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    frmNotePad &doc = document(QStringLiteral("[x]"), 1, selLength);
    EditInsertTime(doc, QDateTime(QDate(2026, 12, 12), time));
    // Restored before any QCOMPARE, since a failing comparison returns from the test and would
    // otherwise leave the default locale changed.
    QLocale::setDefault(previous);
    QCOMPARE(doc.Text1->Text(), result);
    // The caret ends right after the inserted text: when "x" is kept, it is one before the closing
    // bracket; when "x" was selected and replaced, it is at the bracket.
    QCOMPARE(doc.Text1->SelStart(), int(result.indexOf(QLatin1Char(']'))) - (selLength ? 0 : 1));
    QVERIFY(changed());
}

void tst_edit::menuKeysWinOverTextArea()
{
    frmNotePad &doc = document(QStringLiteral("ab\r\ncd"), 2);
    activate();
    QSignalSpy saveAs(doc.mnuFileSaveAs, &QAction::triggered);
    QSignalSpy del(doc.mnuEditDelete, &QAction::triggered);

    // Save As shows its dialog, which is cancelled.
    m_fixture->desktop->fileAnswers.enqueue(std::nullopt);
    // Ctrl+A is Save As in this program; the spy and the still empty selection show that the text
    // area's own select-all did not run.
    QTest::keyClick(doc.Text1, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(saveAs.size(), 1);
    QCOMPARE(m_fixture->desktop->fileDialogs.size(), 1);
    QVERIFY(m_fixture->desktop->fileDialogs.first().save);
    QCOMPARE(doc.Text1->SelLength(), 0); // not select all

    // Delete goes through the Edit menu's Delete entry, which takes the CR LF at the caret whole.
    QTest::keyClick(doc.Text1, Qt::Key_Delete);
    QCOMPARE(del.size(), 1);
    QCOMPARE(doc.Text1->Text(), QStringLiteral("abcd"));
    QVERIFY(changed());
}

void tst_edit::doubleClickPastesBeforeWord()
{
    frmNotePad &doc = document(QStringLiteral("hello world"), 0);
    activate();
    QGuiApplication::clipboard()->setText(QStringLiteral("big "));
    // Double click pastes the clipboard at the start of the word clicked, position 6, and the
    // caret ends after it: 6 + 4 = 10.
    doubleClickAt(8); // inside "world"
    QCOMPARE(doc.Text1->Text(), QStringLiteral("hello big world"));
    QCOMPARE(doc.Text1->SelStart(), 10);
    QCOMPARE(doc.Text1->SelLength(), 0);
    QVERIFY(changed());
}

void tst_edit::paletteThenDoubleClick()
{
    frmNotePad &doc = document(QStringLiteral("hello world"), 0);
    QListWidget *list = m_frame->Palette()->List1;
    // The palette is expected to list exactly two entries; clicking the second puts its text on
    // the clipboard.
    QCOMPARE(list->count(), 2);
    // Scrolled into view so its visual rectangle lies inside the viewport and the click hits it.
    list->scrollToItem(list->item(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(1)).center());
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("def"));

    activate();
    // The pasted text goes in at 0, the start of "hello".
    doubleClickAt(1); // inside "hello"
    QCOMPARE(doc.Text1->Text(), QStringLiteral("defhello world"));
}

// A file as Windows or a Linux program wrote it, opened, shown and focused, its selection set.
frmNotePad &tst_edit::loaded(const QByteArray &bytes, int selStart, int selLength)
{
    // Going through a real file keeps the bytes' line breaks as loaded, which setText in
    // document() would not test.
    frmNotePad *doc = LoadDocument(*m_frame, m_fixture->writeFile(QStringLiteral("Breaks.txt"), bytes));
    doc->Text1->setSelStart(selStart);
    doc->Text1->setSelLength(selLength);
    // Focused last, so the key clicks of the callers reach this document's text area.
    activate();
    return *doc;
}

// Opens the text box's context menu with a right click and picks one of its entries with the mouse.
void tst_edit::chooseFromContextMenu(TextArea *area, const QString &actionName)
{
    bool picked = false;
    // Queued before the event is sent: the menu runs while sendEvent is handled, and the zero
    // timer fires inside that, finds the popup and clicks the entry.
    QTimer::singleShot(0, this, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QAction *action = menu->findChild<QAction *>(actionName);
        QVERIFY(action);
        QVERIFY(action->isEnabled());
        // Clicking the entry's own rectangle picks it as the mouse would, which also closes the
        // menu.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        picked = true;
    });
    const QPoint at = area->cursorRect().center();
    // The menu is asked for at the caret, given both as a viewport position and as a global
    // position.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, area->viewport()->mapToGlobal(at));
    QApplication::sendEvent(area->viewport(), &event);
    // Set only by the timer, so it shows the menu came up and the entry was clicked before
    // sendEvent returned.
    QVERIFY(picked);
}

// Undo and redo from the keyboard give back the text with each break's kind, and the selection;
// the file saved afterwards holds exactly that text.
void tst_edit::undoRedoGiveBackBreaksAndSelection_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("after");
    // Each row is built three times, once for each kind of break.
    const QList<std::pair<const char *, QString>> kinds{{"LF", QStringLiteral("\n")}, {"CR", QStringLiteral("\r")}, {"CR LF", QStringLiteral("\r\n")}};
    for (const auto &[name, b] : kinds) {
        const QString text = QStringLiteral("a") + b + QStringLiteral("bc") + b + QStringLiteral("d");
        // Where the second line starts: 2 for LF or CR, 3 for CR LF.
        const int line2 = 1 + int(b.size());
        const auto row = [&](const char *what) -> QTestData & { return QTest::addRow("%s, %s", name, what); };
        // The caret sits between "b" and "c", so the typed "xy" goes in between them.
        row("typing") << text << line2 + 1 << 0 << "type" << QStringLiteral("a") + b + QStringLiteral("bxyc") + b + QStringLiteral("d");
        // Enter and paste type the file's own kind of break.
        row("Enter") << text << line2 + 1 << 0 << "enter" << QStringLiteral("a") + b + QStringLiteral("b") + b + QStringLiteral("c") + b + QStringLiteral("d");
        // The caret is right after "a", so Delete removes the whole break, CR LF included.
        row("Delete of a break") << text << 1 << 0 << "delete" << QStringLiteral("abc") + b + QStringLiteral("d");
        // The caret is at the start of "bc", so Backspace removes the break before it.
        row("Backspace over a break") << text << line2 << 0 << "backspace" << QStringLiteral("abc") + b + QStringLiteral("d");
        // From 0, the selection covers "a", the break and "b", leaving "c", the break and "d".
        row("Delete of a selection across a break") << text << 0 << line2 + 1 << "delete" << QStringLiteral("c") + b + QStringLiteral("d");
        // Covers "bc", the break and "d": 3 characters plus the break's length, for CR LF 5.
        row("cut") << text << line2 << 3 + int(b.size()) << "cut" << QStringLiteral("a") + b;
        // Pastes "p\nq" (set on the clipboard by the test) over "bc"; the LF in it becomes the
        // file's own break.
        row("paste") << text << line2 << 2 << "paste" << QStringLiteral("a") + b + QStringLiteral("p") + b + QStringLiteral("q") + b + QStringLiteral("d");
    }
}

void tst_edit::undoRedoGiveBackBreaksAndSelection()
{
    QFETCH(QString, text);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QString, action);
    QFETCH(QString, after);
    // All texts are ASCII, so toLatin1 gives exactly the file's bytes.
    frmNotePad &doc = loaded(text.toLatin1(), selStart, selLength);
    TextArea *area = doc.Text1;
    // Loading keeps each break as it is in the file.
    QCOMPARE(area->Text(), text);
    QGuiApplication::clipboard()->setText(QStringLiteral("p\nq"));

    if (action == QLatin1String("type"))
        QTest::keyClicks(area, QStringLiteral("xy"));
    else if (action == QLatin1String("enter"))
        QTest::keyClick(area, Qt::Key_Return);
    else if (action == QLatin1String("delete"))
        QTest::keyClick(area, Qt::Key_Delete);
    else if (action == QLatin1String("backspace"))
        QTest::keyClick(area, Qt::Key_Backspace);
    else if (action == QLatin1String("cut"))
        QTest::keyClick(area, Qt::Key_X, Qt::ControlModifier);
    else
        QTest::keyClick(area, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(area->Text(), after);
    // Kept to show that redo puts the caret back where the action left it.
    const int caretAfter = area->SelStart();
    QCOMPARE(area->SelLength(), 0);

    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(area->Text(), text);
    // Undo gives back the selection as it was before the action, not only the text.
    QCOMPARE(area->SelStart(), selStart);
    QCOMPARE(area->SelLength(), selLength);

    QTest::keyClick(area, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(area->Text(), after);
    QCOMPARE(area->SelStart(), caretAfter);
    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(area->Text(), text);
    // Ctrl+Shift+Z redoes as Ctrl+Y does.
    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(area->Text(), after);

    QTest::keyClick(area, Qt::Key_S, Qt::ControlModifier);
    QByteArray saved = after.toLatin1();
    // The last line gets a break of the file's own kind.
    if (!after.endsWith(QLatin1Char('\n')) && !after.endsWith(QLatin1Char('\r')))
        saved += text.contains(QLatin1String("\r\n")) ? "\r\n" : text.contains(QLatin1Char('\n')) ? "\n" : "\r";
    QCOMPARE(FrameFixture::readFile(doc.FilePath()), saved);
}

void tst_edit::contextMenuUndoRedo()
{
    // The caret at 2 is just after the first LF, so Backspace joins "a" and "b".
    frmNotePad &doc = loaded("a\nb\nc", 2);
    QTest::keyClick(doc.Text1, Qt::Key_Backspace);
    QCOMPARE(doc.Text1->Text(), QStringLiteral("ab\nc"));
    chooseFromContextMenu(doc.Text1, QStringLiteral("edit-undo"));
    QCOMPARE(doc.Text1->Text(), QStringLiteral("a\nb\nc"));
    QCOMPARE(doc.Text1->SelStart(), 2);
    chooseFromContextMenu(doc.Text1, QStringLiteral("edit-redo"));
    QCOMPARE(doc.Text1->Text(), QStringLiteral("ab\nc"));
    // Redo puts the caret where Backspace left it, at 1.
    QCOMPARE(doc.Text1->SelStart(), 1);
}

// Undo and Redo in the Edit menu, reached with Alt+E and their access keys or chosen with the
// mouse, are the text area's own: breaks and selection come back, and the entries are greyed out
// while there is nothing to undo or redo.
void tst_edit::menuUndoRedo_data()
{
    QTest::addColumn<bool>("byMouse");
    QTest::newRow("Alt+E, U and R") << false;
    QTest::newRow("mouse") << true;
}

void tst_edit::menuUndoRedo()
{
    QFETCH(bool, byMouse);
    // The selection from 2, two characters long, covers "b\r".
    frmNotePad &doc = loaded("a\nb\rc", 2, 2);
    TextArea *area = doc.Text1;
    // Opens the Edit menu by its menu bar title or by Alt+E, picks the entry by mouse or by access
    // key, then waits until the menu has closed.
    const auto choose = [&](QAction *entry, Qt::Key accessKey) {
        QMenu *menu = doc.mnuEdit;
        if (byMouse) {
            QMenuBar *bar = doc.MenuBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
        } else {
            QTest::keyClick(area, Qt::Key_E, Qt::AltModifier);
        }
        QTRY_VERIFY(menu->isVisible());
        if (byMouse)
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
        else
            QTest::keyClick(menu, accessKey);
        QTRY_VERIFY(!menu->isVisible());
    };
    // Right after loading there is nothing to undo or redo, so both entries start greyed out.
    QVERIFY(!doc.mnuEditUndo->isEnabled());
    QVERIFY(!doc.mnuEditRedo->isEnabled());
    QCOMPARE(doc.mnuEditUndo->text(), QStringLiteral("元に戻す(&U)"));
    QCOMPARE(doc.mnuEditUndo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    QCOMPARE(doc.mnuEditRedo->text(), QStringLiteral("やり直し(&R)"));
    QCOMPARE(doc.mnuEditRedo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Y));
    // After every entry the menu always had, below a separator.
    const QList<QAction *> entries = doc.mnuEdit->actions();
    QCOMPARE(entries.indexOf(doc.mnuEditUndo), entries.indexOf(doc.mnuEditTime) + 2);
    QVERIFY(entries.at(entries.indexOf(doc.mnuEditTime) + 1)->isSeparator());

    QTest::keyClicks(area, QStringLiteral("x")); // over "b\r"
    QCOMPARE(area->Text(), QStringLiteral("a\nxc"));
    QVERIFY(doc.mnuEditUndo->isEnabled());
    QVERIFY(!doc.mnuEditRedo->isEnabled());

    choose(doc.mnuEditUndo, Qt::Key_U);
    QCOMPARE(area->Text(), QStringLiteral("a\nb\rc"));
    QCOMPARE(area->SelStart(), 2);
    QCOMPARE(area->SelLength(), 2);
    QVERIFY(!doc.mnuEditUndo->isEnabled());
    QVERIFY(doc.mnuEditRedo->isEnabled());

    choose(doc.mnuEditRedo, Qt::Key_R);
    QCOMPARE(area->Text(), QStringLiteral("a\nxc"));
    QVERIFY(doc.mnuEditUndo->isEnabled());
    QVERIFY(!doc.mnuEditRedo->isEnabled());

    // Their keys run the same undo, and a greyed-out Redo leaves the text alone.
    QTest::keyClick(area, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(area->Text(), QStringLiteral("a\nxc"));
    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(area->Text(), QStringLiteral("a\nb\rc"));
    QTest::keyClick(area, Qt::Key_S, Qt::ControlModifier);
    // A tie of LF and CR: the document's kind, and so the last line's, is LF.
    QCOMPARE(FrameFixture::readFile(doc.FilePath()), QByteArray("a\nb\rc\n"));
}

// Going out, the clipboard gets LF; coming in, every break becomes the document's kind (CR LF
// for this text of one break of each kind); the file's own LF and CR breaks around it stay.
void tst_edit::clipboardBothWays_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("keyboard") << "keyboard";
    QTest::newRow("menu") << "menu";
    QTest::newRow("toolbar") << "toolbar";
    QTest::newRow("context menu") << "context menu";
}

void tst_edit::clipboardBothWays()
{
    QFETCH(QString, way);
    // Selects all eight characters, each break counted by its own length.
    frmNotePad &doc = loaded("a\nb\r\nc\rd", 0, 8);
    TextArea *area = doc.Text1;
    picToolbar *strip = m_frame->Toolbar();
    const auto run = [&](QAction *entry, ToolbarButton *button, Qt::Key key, const char *contextAction) {
        if (way == QLatin1String("keyboard")) {
            QTest::keyClick(area, key, Qt::ControlModifier);
        } else if (way == QLatin1String("menu")) {
            QMenuBar *bar = doc.MenuBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(doc.mnuEdit->menuAction()).center());
            QTRY_VERIFY(doc.mnuEdit->isVisible());
            QTest::mouseClick(doc.mnuEdit, Qt::LeftButton, {}, doc.mnuEdit->actionGeometry(entry).center());
            QTRY_VERIFY(!doc.mnuEdit->isVisible());
        } else if (way == QLatin1String("toolbar")) {
            // Five pixels in from the button's corner, inside any button of usable size.
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
        } else {
            chooseFromContextMenu(area, QString::fromLatin1(contextAction));
        }
    };

    run(doc.mnuEditCopy, strip->imgCopyButton, Qt::Key_C, "edit-copy");
    // Copy turns every break into LF on the clipboard and leaves the document as it was.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("a\nb\nc\nd"));
    QCOMPARE(area->Text(), QStringLiteral("a\nb\r\nc\rd"));

    // The text being pasted holds an LF, a CR LF and a trailing CR.
    QGuiApplication::clipboard()->setText(QStringLiteral("x\ny\r\nz\r"));
    area->setSelStart(2);
    area->setSelLength(1); // the b
    run(doc.mnuEditPaste, strip->imgPasteButton, Qt::Key_V, "edit-paste");
    // Each pasted break became CR LF, the trailing CR included; the document's own CR LF after "b"
    // is still there, hence two in a row, and the LF and CR around it stay.
    QCOMPARE(area->Text(), QStringLiteral("a\nx\r\ny\r\nz\r\n\r\nc\rd"));

    area->setSelStart(0);
    // Five characters cover "a", the LF, "x" and the CR LF just pasted.
    area->setSelLength(5);
    run(doc.mnuEditCut, strip->imgCutButton, Qt::Key_X, "edit-cut");
    // Cut, like copy, puts LF on the clipboard in place of CR LF.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("a\nx\n"));
    QCOMPARE(area->Text(), QStringLiteral("y\r\nz\r\n\r\nc\rd"));
}

// Text dropped into the box from another program comes in with the document's kind of break.
void tst_edit::dropCarriesTheDocumentsBreaksIn_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("after");
    QTest::newRow("LF") << QByteArray("a\nb") << QStringLiteral("a\nbx\ny\nz");
    QTest::newRow("CR") << QByteArray("a\rb") << QStringLiteral("a\rbx\ry\rz");
    QTest::newRow("CR LF") << QByteArray("a\r\nb") << QStringLiteral("a\r\nbx\r\ny\r\nz");
    // A file with no break takes CR LF for what comes in.
    QTest::newRow("no break") << QByteArray("ab") << QStringLiteral("abx\r\ny\r\nz");
}

void tst_edit::dropCarriesTheDocumentsBreaksIn()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, after);
    frmNotePad &doc = loaded(file, 0);
    TextArea *area = doc.Text1;
    QMimeData data;
    data.setText(QStringLiteral("x\ny\r\nz"));
    QTextCursor end = area->textCursor();
    end.movePosition(QTextCursor::End);
    // The drop point is at the end of the text, so the dropped text goes in after "b".
    const QPoint at = area->cursorRect(end).center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area->viewport(), &enter);
    // The drop is delivered only once the area has accepted the drag entering it.
    QVERIFY(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area->viewport(), &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area->viewport(), &drop);
    QCOMPARE(area->Text(), after);
    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
    // One undo removes the whole drop and gives back the file's text exactly.
    QCOMPARE(area->Text(), QString::fromLatin1(file));
}

QTEST_MAIN(tst_edit)
#include "tst_edit.moc"
