// What a keyboard user and a screen reader meet: the toolbar's buttons as named push buttons
// that can be pressed, the palette's names, F6 to the palette and back, Enter taking a phrase,
// and the palette's list following the palette's size.
#include "support/FrameFixture.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "frame/LayoutFile.h"
#include "frame/ToolbarButton.h"
#include "frame/frmVeltrin.h"
#include "frame/listform.h"
#include "frame/picToolbar.h"
#include "desktop/Geometry.h"
#include "document/FileCommands.h"
#include "options/ViewOptions.h"
#include "recent/RecentFiles.h"
#include "statusbar/DocumentStatusBar.h"
#include "statusbar/StatusLabel.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

// Every test gets a fresh frame whose layout file has two lines and whose phrase file holds first,
// second and third.
class TestAccessibility : public QObject {
    Q_OBJECT
private slots:
    // Points QSettings at a temporary folder once for the whole run, before any frame reads its
    // settings.
    void initTestCase();
    void init();
    void cleanup();

    void toolbarButtonsArePushButtons_data();
    void toolbarButtonsArePushButtons();
    void pressActionDoesWhatAClickDoes();
    void pressActionOnOpenAndSave();
    void hiddenButtonsReportedHidden();
    void paletteNames();

    void f6EnterAndPaste();
    void f6AndEscapeBack_data();
    void f6AndEscapeBack();
    void backToTheDocumentItCameFrom();
    void windowMenuEntry();
    void closedPaletteTakesNoFocus();
    void f6WithNoDocumentOpen();

    void listFollowsLaterResizes();

    void statusFieldsReadWhatTheyShow();
    void textAreasNamedByTheirTitles();
    void hiddenEntriesAreNotInTheTree();
    void onlyTheShownMenuBarIsInTheTree();
    void phrasesInTheThemesTextColour();

private:
    // A key as the user types it: to whatever has the keyboard focus now.
    static void type(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Activates the frame and focuses the active document's text area; gives nullptr when the
    // frame never becomes active or has no document.
    frmNotePad *activeShownDocument();

    // A member of the test object, so the settings folder outlasts every test's fixture.
    QTemporaryDir m_settings;
    std::unique_ptr<FrameFixture> m_fixture;
    frmVeltrin *m_frame = nullptr;
};

void TestAccessibility::initTestCase()
{
    UseSettingsFolder(m_settings.path());
}

void TestAccessibility::init()
{
    // Cleared so that options stored by an earlier test do not reach this one; the names match
    // those UseSettingsFolder sets.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Veltrin"), QStringLiteral("Veltrin")).clear();
    m_fixture = std::make_unique<FrameFixture>(QByteArray("100,9000,7000\r\n9500,2000,6000\r\n"),
                                               QByteArray("first\r\nsecond\r\nthird\r\n"));
    m_frame = &m_fixture->start();
    // Emptied so that tests can tell whether reaching the palette put anything on the clipboard.
    QGuiApplication::clipboard()->clear();
}

void TestAccessibility::cleanup()
{
    // The fixture goes first, taking the frame with it, and the pointer is cleared so that no test
    // can reach a destroyed frame.
    m_fixture.reset();
    m_frame = nullptr;
}

void TestAccessibility::type(int key, Qt::KeyboardModifiers modifiers)
{
    QWidget *focus = QApplication::focusWidget();
    // Keys go to whatever really has the focus, so a wrong focus shows up in the test. With no
    // focus, the check fails and no key is sent.
    QVERIFY2(focus, "nothing has the keyboard focus");
    QTest::keyClick(focus, static_cast<Qt::Key>(key), modifiers);
}

frmNotePad *TestAccessibility::activeShownDocument()
{
    // The frame is activated and waited on, because QApplication::focusWidget only reports a
    // widget in the active window.
    m_frame->activateWindow();
    if (!QTest::qWaitForWindowActive(m_frame))
        return nullptr;
    frmNotePad *document = m_frame->ActiveDocument();
    if (document)
        document->Text1->setFocus();
    return document;
}

void TestAccessibility::toolbarButtonsArePushButtons_data()
{
    // Each row pairs a toolbar button's object name with the accessible name that button must
    // give.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("name");
    // The save row uses the button object named imgFileNewButton.
    QTest::newRow("save") << "imgFileNewButton" << QStringLiteral("上書保存");
    QTest::newRow("open") << "imgFileOpenButton" << QStringLiteral("ﾌｧｲﾙを開く");
    QTest::newRow("cut") << "imgCutButton" << QStringLiteral("切り取り");
    QTest::newRow("copy") << "imgCopyButton" << QStringLiteral("ｺﾋﾟｰ");
    QTest::newRow("paste") << "imgPasteButton" << QStringLiteral("貼り付け");
}

void TestAccessibility::toolbarButtonsArePushButtons()
{
    QFETCH(QString, button);
    QFETCH(QString, name);
    // Looked up by object name among the toolbar's children, so a renamed button fails here.
    auto *widget = m_frame->Toolbar()->findChild<ToolbarButton *>(button);
    QVERIFY(widget);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::Button);
    QCOMPARE(iface->text(QAccessible::Name), name);
    QVERIFY(!iface->state().invisible);
    QAccessibleActionInterface *actions = iface->actionInterface();
    QVERIFY(actions);
    // The press action lets a screen reader press the button without a mouse.
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // Out of the Tab order: each button has its menu entry.
    QCOMPARE(widget->focusPolicy(), Qt::NoFocus);

    // The strip that holds the buttons is a tool bar, and they are its children.
    QAccessibleInterface *strip = QAccessible::queryAccessibleInterface(m_frame->Toolbar());
    QCOMPARE(strip->role(), QAccessible::ToolBar);
    QVERIFY(!strip->text(QAccessible::Name).isEmpty());
    // indexOfChild gives -1 when the button is not among the strip's accessible children.
    QVERIFY(strip->indexOfChild(iface) >= 0);
}

void TestAccessibility::pressActionDoesWhatAClickDoes()
{
    frmNotePad *document = activeShownDocument();
    QVERIFY(document);
    document->Text1->setText(QStringLiteral("cut me"));
    document->Text1->setSelStart(0);
    // Selects the first four characters of the text, cut and the space.
    document->Text1->setSelLength(4);

    ToolbarButton *cut = m_frame->Toolbar()->imgCutButton;
    QSignalSpy clicks(cut, &ToolbarButton::Click);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(cut);
    // doAction returns before the click is delivered; the click only comes once events are
    // processed.
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The caller is answered first, with the button looking pressed; the click follows.
    QVERIFY(cut->ShowsPressed());
    QCOMPARE(clicks.count(), 0);
    QCOMPARE(document->Text1->Text(), QStringLiteral("cut me"));
    // A second press before the first is done is the same press.
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCoreApplication::processEvents();
    // The second press added no click: one Click and one cut follow.
    QCOMPARE(clicks.count(), 1);
    QVERIFY(!cut->ShowsPressed());
    // Cutting four characters from cut me leaves me, and those four characters go to the
    // clipboard.
    QCOMPARE(document->Text1->Text(), QStringLiteral("me"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("cut "));

    // Paste through its action puts it back.
    document->Text1->setSelStart(0);
    QAccessible::queryAccessibleInterface(m_frame->Toolbar()->imgPasteButton)
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    QCoreApplication::processEvents();
    QCOMPARE(document->Text1->Text(), QStringLiteral("cut me"));
}

void TestAccessibility::pressActionOnOpenAndSave()
{
    ScriptedDesktop &desktop = *m_fixture->desktop;
    // Two cancels are queued, one for the open dialog and one for the save dialog asked next, so
    // neither dialog counts as unexpected.
    desktop.fileAnswers.enqueue(std::nullopt);
    desktop.fileAnswers.enqueue(std::nullopt);
    QAccessible::queryAccessibleInterface(m_frame->Toolbar()->imgFileOpenButton)
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    // No dialog shows until events run, because the press action only queues the click.
    QVERIFY(desktop.fileDialogs.isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(desktop.fileDialogs.size(), 1);
    QVERIFY(!desktop.fileDialogs[0].save);

    // Save on the untitled document asks for a name, starting empty.
    QAccessible::queryAccessibleInterface(m_frame->Toolbar()->imgFileNewButton)
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    QCoreApplication::processEvents();
    QCOMPARE(desktop.fileDialogs.size(), 2);
    QVERIFY(desktop.fileDialogs[1].save);
    QCOMPARE(desktop.fileDialogs[1].fileName, QString());
    QVERIFY(desktop.unexpected.isEmpty());
}

void TestAccessibility::hiddenButtonsReportedHidden()
{
    picToolbar *strip = m_frame->Toolbar();
    // Closing the only document leaves none open, which hides the buttons that act on a document.
    m_frame->ActiveDocument()->close();
    QVERIFY(m_frame->OpenDocuments().isEmpty());
    for (ToolbarButton *button : {strip->imgFileNewButton, strip->imgCutButton, strip->imgCopyButton, strip->imgPasteButton})
        QVERIFY2(QAccessible::queryAccessibleInterface(button)->state().invisible, qPrintable(button->objectName()));
    // Open needs no document, so it stays visible.
    QVERIFY(!QAccessible::queryAccessibleInterface(strip->imgFileOpenButton)->state().invisible);

    // The whole strip hidden: Open too.
    m_frame->ToggleToolbar();
    QVERIFY(!m_frame->ToolbarVisible());
    QVERIFY(QAccessible::queryAccessibleInterface(strip->imgFileOpenButton)->state().invisible);
}

void TestAccessibility::paletteNames()
{
    listform *palette = m_frame->Palette();
    // The palette has no window title, yet both the palette and its list read as 定型文.
    QCOMPARE(palette->windowTitle(), QString());
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(palette);
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("定型文"));
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(palette->List1);
    QCOMPARE(list->role(), QAccessible::List);
    QCOMPARE(list->text(QAccessible::Name), QStringLiteral("定型文"));
    // The list has one accessible child per phrase, in file order.
    QCOMPARE(list->childCount(), 3);
    const QStringList phrases{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(list->child(i)->role(), QAccessible::ListItem);
        QCOMPARE(list->child(i)->text(QAccessible::Name), phrases[i]);
    }
}

void TestAccessibility::f6EnterAndPaste()
{
    listform *palette = m_frame->Palette();
    frmNotePad *document = activeShownDocument();
    QVERIFY(document);
    // Typing A first puts text in front of the paste point, so the pastes show as Asecond and
    // later Asecondthird.
    QTest::keyClicks(document->Text1, QStringLiteral("A"));

    // F6: the palette has the focus, on the first phrase, and nothing is chosen yet.
    type(Qt::Key_F6);
    QVERIFY(QTest::qWaitForWindowActive(palette));
    QCOMPARE(QApplication::focusWidget(), palette->List1);
    QCOMPARE(palette->List1->currentRow(), 0);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());

    // Down chooses the second phrase, as before.
    type(Qt::Key_Down);
    // Moving to a row puts that row's phrase on the clipboard.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("second"));
    // Enter takes it (again, after the clipboard changed) and goes back to the document.
    QGuiApplication::clipboard()->setText(QStringLiteral("other"));
    type(Qt::Key_Return);
    // Enter copies the current phrase again, over other, even though the row did not change.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("second"));
    QVERIFY(QTest::qWaitForWindowActive(m_frame));
    QCOMPARE(QApplication::focusWidget(), document->Text1);
    // Ctrl+V in the document shows both that the focus went back and what the clipboard holds.
    type(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(document->Text1->Text(), QStringLiteral("Asecond"));

    // The next F6 lands on the phrase chosen last; keypad Enter takes it too.
    type(Qt::Key_F6);
    QVERIFY(QTest::qWaitForWindowActive(palette));
    // Row 1, second, is still current from the last visit.
    QCOMPARE(palette->List1->currentRow(), 1);
    type(Qt::Key_Down);
    // Down moves to row 2, third; keypad Enter comes as Key_Enter with the keypad modifier, not as
    // Key_Return.
    type(Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(QTest::qWaitForWindowActive(m_frame));
    QCOMPARE(QApplication::focusWidget(), document->Text1);
    type(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(document->Text1->Text(), QStringLiteral("Asecondthird"));
}

void TestAccessibility::f6AndEscapeBack_data()
{
    QTest::addColumn<int>("key");
    // Both keys must leave the palette in the same way; the test runs once with each.
    QTest::newRow("F6") << int(Qt::Key_F6);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
}

void TestAccessibility::f6AndEscapeBack()
{
    QFETCH(int, key);
    listform *palette = m_frame->Palette();
    frmNotePad *document = activeShownDocument();
    QVERIFY(document);
    type(Qt::Key_F6);
    QVERIFY(QTest::qWaitForWindowActive(palette));
    type(Qt::Key_Down);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("second"));
    // Overwritten after the choice, so any later copy from the palette would show as a change from
    // mine.
    QGuiApplication::clipboard()->setText(QStringLiteral("mine"));
    type(key);
    QVERIFY(QTest::qWaitForWindowActive(m_frame));
    QCOMPARE(QApplication::focusWidget(), document->Text1);
    // Going back chooses nothing.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("mine"));
    // Going back only moves the focus; the palette stays on show.
    QVERIFY(palette->isVisible());
}

void TestAccessibility::backToTheDocumentItCameFrom()
{
    listform *palette = m_frame->Palette();
    frmNotePad *first = m_frame->ActiveDocument();
    m_frame->NewDocument();
    frmNotePad *second = m_frame->ActiveDocument();
    QVERIFY(second != first);
    // The new document is active after NewDocument, so the first one is made active again before
    // F6.
    m_frame->MdiArea()->setActiveSubWindow(first);
    QVERIFY(activeShownDocument() == first);
    type(Qt::Key_F6);
    QVERIFY(QTest::qWaitForWindowActive(palette));
    type(Qt::Key_Escape);
    QVERIFY(QTest::qWaitForWindowActive(m_frame));
    // Escape returns to first, the document F6 was pressed in, not to the one made last.
    QCOMPARE(m_frame->ActiveDocument(), first);
    QCOMPARE(QApplication::focusWidget(), first->Text1);

    // When that document closed while the palette had the focus, the active one takes it.
    type(Qt::Key_F6);
    QVERIFY(QTest::qWaitForWindowActive(palette));
    // Closing first while the palette is active leaves second as the only document.
    first->close();
    QCOMPARE(m_frame->OpenDocuments(), QList<frmNotePad *>{second});
    // The palette is activated again and its list focused, so that the next F6 starts from the
    // palette.
    palette->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(palette));
    palette->List1->setFocus();
    type(Qt::Key_F6);
    QVERIFY(QTest::qWaitForWindowActive(m_frame));
    // With the remembered document gone, the focus goes to the active one, second.
    QCOMPARE(QApplication::focusWidget(), second->Text1);
}

void TestAccessibility::windowMenuEntry()
{
    frmNotePad *document = activeShownDocument();
    QVERIFY(document);
    QAction *entry = document->mnuWindowPalette;
    QVERIFY(entry);
    // F6 is the entry's own shortcut.
    QCOMPARE(entry->shortcut(), QKeySequence(Qt::Key_F6));
    // After the specified entries, in their order.
    const QList<QAction *> actions = document->mnuWindow->actions();
    // Cascade, Tile and Arrange keep positions 0, 1 and 2; the palette entry comes somewhere after
    // them.
    QCOMPARE(actions.indexOf(document->mnuWindowCascade), 0);
    QCOMPARE(actions.indexOf(document->mnuWindowTile), 1);
    QCOMPARE(actions.indexOf(document->mnuWindowArrange), 2);
    QVERIFY(actions.indexOf(entry) > 2);
    // An accessible menu item with its key.
    QAccessibleInterface *menu = QAccessible::queryAccessibleInterface(document->mnuWindow);
    QAccessibleInterface *item = nullptr;
    for (int i = 0; i < menu->childCount(); ++i) {
        // The accessible name leaves out the ampersand that marks a mnemonic, so the entry's text
        // is compared without it.
        if (menu->child(i)->text(QAccessible::Name) == entry->text().remove(QLatin1Char('&')))
            item = menu->child(i);
    }
    QVERIFY(item);
    // The accelerator reads as F6 in the platform's own notation.
    QCOMPARE(item->text(QAccessible::Accelerator), QKeySequence(Qt::Key_F6).toString(QKeySequence::NativeText));

    // Triggering the entry directly must do what the key does: activate the palette and focus its
    // list.
    entry->trigger();
    QVERIFY(QTest::qWaitForWindowActive(m_frame->Palette()));
    QCOMPARE(QApplication::focusWidget(), m_frame->Palette()->List1);
}

void TestAccessibility::closedPaletteTakesNoFocus()
{
    m_frame->Palette()->close();
    frmNotePad *document = activeShownDocument();
    QVERIFY(document);
    type(Qt::Key_F6);
    // A palette that has been closed is not shown again by F6.
    QVERIFY(!m_frame->Palette()->isVisible());
    // The frame stays active and the document keeps the focus.
    QCOMPARE(QApplication::activeWindow(), m_frame);
    QCOMPARE(QApplication::focusWidget(), document->Text1);
}

// With no document open the frame's own menu bar shows, which has no ｳｨﾝﾄﾞｳ menu: F6 goes to the
// palette all the same, and F6 there comes back to the frame. Once a document is open again, its
// own F6 holds the key, and one press still moves the focus once.
void TestAccessibility::f6WithNoDocumentOpen()
{
    listform *palette = m_frame->Palette();
    // Closing the last document puts the frame's own menu bar on show.
    m_frame->ActiveDocument()->close();
    QVERIFY(m_frame->OpenDocuments().isEmpty());
    m_frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_frame));
    QCOMPARE(m_frame->ShownMenuBar(), m_frame->FrameMenuBar());
    // Nothing in the frame has the focus: the key goes to the frame's window itself.
    QCOMPARE(QApplication::focusWidget(), nullptr);
    // Sent to the frame directly, because type needs a focus widget and there is none.
    QTest::keyClick(m_frame, Qt::Key_F6);
    QVERIFY(QTest::qWaitForWindowActive(palette));
    QCOMPARE(QApplication::focusWidget(), palette->List1);
    // F6 in the palette goes back to the frame, even with no document to focus.
    type(Qt::Key_F6);
    QVERIFY(QTest::qWaitForWindowActive(m_frame));

    m_frame->NewDocument();
    frmNotePad *document = activeShownDocument();
    QVERIFY(document);
    // With a document open again, one F6 and one Escape must end on its text area.
    type(Qt::Key_F6);
    QVERIFY(QTest::qWaitForWindowActive(palette));
    type(Qt::Key_Escape);
    QVERIFY(QTest::qWaitForWindowActive(m_frame));
    QCOMPARE(QApplication::focusWidget(), document->Text1);
}

void TestAccessibility::listFollowsLaterResizes()
{
    listform *palette = m_frame->Palette();
    // The list starts at the palette's stored size less 100 by 350 twips, so 2000 by 6000 from the
    // layout file give 1900 by 5650.
    const QSize startUp(TwipsToPixelsX(1900), TwipsToPixelsY(5650));
    QCOMPARE(palette->List1->size(), startUp);

    // The list grows by exactly what the palette grows by and keeps its top left at 0,0.
    palette->resize(palette->size() + QSize(60, 40));
    QCOMPARE(palette->List1->size(), startUp + QSize(60, 40));
    QCOMPARE(palette->List1->pos(), QPoint(0, 0));
    palette->resize(palette->size() - QSize(100, 100));
    // From +60,+40, shrinking by 100 each way leaves -40,-60 against the start-up size.
    QCOMPARE(palette->List1->size(), startUp + QSize(-40, -60));
    // Far too small: still a list.
    palette->resize(1, 1);
    // A palette of 1 by 1 must still leave the list with a non-empty size.
    QVERIFY(!palette->List1->size().isEmpty());
    palette->resize(TwipsToPixelsX(2500), TwipsToPixelsY(7000));

    // The layout file keeps the palette's own size, not the list's.
    const QRect outer = palette->frameGeometry();
    // Closing the frame ends the program, which writes pset.txt.
    m_frame->close();
    QVERIFY(m_frame->ProgramEnded());
    const auto layout = ReadLayoutFile(m_fixture->filePath(QStringLiteral("pset.txt")));
    QVERIFY(layout);
    // Pixels are turned back into twips and rounded half to even to whole numbers.
    QCOMPARE(layout->palette.width, RoundHalfEven(PixelsToTwipsX(outer.width())));
    QCOMPARE(layout->palette.height, RoundHalfEven(PixelsToTwipsY(outer.height())));

    // The next start sizes the list from the stored size, the usual way.
    frmVeltrin &again = m_fixture->restart();
    // The stored outer size less 100 by 350 twips gives the list's size, by the same rule as the
    // first start.
    QCOMPARE(again.Palette()->List1->size(),
             QSize(TwipsToPixelsX(layout->palette.width - 100), TwipsToPixelsY(layout->palette.height - 350)));
}

namespace {

// Every name of the interface's children.
QStringList childNames(QAccessibleInterface *iface)
{
    QStringList names;
    for (int i = 0; i < iface->childCount(); ++i)
        names << iface->child(i)->text(QAccessible::Name);
    return names;
}

int countInTree(QAccessibleInterface *iface, QAccessible::Role role)
{
    // Counts the node itself if it has the role, then every matching descendant, depth first; a
    // null child is skipped.
    int count = iface->role() == role ? 1 : 0;
    for (int i = 0; i < iface->childCount(); ++i) {
        if (QAccessibleInterface *child = iface->child(i))
            count += countInTree(child, role);
    }
    return count;
}

} // namespace

// Each field reads as what it shows, with what it is for as its description; empty, it reads as
// what it is for.
void TestAccessibility::statusFieldsReadWhatTheyShow()
{
    frmNotePad *document = activeShownDocument();
    QVERIFY(document);
    // Turned on before typing, so that its fields follow the caret.
    m_frame->Options().SetStatusBar(true);
    DocumentStatusBar *bar = m_frame->StatusBar();
    QTest::keyClicks(document->Text1, QStringLiteral("ab"));
    type(Qt::Key_Return);
    QTest::keyClicks(document->Text1, QStringLiteral("cde"));
    type(Qt::Key_Left);

    QAccessibleInterface *position = QAccessible::queryAccessibleInterface(bar->Position);
    QCOMPARE(position->role(), QAccessible::StaticText);
    QCOMPARE(position->text(QAccessible::Name), QStringLiteral("行 2, 桁 3"));
    QCOMPARE(position->text(QAccessible::Description), QStringLiteral("カーソル位置"));
    QAccessibleTextInterface *text = position->textInterface();
    QVERIFY(text);
    QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("行 2, 桁 3"));
    type(Qt::Key_Up);
    QCOMPARE(position->text(QAccessible::Name), QStringLiteral("行 1, 桁 3"));
    QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("行 1, 桁 3"));

    QAccessibleInterface *encoding = QAccessible::queryAccessibleInterface(bar->Encoding);
    QCOMPARE(encoding->text(QAccessible::Name), QStringLiteral("ｼﾌﾄJIS (932)"));
    QCOMPARE(encoding->text(QAccessible::Description), QStringLiteral("文字コード"));
    QAccessibleInterface *note = QAccessible::queryAccessibleInterface(bar->Note);
    QCOMPARE(note->text(QAccessible::Name), QStringLiteral("置換の結果"));
    // While empty, the note reads as its purpose, and its text interface holds no characters.
    QCOMPARE(note->textInterface()->characterCount(), 0);
    document->SetStatusNote(QStringLiteral("2 個の文字列を置換しました"));
    // Once a note is shown, it replaces the purpose as the field's name.
    QCOMPARE(note->text(QAccessible::Name), QStringLiteral("2 個の文字列を置換しました"));

    // The three are the status bar's children.
    QAccessibleInterface *statusBar = QAccessible::queryAccessibleInterface(bar);
    QCOMPARE(statusBar->role(), QAccessible::StatusBar);
    for (QAccessibleInterface *field : {position, encoding, note})
        QVERIFY(statusBar->indexOfChild(field) >= 0);
}

void TestAccessibility::textAreasNamedByTheirTitles()
{
    frmNotePad *first = m_frame->ActiveDocument();
    QAccessibleInterface *firstText = QAccessible::queryAccessibleInterface(first->Text1);
    QCOMPARE(firstText->role(), QAccessible::EditableText);
    // The first untitled document is named 無題; later untitled ones add their slot after a colon.
    QCOMPARE(firstText->text(QAccessible::Name), QStringLiteral("無題"));
    m_frame->NewDocument();
    frmNotePad *second = m_frame->ActiveDocument();
    QCOMPARE(QAccessible::queryAccessibleInterface(second->Text1)->text(QAccessible::Name),
             QStringLiteral("無題:%1").arg(second->Slot()));

    // Saved under a name: the new title.
    const QString path = m_fixture->filePath(QStringLiteral("Memo.txt"));
    m_fixture->desktop->fileAnswers.enqueue(path);
    SaveAsCommand(*m_frame, *first);
    // By default, the name is the saved path in upper case.
    QCOMPARE(firstText->text(QAccessible::Name), path.toUpper());
    // With the Linux ways, the path as the title shows it, without the mark of a change.
    m_frame->Options().SetLinuxWays(true);
    first->Text1->setText(QStringLiteral("changed"));
    // QTRY waits for the title to take the change mark; the accessible name leaves the mark out.
    QTRY_COMPARE(first->windowTitle(), QStringLiteral("*") + path);
    QCOMPARE(firstText->text(QAccessible::Name), path);
    m_frame->Options().SetLinuxWays(false);
    // Turning the Linux ways off brings back the upper-case name without another save.
    QCOMPARE(firstText->text(QAccessible::Name), path.toUpper());
}

// Recent-file entries not on show are nowhere a screen reader looks; shown, they take their place.
void TestAccessibility::hiddenEntriesAreNotInTheTree()
{
    frmNotePad *document = m_frame->ActiveDocument();
    // Checks that no entry's name holds RecentFile, that the children match the visible actions
    // one for one, and that the menu ends with the given names.
    auto checkMenu = [](QMenu *menu, const QStringList &recent) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(menu);
        const QStringList names = childNames(iface);
        QVERIFY2(names.filter(QStringLiteral("RecentFile")).isEmpty(), qPrintable(names.join(QLatin1Char('|'))));
        int shown = 0;
        for (QAction *action : menu->actions())
            shown += action->isVisible() ? 1 : 0;
        QCOMPARE(iface->childCount(), shown);
        QCOMPARE(names.mid(names.size() - recent.size()), recent);
    };
    checkMenu(document->mnuFile, {QStringLiteral("終了(X)")});
    // The frame's file menu ends with 終了(X) and then an entry with an empty name.
    checkMenu(m_frame->mnuFile, {QStringLiteral("終了(X)"), QString()});

    const QString a = m_fixture->writeFile(QStringLiteral("a.txt"), "a");
    // The name b&c.txt holds an ampersand, which must read as written rather than as a mnemonic
    // mark.
    const QString b = m_fixture->writeFile(QStringLiteral("b&c.txt"), "b");
    LoadDocument(*m_frame, a);
    m_frame->Recent().Add(a);
    LoadDocument(*m_frame, b);
    // Adding a and then b puts b first in the list.
    m_frame->Recent().Add(b);
    for (frmNotePad *open : m_frame->OpenDocuments())
        checkMenu(open->mnuFile, {QStringLiteral("終了(X)"), QString(), b, a});
    checkMenu(m_frame->mnuFile, {QStringLiteral("終了(X)"), QString(), b, a});
    // The entries still work from the menu, in their order.
    QCOMPARE(RecentCaption(document->mnuRecentFile[1]), b);
    QCOMPARE(document->mnuFile->actions().mid(document->mnuFile->actions().size() - 2),
             (QList<QAction *>{document->mnuRecentFile[1], document->mnuRecentFile[2]}));
}

// The frame holds a menu bar per document and its own, one on show at a time: only that one is
// in the tree.
void TestAccessibility::onlyTheShownMenuBarIsInTheTree()
{
    QAccessibleInterface *frame = QAccessible::queryAccessibleInterface(m_frame);
    auto check = [&] {
        // Exactly one menu bar anywhere below the frame.
        QCOMPARE(countInTree(frame, QAccessible::MenuBar), 1);
        // The widget holding the menu bars has the shown one as its only accessible child.
        QAccessibleInterface *area = QAccessible::queryAccessibleInterface(m_frame->ShownMenuBar()->parentWidget());
        QCOMPARE(area->childCount(), 1);
        QCOMPARE(area->child(0)->object(), m_frame->ShownMenuBar());
        QCOMPARE(area->indexOfChild(area->child(0)), 0);
    };
    check();
    QCOMPARE(m_frame->ShownMenuBar(), m_frame->ActiveDocument()->MenuBar());
    m_frame->NewDocument();
    m_frame->NewDocument();
    // With three documents open there are four menu bars, yet only one is counted.
    check();
    QCOMPARE(m_frame->ShownMenuBar(), m_frame->ActiveDocument()->MenuBar());
    for (frmNotePad *document : m_frame->OpenDocuments())
        document->CloseWithoutAsking();
    // QTRY waits for the frame's own menu bar, which may come after the closes return.
    QTRY_COMPARE(m_frame->ShownMenuBar(), m_frame->FrameMenuBar());
    check();
}

// A dark theme draws an inactive window's text grey, as if disabled; the palette is inactive
// nearly always, and its phrases are to be read.
void TestAccessibility::phrasesInTheThemesTextColour()
{
    const QPalette original = QApplication::palette();
    // The application palette is put back when the test ends, even if it fails.
    const auto restore = qScopeGuard([original] { QApplication::setPalette(original); });
    const QColor text(0xee, 0xee, 0xec);
    // The grey that the inactive group uses for text, distinct from the active text colour.
    const QColor backdropText(0x91, 0x91, 0x90);
    QPalette dark(QColor(0x35, 0x35, 0x35));
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        dark.setColor(group, QPalette::Base, QColor(0x2d, 0x2d, 0x2d));
        dark.setColor(group, QPalette::Window, QColor(0x35, 0x35, 0x35));
        dark.setColor(group, QPalette::Text, group == QPalette::Active ? text : backdropText);
        dark.setColor(group, QPalette::WindowText, group == QPalette::Active ? text : backdropText);
    }
    QApplication::setPalette(dark);
    listform *palette = m_frame->Palette();
    m_frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_frame));
    // With the frame active, the palette is inactive, the case where the grey would apply.
    QVERIFY(!palette->isActiveWindow());

    const QImage shot = palette->List1->grab().toImage();
    int inTextColour = 0;
    int inBackdropGrey = 0;
    // A pixel counts as a colour when each of its channels is within 6 of that colour, which
    // allows for antialiased edges.
    auto near = [](QRgb pixel, const QColor &colour) {
        return qAbs(qRed(pixel) - colour.red()) <= 6 && qAbs(qGreen(pixel) - colour.green()) <= 6
            && qAbs(qBlue(pixel) - colour.blue()) <= 6;
    };
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            inTextColour += near(shot.pixel(x, y), text) ? 1 : 0;
            inBackdropGrey += near(shot.pixel(x, y), backdropText) ? 1 : 0;
        }
    }
    // More than 20 pixels in the text colour show the phrases drawn in it; the grey count only
    // appears in the failure message.
    QVERIFY2(inTextColour > 20, qPrintable(QStringLiteral("%1 pixels in the text colour, %2 in the grey").arg(inTextColour).arg(inBackdropGrey)));
}

// QTEST_MAIN makes the QApplication the widgets need and runs each slot with init and cleanup
// around it.
QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
