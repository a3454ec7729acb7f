#include "document/BreakKinds.h"
#include "document/TextArea.h"
#include "search/ReplaceAll.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QSignalSpy>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTest>

// The text-area model over QPlainTextEdit: texts come back exactly as set, positions count a
// CR LF as two, and every change is reported once.
class TestTextArea : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void positionsMapBothWays_data();
    void positionsMapBothWays();
    void selectionAcrossBreaks();
    void editsKeepOtherBreaks_data();
    void editsKeepOtherBreaks();
    void typedEnterInsertsTheDocumentsKind_data();
    void typedEnterInsertsTheDocumentsKind();
    void convertBreaks_data();
    void convertBreaks();
    void frameMarkersComeInAsThemselves_data();
    void frameMarkersComeInAsThemselves();
    void changeRunsOncePerChange();
    void selTextPastEndIsClamped();
    void longEditRunFollowsTheText();
    void copiesFollowEdits();
    void replaceAllAmidTyping_data();
    void replaceAllAmidTyping();
    void backspaceIsUndone_data();
    void backspaceIsUndone();
    void breakCountsFollowEdits_data();
    void breakCountsFollowEdits();
    void piecesSetTheSameText_data();
    void piecesSetTheSameText();
    void shownLinesAreTheTextsLines_data();
    void shownLinesAreTheTextsLines();
    void shownLinesFollowRandomEdits();
};

void TestTextArea::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("crlf") << QStringLiteral("abc\r\ndef\r\n");
    QTest::newRow("bare lf") << QStringLiteral("abc\ndef\n");
    QTest::newRow("bare cr") << QStringLiteral("abc\rdef");
    QTest::newRow("mixed") << QStringLiteral("a\r\nb\nc\rd\r\n\r\n\n");
    QTest::newRow("only breaks") << QStringLiteral("\r\n\r\n");
    QTest::newRow("surrogate pair") << QStringLiteral("x\U0001F600y\r\n日本");
    QTest::newRow("ends in cr") << QStringLiteral("abc\r");
    // The characters the text document starts a new block at, besides CR and LF, and some that
    // only look as if it might.
    QTest::newRow("frame markers") << QStringLiteral("a\uFDD0b\nc\uFDD1\r\nd\uFDD0\uFDD1\re\uFDD1");
    QTest::newRow("paragraph separator") << QStringLiteral("a\u2029\r\n\u2029b");
    QTest::newRow("line separator, form feed, other noncharacters")
        << QStringLiteral("a\u2028b\fc\uFDEF\uFFFE\uFFFCd\r\n");
}

void TestTextArea::roundTrip()
{
    QFETCH(QString, text);
    TextArea area;
    area.setText(text);
    QCOMPARE(area.Text(), text);
    QCOMPARE(area.TextLength(), text.size());
}

void TestTextArea::positionsMapBothWays_data()
{
    roundTrip_data();
}

void TestTextArea::positionsMapBothWays()
{
    QFETCH(QString, text);
    TextArea area;
    area.setText(text);
    // Every position that is not inside a CR LF survives the trip to the widget and back, and
    // the character after it is the same in both.
    for (int pos = 0; pos <= text.size(); ++pos) {
        const bool insideCrLf = pos > 0 && pos < text.size() && text[pos - 1] == QLatin1Char('\r') && text[pos] == QLatin1Char('\n');
        const int doc = area.ToDocumentPosition(pos);
        if (insideCrLf) {
            QCOMPARE(area.ToModelPosition(doc), pos - 1);
            QCOMPARE(area.ToModelPosition(area.ToDocumentPosition(pos, true)), pos + 1);
            continue;
        }
        QCOMPARE(area.ToModelPosition(doc), pos);
        area.setSelStart(pos);
        QCOMPARE(area.SelStart(), pos);
        QCOMPARE(area.SelLength(), 0);
    }
}

void TestTextArea::selectionAcrossBreaks()
{
    TextArea area;
    area.setText(QStringLiteral("ab\r\ncd\nef"));
    area.setSelStart(1);
    area.setSelLength(5);
    QCOMPARE(area.SelText(), QStringLiteral("b\r\ncd"));
    QCOMPARE(area.SelLength(), 5);

    // A selection that ends between CR and LF takes the whole break.
    area.setSelStart(2);
    area.setSelLength(1);
    QCOMPARE(area.SelText(), QStringLiteral("\r\n"));

    // Past the end: up to the end.
    area.setSelStart(7);
    area.setSelLength(100);
    QCOMPARE(area.SelText(), QStringLiteral("ef"));
    area.setSelStart(100);
    QCOMPARE(area.SelStart(), area.TextLength());
}

void TestTextArea::editsKeepOtherBreaks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("insert");
    QTest::addColumn<QString>("expected");
    QTest::newRow("insert lf inside a crlf line") << QStringLiteral("abc\r\ndef\nghi") << 1 << 0 << QStringLiteral("X\nY")
                                                  << QStringLiteral("aX\nYbc\r\ndef\nghi");
    QTest::newRow("insert crlf into an lf line") << QStringLiteral("abc\ndef") << 1 << 0 << QStringLiteral("\r\n")
                                                 << QStringLiteral("a\r\nbc\ndef");
    QTest::newRow("join lines removes their break") << QStringLiteral("a\nb\r\nc") << 1 << 1 << QString()
                                                    << QStringLiteral("ab\r\nc");
    QTest::newRow("remove crlf whole") << QStringLiteral("a\r\nb\nc") << 1 << 2 << QString() << QStringLiteral("ab\nc");
    QTest::newRow("replace across breaks") << QStringLiteral("a\nb\rc\r\nd") << 1 << 4 << QStringLiteral("-\r-")
                                           << QStringLiteral("a-\r-\r\nd");
    QTest::newRow("insert at end") << QStringLiteral("a\n") << 2 << 0 << QStringLiteral("b\r\nc") << QStringLiteral("a\nb\r\nc");
    QTest::newRow("insert at start of a line") << QStringLiteral("a\nb\rc") << 2 << 0 << QStringLiteral("\n")
                                               << QStringLiteral("a\n\nb\rc");
    QTest::newRow("replace everything") << QStringLiteral("a\r\nb\nc") << 0 << 6 << QStringLiteral("x\ry")
                                        << QStringLiteral("x\ry");
    QTest::newRow("selection ends inside a crlf") << QStringLiteral("ab\r\ncd") << 1 << 2 << QStringLiteral("-")
                                                  << QStringLiteral("a-cd");
    QTest::newRow("paragraph separator over a crlf") << QStringLiteral("ab\r\ncd\r\ne") << 2 << 3 << QStringLiteral("\u2029")
                                                    << QStringLiteral("ab\u2029d\r\ne");
    QTest::newRow("delete the last break") << QStringLiteral("a\r\nb\r\n") << 4 << 2 << QString()
                                           << QStringLiteral("a\r\nb");
    QTest::newRow("frame markers over a crlf") << QStringLiteral("ab\r\ncd\ne") << 2 << 3 << QStringLiteral("\uFDD0x\uFDD1")
                                               << QStringLiteral("ab\uFDD0x\uFDD1d\ne");
    QTest::newRow("remove a frame marker") << QStringLiteral("a\uFDD0b\nc") << 1 << 1 << QString() << QStringLiteral("ab\nc");
}

void TestTextArea::editsKeepOtherBreaks()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, insert);
    QFETCH(QString, expected);
    TextArea area;
    area.setText(text);
    area.setSelStart(start);
    area.setSelLength(length);
    const QString selectedBefore = area.SelText();
    area.setSelText(insert);
    QCOMPARE(area.Text(), expected);
    // The caret stands after the inserted text.
    QCOMPARE(area.SelStart(), start + insert.size());
    QCOMPARE(area.SelLength(), 0);
    // Positions after the edit map as in a text set afresh.
    TextArea fresh;
    fresh.setText(expected);
    for (int pos = 0; pos <= expected.size(); ++pos) {
        QCOMPARE(area.ToDocumentPosition(pos), fresh.ToDocumentPosition(pos));
        QCOMPARE(area.ToDocumentPosition(pos, true), fresh.ToDocumentPosition(pos, true));
    }
    // Undo gives back the text with every break's kind and the selection; redo the edit.
    area.Undo();
    QCOMPARE(area.Text(), text);
    QCOMPARE(area.SelStart(), start);
    QCOMPARE(area.SelText(), selectedBefore);
    area.Redo();
    QCOMPARE(area.Text(), expected);
    QCOMPARE(area.SelStart(), start + insert.size());
    QVERIFY(!area.CanRedo());
    for (int doc = 0; doc < fresh.document()->characterCount(); ++doc)
        QCOMPARE(area.ToModelPosition(doc), fresh.ToModelPosition(doc));
}

// Enter types the kind of break the text set last uses most: LF in a Linux file, CR LF in a
// Windows one, and CR LF where there is none to go by.
void TestTextArea::typedEnterInsertsTheDocumentsKind_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("typed");
    QTest::newRow("LF") << QStringLiteral("abc\ndef") << QStringLiteral("\n");
    QTest::newRow("CR") << QStringLiteral("abc\rdef") << QStringLiteral("\r");
    QTest::newRow("CR LF") << QStringLiteral("abc\r\ndef") << QStringLiteral("\r\n");
    QTest::newRow("no break") << QStringLiteral("abcdef") << QStringLiteral("\r\n");
    QTest::newRow("mostly LF") << QStringLiteral("a\r\nb\nc\nd\r") << QStringLiteral("\n");
    QTest::newRow("a tie with CR LF") << QStringLiteral("a\r\nb\nc") << QStringLiteral("\r\n");
}

void TestTextArea::typedEnterInsertsTheDocumentsKind()
{
    QFETCH(QString, text);
    QFETCH(QString, typed);
    TextArea area;
    area.setText(text);
    const int b = text.indexOf(QLatin1Char('b')) >= 0 ? text.indexOf(QLatin1Char('b')) : 1;
    area.setSelStart(b + 1);
    QTest::keyClick(&area, Qt::Key_Return);
    QString after = text;
    after.insert(b + 1, typed);
    QCOMPARE(area.Text(), after);
    QTest::keyClick(&area, Qt::Key_Return, Qt::ShiftModifier);
    after.insert(b + 1 + typed.size(), typed);
    QCOMPARE(area.Text(), after);
    // Backspace over the typed break removes all of it.
    QTest::keyClick(&area, Qt::Key_Backspace);
    after.remove(b + 1 + typed.size(), typed.size());
    QCOMPARE(area.Text(), after);
    // A text set anew goes by its own breaks.
    area.setText(QStringLiteral("x\ry"));
    area.setSelStart(1);
    QTest::keyClick(&area, Qt::Key_Return);
    QCOMPARE(area.Text(), QStringLiteral("x\r\ry"));
}

// Choosing a kind of line break makes every break that kind, as one change: one Undo gives the
// text back with each break as it was, and Enter types the chosen kind from then on.
void TestTextArea::convertBreaks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("converted");
    QTest::newRow("mixed to LF") << QStringLiteral("a\r\nbc\nd\re\u2029f") << int(TextArea::LineBreak::Lf)
                                 << QStringLiteral("a\nbc\nd\ne\u2029f");
    QTest::newRow("LF to CR LF") << QStringLiteral("a\nbc\n\nd\n") << int(TextArea::LineBreak::CrLf)
                                 << QStringLiteral("a\r\nbc\r\n\r\nd\r\n");
    QTest::newRow("CR LF to CR") << QStringLiteral("a\r\nbc\r\nd") << int(TextArea::LineBreak::Cr) << QStringLiteral("a\rbc\rd");
}

void TestTextArea::convertBreaks()
{
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(QString, converted);
    TextArea area;
    area.setText(text);
    QVERIFY(!area.CanUndo());
    const int bcStart = static_cast<int>(text.indexOf(QLatin1Char('b')));
    area.setSelStart(bcStart + 1); // between b and c, on the second line
    area.ConvertBreaks(static_cast<TextArea::LineBreak>(kind));
    QCOMPARE(area.Text(), converted);
    QCOMPARE(area.Breaks(), std::optional<TextArea::LineBreak>(static_cast<TextArea::LineBreak>(kind)));
    QCOMPARE(area.CaretLineColumn().line, 2);
    QCOMPARE(area.CaretLineColumn().column, 2);
    QTest::keyClick(&area, Qt::Key_Return);
    QString typed = converted;
    typed.insert(converted.indexOf(QLatin1Char('b')) + 1, TextArea::BreakText(static_cast<TextArea::LineBreak>(kind)));
    QCOMPARE(area.Text(), typed);
    QTest::keyClick(&area, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(area.Text(), converted);
    QTest::keyClick(&area, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(area.Text(), text);
    QVERIFY(!area.CanUndo());
    // Enter types the kind the text has again (the one chosen, when it has several).
    const std::optional<TextArea::LineBreak> old = area.Breaks();
    QCOMPARE(area.TypedBreak(), old.value_or(static_cast<TextArea::LineBreak>(kind)));
    QTest::keyClick(&area, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(area.Text(), converted);
    QCOMPARE(area.TypedBreak(), static_cast<TextArea::LineBreak>(kind));
}

void TestTextArea::frameMarkersComeInAsThemselves_data()
{
    QTest::addColumn<bool>("paste"); // otherwise committed by an input method
    QTest::newRow("pasted with Ctrl+V") << true;
    QTest::newRow("committed by an input method") << false;
}

// U+FDD0 and U+FDD1 pasted or committed stay themselves, every other break coming in as one
// typed, and the change is undone and redone as one.
void TestTextArea::frameMarkersComeInAsThemselves()
{
    QFETCH(bool, paste);
    TextArea area;
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    area.setText(QStringLiteral("ab\ncd"));
    area.setSelStart(1);
    const QString given = QStringLiteral("\uFDD0x\uFDD1\ny");
    if (paste) {
        QGuiApplication::clipboard()->setText(given);
        QTest::keyClick(&area, Qt::Key_V, Qt::ControlModifier);
    } else {
        QInputMethodEvent commit;
        commit.setCommitString(given);
        QApplication::sendEvent(&area, &commit);
    }
    // The break typed is the text's own kind, LF.
    const QString expected = QStringLiteral("a\uFDD0x\uFDD1\nyb\ncd");
    QCOMPARE(area.Text(), expected);
    QCOMPARE(area.LineCount(), 5);
    area.Undo();
    QCOMPARE(area.Text(), QStringLiteral("ab\ncd"));
    area.Redo();
    QCOMPARE(area.Text(), expected);
    // Each is one character to Backspace.
    area.setSelStart(2);
    QTest::keyClick(&area, Qt::Key_Backspace);
    QCOMPARE(area.Text(), QStringLiteral("ax\uFDD1\nyb\ncd"));
}

void TestTextArea::changeRunsOncePerChange()
{
    TextArea area;
    QSignalSpy spy(&area, &TextArea::Change);
    area.setText(QStringLiteral("one\r\ntwo\r\nthree"));
    QCOMPARE(spy.count(), 1);
    area.setSelStart(4);
    area.setSelLength(3);
    area.setSelText(QStringLiteral("2\r\n2"));
    QCOMPARE(spy.count(), 2);
    QTest::keyClicks(&area, QStringLiteral("ab"));
    QCOMPARE(spy.count(), 4);
    // Moving the caret is no change.
    area.setSelStart(0);
    area.setSelLength(2);
    QCOMPARE(spy.count(), 4);
}

void TestTextArea::selTextPastEndIsClamped()
{
    TextArea area;
    area.setText(QStringLiteral("abc"));
    area.setSelStart(-5);
    QCOMPARE(area.SelStart(), 0);
    area.setSelLength(-1);
    QCOMPARE(area.SelLength(), 0);
}

// Thousands of lines, edited at random by keys and by the selection: lines of both break kinds
// come and go singly and by the thousand, anywhere in the text. After every step the text area
// must hold what the same edits do to a plain string, and undoing every step must give back the
// text it started with.
void TestTextArea::longEditRunFollowsTheText()
{
    QRandomGenerator random(23);
    const auto lines = [&random](int count) {
        QString text;
        for (int i = 0; i < count; ++i) {
            text += QStringLiteral("行%1 line").arg(random.bounded(100000));
            text += random.bounded(3) == 0 ? QStringLiteral("\n") : QStringLiteral("\r\n");
        }
        return text;
    };
    const QString original = lines(6000);
    TextArea area;
    area.setText(original);
    QString expected = original;
    const auto breakBefore = [&expected](int at) {
        return at >= 2 && expected[at - 1] == QLatin1Char('\n') && expected[at - 2] == QLatin1Char('\r') ? 2 : 1;
    };
    for (int step = 0; step < 400; ++step) {
        const int size = static_cast<int>(expected.size());
        const int start = random.bounded(size + 1);
        const int length = random.bounded(4) == 0 ? random.bounded(std::min(size - start, 40000) + 1) : 0;
        area.setSelStart(start);
        area.setSelLength(length);
        const int s = area.SelStart();
        const int n = area.SelLength();
        const int op = random.bounded(6);
        switch (op) {
        case 0:
            QTest::keyClicks(&area, QStringLiteral("k"));
            expected.replace(s, n, QStringLiteral("k"));
            break;
        case 1:
            QTest::keyClick(&area, Qt::Key_Return);
            expected.replace(s, n, QStringLiteral("\r\n"));
            break;
        case 2:
            QTest::keyClick(&area, Qt::Key_Backspace);
            if (n > 0)
                expected.remove(s, n);
            else if (s > 0)
                expected.remove(s - breakBefore(s), breakBefore(s));
            break;
        case 3:
            QTest::keyClick(&area, Qt::Key_Delete);
            if (n > 0)
                expected.remove(s, n);
            else if (s < size)
                expected.remove(s, s + 1 < size && expected[s] == QLatin1Char('\r') && expected[s + 1] == QLatin1Char('\n') ? 2 : 1);
            break;
        case 4: {
            // A paste of many lines, now and then enough to fill several thousand.
            const QString paste = lines(random.bounded(8) == 0 ? 5000 : random.bounded(4));
            area.setSelText(paste);
            expected.replace(s, n, paste);
            break;
        }
        default:
            area.ReplaceRange(s, s + n, QString());
            expected.remove(s, n);
            break;
        }
        QCOMPARE(area.TextLength(), expected.size());
        if (step % 25 == 0 || step == 399) {
            QCOMPARE(area.Text(), expected);
            // Positions map as in the same text set afresh.
            TextArea fresh;
            fresh.setText(expected);
            for (int k = 0; k < 200; ++k) {
                const int pos = random.bounded(static_cast<int>(expected.size()) + 1);
                QCOMPARE(area.ToDocumentPosition(pos), fresh.ToDocumentPosition(pos));
                const int doc = area.ToDocumentPosition(pos, true);
                QCOMPARE(area.ToModelPosition(doc), fresh.ToModelPosition(doc));
            }
        }
    }
    QVERIFY(area.CanUndo());
    const QString edited = area.Text();
    while (area.CanUndo())
        area.Undo();
    QCOMPARE(area.Text(), original);
    while (area.CanRedo())
        area.Redo();
    QCOMPARE(area.Text(), edited);
}

// A copy of the text kept by a command (here with its letters raised, as a search keeps a folded
// copy) follows the edits made since it was taken, however many keys and pastes they are and
// wherever they fall, until too many have gone by or a new text is set; then it says so.
void TestTextArea::copiesFollowEdits()
{
    const auto raise = [](QStringView text) {
        QString out = text.toString();
        for (QChar &c : out) {
            if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                c = QChar(c.unicode() - 32);
        }
        return out;
    };
    QRandomGenerator random(7);
    QString original;
    for (int i = 0; i < 3000; ++i)
        original += QStringLiteral("行%1 line%2").arg(i).arg(i % 3 ? QStringLiteral("\r\n") : QStringLiteral("\n"));
    TextArea area;
    area.setText(original);
    QString copy = raise(area.Text());
    quint64 revision = area.Revision();
    for (int round = 0; round < 60; ++round) {
        // Between one and a few hundred edits before the copy is wanted again.
        const int edits = round % 10 == 0 ? 300 : 1 + random.bounded(5);
        for (int e = 0; e < edits; ++e) {
            const int size = area.TextLength();
            area.setSelStart(random.bounded(size + 1));
            if (random.bounded(3) == 0)
                area.setSelLength(random.bounded(30));
            switch (random.bounded(4)) {
            case 0: QTest::keyClicks(&area, QStringLiteral("ab")); break;
            case 1: QTest::keyClick(&area, Qt::Key_Backspace); break;
            case 2: QTest::keyClick(&area, Qt::Key_Return); break;
            default: area.setSelText(QStringLiteral("x\ny\r\nz")); break;
            }
        }
        QVERIFY(area.FollowEdits(copy, revision, raise));
        revision = area.Revision();
        QCOMPARE(copy, raise(area.Text()));
    }
    // Nothing to follow: the copy is up to date as it is.
    QVERIFY(area.FollowEdits(copy, revision, raise));
    QCOMPARE(copy, raise(area.Text()));

    // Thousands of keys since: too many to keep.
    for (int e = 0; e < 5000; ++e)
        QTest::keyClick(&area, Qt::Key_A);
    QVERIFY(!area.FollowEdits(copy, revision, raise));
    copy = raise(area.Text());
    revision = area.Revision();
    QTest::keyClick(&area, Qt::Key_B);
    QVERIFY(area.FollowEdits(copy, revision, raise));
    QCOMPARE(copy, raise(area.Text()));

    // A new text is no edit.
    revision = area.Revision();
    area.setText(QStringLiteral("new"));
    QVERIFY(!area.FollowEdits(copy, revision, raise));
}

// Backspace, plain or with Shift, takes one character, a surrogate pair or a break; undo gives it
// back, with the break's own kind, and nothing before it is forgotten.
void TestTextArea::replaceAllAmidTyping_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("replacement");
    // A few matches are edited in the document one by one; one a line, it is filled anew.
    QTest::newRow("a few names") << QStringLiteral("行1") << QStringLiteral("L1");
    QTest::newRow("one a line, to a break") << QStringLiteral("l") << QStringLiteral("\r\n");
    QTest::newRow("one a line, to nothing") << QStringLiteral("l") << QString();
}

// A Replace All amid typing, as the command makes it: one change, reported once, the caret after
// it; a copy of the text follows it through a conversion, and Ctrl+Z and Ctrl+Y take it back
// and make it again, the typing around it too.
void TestTextArea::replaceAllAmidTyping()
{
    QFETCH(QString, pattern);
    QFETCH(QString, replacement);
    const auto raise = [](QStringView text) { return text.toString().toUpper(); };
    QString original;
    for (int i = 0; i < 6000; ++i)
        original += QStringLiteral("行%1 line%2").arg(i).arg(i % 3 == 0 ? QStringLiteral("\r\n") : i % 3 == 1 ? QStringLiteral("\r") : QStringLiteral("\n"));
    TextArea area;
    area.setText(original);
    area.setSelStart(3);
    QTest::keyClicks(&area, QStringLiteral("ab"));
    const QString before = area.Text();
    QString copy = raise(before);
    const quint64 revision = area.Revision();
    area.setSelStart(7);
    area.setSelLength(2);

    QSignalSpy change(&area, &TextArea::Change);
    const ReplaceAllResult result = ReplaceAllIn(before, before, pattern, replacement);
    QVERIFY(result.count > 1000);
    const QString after = QString(before).replace(pattern, replacement);
    area.ApplyChange(result.change);
    QCOMPARE(area.Text(), after);
    QCOMPARE(change.count(), 1);
    QCOMPARE(area.SelStart(), result.change->NewEnd());
    QCOMPARE(area.SelLength(), 0);
    QCOMPARE(area.CharacterCount(), TextModel::CountCharacters(after));
    QVERIFY(area.FollowEdits(copy, revision, raise));
    QCOMPARE(copy, raise(after));

    area.setSelStart(0);
    QTest::keyClicks(&area, QStringLiteral("cd"));
    const QString typed = area.Text();
    QTest::keyClick(&area, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(area.Text(), after);
    QTest::keyClick(&area, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(area.Text(), before);
    QCOMPARE(area.SelStart(), 7);
    QCOMPARE(area.SelLength(), 2);
    QTest::keyClick(&area, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(area.Text(), original);
    QTest::keyClick(&area, Qt::Key_Y, Qt::ControlModifier);
    QTest::keyClick(&area, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(area.Text(), after);
    QTest::keyClick(&area, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(area.Text(), typed);
    QCOMPARE(area.CharacterCount(), TextModel::CountCharacters(typed));
}

void TestTextArea::backspaceIsUndone_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QString>("after");
    QTest::newRow("letter") << QStringLiteral("ab\r\ncd") << 2 << false << QStringLiteral("a\r\ncd");
    QTest::newRow("surrogate pair") << QStringLiteral("a\U0001F600b") << 3 << false << QStringLiteral("ab");
    QTest::newRow("CR LF") << QStringLiteral("ab\r\ncd") << 4 << false << QStringLiteral("abcd");
    QTest::newRow("lone CR") << QStringLiteral("ab\rcd") << 3 << false << QStringLiteral("abcd");
    QTest::newRow("LF after the caret's line") << QStringLiteral("a\nb\r\nc") << 2 << true << QStringLiteral("ab\r\nc");
    QTest::newRow("at the start") << QStringLiteral("ab") << 0 << false << QStringLiteral("ab");
}

void TestTextArea::backspaceIsUndone()
{
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(bool, shift);
    QFETCH(QString, after);
    TextArea area;
    area.setText(text);
    area.setSelStart(area.TextLength());
    QTest::keyClicks(&area, QStringLiteral("x")); // an earlier step, which must survive
    area.setSelStart(caret);
    QTest::keyClick(&area, Qt::Key_Backspace, shift ? Qt::ShiftModifier : Qt::NoModifier);
    QCOMPARE(area.Text(), after + QStringLiteral("x"));
    if (after != text) {
        area.Undo();
        QCOMPARE(area.Text(), text + QStringLiteral("x"));
        QCOMPARE(area.SelStart(), caret);
    }
    area.Undo();
    QCOMPARE(area.Text(), text);
}

void TestTextArea::breakCountsFollowEdits_data()
{
    // Kinds of the lines at the start; 2 stands for the two-character break, 0 for the last
    // line's missing one. Long texts run over several chunks.
    QTest::addColumn<std::vector<uint8_t>>("kinds");
    const auto text = [](int lines, auto kindOf) {
        std::vector<uint8_t> kinds;
        for (int i = 0; i < lines; ++i)
            kinds.push_back(static_cast<uint8_t>(kindOf(i)));
        kinds.push_back(0);
        return kinds;
    };
    QTest::newRow("short, all CR LF") << text(300, [](int) { return 2; });
    QTest::newRow("short, all LF") << text(300, [](int) { return 1; });
    QTest::newRow("short, last break CR LF only") << text(300, [](int i) { return i == 299 ? 2 : 1; });
    QTest::newRow("long, all CR LF") << text(7000, [](int) { return 2; });
    QTest::newRow("long, mixed") << text(7000, [](int i) { return i % 7 == 3 ? 1 : 2; });
    QTest::newRow("empty") << std::vector<uint8_t>{0};
}

void TestTextArea::breakCountsFollowEdits()
{
    // Every count is checked against a plain count of the same kinds, after every edit.
    QFETCH(std::vector<uint8_t>, kinds);
    BreakKinds counted(2);
    counted.Reset(kinds);
    QRandomGenerator random(23);
    const auto check = [&](const char *when) {
        int wide = 0;
        for (int i = 0; i <= static_cast<int>(kinds.size()); ++i) {
            if (counted.WideBefore(i) != wide)
                QFAIL(qPrintable(QStringLiteral("%1: line %2 of %3: %4 two-character breaks before it, counted %5")
                                     .arg(QLatin1String(when)).arg(i).arg(kinds.size()).arg(wide).arg(counted.WideBefore(i))));
            if (i < static_cast<int>(kinds.size()))
                wide += kinds[static_cast<size_t>(i)] == 2 ? 1 : 0;
        }
        QCOMPARE(counted.Wide(), wide);
        QCOMPARE(counted.Size(), static_cast<int>(kinds.size()));
    };
    check("as read");
    for (int edit = 0; edit < 60; ++edit) {
        const int size = static_cast<int>(kinds.size());
        // Lines replaced before the last, which keeps its missing break.
        const int index = random.bounded(size);
        const int removed = random.bounded(std::min(size - 1 - index, 3000) + 1);
        std::vector<uint8_t> added(static_cast<size_t>(random.bounded(edit % 5 == 0 ? 2500 : 4)));
        for (uint8_t &kind : added)
            kind = random.bounded(4) == 0 ? 1 : 2;
        counted.Replace(index, removed, added);
        kinds.erase(kinds.begin() + index, kinds.begin() + index + removed);
        kinds.insert(kinds.begin() + index, added.begin(), added.end());
        check("after an edit");
        if (QTest::currentTestFailed())
            return;
    }
}

void TestTextArea::piecesSetTheSameText_data()
{
    QTest::addColumn<QStringList>("pieces");
    QTest::newRow("CR LF cut between pieces") << QStringList{QStringLiteral("ab\r"), QStringLiteral("\ncd\r\n")};
    QTest::newRow("lone CR at a cut") << QStringList{QStringLiteral("a\r"), QStringLiteral("b\n")};
    QTest::newRow("CR ends the last piece") << QStringList{QStringLiteral("a\n"), QStringLiteral("b\r")};
    QTest::newRow("empty pieces around a cut CR LF")
        << QStringList{QString(), QStringLiteral("x\r"), QString(), QStringLiteral("\n"), QString()};
    QTest::newRow("pieces ending in LF") << QStringList{QStringLiteral("日本\r\n"), QStringLiteral("b\n"), QStringLiteral("c")};
    QTest::newRow("only a CR, then an LF") << QStringList{QStringLiteral("\r"), QStringLiteral("\n")};
    QTest::newRow("no pieces") << QStringList{};
    QTest::newRow("frame markers at the cuts")
        << QStringList{QStringLiteral("a\uFDD0"), QStringLiteral("\uFDD1b\r"), QStringLiteral("\uFDD0\n")};
}

// A text given in pieces reads back, maps positions and edits as the same text given whole.
void TestTextArea::piecesSetTheSameText()
{
    QFETCH(QStringList, pieces);
    const QString text = pieces.join(QString());
    TextArea whole;
    whole.setText(text);
    TextArea area;
    area.setText(QStringLiteral("old\r\ntext"));
    area.setSelText(QStringLiteral("!"));
    qsizetype given = 0;
    area.setTextInPieces([&]() -> std::optional<QString> {
        if (given == pieces.size())
            return std::nullopt;
        return pieces[given++];
    });
    QCOMPARE(area.Text(), text);
    QCOMPARE(area.TextLength(), text.size());
    QCOMPARE(area.document()->blockCount(), whole.document()->blockCount());
    QCOMPARE(area.SelStart(), 0);
    QVERIFY(!area.CanUndo());
    for (int pos = 0; pos <= text.size(); ++pos)
        QCOMPARE(area.ToDocumentPosition(pos), whole.ToDocumentPosition(pos));
    // An edit at the end keeps every break as it came.
    area.setSelStart(text.size());
    area.setSelText(QStringLiteral("z"));
    QCOMPARE(area.Text(), text + QStringLiteral("z"));
}

namespace {

// Whether the lines the box shows are the lines of Text(), and Text() opened again maps every
// position as the box does.
bool shownAsText(const TextArea &area)
{
    QStringList shown;
    for (QTextBlock block = area.document()->begin(); block.isValid(); block = block.next())
        shown << block.text();
    const QStringList lines = area.Text().split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    if (shown != lines) {
        qWarning() << "shown" << shown << "text" << area.Text();
        return false;
    }
    TextArea reopened;
    reopened.setText(area.Text());
    for (int pos = 0; pos <= area.TextLength(); ++pos) {
        if (reopened.ToDocumentPosition(pos) != area.ToDocumentPosition(pos)
            || reopened.ToDocumentPosition(pos, true) != area.ToDocumentPosition(pos, true))
            return false;
    }
    return area.LineCount() == lines.size();
}

} // namespace

void TestTextArea::shownLinesAreTheTextsLines_data()
{
    // Keys pressed on the shown box with the selection [anchor, position) of Text(): "Del",
    // "BS", "Enter", "Cut", "Undo", "Redo", or "type:" / "paste:" followed by the text.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("expected");
    const auto keys = [](std::initializer_list<const char *> list) {
        QStringList out;
        for (const char *key : list)
            out << QString::fromUtf8(key);
        return out;
    };
    // A CR and an LF that come together are one CR LF, on screen as in the text.
    QTest::newRow("Delete between CR and LF") << QStringLiteral("a\rX\nb") << 2 << 2 << keys({"Del"}) << QStringLiteral("a\r\nb");
    QTest::newRow("Backspace between CR and LF") << QStringLiteral("a\rX\nb") << 3 << 3 << keys({"BS"}) << QStringLiteral("a\r\nb");
    QTest::newRow("selection between CR and LF deleted") << QStringLiteral("a\rXY\nb") << 2 << 4 << keys({"Del"})
                                                         << QStringLiteral("a\r\nb");
    QTest::newRow("cut between CR and LF") << QStringLiteral("a\rX\nb") << 2 << 3 << keys({"Cut"}) << QStringLiteral("a\r\nb");
    QTest::newRow("typed over between CR and LF") << QStringLiteral("a\rX\nb") << 2 << 3 << keys({"type:Z"})
                                                  << QStringLiteral("a\rZ\nb");
    QTest::newRow("deleted, then typed") << QStringLiteral("a\rX\nb") << 3 << 3 << keys({"BS", "type:Z"})
                                         << QStringLiteral("aZ\r\nb");
    QTest::newRow("several joins in one text") << QStringLiteral("a\rX\nb\rY\nc") << 2 << 7 << keys({"Del"})
                                               << QStringLiteral("a\r\nc");
    // A CR typed or pasted (the document's kind is CR) before an empty line ending in LF.
    QTest::newRow("Enter of kind CR before an empty LF line") << QStringLiteral("a\rb\rc\rd\n\ne") << 7 << 7 << keys({"Enter"})
                                                             << QStringLiteral("a\rb\rc\rd\r\n\ne");
    QTest::newRow("paste of a CR before an empty LF line") << QStringLiteral("a\rb\rc\rd\n\ne") << 7 << 7 << keys({"paste:\n"})
                                                           << QStringLiteral("a\rb\rc\rd\r\n\ne");
    // Breaks that stay two: an LF before a CR, a CR before a CR LF, a CR before a line that
    // is not empty.
    QTest::newRow("LF then CR") << QStringLiteral("a\nX\rb") << 2 << 2 << keys({"Del"}) << QStringLiteral("a\n\rb");
    QTest::newRow("CR then CR LF") << QStringLiteral("a\rX\r\nb") << 3 << 3 << keys({"BS"}) << QStringLiteral("a\r\r\nb");
    QTest::newRow("CR LF then LF") << QStringLiteral("a\r\nX\nb") << 3 << 4 << keys({"Del"}) << QStringLiteral("a\r\n\nb");
    QTest::newRow("CR before a line with text") << QStringLiteral("a\rXY\nb") << 2 << 3 << keys({"Del"}) << QStringLiteral("a\rY\nb");
    // A CR LF taken apart by an undo, and put together again by a redo.
    QTest::newRow("undone and redone") << QStringLiteral("a\rX\nb") << 2 << 2 << keys({"Del", "Undo", "Redo", "Undo"})
                                       << QStringLiteral("a\rX\nb");
    QTest::newRow("Backspace over the joined break") << QStringLiteral("a\rX\nb") << 3 << 3 << keys({"BS", "Del"})
                                                     << QStringLiteral("ab");
}

// What the box shows, line by line, is the text's own lines, after every edit: the saved text
// opens again as the lines that were shown, and undo and redo keep them matched too.
void TestTextArea::shownLinesAreTheTextsLines()
{
    QFETCH(QString, text);
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(QStringList, keys);
    QFETCH(QString, expected);
    const auto matches = shownAsText;
    TextArea area;
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    area.setText(text);
    QTextCursor c = area.textCursor();
    c.setPosition(area.ToDocumentPosition(anchor));
    c.setPosition(area.ToDocumentPosition(position), QTextCursor::KeepAnchor);
    area.setTextCursor(c);
    QSignalSpy changes(&area, &TextArea::Change);
    for (const QString &key : keys) {
        const int before = static_cast<int>(changes.size());
        if (key == QLatin1String("Del"))
            QTest::keyClick(&area, Qt::Key_Delete);
        else if (key == QLatin1String("BS"))
            QTest::keyClick(&area, Qt::Key_Backspace);
        else if (key == QLatin1String("Enter"))
            QTest::keyClick(&area, Qt::Key_Return);
        else if (key == QLatin1String("Cut"))
            QTest::keyClick(&area, Qt::Key_X, Qt::ControlModifier);
        else if (key == QLatin1String("Undo"))
            QTest::keyClick(&area, Qt::Key_Z, Qt::ControlModifier);
        else if (key == QLatin1String("Redo"))
            QTest::keyClick(&area, Qt::Key_Y, Qt::ControlModifier);
        else if (key.startsWith(QLatin1String("type:")))
            QTest::keyClicks(&area, key.mid(5));
        else if (key.startsWith(QLatin1String("paste:"))) {
            QGuiApplication::clipboard()->setText(key.mid(6));
            QTest::keyClick(&area, Qt::Key_V, Qt::ControlModifier);
        }
        QVERIFY2(matches(area), qPrintable(key));
        // Each change is told once, and only once its lines match.
        QVERIFY(changes.size() > before);
    }
    QCOMPARE(area.Text(), expected);
    // Every step back to the text set, and forward again.
    while (area.CanUndo()) {
        area.Undo();
        QVERIFY(matches(area));
    }
    QCOMPARE(area.Text(), text);
    while (area.CanRedo()) {
        area.Redo();
        QVERIFY(matches(area));
    }
}

// Short texts of CRs, LFs and CR LFs edited at random with keys, pastes, undo and redo, the
// document's kind of break each of the three: the lines shown stay the text's own after every
// step, and undoing every step gives back the text set.
void TestTextArea::shownLinesFollowRandomEdits()
{
    QRandomGenerator random(45);
    const QStringList pieces{QStringLiteral("a"), QStringLiteral("X"), QStringLiteral("\r"), QStringLiteral("\n"), QStringLiteral("\r\n")};
    TextArea area;
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    for (int run = 0; run < 60; ++run) {
        QString text;
        for (int i = random.bounded(12); i >= 0; --i)
            text += pieces[random.bounded(pieces.size())];
        area.setText(text);
        area.SetTypedBreak(static_cast<TextArea::LineBreak>(random.bounded(1, 4)));
        for (int step = 0; step < 12; ++step) {
            const int start = random.bounded(area.TextLength() + 1);
            area.setSelStart(start);
            if (random.bounded(3) == 0)
                area.setSelLength(random.bounded(3));
            const int op = random.bounded(7);
            if (op == 0)
                QTest::keyClick(&area, Qt::Key_Delete);
            else if (op == 1)
                QTest::keyClick(&area, Qt::Key_Backspace);
            else if (op == 2)
                QTest::keyClick(&area, Qt::Key_Return);
            else if (op == 3)
                QTest::keyClicks(&area, QStringLiteral("z"));
            else if (op == 4)
                area.setSelText(pieces[random.bounded(pieces.size())]);
            else if (op == 5)
                QTest::keyClick(&area, Qt::Key_Z, Qt::ControlModifier);
            else
                QTest::keyClick(&area, Qt::Key_Y, Qt::ControlModifier);
            QVERIFY2(shownAsText(area), qPrintable(QStringLiteral("run %1 step %2 op %3").arg(run).arg(step).arg(op)));
        }
        while (area.CanUndo())
            area.Undo();
        QCOMPARE(area.Text(), text);
        QVERIFY(shownAsText(area));
    }
}

QTEST_MAIN(TestTextArea)
#include "tst_textarea.moc"
