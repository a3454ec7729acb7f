// "Linux の操作と表示": a per-user choice, off by default, that gives the keys and titles a Linux
// desktop uses. Off, every key, caption and title is as designed; on, Ctrl+A selects all, Save As
// is Ctrl+Shift+S, Ctrl+W closes, zoom is Ctrl+- and Ctrl++, titles show the path as it is with
// "*" while changed, and the frame's title names the active document. Keys are typed as a user
// types them, to the focused text box.
#include "support/FrameFixture.h"

#include "document/FileCommands.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "options/ViewOptions.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QtTest>

// Each test starts from cleared settings and a new frame from FrameFixture. The fixture's scripted
// desktop answers file and message dialogs from queues and records what was asked. cleanup fails
// the test if that desktop saw anything it did not expect.
class tst_linuxways : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void keysAndCaptions_data();
    void keysAndCaptions();
    void entryAfterTheOthersInBothMenus();
    void ctrlAWithTheChoiceOff();
    void ctrlAWithTheChoiceOnSelectsAll();
    void saveAsAndCloseKeys();
    void zoomKeys_data();
    void zoomKeys();
    void titles();
    void frameTitleFollowsTheActiveDocument();
    void everyWindowAtOnceAndRemembered();

private:
    // Writes the bytes to a file in the fixture's folder, opens it through LoadDocument and
    // focuses its text box, so that typed keys reach the document.
    frmNotePad &loaded(const QByteArray &bytes, const QString &name);
    // The key to whatever has the keyboard focus, as typed.
    static void type(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Returns the active document after focusing its text box; callers rely on a document being
    // active.
    frmNotePad &focusedDocument();
    // Picks the entry in the document's ｵﾌﾟｼｮﾝ menu with the mouse and the access key L.
    void chooseLinuxWays(frmNotePad &doc);
    // Reads the shortcut a menu shows for an entry through the accessibility interface, as
    // assistive tools see it, rather than from the action. An entry that is not among the menu's
    // children gives a marker text that matches no key.
    QString menuAccelerator(QMenu *menu, QAction *entry) const;

    // The settings folder lives for the whole run, because initTestCase passes its path to
    // UseSettingsFolder once.
    QTemporaryDir m_settings;
    std::unique_ptr<FrameFixture> m_fixture;
    // Points into the fixture, so cleanup clears it before the fixture is destroyed, and restart
    // replaces it.
    frmVeltrin *m_frame = nullptr;
};

void tst_linuxways::initTestCase()
{
    UseSettingsFolder(m_settings.path());
}

void tst_linuxways::init()
{
    // Clearing the user-scope store means every test begins with the choice off.
    // everyWindowAtOnceAndRemembered later reads this same store.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Veltrin"), QStringLiteral("Veltrin")).clear();
    m_fixture = std::make_unique<FrameFixture>();
    m_frame = &m_fixture->start();
    m_frame->activateWindow();
    // Typed keys go to the focus widget, so the frame must really be active before any test types.
    QVERIFY(QTest::qWaitForWindowActive(m_frame));
    // Emptied so that a later clipboard check can only see text copied by that test.
    QGuiApplication::clipboard()->clear();
}

void tst_linuxways::cleanup()
{
    QVERIFY2(m_fixture->desktop->unexpected.isEmpty(), qPrintable(m_fixture->desktop->unexpected.join(", ")));
    m_frame = nullptr;
    // Destroying the fixture after each test makes init build a fresh frame for the next one.
    m_fixture.reset();
}

frmNotePad &tst_linuxways::loaded(const QByteArray &bytes, const QString &name)
{
    frmNotePad *doc = LoadDocument(*m_frame, m_fixture->writeFile(name, bytes));
    doc->Text1->setFocus();
    return *doc;
}

void tst_linuxways::type(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWidget *focus = QApplication::focusWidget();
    // A failed QVERIFY2 returns from this helper only; the calling test goes on and fails at its
    // next check.
    QVERIFY2(focus, "nothing has the keyboard focus");
    QTest::keyClick(focus, key, modifiers);
}

frmNotePad &tst_linuxways::focusedDocument()
{
    frmNotePad *doc = m_frame->ActiveDocument();
    doc->Text1->setFocus();
    return *doc;
}

void tst_linuxways::chooseLinuxWays(frmNotePad &doc)
{
    QMenuBar *bar = doc.MenuBar();
    // Clicks the centre of the Options title in the document's own menu bar, then presses the
    // access key L. The two waits make sure the popup opened and then closed, so the choice has
    // flipped when this returns. Each call toggles the choice.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(doc.mnuOptions->menuAction()).center());
    QTRY_VERIFY(doc.mnuOptions->isVisible());
    QTest::keyClick(doc.mnuOptions, Qt::Key_L);
    QTRY_VERIFY(!doc.mnuOptions->isVisible());
}

QString tst_linuxways::menuAccelerator(QMenu *menu, QAction *entry) const
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(menu);
    // Finds the accessible child whose object is the entry and takes the accelerator text the menu
    // displays for it.
    for (int i = 0; i < iface->childCount(); ++i) {
        if (iface->child(i)->object() == entry)
            return iface->child(i)->text(QAccessible::Accelerator);
    }
    return QStringLiteral("(not in the menu)");
}

void tst_linuxways::keysAndCaptions_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("linuxCaption");
    QTest::addColumn<QString>("linuxKeys");
    // Columns: the entry's object name, its menu, then caption and keys with the choice off and
    // with it on. Keys are PortableText strings joined by ", ", and an empty string means no
    // shortcut.
    QTest::newRow("save as") << "mnuFileSaveAs" << "mnuFile" << "名前を付けて保存(&A)..." << "Ctrl+A"
                             << "名前を付けて保存(&A)..." << "Ctrl+Shift+S";
    QTest::newRow("select all") << "mnuEditSelectAll" << "mnuEdit" << "すべての範囲を選択" << ""
                                << "すべての範囲を選択" << "Ctrl+A";
    QTest::newRow("close") << "mnuFileClose" << "mnuFile" << "閉じる" << "" << "閉じる" << "Ctrl+W";
    // With the choice on, zoom up keeps Ctrl+U and gains Ctrl++. The menu shows only the first
    // key, which is why the test takes the part before the first comma ("Ctrl+U, Ctrl++" gives
    // "Ctrl+U"). Zoom out moves from Ctrl+W to Ctrl+-, which frees Ctrl+W for close.
    QTest::newRow("zoom up") << "zup" << "mnuOptions" << "ｽﾞｰﾑｱｯﾌﾟ(U)" << "Ctrl+U" << "ｽﾞｰﾑｱｯﾌﾟ(&U)" << "Ctrl+U, Ctrl++";
    QTest::newRow("zoom out") << "zwide" << "mnuOptions" << "ｽﾞｰﾑﾜｲﾄﾞ(W)" << "Ctrl+W" << "ｽﾞｰﾑﾜｲﾄﾞ(&W)" << "Ctrl+-";
    // Save and Delete are the same in both states, so these rows check that the choice leaves
    // other entries alone.
    QTest::newRow("save") << "mnuFileSave" << "mnuFile" << "上書き保存(&S)" << "Ctrl+S" << "上書き保存(&S)" << "Ctrl+S";
    QTest::newRow("delete") << "mnuEditDelete" << "mnuEdit" << "削除" << "Del" << "削除" << "Del";
}

// Off: the designed caption and keys; on: the Linux ones, and the menu says so; off again: as before.
void tst_linuxways::keysAndCaptions()
{
    QFETCH(QString, entry);
    QFETCH(QString, menu);
    QFETCH(QString, caption);
    QFETCH(QString, keys);
    QFETCH(QString, linuxCaption);
    QFETCH(QString, linuxKeys);
    frmNotePad &doc = focusedDocument();
    auto *action = doc.MenuBar()->findChild<QAction *>(entry);
    auto *shownIn = doc.MenuBar()->findChild<QMenu *>(menu);
    QVERIFY(action && shownIn);
    // The lambda reads the shortcuts again on each call, so it sees them after every toggle.
    auto keysOf = [action] {
        QStringList list;
        for (const QKeySequence &key : action->shortcuts())
            list << key.toString(QKeySequence::PortableText);
        return list.join(QStringLiteral(", "));
    };
    QVERIFY(!m_frame->Options().LinuxWays());
    QCOMPARE(action->text(), caption);
    QCOMPARE(keysOf(), keys);
    // For an entry with no key, the empty first part renders as an empty string, matching a menu
    // that shows no accelerator.
    QCOMPARE(menuAccelerator(shownIn, action), QKeySequence(keys.section(QLatin1Char(','), 0, 0)).toString(QKeySequence::NativeText));

    chooseLinuxWays(doc);
    QVERIFY(m_frame->Options().LinuxWays());
    QCOMPARE(action->text(), linuxCaption);
    QCOMPARE(keysOf(), linuxKeys);
    QCOMPARE(menuAccelerator(shownIn, action),
             QKeySequence(linuxKeys.section(QLatin1Char(','), 0, 0)).toString(QKeySequence::NativeText));

    // A second choice flips the state back, and the designed caption and keys must return exactly.
    chooseLinuxWays(doc);
    QVERIFY(!m_frame->Options().LinuxWays());
    QCOMPARE(action->text(), caption);
    QCOMPARE(keysOf(), keys);
}

void tst_linuxways::entryAfterTheOthersInBothMenus()
{
    frmNotePad &doc = focusedDocument();
    QCOMPARE(doc.mnuOptionsLinuxWays->text(), QStringLiteral("Linux の操作と表示(&L)"));
    QVERIFY(doc.mnuOptionsLinuxWays->isCheckable());
    QVERIFY(!doc.mnuOptionsLinuxWays->isChecked());
    const QList<QAction *> entries = doc.mnuOptions->actions();
    QCOMPARE(entries.last(), doc.mnuOptionsLinuxWays);
    // The entry must be last in the menu and come after the zoom-out entry.
    QVERIFY(entries.indexOf(doc.zwide) < entries.indexOf(doc.mnuOptionsLinuxWays));

    // The frame's own menu, with no document open, makes the same choice.
    doc.CloseWithoutAsking();
    QTRY_VERIFY(!m_frame->ActiveDocument());
    QCOMPARE(m_frame->mnuOptions->actions().last(), m_frame->mnuOptionsLinuxWays);
    QCOMPARE(m_frame->mnuOptions->actions().first(), m_frame->mnuOptionsToolbar);
    QCOMPARE(m_frame->mnuOptionsLinuxWays->text(), QStringLiteral("Linux の操作と表示(&L)"));
    // Alt+O opens the frame's Options menu by its access key, and L then picks the entry, as in
    // the document's menu.
    QTest::keyClick(m_frame, Qt::Key_O, Qt::AltModifier);
    QTRY_VERIFY(m_frame->mnuOptions->isVisible());
    QVERIFY(!m_frame->mnuOptionsLinuxWays->isChecked());
    QTest::keyClick(m_frame->mnuOptions, Qt::Key_L);
    QTRY_VERIFY(!m_frame->mnuOptions->isVisible());
    QVERIFY(m_frame->Options().LinuxWays());
    // A document made then follows it.
    m_frame->NewDocument();
    // A document created after the choice starts with it: Ctrl+W on Close and the entry checked.
    QCOMPARE(m_frame->ActiveDocument()->mnuFileClose->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));
    QVERIFY(m_frame->ActiveDocument()->mnuOptionsLinuxWays->isChecked());
}

// Off, Ctrl+A is Save As, even in the text box, whose own Ctrl+A would select all.
void tst_linuxways::ctrlAWithTheChoiceOff()
{
    frmNotePad &doc = loaded("one\r\ntwo\r\n", QStringLiteral("Memo.txt"));
    ScriptedDesktop &desktop = *m_fixture->desktop;
    // A nullopt answer cancels the save dialog, so nothing is written. Exactly one save dialog
    // shows that Ctrl+A reached Save As.
    desktop.fileAnswers.enqueue(std::nullopt);
    doc.Text1->setSelStart(2);
    type(Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(desktop.fileDialogs.size(), 1);
    QVERIFY(desktop.fileDialogs[0].save);
    // A selection length of 0 shows that the text box's own select-all did not run.
    QCOMPARE(doc.Text1->SelLength(), 0);
    // Ctrl+W zooms out (from 14 to 12), as designed.
    QFont font = doc.Text1->font();
    font.setPointSize(14);
    doc.Text1->setFont(font);
    type(Qt::Key_W, Qt::ControlModifier);
    // Worked: 14 points goes to 12.
    QCOMPARE(doc.Text1->font().pointSize(), 12);
    QVERIFY(m_frame->OpenDocuments().contains(&doc));
}

void tst_linuxways::ctrlAWithTheChoiceOnSelectsAll()
{
    frmNotePad &doc = loaded("one\r\ntwo\r\nthree", QStringLiteral("Memo.txt"));
    chooseLinuxWays(doc);
    doc.Text1->setFocus();
    doc.Text1->setSelStart(5);
    type(Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(doc.Text1->SelStart(), 0);
    QCOMPARE(doc.Text1->SelLength(), doc.Text1->TextLength());
    type(Qt::Key_C, Qt::ControlModifier);
    // The file had CRLF breaks, but the copied text has plain LF breaks.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("one\ntwo\nthree"));
    // No dialog at all shows that Ctrl+A no longer opens Save As.
    QVERIFY(m_fixture->desktop->fileDialogs.isEmpty());
}

void tst_linuxways::saveAsAndCloseKeys()
{
    frmNotePad &doc = loaded("one\r\n", QStringLiteral("Memo.txt"));
    chooseLinuxWays(doc);
    doc.Text1->setFocus();
    ScriptedDesktop &desktop = *m_fixture->desktop;

    // Ctrl+Shift+S: Save As, offering the file's own path.
    const QString other = m_fixture->filePath(QStringLiteral("Other.txt"));
    // The answer is queued before the key press because the scripted desktop takes it from the
    // queue when the dialog is asked.
    desktop.fileAnswers.enqueue(other);
    type(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(desktop.fileDialogs.size(), 1);
    QVERIFY(desktop.fileDialogs[0].save);
    // The new file gets the document's bytes with CRLF kept, and the document now refers to the
    // new path.
    QCOMPARE(FrameFixture::readFile(other), QByteArray("one\r\n"));
    QCOMPARE(doc.FilePath(), other);

    // Ctrl+W on a changed document asks first, naming it by its path as it is; Cancel keeps it.
    QTest::keyClicks(doc.Text1, QStringLiteral("x"));
    desktop.messageAnswers.enqueue(MsgAnswer::Cancel);
    type(Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(desktop.messages.size(), 1);
    // The question names the path exactly as given, not uppercased as the designed title is.
    QCOMPARE(desktop.messages[0].text,
             QStringLiteral("[") + other + QStringLiteral("] 内のﾃｷｽﾄは変更されています。\r\n変更を保存しますか ?"));
    QVERIFY(m_frame->OpenDocuments().contains(&doc));
    // The QPointer becomes null when the window is deleted. QTRY_VERIFY then waits, in case the
    // deletion happens later.
    QPointer<frmNotePad> gone = &doc;
    desktop.messageAnswers.enqueue(MsgAnswer::No);
    type(Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(desktop.messages.size(), 2);
    QTRY_VERIFY(!gone);
    // Answering No closes the window without saving, so the file still holds the saved content
    // without the typed x.
    QCOMPARE(FrameFixture::readFile(other), QByteArray("one\r\n"));
}

void tst_linuxways::zoomKeys_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // A target of -1 means the window is expected to close rather than zoom.
    QTest::addColumn<int>("to");
    const int ctrl = int(Qt::ControlModifier);
    QTest::newRow("Ctrl+- out") << 14 << int(Qt::Key_Minus) << ctrl << 12;
    // Worked: a size of 13 stays 13, while 14 drops to 12.
    QTest::newRow("Ctrl+- stops at 13") << 13 << int(Qt::Key_Minus) << ctrl << 13;
    QTest::newRow("Ctrl++ up") << 9 << int(Qt::Key_Plus) << ctrl << 10;
    QTest::newRow("Ctrl+U up") << 10 << int(Qt::Key_U) << ctrl << 12;
    // Ctrl+W closes now: the size stays (the document is unchanged, nothing is asked).
    QTest::newRow("Ctrl+W no zoom") << 14 << int(Qt::Key_W) << ctrl << -1;
}

void tst_linuxways::zoomKeys()
{
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, to);
    frmNotePad &doc = focusedDocument();
    chooseLinuxWays(doc);
    doc.Text1->setFocus();
    QFont font = doc.Text1->font();
    font.setPointSize(from);
    doc.Text1->setFont(font);
    QPointer<frmNotePad> window = &doc;
    // The key and modifiers are stored as ints in the table and cast back to their Qt types here.
    type(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    if (to < 0) {
        QTRY_VERIFY(!window);
        return;
    }
    QCOMPARE(doc.Text1->font().pointSize(), to);
}

void tst_linuxways::titles()
{
    frmNotePad &doc = loaded("one\r\n", QStringLiteral("Memo.txt"));
    const QString path = doc.FilePath();
    // The designed title is the path in upper case, and the frame shows only its own name.
    QCOMPARE(doc.windowTitle(), path.toUpper());
    QCOMPARE(m_frame->windowTitle(), QStringLiteral("Veltrin Korvi"));
    // Changed: nothing marks it, as designed.
    QTest::keyClicks(doc.Text1, QStringLiteral("x"));
    // Lets any queued change handling run, so the check below is not passed merely because no
    // update has happened yet.
    QCoreApplication::processEvents();
    QCOMPARE(doc.windowTitle(), path.toUpper());

    chooseLinuxWays(doc);
    // With the choice on, the title is "*" plus the path as it is. Title() keeps the upper-case
    // designed form.
    QCOMPARE(doc.windowTitle(), QStringLiteral("*") + path);
    QCOMPARE(doc.Title(), path.toUpper());
    QVERIFY(!doc.IsUntitled());
    doc.Text1->setFocus();
    type(Qt::Key_S, Qt::ControlModifier);
    // The typed x went in at the start, so Ctrl+S writes "xone" and the mark goes away.
    QCOMPARE(FrameFixture::readFile(path), QByteArray("xone\r\n"));
    QCOMPARE(doc.windowTitle(), path);
    // Typing marks it again.
    QTest::keyClicks(doc.Text1, QStringLiteral("y"));
    QTRY_COMPARE(doc.windowTitle(), QStringLiteral("*") + path);
    // A file just opened is unchanged, though setting its text ran the change handler.
    frmNotePad &fresh = loaded("two\r\n", QStringLiteral("Second.txt"));
    QCoreApplication::processEvents();
    // Loading set the text and ran the change handler, yet the new document must still be
    // unmarked.
    QCOMPARE(fresh.windowTitle(), fresh.FilePath());
    // Reading a changed file again drops the mark.
    QTest::keyClicks(fresh.Text1, QStringLiteral("z"));
    QTRY_COMPARE(fresh.windowTitle(), QStringLiteral("*") + fresh.FilePath());
    m_fixture->desktop->messageAnswers.enqueue(MsgAnswer::No);
    // No answers the save-changes question, so the typed z is dropped and reading the file again
    // clears the mark.
    QVERIFY(ReopenCommand(*m_frame, fresh, TextEncoding::Cp932));
    QTRY_COMPARE(fresh.windowTitle(), fresh.FilePath());
    // Untitled documents keep their titles.
    m_frame->NewDocument();
    frmNotePad &untitled = *m_frame->ActiveDocument();
    // Untitled documents show 無題: and their slot number, with the choice on or off.
    QCOMPARE(untitled.windowTitle(), QStringLiteral("無題:%1").arg(untitled.Slot()));

    // Off again: the designed title, unmarked.
    chooseLinuxWays(untitled);
    QCOMPARE(doc.windowTitle(), path.toUpper());
    QCOMPARE(fresh.windowTitle(), fresh.FilePath().toUpper());
}

void tst_linuxways::frameTitleFollowsTheActiveDocument()
{
    frmNotePad &first = loaded("one\r\n", QStringLiteral("Memo.txt"));
    chooseLinuxWays(first);
    // The frame's title uses the file name only, not the full path, followed by the frame's name.
    QCOMPARE(m_frame->windowTitle(), QStringLiteral("Memo.txt - Veltrin Korvi"));
    m_frame->NewDocument();
    frmNotePad &untitled = *m_frame->ActiveDocument();
    QCOMPARE(m_frame->windowTitle(), QStringLiteral("無題:%1 - Veltrin Korvi").arg(untitled.Slot()));
    QTest::keyClicks(untitled.Text1, QStringLiteral("x"));
    // A changed active document adds "*" in the frame's title as well.
    QTRY_COMPARE(m_frame->windowTitle(), QStringLiteral("*無題:%1 - Veltrin Korvi").arg(untitled.Slot()));
    m_frame->MdiArea()->setActiveSubWindow(&first);
    QCOMPARE(m_frame->windowTitle(), QStringLiteral("Memo.txt - Veltrin Korvi"));
    // Saved under another name: the new name.
    m_fixture->desktop->fileAnswers.enqueue(m_fixture->filePath(QStringLiteral("Renamed.txt")));
    SaveAsCommand(*m_frame, first);
    // After Save As, the frame's title shows the new file name.
    QCOMPARE(m_frame->windowTitle(), QStringLiteral("Renamed.txt - Veltrin Korvi"));
    // No document: the frame's own title.
    m_fixture->desktop->messageAnswers.enqueue(MsgAnswer::No);
    for (frmNotePad *doc : m_frame->OpenDocuments())
        doc->close();
    QTRY_VERIFY(m_frame->OpenDocuments().isEmpty());
    // With no document open, the frame goes back to its bare title.
    QCOMPARE(m_frame->windowTitle(), QStringLiteral("Veltrin Korvi"));
}

void tst_linuxways::everyWindowAtOnceAndRemembered()
{
    frmNotePad &first = loaded("one\r\n", QStringLiteral("a.txt"));
    frmNotePad &second = loaded("two\r\n", QStringLiteral("b.txt"));
    // The choice made in the second window must apply to the first at once.
    chooseLinuxWays(second);
    for (frmNotePad *doc : {&first, &second}) {
        QVERIFY(doc->mnuOptionsLinuxWays->isChecked());
        QCOMPARE(doc->mnuEditSelectAll->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));
        QCOMPARE(doc->windowTitle(), doc->FilePath());
    }
    // The key works in the other window at once.
    m_frame->MdiArea()->setActiveSubWindow(&first);
    first.Text1->setFocus();
    type(Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(first.Text1->SelLength(), first.Text1->TextLength());
    // The choice is stored as Options/LinuxWays in the native user settings.
    QCOMPARE(QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Veltrin"), QStringLiteral("Veltrin"))
                 .value(QStringLiteral("Options/LinuxWays"))
                 .toBool(),
             true);

    // The restarted frame reads the stored choice. Its active document's Save As is already on
    // Ctrl+Shift+S, and the frame's title shows 無題 with no slot number.
    m_frame = &m_fixture->restart();
    QVERIFY(m_frame->Options().LinuxWays());
    QCOMPARE(m_frame->ActiveDocument()->mnuFileSaveAs->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    QCOMPARE(m_frame->windowTitle(), QStringLiteral("無題 - Veltrin Korvi"));
}

// QTEST_MAIN creates a QApplication, which the widgets, focus handling and clipboard need.
QTEST_MAIN(tst_linuxways)
#include "tst_linuxways.moc"
