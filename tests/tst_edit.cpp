#include "support/FrameFixture.h"

#include "document/EditCommands.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "frame/listform.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QListWidget>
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

private:
    frmNotePad &document(const QString &text, int selStart, int selLength = 0);
    bool changed() const;
    void activate();
    void doubleClickAt(int position);

    QTemporaryDir m_settings;
    std::unique_ptr<FrameFixture> m_fixture;
    frmVeltrin *m_frame = nullptr;
};

void tst_edit::initTestCase()
{
    UseSettingsFolder(m_settings.path());
}

void tst_edit::init()
{
    QGuiApplication::clipboard()->clear();
    m_fixture = std::make_unique<FrameFixture>();
    m_frame = &m_fixture->start();
    QVERIFY(m_frame->ActiveDocument());
}

void tst_edit::cleanup()
{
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
    m_frame->State().Registry.DocumentStates(doc.Slot()).Changed = kFalse;
    return doc;
}

bool tst_edit::changed() const
{
    return m_frame->State().Registry.DocumentStates(m_frame->ActiveDocument()->Slot()).Changed == kTrue;
}

void tst_edit::activate()
{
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
    QTest::mouseDClick(area->viewport(), Qt::LeftButton, Qt::NoModifier, place.center() + QPoint(2, 0));
}

void tst_edit::deleteKey_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("result");

    QTest::newRow("caret at the end") << "abc" << 3 << 0 << "abc";
    QTest::newRow("before CR LF") << "ab\r\ncd" << 2 << 0 << "abcd";
    QTest::newRow("before a character") << "ab\r\ncd" << 1 << 0 << "a\r\ncd";
    QTest::newRow("selection") << "abcdef" << 1 << 3 << "aef";
    QTest::newRow("selection at the end") << "abcdef" << 4 << 2 << "abcd";
    QTest::newRow("selection across a break") << "ab\r\ncd" << 1 << 4 << "ad";
    // A carriage return alone is a single character: the one after it stays.
    QTest::newRow("lone CR") << "ab\rcd" << 2 << 0 << "abcd";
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
    QCOMPARE(doc.Text1->SelStart(), selStart);
    QCOMPARE(doc.Text1->SelLength(), 0);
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
    QTest::newRow("paste empty clipboard") << "paste" << "" << 5 << "hello " << "";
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
    if (command == QLatin1String("cut"))
        EditCut(*m_frame);
    else if (command == QLatin1String("copy"))
        EditCopy(*m_frame);
    else
        EditPaste(*m_frame);
    QCOMPARE(doc.Text1->Text(), result);
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboardAfter);
    QCOMPARE(changed(), result != QLatin1String("hello world"));
}

void tst_edit::noActiveDocumentDoesNothing()
{
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    m_frame->ActiveDocument()->CloseWithoutAsking();
    QTRY_VERIFY(!m_frame->ActiveDocument());
    EditCut(*m_frame);
    EditCopy(*m_frame);
    EditPaste(*m_frame);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
}

void tst_edit::selectAll()
{
    frmNotePad &doc = document(QStringLiteral("ab\r\ncd"), 3);
    EditSelectAll(doc);
    QCOMPARE(doc.Text1->SelStart(), 0);
    QCOMPARE(doc.Text1->SelLength(), 6);
    QVERIFY(!changed());
}

void tst_edit::insertTime_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("result");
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
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    frmNotePad &doc = document(QStringLiteral("[x]"), 1, selLength);
    EditInsertTime(doc, QDateTime(QDate(2026, 12, 12), time));
    QLocale::setDefault(previous);
    QCOMPARE(doc.Text1->Text(), result);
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
    QTest::keyClick(doc.Text1, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(saveAs.size(), 1);
    QCOMPARE(m_fixture->desktop->fileDialogs.size(), 1);
    QVERIFY(m_fixture->desktop->fileDialogs.first().save);
    QCOMPARE(doc.Text1->SelLength(), 0); // not select all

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
    QCOMPARE(list->count(), 2);
    list->scrollToItem(list->item(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(1)).center());
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("def"));

    activate();
    doubleClickAt(1); // inside "hello"
    QCOMPARE(doc.Text1->Text(), QStringLiteral("defhello world"));
}

QTEST_MAIN(tst_edit)
#include "tst_edit.moc"
