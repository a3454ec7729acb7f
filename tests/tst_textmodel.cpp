#include "document/TextModel.h"
#include "search/ReplaceAll.h"

#include <QPlainTextDocumentLayout>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

// The text model on its own, over a bare QTextDocument with no text box: what the box and the
// commands rely on without seeing how.
class TestTextModel : public QObject {
    Q_OBJECT
private slots:
    void edits_data();
    void edits();
    void toolkitChanges_data();
    void toolkitChanges();
    void unknownRemovalForgetsHistory();
    void typingGroups_data();
    void typingGroups();
    void openGroupIsOneUndo();
    void piecesAreOneChange();
    void changeOfManyPieces_data();
    void changeOfManyPieces();
    void undoStepCostsWhatItChanges_data();
    void undoStepCostsWhatItChanges();
    void copiesFollowEdits();
    void textInPieces_data();
    void textInPieces();
};

// One piece of a change: [start, start + length) of a text becomes text.
struct Replacement {
    qsizetype start = 0;
    qsizetype length = 0;
    QString text;
    Replacement(qsizetype s, qsizetype l, const char *t)
        : start(s), length(l), text(QString::fromUtf8(t)) {}
    Replacement() = default;
};
Q_DECLARE_METATYPE(Replacement)

namespace {

// A document laid out as the text box lays out its own, but with no box.
struct PlainDocument : QTextDocument {
    PlainDocument()
    {
        setDocumentLayout(new QPlainTextDocumentLayout(this));
        setUndoRedoEnabled(false);
    }
};

// A document and its model, set to a text.
struct Fixture {
    explicit Fixture(const QString &text)
    {
        bool given = false;
        model.SetTextInPieces([&]() -> std::optional<QString> {
            if (given)
                return std::nullopt;
            given = true;
            return text;
        });
    }
    PlainDocument document;
    TextModel model{&document};
};

// The model agrees with one set to its text afresh: every position maps the same both ways (or
// every stride-th one, in a long text), and every line starts in the same place.
void checkAgainstFresh(const TextModel &model, int stride = 1)
{
    const QString text = model.Text();
    Fixture fresh(text);
    QCOMPARE(fresh.model.Text(), text);
    QCOMPARE(model.TextLength(), text.size());
    QCOMPARE(model.LineCount(), fresh.model.LineCount());
    for (int line = 1; line <= model.LineCount(); ++line)
        QCOMPARE(model.LineStart(line), fresh.model.LineStart(line));
    for (int pos = 0; pos <= text.size(); pos += stride) {
        QCOMPARE(model.ToDocumentPosition(pos), fresh.model.ToDocumentPosition(pos));
        QCOMPARE(model.ToDocumentPosition(pos, true), fresh.model.ToDocumentPosition(pos, true));
        QCOMPARE(model.LineOfPosition(pos), fresh.model.LineOfPosition(pos));
    }
    for (int doc = 0; doc < fresh.document.characterCount(); doc += stride)
        QCOMPARE(model.ToModelPosition(doc), fresh.model.ToModelPosition(doc));
}

} // namespace

void TestTextModel::edits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("insert");
    QTest::addColumn<QString>("expected");
    QTest::newRow("insert crlf in an lf text") << QStringLiteral("ab\ncd") << 1 << 1 << QStringLiteral("\r\n") << QStringLiteral("a\r\nb\ncd");
    QTest::newRow("insert lf in a crlf text") << QStringLiteral("ab\r\ncd") << 4 << 4 << QStringLiteral("x\ny") << QStringLiteral("ab\r\nx\nycd");
    QTest::newRow("insert cr") << QStringLiteral("ab\r\ncd") << 5 << 5 << QStringLiteral("\r") << QStringLiteral("ab\r\nc\rd");
    QTest::newRow("insert paragraph separator") << QStringLiteral("ab\ncd") << 1 << 1 << QStringLiteral("\u2029") << QStringLiteral("a\u2029b\ncd");
    QTest::newRow("remove a crlf whole") << QStringLiteral("a\r\nb\nc") << 1 << 3 << QString() << QStringLiteral("ab\nc");
    QTest::newRow("remove a cr") << QStringLiteral("a\rb\r\nc") << 1 << 2 << QString() << QStringLiteral("ab\r\nc");
    QTest::newRow("remove all lines but the last") << QStringLiteral("a\nb\r\nc\rd") << 0 << 7 << QString() << QStringLiteral("d");
    QTest::newRow("replace across every kind") << QStringLiteral("a\nb\rc\r\nd\u2029e") << 1 << 8 << QStringLiteral("-\r\n-\n")
                                               << QStringLiteral("a-\r\n-\n\u2029e");
    QTest::newRow("replace a break by another kind") << QStringLiteral("a\r\nb") << 1 << 3 << QStringLiteral("\n") << QStringLiteral("a\nb");
    QTest::newRow("append after a final break") << QStringLiteral("a\r") << 2 << 2 << QStringLiteral("b\nc") << QStringLiteral("a\rb\nc");
    QTest::newRow("insert into an empty text") << QString() << 0 << 0 << QStringLiteral("\n\r\n\r") << QStringLiteral("\n\r\n\r");
    QTest::newRow("surrogate pair beside breaks") << QStringLiteral("\U0001F600\r\n") << 2 << 4 << QStringLiteral("\n\U0001F600")
                                                  << QStringLiteral("\U0001F600\n\U0001F600");
}

void TestTextModel::edits()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, insert);
    QFETCH(QString, expected);
    Fixture f(text);
    const quint64 before = f.model.Revision();
    f.model.SetSelection(start, end);
    f.model.ReplaceRange(start, end, insert);
    QCOMPARE(f.model.Text(), expected);
    QVERIFY(f.model.Revision() > before);
    QCOMPARE(f.model.LastEdit().start, start);
    QCOMPARE(f.model.LastEdit().removed, end - start);
    QCOMPARE(f.model.LastEdit().inserted, insert);
    checkAgainstFresh(f.model);

    // Undo gives back every break as it was, and the selection from before; redo the change.
    QVERIFY(f.model.CanUndo());
    const std::optional<TextModel::Selection> selection = f.model.Undo();
    QVERIFY(selection);
    QCOMPARE(selection->anchor, start);
    QCOMPARE(selection->position, end);
    QCOMPARE(f.model.Text(), text);
    checkAgainstFresh(f.model);
    QVERIFY(!f.model.CanUndo());
    QVERIFY(f.model.CanRedo());
    const std::optional<TextModel::Selection> caret = f.model.Redo();
    QVERIFY(caret);
    QCOMPARE(caret->position, start + insert.size());
    QCOMPARE(f.model.Text(), expected);
    checkAgainstFresh(f.model);
}

void TestTextModel::toolkitChanges_data()
{
    // Changes the box makes itself (keys, an input method, a drop), through a cursor on the
    // document; the model keeps what they may remove beforehand, as the box does.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("docStart");
    QTest::addColumn<int>("docEnd");
    QTest::addColumn<bool>("enter"); // a new block, as Enter makes
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    // Enter types the kind of break the text uses.
    QTest::newRow("enter in an lf text is lf") << QStringLiteral("ab\ncd") << 1 << 1 << true << QString() << QStringLiteral("a\nb\ncd");
    QTest::newRow("enter in a crlf text is crlf") << QStringLiteral("ab\r\ncd") << 1 << 1 << true << QString()
                                                  << QStringLiteral("a\r\nb\r\ncd");
    QTest::newRow("backspace over a cr") << QStringLiteral("a\rb\nc") << 1 << 2 << false << QString() << QStringLiteral("ab\nc");
    QTest::newRow("delete over a crlf") << QStringLiteral("a\r\nb\rc") << 1 << 2 << false << QString() << QStringLiteral("ab\rc");
    QTest::newRow("typed over lines keeps the break after") << QStringLiteral("a\rb\nc\r\nd") << 1 << 5 << false << QStringLiteral("x")
                                                           << QStringLiteral("ax\r\nd");
    QTest::newRow("input method commit") << QStringLiteral("a\nb") << 2 << 3 << false << QStringLiteral("日本") << QStringLiteral("a\n日本");
}

void TestTextModel::toolkitChanges()
{
    QFETCH(QString, text);
    QFETCH(int, docStart);
    QFETCH(int, docEnd);
    QFETCH(bool, enter);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    Fixture f(text);
    const int anchor = f.model.ToModelPosition(docStart);
    const int position = f.model.ToModelPosition(docEnd);
    f.model.SetSelection(anchor, position);
    f.model.KeepAround(docStart, docEnd);
    QTextCursor c(&f.document);
    c.setPosition(docStart);
    c.setPosition(docEnd, QTextCursor::KeepAnchor);
    if (enter)
        c.insertBlock();
    else if (typed.isEmpty())
        c.removeSelectedText();
    else
        c.insertText(typed);
    QCOMPARE(f.model.Text(), expected);
    checkAgainstFresh(f.model);
    QVERIFY(f.model.CanUndo());
    const std::optional<TextModel::Selection> selection = f.model.Undo();
    QVERIFY(selection);
    QCOMPARE(selection->anchor, anchor);
    QCOMPARE(selection->position, position);
    QCOMPARE(f.model.Text(), text);
    checkAgainstFresh(f.model);
}

void TestTextModel::unknownRemovalForgetsHistory()
{
    // A removal the model was not told to keep cannot be undone: the history goes rather than
    // giving back a wrong text later.
    Fixture f(QStringLiteral("ab\ncd\r\nef"));
    f.model.ReplaceRange(0, 0, QStringLiteral("x"));
    QVERIFY(f.model.CanUndo());
    QSignalSpy changed(&f.model, &TextModel::UndoRedoChanged);
    f.model.KeepNothing();
    QTextCursor c(&f.document);
    c.setPosition(3);
    c.setPosition(6, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    QCOMPARE(f.model.Text(), QStringLiteral("xab\r\nef"));
    QVERIFY(!f.model.CanUndo());
    QVERIFY(changed.count() >= 1);
    QVERIFY(!f.model.Undo());
    QCOMPARE(f.model.Text(), QStringLiteral("xab\r\nef"));
    checkAgainstFresh(f.model);
}

void TestTextModel::typingGroups_data()
{
    // Characters typed one after another, as the box types them: the selection told to the model,
    // then the toolkit's own insert at the caret. The last key may be typed elsewhere.
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("lastAt"); // document position of the last key, or -1 at the caret
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("afterOneUndo");
    QTest::newRow("a run is one step") << QStringList{"a", "b", "c"} << -1 << QStringLiteral("abc") << QString();
    QTest::newRow("typing elsewhere starts a step") << QStringList{"a", "b", "c"} << 0 << QStringLiteral("cab") << QStringLiteral("ab");
    QTest::newRow("a break ends a run") << QStringList{"a", "\n", "c"} << -1 << QStringLiteral("a\r\nc") << QStringLiteral("a\r\n");
    QTest::newRow("a break is a step of its own") << QStringList{"a", "b", "\n"} << -1 << QStringLiteral("ab\r\n") << QStringLiteral("ab");
}

void TestTextModel::typingGroups()
{
    QFETCH(QStringList, keys);
    QFETCH(int, lastAt);
    QFETCH(QString, typed);
    QFETCH(QString, afterOneUndo);
    Fixture f{QString()};
    QTextCursor c(&f.document);
    for (int i = 0; i < keys.size(); ++i) {
        if (i == keys.size() - 1 && lastAt >= 0)
            c.setPosition(lastAt);
        const int caret = f.model.ToModelPosition(c.position());
        f.model.SetSelection(caret, caret);
        f.model.KeepNothing();
        if (keys[i] == QLatin1String("\n"))
            c.insertBlock();
        else
            c.insertText(keys[i]);
    }
    QCOMPARE(f.model.Text(), typed);
    QVERIFY(f.model.Undo());
    QCOMPARE(f.model.Text(), afterOneUndo);
    // Every step undone leaves the empty text, and redoing them all brings the typing back.
    while (f.model.Undo()) {
    }
    QCOMPARE(f.model.Text(), QString());
    while (f.model.Redo()) {
    }
    QCOMPARE(f.model.Text(), typed);
    checkAgainstFresh(f.model);
}

void TestTextModel::openGroupIsOneUndo()
{
    // A move of text within the box: removed in one place, inserted in another, undone together.
    Fixture f(QStringLiteral("one\ntwo\rthree"));
    f.model.SetSelection(0, 4);
    f.model.BeginGroup();
    f.model.ReplaceRange(0, 4, QString());
    f.model.ReplaceRange(3, 3, QStringLiteral("one\n"));
    f.model.EndGroup();
    QCOMPARE(f.model.Text(), QStringLiteral("twoone\n\rthree"));
    f.model.ReplaceRange(0, 0, QStringLiteral(">"));
    QVERIFY(f.model.Undo());
    QCOMPARE(f.model.Text(), QStringLiteral("twoone\n\rthree"));
    const std::optional<TextModel::Selection> selection = f.model.Undo();
    QVERIFY(selection);
    QCOMPARE(f.model.Text(), QStringLiteral("one\ntwo\rthree"));
    QCOMPARE(selection->anchor, 0);
    QCOMPARE(selection->position, 4);
    QVERIFY(!f.model.CanUndo());
    QVERIFY(f.model.Redo());
    QCOMPARE(f.model.Text(), QStringLiteral("twoone\n\rthree"));
    checkAgainstFresh(f.model);
}

void TestTextModel::piecesAreOneChange()
{
    // Only the pieces of the document are touched, yet the text is as if the whole stretch had
    // been replaced, its breaks kept by kind, and one undo takes it back.
    const QString text = QStringLiteral("x\r\nab\nab\rab\r\nz");
    Fixture f(text);
    auto change = std::make_shared<TextChange>();
    change->Add(3, QStringView(text).mid(3, 2), u"C");
    change->Add(6, QStringView(text).mid(6, 2), u"C\r\nD");
    change->Add(9, QStringView(text).mid(9, 2), u"");
    QString copy = f.model.Text();
    const quint64 revision = f.model.Revision();
    f.model.ApplyChange(change);
    QCOMPARE(f.model.Text(), QStringLiteral("x\r\nC\nC\r\nD\r\r\nz"));
    QCOMPARE(f.model.LastEdit().start, 3);
    QCOMPARE(f.model.LastEdit().removed, 8);
    QVERIFY(f.model.FollowEdits(copy, revision));
    QCOMPARE(copy, f.model.Text());
    checkAgainstFresh(f.model);
    QVERIFY(f.model.Undo());
    QCOMPARE(f.model.Text(), text);
    QVERIFY(!f.model.CanUndo());
    checkAgainstFresh(f.model);
}

void TestTextModel::changeOfManyPieces_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<Replacement>>("pieces");
    QTest::addColumn<int>("copies");
    QTest::addColumn<bool>("joinsBreaks"); // a CR and an LF meet: two breaks in the document
    const auto add = [](const char *name, const QString &text, const QList<Replacement> &pieces, bool joins = false) {
        // Once, touched piece by piece; and the same in a long text where the pieces are many
        // enough for the document to be filled anew.
        QTest::addRow("%s", name) << text << pieces << 1 << joins;
        QTest::addRow("%s, many", name) << text << pieces << 5000 << joins;
    };
    add("mixed breaks", QStringLiteral("a\r\nb\nc\rd\u2029e\uFDD0f"),
        {{0, 1, "XY"}, {3, 1, "XY"}, {5, 1, "XY"}, {7, 1, "XY"}, {9, 1, "XY"}, {11, 1, "XY"}});
    add("the LF of a CR LF", QStringLiteral("a\r\nb"), {{2, 1, "+"}});
    add("the CR of a CR LF", QStringLiteral("a\r\nb"), {{1, 1, ""}});
    add("either half of a CR LF", QStringLiteral("a\r\nb"), {{1, 1, "x"}, {2, 1, "y"}});
    add("empty replacement", QStringLiteral("ab\r\ncd"), {{0, 1, ""}, {2, 2, ""}, {5, 1, ""}});
    add("replacement holding breaks", QStringLiteral("a-b-c-d"), {{1, 1, "\r\n"}, {3, 1, "\r"}, {5, 1, "\n\u2029"}});
    add("a CR meets a new LF", QStringLiteral("a\rxb"), {{2, 1, "\n"}}, true);
    add("a CR meets an LF through a removal", QStringLiteral("a\rx\nb"), {{2, 1, ""}}, true);
    add("first and last characters", QStringLiteral("xabx"), {{0, 1, "1"}, {3, 1, "22"}});
    add("every character", QStringLiteral("ab\r\ncd\n"), {{0, 1, "1"}, {1, 1, "1"}, {4, 1, "1"}, {5, 1, "1"}});
}

void TestTextModel::changeOfManyPieces()
{
    QFETCH(QString, text);
    QFETCH(QList<Replacement>, pieces);
    QFETCH(int, copies);
    QFETCH(bool, joinsBreaks);
    // In the long text, positions are compared at a stride prime to the text's own period.
    const int stride = copies > 1 ? 37 : 1;
    QString before;
    QString after;
    auto change = std::make_shared<TextChange>();
    for (int copy = 0; copy < copies; ++copy) {
        qsizetype kept = 0;
        for (const Replacement &piece : pieces) {
            change->Add(before.size() + piece.start, QStringView(text).mid(piece.start, piece.length), piece.text);
            after += text.mid(kept, piece.start - kept) + piece.text;
            kept = piece.start + piece.length;
        }
        after += QStringView(text).mid(kept);
        before += text;
    }
    Fixture f(before);
    f.model.SetSelection(1, 2);
    QString copy = f.model.Text();
    const quint64 revision = f.model.Revision();
    f.model.ApplyChange(change);
    QCOMPARE(f.model.Text(), after);
    QVERIFY(f.model.FollowEdits(copy, revision));
    QCOMPARE(copy, after);
    const quint64 copied = f.model.Revision();
    // Where the document was filled anew, its breaks are those of the text read afresh.
    if (!joinsBreaks || copies > 1)
        checkAgainstFresh(f.model, stride);
    // The step holds the pieces, not the text.
    QVERIFY2(f.model.UndoBytes() < 1024 + 16 * change->Count(), qPrintable(QString::number(f.model.UndoBytes())));

    for (int round = 0; round < 2; ++round) {
        const std::optional<TextModel::Selection> selection = f.model.Undo();
        QVERIFY(selection);
        QCOMPARE(selection->anchor, 1);
        QCOMPARE(selection->position, 2);
        QCOMPARE(f.model.Text(), before);
        QVERIFY(!f.model.CanUndo());
        checkAgainstFresh(f.model, stride);
        const std::optional<TextModel::Selection> caret = f.model.Redo();
        QVERIFY(caret);
        QCOMPARE(caret->position, change->NewEnd());
        QCOMPARE(f.model.Text(), after);
        if (round == 0) {
            // A copy follows the change taken back and made again.
            QVERIFY(f.model.FollowEdits(copy, copied));
            QCOMPARE(copy, after);
        }
        QCOMPARE(f.model.CharacterCount(), TextModel::CountCharacters(after));
        if (!joinsBreaks || copies > 1)
            checkAgainstFresh(f.model, stride);
    }
}

// A Replace All's undo step costs about what it changed, never the text: a few matches in a long
// text, and every character of it.
void TestTextModel::undoStepCostsWhatItChanges_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("matches");
    QTest::addColumn<int>("bytesAtMost");
    QTest::newRow("a few names") << QStringLiteral("Ito") << 100 << 2048;
    QTest::newRow("every character") << QStringLiteral("a") << 80 * 2500 << 64 * 1024;
}

void TestTextModel::undoStepCostsWhatItChanges()
{
    QFETCH(QString, pattern);
    QFETCH(int, matches);
    QFETCH(int, bytesAtMost);
    // 2500 lines of 80 characters: 400 KB in the model.
    QString text;
    for (int line = 0; line < 2500; ++line)
        text += (line % 25 == 0 ? QStringLiteral("Ito") + QString(77, QLatin1Char('a')) : QString(80, QLatin1Char('a'))) + QStringLiteral("\r\n");
    Fixture f(text);
    const ReplaceAllResult result = ReplaceAllIn(text, text, pattern, QStringLiteral("Sato"));
    QCOMPARE(result.count, matches - (pattern == QLatin1String("a") ? 100 * 3 : 0));
    f.model.ApplyChange(result.change);
    QVERIFY2(f.model.UndoBytes() <= bytesAtMost, qPrintable(QString::number(f.model.UndoBytes())));
    QVERIFY(f.model.Undo());
    QCOMPARE(f.model.Text(), text);
    QVERIFY2(f.model.UndoBytes() <= bytesAtMost, qPrintable(QString::number(f.model.UndoBytes())));
}

void TestTextModel::copiesFollowEdits()
{
    Fixture f(QStringLiteral("ab\r\ncd\nef"));
    QString copy = f.model.Text();
    const quint64 revision = f.model.Revision();
    QString upper = copy.toUpper();
    f.model.ReplaceRange(2, 4, QStringLiteral("\n"));        // a CR LF becomes LF
    f.model.ReplaceRange(0, 0, QStringLiteral("xy\r"));      // a CR at the start
    f.model.ReplaceRange(8, 9, QString());                    // the LF after cd goes
    QTextCursor c(&f.document);                               // typed at the end, by the toolkit
    c.movePosition(QTextCursor::End);
    f.model.KeepNothing();
    c.insertText(QStringLiteral("gh"));
    QVERIFY(f.model.FollowEdits(copy, revision));
    QCOMPARE(copy, f.model.Text());
    QVERIFY(f.model.FollowEdits(upper, revision, [](QStringView s) { return s.toString().toUpper(); }));
    QCOMPARE(upper, f.model.Text().toUpper());
    // Up to date already: nothing to do.
    QVERIFY(f.model.FollowEdits(copy, f.model.Revision()));
    QCOMPARE(copy, f.model.Text());

    // A new text is no edit: a copy from before cannot follow it.
    const quint64 last = f.model.Revision();
    f.model.SetTextInPieces([done = false]() mutable -> std::optional<QString> {
        if (done)
            return std::nullopt;
        done = true;
        return QStringLiteral("new");
    });
    QVERIFY(!f.model.FollowEdits(copy, last));
    QVERIFY(!f.model.CanUndo());
}

void TestTextModel::textInPieces_data()
{
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<int>("lines");
    QTest::newRow("crlf split between pieces") << QStringList{"a\r", "\nb"} << 2;
    QTest::newRow("cr ending the last piece") << QStringList{"a\r\n", "b\r"} << 3;
    QTest::newRow("cr then cr") << QStringList{"a\r", "\rb"} << 3;
    QTest::newRow("empty pieces between") << QStringList{"a\r", "", "\n", "b\n"} << 3;
    QTest::newRow("no pieces") << QStringList{} << 1;
    QTest::newRow("one piece ending in cr") << QStringList{"a\r\nb\r"} << 3;
    QTest::newRow("cr before an empty last piece") << QStringList{"a\r", ""} << 2;
}

void TestTextModel::textInPieces()
{
    QFETCH(QStringList, pieces);
    QFETCH(int, lines);
    Fixture f(QStringLiteral("old\r\ntext"));
    f.model.ReplaceRange(0, 0, QStringLiteral("x"));
    qsizetype next = 0;
    f.model.SetTextInPieces([&]() -> std::optional<QString> {
        if (next == pieces.size())
            return std::nullopt;
        return pieces[next++];
    });
    QCOMPARE(f.model.Text(), pieces.join(QString()));
    QCOMPARE(f.model.LineCount(), lines);
    QVERIFY(!f.model.CanUndo());
    checkAgainstFresh(f.model);
}

QTEST_MAIN(TestTextModel)
#include "tst_textmodel.moc"
