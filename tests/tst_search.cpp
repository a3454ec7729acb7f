/*
 * Tests the notepad's search from four sides: FindNext stepping through a document under caret,
 * case and direction settings; the raw ScanDown and ScanUp scans and their chunked caseless forms,
 * checked against the toolkit's own search on random text; case folding; and the Find and Replace
 * dialogs. Each test gets a fresh frame from FrameFixture, made in init and dropped in cleanup.
 * Its desktop double records message boxes and dialog titles, and runs the next queued dialog
 * script when a dialog is shown. Tests either write the frame's shared SearchSettings directly or
 * drive them through dialog controls. They then check the selection, LastFoundStart, FindRestart
 * and the recorded messages.
 */
#include "support/FrameFixture.h"

#include "desktop/Geometry.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "search/FindStep.h"
#include "search/SearchCommands.h"
#include "search/frmFind.h"
#include "search/frmReplace.h"
#include "state/RunState.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <array>

namespace {

// Builds the exact not-found message for a search text, which is the text quoted inside the fixed
// sentence; tests compare every recorded message against it.
QString notFound(const QString &text)
{
    return QStringLiteral("文字列 \"") + text + QStringLiteral("\" が見つかりません。");
}

// Valid only when the dialog handed to a script really is a frmFind, since static_cast does no
// check; every script that calls this is queued before FindCommand.
frmFind &asFind(QDialog &dialog)
{
    return static_cast<frmFind &>(dialog);
}

} // namespace

// One private slot per case; each slot ending in _data supplies the rows for the slot of the same
// name without that suffix.
class tst_search : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void findNextSteps_data();
    void findNextSteps();
    void foldKeepsPositions();
    void scans_data();
    void scans();
    void scansAgreeWithPlainSearch();
    void caselessScansAgreeWithFoldedText();
    void newSearchTextRestartsAtCaret();
    void lastFoundStartSharedByWindows();
    void caseCacheFollowsEdits();
    void findsTheSameOnceTheTextIsLetGo();
    void noActiveDocumentDoesNothing();

    void dialogLooks();
    void dialogsOnlyAsk_data();
    void dialogsOnlyAsk();
    void dialogPrefill_data();
    void dialogPrefill();
    void dialogStaysOpenAcrossFinds();
    void optionsWriteRunWideSettings();
    void cancelStoresTextCloseBoxDoesNot_data();
    void cancelStoresTextCloseBoxDoesNot();
    void findNextCommandOpensDialogFirst();

private:
    frmNotePad &document(const QString &text, int selStart, int selLength = 0);

    // Settings folder for the whole run; it lives as long as the test object, so it outlasts every
    // test.
    QTemporaryDir m_settings;
    // Recreated in init and reset in cleanup, so no document, setting or recorded message carries
    // over between tests.
    std::unique_ptr<FrameFixture> m_fixture;
    // Borrowed from the fixture; it is cleared before the fixture is reset so it never points into
    // a destroyed frame.
    frmVeltrin *m_frame = nullptr;
};

void tst_search::initTestCase()
{
    // Runs once before any test, so every fixture reads and writes settings under the temporary
    // folder.
    UseSettingsFolder(m_settings.path());
}

void tst_search::init()
{
    // A new fixture per test; every test relies on it opening with one active document, which is
    // checked here.
    m_fixture = std::make_unique<FrameFixture>();
    m_frame = &m_fixture->start();
    QVERIFY(m_frame->ActiveDocument());
}

void tst_search::cleanup()
{
    // Any desktop call that no test expected fails the test, and the recorded calls are listed in
    // the failure text.
    QVERIFY2(m_fixture->desktop->unexpected.isEmpty(), qPrintable(m_fixture->desktop->unexpected.join(", ")));
    m_frame = nullptr;
    m_fixture.reset();
}

// Fills the active document's Text1 and then sets the selection, so the selection refers to the
// new text; a length of 0 leaves a bare caret.
frmNotePad &tst_search::document(const QString &text, int selStart, int selLength)
{
    frmNotePad &doc = *m_frame->ActiveDocument();
    doc.Text1->setText(text);
    doc.Text1->setSelStart(selStart);
    doc.Text1->setSelLength(selLength);
    return doc;
}

// Each row runs FindNext as the Find command leaves things (restart at the caret), then again
// and again: -1 is a step that reports "not found".
void tst_search::findNextSteps_data()
{
    // Columns: document text, caret, search text, match case (0 or 1) and direction (1 down, 0
    // up), stored as ints and cast to qint16 later. The last column holds the expected selection
    // start after each step, with -1 for a step that shows the not-found message.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("findText");
    QTest::addColumn<int>("matchCase");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QList<int>>("starts");

    const QString abcabc = QStringLiteral("abcabc");
    // From caret 0 downward, "bc" is found at 1 and then at 4, and a third step finds nothing.
    QTest::newRow("abcabc down") << abcabc << 0 << "bc" << 1 << 1 << QList<int>{1, 4, -1};
    QTest::newRow("abcabc up") << abcabc << 6 << "bc" << 1 << 0 << QList<int>{4, 1, -1};
    // Each step resumes one past the previous match start, so the overlapping "aa" is found at 0,
    // 1 and 2.
    QTest::newRow("aaaa down overlaps") << "aaaa" << 0 << "aa" << 1 << 1 << QList<int>{0, 1, 2, -1};
    QTest::newRow("aaaa up overlaps") << "aaaa" << 4 << "aa" << 1 << 0 << QList<int>{2, 1, 0, -1};
    QTest::newRow("ignore case finds") << "xxabc" << 0 << "ABC" << 0 << 1 << QList<int>{2, -1};
    QTest::newRow("match case does not") << "xxabc" << 0 << "ABC" << 1 << 1 << QList<int>{-1};
    QTest::newRow("ignore case up") << "ABCabc" << 6 << "abc" << 0 << 0 << QList<int>{3, 0, -1};
    // An upward search from caret 0 has no character before the caret, so it can only miss.
    QTest::newRow("up from caret 0") << "abc" << 0 << "a" << 1 << 0 << QList<int>{-1};
    // A fresh upward search starts one character before the caret.
    QTest::newRow("up misses match just before caret") << "xab" << 2 << "b" << 1 << 0 << QList<int>{-1};
    // A downward search from the very end has no room for the pattern.
    QTest::newRow("down from end") << "abc" << 3 << "c" << 1 << 1 << QList<int>{-1};
    // CR LF counts as two positions: in "ab\r\ncd\r\ncd" the two "cd" start at 4 and 8.
    QTest::newRow("line breaks count two") << "ab\r\ncd\r\ncd" << 0 << "cd" << 1 << 1 << QList<int>{4, 8, -1};
    // Full-width letters fold like ASCII letters when case is ignored.
    QTest::newRow("full-width letters ignore case") << "ａｂｃ" << 0 << "ＡＢＣ" << 0 << 1 << QList<int>{0, -1};

    // The needle starts at 45000, after 45000 x's, with 10 x's after it.
    const QString far = QString(45000, QLatin1Char('x')) + QStringLiteral("needle") + QString(10, QLatin1Char('x'));
    // The match lies past position 40000, searched from the start, caselessly up from the end, and
    // from a caret of 40001.
    QTest::newRow("beyond 40000 down") << far << 0 << "needle" << 1 << 1 << QList<int>{45000, -1};
    QTest::newRow("beyond 40000 up") << far << int(far.size()) << "NEEDLE" << 0 << 0 << QList<int>{45000, -1};
    QTest::newRow("beyond 40000 from caret there") << far << 40001 << "needle" << 1 << 1 << QList<int>{45000, -1};

    // Upper-casing would make each ß two characters and shift everything after it.
    QTest::newRow("after sharp s") << QStringLiteral("Straße Masse") << 0 << "MASSE" << 0 << 1 << QList<int>{7, -1};
    // Each ß is one UTF-16 unit, so "abc" after "ßßß " still starts at 4 when it is found upward
    // and caselessly.
    QTest::newRow("sharp s up") << QStringLiteral("ßßß abc ßß") << 10 << "ABC" << 0 << 0 << QList<int>{4, -1};
    // Capital sharp s folds to ß, so it matches the ß at 4 in "Straße".
    QTest::newRow("capital sharp s") << QStringLiteral("Straße") << 0 << QStringLiteral("ẞ") << 0 << 1 << QList<int>{4, -1};
    // Folding maps ß to one character, never to "ss", so "STRASSE" cannot match.
    QTest::newRow("sharp s is not SS") << QStringLiteral("Straße") << 0 << "STRASSE" << 0 << 1 << QList<int>{-1};
}

// Writes the settings as the Find command leaves them, with FindRestart set, then calls FindNext
// once per expected start. The expected selection is tracked alongside: a hit moves it to the
// row's start with the search text's length, and a miss keeps the previous selection and adds one
// message.
void tst_search::findNextSteps()
{
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(QString, findText);
    QFETCH(int, matchCase);
    QFETCH(int, direction);
    QFETCH(QList<int>, starts);

    frmNotePad &doc = document(text, caret);
    SearchSettings &search = m_frame->State().Search;
    search.FindText = findText;
    search.FindMatchCase = static_cast<qint16>(matchCase);
    search.FindDirection = static_cast<qint16>(direction);
    search.FindRestart = true;

    // The expected state starts as a bare caret and is kept across misses.
    int selStart = caret;
    int selLength = 0;
    int messages = 0;
    for (int i = 0; i < starts.size(); ++i) {
        FindNext(*m_frame);
        if (starts[i] >= 0) {
            selStart = starts[i];
            selLength = int(findText.size());
        } else {
            ++messages;
        }
        QCOMPARE(doc.Text1->SelStart(), selStart);
        QCOMPARE(doc.Text1->SelLength(), selLength);
        // LastFoundStart follows the selection start after every step, misses included, and
        // FindRestart stays cleared after the first step.
        QCOMPARE(search.LastFoundStart, selStart);
        QVERIFY(!search.FindRestart);
        QCOMPARE(m_fixture->desktop->messages.size(), messages);
    }
    // std::as_const stops the range-for from detaching the Qt list.
    for (const auto &message : std::as_const(m_fixture->desktop->messages)) {
        QCOMPARE(message.text, notFound(findText));
        QCOMPARE(message.style, 0);
        QCOMPARE(message.title, QStringLiteral("Veltrin"));
    }
    // Searching never edits the text.
    QCOMPARE(doc.Text1->Text(), text);
}

// FoldCase keeps every position. ẞ becomes ß, Ａ becomes ａ, U+10400 becomes the surrogate pair of
// U+10428, and ﬀ and é stay unchanged. So an index into the folded text is the same index in the
// original.
void tst_search::foldKeepsPositions()
{
    const QString text = QStringLiteral("Straße ẞ Ａ ﬀ \U00010400 é");
    const QString folded = FoldCase(text);
    QCOMPARE(folded.size(), text.size());
    QCOMPARE(folded, QStringLiteral("straße ß ａ ﬀ \U00010428 é"));
}

// 1-based results of the raw scans, with start as FindNext computes it.
void tst_search::scans_data()
{
    // Subject, pattern, start, direction and the 1-based result, where 0 means not found.
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("down");
    QTest::addColumn<int>("found");

    // Downward scans include start: from 0 or 1, "bc" at index 1 gives 2; from 2 the next one at
    // index 4 gives 5; from 5 the pattern no longer fits.
    QTest::newRow("down") << "abcabc" << "bc" << 0 << true << 2;
    QTest::newRow("down from the match") << "abcabc" << "bc" << 1 << true << 2;
    QTest::newRow("down after it") << "abcabc" << "bc" << 2 << true << 5;
    QTest::newRow("down past the last") << "abcabc" << "bc" << 5 << true << 0;
    QTest::newRow("down beyond the end") << "abc" << "c" << 7 << true << 0;
    // Upward, the last index a match may begin at is start - 2, capped so the pattern fits. For
    // "abcab" from 6 that is min(4, 3) = 3, so the match at index 1 gives 2. From 2 it is 0, where
    // nothing begins.
    QTest::newRow("up") << "abcabc" << "bc" << 6 << false << 5;
    QTest::newRow("up, tail too short") << "abcab" << "bc" << 6 << false << 2;
    QTest::newRow("up, first candidate") << "abcabc" << "bc" << 3 << false << 2;
    QTest::newRow("up, nothing left") << "abcabc" << "bc" << 2 << false << 0;
    QTest::newRow("up from 1") << "abc" << "a" << 1 << false << 0;
    // The cap min(1, -1) is negative, so there is nothing to scan.
    QTest::newRow("pattern longer than text") << "ab" << "abc" << 3 << false << 0;

    // The character searched for first is common past the sample: the general search takes over.
    const QString run = QString(3000, QLatin1Char('a')).replace(QLatin1String("a"), QLatin1String("ab"));
    // The run is 6000 characters of "ab" with no "aa" in it. After 5000 x's the only "aab" begins
    // at index 11000, which gives 11001. Reversed, with a start equal to the length 11003, the
    // only "aab" sits at index 0, which gives 1.
    const QString xs(5000, QLatin1Char('x'));
    QTest::newRow("down, many misses") << xs + run + "aab" << "aab" << 0 << true << 11001;
    QTest::newRow("up, many misses") << "aab" + run + xs << "aab" << 11003 << false << 1;
    // The pattern's first and last letters stand two apart in each of the 400 "axb", and the only
    // "ayb" starts at 1200, which gives 1201.
    QTest::newRow("down, first and last often together") << QString(QStringLiteral("axb")).repeated(400) + "ayb" << "ayb" << 0 << true << 1201;
    // Positions count UTF-16 units: the first emoji takes 1–2, so a start of 2 inside it finds the
    // second emoji at 4, which gives 5.
    QTest::newRow("surrogates") << QStringLiteral("x\U0001F600y\U0001F600") << QStringLiteral("\U0001F600") << 2 << true << 5;
}

void tst_search::scans()
{
    QFETCH(QString, subject);
    QFETCH(QString, pattern);
    QFETCH(int, start);
    QFETCH(bool, down);
    QFETCH(int, found);
    // Both scans return qsizetype, so the expected int is cast before comparing.
    QCOMPARE(down ? ScanDown(subject, pattern, start) : ScanUp(subject, pattern, start), qsizetype(found));
}

void tst_search::scansAgreeWithPlainSearch()
{
    // Random texts over a few characters (surrogate pairs and Japanese among them), so that
    // patterns occur, nearly occur, and overlap; the scans must agree with the toolkit's search.
    const QStringList alphabets = {QStringLiteral("ab"), QStringLiteral("ab c"), QStringLiteral("あいa\U0001F600")};
    // A fixed seed makes every round repeatable.
    QRandomGenerator random(7);
    for (int round = 0; round < 3000; ++round) {
        const QString alphabet = alphabets[round % alphabets.size()];
        // When the random index lands on either half of a surrogate pair, the pair is taken from
        // its high half, so picked text never holds half a pair; the result can run one unit past
        // the length asked for.
        const auto pick = [&](int length) {
            QString out;
            while (out.size() < length) {
                const int i = static_cast<int>(random.bounded(alphabet.size()));
                out += alphabet.at(i).isSurrogate() ? alphabet.mid(alphabet.at(i).isHighSurrogate() ? i : i - 1, 2) : alphabet.mid(i, 1);
            }
            return out;
        };
        // Most rounds use subjects under 80 units; the last 100 rounds go up to 2999.
        const QString subject = pick(static_cast<int>(random.bounded(round < 2900 ? 80 : 3000)));
        // Every third round the pattern may be up to 12 units long; otherwise up to 4.
        QString pattern = pick(1 + static_cast<int>(random.bounded(round % 3 == 0 ? 12 : 4)));
        // Every fourth round the pattern is cut from the subject itself, so at least one match
        // exists.
        if (round % 4 == 0 && subject.size() > 4) {
            const qsizetype at = random.bounded(subject.size() - 2);
            pattern = subject.mid(at, 1 + random.bounded(std::min<qsizetype>(10, subject.size() - at)));
        }
        // Start can reach one past the end, covering scans that begin beyond the text.
        const qsizetype start = random.bounded(subject.size() + 2);
        // Reference for ScanDown: 0 when the pattern would run past the end from start (subject
        // 10, pattern 3, start 8: 11 > 10), else indexOf plus one, which also turns -1 into 0.
        const qsizetype down = start + pattern.size() > subject.size() ? 0 : subject.indexOf(pattern, start) + 1;
        QCOMPARE(ScanDown(subject, pattern, start), down);
        // Reference for ScanUp: the last allowed match start is start - 2, capped so the pattern
        // fits; e.g. start 6, size 6, pattern 2 gives 4.
        const qsizetype top = std::min(start - 2, subject.size() - pattern.size());
        const qsizetype up = top < 0 ? 0 : subject.lastIndexOf(pattern, top) + 1;
        QCOMPARE(ScanUp(subject, pattern, start), up);
    }
}

// The caseless scans take the raw subject, the already folded pattern and a chunk size, and must
// give exactly what the plain scans give on the whole subject folded at once.
void tst_search::caselessScansAgreeWithFoldedText()
{
    // Ignoring case folds the text a stretch at a time: with stretches down to one character,
    // matches across the seams, folds that depend on the next or the previous character
    // (surrogate pairs) and characters with several folds must come out as with the whole text
    // folded at once.
    const QStringList alphabets = {QStringLiteral("aAb"), QStringLiteral("sSßẞ ſ"), QStringLiteral("kKKK"),
                                   QStringLiteral("𐐀𐐨x"), QStringLiteral("あアⅡⅱＡａ")};
    // A fixed seed makes every failing round reproducible from the printed round number.
    QRandomGenerator random(11);
    for (int round = 0; round < 4000; ++round) {
        const QString alphabet = alphabets[round % alphabets.size()];
        const auto pick = [&](int length) {
            QString out;
            while (out.size() < length) {
                const int i = static_cast<int>(random.bounded(alphabet.size()));
                out += alphabet.at(i).isSurrogate() ? alphabet.mid(alphabet.at(i).isHighSurrogate() ? i : i - 1, 2) : alphabet.mid(i, 1);
            }
            // Now and then half a pair on its own, at either end.
            if (round % 7 == 0)
                out += QChar(0xD801);
            if (round % 11 == 0)
                out.prepend(QChar(0xDC00));
            return out;
        };
        // Subjects stay under 60 units except in the last 100 rounds, which reach 1999 and span
        // many chunks.
        const QString subject = pick(static_cast<int>(random.bounded(round < 3900 ? 60 : 2000)));
        QString pattern = pick(1 + static_cast<int>(random.bounded(4)));
        // Every third round the pattern is cut from the subject, so a match surely exists.
        if (round % 3 == 0 && subject.size() > 4) {
            const qsizetype at = random.bounded(subject.size() - 2);
            pattern = subject.mid(at, 1 + random.bounded(std::min<qsizetype>(6, subject.size() - at)));
        }
        // Both sides get the folded pattern; only the subject differs between the two calls, raw
        // on one side and folded whole on the other.
        const QString folded = FoldCase(subject);
        const QString foldedPattern = FoldCase(pattern);
        const qsizetype start = random.bounded(subject.size() + 2);
        // The chunk size cycles through 1, 2, 3, 7 and 65536, changing every five rounds; e.g.
        // round 12 gives 12 / 5 % 5 = 2, so chunk 3. 65536 exceeds every subject, so the text is
        // folded in one piece.
        const qsizetype chunk = std::array<qsizetype, 5>{1, 2, 3, 7, 1 << 16}[static_cast<size_t>(round / 5 % 5)];
        // The failure text names the round and chunk.
        const QByteArray where = QStringLiteral("round %1, chunk %2").arg(round).arg(chunk).toUtf8();
        QVERIFY2(ScanDownCaseless(subject, foldedPattern, start, chunk) == ScanDown(folded, foldedPattern, start), where);
        QVERIFY2(ScanUpCaseless(subject, foldedPattern, start, chunk) == ScanUp(folded, foldedPattern, start), where);
    }
}

void tst_search::newSearchTextRestartsAtCaret()
{
    // FindCommand shows the Find dialog, runs this script inside it, and returns once the script
    // cancels. "ab" is found at 0 and then at 2. Then "a" is found at 2, not at 3, which shows
    // that a changed text restarts at the caret instead of one past the last find.
    frmNotePad &doc = document(QStringLiteral("abab"), 0);
    m_fixture->desktop->dialogScripts.enqueue([&](QDialog &d) {
        frmFind &dialog = asFind(d);
        QTest::keyClicks(dialog.Text1, QStringLiteral("ab"));
        dialog.cmdFind->click();
        QCOMPARE(doc.Text1->SelStart(), 0);
        dialog.cmdFind->click();
        QCOMPARE(doc.Text1->SelStart(), 2);
        // The caret sits on the last find; a new text searches from right there.
        dialog.Text1->setText(QStringLiteral("a"));
        dialog.cmdFind->click();
        QCOMPARE(doc.Text1->SelStart(), 2);
        QCOMPARE(doc.Text1->SelLength(), 1);
        dialog.cmdcancel->click();
    });
    FindCommand(*m_frame);
    // Every find in the script succeeded, so no message was shown.
    QVERIFY(m_fixture->desktop->messages.isEmpty());
}

void tst_search::lastFoundStartSharedByWindows()
{
    // The first window finds "ab" at 2 and sets LastFoundStart, and FindNextCommand clears
    // FindRestart.
    document(QStringLiteral("xxab"), 0);
    SearchSettings &search = m_frame->State().Search;
    search.FindText = QStringLiteral("ab");
    search.FindRestart = true;
    FindNextCommand(*m_frame);
    QCOMPARE(search.LastFoundStart, 2);

    // A second window opens in slot 2 with the same text; FindRestart is still cleared, so the
    // next step continues rather than restarting at the caret.
    m_frame->NewDocument();
    frmNotePad &second = *m_frame->ActiveDocument();
    QCOMPARE(second.Slot(), 2);
    second.Text1->setText(QStringLiteral("xxab"));
    second.Text1->setSelStart(2);
    // The caret equals the first window's last find: the step starts one further on and
    // misses the match under the caret.
    FindNextCommand(*m_frame);
    // A single not-found message; the selection stays as a bare caret at 2.
    QCOMPARE(m_fixture->desktop->messages.size(), 1);
    QCOMPARE(second.Text1->SelStart(), 2);
    QCOMPARE(second.Text1->SelLength(), 0);
}

void tst_search::caseCacheFollowsEdits()
{
    frmNotePad &doc = document(QStringLiteral("one two"), 0);
    SearchSettings &search = m_frame->State().Search;
    search.FindText = QStringLiteral("THREE");
    search.FindRestart = true;
    // "THREE" is missing from "one two", so one message is shown; the search also found "three"
    // caselessly later on, with the case setting left as the fixture made it.
    FindNext(*m_frame);
    QCOMPARE(m_fixture->desktop->messages.size(), 1);

    // Typed, not set: the folded copy of the old text must not be searched again.
    doc.Text1->setSelStart(3);
    // Typing at 3 makes "one three two", so the match is at 4 and no new message appears.
    QTest::keyClicks(doc.Text1, QStringLiteral(" three"));
    doc.Text1->setSelStart(0);
    search.FindRestart = true;
    FindNext(*m_frame);
    QCOMPARE(m_fixture->desktop->messages.size(), 1);
    QCOMPARE(doc.Text1->SelStart(), 4);
    QCOMPARE(doc.Text1->SelText(), QStringLiteral("three"));

    // Edits through the selection are followed in place: a match put in front, one replaced,
    // and a line break that shifts what follows.
    doc.Text1->setSelStart(0);
    // The text is now "Three\r\none three two". Steps find 0, then 11, because "Three\r\n" is 7
    // units and "one " is 4. Replacing the selection at 11 with "2" removes that match.
    doc.Text1->setSelText(QStringLiteral("Three\r\n"));
    doc.Text1->setSelStart(0);
    search.FindRestart = true;
    FindNext(*m_frame);
    QCOMPARE(doc.Text1->SelStart(), 0);
    FindNext(*m_frame);
    QCOMPARE(doc.Text1->SelStart(), 11);
    doc.Text1->setSelText(QStringLiteral("2"));
    QCOMPARE(doc.Text1->Text(), QStringLiteral("Three\r\none 2 two"));
    doc.Text1->setSelStart(0);
    search.FindRestart = true;
    // After a hit at 0, the second step misses, so a second message appears and the selection
    // stays at 0.
    FindNext(*m_frame);
    FindNext(*m_frame);
    QCOMPARE(m_fixture->desktop->messages.size(), 2);
    QCOMPARE(doc.Text1->SelStart(), 0);
}

void tst_search::findsTheSameOnceTheTextIsLetGo()
{
    // The whole text a search needs is let go once the document has been left alone; the next
    // search puts it together again, edits made meanwhile included.
    frmNotePad &doc = document(QStringLiteral("Alpha\r\nbeta ALPHA\nGamma\r"), 0);
    SearchSettings &search = m_frame->State().Search;
    // Sets caret, text, case and direction, restarts the search, and returns the new selection
    // start, or -1 when FindNext reports a miss.
    const auto find = [&](const QString &text, qint16 matchCase, qint16 direction, int from) {
        doc.Text1->setSelStart(from);
        search.FindText = text;
        search.FindMatchCase = matchCase;
        search.FindDirection = direction;
        search.FindRestart = true;
        return FindNext(*m_frame) ? doc.Text1->SelStart() : -1;
    };
    // Caseless and downward from 1, the step skips "Alpha" at 0 and finds "ALPHA" at 12. The model
    // then holds the text, and the wait allows kIdleTextMs plus 5 s for it to be released.
    QCOMPARE(find(QStringLiteral("alpha"), 0, 1, 1), 12);
    QVERIFY(doc.Text1->Model().HoldsText());
    QTRY_VERIFY_WITH_TIMEOUT(!doc.Text1->Model().HoldsText(), TextModel::kIdleTextMs + 5000);

    QCOMPARE(find(QStringLiteral("alpha"), 0, 1, 1), 12);
    // Matching case upward from 20, "ALPHA" at 12 is found; "gamma" upward from 26 finds "Gamma"
    // at 18.
    QCOMPARE(find(QStringLiteral("ALPHA"), 1, 0, 20), 12);
    QCOMPARE(find(QStringLiteral("gamma"), 0, 0, 26), 18);
    QCOMPARE(doc.Text1->SelText(), QStringLiteral("Gamma"));

    // Typed while the copy is gone, then while it is held again: both searches see the keys.
    doc.Text1->setSelStart(0);
    // Asking the model for its text makes it hold the text again before the keys are typed.
    doc.Text1->Model().Text(); // held
    // Typing "gAMMA " at 0 shifts the rest by 6. A caseless search down from 1 skips the new word
    // at 0 and finds the old "Gamma" at 24.
    QTest::keyClicks(doc.Text1, QStringLiteral("gAMMA "));
    QCOMPARE(find(QStringLiteral("GAMMA"), 0, 1, 1), 24);
    QTRY_VERIFY_WITH_TIMEOUT(!doc.Text1->Model().HoldsText(), TextModel::kIdleTextMs + 5000);
    doc.Text1->setSelStart(0);
    // The text is let go again before Delete removes the "g", leaving "AMMA " in front and moving
    // "Gamma" to 23. An upward "amma" search from 30 finds 24. From 24, the search starts one
    // before the caret and finds "AMMA" at 0.
    QTest::keyClick(doc.Text1, Qt::Key_Delete);
    QCOMPARE(find(QStringLiteral("amma"), 0, 0, 30), 24);
    QCOMPARE(find(QStringLiteral("AMMA"), 0, 0, 24), 0);
    QCOMPARE(doc.Text1->Text(), QStringLiteral("AMMA Alpha\r\nbeta ALPHA\nGamma\r"));
    QVERIFY(m_fixture->desktop->messages.isEmpty());
}

void tst_search::noActiveDocumentDoesNothing()
{
    // Closing happens asynchronously, so the wait ends only when no document is active. After
    // that, each command with or without a search text must show no message and no dialog.
    m_frame->ActiveDocument()->CloseWithoutAsking();
    QTRY_VERIFY(!m_frame->ActiveDocument());
    m_frame->State().Search.FindText = QStringLiteral("x");
    FindNext(*m_frame);
    FindNextCommand(*m_frame);
    m_frame->State().Search.FindText.clear();
    FindCommand(*m_frame);
    QVERIFY(m_fixture->desktop->messages.isEmpty());
    QVERIFY(m_fixture->desktop->dialogsShown.isEmpty());
}

void tst_search::dialogLooks()
{
    // Built directly on the run's search settings, so no command or document is involved.
    frmFind dialog(m_frame->State().Search, m_frame->Services().DialogParent());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("文字列の検索"));
    // Size and position are given in twips and converted per axis; equal minimum and maximum sizes
    // fix the size.
    QCOMPARE(dialog.size(), QSize(TwipsToPixelsX(6990), TwipsToPixelsY(1395)));
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QCOMPARE(dialog.geometry().topLeft(), QPoint(TwipsToPixelsX(7830), TwipsToPixelsY(5070)));
    QVERIFY(!(dialog.windowFlags() & (Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint)));

    QCOMPARE(dialog.Label1->text(), QStringLiteral("検索する文字列(&N):"));
    QCOMPARE(dialog.Label1->buddy(), dialog.Text1);
    QCOMPARE(dialog.Text1->toolTip(), QStringLiteral("検索する文字列を入力します"));
    QCOMPARE(dialog.cmdFind->text(), QStringLiteral("検索(&F)"));
    QCOMPARE(dialog.cmdFind->toolTip(), QStringLiteral("検索を開始します"));
    QVERIFY(dialog.cmdFind->isDefault());
    QCOMPARE(dialog.cmdcancel->text(), QStringLiteral("ｷｬﾝｾﾙ"));
    QCOMPARE(dialog.cmdcancel->toolTip(), QStringLiteral("[Korvi] に戻ります"));
    QCOMPARE(dialog.chkCase->text(), QStringLiteral("大文字と小文字を区別する(&C)"));
    QCOMPARE(dialog.chkCase->toolTip(), QStringLiteral("大文字と小文字を区別します"));
    QCOMPARE(dialog.Frame1->title(), QStringLiteral("検索方向"));
    QCOMPARE(dialog.optDirection[0]->text(), QStringLiteral("上方向(&U)"));
    QCOMPARE(dialog.optDirection[0]->toolTip(), QStringLiteral("文書の先頭方向に検索します"));
    QCOMPARE(dialog.optDirection[1]->text(), QStringLiteral("下方向(&D)"));
    QCOMPARE(dialog.optDirection[1]->toolTip(), QStringLiteral("文書の末尾方向に検索します"));
    QCOMPARE(dialog.optDirection[1]->parentWidget(), dialog.Frame1);
    QCOMPARE(dialog.optDirection[1]->geometry(),
             QRect(TwipsToPixelsX(1320), TwipsToPixelsY(240), TwipsToPixelsX(1215), TwipsToPixelsY(252)));
    QCOMPARE(dialog.cmdcancel->geometry(),
             QRect(TwipsToPixelsX(5760), TwipsToPixelsY(600), TwipsToPixelsX(1095), TwipsToPixelsY(372)));
    QCOMPARE(dialog.Text1->font().bold(), true);

    QStringList order;
    // Walks the circular focus chain from Text1 back to Text1 and keeps only widgets that take Tab
    // focus, which gives the Tab order.
    QWidget *w = dialog.Text1;
    do {
        if (w->focusPolicy() & Qt::TabFocus)
            order << w->objectName();
        w = w->nextInFocusChain();
    } while (w != dialog.Text1);
    QCOMPARE(order, (QStringList{"Text1", "chkCase", "optDirection0", "optDirection1", "cmdFind", "cmdcancel"}));
}

// Prefill: the selection if any, else the last search text; Find usable only with a text.
void tst_search::dialogPrefill_data()
{
    QTest::addColumn<QString>("findText");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("shown");

    // "abc xyz" with a selection of 3 units at 4 prefills "xyz"; a bare caret falls back to the
    // stored text.
    QTest::newRow("selection") << "old" << 4 << 3 << "xyz";
    QTest::newRow("last search text") << "old" << 4 << 0 << "old";
    QTest::newRow("nothing") << "" << 4 << 0 << "";
}

void tst_search::dialogPrefill()
{
    QFETCH(QString, findText);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QString, shown);

    document(QStringLiteral("abc xyz"), selStart, selLength);
    m_frame->State().Search.FindText = findText;
    bool ran = false;
    // Inside the shown dialog, the script checks modality, position, initial focus and prefill. It
    // checks that FindRestart was set before the dialog appeared. It checks that cmdFind follows
    // the field: typing enables it and clearing disables it.
    m_fixture->desktop->dialogScripts.enqueue([&](QDialog &d) {
        frmFind &dialog = asFind(d);
        ran = true;
        QVERIFY(dialog.isModal());
        QCOMPARE(dialog.geometry().topLeft(), QPoint(TwipsToPixelsX(7830), TwipsToPixelsY(5070)));
        QCOMPARE(dialog.focusWidget(), dialog.Text1); // has the focus once the dialog is active
        QCOMPARE(dialog.Text1->text(), shown);
        QCOMPARE(dialog.cmdFind->isEnabled(), !shown.isEmpty());
        QVERIFY(m_frame->State().Search.FindRestart);
        QTest::keyClicks(dialog.Text1, QStringLiteral("q"));
        QVERIFY(dialog.cmdFind->isEnabled());
        dialog.Text1->clear();
        QVERIFY(!dialog.cmdFind->isEnabled());
    });
    FindCommand(*m_frame);
    QVERIFY(ran);
    // The desktop double records each shown dialog by its title.
    QCOMPARE(m_fixture->desktop->dialogsShown, QStringList{QStringLiteral("文字列の検索")});
}

void tst_search::dialogStaysOpenAcrossFinds()
{
    frmNotePad &doc = document(QStringLiteral("abcabc"), 0);
    m_fixture->desktop->dialogScripts.enqueue([&](QDialog &d) {
        frmFind &dialog = asFind(d);
        // Return presses the default button cmdFind, and the dialog stays open. Finds come at 1
        // and 4, then the third press misses, leaving the selection at 4 with one message. Escape
        // then hides the dialog.
        QTest::keyClicks(dialog.Text1, QStringLiteral("bc"));
        QList<int> starts;
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(dialog.Text1, Qt::Key_Return); // the default button
            QVERIFY(dialog.isVisible());
            starts << doc.Text1->SelStart();
        }
        QCOMPARE(starts, (QList<int>{1, 4, 4}));
        QCOMPARE(m_fixture->desktop->messages.size(), 1);
        QCOMPARE(m_fixture->desktop->messages[0].text, notFound(QStringLiteral("bc")));
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
    });
    FindCommand(*m_frame);
    // The typed text stays as the run's search text after the dialog closes.
    QCOMPARE(m_frame->State().Search.FindText, QStringLiteral("bc"));
}

void tst_search::optionsWriteRunWideSettings()
{
    document(QStringLiteral("abc"), 0);
    SearchSettings &search = m_frame->State().Search;
    // On opening, the dialog shows the box checked and writes 1 back, so the setting is reduced to
    // 0 or 1.
    search.FindMatchCase = 5; // any nonzero value means match case
    search.FindDirection = 0;
    m_fixture->desktop->dialogScripts.enqueue([&](QDialog &d) {
        frmFind &dialog = asFind(d);
        QVERIFY(dialog.chkCase->isChecked());
        QCOMPARE(search.FindMatchCase, 1);
        QVERIFY(dialog.optDirection[0]->isChecked());
        // Each click writes the setting at once, not when the dialog closes.
        dialog.chkCase->click();
        QCOMPARE(search.FindMatchCase, 0);
        dialog.optDirection[1]->click();
        QCOMPARE(search.FindDirection, 1);
        dialog.chkCase->click();
        dialog.optDirection[0]->click();
        dialog.close(); // the close box keeps what the controls wrote
    });
    FindCommand(*m_frame);
    QCOMPARE(search.FindMatchCase, 1);
    QCOMPARE(search.FindDirection, 0);

    // The next dialog starts from them.
    m_fixture->desktop->dialogScripts.enqueue([&](QDialog &d) {
        frmFind &dialog = asFind(d);
        QVERIFY(dialog.chkCase->isChecked());
        QVERIFY(dialog.optDirection[0]->isChecked());
        QVERIFY(!dialog.optDirection[1]->isChecked());
    });
    FindCommand(*m_frame);
}

void tst_search::cancelStoresTextCloseBoxDoesNot_data()
{
    // The last column is the search text expected after the dialog closes.
    QTest::addColumn<int>("how"); // 0 Cancel button, 1 Escape, 2 close box
    QTest::addColumn<QString>("stored");
    QTest::newRow("cancel") << 0 << "typed";
    QTest::newRow("escape") << 1 << "typed";
    QTest::newRow("close box") << 2 << "found";
}

void tst_search::cancelStoresTextCloseBoxDoesNot()
{
    QFETCH(int, how);
    QFETCH(QString, stored);

    // The first Find click stores "found"; the field then changes to "typed" before the dialog is
    // closed one of three ways. Cancel and Escape store the field's text, while the close box
    // keeps "found".
    document(QStringLiteral("found"), 0);
    m_fixture->desktop->dialogScripts.enqueue([&](QDialog &d) {
        frmFind &dialog = asFind(d);
        QTest::keyClicks(dialog.Text1, QStringLiteral("found"));
        dialog.cmdFind->click();
        dialog.Text1->setText(QStringLiteral("typed"));
        if (how == 0)
            dialog.cmdcancel->click();
        else if (how == 1)
            QTest::keyClick(dialog.Text1, Qt::Key_Escape);
        else
            dialog.close();
        QVERIFY(!dialog.isVisible());
    });
    FindCommand(*m_frame);
    QCOMPARE(m_frame->State().Search.FindText, stored);
}

void tst_search::findNextCommandOpensDialogFirst()
{
    frmNotePad &doc = document(QStringLiteral("abab"), 0);
    m_fixture->desktop->dialogScripts.enqueue([&](QDialog &d) {
        frmFind &dialog = asFind(d);
        QTest::keyClicks(dialog.Text1, QStringLiteral("ab"));
        dialog.cmdFind->click();
        dialog.cmdcancel->click();
    });
    // The menu shortcut only fires in an active window with focus in the editor.
    m_frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_frame));
    doc.Text1->setFocus();
    // The first F3 shows the Find dialog, whose script finds "ab" at 0 and cancels.
    QTest::keyClick(doc.Text1, Qt::Key_F3); // through the menu shortcut
    QCOMPARE(m_fixture->desktop->dialogsShown.size(), 1);
    QCOMPARE(doc.Text1->SelStart(), 0);

    // The second F3 steps on to 2 without showing another dialog.
    QTest::keyClick(doc.Text1, Qt::Key_F3);
    QCOMPARE(doc.Text1->SelStart(), 2);
    QCOMPARE(m_fixture->desktop->dialogsShown.size(), 1);
}

// The dialogs need no editor: they keep what the user typed and chose in the search settings
// and ask for the step; nothing is searched or replaced until someone acts on the request.
void tst_search::dialogsOnlyAsk_data()
{
    // The button's object name, and the request its click must emit.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("request");
    QTest::newRow("Find") << QStringLiteral("cmdFind") << QStringLiteral("find");
    QTest::newRow("次を検索") << QStringLiteral("cmdFindNext") << QStringLiteral("find");
    QTest::newRow("置換") << QStringLiteral("cmdReplace") << QStringLiteral("replace");
    QTest::newRow("すべて置換") << QStringLiteral("cmdReplaceAll") << QStringLiteral("replace all");
}

// Each dialog is built on a local SearchSettings with no parent, and its request signals are
// logged into asked. Nothing acts on them, so any search or replace would have to come from the
// dialog itself.
void tst_search::dialogsOnlyAsk()
{
    QFETCH(QString, button);
    QFETCH(QString, request);
    SearchSettings search;
    search.FindMatchCase = 0;
    std::unique_ptr<QDialog> dialog;
    QStringList asked;
    if (button == QLatin1String("cmdFind")) {
        auto *find = new frmFind(search, nullptr);
        connect(find, &frmFind::FindRequested, this, [&] { asked << QStringLiteral("find"); });
        dialog.reset(find);
    } else {
        auto *replace = new frmReplace(search, nullptr);
        connect(replace, &frmReplace::FindNextRequested, this, [&] { asked << QStringLiteral("find"); });
        connect(replace, &frmReplace::ReplaceRequested, this,
                [&](const QString &with) { asked << QStringLiteral("replace ") + with; });
        connect(replace, &frmReplace::ReplaceAllRequested, this,
                [&](const QString &with) { asked << QStringLiteral("replace all ") + with; });
        dialog.reset(replace);
    }
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    auto *searchFor = dialog->findChild<QLineEdit *>(QStringLiteral("Text1"));
    QVERIFY(searchFor);
    searchFor->setFocus();
    QTest::keyClicks(searchFor, QStringLiteral("abc"));
    // Only the Replace dialog has Text2, so for Find this step is skipped.
    if (auto *with = dialog->findChild<QLineEdit *>(QStringLiteral("Text2"))) {
        with->setFocus();
        QTest::keyClicks(with, QStringLiteral("xy"));
    }
    auto *matchCase = dialog->findChild<QCheckBox *>(QStringLiteral("chkCase"));
    QVERIFY(matchCase);
    // A click 4 pixels from the left edge lands on the check indicator and turns FindMatchCase
    // from 0 to 1.
    QTest::mouseClick(matchCase, Qt::LeftButton, {}, QPoint(4, matchCase->height() / 2));
    QVERIFY(asked.isEmpty());

    auto *pressed = dialog->findChild<QPushButton *>(button);
    QVERIFY(pressed && pressed->isEnabled());
    QTest::mouseClick(pressed, Qt::LeftButton);
    // Replace requests carry Text2's "xy"; a find request carries nothing.
    const QString expected = request == QLatin1String("find") ? request : request + QStringLiteral(" xy");
    QCOMPARE(asked, QStringList{expected});
    QCOMPARE(search.FindText, QStringLiteral("abc"));
    QCOMPARE(search.FindMatchCase, qint16(1));
    // The search text and case were written to the settings, and the dialog is still open after
    // the request.
    QVERIFY(dialog->isVisible());
}

// QTEST_MAIN creates the application and runs every slot; the moc include is needed because the
// class with Q_OBJECT is defined in this source file.
QTEST_MAIN(tst_search)
#include "tst_search.moc"
