// The text box under an input method, fed the events IBus and fcitx5 (both with Mozc) send to
// it, as recorded from real runs: preedit text is shown and never held, and the events that
// change nothing (on focus in, after a menu, a click, around a commit) leave the document
// unchanged, its undo history whole. tests/script_ime.sh types through the real frameworks.

#include "support/FrameFixture.h"

#include "document/FileCommands.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "frame/listform.h"
#include "search/frmReplace.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextCharFormat>
#include <QtTest>

namespace {

enum Framework { IBus, Fcitx5 };

// What the framework sends when the text box gets the focus, after a menu or a click, and after
// a commit: no text at all. IBus sends the bare event, fcitx5 a cursor attribute alone.
void sendNothing(QWidget *to, Framework framework)
{
    QList<QInputMethodEvent::Attribute> attributes;
    if (framework == Fcitx5)
        attributes << QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, 0, 1, 0);
    QInputMethodEvent event(QString(), attributes);
    QApplication::sendEvent(to, &event);
}

// Preedit text, underlined, with the caret at cursor (IBus gives no value with the cursor,
// fcitx5 gives 0).
void sendPreedit(QWidget *to, Framework framework, const QString &text, int cursor)
{
    QTextCharFormat underline;
    underline.setFontUnderline(true);
    QList<QInputMethodEvent::Attribute> attributes;
    attributes << QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat, 0, int(text.size()), underline)
               << QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, cursor, 1,
                                               framework == Fcitx5 ? QVariant(0) : QVariant());
    QInputMethodEvent event(text, attributes);
    QApplication::sendEvent(to, &event);
}

// Romaji typed letter by letter, converted with Space and committed with Enter, as Mozc does it
// under either framework.
void typeThroughMozc(QWidget *to, Framework framework, const QStringList &preedits, const QString &converted)
{
    for (const QString &text : preedits)
        sendPreedit(to, framework, text, int(text.size()));
    sendPreedit(to, framework, converted, 0);
    QInputMethodEvent commit;
    commit.setCommitString(converted);
    QApplication::sendEvent(to, &commit);
    sendNothing(to, framework);
}

const QStringList kNihongo{QStringLiteral("ｎ"), QStringLiteral("に"), QStringLiteral("にｈ"), QStringLiteral("にほ"),
                           QStringLiteral("にほｎ"), QStringLiteral("にほんｇ"), QStringLiteral("にほんご")};

// 日本語, a line, an empty last line: as Windows writes it in code page 932.
const QByteArray kLetter("\x93\xfa\x96\x7b\x8c\xea\r\nDear Ito, ito\r\n");
constexpr int kLetterLength = 20; // characters, a CR LF being two

} // namespace

class tst_inputmethod : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void untouchedStaysUntouched_data();
    void untouchedStaysUntouched();
    void commandsChangeNothing_data();
    void commandsChangeNothing();
    void replaceAllThenOneUndo_data();
    void replaceAllThenOneUndo();
    void typingUndoesStepByStep_data();
    void typingUndoesStepByStep();
    void sameTextIsNoChange_data();
    void sameTextIsNoChange();

private:
    frmNotePad &opened();
    bool changed(const frmNotePad &doc) const { return m_frame->State().Registry.DocumentStates(doc.Slot()).Changed; }

    QTemporaryDir m_settings;
    std::unique_ptr<FrameFixture> m_fixture;
    frmVeltrin *m_frame = nullptr;
};

void tst_inputmethod::initTestCase()
{
    UseSettingsFolder(m_settings.path());
}

void tst_inputmethod::init()
{
    m_fixture = std::make_unique<FrameFixture>();
    m_frame = &m_fixture->start();
    m_frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_frame));
}

void tst_inputmethod::cleanup()
{
    QVERIFY2(m_fixture->desktop->unexpected.isEmpty(), qPrintable(m_fixture->desktop->unexpected.join(", ")));
    m_frame = nullptr;
    m_fixture.reset();
}

frmNotePad &tst_inputmethod::opened()
{
    frmNotePad *doc = LoadDocument(*m_frame, m_fixture->writeFile(QStringLiteral("Letter.txt"), kLetter));
    doc->Text1->setFocus();
    return *doc;
}

void tst_inputmethod::untouchedStaysUntouched_data()
{
    QTest::addColumn<int>("framework");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("events");
    for (const auto &[name, framework] : {std::pair("IBus", IBus), std::pair("fcitx5", Fcitx5)}) {
        // Focus in at the start of the file; a click on the empty last line.
        QTest::addRow("%s, focus in", name) << int(framework) << 0 << 1;
        QTest::addRow("%s, click on the last line", name) << int(framework) << kLetterLength << 1;
        // fcitx5 sends one after every menu and two on the palette's round trip.
        QTest::addRow("%s, several, mid-line", name) << int(framework) << 10 << 3;
    }
}

void tst_inputmethod::untouchedStaysUntouched()
{
    QFETCH(int, framework);
    QFETCH(int, caret);
    QFETCH(int, events);
    frmNotePad &doc = opened();
    TextArea *area = doc.Text1;
    const QString text = area->Text();
    QCOMPARE(text, QStringLiteral("日本語\r\nDear Ito, ito\r\n"));
    area->setSelStart(caret);
    const quint64 revision = area->Revision();
    QSignalSpy change(area, &TextArea::Change);
    for (int i = 0; i < events; ++i)
        sendNothing(area, Framework(framework));
    // Preedit text begun and given up (Escape) is no change either.
    sendPreedit(area, Framework(framework), QStringLiteral("ｎ"), 1);
    sendPreedit(area, Framework(framework), QString(), 0);
    QCOMPARE(area->Text(), text);
    QCOMPARE(change.count(), 0);
    QCOMPARE(area->Revision(), revision);
    QVERIFY(!area->CanUndo());
    QVERIFY(!changed(doc));

    // Exit asks nothing.
    doc.mnuFileExit->trigger();
    QVERIFY(!m_frame->isVisible());
    QVERIFY(m_fixture->desktop->messages.isEmpty());
}

void tst_inputmethod::commandsChangeNothing_data()
{
    QTest::addColumn<int>("framework");
    QTest::addColumn<QString>("command");
    for (const auto &[name, framework] : {std::pair("IBus", IBus), std::pair("fcitx5", Fcitx5)}) {
        for (const char *command : {"zoom up", "zoom out", "font", "word wrap", "status bar", "palette and back",
                                    "another document and back", "frame deactivated", "save as"})
            QTest::addRow("%s, %s", name, command) << int(framework) << QString::fromLatin1(command);
    }
}

// What a user does besides typing, each followed by the input method's empty event as the text
// box gets the focus back: the document stays unchanged and its one undo step stays.
void tst_inputmethod::commandsChangeNothing()
{
    QFETCH(int, framework);
    QFETCH(QString, command);
    frmNotePad &doc = opened();
    TextArea *area = doc.Text1;
    const QString original = area->Text();
    area->setSelStart(3);
    QTest::keyClick(area, Qt::Key_X);
    QTest::keyClick(area, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!changed(doc));
    const QString typed = area->Text();
    QSignalSpy change(area, &TextArea::Change);

    if (command == QLatin1String("zoom up")) {
        QTest::keyClick(area, Qt::Key_U, Qt::ControlModifier);
    } else if (command == QLatin1String("zoom out")) {
        QTest::keyClick(area, Qt::Key_W, Qt::ControlModifier);
    } else if (command == QLatin1String("font")) {
        doc.mnuFontName.last()->trigger();
    } else if (command == QLatin1String("word wrap")) {
        doc.mnuOptionsWordWrap->trigger();
        doc.mnuOptionsWordWrap->trigger();
    } else if (command == QLatin1String("status bar")) {
        doc.mnuOptionsStatusBar->trigger();
    } else if (command == QLatin1String("palette and back")) {
        QTest::keyClick(area, Qt::Key_F6);
        QTRY_VERIFY(m_frame->Palette()->List1->hasFocus());
        QTest::keyClick(m_frame->Palette()->List1, Qt::Key_Escape);
        QTRY_VERIFY(area->hasFocus());
    } else if (command == QLatin1String("another document and back")) {
        QTest::keyClick(area, Qt::Key_N, Qt::ControlModifier);
        QVERIFY(m_frame->ActiveDocument() != &doc);
        sendNothing(m_frame->ActiveDocument()->Text1, Framework(framework));
        m_frame->ShowDocument(&doc);
    } else if (command == QLatin1String("frame deactivated")) {
        m_frame->Palette()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_frame->Palette()));
        m_frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_frame));
    } else if (command == QLatin1String("save as")) {
        m_fixture->desktop->fileAnswers.enqueue(m_fixture->filePath(QStringLiteral("Copy.txt")));
        QTest::keyClick(area, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(m_fixture->desktop->fileDialogs.size(), 1);
        QCOMPARE(doc.FilePath(), m_fixture->filePath(QStringLiteral("Copy.txt")));
    }
    sendNothing(area, Framework(framework));
    QCOMPARE(area->Text(), typed);
    QCOMPARE(change.count(), 0);
    QVERIFY(!changed(doc));

    // Closing asks nothing, and the typed key is still the one step to undo.
    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(area->Text(), original);
    QVERIFY(!area->CanUndo());
    QVERIFY(m_fixture->desktop->messages.isEmpty());
}

void tst_inputmethod::replaceAllThenOneUndo_data()
{
    QTest::addColumn<int>("framework");
    QTest::newRow("IBus") << int(IBus);
    QTest::newRow("fcitx5") << int(Fcitx5);
}

// Replace All in a file just opened, then one Ctrl+Z: the text and the saved bytes are the
// original ones. fcitx5 sends its empty event before the key too.
void tst_inputmethod::replaceAllThenOneUndo()
{
    QFETCH(int, framework);
    frmNotePad &doc = opened();
    TextArea *area = doc.Text1;
    const QString original = area->Text();
    sendNothing(area, Framework(framework));
    m_fixture->desktop->dialogScripts.enqueue([&](QDialog &d) {
        auto *dialog = qobject_cast<frmReplace *>(&d);
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isActiveWindow());
        QTest::keyClicks(dialog->Text1, QStringLiteral("ito"));
        QTest::keyClick(dialog, Qt::Key_P, Qt::AltModifier);
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("伊藤"));
        QApplication::sendEvent(dialog->Text2, &commit);
        QSignalSpy clicked(dialog->cmdReplaceAll, &QAbstractButton::clicked);
        QTest::keyClick(dialog, Qt::Key_A, Qt::AltModifier);
        QTRY_COMPARE(clicked.count(), 1);
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QTest::keyClick(area, Qt::Key_H, Qt::ControlModifier);
    m_frame->activateWindow();
    QTRY_VERIFY(m_frame->isActiveWindow());
    QCOMPARE(area->Text(), QStringLiteral("日本語\r\nDear 伊藤, 伊藤\r\n"));
    QVERIFY(changed(doc));
    sendNothing(area, Framework(framework));
    QVERIFY(area->CanUndo());
    QVERIFY(doc.mnuEditUndo->isEnabled());

    sendNothing(area, Framework(framework));
    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(area->Text(), original);
    QTest::keyClick(area, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(FrameFixture::readFile(doc.FilePath()), kLetter);
    QVERIFY(m_fixture->desktop->messages.isEmpty());
}

void tst_inputmethod::typingUndoesStepByStep_data()
{
    QTest::addColumn<int>("framework");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<int>("steps");
    for (const auto &[name, framework] : {std::pair("IBus", IBus), std::pair("fcitx5", Fcitx5)}) {
        QTest::addRow("%s, at the start", name) << int(framework) << 0 << 0 << 2;
        QTest::addRow("%s, at the end", name) << int(framework) << kLetterLength << 0 << 2;
        // The first preedit text takes the selection's place: that removal is a step of its own.
        QTest::addRow("%s, over a selection", name) << int(framework) << 5 << 4 << 3;
    }
}

// 日本語 and then 〜 (U+301C, as Mozc commits it) typed through the input method: each commit
// is a change and a step of its own, the preedit text none; each Ctrl+Z gives back exactly the
// text before its step, and Ctrl+Y brings them back.
void tst_inputmethod::typingUndoesStepByStep()
{
    QFETCH(int, framework);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(int, steps);
    frmNotePad &doc = opened();
    TextArea *area = doc.Text1;
    area->setSelStart(selStart);
    area->setSelLength(selLength);
    sendNothing(area, Framework(framework));
    QStringList before{area->Text()};
    QSignalSpy change(area, &TextArea::Change);
    connect(area, &TextArea::Change, this, [&] { before << area->Text(); });

    typeThroughMozc(area, Framework(framework), kNihongo, QStringLiteral("日本語"));
    typeThroughMozc(area, Framework(framework), {QStringLiteral("〜")}, QStringLiteral("〜"));
    const QString typed = area->Text();
    QCOMPARE(typed, before[0].left(selStart) + QStringLiteral("日本語〜") + before[0].mid(selStart + selLength));
    QCOMPARE(change.count(), steps);
    QVERIFY(changed(doc));

    for (int step = steps; step-- > 0;) {
        QVERIFY(area->CanUndo());
        QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(area->Text(), before[step]);
        sendNothing(area, Framework(framework));
    }
    QVERIFY(!area->CanUndo());
    for (int step = 0; step < steps; ++step)
        QTest::keyClick(area, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(area->Text(), typed);
}

void tst_inputmethod::sameTextIsNoChange_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("a commit of the selected text") << "commit";
    QTest::newRow("a paste of the selected text") << "paste";
    QTest::newRow("Replace All of a text by itself") << "pieces";
}

// A stretch put back as it was, whatever put it there, is no change of the text: nothing to
// report, to follow or to undo, and the breaks keep their kinds.
void tst_inputmethod::sameTextIsNoChange()
{
    QFETCH(QString, way);
    TextArea area;
    const QString text = QStringLiteral("Dear Ito,\nito\r\rIto\r\n");
    area.setText(text);
    area.setSelStart(3);
    area.setSelLength(7); // r Ito,\n
    const quint64 revision = area.Revision();
    QSignalSpy change(&area, &TextArea::Change);
    if (way == QLatin1String("commit")) {
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("r Ito,\n"));
        QApplication::sendEvent(&area, &commit);
    } else if (way == QLatin1String("paste")) {
        area.setSelText(QStringLiteral("r Ito,\n"));
    } else {
        auto change = std::make_shared<TextChange>();
        for (const int at : {5, 10, 15})
            change->Add(at, QStringView(text).mid(at, 3), QStringView(text).mid(at, 3));
        area.ApplyChange(change);
    }
    QCOMPARE(area.Text(), text);
    QCOMPARE(change.count(), 0);
    QCOMPARE(area.Revision(), revision);
    QVERIFY(!area.CanUndo());
    QTest::keyClicks(&area, QStringLiteral("x"));
    QCOMPARE(change.count(), 1);
    QTest::keyClick(&area, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(area.Text(), text);
}

QTEST_MAIN(tst_inputmethod)
#include "tst_inputmethod.moc"
