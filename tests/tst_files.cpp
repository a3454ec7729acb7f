// Opening and saving documents: sizes, code page 932 round trips, refused characters, the names
// the save dialog starts with, cancelled dialogs, failed writes and the close question.

#include "support/FrameFixture.h"

#include "document/FileCommands.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "frame/ToolbarButton.h"
#include "frame/picToolbar.h"
#include "recent/RecentFiles.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The refusal Open shows when a file is turned away on size. While large files are off, a missing
// file gets this same text, because it is refused before any read (see openMissingOrUnreadableFile
// and largeFileChoice).
const QString kTooLarge = QStringLiteral("ﾌｧｲﾙが大きすぎるため、開くことができません。");
// Each Open dialog is expected to get this filter: descriptions and patterns in pairs, split by
// "|". A Save As dialog shown after an Open keeps it as well.
const QString kOpenFilter = QStringLiteral("全てのﾌｧｲﾙ (*.*)|*.*|ﾃｷｽﾄﾌｧｲﾙ (*.txt)|*.txt");

// Full-width kana and kanji, half-width katakana, NEC special characters (circled digit,
// Roman numeral, square unit), 0x8160 (wave dash), CR LF line breaks.
const QByteArray kCp932Sample = QByteArray::fromHex("82a082a282a48abf8e9a"  // あいう漢字
                                                    "0d0a"
                                                    "b1b2b3dfde"            // ｱｲｳﾟﾞ
                                                    "0d0a"
                                                    "874087548760875f"      // ①Ⅰ㌔㍉
                                                    "fa40"                  // ⅰ (IBM extension)
                                                    "8160"                  // ～ (U+FF5E)
                                                    "0d0a");

// Tests that rely on file or folder modes skip when this is true, because root's writes are not
// stopped by those modes.
bool runningAsRoot()
{
    return ::geteuid() == 0;
}

} // namespace

// Each test builds its own FrameFixture. It queues answers on the fixture's desktop (fileAnswers,
// messageAnswers) before the command that asks for them. Afterwards it checks what the desktop
// recorded in fileDialogs, messages and unexpected. Answers are taken in queue order, so the
// enqueue order must match the order in which the code asks.
class tst_files : public QObject {
    Q_OBJECT

    QTemporaryDir m_settingsDir;

    // Called before every test function and data row through init(), so checks of the recent list
    // never see entries left by an earlier test.
    static void clearRecentFiles()
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Veltrin"), QStringLiteral("Veltrin"));
        // Removing the whole "Recent Files" group clears every entry at once, whatever their
        // number.
        settings.remove(QStringLiteral("Recent Files"));
    }

    // Opens path through the Open command, the dialog accepting it.
    static void openThroughDialog(FrameFixture &f, const QString &path)
    {
        // The answer must be queued before OpenCommand, which takes it when it shows its file
        // dialog. Queuing std::nullopt instead stands for a cancelled dialog elsewhere in this
        // class.
        f.desktop->fileAnswers.enqueue(path);
        OpenCommand(*f.frame);
    }

    static bool changed(FrameFixture &f, frmNotePad *document)
    {
        // The Changed flag is read from the frame's registry for the document's slot, not from the
        // window. Non-zero counts as changed.
        return f.frame->State().Registry.DocumentStates(document->Slot()).Changed != 0;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_settingsDir.isValid());
        // Done once, before any fixture starts. ReadSetting and ReadAllSettings, used in later
        // checks, are expected to see only what this run writes there.
        UseSettingsFolder(m_settingsDir.path());
    }
    void init() { clearRecentFiles(); }

    // The rows straddle the open limit: 65000 bytes opens and 65001 is refused. The empty row
    // checks that a zero-length file opens too.
    void openRespectsSizeLimit_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("opens");
        QTest::newRow("empty") << 0 << true;
        QTest::newRow("65000 bytes") << 65000 << true;
        QTest::newRow("65001 bytes") << 65001 << false;
    }
    void openRespectsSizeLimit()
    {
        QFETCH(int, size);
        QFETCH(bool, opens);
        FrameFixture f;
        frmVeltrin &frame = f.start();
        QByteArray bytes(size, 'x');
        // Worked example for size 300: i is 98, 198 and 298, so each line is 98 x's plus CR LF.
        // The length stays equal to size because replace swaps two bytes for two. With size 0 the
        // loop never runs.
        for (int i = 98; i < size; i += 100)
            bytes.replace(i, 2, "\r\n");
        const QString path = f.writeFile(QStringLiteral("Memo.txt"), bytes);
        // Counted before the Open so the check holds whatever number of documents the fixture
        // starts with.
        const int documentsBefore = static_cast<int>(frame.OpenDocuments().size());

        openThroughDialog(f, path);

        if (!opens) {
            QCOMPARE(f.desktop->messages.size(), 1);
            QCOMPARE(f.desktop->messages[0].text, kTooLarge);
            // The size refusal is expected with style 0 and the title "Veltrin". The failed-write
            // and refused-character messages below use 48.
            QCOMPARE(f.desktop->messages[0].style, 0);
            QCOMPARE(f.desktop->messages[0].title, QStringLiteral("Veltrin"));
            QCOMPARE(frame.OpenDocuments().size(), documentsBefore);
            return;
        }
        QVERIFY(f.desktop->messages.isEmpty());
        QCOMPARE(frame.OpenDocuments().size(), documentsBefore + 1);
        frmNotePad *document = frame.ActiveDocument();
        QVERIFY(document);
        // The title is the path upper-cased, while FilePath keeps the case exactly as given.
        QCOMPARE(document->Title(), path.toUpper());
        QCOMPARE(document->FilePath(), path);
        // fromLatin1 is a fair comparison here because the file holds only 'x', CR and LF.
        QCOMPARE(document->Text1->Text(), QString::fromLatin1(bytes));
        QVERIFY(!changed(f, document));
        QCOMPARE(document->pos(), QPoint(0, 0));
        // The busy pointer shown during the load must be gone once Open returns.
        QVERIFY(!f.desktop->BusyPointer());
    }

    // ｵﾌﾟｼｮﾝ > 大きなﾌｧｲﾙも開く, off at first, lets Open load a file as a recent entry does;
    // chosen in either menu bar, it holds for both and for the next run. Open is used as the
    // user does: Ctrl+O in a document, the frame's own menu with none open.
    void largeFileChoice_data()
    {
        // An empty chosenIn leaves the option off. The other two values say which menu bar's item
        // is triggered before the restart.
        QTest::addColumn<QString>("chosenIn"); // "" (left off), "document" or "frame"
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("message"); // "" when the file opens; {path} for its path
        QTest::newRow("off, 70,000 bytes") << QString() << QStringLiteral("big.txt") << 70000 << kTooLarge;
        QTest::newRow("off, 65,000 bytes") << QString() << QStringLiteral("big.txt") << 65000 << QString();
        QTest::newRow("off, missing") << QString() << QStringLiteral("gone.txt") << -1 << kTooLarge;
        QTest::newRow("on in a document, 70,000 bytes") << QStringLiteral("document") << QStringLiteral("big.txt") << 70000 << QString();
        QTest::newRow("on in the frame, 70,000 bytes") << QStringLiteral("frame") << QStringLiteral("big.txt") << 70000 << QString();
        QTest::newRow("on, 3 MB") << QStringLiteral("document") << QStringLiteral("big.txt") << 3000000 << QString();
        QTest::newRow("on, missing") << QStringLiteral("document") << QStringLiteral("gone.txt") << -1
                                     << QStringLiteral("{path} ﾌｧｲﾙを開けません。");
    }
    void largeFileChoice()
    {
        QFETCH(QString, chosenIn);
        QFETCH(QString, name);
        QFETCH(int, size);
        QFETCH(QString, message);
        // Removed from the native settings first, so each row starts with the option off, as the
        // two isChecked checks below confirm.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Veltrin"), QStringLiteral("Veltrin"))
            .remove(QStringLiteral("Options/OpenLargeFiles"));
        FrameFixture f;
        const QString path = f.filePath(name);
        if (size >= 0)
            f.writeFile(name, QByteArray(size, 'x'));
        frmVeltrin &frame = f.start();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QVERIFY(!frame.mnuOptionsLargeFiles->isChecked());
        QVERIFY(!frame.ActiveDocument()->mnuOptionsLargeFiles->isChecked());
        if (chosenIn == QStringLiteral("document")) {
            frame.ActiveDocument()->mnuOptionsLargeFiles->trigger();
        } else if (chosenIn == QStringLiteral("frame")) {
            // Closing the only document makes the frame's own menu bar the shown one. Its item is
            // the one triggered for this row.
            frame.ActiveDocument()->close();
            QCOMPARE(frame.ShownMenuBar(), frame.FrameMenuBar());
            frame.mnuOptionsLargeFiles->trigger();
        }
        if (!chosenIn.isEmpty()) {
            // Kept beside word wrap and the status bar, and shown in both menu bars.
            frmVeltrin &again = f.restart();
            QVERIFY(QTest::qWaitForWindowExposed(&again));
            QVERIFY(again.mnuOptionsLargeFiles->isChecked());
            QVERIFY(again.ActiveDocument()->mnuOptionsLargeFiles->isChecked());
            // After the restart a document window exists again. For the frame row it is closed, so
            // that Open then goes through the frame's menu.
            if (chosenIn == QStringLiteral("frame"))
                again.ActiveDocument()->close();
        }
        // Taken from the fixture, so that it is the frame in use after any restart.
        frmVeltrin &now = *f.frame;
        const int before = static_cast<int>(now.OpenDocuments().size());
        f.desktop->fileAnswers.enqueue(path);
        // Ctrl+O is sent to the text area when a document is open; with none open, the frame's
        // File > Open action is triggered.
        if (frmNotePad *document = now.ActiveDocument())
            QTest::keyClick(document->Text1, Qt::Key_O, Qt::ControlModifier);
        else
            now.mnuFileOpen->trigger();
        // Exactly one file dialog, whichever way Open was reached and whatever the outcome.
        QCOMPARE(f.desktop->fileDialogs.size(), 1);
        if (!message.isEmpty()) {
            QCOMPARE(f.desktop->messages.size(), 1);
            // The {path} placeholder is filled on a copy, so the fetched message is left unchanged
            // for this row.
            QCOMPARE(f.desktop->messages[0].text, QString(message).replace(QStringLiteral("{path}"), path));
            QCOMPARE(now.OpenDocuments().size(), before);
            return;
        }
        QVERIFY(f.desktop->messages.isEmpty());
        QCOMPARE(now.OpenDocuments().size(), before + 1);
        QCOMPARE(now.ActiveDocument()->Title(), path.toUpper());
        // TextLength equals the byte count because the file holds only 'x'. The 3,000,000-byte row
        // shows there is no cap while the option is on.
        QCOMPARE(now.ActiveDocument()->Text1->TextLength(), size);
    }

    void openMissingOrUnreadableFile_data()
    {
        QTest::addColumn<QString>("name");
        // A folder has a size that can be read, so it passes the size check and fails at the read
        // with the "cannot open" text. A missing file fails the size check and gets kTooLarge.
        QTest::addColumn<bool>("sizeReadable");
        QTest::newRow("no such file") << QStringLiteral("gone.txt") << false;
        QTest::newRow("a folder") << QStringLiteral("folder") << true;
    }
    void openMissingOrUnreadableFile()
    {
        QFETCH(QString, name);
        QFETCH(bool, sizeReadable);
        FrameFixture f;
        frmVeltrin &frame = f.start();
        QDir(f.dirPath()).mkdir(QStringLiteral("folder"));
        const QString path = f.filePath(name);
        // Taken before the Open so a refused file can be shown not to raise the registry's upper
        // bound.
        const int upperBound = frame.State().Registry.UpperBound();

        openThroughDialog(f, path);

        QCOMPARE(f.desktop->messages.size(), 1);
        QCOMPARE(f.desktop->messages[0].text, sizeReadable ? path + QStringLiteral(" ﾌｧｲﾙを開けません。") : kTooLarge);
        QCOMPARE(f.desktop->messages[0].style, 0);
        // Only the document the fixture starts with remains.
        QCOMPARE(frame.OpenDocuments().size(), 1);
        // No slot is taken for a window that was never made.
        QCOMPARE(frame.State().Registry.UpperBound(), upperBound);
        // A file that could not be read is still offered to the recent list; a refused size is not.
        QCOMPARE(ReadSetting(QStringLiteral("RecentFile1")), sizeReadable ? path : QString());
        QVERIFY(!f.desktop->BusyPointer());
    }

    // Open in the first run loads a.txt. After the restart, the cancelled Open dialog must start
    // on that path, which carries into the next run.
    void openDialogStartsOnMostRecentFileInNextRun()
    {
        FrameFixture f;
        const QString a = f.writeFile(QStringLiteral("a.txt"), "a");
        f.start();
        openThroughDialog(f, a);
        f.restart();
        f.desktop->fileAnswers.enqueue(std::nullopt);
        OpenCommand(*f.frame);
        QCOMPARE(f.desktop->fileDialogs.size(), 1);
        QCOMPARE(f.desktop->fileDialogs[0].fileName, a);
        QCOMPARE(f.desktop->fileDialogs[0].filter, kOpenFilter);
        QCOMPARE(f.frame->OpenDocuments().size(), 1);
    }

    // One run's sequence: a cancelled Open, an accepted Open of a.txt, a cancelled Save As, and a
    // cancelled Open. It checks which starting name each dialog is given.
    void openFirstDialogOfRunAndAfterSave()
    {
        FrameFixture f;
        frmVeltrin &frame = f.start();
        const QString a = f.writeFile(QStringLiteral("a.txt"), "a");
        f.desktop->fileAnswers.enqueue(std::nullopt);
        OpenCommand(frame);
        openThroughDialog(f, a);
        f.desktop->fileAnswers.enqueue(std::nullopt);
        SaveAsCommand(frame, *frame.ActiveDocument());
        f.desktop->fileAnswers.enqueue(std::nullopt);
        OpenCommand(frame);

        const auto &dialogs = f.desktop->fileDialogs;
        QCOMPARE(dialogs.size(), 4);
        // The first dialog of a run is expected to start on "-"; the cancelled dialog leaves that
        // name for the next one.
        QCOMPARE(dialogs[0].fileName, QStringLiteral("-"));
        QCOMPARE(dialogs[0].filter, kOpenFilter);
        QCOMPARE(dialogs[1].fileName, QStringLiteral("-")); // the cancelled dialog kept its name
        QVERIFY(dialogs[2].save);
        // After a.txt is loaded, both the Save As dialog and the following Open dialog start on
        // its path.
        QCOMPARE(dialogs[2].fileName, a);
        QCOMPARE(dialogs[2].filter, kOpenFilter); // the save dialog keeps what the Open set
        QCOMPARE(dialogs[3].fileName, a);
        // The startup document plus a.txt. Neither cancelled dialog opened or saved anything.
        QCOMPARE(frame.OpenDocuments().size(), 2);
    }

    void openBringsBackDocumentButtons()
    {
        FrameFixture f;
        frmVeltrin &frame = f.start();
        frame.ActiveDocument()->close();
        // Closing the last document hides the document buttons, such as New on the toolbar.
        QVERIFY(frame.State().DocumentButtonsHidden);
        QVERIFY(frame.Toolbar()->imgFileNewButton->isHidden());

        openThroughDialog(f, f.filePath(QStringLiteral("gone.txt")));
        // A missing file is refused before any load, so the buttons stay hidden. Only a real load
        // brings them back.
        QVERIFY(frame.State().DocumentButtonsHidden); // refused before any load

        const QString path = f.writeFile(QStringLiteral("a.txt"), "a");
        openThroughDialog(f, path);
        QVERIFY(!frame.State().DocumentButtonsHidden);
        QVERIFY(!frame.Toolbar()->imgFileNewButton->isHidden());
    }

    // Opening one path twice gives two windows whose text and Changed flags are kept apart.
    void sameFileTwiceGivesTwoWindows()
    {
        FrameFixture f;
        frmVeltrin &frame = f.start();
        const QString path = f.writeFile(QStringLiteral("a.txt"), "one");
        openThroughDialog(f, path);
        frmNotePad *first = frame.ActiveDocument();
        openThroughDialog(f, path);
        frmNotePad *second = frame.ActiveDocument();
        QVERIFY(first != second);
        second->Text1->setText(QStringLiteral("two"));
        QCOMPARE(first->Text1->Text(), QStringLiteral("one"));
        QVERIFY(!changed(f, first));
        QVERIFY(changed(f, second));
    }

    // Everything a code page 932 file holds comes back byte for byte.
    void roundTripIsByteIdentical_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("full-width, half-width, NEC specials, CR LF") << kCp932Sample;
        QTest::newRow("empty lines and no text after the last break") << QByteArray("\r\n\r\nabc\r\n");
    }
    void roundTripIsByteIdentical()
    {
        QFETCH(QByteArray, bytes);
        FrameFixture f;
        frmVeltrin &frame = f.start();
        const QString path = f.writeFile(QStringLiteral("Sample.txt"), bytes);
        openThroughDialog(f, path);
        frmNotePad *document = frame.ActiveDocument();

        // Two rounds: the second save starts from text the first save wrote, and the bytes on disk
        // must still match the original exactly.
        for (int round = 0; round < 2; ++round) {
            document->Text1->setText(document->Text1->Text()); // marks it changed
            SaveCommand(frame, *document);
            QVERIFY(f.desktop->messages.isEmpty());
            QCOMPARE(FrameFixture::readFile(path), bytes);
        }
        // Each successful save clears Changed, so it is clear after the last round.
        QVERIFY(!changed(f, document));
    }

    void sampleDecodesToExpectedText()
    {
        FrameFixture f;
        frmVeltrin &frame = f.start();
        openThroughDialog(f, f.writeFile(QStringLiteral("Sample.txt"), kCp932Sample));
        QCOMPARE(frame.ActiveDocument()->Text1->Text(),
                 QStringLiteral("あいう漢字\r\nｱｲｳﾟﾞ\r\n①Ⅰ㌔㍉ⅰ\uFF5E\r\n"));
    }

    void writtenBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        // A text lacking a final break gets CR LF added.
        QTest::newRow("abc gains a line break") << QStringLiteral("abc") << QByteArray::fromHex("6162630d0a");
        QTest::newRow("a final CR LF is not doubled") << QStringLiteral("abc\r\n") << QByteArray::fromHex("6162630d0a");
        // An empty text lacks no last break: nothing is added.
        QTest::newRow("empty text stays empty") << QString() << QByteArray();
        QTest::newRow("kana") << QStringLiteral("あ") << QByteArray::fromHex("82a00d0a");
        // A file's own last break is kept, whatever its kind; no blank line of the other kind.
        QTest::newRow("a final LF is kept alone") << QStringLiteral("a\nb\nc\n") << QByteArray("a\nb\nc\n");
        QTest::newRow("a final CR is kept alone") << QStringLiteral("a\rb\r") << QByteArray("a\rb\r");
        // An LF text without a final break gets an LF added, matching its own breaks rather than
        // CR LF.
        QTest::newRow("LF file without a final break") << QStringLiteral("a\nb") << QByteArray("a\nb\n");
        // Linux input methods type WAVE DASH; Windows writes it, and its six fellows, as these.
        QTest::newRow("JIS look-alikes as typed on Linux")
            << QStringLiteral("10時\u301C12時\u2016\u2212\u2014\u00A2\u00A3\u00AC")
            << QByteArray::fromHex("31308e9e816031328e9e" "8161817c815c8191819281ca" "0d0a");
    }
    // WriteDocument writes straight to the given path, with no dialog. On success the title
    // becomes the upper-cased path and Changed is cleared.
    void writtenBytes()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        FrameFixture f;
        frmVeltrin &frame = f.start();
        frmNotePad *document = frame.ActiveDocument();
        document->Text1->setText(text);
        const QString path = f.filePath(QStringLiteral("Out.txt"));
        QVERIFY(WriteDocument(frame, *document, path));
        QCOMPARE(FrameFixture::readFile(path), bytes);
        QCOMPARE(document->Title(), path.toUpper());
        QVERIFY(!changed(f, document));
    }

    // Text the code page cannot hold is never written as "?" over the user's file.
    void unsavableTextIsRefused_data()
    {
        QTest::addColumn<QByteArray>("fileBytes");
        // A null typed keeps the loaded text. Its line and character then come from the file
        // itself.
        QTest::addColumn<QString>("typed"); // replaces the loaded text when not null
        QTest::addColumn<QString>("character");
        QTest::addColumn<int>("line");
        QTest::newRow("emoji on line 2") << QByteArray("old\r\n") << QStringLiteral("abc\r\nx\U0001F600y") << QStringLiteral("\U0001F600") << 2;
        QTest::newRow("CJK extension B") << QByteArray("old\r\n") << QStringLiteral("\U00020B9F") << QStringLiteral("\U00020B9F") << 1;
        QTest::newRow("invalid bytes from the file") << QByteArray("ok\r\nbad\x85\x40here\r\n") << QString() << QStringLiteral("\uFFFD") << 2;
    }
    void unsavableTextIsRefused()
    {
        QFETCH(QByteArray, fileBytes);
        QFETCH(QString, typed);
        QFETCH(QString, character);
        QFETCH(int, line);
        FrameFixture f;
        frmVeltrin &frame = f.start();
        const QString path = f.writeFile(QStringLiteral("Keep.txt"), fileBytes);
        openThroughDialog(f, path);
        frmNotePad *document = frame.ActiveDocument();
        if (typed.isNull()) {
            QVERIFY(document->Text1->Text().contains(QChar(QChar::ReplacementCharacter)));
            // Setting the same text again marks the document changed, so Save really tries to
            // write it.
            document->Text1->setText(document->Text1->Text()); // the user touches it
        } else {
            document->Text1->setText(typed);
        }
        const QString title = document->Title();

        SaveCommand(frame, *document);
        f.desktop->fileAnswers.enqueue(f.filePath(QStringLiteral("Other.txt")));
        // Save and then Save As are both tried. Each must refuse on its own, which is why two
        // messages are expected.
        SaveAsCommand(frame, *document);

        QCOMPARE(f.desktop->messages.size(), 2);
        for (const auto &message : f.desktop->messages) {
            QCOMPARE(message.style, 48);
            QCOMPARE(message.title, QStringLiteral("Veltrin"));
            QVERIFY2(message.text.contains(character), qPrintable(message.text));
            QVERIFY2(message.text.contains(QStringLiteral("%1 行目").arg(line)), qPrintable(message.text));
        }
        // Neither the original file nor the Save As target is touched, and the title and the
        // Changed flag stay as they were.
        QCOMPARE(FrameFixture::readFile(path), fileBytes);
        QVERIFY(!QFile::exists(f.filePath(QStringLiteral("Other.txt"))));
        QCOMPARE(document->Title(), title);
        QVERIFY(changed(f, document));
    }

    // One refusal names every offender, up to a handful, each with its line, and counts the rest;
    // the yen sign, which would come back as a backslash, is pointed to its full-width form.
    void refusalNamesEveryOffender()
    {
        FrameFixture f;
        frmVeltrin &frame = f.start();
        const QString path = f.writeFile(QStringLiteral("Keep.txt"), "old\r\n");
        openThroughDialog(f, path);
        frmNotePad *document = frame.ActiveDocument();
        document->Text1->setText(QStringLiteral("\u00A5100\nx\U0001F600\r\n\u301C\r\u00A5\r\n\U0001F600\U0001F600\U0001F600\U0001F600"));
        SaveCommand(frame, *document);
        QCOMPARE(f.desktop->messages.size(), 1);
        const QString text = f.desktop->messages.first().text;
        QCOMPARE(text, QStringLiteral("次の文字はｼﾌﾄJIS (ｺｰﾄﾞﾍﾟｰｼﾞ 932) で保存できません。\r\n"
                                      "1 行目の「\u00A5」(U+00A5): 全角の「￥」なら保存できます\r\n"
                                      "2 行目の「\U0001F600」(U+1F600)\r\n"
                                      "4 行目の「\u00A5」(U+00A5): 全角の「￥」なら保存できます\r\n"
                                      "5 行目の「\U0001F600」(U+1F600)\r\n"
                                      "5 行目の「\U0001F600」(U+1F600)\r\n"
                                      "ほかに 2 文字あります。\r\n"
                                      "ﾌｧｲﾙは保存されていません。"));
        QCOMPARE(FrameFixture::readFile(path), QByteArray("old\r\n"));
        QVERIFY(changed(f, document));
    }

    // The dialog's starting name, per command, for untitled and titled documents.
    void saveDialogStartingNames_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("titled");
        QTest::addColumn<QString>("expected"); // null: no dialog; "<path>": the document's path
        // QString("") is empty but not null: a dialog is expected, starting with an empty name.
        // QString() is null: no dialog at all.
        QTest::newRow("Save, untitled") << "save" << false << QString("");
        QTest::newRow("Save, titled") << "save" << true << QString();
        QTest::newRow("Save As, untitled") << "saveas" << false << QString("Untitled.txt");
        QTest::newRow("Save As, titled") << "saveas" << true << QString("<path>");
        QTest::newRow("close question, untitled") << "close" << false << QString("untitled.txt");
        QTest::newRow("close question, titled") << "close" << true << QString();
    }
    void saveDialogStartingNames()
    {
        QFETCH(QString, command);
        QFETCH(bool, titled);
        QFETCH(QString, expected);
        FrameFixture f;
        frmVeltrin &frame = f.start();
        // Mixed case: on this file system the upper-cased title names another file.
        const QString original = f.writeFile(QStringLiteral("MixedCase.txt"), "before\r\n");
        frmNotePad *document = frame.ActiveDocument();
        if (titled) {
            openThroughDialog(f, original);
            document = frame.ActiveDocument();
            // The Open's own dialog is dropped, so only the dialog of the command under test is
            // counted.
            f.desktop->fileDialogs.clear();
        }
        document->Text1->setText(QStringLiteral("after"));
        const QString chosen = f.filePath(QStringLiteral("Chosen.txt"));
        if (!expected.isNull())
            f.desktop->fileAnswers.enqueue(chosen);

        if (command == QLatin1String("save")) {
            SaveCommand(frame, *document);
        } else if (command == QLatin1String("saveas")) {
            SaveAsCommand(frame, *document);
        } else {
            // Yes to the close question, which then saves the way Save would. Form_QueryUnload is
            // expected to return false here.
            f.desktop->messageAnswers.enqueue(MsgAnswer::Yes);
            QVERIFY(!document->Form_QueryUnload());
        }

        QVERIFY(f.desktop->unexpected.isEmpty());
        if (expected.isNull()) {
            QVERIFY(f.desktop->fileDialogs.isEmpty());
            QCOMPARE(FrameFixture::readFile(original), QByteArray("after\r\n"));
            // The write goes to FilePath as typed. No file with the upper-cased title's name may
            // appear.
            QVERIFY(!QFile::exists(original.toUpper()));
            QCOMPARE(document->FilePath(), original);
            QCOMPARE(document->Title(), original.toUpper());
        } else {
            QCOMPARE(f.desktop->fileDialogs.size(), 1);
            QVERIFY(f.desktop->fileDialogs[0].save);
            QCOMPARE(f.desktop->fileDialogs[0].fileName, expected == QLatin1String("<path>") ? original : expected);
            QCOMPARE(FrameFixture::readFile(chosen), QByteArray("after\r\n"));
            QCOMPARE(document->FilePath(), chosen);
            QCOMPARE(document->Title(), chosen.toUpper());
        }
        QVERIFY(!changed(f, document));
        // The close question is the only message allowed; Save and Save As must show none.
        QVERIFY(f.desktop->messages.size() <= 1); // only the close question
    }

    void cancelledSaveDialogChangesNothing_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("Save") << "save";
        QTest::newRow("Save As") << "saveas";
    }
    void cancelledSaveDialogChangesNothing()
    {
        QFETCH(QString, command);
        FrameFixture f;
        frmVeltrin &frame = f.start();
        frmNotePad *document = frame.ActiveDocument();
        document->Text1->setText(QStringLiteral("text"));
        f.desktop->fileAnswers.enqueue(std::nullopt);
        if (command == QLatin1String("save"))
            SaveCommand(frame, *document);
        else
            SaveAsCommand(frame, *document);
        QCOMPARE(f.desktop->fileDialogs.size(), 1);
        // The cancelled dialog leaves the document untitled, so the title stays the default one.
        QCOMPARE(document->Title(), QStringLiteral("無題"));
        QVERIFY(document->FilePath().isEmpty());
        QVERIFY(changed(f, document));
        QVERIFY(f.desktop->messages.isEmpty());
        // No settings were written, so a cancelled dialog adds nothing to the recent list.
        QVERIFY(ReadAllSettings().isEmpty());
        QCOMPARE(QDir(f.dirPath()).entryList(QDir::Files).size(), 2); // pset.txt and settei.txt only
    }

    // A failed write keeps the old file whole, says why and leaves the document changed.
    void failedWriteKeepsEverything_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder that does not exist") << "missing folder";
        QTest::newRow("target is a folder") << "folder";
        QTest::newRow("read-only file") << "read-only";
        QTest::newRow("folder without write permission") << "locked folder";
        // A write that fails midway, like a full disk: the process may not write past 1000 bytes.
        QTest::newRow("fails midway") << "size limit";
    }
    void failedWriteKeepsEverything()
    {
        QFETCH(QString, kind);
        // Under root the read-only and locked-folder rows would write successfully, so they are
        // skipped.
        if ((kind == QLatin1String("read-only") || kind == QLatin1String("locked folder")) && runningAsRoot())
            QSKIP("running as root: permissions do not stop the write");
        FrameFixture f;
        frmVeltrin &frame = f.start();
        QDir dir(f.dirPath());
        QString target;
        QByteArray before;
        if (kind == QLatin1String("missing folder")) {
            target = f.filePath(QStringLiteral("nowhere/a.txt"));
        } else if (kind == QLatin1String("folder")) {
            dir.mkdir(QStringLiteral("sub"));
            target = f.filePath(QStringLiteral("sub"));
        } else if (kind == QLatin1String("read-only")) {
            before = "old\r\n";
            target = f.writeFile(QStringLiteral("ro.txt"), before);
            QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadUser);
        } else if (kind == QLatin1String("size limit")) {
            before = "old\r\n";
            target = f.writeFile(QStringLiteral("big.txt"), before);
        } else {
            dir.mkdir(QStringLiteral("locked"));
            before = "old\r\n";
            target = f.writeFile(QStringLiteral("locked/a.txt"), before);
            // The folder gets read and search rights only, so nothing can be created or replaced
            // inside it.
            QFile::setPermissions(f.filePath(QStringLiteral("locked")), QFile::ReadOwner | QFile::ExeOwner);
        }
        frmNotePad *document = frame.ActiveDocument();
        // 5000 characters, well past the 1000-byte limit, so the size-limit row fails partway
        // through the write.
        document->Text1->setText(QString(5000, QLatin1Char('n')));

        rlimit oldLimit{};
        const bool limitSize = kind == QLatin1String("size limit");
        if (limitSize) {
            ::getrlimit(RLIMIT_FSIZE, &oldLimit);
            rlimit small = oldLimit;
            small.rlim_cur = 1000;
            // SIGXFSZ is ignored so that writing past the limit fails with an error instead of
            // killing the test process.
            std::signal(SIGXFSZ, SIG_IGN);
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        }
        const bool written = WriteDocument(frame, *document, target);
        // Restored at once, so later writes in this process are not cut short.
        if (limitSize)
            ::setrlimit(RLIMIT_FSIZE, &oldLimit);

        // Write rights are given back before any check. A failing QVERIFY returns early and would
        // otherwise leave a folder the fixture cannot remove.
        QFile::setPermissions(f.filePath(QStringLiteral("locked")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!written);
        QCOMPARE(f.desktop->messages.size(), 1);
        QCOMPARE(f.desktop->messages[0].style, 48);
        QCOMPARE(f.desktop->messages[0].title, QStringLiteral("Veltrin"));
        QVERIFY(!f.desktop->messages[0].text.isEmpty());
        QCOMPARE(document->Title(), QStringLiteral("無題"));
        QVERIFY(changed(f, document));
        QVERIFY(!f.desktop->BusyPointer());
        // before is null for rows that had no file to begin with.
        if (!before.isNull())
            QCOMPARE(FrameFixture::readFile(target), before);
        // No temporary file is left behind next to the target.
        QCOMPARE(QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".txt.")).size(), 0);
    }

    // Save As adds the chosen path to the recent list even when the write fails. Save, with its
    // own dialog, does not add.
    void saveAsOffersPathToRecentListEvenWhenWriteFails()
    {
        FrameFixture f;
        frmVeltrin &frame = f.start();
        frmNotePad *document = frame.ActiveDocument();
        document->Text1->setText(QStringLiteral("x"));
        const QString bad = f.filePath(QStringLiteral("nowhere/a.txt"));
        f.desktop->fileAnswers.enqueue(bad);
        SaveAsCommand(frame, *document);
        QCOMPARE(ReadSetting(QStringLiteral("RecentFile1")), bad);
        // Save never adds.
        const QString good = f.filePath(QStringLiteral("b.txt"));
        f.desktop->fileAnswers.enqueue(good);
        // The document is still untitled after the failed write, so Save shows a dialog and takes
        // the queued path.
        SaveCommand(frame, *document);
        QVERIFY(QFile::exists(good));
        // Only the entry from the failed Save As is in the settings.
        QCOMPARE(ReadAllSettings().size(), 1);
    }

    // Yes in the close question without a save keeps the window and stops the frame's close.
    void closeQuestionYesWithoutSaveKeepsWindow_data()
    {
        // viaFrame closes the whole frame, otherwise only the document window. cancelDialog
        // cancels the save dialog; otherwise the dialog names a path in a folder that does not
        // exist.
        QTest::addColumn<bool>("viaFrame");
        QTest::addColumn<bool>("cancelDialog"); // otherwise the write fails
        QTest::newRow("window, dialog cancelled") << false << true;
        QTest::newRow("window, write failed") << false << false;
        QTest::newRow("frame, dialog cancelled") << true << true;
        QTest::newRow("frame, write failed") << true << false;
    }
    void closeQuestionYesWithoutSaveKeepsWindow()
    {
        QFETCH(bool, viaFrame);
        QFETCH(bool, cancelDialog);
        FrameFixture f;
        frmVeltrin &frame = f.start();
        frmNotePad *document = frame.ActiveDocument();
        document->Text1->setText(QStringLiteral("precious"));
        f.desktop->messageAnswers.enqueue(MsgAnswer::Yes);
        if (cancelDialog)
            f.desktop->fileAnswers.enqueue(std::nullopt);
        else
            f.desktop->fileAnswers.enqueue(f.filePath(QStringLiteral("nowhere/a.txt")));

        // Both close calls return false when the close is refused. The checks below require that,
        // and that nothing ended or was lost.
        const bool closed = viaFrame ? frame.close() : document->close();

        QVERIFY(!closed);
        QVERIFY(!frame.ProgramEnded());
        QCOMPARE(frame.OpenDocuments().size(), 1);
        QCOMPARE(frame.OpenDocuments().constFirst(), document);
        QCOMPARE(document->Text1->Text(), QStringLiteral("precious"));
        QVERIFY(changed(f, document));
        QVERIFY(f.desktop->unexpected.isEmpty());
    }

    void closeQuestionYesWithSaveCloses()
    {
        FrameFixture f;
        frmVeltrin &frame = f.start();
        frame.ActiveDocument()->Text1->setText(QStringLiteral("kept"));
        const QString path = f.filePath(QStringLiteral("kept.txt"));
        f.desktop->messageAnswers.enqueue(MsgAnswer::Yes);
        f.desktop->fileAnswers.enqueue(path);
        // Yes and a writable path: the save succeeds, so the window closes and the frame is left
        // with no documents.
        QVERIFY(frame.ActiveDocument()->close());
        QVERIFY(frame.OpenDocuments().isEmpty());
        QCOMPARE(FrameFixture::readFile(path), QByteArray("kept\r\n"));
    }
};

// QTEST_MAIN builds the application and runs every private slot of the class in order.
QTEST_MAIN(tst_files)
#include "tst_files.moc"
