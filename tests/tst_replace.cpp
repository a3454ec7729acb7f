#include "support/FrameFixture.h"

#include "document/FileCommands.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "search/FindStep.h"
#include "search/ReplaceAll.h"
#include "search/ReplaceCommands.h"
#include "search/frmFind.h"
#include "search/frmReplace.h"

#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

namespace {

QString notFound(const QString &text)
{
    return QStringLiteral("文字列 \"") + text + QStringLiteral("\" が見つかりません。");
}

// A button's access key: the toolkit clicks it a moment later, as it shows the press.
void pressAccessKey(QWidget &dialog, Qt::Key key, QAbstractButton *button)
{
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    QTest::keyClick(&dialog, key, Qt::AltModifier);
    QTRY_COMPARE(clicked.size(), 1);
}

frmReplace &asReplace(QDialog &dialog)
{
    auto *replace = qobject_cast<frmReplace *>(&dialog);
    if (!replace)
        qFatal("not the Replace dialog: %s", qPrintable(dialog.windowTitle()));
    return *replace;
}

// Each piece of a change: where it begins, how long it was and its new text.
QList<std::tuple<qsizetype, qsizetype, QString>> pieces(const std::shared_ptr<const TextChange> &change)
{
    QList<std::tuple<qsizetype, qsizetype, QString>> each;
    if (change)
        change->ForEach(false, [&](const TextChange::Piece &piece) {
            each.append({piece.start, piece.oldLength, TextChange::NewText(piece)});
        });
    return each;
}

bool splitsCrLf(const QString &text, qsizetype at)
{
    return at > 0 && at < text.size() && text[at - 1] == QLatin1Char('\r') && text[at] == QLatin1Char('\n');
}

// The bytes a save writes for a text: a CR LF is added unless the text ends in a break.
QByteArray savedBytes(const QString &text)
{
    QByteArray bytes = text.toLatin1();
    if (!text.endsWith(QLatin1Char('\n')) && !text.endsWith(QLatin1Char('\r')))
        bytes += "\r\n";
    return bytes;
}

} // namespace

class tst_replace : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void replaceAllIn_data();
    void replaceAllIn();
    void foldingOneCharacter();
    void replaceAllThenOneUndo_data();
    void replaceAllThenOneUndo();
    void replaceAllWithNoMatch();
    void replaceAllWithFrameMarkers();
    void replaceStepByStep_data();
    void replaceStepByStep();
    void dialogKeysAndFocus();
    void sharedWithFind();
    void parseLineNumber_data();
    void parseLineNumber();
    void goToLine_data();
    void goToLine();
    void goToLineBadAnswers_data();
    void goToLineBadAnswers();

private:
    frmNotePad &loaded(const QByteArray &bytes, int selStart, int selLength = 0);
    // Runs script on the Replace dialog opened with Ctrl+H.
    void withReplaceDialog(const std::function<void(frmReplace &)> &script);
    void backToFrame();

    QTemporaryDir m_settings;
    std::unique_ptr<FrameFixture> m_fixture;
    frmVeltrin *m_frame = nullptr;
};

void tst_replace::initTestCase()
{
    UseSettingsFolder(m_settings.path());
}

void tst_replace::init()
{
    m_fixture = std::make_unique<FrameFixture>();
    m_frame = &m_fixture->start();
    m_frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_frame));
}

void tst_replace::cleanup()
{
    QVERIFY2(m_fixture->desktop->unexpected.isEmpty(), qPrintable(m_fixture->desktop->unexpected.join(", ")));
    m_frame = nullptr;
    m_fixture.reset();
}

// A file as Windows or a Linux program wrote it, opened, shown and focused, its selection set.
frmNotePad &tst_replace::loaded(const QByteArray &bytes, int selStart, int selLength)
{
    frmNotePad *doc = LoadDocument(*m_frame, m_fixture->writeFile(QStringLiteral("Letter.txt"), bytes));
    doc->Text1->setSelStart(selStart);
    doc->Text1->setSelLength(selLength);
    doc->Text1->setFocus();
    return *doc;
}

void tst_replace::withReplaceDialog(const std::function<void(frmReplace &)> &script)
{
    bool ran = false;
    m_fixture->desktop->dialogScripts.enqueue([&](QDialog &d) {
        frmReplace &dialog = asReplace(d);
        // Active for the toolkit, so that its access keys work, not just for the window system.
        QTRY_VERIFY(dialog.isActiveWindow());
        ran = true;
        script(dialog);
    });
    QTest::keyClick(m_frame->ActiveDocument()->Text1, Qt::Key_H, Qt::ControlModifier);
    QVERIFY(ran);
    backToFrame();
}

// Once a dialog has closed, a window manager gives the activation back to the frame; the
// offscreen platform leaves that to the test.
void tst_replace::backToFrame()
{
    m_frame->activateWindow();
    QTRY_VERIFY(m_frame->isActiveWindow());
}

void tst_replace::replaceAllIn_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("sharedBreaks"); // pairs of matches on either side of one CR LF
    QTest::newRow("left to right, no overlaps") << "aaaaa" << "aa" << "b" << true << 2 << "bba" << 0;
    QTest::newRow("replacement holds the pattern") << "abab" << "ab" << "abab" << true << 2 << "abababab" << 0;
    QTest::newRow("to nothing") << "xaxbx" << "x" << "" << true << 3 << "ab" << 0;
    QTest::newRow("ignoring case") << "Abc aBC abc" << "ABC" << "x" << false << 3 << "x x x" << 0;
    QTest::newRow("matching case") << "Abc aBC abc" << "abc" << "x" << true << 1 << "Abc aBC x" << 0;
    QTest::newRow("breaks outside keep their kind") << "a\r\nb\nc\rd" << "b" << "B" << true << 1 << "a\r\nB\nc\rd" << 0;
    QTest::newRow("across a CR LF") << "ab\r\ncd\r\n" << "b\r\nc" << "-" << true << 1 << "a-d\r\n" << 0;
    QTest::newRow("only the LF of a CR LF") << "a\r\nb\r\nc" << "\n" << "+" << true << 2 << "a\r+b\r+c" << 0;
    QTest::newRow("only the CR of a CR LF") << "a\r\nb" << "a\r" << "" << true << 1 << "\nb" << 0;
    QTest::newRow("no match") << "abc" << "x" << "y" << true << 0 << "abc" << 0;
    QTest::newRow("surrogate pairs") << QStringLiteral("\U0001F600a\U0001F600") << QStringLiteral("\U0001F600") << "b" << true << 2 << "bab" << 0;
    // Ignoring case, with kana or kanji in the pattern: found where those stand in the text.
    QTest::newRow("kanji and Latin, ignoring case") << QStringLiteral("伊藤ITO様、伊藤ito様、伊藤itO")
        << QStringLiteral("伊藤ito様") << "x" << false << 2 << QStringLiteral("x、x、伊藤itO") << 0;
    QTest::newRow("kanji, matching case") << QStringLiteral("伊藤ITO様、伊藤ito様") << QStringLiteral("伊藤ito様")
        << "x" << true << 1 << QStringLiteral("伊藤ITO様、x") << 0;
    QTest::newRow("kanji, no overlaps") << QStringLiteral("様様様") << QStringLiteral("様様") << "x" << false << 1
        << QStringLiteral("x様") << 0;
    QTest::newRow("kana next to a pair that folds") << QStringLiteral("\U00010400様a\U00010428様")
        << QStringLiteral("\U00010428様") << "x" << false << 2 << "xax" << 0;
    QTest::newRow("kana across a CR LF") << QStringLiteral("あ\r\nい\r\nあ\r\nい") << QStringLiteral("\nい")
        << "-" << false << 2 << QStringLiteral("あ\r-\r\nあ\r-") << 0;
    QTest::newRow("kana at the very end") << QStringLiteral("ab\u3042") << QStringLiteral("B\u3042") << "" << false
        << 1 << "a" << 0;
    QTest::newRow("matches on either side of a CR LF") << "a\n\r\n\rb" << "\n\r" << "-" << true << 2 << "a--b" << 1;
    QTest::newRow("every character") << "aaa\r\naa\na" << "a" << "b" << true << 6 << "bbb\r\nbb\nb" << 0;
    QTest::newRow("every character to a break") << "aa\raa" << "a" << "\n" << true << 4 << "\n\n\r\n\n" << 0;
    QTest::newRow("every character, ignoring case") << "aAa\r\nA" << "a" << "\r\n" << false << 4
        << "\r\n\r\n\r\n\r\n\r\n" << 0;
    QTest::newRow("first and last characters") << "xabx" << "x" << "yy" << true << 2 << "yyabyy" << 0;
    QTest::newRow("break next to a CR LF") << "a\r\r\nb" << "\r" << "" << true << 2 << "a\nb" << 0;
}

void tst_replace::replaceAllIn()
{
    QFETCH(QString, subject);
    QFETCH(QString, pattern);
    QFETCH(QString, replacement);
    QFETCH(bool, matchCase);
    QFETCH(int, count);
    QFETCH(QString, result);
    QFETCH(int, sharedBreaks);
    const ReplaceAllResult r = matchCase ? ReplaceAllIn(subject, subject, pattern, replacement)
                                         : ReplaceAllIn(subject, FoldCase(subject), FoldCase(pattern), replacement);
    QCOMPARE(r.count, count);
    if (!matchCase) {
        // Without a folded copy of the subject, wherever the pattern has a character without case.
        const bool caseless = std::any_of(pattern.begin(), pattern.end(), [](QChar c) { return IsCaseless(c.unicode()); });
        const std::optional<ReplaceAllResult> quick = ReplaceAllCaselessIn(subject, FoldCase(pattern), replacement);
        QCOMPARE(quick.has_value(), caseless);
        if (quick) {
            QCOMPARE(quick->count, r.count);
            QCOMPARE(pieces(quick->change), pieces(r.change));
        }
    }
    if (count == 0) {
        QVERIFY(!r.change);
        return;
    }
    // Made in place, the change gives the result; taken back, the subject.
    QString text = subject;
    QVERIFY(r.change->ApplyTo(text));
    QCOMPARE(text, result);
    QVERIFY(r.change->ApplyTo(text, true));
    QCOMPARE(text, subject);
    // The pieces one by one make the same text, and no piece begins or ends inside a CR LF.
    const QList<std::tuple<qsizetype, qsizetype, QString>> each = pieces(r.change);
    QCOMPARE(each.size(), qsizetype(count - sharedBreaks));
    QString byPieces = subject;
    for (auto it = each.rbegin(); it != each.rend(); ++it) {
        const auto &[start, length, newText] = *it;
        QVERIFY(!splitsCrLf(subject, start) && !splitsCrLf(subject, start + length));
        byPieces.replace(start, length, newText);
    }
    QCOMPARE(byPieces, result);
    QCOMPARE(r.change->Start(), std::get<0>(each.front()));
}

// One character folded on its own agrees with the whole text folded, and the characters found as
// they are, ignoring case, are only ever folded from themselves.
void tst_replace::foldingOneCharacter()
{
    // Lone halves of pairs among them, as a damaged file can hold.
    QString text = QStringLiteral("Aa\u00C9\u0130\U00010400\U00010428\U0001F600_x_\u3042\uFF21\u212A");
    text[text.indexOf(QLatin1Char('_'))] = QChar(0xD801);
    text[text.lastIndexOf(QLatin1Char('_'))] = QChar(0xDC00);
    const QString folded = FoldCase(text);
    for (qsizetype i = 0; i < text.size(); ++i)
        QVERIFY2(FoldedCharAt(text, i) == folded[i].unicode(), qPrintable(QString::number(i)));
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
        if (QChar::isSurrogate(c))
            continue;
        const char16_t f = FoldCase(QString(QChar(char16_t(c))))[0].unicode();
        if (IsCaseless(f))
            QVERIFY2(f == c, qPrintable(QString::number(uint(c), 16)));
    }
}

// すべて置換 through the dialog's keys, then one Ctrl+Z gives back the text and its selection;
// the saved bytes show every break kept its kind.
void tst_replace::replaceAllThenOneUndo_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("after");
    const QList<std::pair<const char *, QString>> kinds{{"LF", QStringLiteral("\n")}, {"CR", QStringLiteral("\r")}, {"CR LF", QStringLiteral("\r\n")}};
    for (const auto &[name, b] : kinds) {
        const QString text = QStringLiteral("Dear Ito,") + b + QStringLiteral("ito") + b + b + QStringLiteral("Yours, Ito") + b;
        QTest::addRow("%s, within lines", name) << text << "Ito" << "Sato"
            << QStringLiteral("Dear Sato,") + b + QStringLiteral("Sato") + b + b + QStringLiteral("Yours, Sato") + b;
        QTest::addRow("%s, across a break", name) << text << QStringLiteral(",") + b << "; "
            << QStringLiteral("Dear Ito; ito") + b + b + QStringLiteral("Yours, Ito") + b;
        QTest::addRow("%s, an empty line", name) << text << b + b << " / "
            << QStringLiteral("Dear Ito,") + b + QStringLiteral("ito / Yours, Ito") + b;
    }
    // Mixed breaks, every kind kept.
    QTest::newRow("mixed, every character to nothing") << QStringLiteral("ab\r\nab\nab\rab") << "a" << ""
        << QStringLiteral("b\r\nb\nb\rb");
    QTest::newRow("mixed, the first and last characters") << QStringLiteral("xa\r\nb\nc\rx") << "x" << "yy"
        << QStringLiteral("yya\r\nb\nc\ryy");
    QTest::newRow("mixed, across a CR LF") << QStringLiteral("abc\r\nd\ne\r\nf\rg") << "e\r\nf" << "-"
        << QStringLiteral("abc\r\nd\n-\rg");
    // More matches than the document is edited piece by piece for: it is filled anew.
    QString many, manyAfter;
    for (int i = 0; i < 3000; ++i) {
        many += QStringLiteral("ab\r\nA\n");
        manyAfter += QStringLiteral("-b\r\n-\n");
    }
    QTest::newRow("every a of a long text") << many << "a" << "-" << manyAfter;
}

void tst_replace::replaceAllThenOneUndo()
{
    QFETCH(QString, text);
    QFETCH(QString, search);
    QFETCH(QString, replacement);
    QFETCH(QString, after);
    frmNotePad &doc = loaded(text.toLatin1(), 2, 3);
    TextArea *area = doc.Text1;
    QCOMPARE(area->Text(), text);

    if (search.contains(QLatin1Char('\r')) || search.contains(QLatin1Char('\n'))) {
        // A search text with a break comes from the document's selection through the Find dialog.
        const int at = int(text.indexOf(search));
        area->setSelStart(at);
        area->setSelLength(int(search.size()));
        m_fixture->desktop->dialogScripts.enqueue([&](QDialog &d) {
            QTRY_VERIFY(d.isActiveWindow());
            QTest::keyClick(&d, Qt::Key_Escape);
        });
        QTest::keyClick(area, Qt::Key_F, Qt::ControlModifier);
        backToFrame();
        QCOMPARE(m_frame->State().Search.FindText, search);
        area->setSelStart(2);
        area->setSelLength(3);
    }

    withReplaceDialog([&](frmReplace &dialog) {
        QCOMPARE(dialog.Text1->text(), search.contains(QLatin1Char('\r')) || search.contains(QLatin1Char('\n')) ? search : QString());
        if (dialog.Text1->text().isEmpty())
            QTest::keyClicks(dialog.Text1, search);
        QTest::keyClick(&dialog, Qt::Key_P, Qt::AltModifier);
        QTest::keyClicks(dialog.Text2, replacement);
        pressAccessKey(dialog, Qt::Key_A, dialog.cmdReplaceAll);
        QVERIFY(dialog.isVisible());
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
    });
    QCOMPARE(area->Text(), after);
    QVERIFY(m_fixture->desktop->messages.isEmpty());
    QVERIFY(doc.StatusNote().startsWith(QStringLiteral("%1 個").arg(text.count(search, Qt::CaseInsensitive))));
    QVERIFY(m_frame->State().Registry.DocumentStates(doc.Slot()).Changed);

    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(area->Text(), text);
    QCOMPARE(area->SelStart(), 2);
    QCOMPARE(area->SelLength(), 3);
    QTest::keyClick(area, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(area->Text(), after);
    QTest::keyClick(area, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(FrameFixture::readFile(doc.FilePath()), savedBytes(after));
}

void tst_replace::replaceAllWithNoMatch()
{
    frmNotePad &doc = loaded("abc\r\n", 1);
    withReplaceDialog([&](frmReplace &dialog) {
        QTest::keyClicks(dialog.Text1, QStringLiteral("x"));
        pressAccessKey(dialog, Qt::Key_A, dialog.cmdReplaceAll);
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    QCOMPARE(doc.Text1->Text(), QStringLiteral("abc\r\n"));
    QCOMPARE(m_fixture->desktop->messages.size(), 1);
    QCOMPARE(m_fixture->desktop->messages[0].text, notFound(QStringLiteral("x")));
    QCOMPARE(m_fixture->desktop->messages[0].title, QStringLiteral("Veltrin"));
    QVERIFY(!doc.Text1->CanUndo());
    QVERIFY(doc.StatusNote().isEmpty());
    QVERIFY(!m_frame->State().Registry.DocumentStates(doc.Slot()).Changed);
}

// U+FDD0 in the replacement (pasted into the dialog: no key types a noncharacter) goes in as
// itself, every break keeps its kind, and the change is one undo step like any other.
void tst_replace::replaceAllWithFrameMarkers()
{
    // é-b LF c-d CR LF e-, in UTF-8.
    const QByteArray file = QByteArray::fromHex("c3a92d620a632d640d0a652d");
    frmNotePad &doc = loaded(file, 0);
    TextArea *area = doc.Text1;
    QCOMPARE(area->Text(), QStringLiteral("é-b\nc-d\r\ne-"));
    QGuiApplication::clipboard()->setText(QStringLiteral("\uFDD0\uFDD1"));
    withReplaceDialog([&](frmReplace &dialog) {
        QTest::keyClicks(dialog.Text1, QStringLiteral("-"));
        QTest::keyClick(&dialog, Qt::Key_P, Qt::AltModifier);
        QTest::keyClick(dialog.Text2, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(dialog.Text2->text(), QStringLiteral("\uFDD0\uFDD1"));
        pressAccessKey(dialog, Qt::Key_A, dialog.cmdReplaceAll);
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    const QString after = QStringLiteral("é\uFDD0\uFDD1b\nc\uFDD0\uFDD1d\r\ne\uFDD0\uFDD1");
    QCOMPARE(area->Text(), after);
    QVERIFY(m_fixture->desktop->messages.isEmpty());
    QVERIFY(area->CanUndo());
    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(area->Text(), QStringLiteral("é-b\nc-d\r\ne-"));
    QTest::keyClick(area, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(area->Text(), after);
    QTest::keyClick(area, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(m_fixture->desktop->messages.isEmpty());
    // The last line gains the kind of break the text uses most; there is one of each, so CR LF.
    QCOMPARE(FrameFixture::readFile(doc.FilePath()),
             QByteArray::fromHex("c3a9efb790efb791620a63efb790efb791640d0a65efb790efb7910d0a"));
}

// 置換 step by step: it replaces the selection only when it is the search text, then finds the
// next match; with match case off and on.
void tst_replace::replaceStepByStep_data()
{
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<QStringList>("texts");    // after each Alt+R
    QTest::addColumn<QList<int>>("selections"); // selection start after each Alt+R
    QTest::addColumn<int>("notFoundAfter");     // how many presses until the not-found message
    // "Abc abc ABC", the caret at 0; search abc, replacement xy.
    QTest::newRow("ignoring case") << false
        << QStringList{"Abc abc ABC", "xy abc ABC", "xy xy ABC", "xy xy xy"} << QList<int>{0, 3, 6, 8} << 4;
    QTest::newRow("matching case") << true
        << QStringList{"Abc abc ABC", "Abc xy ABC"} << QList<int>{4, 6} << 2;
}

void tst_replace::replaceStepByStep()
{
    QFETCH(bool, matchCase);
    QFETCH(QStringList, texts);
    QFETCH(QList<int>, selections);
    QFETCH(int, notFoundAfter);
    frmNotePad &doc = loaded("Abc abc ABC", 0);
    TextArea *area = doc.Text1;
    withReplaceDialog([&](frmReplace &dialog) {
        QTest::keyClicks(dialog.Text1, QStringLiteral("abc"));
        QTest::keyClick(&dialog, Qt::Key_P, Qt::AltModifier);
        QTest::keyClicks(dialog.Text2, QStringLiteral("xy"));
        if (matchCase)
            pressAccessKey(dialog, Qt::Key_C, dialog.chkCase);
        QCOMPARE(dialog.chkCase->isChecked(), matchCase);
        // Nothing is selected yet: 置換 only finds the first match.
        for (int i = 0; i < texts.size(); ++i) {
            pressAccessKey(dialog, Qt::Key_R, dialog.cmdReplace);
            QCOMPARE(area->Text(), texts[i]);
            QCOMPARE(m_fixture->desktop->messages.size(), i + 1 >= notFoundAfter ? 1 : 0);
            QCOMPARE(area->SelStart(), selections[i]);
            if (i + 1 < notFoundAfter)
                QCOMPARE(area->SelText().toLower(), QStringLiteral("abc"));
        }
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    QCOMPARE(m_fixture->desktop->messages[0].text, notFound(QStringLiteral("abc")));
    QCOMPARE(m_frame->State().Search.FindMatchCase, qint16(matchCase ? 1 : 0));
    // Each replacement is a step of its own.
    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(area->Text(), texts[texts.size() - 2]);
}

// Captions, the focus, access keys and Tab through every control.
void tst_replace::dialogKeysAndFocus()
{
    loaded("one two", 0);
    m_frame->State().Search.FindText = QStringLiteral("two");
    withReplaceDialog([&](frmReplace &dialog) {
        QCOMPARE(dialog.windowTitle(), QStringLiteral("置換"));
        QCOMPARE(dialog.Label1->text(), QStringLiteral("検索する文字列(&N):"));
        QCOMPARE(dialog.Label2->text(), QStringLiteral("置換後の文字列(&P):"));
        QCOMPARE(dialog.chkCase->text(), QStringLiteral("大文字と小文字を区別する(&C)"));
        QCOMPARE(dialog.cmdFindNext->text(), QStringLiteral("次を検索(&F)"));
        QCOMPARE(dialog.cmdReplace->text(), QStringLiteral("置換(&R)"));
        QCOMPARE(dialog.cmdReplaceAll->text(), QStringLiteral("すべて置換(&A)"));
        QCOMPARE(dialog.cmdcancel->text(), QStringLiteral("ｷｬﾝｾﾙ"));
        QCOMPARE(dialog.focusWidget(), dialog.Text1);
        QCOMPARE(dialog.Text1->text(), QStringLiteral("two"));
        QVERIFY(!dialog.Text1->accessibleName().isEmpty());
        QVERIFY(!dialog.Text2->accessibleName().isEmpty());

        QTest::keyClick(&dialog, Qt::Key_P, Qt::AltModifier);
        QCOMPARE(dialog.focusWidget(), dialog.Text2);
        QTest::keyClick(&dialog, Qt::Key_N, Qt::AltModifier);
        QCOMPARE(dialog.focusWidget(), dialog.Text1);
        QList<QWidget *> reached;
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << QApplication::focusWidget();
        }
        QCOMPARE(reached, (QList<QWidget *>{dialog.Text2, dialog.chkCase, dialog.cmdFindNext, dialog.cmdReplace,
                                            dialog.cmdReplaceAll, dialog.cmdReplaceAllDocuments, dialog.cmdcancel,
                                            dialog.Text1}));
        // An emptied search text greys out what would search.
        dialog.Text1->selectAll();
        QTest::keyClick(dialog.Text1, Qt::Key_Backspace);
        QVERIFY(!dialog.cmdFindNext->isEnabled());
        QVERIFY(!dialog.cmdReplace->isEnabled());
        QVERIFY(!dialog.cmdReplaceAll->isEnabled());
        QVERIFY(!dialog.cmdReplaceAllDocuments->isEnabled());
        QTest::keyClicks(dialog.Text1, QStringLiteral("one"));
        // Enter is 次を検索.
        QTest::keyClick(dialog.Text1, Qt::Key_Return);
        QCOMPARE(m_frame->ActiveDocument()->Text1->SelText(), QStringLiteral("one"));
        // ｷｬﾝｾﾙ by its focus and the space bar.
        dialog.cmdcancel->setFocus();
        QTest::keyClick(dialog.cmdcancel, Qt::Key_Space);
        QVERIFY(!dialog.isVisible());
    });
    QCOMPARE(m_fixture->desktop->dialogsShown, QStringList{QStringLiteral("置換")});
    QCOMPARE(m_frame->State().Search.FindText, QStringLiteral("one"));
}

// The search text and match case go from Replace to Find and back, and F3 searches on.
void tst_replace::sharedWithFind()
{
    frmNotePad &doc = loaded("Kana kana KANA", 0);
    withReplaceDialog([&](frmReplace &dialog) {
        QTest::keyClicks(dialog.Text1, QStringLiteral("kana"));
        pressAccessKey(dialog, Qt::Key_C, dialog.chkCase);
        pressAccessKey(dialog, Qt::Key_F, dialog.cmdFindNext);
        QCOMPARE(doc.Text1->SelStart(), 5);
        dialog.close(); // even the close box keeps what the buttons stored
    });
    QTest::keyClick(doc.Text1, Qt::Key_F3);
    QVERIFY(m_fixture->desktop->messages.size() == 1); // only "kana" matches, and it was found already
    doc.Text1->setSelStart(0);
    QTest::keyClick(doc.Text1, Qt::Key_F3);
    QCOMPARE(doc.Text1->SelStart(), 5);

    bool ran = false;
    m_fixture->desktop->dialogScripts.enqueue([&](QDialog &d) {
        auto &find = static_cast<frmFind &>(d);
        ran = true;
        QCOMPARE(find.chkCase->isChecked(), true);
        find.chkCase->click();
        find.Text1->setText(QStringLiteral("KANA"));
        find.cmdcancel->click();
    });
    doc.Text1->setSelStart(0);
    QTest::keyClick(doc.Text1, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(ran);
    backToFrame();
    withReplaceDialog([&](frmReplace &dialog) {
        QCOMPARE(dialog.Text1->text(), QStringLiteral("KANA"));
        QVERIFY(!dialog.chkCase->isChecked());
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
}

void tst_replace::parseLineNumber_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("line"); // 0: refused
    QTest::newRow("first") << "1" << 1;
    QTest::newRow("last") << "12" << 12;
    QTest::newRow("spaces around") << " 3 " << 3;
    QTest::newRow("full-width digits") << QStringLiteral("１２") << 12;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("too large") << "13" << 0;
    QTest::newRow("huge") << "99999999999999999999" << 0;
    QTest::newRow("negative") << "-1" << 0;
    QTest::newRow("sign") << "+1" << 0;
    QTest::newRow("text") << "abc" << 0;
    QTest::newRow("number and text") << "3a" << 0;
    QTest::newRow("fraction") << "2.0" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("spaces only") << "  " << 0;
}

void tst_replace::parseLineNumber()
{
    QFETCH(QString, answer);
    QFETCH(int, line);
    QCOMPARE(ParseLineNumber(answer, 12).value_or(0), line);
}

// Ctrl+G, an answer, and the caret at the start of that line; lines end at CR LF, LF or CR.
void tst_replace::goToLine_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("lines");
    const QByteArray mixed("one\r\ntwo\nthree\rfour\r\n");
    QTest::newRow("line 1") << mixed << "1" << 0 << 5;
    QTest::newRow("after CR LF") << mixed << "2" << 5 << 5;
    QTest::newRow("after LF") << mixed << "3" << 9 << 5;
    QTest::newRow("after CR") << mixed << "4" << 15 << 5;
    QTest::newRow("the empty last line") << mixed << "5" << 21 << 5;
    QTest::newRow("no break at all") << QByteArray("abc") << "1" << 0 << 1;
}

void tst_replace::goToLine()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, answer);
    QFETCH(int, caret);
    QFETCH(int, lines);
    frmNotePad &doc = loaded(bytes, 2, 1);
    m_fixture->desktop->inputAnswers.enqueue(answer);
    QTest::keyClick(doc.Text1, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(m_fixture->desktop->inputs.size(), 1);
    QCOMPARE(m_fixture->desktop->inputs[0].title, QStringLiteral("行へ移動"));
    QVERIFY(m_fixture->desktop->inputs[0].prompt.contains(QStringLiteral("1 - %1").arg(lines)));
    QCOMPARE(m_fixture->desktop->inputs[0].defaultText, QStringLiteral("1"));
    QCOMPARE(doc.Text1->SelStart(), caret);
    QCOMPARE(doc.Text1->SelLength(), 0);
    QCOMPARE(doc.Text1->CaretLineColumn().line, answer.toInt());
    QVERIFY(m_fixture->desktop->messages.isEmpty());
    QCOMPARE(doc.Text1->Text(), QString::fromLatin1(bytes));
}

// A bad answer says what is wanted and moves nothing; Cancel says nothing.
void tst_replace::goToLineBadAnswers_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("answer");
    QTest::newRow("cancel") << true << "";
    QTest::newRow("zero") << false << "0";
    QTest::newRow("too large") << false << "401";
    QTest::newRow("text") << false << QStringLiteral("三");
    QTest::newRow("empty") << false << "";
}

void tst_replace::goToLineBadAnswers()
{
    QFETCH(bool, cancel);
    QFETCH(QString, answer);
    QByteArray bytes;
    for (int i = 1; i <= 400; ++i)
        bytes += "line " + QByteArray::number(i) + "\n";
    frmNotePad &doc = loaded(bytes.left(bytes.size() - 1), 7, 2);
    const int scrolled = doc.Text1->verticalScrollBar()->value();
    m_fixture->desktop->inputAnswers.enqueue(cancel ? std::optional<QString>() : std::optional<QString>(answer));
    QTest::keyClick(doc.Text1, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(m_fixture->desktop->inputs.size(), 1);
    QCOMPARE(doc.Text1->SelStart(), 7);
    QCOMPARE(doc.Text1->SelLength(), 2);
    QCOMPARE(doc.Text1->verticalScrollBar()->value(), scrolled);
    if (cancel) {
        QVERIFY(m_fixture->desktop->messages.isEmpty());
        return;
    }
    QCOMPARE(m_fixture->desktop->messages.size(), 1);
    QVERIFY(m_fixture->desktop->messages[0].text.contains(QStringLiteral("1 から 400")));

    // A good answer afterwards goes there and brings the line into view.
    m_fixture->desktop->inputAnswers.enqueue(QStringLiteral("400"));
    QTest::keyClick(doc.Text1, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(doc.Text1->SelStart(), int(bytes.lastIndexOf('\n', bytes.size() - 2)) + 1);
    QVERIFY(doc.Text1->viewport()->rect().contains(doc.Text1->cursorRect()));
}

QTEST_MAIN(tst_replace)
#include "tst_replace.moc"
