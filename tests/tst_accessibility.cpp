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

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

class TestAccessibility : public QObject {
    Q_OBJECT
private slots:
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

private:
    // A key as the user types it: to whatever has the keyboard focus now.
    static void type(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    frmNotePad *activeShownDocument();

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
    m_fixture = std::make_unique<FrameFixture>(QByteArray("100,9000,7000\r\n9500,2000,6000\r\n"),
                                               QByteArray("first\r\nsecond\r\nthird\r\n"));
    m_frame = &m_fixture->start();
    QGuiApplication::clipboard()->clear();
}

void TestAccessibility::cleanup()
{
    m_fixture.reset();
    m_frame = nullptr;
}

void TestAccessibility::type(int key, Qt::KeyboardModifiers modifiers)
{
    QWidget *focus = QApplication::focusWidget();
    QVERIFY2(focus, "nothing has the keyboard focus");
    QTest::keyClick(focus, static_cast<Qt::Key>(key), modifiers);
}

frmNotePad *TestAccessibility::activeShownDocument()
{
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
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("name");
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
    auto *widget = m_frame->Toolbar()->findChild<ToolbarButton *>(button);
    QVERIFY(widget);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::Button);
    QCOMPARE(iface->text(QAccessible::Name), name);
    QVERIFY(!iface->state().invisible);
    QAccessibleActionInterface *actions = iface->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // Out of the Tab order: each button has its menu entry.
    QCOMPARE(widget->focusPolicy(), Qt::NoFocus);

    // The strip that holds the buttons is a tool bar, and they are its children.
    QAccessibleInterface *strip = QAccessible::queryAccessibleInterface(m_frame->Toolbar());
    QCOMPARE(strip->role(), QAccessible::ToolBar);
    QVERIFY(!strip->text(QAccessible::Name).isEmpty());
    QVERIFY(strip->indexOfChild(iface) >= 0);
}

void TestAccessibility::pressActionDoesWhatAClickDoes()
{
    frmNotePad *document = activeShownDocument();
    QVERIFY(document);
    document->Text1->setText(QStringLiteral("cut me"));
    document->Text1->setSelStart(0);
    document->Text1->setSelLength(4);

    ToolbarButton *cut = m_frame->Toolbar()->imgCutButton;
    QSignalSpy clicks(cut, &ToolbarButton::Click);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(cut);
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The caller is answered first, with the button looking pressed; the click follows.
    QVERIFY(cut->ShowsPressed());
    QCOMPARE(clicks.count(), 0);
    QCOMPARE(document->Text1->Text(), QStringLiteral("cut me"));
    // A second press before the first is done is the same press.
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCoreApplication::processEvents();
    QCOMPARE(clicks.count(), 1);
    QVERIFY(!cut->ShowsPressed());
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
    desktop.fileAnswers.enqueue(std::nullopt);
    desktop.fileAnswers.enqueue(std::nullopt);
    QAccessible::queryAccessibleInterface(m_frame->Toolbar()->imgFileOpenButton)
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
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
    m_frame->ActiveDocument()->close();
    QVERIFY(m_frame->OpenDocuments().isEmpty());
    for (ToolbarButton *button : {strip->imgFileNewButton, strip->imgCutButton, strip->imgCopyButton, strip->imgPasteButton})
        QVERIFY2(QAccessible::queryAccessibleInterface(button)->state().invisible, qPrintable(button->objectName()));
    QVERIFY(!QAccessible::queryAccessibleInterface(strip->imgFileOpenButton)->state().invisible);

    // The whole strip hidden: Open too.
    m_frame->ToggleToolbar(nullptr);
    QVERIFY(!m_frame->ToolbarVisible());
    QVERIFY(QAccessible::queryAccessibleInterface(strip->imgFileOpenButton)->state().invisible);
}

void TestAccessibility::paletteNames()
{
    listform *palette = m_frame->Palette();
    QCOMPARE(palette->windowTitle(), QString());
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(palette);
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("定型文"));
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(palette->List1);
    QCOMPARE(list->role(), QAccessible::List);
    QCOMPARE(list->text(QAccessible::Name), QStringLiteral("定型文"));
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
    QTest::keyClicks(document->Text1, QStringLiteral("A"));

    // F6: the palette has the focus, on the first phrase, and nothing is chosen yet.
    type(Qt::Key_F6);
    QVERIFY(QTest::qWaitForWindowActive(palette));
    QCOMPARE(QApplication::focusWidget(), palette->List1);
    QCOMPARE(palette->List1->currentRow(), 0);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());

    // Down chooses the second phrase, as before.
    type(Qt::Key_Down);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("second"));
    // Enter takes it (again, after the clipboard changed) and goes back to the document.
    QGuiApplication::clipboard()->setText(QStringLiteral("other"));
    type(Qt::Key_Return);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("second"));
    QVERIFY(QTest::qWaitForWindowActive(m_frame));
    QCOMPARE(QApplication::focusWidget(), document->Text1);
    type(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(document->Text1->Text(), QStringLiteral("Asecond"));

    // The next F6 lands on the phrase chosen last; keypad Enter takes it too.
    type(Qt::Key_F6);
    QVERIFY(QTest::qWaitForWindowActive(palette));
    QCOMPARE(palette->List1->currentRow(), 1);
    type(Qt::Key_Down);
    type(Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(QTest::qWaitForWindowActive(m_frame));
    QCOMPARE(QApplication::focusWidget(), document->Text1);
    type(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(document->Text1->Text(), QStringLiteral("Asecondthird"));
}

void TestAccessibility::f6AndEscapeBack_data()
{
    QTest::addColumn<int>("key");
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
    QGuiApplication::clipboard()->setText(QStringLiteral("mine"));
    type(key);
    QVERIFY(QTest::qWaitForWindowActive(m_frame));
    QCOMPARE(QApplication::focusWidget(), document->Text1);
    // Going back chooses nothing.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("mine"));
    QVERIFY(palette->isVisible());
}

void TestAccessibility::backToTheDocumentItCameFrom()
{
    listform *palette = m_frame->Palette();
    frmNotePad *first = m_frame->ActiveDocument();
    m_frame->NewDocument();
    frmNotePad *second = m_frame->ActiveDocument();
    QVERIFY(second != first);
    m_frame->MdiArea()->setActiveSubWindow(first);
    QVERIFY(activeShownDocument() == first);
    type(Qt::Key_F6);
    QVERIFY(QTest::qWaitForWindowActive(palette));
    type(Qt::Key_Escape);
    QVERIFY(QTest::qWaitForWindowActive(m_frame));
    QCOMPARE(m_frame->ActiveDocument(), first);
    QCOMPARE(QApplication::focusWidget(), first->Text1);

    // When that document closed while the palette had the focus, the active one takes it.
    type(Qt::Key_F6);
    QVERIFY(QTest::qWaitForWindowActive(palette));
    first->close();
    QCOMPARE(m_frame->OpenDocuments(), QList<frmNotePad *>{second});
    palette->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(palette));
    palette->List1->setFocus();
    type(Qt::Key_F6);
    QVERIFY(QTest::qWaitForWindowActive(m_frame));
    QCOMPARE(QApplication::focusWidget(), second->Text1);
}

void TestAccessibility::windowMenuEntry()
{
    frmNotePad *document = activeShownDocument();
    QVERIFY(document);
    QAction *entry = document->mnuWindowPalette;
    QVERIFY(entry);
    QCOMPARE(entry->shortcut(), QKeySequence(Qt::Key_F6));
    // After the specified entries, in their order.
    const QList<QAction *> actions = document->mnuWindow->actions();
    QCOMPARE(actions.indexOf(document->mnuWindowCascade), 0);
    QCOMPARE(actions.indexOf(document->mnuWindowTile), 1);
    QCOMPARE(actions.indexOf(document->mnuWindowArrange), 2);
    QVERIFY(actions.indexOf(entry) > 2);
    // An accessible menu item with its key.
    QAccessibleInterface *menu = QAccessible::queryAccessibleInterface(document->mnuWindow);
    QAccessibleInterface *item = nullptr;
    for (int i = 0; i < menu->childCount(); ++i) {
        if (menu->child(i)->text(QAccessible::Name) == entry->text().remove(QLatin1Char('&')))
            item = menu->child(i);
    }
    QVERIFY(item);
    QCOMPARE(item->text(QAccessible::Accelerator), QKeySequence(Qt::Key_F6).toString(QKeySequence::NativeText));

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
    QVERIFY(!m_frame->Palette()->isVisible());
    QCOMPARE(QApplication::activeWindow(), m_frame);
    QCOMPARE(QApplication::focusWidget(), document->Text1);
}

// With no document open the frame's own menu bar shows, which has no ｳｨﾝﾄﾞｳ menu: F6 goes to the
// palette all the same, and F6 there comes back to the frame. Once a document is open again, its
// own F6 holds the key, and one press still moves the focus once.
void TestAccessibility::f6WithNoDocumentOpen()
{
    listform *palette = m_frame->Palette();
    m_frame->ActiveDocument()->close();
    QVERIFY(m_frame->OpenDocuments().isEmpty());
    m_frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_frame));
    QCOMPARE(m_frame->ShownMenuBar(), m_frame->FrameMenuBar());
    // Nothing in the frame has the focus: the key goes to the frame's window itself.
    QCOMPARE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(m_frame, Qt::Key_F6);
    QVERIFY(QTest::qWaitForWindowActive(palette));
    QCOMPARE(QApplication::focusWidget(), palette->List1);
    type(Qt::Key_F6);
    QVERIFY(QTest::qWaitForWindowActive(m_frame));

    m_frame->NewDocument();
    frmNotePad *document = activeShownDocument();
    QVERIFY(document);
    type(Qt::Key_F6);
    QVERIFY(QTest::qWaitForWindowActive(palette));
    type(Qt::Key_Escape);
    QVERIFY(QTest::qWaitForWindowActive(m_frame));
    QCOMPARE(QApplication::focusWidget(), document->Text1);
}

void TestAccessibility::listFollowsLaterResizes()
{
    listform *palette = m_frame->Palette();
    const QSize startUp(TwipsToPixelsX(1900), TwipsToPixelsY(5650));
    QCOMPARE(palette->List1->size(), startUp);

    palette->resize(palette->size() + QSize(60, 40));
    QCOMPARE(palette->List1->size(), startUp + QSize(60, 40));
    QCOMPARE(palette->List1->pos(), QPoint(0, 0));
    palette->resize(palette->size() - QSize(100, 100));
    QCOMPARE(palette->List1->size(), startUp + QSize(-40, -60));
    // Far too small: still a list.
    palette->resize(1, 1);
    QVERIFY(!palette->List1->size().isEmpty());
    palette->resize(TwipsToPixelsX(2500), TwipsToPixelsY(7000));

    // The layout file keeps the palette's own size, not the list's.
    const QRect outer = palette->frameGeometry();
    m_frame->close();
    QVERIFY(m_frame->ProgramEnded());
    const auto layout = ReadLayoutFile(m_fixture->filePath(QStringLiteral("pset.txt")));
    QVERIFY(layout);
    QCOMPARE(layout->palette.width, RoundHalfEven(PixelsToTwipsX(outer.width())));
    QCOMPARE(layout->palette.height, RoundHalfEven(PixelsToTwipsY(outer.height())));

    // The next start sizes the list from the stored size, the usual way.
    frmVeltrin &again = m_fixture->restart();
    QCOMPARE(again.Palette()->List1->size(),
             QSize(TwipsToPixelsX(layout->palette.width - 100), TwipsToPixelsY(layout->palette.height - 350)));
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
