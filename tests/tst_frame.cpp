/*
 * Qt Test cases that start the frame window through FrameFixture and check its behaviour. Each
 * case builds a fixture from layout bytes (two lines of left, width and height in twips: the
 * frame, then the palette) and phrase-file bytes. It starts the frame, then drives it with real
 * key and mouse events or direct calls. Message boxes are answered from fx.desktop->messageAnswers
 * and recorded in fx.desktop->messages, so a case enqueues one answer for each question it expects
 * before acting. The helpers in the unnamed namespace find documents by title, type into them,
 * catch Qt's ambiguous-shortcut warnings, and list every key the window currently answers to.
 */
#include "FrameFixture.h"

#include "desktop/Geometry.h"
#include "document/TextArea.h"
#include "document/OptionEntries.h"
#include "document/frmNotePad.h"
#include "frame/LayoutFile.h"
#include "frame/ToolbarButton.h"
#include "frame/listform.h"
#include "frame/picToolbar.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QScreen>
#include <QMenuBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>

namespace {

// Returns the first open document whose caption equals title, or null when none has it; tests use
// the null result to prove a window closed.
frmNotePad *documentTitled(frmVeltrin &frame, const QString &title)
{
    for (frmNotePad *doc : frame.OpenDocuments()) {
        if (doc->Title() == title)
            return doc;
    }
    return nullptr;
}

void type(frmNotePad *doc, const QString &text)
{
    // Sends real key clicks to the text box, so the text goes through the same edit path as typing
    // and marks the document changed.
    QTest::keyClicks(doc->Text1, text);
}

// Collects Qt's warnings while it lives.
class WarningCatcher {
public:
    // Starting a catcher clears what any earlier catcher collected, because every instance shares
    // the one static list.
    WarningCatcher()
    {
        caught().clear();
        // The handler is a captureless lambda, so it can reach only static storage; it keeps just
        // the warnings naming an ambiguous key, and every other message is dropped while the
        // catcher lives.
        m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
            if (type == QtWarningMsg && message.contains(QStringLiteral("Ambiguous")))
                caught() << message;
        });
    }
    // Puts back whichever handler was installed before, so Qt's normal output resumes when the
    // catcher goes out of scope.
    ~WarningCatcher() { qInstallMessageHandler(m_previous); }
    static QStringList &caught()
    {
        static QStringList list;
        return list;
    }
    // A reference to the shared static list, so tests can read the caught warnings as a member.
    QStringList &text = caught();

private:
    QtMessageHandler m_previous = nullptr;
};

// Every key a window answers to: the menu bar on show, with its submenus, and every action and
// shortcut object in the window that is not in a menu bar (the document windows' built-in menus).
QList<QPair<QKeySequence, QString>> claimedKeys(frmVeltrin &frame)
{
    QList<QPair<QKeySequence, QString>> claims;
    // Records one entry for every key sequence of an action, labelled with where it was found, its
    // object name and its caption, so a clash message can name both owners.
    auto claim = [&claims](const QAction *action, const QString &where) {
        // A disabled action claims no key: Qt passes over it (the frame's own F6 while a
        // document's menu bar holds the key).
        if (!action->isEnabled())
            return;
        for (const QKeySequence &key : action->shortcuts())
            claims << qMakePair(key, where + QLatin1Char('/') + action->objectName() + QLatin1Char(' ') + action->text());
    };
    // Actions of menu bars that are not shown must not count: each document has its own bar, and
    // only the active one is live.
    QList<const QAction *> inMenuBars;
    for (const QMenuBar *bar : frame.findChildren<QMenuBar *>()) {
        for (const QAction *action : bar->findChildren<QAction *>())
            inMenuBars << action;
    }
    // Only the menu bar the frame is showing contributes menu keys; its submenus' actions are
    // found because findChildren searches recursively.
    for (const QAction *action : frame.ShownMenuBar()->findChildren<QAction *>())
        claim(action, QStringLiteral("menu bar"));
    // Everything else in the window tree, such as the document windows' built-in system-menu
    // actions, is checked here, skipping anything already counted or belonging to any menu bar.
    for (const QAction *action : frame.findChildren<QAction *>()) {
        if (inMenuBars.contains(action))
            continue;
        // A key bound to a window and its children counts only for the window with the focus.
        if (action->shortcutContext() == Qt::WidgetWithChildrenShortcut) {
            // The action counts only if one of the widgets it is attached to contains the current
            // focus widget.
            const QList<QObject *> owners = action->associatedObjects();
            if (std::none_of(owners.begin(), owners.end(), [](QObject *o) {
                    auto *w = qobject_cast<QWidget *>(o);
                    return w && QApplication::focusWidget() && w->isAncestorOf(QApplication::focusWidget());
                }))
                continue;
        }
        claim(action, action->parent() ? action->parent()->objectName() : QString());
    }
    // QShortcut objects are counted whatever their context, and only by their first key.
    for (const QShortcut *shortcut : frame.findChildren<QShortcut *>())
        claims << qMakePair(shortcut->key(), QStringLiteral("shortcut"));
    return claims;
}

} // namespace

// Each private slot is one test case; a slot with a _data partner runs once for each row that the
// partner adds.
class TestFrame : public QObject {
    Q_OBJECT
private slots:
    void startupAppliesLayoutFile();
    void unusableLayoutFallsBackToDesign_data();
    void unusableLayoutFallsBackToDesign();
    void offScreenLayoutComesBackOnScreen();
    void missingPhraseFileGivesEmptyPalette();
    void phraseFileTooLargeIsSaid_data();
    void phraseFileTooLargeIsSaid();
    void paletteChoicePutsPhraseOnClipboard();
    void newDocumentsReuseClosedSlots();
    void closeQuestion_data();
    void closeQuestion();
    void frameCloseAsksEveryChangedDocument();
    void lastCloseHidesDocumentButtons();
    void documentExitWritesLayoutFrameExitDoesNot();
    void failedLayoutWriteIsReportedAndProgramEnds();
    void menuShortcutsWinOverTextBox_data();
    void menuShortcutsWinOverTextBox();
    void menuBarFollowsActiveDocument();
    void noKeyIsClaimedTwice();
    void ctrlF4AsksAboutChanges_data();
    void ctrlF4AsksAboutChanges();
    void frameMenuKeysOpenTheirMenus_data();
    void frameMenuKeysOpenTheirMenus();
    void altWithAnUnusedLetterTypesNothing_data();
    void altWithAnUnusedLetterTypesNothing();
    void everyWindowShowsTheApplicationIcon();
    void optionEntriesAreOneChoiceInEveryMenuBar_data();
    void optionEntriesAreOneChoiceInEveryMenuBar();
};

void TestFrame::startupAppliesLayoutFile()
{
    // The phrase bytes hold blank lines and a line with leading spaces; the palette is expected to
    // hold 2 items, with the blank lines skipped and "  def" kept with its spaces.
    FrameFixture fx(QByteArray("100,9000,7000\r\n9500,2000,6000\r\n"), QByteArray("\r\nabc\r\n\r\n  def\r\n"));
    frmVeltrin &frame = fx.start();

    QCOMPARE(frame.windowTitle(), QStringLiteral("Veltrin Korvi"));
    QCOMPARE(frame.frameGeometry().left(), TwipsToPixelsX(100));
    QCOMPARE(frame.frameGeometry().width(), TwipsToPixelsX(9000));
    QCOMPARE(frame.frameGeometry().height(), TwipsToPixelsY(7000));
    listform *palette = frame.Palette();
    QVERIFY(palette->isVisible());
    QCOMPARE(palette->frameGeometry().left(), TwipsToPixelsX(9500));
    QCOMPARE(palette->frameGeometry().width(), TwipsToPixelsX(2000));
    QCOMPARE(palette->frameGeometry().height(), TwipsToPixelsY(6000));
    // The list fills the palette less 100 twips of width and 350 of height: 2000 − 100 = 1900 and
    // 6000 − 350 = 5650.
    QCOMPARE(palette->List1->geometry(), QRect(0, 0, TwipsToPixelsX(1900), TwipsToPixelsY(5650)));
    QCOMPARE(palette->List1->count(), 2);
    QCOMPARE(palette->List1->item(1)->text(), QStringLiteral("  def"));

    // Start-up opens exactly one document, tagged "1", at the top-left of the MDI area.
    const QList<frmNotePad *> docs = frame.OpenDocuments();
    QCOMPARE(docs.size(), 1);
    frmNotePad *first = docs.first();
    QCOMPARE(first->Title(), QStringLiteral("無題"));
    QCOMPARE(first->Tag(), QStringLiteral("1"));
    QCOMPARE(first->pos(), QPoint(0, 0));
    // The document's size is the frame's less 300 twips across and 1200 down, here 8700 by 5800.
    QCOMPARE(first->width(), TwipsToPixelsX(9000 - 300));
    QCOMPARE(first->height(), TwipsToPixelsY(7000 - 1200));
    QCOMPARE(frame.ActiveDocument(), first);
    QCOMPARE(frame.State().Registry.DocumentStates(1).Changed, kFalse);
    QCOMPARE(frame.State().Search.FindDirection, qint16(1));
    QVERIFY(frame.Toolbar()->isVisible());
    QVERIFY(frame.Toolbar()->imgFileNewButton->isVisible());
    // Start-up makes the fixture's folder the current directory; canonicalPath resolves links so
    // that the comparison holds.
    QCOMPARE(QDir::currentPath(), QDir(fx.dirPath()).canonicalPath());
}

void TestFrame::unusableLayoutFallsBackToDesign_data()
{
    QTest::addColumn<QByteArray>("layout");
    QTest::addColumn<bool>("present");
    // present false means no layout file at all; the other rows write a file that exists but
    // cannot be used.
    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("too few numbers") << QByteArray("100,9000\r\n") << true;
    QTest::newRow("words") << QByteArray("left,width,height\r\n1,2,3\r\n") << true;
    // 99999 does not fit a signed 16-bit value (at most 32767), so the whole layout is rejected
    // even though the other five numbers are fine.
    QTest::newRow("out of 16-bit range") << QByteArray("100,9000,7000\r\n9500,99999,6000\r\n") << true;
}

void TestFrame::unusableLayoutFallsBackToDesign()
{
    QFETCH(QByteArray, layout);
    QFETCH(bool, present);
    // Only one phrase line, so the count of 1 shows that the phrase file is still read when the
    // layout falls back.
    FrameFixture fx(layout, QByteArray("abc\r\n"), present);
    frmVeltrin &frame = fx.start();
    // Both windows must take the design widths; one bad number anywhere rejects the file as a
    // whole rather than line by line.
    const Layout design = Layout::Design();
    QCOMPARE(frame.frameGeometry().width(), TwipsToPixelsX(design.frame.width));
    QCOMPARE(frame.Palette()->frameGeometry().width(), TwipsToPixelsX(design.palette.width));
    QCOMPARE(frame.OpenDocuments().size(), 1);
    QCOMPARE(frame.Palette()->List1->count(), 1);
}

void TestFrame::offScreenLayoutComesBackOnScreen()
{
    // As after unplugging the monitor on the right: both windows lie beyond every screen.
    FrameFixture fx(QByteArray("-30000,9000,7000\r\n30000,2000,6000\r\n"));
    frmVeltrin &frame = fx.start();
    const QRect screen = frame.screen()->geometry();
    for (QWidget *window : {static_cast<QWidget *>(&frame), static_cast<QWidget *>(frame.Palette())}) {
        QVERIFY2(screen.contains(window->frameGeometry()), window->objectName().toLatin1());
    }
    // Bringing the windows back keeps their sizes and moves only their positions.
    QCOMPARE(frame.frameGeometry().size(), QSize(TwipsToPixelsX(9000), TwipsToPixelsY(7000)));
    QCOMPARE(frame.Palette()->frameGeometry().size(), QSize(TwipsToPixelsX(2000), TwipsToPixelsY(6000)));
    // The frame comes back to the screen's left edge and the palette to its right edge.
    QCOMPARE(frame.frameGeometry().left(), screen.left());
    QCOMPARE(frame.Palette()->frameGeometry().right(), screen.right());
}

void TestFrame::missingPhraseFileGivesEmptyPalette()
{
    // The last argument leaves out the phrase file, while the layout file is present and valid.
    FrameFixture fx(QByteArray("100,9000,7000\r\n9500,2000,6000\r\n"), QByteArray(), true, false);
    frmVeltrin &frame = fx.start();
    QCOMPARE(frame.Palette()->List1->count(), 0);
    QCOMPARE(frame.OpenDocuments().size(), 1);
}

// A phrase file up to 4 MiB fills the palette; a larger one leaves it empty, and the start says
// so, naming the file, instead of showing an empty palette without a word.
void TestFrame::phraseFileTooLargeIsSaid_data()
{
    QTest::addColumn<int>("extra"); // bytes beyond 4 MiB
    QTest::addColumn<int>("phrases");
    QTest::newRow("exactly 4 MiB") << 0 << 4096;
    QTest::newRow("one byte more") << 1 << 0;
    QTest::newRow("a line more") << 1024 << 0;
}

void TestFrame::phraseFileTooLargeIsSaid()
{
    QFETCH(int, extra);
    QFETCH(int, phrases);
    // Lines of 1,024 bytes with their CR LF.
    const QByteArray line = QByteArray(1022, 'a') + "\r\n";
    // 4096 lines of 1024 bytes give 4,194,304 bytes, exactly the limit.
    QByteArray content = line.repeated(4096);
    QCOMPARE(content.size(), 4 * 1024 * 1024);
    // extra is split into whole lines plus loose bytes: 1 gives no line and one 'b', while 1024
    // gives one more line and no loose bytes.
    content += line.repeated(extra / line.size()) + QByteArray(extra % line.size(), 'b');
    FrameFixture fx(QByteArray("100,9000,7000\r\n9500,2000,6000\r\n"), content);
    frmVeltrin &frame = fx.start();
    QCOMPARE(frame.Palette()->List1->count(), phrases);
    QCOMPARE(frame.OpenDocuments().size(), 1);
    if (phrases > 0) {
        // A file within the limit fills the palette without any message.
        QVERIFY(fx.desktop->messages.isEmpty());
        return;
    }
    QCOMPARE(fx.desktop->messages.size(), 1);
    const auto &message = fx.desktop->messages.first();
    QCOMPARE(message.style, MsgStyle::Warning);
    // The warning names the phrase file by its full path with native separators, and gives the 4
    // MB reason.
    QVERIFY2(message.text.contains(QDir::toNativeSeparators(fx.filePath(QStringLiteral("settei.txt")))), qPrintable(message.text));
    QVERIFY(message.text.contains(QStringLiteral("4 MB より大きいため")));
}

void TestFrame::paletteChoicePutsPhraseOnClipboard()
{
    FrameFixture fx(QByteArray("100,9000,7000\r\n9500,2000,6000\r\n"), QByteArray("first\r\nsecond\r\n"));
    frmVeltrin &frame = fx.start();
    QListWidget *list = frame.Palette()->List1;
    // Starting from an empty clipboard lets the next check show that a phrase was not copied.
    QGuiApplication::clipboard()->clear();
    // Taking the focus chooses nothing.
    frame.Palette()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frame.Palette()));
    list->setFocus();
    QApplication::processEvents();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());

    // By mouse.
    const QRect second = list->visualItemRect(list->item(1));
    // Clicking the second item makes it current and copies its text.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("second"));
    // By arrow key.
    list->setFocus();
    // Up moves the current item from the second to the first, and moving the selection with keys
    // copies too.
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("first"));
    // Clicking the chosen phrase again puts it back after the clipboard changed.
    QGuiApplication::clipboard()->setText(QStringLiteral("other"));
    // Clicking the item that is already current still copies, so a phrase can be put back after
    // the clipboard was overwritten.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("first"));
}

void TestFrame::newDocumentsReuseClosedSlots()
{
    FrameFixture fx;
    frmVeltrin &frame = fx.start();
    frame.NewDocument();
    frame.NewDocument();
    QStringList titles;
    for (frmNotePad *doc : frame.OpenDocuments())
        titles << doc->Title();
    // The first slot keeps the bare caption, and later slots add their slot number after a colon.
    QCOMPARE(titles, (QStringList{QStringLiteral("無題"), QStringLiteral("無題:2"), QStringLiteral("無題:3")}));
    QCOMPARE(frame.ActiveDocument()->Title(), QStringLiteral("無題:3"));

    // Slot 2 is left changed on closing: its next document must start clean.
    frmNotePad *second = documentTitled(frame, QStringLiteral("無題:2"));
    type(second, QStringLiteral("gone"));
    // One No is queued for the single save question that closing the changed document raises.
    fx.desktop->messageAnswers.enqueue(MsgAnswer::No);
    QVERIFY(second->close());
    QCOMPARE(frame.State().Registry.DocumentStates(2).Closed, kTrue);

    // The freed slot 2 is taken before a new slot 4, and it gets a new window object.
    frame.NewDocument();
    frmNotePad *reused = frame.ActiveDocument();
    QCOMPARE(reused->Title(), QStringLiteral("無題:2"));
    QCOMPARE(reused->Tag(), QStringLiteral("2"));
    QVERIFY(reused != second);
    QCOMPARE(reused->Text1->Text(), QString());
    QCOMPARE(reused->pos(), QPoint(0, 0));
    QCOMPARE(frame.State().Registry.DocumentStates(2).Changed, kFalse);
    // The reused document starts unchanged, so closing it must raise no question: the message
    // count stays the same.
    const int asked = fx.desktop->messages.size();
    QVERIFY(reused->close());
    QCOMPARE(fx.desktop->messages.size(), asked);
    QVERIFY(fx.desktop->unexpected.isEmpty());
}

void TestFrame::closeQuestion_data()
{
    // answer is a MsgAnswer value, stored as int for the data table.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::newRow("No closes without saving") << MsgAnswer::No << true;
    QTest::newRow("Cancel keeps the window") << MsgAnswer::Cancel << false;
}

void TestFrame::closeQuestion()
{
    QFETCH(int, answer);
    QFETCH(bool, closes);
    FrameFixture fx;
    frmVeltrin &frame = fx.start();
    frame.NewDocument();
    frmNotePad *doc = frame.ActiveDocument();
    type(doc, QStringLiteral("x"));
    // Slot 2 is the new document; typing into it sets that slot's Changed flag.
    QCOMPARE(frame.State().Registry.DocumentStates(2).Changed, kTrue);

    fx.desktop->messageAnswers.enqueue(answer);
    QCOMPARE(doc->close(), closes);
    QCOMPARE(fx.desktop->messages.size(), 1);
    const auto &asked = fx.desktop->messages.first();
    // The question names the document in brackets and offers Yes, No and Cancel.
    QCOMPARE(asked.text, QStringLiteral("[無題:2] 内のﾃｷｽﾄは変更されています。\r\n変更を保存しますか ?"));
    QCOMPARE(asked.style, MsgStyle::YesNoCancelWarning);
    QCOMPARE(asked.title, QStringLiteral("Veltrin Korvi"));
    QCOMPARE(frame.State().Registry.DocumentStates(2).Closed, closes ? kTrue : kFalse);
    // After Cancel the typed text and the window are left as they were.
    if (!closes) {
        QCOMPARE(doc->Text1->Text(), QStringLiteral("x"));
        QVERIFY(doc->isVisible());
    }
}

void TestFrame::frameCloseAsksEveryChangedDocument()
{
    FrameFixture fx;
    // The default fixture writes the same layout file that is compared below, so an unchanged file
    // proves nothing was written.
    const QString layoutPath = fx.filePath(QStringLiteral("pset.txt"));
    frmVeltrin &frame = fx.start();
    type(frame.ActiveDocument(), QStringLiteral("one"));
    frame.NewDocument();
    frame.NewDocument();
    type(frame.ActiveDocument(), QStringLiteral("three"));

    // No for the first, Cancel for the second: everything stays.
    fx.desktop->messageAnswers << MsgAnswer::No << MsgAnswer::Cancel;
    QVERIFY(!frame.close());
    QCOMPARE(fx.desktop->messages.size(), 2);
    QVERIFY(fx.desktop->messages[0].text.startsWith(QStringLiteral("[無題]")));
    QVERIFY(fx.desktop->messages[1].text.startsWith(QStringLiteral("[無題:3]")));
    // Cancel on the second question aborts the whole close, and even the document answered No
    // stays open.
    QCOMPARE(frame.OpenDocuments().size(), 3);
    QVERIFY(!frame.ProgramEnded());
    QVERIFY(frame.Palette()->isVisible());
    QCOMPARE(FrameFixture::readFile(layoutPath), QByteArray("100,9000,7000\r\n9500,2000,6000\r\n"));

    // No to both: the unchanged one is not asked, the layout is written and the program ends.
    fx.desktop->messageAnswers << MsgAnswer::No << MsgAnswer::No;
    QSignalSpy ended(&frame, &frmVeltrin::programEnded);
    QVERIFY(frame.close());
    QCOMPARE(fx.desktop->messages.size(), 4);
    QCOMPARE(ended.count(), 1);
    QVERIFY(frame.OpenDocuments().isEmpty());
    QVERIFY(!frame.Palette()->isVisible());
    const auto written = ReadLayoutFile(layoutPath);
    QVERIFY(written);
    // The written layout is the frame's current pixel geometry in twips, rounded half to even, so
    // a rerun reads back the same numbers.
    QCOMPARE(written->frame.width, RoundHalfEven(PixelsToTwipsX(frame.frameGeometry().width())));
    QCOMPARE(written->palette.height, RoundHalfEven(PixelsToTwipsY(frame.Palette()->frameGeometry().height())));
}

void TestFrame::lastCloseHidesDocumentButtons()
{
    FrameFixture fx;
    frmVeltrin &frame = fx.start();
    picToolbar *bar = frame.Toolbar();
    QVERIFY(frame.ActiveDocument()->close());
    QVERIFY(frame.OpenDocuments().isEmpty());
    // With no document open, the document buttons hide and only Open stays.
    QVERIFY(!bar->imgFileNewButton->isVisible());
    QVERIFY(!bar->imgCutButton->isVisible());
    QVERIFY(!bar->imgCopyButton->isVisible());
    QVERIFY(!bar->imgPasteButton->isVisible());
    QVERIFY(bar->imgFileOpenButton->isVisible());
    QCOMPARE(frame.State().DocumentButtonsHidden, kTrue);
    // The frame's own menu bar takes over once no document is left.
    QCOMPARE(frame.ShownMenuBar(), frame.FrameMenuBar());

    // New brings the buttons back but leaves the flag for Open to clear.
    frame.mnuFileNew->trigger();
    // A document made from the frame's New takes the caption 無題:1, not the bare 無題 given at
    // start-up.
    QCOMPARE(frame.ActiveDocument()->Title(), QStringLiteral("無題:1"));
    QVERIFY(bar->imgCutButton->isVisible());
    QCOMPARE(frame.State().DocumentButtonsHidden, kTrue);
    QCOMPARE(frame.ShownMenuBar(), frame.ActiveDocument()->MenuBar());
}

void TestFrame::documentExitWritesLayoutFrameExitDoesNot()
{
    const QByteArray original("100,9000,7000\r\n9500,2000,6000\r\n");
    {
        FrameFixture fx(original);
        frmVeltrin &frame = fx.start();
        // 1440 twips are moved to pixels and then measured back, so the expected left is the same
        // round trip rounded half to even.
        frame.move(TwipsToPixelsX(1440), frame.y());
        // Exit from a document's menu ends the program and writes the layout.
        frame.ActiveDocument()->mnuFileExit->trigger();
        QVERIFY(frame.ProgramEnded());
        const auto written = ReadLayoutFile(fx.filePath(QStringLiteral("pset.txt")));
        QVERIFY(written);
        QCOMPARE(written->frame.left, RoundHalfEven(PixelsToTwipsX(TwipsToPixelsX(1440))));
        // The next start-up takes up the new place.
        frmVeltrin &again = fx.restart();
        QCOMPARE(again.frameGeometry().left(), TwipsToPixelsX(written->frame.left));
    }
    {
        FrameFixture fx(original);
        frmVeltrin &frame = fx.start();
        // With the only document closed, the frame's own Exit runs instead.
        QVERIFY(frame.ActiveDocument()->close());
        frame.move(TwipsToPixelsX(2000), frame.y());
        frame.mnuFileExit->trigger();
        QVERIFY(frame.ProgramEnded());
        QVERIFY(!frame.isVisible());
        // The frame's Exit hides the window but leaves the layout file byte for byte as it was.
        QCOMPARE(FrameFixture::readFile(fx.filePath(QStringLiteral("pset.txt"))), original);
    }
}

void TestFrame::failedLayoutWriteIsReportedAndProgramEnds()
{
    // A folder named pset.txt can be neither read nor replaced.
    FrameFixture fx(QByteArray(), QByteArray("abc\r\n"), false);
    QVERIFY(QDir(fx.dirPath()).mkdir(QStringLiteral("pset.txt")));
    frmVeltrin &frame = fx.start();
    QVERIFY(frame.close());
    QCOMPARE(fx.desktop->messages.size(), 1);
    QCOMPARE(fx.desktop->messages.first().style, MsgStyle::Warning);
    // This warning's title is "Veltrin", not the "Veltrin Korvi" of the save questions.
    QCOMPARE(fx.desktop->messages.first().title, QStringLiteral("Veltrin"));
    QVERIFY(!fx.desktop->messages.first().text.isEmpty());
    // A failed write is reported once and still ends the program.
    QVERIFY(frame.ProgramEnded());
}

void TestFrame::menuShortcutsWinOverTextBox_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("entry");
    // Ctrl+A belongs to Save As here, so the text box's own select-all must not run.
    QTest::newRow("Ctrl+A is Save As") << int(Qt::Key_A) << int(Qt::ControlModifier) << QStringLiteral("mnuFileSaveAs");
    QTest::newRow("Del is the Delete entry") << int(Qt::Key_Delete) << int(Qt::NoModifier) << QStringLiteral("mnuEditDelete");
    QTest::newRow("Ctrl+X") << int(Qt::Key_X) << int(Qt::ControlModifier) << QStringLiteral("mnuEditCut");
    QTest::newRow("Ctrl+C") << int(Qt::Key_C) << int(Qt::ControlModifier) << QStringLiteral("mnuEditCopy");
    QTest::newRow("Ctrl+V") << int(Qt::Key_V) << int(Qt::ControlModifier) << QStringLiteral("mnuEditPaste");
    QTest::newRow("Ctrl+S") << int(Qt::Key_S) << int(Qt::ControlModifier) << QStringLiteral("mnuFileSave");
    QTest::newRow("Ctrl+N") << int(Qt::Key_N) << int(Qt::ControlModifier) << QStringLiteral("mnuFileNew");
    QTest::newRow("Ctrl+O") << int(Qt::Key_O) << int(Qt::ControlModifier) << QStringLiteral("mnuFileOpen");
    QTest::newRow("Ctrl+P") << int(Qt::Key_P) << int(Qt::ControlModifier) << QStringLiteral("pri");
    QTest::newRow("Ctrl+F") << int(Qt::Key_F) << int(Qt::ControlModifier) << QStringLiteral("mnuSearchFind");
    QTest::newRow("F3") << int(Qt::Key_F3) << int(Qt::NoModifier) << QStringLiteral("mnuSearchFindNext");
    QTest::newRow("Ctrl+U zooms up") << int(Qt::Key_U) << int(Qt::ControlModifier) << QStringLiteral("zup");
    QTest::newRow("Ctrl+W zooms out") << int(Qt::Key_W) << int(Qt::ControlModifier) << QStringLiteral("zwide");
}

void TestFrame::menuShortcutsWinOverTextBox()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, entry);
    FrameFixture fx;
    frmVeltrin &frame = fx.start();
    frame.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    frmNotePad *doc = frame.ActiveDocument();
    doc->Text1->setText(QStringLiteral("abc"));
    // The caret sits after the first character with nothing selected, so any select-all or similar
    // handling by the text box would show as a selection.
    doc->Text1->setSelStart(1);
    doc->Text1->setFocus();

    QAction *action = doc->MenuBar()->findChild<QAction *>(entry);
    QVERIFY(action);
    QSignalSpy triggered(action, &QAction::triggered);
    // A key with two owners runs neither, and Qt only says so on stderr.
    WarningCatcher warnings;
    // The spy proves the entry ran once, and the catcher proves Qt did not refuse the key as
    // ambiguous.
    QTest::keyClick(doc->Text1, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(triggered.count(), 1);
    QVERIFY2(warnings.text.isEmpty(), qPrintable(warnings.text.join(QLatin1Char('\n'))));
    // The text box did not act on the key itself (Ctrl+A would have selected everything).
    QCOMPARE(doc->Text1->SelLength(), 0);
    // The entries fired here may record prompts no answer was queued for; this case checks only
    // where the key goes, so that record is emptied.
    fx.desktop->unexpected.clear();
}

void TestFrame::menuBarFollowsActiveDocument()
{
    FrameFixture fx;
    frmVeltrin &frame = fx.start();
    frmNotePad *first = frame.ActiveDocument();
    QCOMPARE(frame.ShownMenuBar(), first->MenuBar());
    frame.NewDocument();
    frmNotePad *second = frame.ActiveDocument();
    QCOMPARE(frame.ShownMenuBar(), second->MenuBar());
    // Activating a subwindow directly must swap the shown bar without any key or click.
    frame.MdiArea()->setActiveSubWindow(first);
    QCOMPARE(frame.ShownMenuBar(), first->MenuBar());
    QVERIFY(first->close());
    // Closing the active document hands the bar to the one still open, and closing the last brings
    // back the frame's bar.
    QCOMPARE(frame.ShownMenuBar(), second->MenuBar());
    QVERIFY(second->close());
    QCOMPARE(frame.ShownMenuBar(), frame.FrameMenuBar());
}

void TestFrame::noKeyIsClaimedTwice()
{
    FrameFixture fx;
    frmVeltrin &frame = fx.start();
    frame.NewDocument();
    frame.NewDocument();
    frame.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    // The middle document, 無題:2, is made active and focused, so the keys bound to that window and
    // its children count for it alone.
    frame.MdiArea()->setActiveSubWindow(frame.OpenDocuments().at(1));
    frame.ActiveDocument()->Text1->setFocus();
    QMap<QKeySequence, QStringList> owners;
    for (const auto &claim : claimedKeys(frame))
        owners[claim.first] << claim.second;
    // Ctrl+W must appear at least once, which proves the scan reached the document menu bar's
    // keys.
    QVERIFY(owners.contains(QKeySequence(Qt::CTRL | Qt::Key_W)));
    // Each key may have one owner; a failing key is printed with the owners that share it.
    for (auto it = owners.cbegin(); it != owners.cend(); ++it)
        QVERIFY2(it.value().size() == 1, qPrintable(it.key().toString() + QStringLiteral(": ") + it.value().join(QStringLiteral(", "))));
    // The built-in window menu keeps its entries, and the key left on its Close closes the
    // window with the focus, and only that one.
    QVERIFY(frame.ActiveDocument()->systemMenu()->actions().size() >= 5);
    frmNotePad *focused = frame.ActiveDocument();
    QCOMPARE(focused->Title(), QStringLiteral("無題:2"));
    WarningCatcher warnings;
    // Ctrl+F4 reaches the focused window's system-menu Close; closing can finish after the event
    // returns, so the count is awaited with QTRY.
    QTest::keyClick(focused->Text1, Qt::Key_F4, Qt::ControlModifier);
    QVERIFY2(warnings.text.isEmpty(), qPrintable(warnings.text.join(QLatin1Char('\n'))));
    QTRY_COMPARE(frame.OpenDocuments().size(), 2);
    QVERIFY(!documentTitled(frame, QStringLiteral("無題:2")));
}

// Ctrl+F4 closes the active document as 閉じる does: a changed one asks first, and Cancel keeps it.
void TestFrame::ctrlF4AsksAboutChanges_data()
{
    QTest::addColumn<bool>("typed");
    // -1 means nothing is enqueued, so an unexpected question would find no answer.
    QTest::addColumn<int>("answer"); // to the close question; -1 when none is asked
    QTest::addColumn<bool>("closes");
    QTest::newRow("unchanged") << false << -1 << true;
    QTest::newRow("changed, No") << true << int(MsgAnswer::No) << true;
    QTest::newRow("changed, Cancel") << true << int(MsgAnswer::Cancel) << false;
}

void TestFrame::ctrlF4AsksAboutChanges()
{
    QFETCH(bool, typed);
    QFETCH(int, answer);
    QFETCH(bool, closes);
    FrameFixture fx;
    frmVeltrin &frame = fx.start();
    // The new document 無題:2 is the one Ctrl+F4 targets, with the start-up 無題 kept as a bystander.
    frame.NewDocument();
    frame.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    frmNotePad *document = frame.ActiveDocument();
    document->Text1->setFocus();
    if (typed)
        QTest::keyClicks(document->Text1, QStringLiteral("abc"));
    if (answer >= 0)
        fx.desktop->messageAnswers.enqueue(answer);
    QTest::keyClick(document->Text1, Qt::Key_F4, Qt::ControlModifier);
    // Only a changed document asks, and with the same wording as the close question.
    QCOMPARE(fx.desktop->messages.size(), answer >= 0 ? 1 : 0);
    if (answer >= 0)
        QCOMPARE(fx.desktop->messages[0].text, QStringLiteral("[無題:2] 内のﾃｷｽﾄは変更されています。\r\n変更を保存しますか ?"));
    QTRY_COMPARE(frame.OpenDocuments().size(), closes ? 1 : 2);
    QCOMPARE(documentTitled(frame, QStringLiteral("無題:2")) != nullptr, !closes);
    // The other document is untouched either way, and 閉じる keeps its caption.
    QVERIFY(documentTitled(frame, QStringLiteral("無題")));
    // Whatever remains active still shows the Close entry with its own caption.
    QCOMPARE(frame.ActiveDocument()->mnuFileClose->text(), QStringLiteral("閉じる"));
}

void TestFrame::frameMenuKeysOpenTheirMenus_data()
{
    QTest::addColumn<bool>("onDocument");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("menu");
    // Frame rows close the only document first, so the frame's bar is the one shown and its Alt
    // keys are live.
    QTest::newRow("frame Alt+F") << false << int(Qt::Key_F) << QStringLiteral("mnuFile");
    QTest::newRow("frame Alt+O") << false << int(Qt::Key_O) << QStringLiteral("mnuOptions");
    QTest::newRow("document Alt+F") << true << int(Qt::Key_F) << QStringLiteral("mnuFile");
    QTest::newRow("document Alt+E") << true << int(Qt::Key_E) << QStringLiteral("mnuEdit");
    QTest::newRow("document Alt+S") << true << int(Qt::Key_S) << QStringLiteral("mnuSearch");
    QTest::newRow("document Alt+W") << true << int(Qt::Key_W) << QStringLiteral("mnuWindow");
}

void TestFrame::frameMenuKeysOpenTheirMenus()
{
    QFETCH(bool, onDocument);
    QFETCH(int, key);
    QFETCH(QString, menu);
    FrameFixture fx;
    frmVeltrin &frame = fx.start();
    if (!onDocument)
        QVERIFY(frame.ActiveDocument()->close());
    QMenuBar *bar = onDocument ? frame.ActiveDocument()->MenuBar() : frame.FrameMenuBar();
    QCOMPARE(frame.ShownMenuBar(), bar);
    frame.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    QMenu *opened = bar->findChild<QMenu *>(menu);
    QVERIFY(opened);
    WarningCatcher warnings;
    // Document keys go to the focused text box, and frame keys to the frame itself.
    QWidget *target = onDocument ? static_cast<QWidget *>(frame.ActiveDocument()->Text1) : &frame;
    QTest::keyClick(target, Qt::Key(key), Qt::AltModifier);
    QTRY_VERIFY(opened->isVisible());
    QVERIFY(warnings.text.isEmpty());
    opened->hide();
    // The Alt letter opened a menu and typed nothing into the text box.
    if (onDocument)
        QCOMPARE(frame.ActiveDocument()->Text1->Text(), QString());
}

void TestFrame::altWithAnUnusedLetterTypesNothing_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("typed");
    // Alt+O opens a menu only in the frame's bar, so on a document it must fall through and still
    // type nothing.
    QTest::newRow("Alt+O (no menu of the document uses it)") << int(Qt::Key_O) << int(Qt::AltModifier) << QStringLiteral("o") << QString();
    QTest::newRow("Alt+Shift+Q") << int(Qt::Key_Q) << int(Qt::AltModifier | Qt::ShiftModifier) << QStringLiteral("Q") << QString();
    QTest::newRow("Meta+K") << int(Qt::Key_K) << int(Qt::MetaModifier) << QStringLiteral("k") << QString();
    QTest::newRow("plain o") << int(Qt::Key_O) << int(Qt::NoModifier) << QStringLiteral("o") << QStringLiteral("o");
    QTest::newRow("Shift+O") << int(Qt::Key_O) << int(Qt::ShiftModifier) << QStringLiteral("O") << QStringLiteral("O");
    // AltGr on X11 comes with no modifier of its own, or as the group switch.
    QTest::newRow("AltGr+Q as @") << int(Qt::Key_At) << int(Qt::GroupSwitchModifier) << QStringLiteral("@") << QStringLiteral("@");
    // Keyboard layouts that give AltGr as Ctrl+Alt.
    QTest::newRow("Ctrl+Alt+E as euro") << int(Qt::Key_E) << int(Qt::ControlModifier | Qt::AltModifier) << QStringLiteral("€")
                                        << QStringLiteral("€");
    // Input-method text comes with no known key code; only its text decides what is typed.
    QTest::newRow("wave dash from an input method") << int(Qt::Key_unknown) << int(Qt::NoModifier) << QStringLiteral("〜")
                                                    << QStringLiteral("〜");
}

void TestFrame::altWithAnUnusedLetterTypesNothing()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(QString, typed);
    FrameFixture fx;
    frmVeltrin &frame = fx.start();
    frame.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    frmNotePad *doc = frame.ActiveDocument();
    doc->Text1->setFocus();
    // sendKeyEvent passes the text explicitly, so the event carries exactly the character a
    // keyboard layout would give.
    QTest::sendKeyEvent(QTest::Click, doc->Text1, Qt::Key(key), text, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(doc->Text1->Text(), typed);
    // The Changed flag follows the text: it is set only when something was typed.
    QCOMPARE(frame.State().Registry.DocumentStates(1).Changed, typed.isEmpty() ? kFalse : kTrue);
}

void TestFrame::everyWindowShowsTheApplicationIcon()
{
    FrameFixture fx;
    frmVeltrin &frame = fx.start();
    frame.NewDocument();
    // The reference image is read from the resources; a null image would make every comparison
    // meaningless, so it is checked first.
    const QImage ours(QStringLiteral(":/icons/veltrin-korvi-16.png"));
    QVERIFY(!ours.isNull());
    auto isOurs = [&ours](const QIcon &icon) {
        // Both images are brought to the same pixel format so that the equality compares pixels,
        // not storage layout.
        return icon.pixmap(16, 16).toImage().convertToFormat(ours.format()) == ours;
    };
    QVERIFY(isOurs(frame.windowIcon()));
    QVERIFY(isOurs(frame.Palette()->windowIcon()));
    for (frmNotePad *doc : frame.OpenDocuments())
        QVERIFY(isOurs(doc->windowIcon()));
    // The application icon must provide each listed size, so that every place that shows it gets a
    // matching size.
    const QList<QSize> sizes = frame.windowIcon().availableSizes();
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));

    // The Find dialog, opened with its key.
    frame.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    bool findHasIcon = false;
    // The script runs on the dialog once it is shown and captures its icon.
    fx.desktop->dialogScripts.enqueue([&](QDialog &dialog) { findHasIcon = isOurs(dialog.windowIcon()); });
    QTest::keyClick(frame.ActiveDocument()->Text1, Qt::Key_F, Qt::ControlModifier);
    // Ctrl+F shows exactly one dialog, recorded under its caption 文字列の検索.
    QCOMPARE(fx.desktop->dialogsShown, QStringList{QStringLiteral("文字列の検索")});
    QVERIFY(findHasIcon);
}

// Each on/off entry of ｵﾌﾟｼｮﾝ stands in the frame's menu bar and in every document's, with one
// caption and name, and is one choice: chosen in any bar, every bar shows it at once.
void TestFrame::optionEntriesAreOneChoiceInEveryMenuBar_data()
{
    QTest::addColumn<int>("row");
    // Rows are indexes into kOptionEntries, named by each entry's name; entries placed in search
    // are left out.
    for (size_t i = 0; i < kOptionEntries.size(); ++i) {
        if (kOptionEntries[i].place != OptionEntry::Place::Search) // those are in 検索, tested with search
            QTest::newRow(kOptionEntries[i].name) << static_cast<int>(i);
    }
}

void TestFrame::optionEntriesAreOneChoiceInEveryMenuBar()
{
    QFETCH(int, row);
    const OptionEntry &entry = kOptionEntries[static_cast<size_t>(row)];
    FrameFixture fx;
    frmVeltrin &frame = fx.start();
    frmNotePad *first = frame.ActiveDocument();
    QVERIFY(first);
    const QString name = QString::fromLatin1(entry.name);
    auto entryIn = [&name](QMenuBar *bar) { return bar->findChild<QAction *>(name); };
    QAction *inFrame = entryIn(frame.FrameMenuBar());
    QAction *inFirst = entryIn(first->MenuBar());
    // The frame and the document each hold their own action object under the same name.
    QVERIFY(inFrame && inFirst && inFrame != inFirst);
    for (QAction *action : {inFrame, inFirst}) {
        QCOMPARE(action->text(), QString::fromUtf16(entry.caption));
        QVERIFY(action->isCheckable());
    }
    // The starting state comes from the frame, and both actions must agree with it before anything
    // is toggled.
    const bool before = frame.OptionChecked(entry.choice);
    QCOMPARE(inFrame->isChecked(), before);
    QCOMPARE(inFirst->isChecked(), before);

    // Toggling in a document's bar changes the shared choice, and a document made afterwards
    // starts with the new state.
    inFirst->trigger();
    QCOMPARE(frame.OptionChecked(entry.choice), !before);
    frmNotePad *second = frame.NewDocument();
    QAction *inSecond = entryIn(second->MenuBar());
    QVERIFY(inSecond);
    for (QAction *action : {inFrame, inFirst, inSecond})
        QCOMPARE(action->isChecked(), !before);

    // Toggling from the frame's bar flips the choice back, and all three actions follow at once.
    inFrame->trigger();
    QCOMPARE(frame.OptionChecked(entry.choice), before);
    for (QAction *action : {inFrame, inFirst, inSecond})
        QCOMPARE(action->isChecked(), before);
}

// QTEST_MAIN creates the application object and runs the slots in order; the moc include is needed
// because TestFrame is declared in this .cpp file.
QTEST_MAIN(TestFrame)
#include "tst_frame.moc"
