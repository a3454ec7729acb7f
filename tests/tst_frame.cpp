#include "FrameFixture.h"

#include "desktop/Geometry.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "frame/LayoutFile.h"
#include "frame/ToolbarButton.h"
#include "frame/listform.h"
#include "frame/picToolbar.h"

#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <QMdiArea>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

namespace {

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
    QTest::keyClicks(doc->Text1, text);
}

} // namespace

class TestFrame : public QObject {
    Q_OBJECT
private slots:
    void startupAppliesLayoutFile();
    void unusableLayoutFallsBackToDesign_data();
    void unusableLayoutFallsBackToDesign();
    void missingPhraseFileGivesEmptyPalette();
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
};

void TestFrame::startupAppliesLayoutFile()
{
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
    QCOMPARE(palette->List1->geometry(), QRect(0, 0, TwipsToPixelsX(1900), TwipsToPixelsY(5650)));
    QCOMPARE(palette->List1->count(), 2);
    QCOMPARE(palette->List1->item(1)->text(), QStringLiteral("  def"));

    const QList<frmNotePad *> docs = frame.OpenDocuments();
    QCOMPARE(docs.size(), 1);
    frmNotePad *first = docs.first();
    QCOMPARE(first->Title(), QStringLiteral("無題"));
    QCOMPARE(first->Tag(), QStringLiteral("1"));
    QCOMPARE(first->pos(), QPoint(0, 0));
    QCOMPARE(first->width(), TwipsToPixelsX(9000 - 300));
    QCOMPARE(first->height(), TwipsToPixelsY(7000 - 1200));
    QCOMPARE(frame.ActiveDocument(), first);
    QCOMPARE(frame.State().Registry.DocumentStates(1).Changed, kFalse);
    QCOMPARE(frame.State().Search.FindDirection, qint16(1));
    QVERIFY(frame.Toolbar()->isVisible());
    QVERIFY(frame.Toolbar()->imgFileNewButton->isVisible());
    QCOMPARE(QDir::currentPath(), QDir(fx.dirPath()).canonicalPath());
}

void TestFrame::unusableLayoutFallsBackToDesign_data()
{
    QTest::addColumn<QByteArray>("layout");
    QTest::addColumn<bool>("present");
    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("too few numbers") << QByteArray("100,9000\r\n") << true;
    QTest::newRow("words") << QByteArray("left,width,height\r\n1,2,3\r\n") << true;
    QTest::newRow("out of 16-bit range") << QByteArray("100,9000,7000\r\n9500,99999,6000\r\n") << true;
}

void TestFrame::unusableLayoutFallsBackToDesign()
{
    QFETCH(QByteArray, layout);
    QFETCH(bool, present);
    FrameFixture fx(layout, QByteArray("abc\r\n"), present);
    frmVeltrin &frame = fx.start();
    const Layout design = Layout::Design();
    QCOMPARE(frame.frameGeometry().width(), TwipsToPixelsX(design.frame.width));
    QCOMPARE(frame.Palette()->frameGeometry().width(), TwipsToPixelsX(design.palette.width));
    QCOMPARE(frame.OpenDocuments().size(), 1);
    QCOMPARE(frame.Palette()->List1->count(), 1);
}

void TestFrame::missingPhraseFileGivesEmptyPalette()
{
    FrameFixture fx(QByteArray("100,9000,7000\r\n9500,2000,6000\r\n"), QByteArray(), true, false);
    frmVeltrin &frame = fx.start();
    QCOMPARE(frame.Palette()->List1->count(), 0);
    QCOMPARE(frame.OpenDocuments().size(), 1);
}

void TestFrame::paletteChoicePutsPhraseOnClipboard()
{
    FrameFixture fx(QByteArray("100,9000,7000\r\n9500,2000,6000\r\n"), QByteArray("first\r\nsecond\r\n"));
    frmVeltrin &frame = fx.start();
    QListWidget *list = frame.Palette()->List1;
    QGuiApplication::clipboard()->clear();
    // Taking the focus chooses nothing.
    frame.Palette()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frame.Palette()));
    list->setFocus();
    QApplication::processEvents();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());

    // By mouse.
    const QRect second = list->visualItemRect(list->item(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("second"));
    // By arrow key.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("first"));
    // Clicking the chosen phrase again puts it back after the clipboard changed.
    QGuiApplication::clipboard()->setText(QStringLiteral("other"));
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
    QCOMPARE(titles, (QStringList{QStringLiteral("無題"), QStringLiteral("無題:2"), QStringLiteral("無題:3")}));
    QCOMPARE(frame.ActiveDocument()->Title(), QStringLiteral("無題:3"));

    // Slot 2 is left changed on closing: its next document must start clean.
    frmNotePad *second = documentTitled(frame, QStringLiteral("無題:2"));
    type(second, QStringLiteral("gone"));
    fx.desktop->messageAnswers.enqueue(MsgAnswer::No);
    QVERIFY(second->close());
    QCOMPARE(frame.State().Registry.DocumentStates(2).Closed, kTrue);

    frame.NewDocument();
    frmNotePad *reused = frame.ActiveDocument();
    QCOMPARE(reused->Title(), QStringLiteral("無題:2"));
    QCOMPARE(reused->Tag(), QStringLiteral("2"));
    QVERIFY(reused != second);
    QCOMPARE(reused->Text1->Text(), QString());
    QCOMPARE(reused->pos(), QPoint(0, 0));
    QCOMPARE(frame.State().Registry.DocumentStates(2).Changed, kFalse);
    const int asked = fx.desktop->messages.size();
    QVERIFY(reused->close());
    QCOMPARE(fx.desktop->messages.size(), asked);
    QVERIFY(fx.desktop->unexpected.isEmpty());
}

void TestFrame::closeQuestion_data()
{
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
    QCOMPARE(frame.State().Registry.DocumentStates(2).Changed, kTrue);

    fx.desktop->messageAnswers.enqueue(answer);
    QCOMPARE(doc->close(), closes);
    QCOMPARE(fx.desktop->messages.size(), 1);
    const auto &asked = fx.desktop->messages.first();
    QCOMPARE(asked.text, QStringLiteral("[無題:2] 内のﾃｷｽﾄは変更されています。\r\n変更を保存しますか ?"));
    QCOMPARE(asked.style, MsgStyle::YesNoCancelWarning);
    QCOMPARE(asked.title, QStringLiteral("Veltrin Korvi"));
    QCOMPARE(frame.State().Registry.DocumentStates(2).Closed, closes ? kTrue : kFalse);
    if (!closes) {
        QCOMPARE(doc->Text1->Text(), QStringLiteral("x"));
        QVERIFY(doc->isVisible());
    }
}

void TestFrame::frameCloseAsksEveryChangedDocument()
{
    FrameFixture fx;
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
    QVERIFY(!bar->imgFileNewButton->isVisible());
    QVERIFY(!bar->imgCutButton->isVisible());
    QVERIFY(!bar->imgCopyButton->isVisible());
    QVERIFY(!bar->imgPasteButton->isVisible());
    QVERIFY(bar->imgFileOpenButton->isVisible());
    QCOMPARE(frame.State().DocumentButtonsHidden, kTrue);
    QCOMPARE(frame.ShownMenuBar(), frame.FrameMenuBar());

    // New brings the buttons back but leaves the flag for Open to clear.
    frame.mnuFileNew->trigger();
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
        frame.move(TwipsToPixelsX(1440), frame.y());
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
        QVERIFY(frame.ActiveDocument()->close());
        frame.move(TwipsToPixelsX(2000), frame.y());
        frame.mnuFileExit->trigger();
        QVERIFY(frame.ProgramEnded());
        QVERIFY(!frame.isVisible());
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
    QCOMPARE(fx.desktop->messages.first().title, QStringLiteral("Veltrin"));
    QVERIFY(!fx.desktop->messages.first().text.isEmpty());
    QVERIFY(frame.ProgramEnded());
}

void TestFrame::menuShortcutsWinOverTextBox_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("entry");
    QTest::newRow("Ctrl+A is Save As") << int(Qt::Key_A) << int(Qt::ControlModifier) << QStringLiteral("mnuFileSaveAs");
    QTest::newRow("Del is the Delete entry") << int(Qt::Key_Delete) << int(Qt::NoModifier) << QStringLiteral("mnuEditDelete");
    QTest::newRow("Ctrl+X") << int(Qt::Key_X) << int(Qt::ControlModifier) << QStringLiteral("mnuEditCut");
    QTest::newRow("Ctrl+C") << int(Qt::Key_C) << int(Qt::ControlModifier) << QStringLiteral("mnuEditCopy");
    QTest::newRow("Ctrl+V") << int(Qt::Key_V) << int(Qt::ControlModifier) << QStringLiteral("mnuEditPaste");
    QTest::newRow("Ctrl+S") << int(Qt::Key_S) << int(Qt::ControlModifier) << QStringLiteral("mnuFileSave");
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
    doc->Text1->setSelStart(1);
    doc->Text1->setFocus();

    QAction *action = doc->MenuBar()->findChild<QAction *>(entry);
    QVERIFY(action);
    QSignalSpy triggered(action, &QAction::triggered);
    QTest::keyClick(doc->Text1, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(triggered.count(), 1);
    // The text box did not act on the key itself (Ctrl+A would have selected everything).
    QCOMPARE(doc->Text1->SelLength(), 0);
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
    frame.MdiArea()->setActiveSubWindow(first);
    QCOMPARE(frame.ShownMenuBar(), first->MenuBar());
    QVERIFY(first->close());
    QCOMPARE(frame.ShownMenuBar(), second->MenuBar());
    QVERIFY(second->close());
    QCOMPARE(frame.ShownMenuBar(), frame.FrameMenuBar());
}

QTEST_MAIN(TestFrame)
#include "tst_frame.moc"
