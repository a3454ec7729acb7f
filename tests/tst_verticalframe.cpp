// The vertical window in the editor: it shows the active document and follows its edits, and
// another document when that becomes active.

#include "support/FrameFixture.h"

#include "document/FileCommands.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "frame/VerticalLink.h"
#include "frame/frmVeltrin.h"
#include "options/ViewOptions.h"
#include "vertical/frmVertical.h"

#include <QMenu>
#include <QtTest>

class tst_verticalframe : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void followsTheActiveDocument();
    void printsAsTheDocumentPrints();

private:
    QTemporaryDir m_settings;
};

void tst_verticalframe::initTestCase()
{
    UseSettingsFolder(m_settings.path());
}

void tst_verticalframe::followsTheActiveDocument()
{
    FrameFixture fixture;
    frmVeltrin &frame = fixture.start();
    frmNotePad *first = LoadDocument(frame, fixture.writeFile(QStringLiteral("tegami.txt"),
                                                              QStringLiteral("拝啓\r\n　お元気ですか。\r\n敬具\r\n").toUtf8()));
    QVERIFY(first);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    // ｳｨﾝﾄﾞｳ → 縦書きで表示, by its key in the document.
    QCOMPARE(first->mnuWindowVertical->text(), QStringLiteral("縦書きで表示(&T)"));
    QVERIFY(first->mnuWindow->actions().contains(first->mnuWindowVertical));
    first->Text1->setFocus();
    QTest::keyClick(first->Text1, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    auto *link = frame.findChild<VerticalLink *>();
    QVERIFY(link);
    frmVertical *window = link->Window();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(window->isWindow());
    QTRY_COMPARE(window->LaidText(), first->Text1->Text());
    QVERIFY(window->windowTitle().contains(QStringLiteral("TEGAMI.TXT"), Qt::CaseInsensitive));

    // Typing in the document: the window follows, and the keys stay with the document.
    TextArea *area = first->Text1;
    QCOMPARE(area->Text(), QStringLiteral("拝啓\r\n　お元気ですか。\r\n敬具\r\n")); // the key typed nothing
    frame.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    area->setFocus();
    QTest::keyClick(area, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(area, QStringLiteral("PS"));
    QTest::keyClick(area, Qt::Key_Return);
    QCOMPARE(area->Text(), QStringLiteral("拝啓\r\n　お元気ですか。\r\n敬具\r\nPS\r\n"));
    QTRY_COMPARE(window->LaidText(), area->Text());
    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE(window->LaidText(), area->Text());

    // ｽﾞｰﾑｱｯﾌﾟ makes the document's font larger: the letter's columns hold fewer cells.
    const int cellsBefore = window->Layout()->GeometryUsed().cellsPerColumn;
    first->zup->trigger();
    QCOMPARE(window->TextFont(), area->font());
    QTRY_VERIFY(window->Layout()->GeometryUsed().cellsPerColumn < cellsBefore);
    // Saved under another name: the window's title follows.
    fixture.desktop->fileAnswers.enqueue(fixture.filePath(QStringLiteral("tegami2.txt")));
    first->mnuFileSaveAs->trigger();
    QTRY_VERIFY(window->windowTitle().contains(QStringLiteral("TEGAMI2.TXT"), Qt::CaseInsensitive));

    // Another document made active: the window shows it.
    frmNotePad *second = LoadDocument(frame, fixture.writeFile(QStringLiteral("genko.txt"), QByteArray("abc\r\n")));
    QVERIFY(second);
    QTRY_COMPARE(window->LaidText(), QStringLiteral("abc\r\n"));
    QVERIFY(window->windowTitle().contains(QStringLiteral("GENKO.TXT"), Qt::CaseInsensitive));
    // Closed in the frame: the one left active is shown again.
    frame.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    QPointer<frmNotePad> closing = second;
    second->close();
    QTRY_VERIFY(!closing);
    QVERIFY(frame.ActiveDocument());
    frame.ActiveDocument()->Text1->ReplaceRange(0, 0, QStringLiteral("残"));
    QTRY_COMPARE(window->LaidText(), frame.ActiveDocument()->Text1->Text());
}

// The vertical window's print goes by way of the print dialog exactly when the document's does:
// the ｵﾌﾟｼｮﾝ choice as it was when the window opened, and as it is turned later. Turned off, the
// pages go back to JIS B5.
void tst_verticalframe::printsAsTheDocumentPrints()
{
    FrameFixture fixture;
    frmVeltrin &frame = fixture.start();
    frame.Options().SetPrintDialog(true);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    frmNotePad *document = frame.ActiveDocument();
    QVERIFY(document);
    document->Text1->setFocus();
    QTest::keyClick(document->Text1, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    frmVertical *window = frame.findChild<VerticalLink *>()->Window();
    QVERIFY(window);
    QVERIFY(window->PrintDialog());
    frame.Options().SetPrintDialog(false);
    QVERIFY(!window->PrintDialog());
    QVERIFY(window->PaperShown().size.isEquivalentTo(QPageSize(QPageSize::JisB5)));
    frame.Options().SetPrintDialog(true);
    QVERIFY(window->PrintDialog());
}

QTEST_MAIN(tst_verticalframe)
#include "tst_verticalframe.moc"
