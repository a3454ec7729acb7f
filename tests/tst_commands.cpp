// The commands on an editor of the tests' own, with no frame: opening, typing and saving, the
// clipboard, searching and the close question reach the editor only through its interface.

#include "support/BareEditor.h"
#include "support/FrameFixture.h"
#include "support/ScriptedDesktop.h"

#include "document/EditCommands.h"
#include "document/Document.h"
#include "document/FileCommands.h"
#include "document/MakeDocument.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "recent/RecentFiles.h"
#include "search/SearchCommands.h"

#include <QFile>
#include <QGuiApplication>
#include <QClipboard>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The one message openPath expects both for a file over the size limit and for a path that does
// not exist.
const QString kTooLarge = QStringLiteral("ﾌｧｲﾙが大きすぎるため、開くことができません。");

// Returns an empty array when the file cannot be opened, so a file never written compares equal to
// QByteArray() in closeQuestion.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_commands : public QObject {
    Q_OBJECT

    QTemporaryDir m_settings;
    // Holds the files each test writes; the scripted desktop is built on this path too.
    QTemporaryDir m_dir;
    // Scripted desktop the editor talks to: tests queue its answers (fileAnswers, messageAnswers)
    // before the command that asks, then read back what it was asked (messages, fileDialogs,
    // unexpected).
    std::unique_ptr<ScriptedDesktop> m_desktop;
    // Declared after the desktop, so it is destroyed first; it is built from a reference to
    // *m_desktop and must not outlive it.
    std::unique_ptr<BareEditor> m_editor;

    // Writes bytes under name in m_dir, replacing any earlier file, and returns the path even if
    // opening the file failed.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes);
        return path;
    }

private slots:
    // Settings go to a temporary folder for the whole run, before any editor is made.
    void initTestCase() { UseSettingsFolder(m_settings.path()); }

    void init()
    {
        // Removes the Recent Files entries, so each test's recent list and its changed signals
        // start from nothing.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Veltrin"), QStringLiteral("Veltrin"))
            .remove(QStringLiteral("Recent Files"));
        QGuiApplication::clipboard()->clear();
        // Each test gets a new desktop and editor, so queued answers and recorded messages never
        // carry over.
        m_desktop = std::make_unique<ScriptedDesktop>(m_dir.path());
        m_editor = std::make_unique<BareEditor>(*m_desktop);
    }

    void cleanup()
    {
        // Checked before teardown, so anything the desktop got and did not expect fails the test
        // that caused it, listed in the failure message.
        QVERIFY2(m_desktop->unexpected.isEmpty(), qPrintable(m_desktop->unexpected.join(", ")));
        // Editor first, because it holds a reference to the desktop.
        m_editor.reset();
        m_desktop.reset();
    }

    // Open shows the file's text in a new document of the editor, lists it with the recent files
    // and brings the document buttons back; what cannot be opened is said and opens nothing.
    void openPath_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("Shift_JIS with CR LF") << QByteArray::fromHex("82a082a20d0a6162630d0a") << true
                                              << QStringLiteral("あい\r\nabc\r\n") << QString();
        // 65001 bytes of 'a'; the row's name puts the size limit one byte lower.
        QTest::newRow("one byte over the limit") << QByteArray(65001, 'a') << true << QString() << kTooLarge;
        // No file is written; the path names a file in m_dir that never exists.
        QTest::newRow("missing") << QByteArray() << false << QString() << kTooLarge;
    }

    void openPath()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, exists);
        QFETCH(QString, text);
        QFETCH(QString, message);
        // A mixed-case name shows that the title is the path in upper case while FilePath keeps
        // its case.
        const QString path = exists ? writeFile(QStringLiteral("Mixed Case.txt"), bytes) : m_dir.filePath(QStringLiteral("gone.txt"));
        // The buttons are hidden first, so the open must show them again and clear the flag.
        m_editor->State().DocumentButtonsHidden = kTrue;
        // Counts RecentFiles::changed; each emission carries the whole list as its first argument.
        QSignalSpy listed(&m_editor->Recent(), &RecentFiles::changed);

        OpenPath(*m_editor, path);

        if (!message.isEmpty()) {
            QCOMPARE(m_desktop->messages.size(), 1);
            QCOMPARE(m_desktop->messages[0].text, message);
            QVERIFY(!m_editor->ActiveDocument());
            QVERIFY(m_editor->OpenDocuments().isEmpty());
            // A failed open leaves the recent list untouched.
            QCOMPARE(listed.count(), 0);
            return;
        }
        QVERIFY(m_desktop->messages.isEmpty());
        frmNotePad *document = m_editor->ActiveDocument();
        QVERIFY(document);
        QCOMPARE(m_editor->OpenDocuments(), QList<frmNotePad *>{document});
        // The first document of a fresh editor takes slot 1, which is the slot the registry is
        // read at below.
        QCOMPARE(document->Slot(), 1);
        QCOMPARE(document->Text1->Text(), text);
        QCOMPARE(document->Title(), path.toUpper());
        QCOMPARE(document->FilePath(), path);
        QCOMPARE(m_editor->State().Registry.DocumentStates(1).Changed, kFalse);
        QCOMPARE(listed.count(), 1);
        QCOMPARE(listed[0][0].toStringList(), QStringList{path});
        QVERIFY(m_editor->Recent().IsListed(path));
        QCOMPARE(m_editor->Recent().FirstCaption(), path);
        // Exactly one show of the document buttons is expected for the one open.
        QCOMPARE(m_editor->documentButtonsShown, 1);
        QCOMPARE(m_editor->State().DocumentButtonsHidden, kFalse);
    }

    // Typed keys and pasted Japanese text go into the file in code page 932 with CR LF breaks;
    // the save leaves the document unchanged and tells the editor so.
    void typedAndPastedTextIsSavedAsShiftJis()
    {
        frmNotePad *document = m_editor->NewDocument();
        // Key clicks reach the text box only once its window is shown.
        QVERIFY(QTest::qWaitForWindowExposed(document));
        QTest::keyClicks(document->Text1, QStringLiteral("ab"));
        QTest::keyClick(document->Text1, Qt::Key_Return);
        // The pasted text comes from the scripted desktop's clipboard, not the system one.
        m_desktop->ClipboardSetText(QStringLiteral("漢字"));
        EditPaste(*m_editor);
        // Typing and pasting have marked slot 1 changed before the save.
        QCOMPARE(m_editor->State().Registry.DocumentStates(1).Changed, kTrue);

        const QString path = m_dir.filePath(QStringLiteral("typed.txt"));
        // The new document has no file, so SaveCommand asks for a name; the queued path answers
        // that one dialog.
        m_desktop->fileAnswers.enqueue(path);
        SaveCommand(*m_editor, *document);

        QCOMPARE(m_desktop->fileDialogs.size(), 1);
        QVERIFY(m_desktop->fileDialogs[0].save);
        // Compared byte for byte, so any other encoding or line-break style fails here.
        QCOMPARE(readBytes(path), QByteArray::fromHex("61620d0a8abf8e9a0d0a"));
        QCOMPARE(m_editor->State().Registry.DocumentStates(1).Changed, kFalse);
        // The editor is told of the save once, for slot 1.
        QCOMPARE(m_editor->savedSlots, QList<int>{1});
        // After the save the title becomes the new path in upper case, as an opened file's does.
        QCOMPARE(document->Title(), path.toUpper());
    }

    // The clipboard and search commands act on the active document, and on nothing without one.
    void clipboardAndSearchFollowTheActiveDocument()
    {
        m_desktop->ClipboardSetText(QStringLiteral("kept"));
        // With no document open, cut, paste and find must do nothing: the clipboard keeps its text
        // and no message appears.
        EditCut(*m_editor);
        EditPaste(*m_editor);
        m_editor->State().Search.FindText = QStringLiteral("b");
        FindNext(*m_editor);
        QCOMPARE(m_desktop->ClipboardGetText(), QStringLiteral("kept"));
        QVERIFY(m_desktop->messages.isEmpty());

        frmNotePad *first = m_editor->NewDocument();
        first->Text1->setText(QStringLiteral("abcabc"));
        frmNotePad *second = m_editor->NewDocument();
        second->Text1->setText(QStringLiteral("xyz"));
        // The newest document is the active one.
        QCOMPARE(m_editor->ActiveDocument(), second);
        // xyz has no b, so the not-found message quotes the search text.
        FindNext(*m_editor);
        QCOMPARE(m_desktop->messages.size(), 1);
        QCOMPARE(m_desktop->messages[0].text, QStringLiteral("文字列 \"b\" が見つかりません。"));

        // Activating first moves every later command to it; second is checked untouched at the
        // end.
        m_editor->ShowDocument(first);
        FindNext(*m_editor);
        // In abcabc the first b is at index 1, and find selects just that one character.
        QCOMPARE(first->Text1->SelStart(), 1);
        QCOMPARE(first->Text1->SelText(), QStringLiteral("b"));
        EditCut(*m_editor);
        // Cutting removes only the selection: abcabc without the b at index 1 is acabc.
        QCOMPARE(first->Text1->Text(), QStringLiteral("acabc"));
        QCOMPARE(m_desktop->ClipboardGetText(), QStringLiteral("b"));
        QCOMPARE(second->Text1->Text(), QStringLiteral("xyz"));
    }

    // Closing a changed document asks first: Yes saves (under the name the dialog starts with),
    // No closes without saving, Cancel keeps the window.
    void closeQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QByteArray>("written");
        // MsgAnswer values go into an int column and are queued as what the desktop returns for
        // the question.
        QTest::newRow("Yes") << MsgAnswer::Yes << true << QByteArray("edited\r\n");
        QTest::newRow("No") << MsgAnswer::No << true << QByteArray();
        QTest::newRow("Cancel") << MsgAnswer::Cancel << false << QByteArray();
    }

    void closeQuestion()
    {
        QFETCH(int, answer);
        QFETCH(bool, closes);
        QFETCH(QByteArray, written);
        BareEditor &editor = *m_editor;
        frmNotePad *document = editor.NewDocument();
        // The test installs the close question itself, wired to CloseQuestion on this editor.
        document->SetCloseQuestion([&editor](frmNotePad &closing) { return CloseQuestion(editor, closing); });
        QVERIFY(QTest::qWaitForWindowExposed(document));
        QTest::keyClicks(document->Text1, QStringLiteral("edited"));
        // Each row gets its own file name from the data tag, so a file from one row cannot satisfy
        // another.
        const QString path = m_dir.filePath(QStringLiteral("closed-%1.txt").arg(QLatin1String(QTest::currentDataTag())));
        // One answer for the question; the save dialog gets a name only when Yes leads to a save.
        m_desktop->messageAnswers.enqueue(answer);
        if (answer == MsgAnswer::Yes)
            m_desktop->fileAnswers.enqueue(path);

        // close() returns false when Cancel keeps the window.
        QCOMPARE(document->close(), closes);

        QCOMPARE(m_desktop->messages.size(), 1);
        // The question names the document by its untitled title and slot number, in the
        // Yes/No/Cancel warning style.
        QCOMPARE(m_desktop->messages[0].text,
                 QStringLiteral("[無題:1] 内のﾃｷｽﾄは変更されています。\r\n変更を保存しますか ?"));
        QCOMPARE(m_desktop->messages[0].style, MsgStyle::YesNoCancelWarning);
        if (answer == MsgAnswer::Yes)
            QCOMPARE(m_desktop->fileDialogs.value(0).fileName, QStringLiteral("untitled.txt"));
        // Yes writes the typed word followed by a CR LF that was never typed; No and Cancel write
        // nothing, so readBytes returns empty.
        QCOMPARE(readBytes(path), written);
        // The registry's Closed flag and the count of open documents follow the answer.
        QCOMPARE(editor.State().Registry.DocumentStates(1).Closed, closes ? kTrue : kFalse);
        QCOMPARE(editor.OpenDocuments().size(), closes ? 0 : 1);
    }

    // However a document comes (New, a file opened, a name with no file yet), it is made the one
    // way: its slot, tag and title set, shown and active, unchanged; from then on the slot's
    // Changed flag is the document's, through typing, saving and choosing an encoding.
    void everyDocumentIsMadeOneWay_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("new") << QStringLiteral("new");
        QTest::newRow("file") << QStringLiteral("file");
        QTest::newRow("name with no file") << QStringLiteral("missing");
        QTest::newRow("given slot and title") << QStringLiteral("given");
    }
    void everyDocumentIsMadeOneWay()
    {
        QFETCH(QString, how);
        const QString existing = writeFile(QStringLiteral("there.txt"), QByteArray("abc\r\n"));
        const QString missing = m_dir.filePath(QStringLiteral("notyet.txt"));
        m_editor->NewDocument(); // slot 1, so that the one made here takes 2
        frmNotePad *made = nullptr;
        QString title;
        if (how == QLatin1String("new")) {
            made = m_editor->NewDocument();
            title = QStringLiteral("無題:2");
        } else if (how == QLatin1String("file")) {
            // An existing path opens the file; the missing case below makes a document under that
            // name with no file and no message.
            OpenGivenFile(*m_editor, existing);
            made = m_editor->ActiveDocument();
            title = existing.toUpper();
        } else if (how == QLatin1String("missing")) {
            OpenGivenFile(*m_editor, missing);
            made = m_editor->ActiveDocument();
            title = missing.toUpper();
        } else {
            // A slot taken beforehand, as slot 1 is at start-up.
            DocumentSetup setup;
            // The slot is allocated before MakeDocument, which must use it as given; the check
            // below expects 2.
            setup.slot = m_editor->State().Registry.AllocateDocumentSlot();
            setup.title = QStringLiteral("無題");
            made = &MakeDocument(*m_editor, setup);
            title = QStringLiteral("無題");
        }
        QVERIFY(made);
        QCOMPARE(m_editor->ActiveDocument(), made);
        // Every way must land in slot 2 with tag 2.
        QCOMPARE(made->Slot(), 2);
        QCOMPARE(made->Tag(), QStringLiteral("2"));
        QCOMPARE(made->Doc().Title(), title);
        // Doc().Title() and the window title must agree.
        QCOMPARE(made->windowTitle(), title);
        QCOMPARE(m_editor->State().Registry.DocumentStates(2).Changed, kFalse);
        QVERIFY(!made->Doc().IsChanged());
        QVERIFY(m_desktop->messages.isEmpty());

        QVERIFY(QTest::qWaitForWindowExposed(made));
        // One key changes this document and its own slot only; slot 1 stays unchanged.
        QTest::keyClick(made->Text1, Qt::Key_X);
        QVERIFY(made->Doc().IsChanged());
        QCOMPARE(m_editor->State().Registry.DocumentStates(2).Changed, kTrue);
        QCOMPARE(m_editor->State().Registry.DocumentStates(1).Changed, kFalse);

        const QString path = m_dir.filePath(QStringLiteral("saved.txt"));
        m_desktop->fileAnswers.enqueue(path);
        // Save As with the queued path clears the flag and gives the document that file path.
        SaveAsCommand(*m_editor, *made);
        QCOMPARE(m_editor->State().Registry.DocumentStates(2).Changed, kFalse);
        QCOMPARE(made->Doc().FilePath(), path);

        // Choosing another encoding counts as a change and sets the flag again.
        ChooseEncodingCommand(*m_editor, *made, TextEncoding::Utf8);
        QCOMPARE(m_editor->State().Registry.DocumentStates(2).Changed, kTrue);
    }
};

// A full application, because the tests show windows, type into them and use the clipboard.
QTEST_MAIN(tst_commands)
#include "tst_commands.moc"
