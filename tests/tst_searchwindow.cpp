// The search choices in the real program: the 検索 menu's check entries, remembered, and what
// Find, F3 and Replace do with them, driven with keys on the shown windows.
#include "support/FrameFixture.h"

#include "document/OptionEntries.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "frame/frmVeltrin.h"
#include "search/frmFind.h"
#include "search/frmReplace.h"
#include "state/RunState.h"
#include "statusbar/DocumentStatusBar.h"
#include "statusbar/StatusLabel.h"

#include <QAccessible>
#include <QAction>
#include <QDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Text as a keyboard (or an input method committing it) types it, one key event per character.
void typeText(QWidget *widget, const QString &text)
{
    // Each UTF-16 unit goes as its own click with Key_unknown, so the character reaches the widget
    // only through the event's text.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace

// tst_searchwindow drives the real frame and its dialogs with keys and mouse clicks. Each row gets
// a fresh fixture whose settings folder has been emptied first.
class tst_searchwindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void entriesChosenByKeysAndRemembered_data();
    void entriesChosenByKeysAndRemembered();
    void f3RoundTheEnd_data();
    void f3RoundTheEnd();
    void longTextCountedOnAThread();
    void countStoppedWhenItsOwnerGoes_data();
    void countStoppedWhenItsOwnerGoes();
    void badPatternSaidNothingMoves();
    void widthAndKanaSelectTheMatchAsItStands();
    void regexReplaceAllThenUndo();
    void missingGroupRefusedBeforeAnyChange();
    void replaceInEveryDocumentThenUndoEach();
    void everyMatchHighlighted();

private:
    frmNotePad &document(const QString &text, int caret);
    void choose(OptionChoice choice);
    void findByDialog(const QString &text);
    void replaceAllByDialog(const QString &find, const QString &replacement);

    // The settings folder for the whole run. init() empties it before each row.
    QTemporaryDir m_settings;
    std::unique_ptr<FrameFixture> m_fixture;
    // This points into m_fixture, so it is cleared or reassigned whenever the fixture is reset or
    // restarted.
    frmVeltrin *m_frame = nullptr;
};

void tst_searchwindow::initTestCase()
{
    // The program is pointed at the temporary folder once, before any frame starts.
    UseSettingsFolder(m_settings.path());
}

void tst_searchwindow::init()
{
    // Every row starts from a store with no choice made.
    QDir(m_settings.path()).removeRecursively();
    // removeRecursively deletes the folder itself, so it is made again before the frame reads from
    // it.
    QDir().mkpath(m_settings.path());
    m_fixture = std::make_unique<FrameFixture>();
    m_frame = &m_fixture->start();
    QVERIFY(m_frame->ActiveDocument());
}

void tst_searchwindow::cleanup()
{
    // A row fails if the fixture's desktop recorded anything under unexpected while it ran.
    QVERIFY2(m_fixture->desktop->unexpected.isEmpty(), qPrintable(m_fixture->desktop->unexpected.join(", ")));
    // m_frame is dropped first because it refers to a frame the fixture owns.
    m_frame = nullptr;
    m_fixture.reset();
}

frmNotePad &tst_searchwindow::document(const QString &text, int caret)
{
    frmNotePad &doc = *m_frame->ActiveDocument();
    // The active document's text is replaced and the caret placed. Focus goes to the text so that
    // following key clicks reach it.
    doc.Text1->setText(text);
    doc.Text1->setSelStart(caret);
    doc.Text1->setFocus();
    return doc;
}

// Through the document's 検索 menu with Alt+S and the entry's access key.
void tst_searchwindow::choose(OptionChoice choice)
{
    frmNotePad &doc = *m_frame->ActiveDocument();
    // The caption comes from the same table the menu is built from, so the access key pressed is
    // the one the menu shows.
    const QString caption = QString::fromUtf16(kOptionEntries[OptionIndex(choice)].caption);
    const qsizetype amp = caption.indexOf(u'&');
    // The frame must be the active window for Alt+S to open its menu.
    m_frame->activateWindow();
    QTRY_VERIFY(m_frame->isActiveWindow());
    doc.Text1->setFocus();
    QTest::keyClick(doc.Text1, Qt::Key_S, Qt::AltModifier);
    QTRY_VERIFY(doc.mnuSearch->isVisible());
    // This maps the letter after & to its key, for example &W to Key_W. It holds only for an
    // uppercase A to Z, since Key_A to Key_Z run in order.
    QTest::keyClick(doc.mnuSearch, Qt::Key(Qt::Key_A + (caption[amp + 1].unicode() - u'A')));
    // The menu closing shows the entry was triggered.
    QTRY_VERIFY(!doc.mnuSearch->isVisible());
}

void tst_searchwindow::findByDialog(const QString &text)
{
    bool ran = false;
    // The script runs when the fixture shows the next dialog. That happens within the Ctrl+F click
    // below, so ran is checked right after it.
    m_fixture->desktop->dialogScripts.enqueue([&](QDialog &d) {
        auto &dialog = static_cast<frmFind &>(d);
        QTRY_VERIFY(dialog.isActiveWindow());
        // Selecting all lets typing replace any find text already in the field.
        dialog.Text1->selectAll();
        typeText(dialog.Text1, text);
        QTest::keyClick(dialog.Text1, Qt::Key_Return); // 検索, the default button
        ran = true;
    });
    QTest::keyClick(m_frame->ActiveDocument()->Text1, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(ran);
    // After the dialog closes, the frame is made active again so the next key goes to the
    // document.
    m_frame->activateWindow();
    QTRY_VERIFY(m_frame->isActiveWindow());
}

void tst_searchwindow::replaceAllByDialog(const QString &find, const QString &replacement)
{
    bool ran = false;
    // This works like findByDialog, but opens Replace with Ctrl+H and clicks 全て置換 with the mouse.
    m_fixture->desktop->dialogScripts.enqueue([&](QDialog &d) {
        auto &dialog = static_cast<frmReplace &>(d);
        QTRY_VERIFY(dialog.isActiveWindow());
        dialog.Text1->selectAll();
        typeText(dialog.Text1, find);
        typeText(dialog.Text2, replacement);
        QTest::mouseClick(dialog.cmdReplaceAll, Qt::LeftButton);
        ran = true;
    });
    QTest::keyClick(m_frame->ActiveDocument()->Text1, Qt::Key_H, Qt::ControlModifier);
    QVERIFY(ran);
    m_frame->activateWindow();
    QTRY_VERIFY(m_frame->isActiveWindow());
}

void tst_searchwindow::entriesChosenByKeysAndRemembered_data()
{
    QTest::addColumn<int>("row");
    // There is one row for each entry placed in the 検索 menu, named by its object name.
    for (size_t i = 0; i < kOptionEntries.size(); ++i) {
        if (kOptionEntries[i].place == OptionEntry::Place::Search)
            QTest::newRow(kOptionEntries[i].name) << static_cast<int>(i);
    }
}

void tst_searchwindow::entriesChosenByKeysAndRemembered()
{
    QFETCH(int, row);
    const OptionEntry &entry = kOptionEntries[static_cast<size_t>(row)];
    // The setting is read afresh on each call, through m_frame, so it reflects the state after
    // choosing and after the restart.
    const auto setting = [this, &entry] {
        const SearchSettings &s = m_frame->State().Search;
        switch (entry.choice) {
        case OptionChoice::SearchWrap:
            return s.Wrap;
        case OptionChoice::SearchRegex:
            return s.Regex;
        case OptionChoice::SearchWidth:
            return s.IgnoreWidth;
        case OptionChoice::SearchKana:
            return s.IgnoreKana;
        default:
            // Every other Search entry is taken as the highlight choice.
            return s.HighlightAll;
        }
    };
    frmNotePad *doc = m_frame->ActiveDocument();
    // Each entry's action is looked up by object name, which must equal entry.name.
    QAction *action = doc->MenuBar()->findChild<QAction *>(QString::fromLatin1(entry.name));
    QVERIFY(action);
    QCOMPARE(action->text(), QString::fromUtf16(entry.caption));
    QVERIFY(action->isCheckable());
    QVERIFY(!action->isChecked()); // off at first
    QVERIFY(!setting());
    // At the end of 検索, after the specified entries and a separator.
    const QList<QAction *> entries = doc->mnuSearch->actions();
    // The entry must come after the 行へ移動 item and the separator that follows it.
    const qsizetype goTo = entries.indexOf(doc->mnuSearchGoToLine);
    QVERIFY(entries.at(goTo + 1)->isSeparator());
    QVERIFY(entries.indexOf(action) > goTo + 1);

    choose(entry.choice);
    QVERIFY(action->isChecked());
    QVERIFY(setting());
    // A document opened after the choice shows it already checked.
    frmNotePad *second = m_frame->NewDocument();
    QVERIFY(second->MenuBar()->findChild<QAction *>(QString::fromLatin1(entry.name))->isChecked());

    // Restarting gives a new frame, which must read the choice back from the settings store.
    m_frame = &m_fixture->restart();
    QVERIFY(setting());
    QVERIFY(m_frame->ActiveDocument()->MenuBar()->findChild<QAction *>(QString::fromLatin1(entry.name))->isChecked());
    // Choosing again turns the entry off.
    choose(entry.choice);
    QVERIFY(!setting());
}

void tst_searchwindow::f3RoundTheEnd_data()
{
    QTest::addColumn<bool>("down");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("first");
    QTest::addColumn<QString>("note");
    QTest::addColumn<int>("second");
    QTest::addColumn<QString>("secondNote");
    // a0 b1 c2 CR3 LF4 x5 y6 z7 space8 a9
    QTest::newRow("down") << true << 11 << 0 << u"先頭から検索しました　一致 1 / 2"_qs << 9 << u"一致 2 / 2"_qs;
    // Up from 0 wraps to the last match at 9 with the 末尾から note, and the next F3 goes back to 0.
    QTest::newRow("up") << false << 0 << 9 << u"末尾から検索しました　一致 2 / 2"_qs << 0 << u"一致 1 / 2"_qs;
}

void tst_searchwindow::f3RoundTheEnd()
{
    QFETCH(bool, down);
    QFETCH(int, caret);
    QFETCH(int, first);
    QFETCH(QString, note);
    QFETCH(int, second);
    QFETCH(QString, secondNote);
    // The status bar is turned on so its Note field exists to read.
    m_frame->ChooseOption(OptionChoice::StatusBar, true);
    choose(OptionChoice::SearchWrap);
    frmNotePad &doc = document(u"abc\r\nxyz abc"_qs, caret);
    // The find choices are set directly in the frame's state instead of through the dialog.
    SearchSettings &search = m_frame->State().Search;
    search.FindText = u"abc"_qs;
    search.FindDirection = down ? 1 : 0;
    // FindRestart makes the first F3 a fresh search from the caret.
    search.FindRestart = true;

    QTest::keyClick(doc.Text1, Qt::Key_F3);
    QCOMPARE(doc.Text1->SelStart(), first);
    QCOMPARE(doc.Text1->SelLength(), 3);
    QCOMPARE(m_frame->StatusBar()->Note->text(), note);
    QTest::keyClick(doc.Text1, Qt::Key_F3);
    QCOMPARE(doc.Text1->SelStart(), second);
    // What a screen reader reads: the field's name is what it shows.
    QAccessibleInterface *field = QAccessible::queryAccessibleInterface(m_frame->StatusBar()->Note);
    QVERIFY(field);
    QCOMPARE(field->text(QAccessible::Name), secondNote);
    // The fixture's desktop holds every message box shown, and it must be empty here.
    QVERIFY(m_fixture->desktop->messages.isEmpty()); // never "not found" while there is a match
}

void tst_searchwindow::longTextCountedOnAThread()
{
    // Each filler is 2^20+5 units, so the text holds only two matches, far apart.
    const QString filler((1 << 20) + 5, u'x');
    frmNotePad &doc = document(filler + u"ﾆｰﾄﾞﾙ"_qs + filler + u"ニードル"_qs, 0);
    choose(OptionChoice::SearchWidth);
    SearchSettings &search = m_frame->State().Search;
    search.FindText = u"ニードル"_qs;
    search.FindRestart = true;
    QTest::keyClick(doc.Text1, Qt::Key_F3);
    // With width folding, the first F3 selects the half-width form at filler.size().
    QCOMPARE(doc.Text1->SelStart(), filler.size());
    // The count is made on a thread, so the note is waited for rather than read at once.
    QTRY_COMPARE(doc.StatusNote(), u"一致 1 / 2"_qs);
    m_frame->activateWindow();
    QTRY_VERIFY(m_frame->isActiveWindow());
    // Focus must be back in the text for the second F3 to reach the document.
    doc.Text1->setFocus();
    QTest::keyClick(doc.Text1, Qt::Key_F3);
    QCOMPARE(doc.Text1->SelText(), u"ニードル"_qs);
    QTRY_COMPARE(doc.StatusNote(), u"一致 2 / 2"_qs);
}

// A count still running when its document closes, or when the frame ends, is stopped and waited
// for there and then: nothing of it is left to run against what is gone.
void tst_searchwindow::countStoppedWhenItsOwnerGoes_data()
{
    QTest::addColumn<bool>("wholeFrame");
    QTest::newRow("document closed with Ctrl+F4") << false;
    QTest::newRow("frame ended") << true;
}

void tst_searchwindow::countStoppedWhenItsOwnerGoes()
{
    QFETCH(bool, wholeFrame);
    choose(OptionChoice::SearchWidth);
    choose(OptionChoice::SearchKana);
    // Many matches, each a join to fold: a count long enough to be caught running.
    QString text;
    // Text made of 2^20 copies of a four-unit piece, each copy holding a joined kana to fold.
    for (int i = 0; i < 1 << 20; ++i)
        text += u"ｶﾞｲ "_qs;
    QPointer<frmNotePad> doc = &document(text, 0);
    SearchSettings &search = m_frame->State().Search;
    search.FindText = u"がい"_qs;
    search.FindRestart = true;
    QTest::keyClick(doc->Text1, Qt::Key_F3);
    QCOMPARE(doc->Text1->SelText(), u"ｶﾞｲ"_qs);
    // The count thread is found as a child of the document, by the object name MatchCount.
    const QPointer<QThread> counting = doc->findChild<QThread *>(u"MatchCount"_qs);
    QVERIFY(counting);
    // The thread must still be running for the row to test stopping it.
    QVERIFY(counting->isRunning());
    if (wholeFrame) {
        // The desktop's record is cleared and the fixture reset, which ends the frame with its
        // documents still open.
        m_fixture->desktop->unexpected.clear();
        m_frame = nullptr;
        m_fixture.reset();
    } else {
        // This answers No when asked about keeping the changed text, so the close goes ahead
        // without saving.
        m_fixture->desktop->messageAnswers.enqueue(MsgAnswer::No); // the changed text is not kept
        QTest::keyClick(doc->Text1, Qt::Key_F4, Qt::ControlModifier);
        // QPointer becomes null once the document is deleted.
        QTRY_VERIFY(!doc);
    }
    // Gone with its owner, which only a finished thread can be.
    QVERIFY(!counting);
    // Events still queued are delivered now, so any left behind by the count would run while the
    // row is still going.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    if (wholeFrame)
        init(); // cleanup() checks a frame
}

void tst_searchwindow::badPatternSaidNothingMoves()
{
    choose(OptionChoice::SearchRegex);
    // The caret starts at 2 so the row can show it stays there.
    frmNotePad &doc = document(u"ab(c ab(c"_qs, 2);
    findByDialog(u"b(c"_qs);
    QCOMPARE(m_fixture->desktop->messages.size(), 1);
    const QString message = m_fixture->desktop->messages.first().text;
    // The message names the pattern and the place 4, one past the last character of the
    // three-character pattern.
    QVERIFY2(message.contains(u"b(c"_qs) && message.contains(u"4 文字目"_qs), qPrintable(message));
    QCOMPARE(doc.Text1->SelStart(), 2);
    // Nothing is selected and the caret has not moved.
    QCOMPARE(doc.Text1->SelLength(), 0);
}

void tst_searchwindow::widthAndKanaSelectTheMatchAsItStands()
{
    choose(OptionChoice::SearchWidth);
    choose(OptionChoice::SearchKana);
    // ひらがな takes 0 to 3, and ｶﾞｲﾄﾞ is five units at 5 to 9. The が in ひらがな is followed by な, so it
    // does not match.
    frmNotePad &doc = document(u"ひらがな ｶﾞｲﾄﾞ ガイド"_qs, 0);
    findByDialog(u"がいど"_qs);
    QCOMPARE(doc.Text1->SelStart(), 5);
    QCOMPARE(doc.Text1->SelText(), u"ｶﾞｲﾄﾞ"_qs);
    QTest::keyClick(doc.Text1, Qt::Key_F3);
    QCOMPARE(doc.Text1->SelText(), u"ガイド"_qs);
    // The second find leaves the count note at 2 of 2, and no message box appears.
    QCOMPARE(doc.StatusNote(), u"一致 2 / 2"_qs);
    QVERIFY(m_fixture->desktop->messages.isEmpty());
}

void tst_searchwindow::regexReplaceAllThenUndo()
{
    m_frame->ChooseOption(OptionChoice::StatusBar, true);
    choose(OptionChoice::SearchRegex);
    // Three lines end in CR LF, LF and nothing. The last line shows \w matching half-width kana.
    const QString before = u"a@b\r\nc@d\nｶ@ｷ"_qs;
    frmNotePad &doc = document(before, 0);
    replaceAllByDialog(u"^(\\w)@(\\w)$"_qs, u"\\2=\\1"_qs);
    QCOMPARE(doc.Text1->Text(), u"b=a\r\nd=c\nｷ=ｶ"_qs);
    QCOMPARE(m_frame->StatusBar()->Note->text(), u"3 個の文字列を置換しました"_qs);
    // One Ctrl+Z restores the text as it was before all three replacements.
    QTest::keyClick(doc.Text1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(doc.Text1->Text(), before);
}

void tst_searchwindow::missingGroupRefusedBeforeAnyChange()
{
    choose(OptionChoice::SearchRegex);
    frmNotePad &doc = document(u"a@b"_qs, 0);
    // The pattern has only one group, so \2 is refused before the text changes.
    replaceAllByDialog(u"(\\w)@"_qs, u"\\2"_qs);
    QCOMPARE(doc.Text1->Text(), u"a@b"_qs);
    QCOMPARE(m_fixture->desktop->messages.size(), 1);
    QVERIFY(m_fixture->desktop->messages.first().text.contains(u"\\2"_qs));
}

// すべての文書で置換 over three documents, one of them with nothing to replace and the width
// choice on; then Ctrl+Z in each takes its own change back.
void tst_searchwindow::replaceInEveryDocumentThenUndoEach()
{
    m_frame->ChooseOption(OptionChoice::StatusBar, true);
    choose(OptionChoice::SearchWidth);
    // Four documents are used. Document 1 has nothing to replace, and the width choice folds ＡＢＣ,
    // ａｂｃ and Ａbc into abc.
    const QStringList before = {u"ＡＢＣ abc\r\nabc"_qs, u"nothing here"_qs, u"xabcx\nＡbc"_qs, u"ａｂｃ"_qs};
    // Three documents change, with 3 + 2 + 1 = 6 replacements, which the status note checks.
    const QStringList after = {u"Z Z\r\nZ"_qs, u"nothing here"_qs, u"xZx\nZ"_qs, u"Z"_qs};
    QList<frmNotePad *> docs{m_frame->ActiveDocument()};
    for (int i = 1; i < before.size(); ++i)
        docs << m_frame->NewDocument();
    for (int i = 0; i < before.size(); ++i)
        docs[i]->Text1->setText(before[i]);
    // The first document is shown and focused so Ctrl+H opens the dialog for it.
    m_frame->ShowDocument(docs.first());
    docs.first()->Text1->setFocus();

    bool ran = false;
    m_fixture->desktop->dialogScripts.enqueue([&](QDialog &d) {
        auto &dialog = static_cast<frmReplace &>(d);
        QTRY_VERIFY(dialog.isActiveWindow());
        QCOMPARE(dialog.cmdReplaceAllDocuments->text(), u"すべての文書で置換(&D)"_qs);
        // The button starts disabled, before the find text is typed.
        QVERIFY(!dialog.cmdReplaceAllDocuments->isEnabled());
        dialog.Text1->selectAll();
        typeText(dialog.Text1, u"abc"_qs);
        typeText(dialog.Text2, u"Z"_qs);
        // The spy confirms that Alt+D clicked this button.
        QSignalSpy clicked(dialog.cmdReplaceAllDocuments, &QAbstractButton::clicked);
        QTest::keyClick(&dialog, Qt::Key_D, Qt::AltModifier);
        QTRY_COMPARE(clicked.size(), 1);
        ran = true;
    });
    QTest::keyClick(docs.first()->Text1, Qt::Key_H, Qt::ControlModifier);
    QVERIFY(ran);
    for (int i = 0; i < before.size(); ++i)
        QCOMPARE(docs[i]->Text1->Text(), after[i]);
    QCOMPARE(m_frame->StatusBar()->Note->text(), u"3 個の文書で 6 個の文字列を置換しました"_qs);
    QVERIFY(m_fixture->desktop->messages.isEmpty());

    for (int i = 0; i < before.size(); ++i) {
        // Each document is shown and focused in turn, so its own Ctrl+Z takes back only its own
        // change.
        m_frame->ShowDocument(docs[i]);
        m_frame->activateWindow();
        QTRY_VERIFY(m_frame->isActiveWindow());
        docs[i]->Text1->setFocus();
        QTest::keyClick(docs[i]->Text1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(docs[i]->Text1->Text(), before[i]);
    }
}

// With 一致をすべて強調 on, every match shown is painted and nothing else; the text is untouched.
void tst_searchwindow::everyMatchHighlighted()
{
    const QString text = u"かな xyz カナ\r\nｶﾅ と かな"_qs;
    frmNotePad &doc = document(text, 0);
    choose(OptionChoice::SearchWidth);
    choose(OptionChoice::SearchKana);
    SearchSettings &search = m_frame->State().Search;
    search.FindText = u"かな"_qs;
    search.FindRestart = true;
    QTest::keyClick(doc.Text1, Qt::Key_F3);
    // The caret goes to the end so that the F3 selection paints neither image.
    doc.Text1->setSelStart(static_cast<int>(text.size())); // no selection over the matches
    QWidget *view = doc.Text1->viewport();
    // The plain image is taken before the highlight choice is turned on. The only difference
    // should then be the highlight.
    const QImage plain = view->grab().toImage();
    choose(OptionChoice::SearchHighlight);
    doc.Text1->setSelStart(static_cast<int>(text.size()));
    const QImage painted = view->grab().toImage();
    QCOMPARE(doc.Text1->Text(), text);

    const QDir shots(QStringLiteral(QT_TESTCASE_BUILDDIR "/../e2e-shots/search"));
    QVERIFY(QDir().mkpath(shots.path()));
    // The row fails if the screenshot cannot be written under the build folder.
    QVERIFY(m_frame->grab().save(shots.filePath(QStringLiteral("every-match-highlighted.png"))));

    // Whether the cell of a character (by line and column) looks different with the highlight.
    const auto differs = [&](int line, int column) {
        // The character's cell runs from its cursor rectangle to the next character's.
        QTextCursor c(doc.Text1->document()->findBlockByNumber(line));
        c.setPosition(c.block().position() + column);
        const QRect left = doc.Text1->cursorRect(c);
        c.setPosition(c.position() + 1);
        const QRect right = doc.Text1->cursorRect(c);
        const int y = (left.top() + left.bottom()) / 2;
        // The scan runs across the cell's middle row, 2 pixels in from the left edge and stopping
        // 1 short of the right. The points are scaled by the device pixel ratio because the
        // grabbed images are in device pixels.
        for (int x = left.left() + 2; x < right.left() - 1; ++x) {
            const QPoint p = QPoint(x, y) * view->devicePixelRatio();
            if (plain.pixel(p) != painted.pixel(p))
                return true;
        }
        return false;
    };
    // Line 0: かな at 0-1, xyz at 3-5, カナ at 7-8; line 1: ｶﾅ at 0-1, と at 3, かな at 5-6.
    for (const QPoint at : {QPoint(0, 0), QPoint(0, 1), QPoint(0, 7), QPoint(0, 8), QPoint(1, 0), QPoint(1, 1), QPoint(1, 5), QPoint(1, 6)})
        QVERIFY2(differs(at.x(), at.y()), qPrintable(QStringLiteral("%1,%2").arg(at.x()).arg(at.y())));
    // The y at column 4 and the と at column 3 lie outside any match, so they must look the same.
    for (const QPoint at : {QPoint(0, 4), QPoint(1, 3)})
        QVERIFY2(!differs(at.x(), at.y()), qPrintable(QStringLiteral("%1,%2").arg(at.x()).arg(at.y())));
}

QTEST_MAIN(tst_searchwindow)
#include "tst_searchwindow.moc"
