// Files in UTF-8, UTF-16, EUC-JP and ISO-2022-JP as well as code page 932, the way a user meets them: opened every
// way a file comes in, edited with real keys at the start, the middle and the end, saved with a
// real Ctrl+S and checked byte for byte; the 文字ｺｰﾄﾞ menu, reading a file again as another
// encoding, and the phrase palette.

#include "support/FrameFixture.h"
#include "support/ToolOutput.h"

#include "document/FileCommands.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "frame/listform.h"
#include "options/ViewOptions.h"
#include "recent/RecentFiles.h"
#include "search/ReplaceCommands.h"
#include "state/RunState.h"
#include "statusbar/DocumentStatusBar.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QLabel>
#include <QInputMethodEvent>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTest>
#include <QUrl>
#include <QWindow>
#include <QtEndian>

Q_DECLARE_METATYPE(TextEncoding)

namespace {

const QByteArray kUtf8Bom = QByteArray::fromHex("efbbbf");

QByteArray u8(const QString &text)
{
    return text.toUtf8();
}

QByteArray u16(const QString &text, bool littleEndian)
{
    QByteArray bytes = QByteArray::fromHex(littleEndian ? "fffe" : "feff");
    for (const QChar c : text) {
        const ushort unit = c.unicode();
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += littleEndian ? QByteArray() + low + high : QByteArray() + high + low;
    }
    return bytes;
}

// Full-width kana and kanji, half-width katakana, NEC and IBM specials, wave dash: the file
// the code page 932 tests are made of.
const QByteArray kCp932Sample = QByteArray::fromHex("82a082a282a48abf8e9a0d0a"
                                                    "b1b2b3dfde0d0a"
                                                    "874087548760875ffa4081600d0a");

// Text as an input method commits it.
void commit(QWidget *widget, const QString &text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(widget, &event);
}

bool changed(FrameFixture &f, frmNotePad *document)
{
    return f.frame->State().Registry.DocumentStates(document->Slot()).Changed != 0;
}

// The window active and its text box focused, so that keys go where a user's would.
void activate(FrameFixture &f)
{
    f.frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.frame.get()));
    f.frame->ActiveDocument()->Text1->setFocus();
}

// "<" at the start, 漢 after `middle` steps to the right from there, ">" at the end, all typed.
void editStartMiddleEnd(TextArea *area, int middle)
{
    QTest::keyClick(area, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(area, QStringLiteral("<"));
    QTest::keyClick(area, Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < middle; ++i)
        QTest::keyClick(area, Qt::Key_Right);
    commit(area, QStringLiteral("漢"));
    QTest::keyClick(area, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(area, QStringLiteral(">"));
}

void saveWithKeys(TextArea *area)
{
    QTest::keyClick(area, Qt::Key_S, Qt::ControlModifier);
}

int checkedEncodingEntry(frmNotePad *document)
{
    for (size_t i = 0; i < document->mnuEncodingChoice.size(); ++i) {
        if (document->mnuEncodingChoice[i]->isChecked())
            return static_cast<int>(i);
    }
    return -1;
}

int entryOf(TextEncoding encoding)
{
    for (size_t i = 0; i < kTextEncodings.size(); ++i) {
        if (kTextEncodings[i] == encoding)
            return static_cast<int>(i);
    }
    return -1;
}

// ｵﾌﾟｼｮﾝ → 文字ｺｰﾄﾞ → entry, with the mouse on the shown menus.
void chooseFromEncodingMenu(frmNotePad *document, QAction *entry)
{
    QMenuBar *bar = document->MenuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(document->mnuOptions->menuAction()).center());
    QTRY_VERIFY(document->mnuOptions->isVisible());
    QMenu *options = document->mnuOptions;
    // The submenu opens from the keyboard, by its access key.
    QTest::keyClick(options, Qt::Key_K);
    QTRY_VERIFY(document->mnuEncoding->isVisible());
    QVERIFY(entry->isEnabled());
    QTest::mouseClick(document->mnuEncoding, Qt::LeftButton, {}, document->mnuEncoding->actionGeometry(entry).center());
    QTRY_VERIFY(!document->mnuOptions->isVisible());
}

// ｵﾌﾟｼｮﾝ → 改行ｺｰﾄﾞ → entry, with the mouse, the submenu opened by its access key.
void chooseFromLineBreakMenu(frmNotePad *document, QAction *entry)
{
    QMenuBar *bar = document->MenuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(document->mnuOptions->menuAction()).center());
    QTRY_VERIFY(document->mnuOptions->isVisible());
    QTest::keyClick(document->mnuOptions, Qt::Key_E);
    QTRY_VERIFY(document->mnuLineBreak->isVisible());
    QTest::mouseClick(document->mnuLineBreak, Qt::LeftButton, {}, document->mnuLineBreak->actionGeometry(entry).center());
    QTRY_VERIFY(!document->mnuOptions->isVisible());
}

QList<bool> lineBreakChecks(frmNotePad *document)
{
    // What the menu shows when it opens.
    emit document->mnuLineBreak->aboutToShow();
    QList<bool> checks;
    for (QAction *choice : document->mnuLineBreakChoice)
        checks << choice->isChecked();
    return checks;
}

} // namespace

class tst_encodingfiles : public QObject {
    Q_OBJECT

    QTemporaryDir m_settingsDir;

    static frmNotePad *openThroughDialog(FrameFixture &f, const QString &path)
    {
        f.desktop->fileAnswers.enqueue(path);
        OpenCommand(*f.frame);
        return f.frame->ActiveDocument();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_settingsDir.isValid());
        UseSettingsFolder(m_settingsDir.path());
    }
    void init()
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Veltrin"), QStringLiteral("Veltrin"));
        settings.remove(QStringLiteral("Recent Files"));
        settings.remove(QStringLiteral("Options"));
    }

    // Opened, edited at the start, the middle and the end with real keys, saved with Ctrl+S.
    void editAndSaveKeepsTheEncoding_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<QString>("text"); // as the document shows it
        QTest::addColumn<int>("middle");   // steps right from the start for the middle edit
        QTest::addColumn<QByteArray>("saved");

        QTest::newRow("UTF-8, LF") << u8("日本😀\nです\n") << TextEncoding::Utf8 << QStringLiteral("日本😀\nです\n") << 5
                                   << u8("<日本😀\n漢です\n>\n");
        QTest::newRow("UTF-8, CR LF") << u8("日本\r\nです\r\n") << TextEncoding::Utf8 << QStringLiteral("日本\r\nです\r\n") << 4
                                      << u8("<日本\r\n漢です\r\n>\r\n");
        QTest::newRow("UTF-8, mixed, mostly LF") << u8("é1\nb\r\nc\nd") << TextEncoding::Utf8 << QStringLiteral("é1\nb\r\nc\nd")
                                                 << 2 << u8("<é漢1\nb\r\nc\nd>\n");
        QTest::newRow("UTF-8, mixed, mostly CR LF") << u8("a\r\nb\r\nc\nü") << TextEncoding::Utf8
                                                    << QStringLiteral("a\r\nb\r\nc\nü") << 2 << u8("<a漢\r\nb\r\nc\nü>\r\n");
        QTest::newRow("UTF-8 with a BOM") << kUtf8Bom + u8("日本\r\n") << TextEncoding::Utf8Bom << QStringLiteral("日本\r\n") << 1
                                          << kUtf8Bom + u8("<漢日本\r\n>\r\n");
        QTest::newRow("UTF-8 with only a BOM") << kUtf8Bom << TextEncoding::Utf8Bom << QString() << 1
                                               << kUtf8Bom + u8("<漢>\r\n");
        QTest::newRow("UTF-16 LE, LF") << u16(QStringLiteral("日本\nです"), true) << TextEncoding::Utf16Le
                                       << QStringLiteral("日本\nです") << 1 << u16(QStringLiteral("<漢日本\nです>\n"), true);
        QTest::newRow("UTF-16 BE, CR LF") << u16(QStringLiteral("a😀\r\nb\r\n"), false) << TextEncoding::Utf16Be
                                          << QStringLiteral("a😀\r\nb\r\n") << 3 << u16(QStringLiteral("<a😀漢\r\nb\r\n>\r\n"), false);
        QTest::newRow("UTF-16 LE with only a BOM") << QByteArray::fromHex("fffe") << TextEncoding::Utf16Le << QString() << 1
                                                   << u16(QStringLiteral("<漢>\r\n"), true);
        // Code page 932 that must not be taken for UTF-8.
        QTest::newRow("932 half-width kana") << QByteArray::fromHex("b1b2b30d0a") << TextEncoding::Cp932
                                             << QStringLiteral("ｱｲｳ\r\n") << 2 << QByteArray::fromHex("3cb18abfb2b30d0a3e0d0a");
        QTest::newRow("932 with 5C trail bytes") << QByteArray::fromHex("955c8ea60d0a835c8374835c0d0a") << TextEncoding::Cp932
                                                 << QStringLiteral("表示\r\nソフソ\r\n") << 2
                                                 << QByteArray::fromHex("3c955c8abf8ea60d0a835c8374835c0d0a3e0d0a");
        QTest::newRow("932 charmap sample") << kCp932Sample << TextEncoding::Cp932
                                            << QStringLiteral("あいう漢字\r\nｱｲｳﾟﾞ\r\n①Ⅰ㌔㍉ⅰ\uFF5E\r\n") << 1
                                            << QByteArray::fromHex("3c8abf") + kCp932Sample + "\x3e\r\n";
    }
    void editAndSaveKeepsTheEncoding()
    {
        QFETCH(QByteArray, file);
        QFETCH(TextEncoding, encoding);
        QFETCH(QString, text);
        QFETCH(int, middle);
        QFETCH(QByteArray, saved);
        FrameFixture f;
        f.start();
        const QString path = f.writeFile(QStringLiteral("Memo.txt"), file);
        frmNotePad *document = openThroughDialog(f, path);
        QVERIFY(f.desktop->messages.isEmpty());
        QCOMPARE(document->Encoding(), encoding);
        QCOMPARE(document->Text1->Text(), text);
        QCOMPARE(checkedEncodingEntry(document), entryOf(encoding));
        QVERIFY(!changed(f, document));

        activate(f);
        editStartMiddleEnd(document->Text1, middle);
        QVERIFY(changed(f, document));
        saveWithKeys(document->Text1);

        QVERIFY2(f.desktop->messages.isEmpty(), qPrintable(f.desktop->messages.value(0).text));
        QCOMPARE(FrameFixture::readFile(path), saved);
        QVERIFY(!changed(f, document));
        QCOMPARE(document->Encoding(), encoding);
        // Saved again unchanged, the file stays as it is: no second break, no second BOM.
        SaveCommand(*f.frame, *document);
        QCOMPARE(FrameFixture::readFile(path), saved);
    }

    // EUC-JP and ISO-2022-JP files as iconv, nkf and Python write them: opened, edited with real
    // keys, saved as the same tool would write the edited text.
    void japaneseFilesOfOtherTools_data()
    {
        QTest::addColumn<QStringList>("tool");
        QTest::addColumn<QString>("text");
        QTest::addColumn<TextEncoding>("encoding");
        const QString sentence = QStringLiteral("この文書は日本語の文字コードを試すためのものです。\n半角ｶﾀｶﾅもﾃﾞｰﾀに。\n");
        const QString jis0208 = QStringLiteral("この文書は日本語の文字コードを試すためのものです。\n終わり。\n");
        const QStringList nkf = {QStringLiteral("nkf"), QStringLiteral("-x"), QStringLiteral("-W")};
        QTest::newRow("iconv EUC-JP, JIS X 0212") << Iconv("UTF-8", "EUC-JP") << sentence + QStringLiteral("「丂」\n")
                                                  << TextEncoding::EucJp;
        QTest::newRow("Python euc_jp") << PythonCodec("euc_jp") << sentence << TextEncoding::EucJp;
        QTest::newRow("nkf -e") << (nkf + QStringList{QStringLiteral("-e")}) << sentence << TextEncoding::EucJp;
        QTest::newRow("iconv ISO-2022-JP") << Iconv("UTF-8", "ISO-2022-JP") << jis0208 << TextEncoding::Jis;
        QTest::newRow("Python iso2022_jp_ext") << PythonCodec("iso2022_jp_ext") << sentence + QStringLiteral("「丂」\n")
                                               << TextEncoding::Jis;
        QTest::newRow("nkf -j") << (nkf + QStringList{QStringLiteral("-j")}) << sentence << TextEncoding::Jis;
    }
    void japaneseFilesOfOtherTools()
    {
        QFETCH(QStringList, tool);
        QFETCH(QString, text);
        QFETCH(TextEncoding, encoding);
        const QByteArray file = ToolOutput(tool, text.toUtf8());
        if (file.isEmpty() && tool.first() == QLatin1String("nkf"))
            QSKIP("nkf is not installed (tools/deps.sh installs it)");
        QVERIFY(!file.isEmpty());
        FrameFixture f;
        f.start();
        const QString path = f.writeFile(QStringLiteral("Nihongo.txt"), file);
        frmNotePad *document = openThroughDialog(f, path);
        QVERIFY(f.desktop->messages.isEmpty());
        QCOMPARE(document->Encoding(), encoding);
        QCOMPARE(document->Text1->Text(), text);
        QCOMPARE(checkedEncodingEntry(document), entryOf(encoding));

        activate(f);
        editStartMiddleEnd(document->Text1, 3);
        saveWithKeys(document->Text1);
        QVERIFY2(f.desktop->messages.isEmpty(), qPrintable(f.desktop->messages.value(0).text));
        // The break added after ">" is the kind the text uses, as the tool's own files have it.
        const QString edited = QStringLiteral("<") + text.left(2) + QStringLiteral("漢") + text.mid(2) + QStringLiteral(">\n");
        QCOMPARE(FrameFixture::readFile(path), ToolOutput(tool, edited.toUtf8()));
        QVERIFY(!changed(f, document));
    }

    // ｵﾌﾟｼｮﾝ → 改行ｺｰﾄﾞ shows the file's kind of break (none for a mixed file, "混在" in the status
    // bar); choosing one converts every break as one change, undone by one Ctrl+Z, and Enter
    // and the save follow it.
    void lineBreakMenu_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QList<bool>>("checks");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<QByteArray>("saved"); // after Enter at the end of the first line
        QTest::newRow("LF file to CR LF") << u8("一\n二\n") << QList<bool>{false, true, false} << QStringLiteral("LF") << 0
                                          << u8("一\r\n\r\n二\r\n");
        QTest::newRow("mixed file to LF") << u8("一\r\n二\n三\r") << QList<bool>{false, false, false} << QStringLiteral("混在") << 1
                                          << u8("一\n\n二\n三\n");
        QTest::newRow("CR LF file to CR") << QByteArray("a\r\nb\r\n") << QList<bool>{true, false, false} << QStringLiteral("CR+LF")
                                          << 2 << QByteArray("a\r\rb\r");
        QTest::newRow("no break, to LF") << u8("一") << QList<bool>{true, false, false} << QStringLiteral("CR+LF") << 1
                                         << u8("一\n");
    }
    void lineBreakMenu()
    {
        QFETCH(QByteArray, file);
        QFETCH(QList<bool>, checks);
        QFETCH(QString, shown);
        QFETCH(int, chosen);
        QFETCH(QByteArray, saved);
        FrameFixture f;
        f.start();
        f.frame->Options().SetStatusBar(true);
        const QString path = f.writeFile(QStringLiteral("Breaks.txt"), file);
        frmNotePad *document = openThroughDialog(f, path);
        QCOMPARE(document->mnuLineBreak->title(), QStringLiteral("改行ｺｰﾄﾞ(&E)"));
        const QList<QAction *> options = document->mnuOptions->actions();
        QCOMPARE(options.indexOf(document->mnuLineBreak->menuAction()), options.indexOf(document->mnuEncoding->menuAction()) + 1);
        QCOMPARE(document->mnuLineBreakChoice[0]->text(), QStringLiteral("CR+LF (Windows)"));
        QCOMPARE(document->mnuLineBreakChoice[1]->text(), QStringLiteral("LF (Linux)"));
        QCOMPARE(document->mnuLineBreakChoice[2]->text(), QStringLiteral("CR"));
        QCOMPARE(lineBreakChecks(document), checks);
        QCOMPARE(f.frame->StatusBar()->Breaks->text(), shown);
        activate(f);

        chooseFromLineBreakMenu(document, document->mnuLineBreakChoice[static_cast<size_t>(chosen)]);
        QList<bool> chosenChecks{false, false, false};
        chosenChecks[chosen] = true;
        QCOMPARE(lineBreakChecks(document), chosenChecks);
        const QStringList names{QStringLiteral("CR+LF"), QStringLiteral("LF"), QStringLiteral("CR")};
        QCOMPARE(f.frame->StatusBar()->Breaks->text(), names[chosen]);
        const QString converted = document->Text1->Text();
        const QString before = DecodeText(file).text;
        if (converted != before)
            QVERIFY(changed(f, document));

        // One Ctrl+Z takes the whole conversion back, and the status bar follows.
        QTest::keyClick(document->Text1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(document->Text1->Text(), before);
        QCOMPARE(f.frame->StatusBar()->Breaks->text(), converted != before ? shown : names[chosen]);
        QTest::keyClick(document->Text1, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(document->Text1->Text(), converted);

        QTest::keyClick(document->Text1, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(document->Text1, Qt::Key_End);
        QTest::keyClick(document->Text1, Qt::Key_Return);
        saveWithKeys(document->Text1);
        QVERIFY2(f.desktop->messages.isEmpty(), qPrintable(f.desktop->messages.value(0).text));
        QCOMPARE(FrameFixture::readFile(path), saved);
    }

    // A new document types CR LF.
    // The break a save adds after a last line that has none is the document's kind, the one
    // Enter types, in every encoding and however the last line came to lack one: typed, pasted,
    // replaced, converted, or a kind chosen from 改行ｺｰﾄﾞ. An empty text stays empty.
    void lastBreakIsTheDocumentsKind_data()
    {
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<QString>("text"); // the file as opened
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("saved"); // the text of the file saved
        const std::pair<TextEncoding, const char *> encodings[] = {
            {TextEncoding::Cp932, "932"}, {TextEncoding::Utf8, "UTF-8"}, {TextEncoding::Utf16Le, "UTF-16 LE"}};
        for (const auto &[encoding, name] : encodings) {
            const auto row = [&, name = name](const char *what) -> QTestData & { return QTest::addRow("%s, %s", name, what) << encoding; };
            row("line typed at the end of an LF file") << QStringLiteral("日本\nｶﾅ\n") << QStringLiteral("type")
                                                       << QStringLiteral("日本\nｶﾅ\nz\n");
            row("line typed at the end of a CR file") << QStringLiteral("日本\rｶﾅ\r") << QStringLiteral("type")
                                                      << QStringLiteral("日本\rｶﾅ\rz\r");
            row("line typed at the end of a CR LF file") << QStringLiteral("日本\r\nｶﾅ\r\n") << QStringLiteral("type")
                                                         << QStringLiteral("日本\r\nｶﾅ\r\nz\r\n");
            row("改行ｺｰﾄﾞ LF, no break") << QStringLiteral("abc日本") << QStringLiteral("LF") << QStringLiteral("abc日本\n");
            row("改行ｺｰﾄﾞ CR, LF file") << QStringLiteral("日本\nabc") << QStringLiteral("CR") << QStringLiteral("日本\rabc\r");
            row("pasted at the end of an LF file") << QStringLiteral("日本\nｶﾅ") << QStringLiteral("paste")
                                                   << QStringLiteral("日本\nｶﾅp\nq\n");
            row("Replace All in a CR file") << QStringLiteral("日本\rｶﾅ") << QStringLiteral("replace")
                                            << QStringLiteral("日本\rｶﾀ\r");
            row("converted in an LF file") << QStringLiteral("日本\nｶﾅ") << QStringLiteral("convert")
                                           << QStringLiteral("日本\nカナ\n");
            row("all deleted") << QStringLiteral("日本\nｶﾅ\n") << QStringLiteral("delete") << QString();
        }
    }
    void lastBreakIsTheDocumentsKind()
    {
        QFETCH(TextEncoding, encoding);
        QFETCH(QString, text);
        QFETCH(QString, how);
        QFETCH(QString, saved);
        FrameFixture f;
        f.start();
        const QString path = f.writeFile(QStringLiteral("Last.txt"), EncodeText(text, encoding).bytes);
        frmNotePad *document = openThroughDialog(f, path);
        QCOMPARE(document->Encoding(), encoding);
        QCOMPARE(document->Text1->Text(), text);
        activate(f);
        TextArea *area = document->Text1;
        QTest::keyClick(area, Qt::Key_End, Qt::ControlModifier);
        if (how == QLatin1String("type")) {
            QTest::keyClicks(area, QStringLiteral("z"));
        } else if (how == QLatin1String("LF") || how == QLatin1String("CR")) {
            chooseFromLineBreakMenu(document, document->mnuLineBreakChoice[how == QLatin1String("LF") ? 1 : 2]);
        } else if (how == QLatin1String("paste")) {
            // As a Windows program puts it on the clipboard.
            QGuiApplication::clipboard()->setText(QStringLiteral("p\r\nq"));
            QTest::keyClick(area, Qt::Key_V, Qt::ControlModifier);
        } else if (how == QLatin1String("replace")) {
            f.frame->State().Search.FindText = QStringLiteral("ﾅ");
            f.frame->State().Search.FindMatchCase = 1;
            QCOMPARE(ReplaceAll(*f.frame, QStringLiteral("ﾀ")), 1);
        } else if (how == QLatin1String("convert")) {
            QTest::keyClick(area, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
            // 編集 → 変換 → 半角ｶﾅを全角に, from the keyboard.
            QTest::keyClick(area, Qt::Key_E, Qt::AltModifier);
            QTRY_VERIFY(document->mnuEdit->isVisible());
            QTest::keyClick(document->mnuEdit, Qt::Key_K);
            QTRY_VERIFY(document->mnuEditConvert->isVisible());
            QTest::keyClick(document->mnuEditConvert, Qt::Key_Down);
            QTest::keyClick(document->mnuEditConvert, Qt::Key_Down);
            QCOMPARE(document->mnuEditConvert->activeAction()->text(), QStringLiteral("半角ｶﾅを全角に"));
            QTest::keyClick(document->mnuEditConvert, Qt::Key_Return);
            QTRY_VERIFY(!document->mnuEdit->isVisible());
        } else if (how == QLatin1String("delete")) {
            QTest::keyClick(area, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
            QTest::keyClick(area, Qt::Key_Delete);
        }
        QCOMPARE(changed(f, document), area->Text() != text);
        saveWithKeys(area);
        QVERIFY2(f.desktop->messages.isEmpty(), qPrintable(f.desktop->messages.value(0).text));
        QCOMPARE(FrameFixture::readFile(path), EncodeText(saved, encoding).bytes);
        // Opened again, the file reads as saved, and a second save adds nothing.
        frmNotePad *again = openThroughDialog(f, path);
        QCOMPARE(again->Text1->Text(), saved);
        SaveCommand(*f.frame, *again);
        QCOMPARE(FrameFixture::readFile(path), EncodeText(saved, encoding).bytes);
    }

    // An edit that brings a CR and an LF together saves as one CR LF, and the box shows the lines
    // that the saved file opens as.
    void shownLinesAreSaved()
    {
        FrameFixture f;
        f.start();
        const QString path = f.writeFile(QStringLiteral("Joined.txt"), QByteArray("a\rX\nb\n"));
        frmNotePad *document = openThroughDialog(f, path);
        activate(f);
        TextArea *area = document->Text1;
        QTest::keyClick(area, Qt::Key_Down);
        QTest::keyClick(area, Qt::Key_Delete);
        QCOMPARE(area->document()->blockCount(), 3);
        saveWithKeys(area);
        QCOMPARE(FrameFixture::readFile(path), QByteArray("a\r\nb\n"));
        frmNotePad *again = openThroughDialog(f, path);
        QCOMPARE(again->Text1->document()->blockCount(), area->document()->blockCount());
        for (int line = 0; line < area->document()->blockCount(); ++line)
            QCOMPARE(again->Text1->document()->findBlockByNumber(line).text(), area->document()->findBlockByNumber(line).text());
    }

    void enterInANewDocument()
    {
        FrameFixture f;
        f.start();
        activate(f);
        frmNotePad *document = f.frame->ActiveDocument();
        QTest::keyClicks(document->Text1, QStringLiteral("a"));
        QTest::keyClick(document->Text1, Qt::Key_Return);
        QTest::keyClicks(document->Text1, QStringLiteral("b"));
        QCOMPARE(document->Text1->Text(), QStringLiteral("a\r\nb"));
        QCOMPARE(lineBreakChecks(document), (QList<bool>{true, false, false}));
    }

    // ｵﾌﾟｼｮﾝ → 新しい文書の文字ｺｰﾄﾞ: code page 932 until the user chooses UTF-8; from then on a new
    // document is UTF-8, Enter types LF, and Save writes that; the choice lasts to the next run.
    void newDocumentEncoding()
    {
        FrameFixture f;
        f.start();
        activate(f);
        frmNotePad *first = f.frame->ActiveDocument();
        QCOMPARE(first->Encoding(), TextEncoding::Cp932);
        QCOMPARE(first->mnuNewEncoding->title(), QStringLiteral("新しい文書の文字ｺｰﾄﾞ(&N)"));
        const QList<QAction *> options = first->mnuOptions->actions();
        QCOMPARE(options.indexOf(first->mnuNewEncoding->menuAction()), options.indexOf(first->mnuLineBreak->menuAction()) + 1);
        QVERIFY(first->mnuNewEncodingChoice[0]->isChecked());

        QMenuBar *bar = first->MenuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(first->mnuOptions->menuAction()).center());
        QTRY_VERIFY(first->mnuOptions->isVisible());
        QTest::keyClick(first->mnuOptions, Qt::Key_N);
        QTRY_VERIFY(first->mnuNewEncoding->isVisible());
        QTest::mouseClick(first->mnuNewEncoding, Qt::LeftButton, {},
                          first->mnuNewEncoding->actionGeometry(first->mnuNewEncodingChoice[1]).center());
        QTRY_VERIFY(!first->mnuOptions->isVisible());
        // The document open stays as it was.
        QCOMPARE(first->Encoding(), TextEncoding::Cp932);
        QVERIFY(first->mnuNewEncodingChoice[1]->isChecked());

        QTest::keyClick(first->Text1, Qt::Key_N, Qt::ControlModifier);
        frmNotePad *memo = f.frame->ActiveDocument();
        QVERIFY(memo != first);
        QCOMPARE(memo->Encoding(), TextEncoding::Utf8);
        QVERIFY(memo->mnuNewEncodingChoice[1]->isChecked());
        QTest::keyClicks(memo->Text1, QStringLiteral("memo"));
        QTest::keyClick(memo->Text1, Qt::Key_Return);
        commit(memo->Text1, QStringLiteral("日本"));
        QCOMPARE(memo->Text1->Text(), QStringLiteral("memo\n日本"));
        const QString path = f.filePath(QStringLiteral("Memo.txt"));
        f.desktop->fileAnswers.enqueue(path);
        saveWithKeys(memo->Text1);
        QVERIFY2(f.desktop->messages.isEmpty(), qPrintable(f.desktop->messages.value(0).text));
        QCOMPARE(FrameFixture::readFile(path), u8("memo\n日本\n"));

        f.restart();
        frmNotePad *next = f.frame->ActiveDocument();
        QCOMPARE(next->Encoding(), TextEncoding::Utf8);
        QCOMPARE(next->Text1->TypedBreak(), TextArea::LineBreak::Lf);

        // With no document open, the frame's own ｵﾌﾟｼｮﾝ menu offers the choice as well.
        next->CloseWithoutAsking();
        QTRY_VERIFY(!f.frame->ActiveDocument());
        emit f.frame->mnuOptions->aboutToShow();
        QVERIFY(f.frame->mnuNewEncodingChoice[1]->isChecked());
        f.frame->mnuNewEncodingChoice[0]->trigger();
        f.frame->NewDocument();
        QCOMPARE(f.frame->ActiveDocument()->Encoding(), TextEncoding::Cp932);
        QCOMPARE(f.frame->ActiveDocument()->Text1->TypedBreak(), TextArea::LineBreak::CrLf);
    }

    // The Open limit counts the file's bytes, whatever they make as text.
    void openLimitCountsFileBytes_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("opens");
        // 3 + 64,997 bytes: 21,665 characters and two bytes over.
        const QByteArray utf8 = kUtf8Bom + u8(QString(21665, QChar(0x3042))) + "ab";
        QTest::newRow("UTF-8 with a BOM, 65,000 bytes") << utf8 << true;
        QTest::newRow("UTF-8 with a BOM, 65,001 bytes") << utf8 + "c" << false;
        const QByteArray utf16 = u16(QString(32499, QChar(0x3042)), true);
        QTest::newRow("UTF-16, 65,000 bytes") << utf16 << true;
        QTest::newRow("UTF-16, 65,002 bytes") << utf16 + "c" + QByteArray(1, '\0') << false;
    }
    void openLimitCountsFileBytes()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, opens);
        FrameFixture f;
        f.start();
        const QString path = f.writeFile(QStringLiteral("Big.txt"), file);
        frmNotePad *document = openThroughDialog(f, path);
        if (!opens) {
            QCOMPARE(f.desktop->messages.size(), 1);
            QCOMPARE(f.desktop->messages[0].text, QStringLiteral("ﾌｧｲﾙが大きすぎるため、開くことができません。"));
            QCOMPARE(f.frame->OpenDocuments().size(), 1);
            return;
        }
        QVERIFY(f.desktop->messages.isEmpty());
        QCOMPARE(document->FilePath(), path);
        QCOMPARE(DecodeText(file).text, document->Text1->Text());
        QVERIFY(document->Encoding() != TextEncoding::Cp932);
    }

    // The BOM is no part of the text: Ctrl+Home is after it and Select All does not copy it.
    void byteOrderMarkStaysOutOfTheText()
    {
        FrameFixture f;
        f.start();
        frmNotePad *document = openThroughDialog(f, f.writeFile(QStringLiteral("Bom.txt"), kUtf8Bom + u8("ab\r\n")));
        activate(f);
        TextArea *area = document->Text1;
        QTest::keyClick(area, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(area, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(area->SelStart(), 0);
        QTest::keyClick(area, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(area->SelText(), QStringLiteral("a"));
        document->mnuEditSelectAll->trigger();
        QTest::keyClick(area, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("ab\n"));
    }

    // Open, a recent entry, the command line and a drop all tell the encoding alike.
    void everyWayInDetects_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Open") << "open";
        QTest::newRow("recent entry") << "recent";
        QTest::newRow("command line") << "command line";
        QTest::newRow("drop") << "drop";
    }
    void everyWayInDetects()
    {
        QFETCH(QString, way);
        FrameFixture f;
        const QString path = f.writeFile(QStringLiteral("u.txt"), u8("ありがとう\n"));
        if (way == QLatin1String("command line")) {
            f.start({path});
        } else {
            f.start();
            if (way == QLatin1String("open")) {
                openThroughDialog(f, path);
            } else if (way == QLatin1String("recent")) {
                PushRecentFile(path);
                f.restart();
                QAction *entry = f.frame->ActiveDocument()->mnuRecentFile[1];
                QCOMPARE(RecentCaption(entry), path);
                entry->trigger();
            } else {
                QVERIFY(QTest::qWaitForWindowExposed(f.frame.get()));
                QMimeData data;
                data.setUrls({QUrl::fromLocalFile(path)});
                const QPoint at = f.frame->MdiArea()->viewport()->mapTo(f.frame.get(), QPoint(10, 10));
                QWindow *window = f.frame->windowHandle();
                QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(window, &enter);
                QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                move.setDropAction(enter.dropAction());
                move.accept();
                QCoreApplication::sendEvent(window, &move);
                QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(window, &drop);
                QVERIFY(drop.isAccepted());
            }
        }
        QTRY_VERIFY(f.frame->ActiveDocument() && f.frame->ActiveDocument()->FilePath() == path);
        frmNotePad *document = f.frame->ActiveDocument();
        QCOMPARE(document->Encoding(), TextEncoding::Utf8);
        QCOMPARE(document->Text1->Text(), QStringLiteral("ありがとう\n"));
        QVERIFY(f.desktop->messages.isEmpty());
    }

    // Bytes after a BOM that are not UTF-8 show as U+FFFD and are never saved as such; once the
    // user removes them, the save goes through.
    void invalidUtf8AfterBomIsNotSavedOver()
    {
        FrameFixture f;
        f.start();
        const QByteArray file = kUtf8Bom + QByteArray("a\xff") + u8("b\r\nあ\r\n");
        const QString path = f.writeFile(QStringLiteral("Bad.txt"), file);
        frmNotePad *document = openThroughDialog(f, path);
        QCOMPARE(document->Encoding(), TextEncoding::Utf8Bom);
        QCOMPARE(document->Text1->Text(), QStringLiteral("a\uFFFDb\r\nあ\r\n"));
        activate(f);
        TextArea *area = document->Text1;
        QTest::keyClick(area, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(area, QStringLiteral("c"));
        saveWithKeys(area);

        QCOMPARE(f.desktop->messages.size(), 1);
        QCOMPARE(f.desktop->messages[0].style, 48);
        QCOMPARE(f.desktop->messages[0].text, QStringLiteral("次の文字はUTF-8 (BOM付き) で保存できません。\r\n"
                                                             "1 行目の「\uFFFD」(U+FFFD): ﾌｧｲﾙの読めなかったﾊﾞｲﾄです\r\n"
                                                             "ﾌｧｲﾙは保存されていません。"));
        QCOMPARE(FrameFixture::readFile(path), file);
        QVERIFY(changed(f, document));

        QTest::keyClick(area, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(area, Qt::Key_Right);
        QTest::keyClick(area, Qt::Key_Delete);
        saveWithKeys(area);
        QCOMPARE(f.desktop->messages.size(), 1);
        QCOMPARE(FrameFixture::readFile(path), kUtf8Bom + u8("ab\r\nあ\r\nc\r\n"));
    }

    // A short code page 932 text that is valid UTF-8 too is taken for UTF-8; read again as
    // code page 932 from the menu, it edits and saves as code page 932.
    void guessedWrongThenReadAgain()
    {
        FrameFixture f;
        f.start();
        const QByteArray file = QByteArray::fromHex("c3a90d0a"); // ﾃｩ in code page 932, é in UTF-8
        const QString path = f.writeFile(QStringLiteral("Kana.txt"), file);
        frmNotePad *document = openThroughDialog(f, path);
        QCOMPARE(document->Encoding(), TextEncoding::Utf8);
        QCOMPARE(document->Text1->Text(), QStringLiteral("é\r\n"));
        activate(f);

        chooseFromEncodingMenu(document, document->mnuEncodingReopen[0]);
        QVERIFY(f.desktop->messages.isEmpty()); // nothing was changed: no question
        QCOMPARE(f.frame->ActiveDocument(), document);
        QCOMPARE(document->Encoding(), TextEncoding::Cp932);
        QCOMPARE(document->Text1->Text(), QStringLiteral("ﾃｩ\r\n"));
        QCOMPARE(checkedEncodingEntry(document), 0);
        QVERIFY(!changed(f, document));

        editStartMiddleEnd(document->Text1, 2);
        saveWithKeys(document->Text1);
        QVERIFY(f.desktop->messages.isEmpty());
        QCOMPARE(FrameFixture::readFile(path), QByteArray::fromHex("3cc38abfa90d0a3e0d0a"));
    }

    // EUC-JP too short to tell (one half-width katakana, one kanji in code page 932) reads as code
    // page 932 (in doubt it stays); "EUC-JPで開き直す"
    // reads it right. A JIS file read again as code page 932 shows its escapes; "JISで開き直す"
    // takes it back.
    void readAgainAsJapanese_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<TextEncoding>("detected");
        QTest::addColumn<QList<int>>("entries"); // reopen entries chosen, in turn
        QTest::addColumn<QString>("text");
        QTest::addColumn<TextEncoding>("encoding");
        QTest::newRow("EUC-JP") << ToolOutput(PythonCodec("euc_jp"), u8(QStringLiteral("ｱ\n"))) << TextEncoding::Cp932 << QList<int>{4}
                                << QStringLiteral("ｱ\n") << TextEncoding::EucJp;
        QTest::newRow("JIS") << QByteArray("\x1b$B4A;z\x1b(B\n") << TextEncoding::Jis << QList<int>{0, 5}
                             << QStringLiteral("漢字\n") << TextEncoding::Jis;
    }
    void readAgainAsJapanese()
    {
        QFETCH(QByteArray, file);
        QFETCH(TextEncoding, detected);
        QFETCH(QList<int>, entries);
        QFETCH(QString, text);
        QFETCH(TextEncoding, encoding);
        FrameFixture f;
        f.start();
        const QString path = f.writeFile(QStringLiteral("Old.txt"), file);
        frmNotePad *document = openThroughDialog(f, path);
        QCOMPARE(document->Encoding(), detected);
        activate(f);
        for (const int entry : entries) {
            QAction *reopen = document->mnuEncodingReopen[static_cast<size_t>(entry)];
            QCOMPARE(frmNotePad::kReopenEncodings[static_cast<size_t>(entry)],
                     entry == 0 ? TextEncoding::Cp932 : encoding);
            chooseFromEncodingMenu(document, reopen);
        }
        QVERIFY(f.desktop->messages.isEmpty());
        QCOMPARE(document->Encoding(), encoding);
        QCOMPARE(document->Text1->Text(), text);
        QCOMPARE(checkedEncodingEntry(document), entryOf(encoding));
        QCOMPARE(document->mnuEncodingReopen[4]->text(), QStringLiteral("EUC-JPで開き直す"));
        QCOMPARE(document->mnuEncodingReopen[5]->text(), QStringLiteral("JISで開き直す"));

        QTest::keyClick(document->Text1, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(document->Text1, QStringLiteral("a"));
        saveWithKeys(document->Text1);
        QVERIFY(f.desktop->messages.isEmpty());
        QCOMPARE(FrameFixture::readFile(path), EncodeText(text + QStringLiteral("a\n"), encoding).bytes);
    }

    // Opened from the recent list and saved with Ctrl+S, no edit made, a file is written back
    // byte for byte. A file of several megabytes is read in pieces: it must read and save back
    // exactly as a short one, its unreadable bytes found wherever they are.
    void readsAndSavesBackWhole_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<bool>("unreadable");
        const auto longFile = [](const QByteArray &line, const QByteArray &last) {
            QByteArray bytes;
            while (bytes.size() < 3 * 1024 * 1024)
                bytes += line;
            return bytes + last;
        };
        QTest::newRow("932, mixed breaks") << longFile(kCp932Sample + "x\n\xb1\r", "end\r\n") << TextEncoding::Cp932 << false;
        QTest::newRow("932, unreadable in the last line")
            << longFile(kCp932Sample, QByteArray::fromHex("82a0820d0a")) << TextEncoding::Cp932 << true;
        QTest::newRow("UTF-8 with a BOM") << kUtf8Bom + longFile(u8("日本😀\n\uFEFFです\r\n"), u8("終\n")) << TextEncoding::Utf8Bom
                                          << false;
        // U+FDD0 and U+FDD1 (EF B7 90, EF B7 91), noncharacters that the text box's document
        // takes for its own block markers, between breaks of each kind.
        QTest::newRow("UTF-8, U+FDD0 and U+FDD1 between LF breaks")
            << QByteArray::fromHex("61efb790620a63efb7910a") << TextEncoding::Utf8 << false;
        QTest::newRow("UTF-8, U+FDD0 and U+FDD1 with every break kind")
            << QByteArray::fromHex("efb7900d0aefb791efb7900a0d61efb7910d0a") << TextEncoding::Utf8 << false;
        QTest::newRow("UTF-16 LE, U+FDD0 and U+FDD1")
            << QByteArray::fromHex("fffe6100d0fd62000a006300d1fd0d000a00d0fd0a00") << TextEncoding::Utf16Le << false;
        QTest::newRow("UTF-16 BE, U+FDD1 at the start, U+2029, U+FDD0 before the last break")
            << QByteArray::fromHex("fefffdd100612029000d000afdd0000d000a") << TextEncoding::Utf16Be << false;
        // An empty text gains no break: an empty file stays empty, a BOM alone stays alone.
        QTest::newRow("empty file") << QByteArray() << TextEncoding::Cp932 << false;
        QTest::newRow("UTF-16 LE, only a BOM") << QByteArray::fromHex("fffe") << TextEncoding::Utf16Le << false;
        QTest::newRow("UTF-16 BE, only a BOM") << QByteArray::fromHex("feff") << TextEncoding::Utf16Be << false;
        QTest::newRow("UTF-8, only a BOM") << kUtf8Bom << TextEncoding::Utf8Bom << false;
        QTest::newRow("UTF-8, long, U+FDD0 and U+FDD1 in every line")
            << longFile(QByteArray::fromHex("e697a5efb7906162efb7910a"), QByteArray::fromHex("efb7900a")) << TextEncoding::Utf8
            << false;
    }
    void readsAndSavesBackWhole()
    {
        QFETCH(QByteArray, file);
        QFETCH(TextEncoding, encoding);
        QFETCH(bool, unreadable);
        FrameFixture f;
        f.start();
        const QString path = f.writeFile(QStringLiteral("Long.txt"), file);
        OpenRecentFile(*f.frame, path, true);
        frmNotePad *document = f.frame->ActiveDocument();
        QVERIFY(document);
        QVERIFY(f.desktop->messages.isEmpty());
        QCOMPARE(document->Encoding(), encoding);
        QVERIFY(document->Text1->Text() == DecodeTextAs(file, encoding).text);
        QCOMPARE(document->HasUnreadableBytes(), unreadable);
        QVERIFY(!changed(f, document));

        activate(f);
        saveWithKeys(document->Text1);
        // Refused over unreadable bytes; otherwise written back byte for byte.
        QCOMPARE(f.desktop->messages.size(), unreadable ? 1 : 0);
        QVERIFY(FrameFixture::readFile(path) == file);
    }

    // Reading again over unsaved changes asks first, as closing does.
    void readAgainAsksAboutChanges_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("Yes saves, then reads again") << int(MsgAnswer::Yes);
        QTest::newRow("No drops the changes") << int(MsgAnswer::No);
        QTest::newRow("Cancel keeps everything") << int(MsgAnswer::Cancel);
    }
    void readAgainAsksAboutChanges()
    {
        QFETCH(int, answer);
        FrameFixture f;
        f.start();
        const QString path = f.writeFile(QStringLiteral("Kana.txt"), QByteArray::fromHex("c3a90d0a"));
        frmNotePad *document = openThroughDialog(f, path);
        activate(f);
        QTest::keyClick(document->Text1, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClicks(document->Text1, QStringLiteral("x"));
        f.desktop->messageAnswers.enqueue(answer);

        chooseFromEncodingMenu(document, document->mnuEncodingReopen[0]);

        QCOMPARE(f.desktop->messages.size(), 1);
        QCOMPARE(f.desktop->messages[0].text, QStringLiteral("[") + path.toUpper()
                                                  + QStringLiteral("] 内のﾃｷｽﾄは変更されています。\r\n開き直す前に変更を保存しますか ?"));
        QCOMPARE(f.desktop->messages[0].style, MsgStyle::YesNoCancelWarning);
        QVERIFY(f.desktop->unexpected.isEmpty());
        if (answer == MsgAnswer::Cancel) {
            QCOMPARE(document->Encoding(), TextEncoding::Utf8);
            QCOMPARE(document->Text1->Text(), QStringLiteral("xé\r\n"));
            QVERIFY(changed(f, document));
            QCOMPARE(FrameFixture::readFile(path), QByteArray::fromHex("c3a90d0a"));
            return;
        }
        const QByteArray onDisk = answer == MsgAnswer::Yes ? QByteArray::fromHex("78c3a90d0a") : QByteArray::fromHex("c3a90d0a");
        QCOMPARE(FrameFixture::readFile(path), onDisk);
        QCOMPARE(document->Encoding(), TextEncoding::Cp932);
        QCOMPARE(document->Text1->Text(), answer == MsgAnswer::Yes ? QStringLiteral("xﾃｩ\r\n") : QStringLiteral("ﾃｩ\r\n"));
        QVERIFY(!changed(f, document));
    }

    // A file that cannot be read again leaves the document as it was; an untitled document
    // has no file to read.
    void readAgainNeedsTheFile()
    {
        FrameFixture f;
        f.start();
        frmNotePad *untitled = f.frame->ActiveDocument();
        activate(f);
        QMenuBar *bar = untitled->MenuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(untitled->mnuOptions->menuAction()).center());
        QTRY_VERIFY(untitled->mnuOptions->isVisible());
        QTest::keyClick(untitled->mnuOptions, Qt::Key_K);
        QTRY_VERIFY(untitled->mnuEncoding->isVisible());
        for (QAction *reopen : untitled->mnuEncodingReopen)
            QVERIFY(!reopen->isEnabled());
        for (QAction *choice : untitled->mnuEncodingChoice)
            QVERIFY(choice->isEnabled());
        QCOMPARE(checkedEncodingEntry(untitled), 0); // a new document is code page 932
        untitled->mnuEncoding->hide();
        untitled->mnuOptions->hide();

        const QString path = f.writeFile(QStringLiteral("Gone.txt"), u8("é\n"));
        frmNotePad *document = openThroughDialog(f, path);
        QFile::remove(path);
        QVERIFY(!ReopenCommand(*f.frame, *document, TextEncoding::Cp932));
        QCOMPARE(f.desktop->messages.size(), 1);
        QCOMPARE(f.desktop->messages[0].text, path + QStringLiteral(" ﾌｧｲﾙを開けません。"));
        QCOMPARE(document->Encoding(), TextEncoding::Utf8);
        QCOMPARE(document->Text1->Text(), QStringLiteral("é\n"));
    }

    // Choosing an encoding sets the next save's; the text stays and the document is changed.
    // Code page 932 refuses what it cannot hold at the save, not at the choice.
    void chosenEncodingIsWhatSaveWrites_data()
    {
        QTest::addColumn<TextEncoding>("chosen");
        QTest::addColumn<QByteArray>("saved"); // empty: refused
        QTest::addColumn<QString>("refusedAs");
        const QString text = QStringLiteral("ok\n😀\n");
        QTest::newRow("UTF-8 with a BOM") << TextEncoding::Utf8Bom << kUtf8Bom + u8(text) << QString();
        QTest::newRow("UTF-16 LE") << TextEncoding::Utf16Le << u16(text, true) << QString();
        QTest::newRow("UTF-16 BE") << TextEncoding::Utf16Be << u16(text, false) << QString();
        QTest::newRow("code page 932 refuses the emoji") << TextEncoding::Cp932 << QByteArray()
                                                         << QStringLiteral("ｼﾌﾄJIS (ｺｰﾄﾞﾍﾟｰｼﾞ 932)");
        QTest::newRow("EUC-JP refuses the emoji") << TextEncoding::EucJp << QByteArray() << QStringLiteral("EUC-JP");
        QTest::newRow("JIS refuses the emoji") << TextEncoding::Jis << QByteArray() << QStringLiteral("JIS (ISO-2022-JP)");
    }
    void chosenEncodingIsWhatSaveWrites()
    {
        QFETCH(TextEncoding, chosen);
        QFETCH(QByteArray, saved);
        QFETCH(QString, refusedAs);
        FrameFixture f;
        f.start();
        const QByteArray file = u8("ok\n😀\n");
        const QString path = f.writeFile(QStringLiteral("Emoji.txt"), file);
        frmNotePad *document = openThroughDialog(f, path);
        QSignalSpy spy(document, &frmNotePad::EncodingChanged);
        activate(f);

        chooseFromEncodingMenu(document, document->mnuEncodingChoice[static_cast<size_t>(entryOf(chosen))]);
        QVERIFY(f.desktop->messages.isEmpty());
        QCOMPARE(document->Encoding(), chosen);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(checkedEncodingEntry(document), entryOf(chosen));
        QCOMPARE(document->Text1->Text(), QStringLiteral("ok\n😀\n"));
        QVERIFY(changed(f, document));

        saveWithKeys(document->Text1);
        if (saved.isEmpty()) {
            QCOMPARE(f.desktop->messages.size(), 1);
            QVERIFY(f.desktop->messages[0].text.startsWith(QStringLiteral("次の文字は%1 で保存できません。").arg(refusedAs)));
            QVERIFY(f.desktop->messages[0].text.contains(QStringLiteral("2 行目の「😀」(U+1F600)")));
            QCOMPARE(FrameFixture::readFile(path), file);
            QVERIFY(changed(f, document));
            return;
        }
        QVERIFY(f.desktop->messages.isEmpty());
        QCOMPARE(FrameFixture::readFile(path), saved);
        QVERIFY(!changed(f, document));
    }

    // An unpaired surrogate (from a UTF-16 file) is refused by name; the file stays.
    void unpairedSurrogateIsRefused()
    {
        FrameFixture f;
        f.start();
        const QByteArray file = QByteArray::fromHex("fffe61000d000a0000d862000d000a00");
        const QString path = f.writeFile(QStringLiteral("Half.txt"), file);
        frmNotePad *document = openThroughDialog(f, path);
        QCOMPARE(document->Encoding(), TextEncoding::Utf16Le);
        activate(f);
        QTest::keyClick(document->Text1, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClicks(document->Text1, QStringLiteral("x"));
        saveWithKeys(document->Text1);
        QCOMPARE(f.desktop->messages.size(), 1);
        QVERIFY2(f.desktop->messages[0].text.contains(QStringLiteral("2 行目の「%1」(U+D800): 対になっていないｻﾛｹﾞｰﾄです").arg(QChar(0xD800))),
                 qPrintable(f.desktop->messages[0].text));
        QCOMPARE(FrameFixture::readFile(path), file);
    }

    // The palette reads settei.txt by the same rule as a document.
    void phraseFileInUtf8FillsThePalette_data()
    {
        QTest::addColumn<QByteArray>("phrases");
        QTest::newRow("UTF-8, LF") << u8("お世話になります。\n\nよろしく①\n");
        QTest::newRow("UTF-8 with a BOM, CR LF") << kUtf8Bom + u8("お世話になります。\r\n\r\nよろしく①\r\n");
    }
    void phraseFileInUtf8FillsThePalette()
    {
        QFETCH(QByteArray, phrases);
        FrameFixture f(QByteArray("100,9000,7000\r\n9500,2000,6000\r\n"), phrases);
        f.start();
        QListWidget *list = f.frame->Palette()->List1;
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(0)->text(), QStringLiteral("お世話になります。"));
        QCOMPARE(list->item(1)->text(), QStringLiteral("よろしく①"));
    }

    // A file whose text, as read, would be written back as other bytes: the first save asks
    // before it writes, names the encoding and offers the reading that keeps the file, when
    // there is one; files that read and write back the same ask nothing. Ctrl+S with no edit.
    void firstSaveAsksBeforeRewriting_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("reopenFirst"); // reopen entry chosen before the save, -1 none
        QTest::addColumn<bool>("edit");       // a letter typed at the end before the save
        QTest::addColumn<int>("style");       // of the question, 0 for none
        QTest::addColumn<QString>("offer");   // the encoding offered, empty for none
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("written");    // the file holds other bytes after the save
        QTest::addColumn<TextEncoding>("encodingAfter");
        QTest::addColumn<bool>("askedAgain"); // a second Ctrl+S asks again

        const QByteArray manPage = ToolOutput(Iconv("UTF-8", "EUC-JP"), u8(QStringLiteral(".SH 著作権\n")));
        const QByteArray halfWidth = ToolOutput(Iconv("UTF-8", "EUC-JP"), u8(QStringLiteral("ｦ作っておけば\n")));
        const int none = 0;
        // Files that read and write back the same.
        QTest::newRow("EUC-JP man page") << manPage << -1 << false << none << QString() << none << false << TextEncoding::EucJp << false;
        QTest::newRow("EUC-JP with half-width katakana") << halfWidth << -1 << false << none << QString() << none << false
                                                         << TextEncoding::EucJp << false;
        QTest::newRow("code page 932 sample") << kCp932Sample << -1 << false << none << QString() << none << false << TextEncoding::Cp932
                                              << false;
        QTest::newRow("ISO-2022-JP") << ToolOutput(Iconv("UTF-8", "ISO-2022-JP"), u8(QStringLiteral("著作権\n"))) << -1 << false << none
                                     << QString() << none << false << TextEncoding::Jis << false;
        QTest::newRow("UTF-8") << u8(QStringLiteral("著作権\n")) << -1 << false << none << QString() << none << false << TextEncoding::Utf8
                               << false;
        // EUC-JP read as code page 932: private-use and NEC-selected extension codes, which a
        // save would write as the IBM codes.
        QTest::newRow("EUC-JP as 932, reopened as EUC-JP") << manPage << 0 << false << MsgStyle::YesNoCancelWarning
                                                           << QStringLiteral("EUC-JP") << MsgAnswer::Yes << false
                                                           << TextEncoding::EucJp << false;
        QTest::newRow("EUC-JP as 932, saved anyway") << manPage << 0 << false << MsgStyle::YesNoCancelWarning << QStringLiteral("EUC-JP")
                                                     << MsgAnswer::No << true << TextEncoding::Cp932 << false;
        QTest::newRow("EUC-JP as 932, cancelled") << manPage << 0 << false << MsgStyle::YesNoCancelWarning << QStringLiteral("EUC-JP")
                                                  << MsgAnswer::Cancel << false << TextEncoding::Cp932 << true;
        // Edited, the document is not read again without a word: only saving it or not is offered.
        QTest::newRow("EUC-JP as 932, edited, saved anyway") << manPage << 0 << true << MsgStyle::YesNoWarning << QString()
                                                             << MsgAnswer::Yes << true << TextEncoding::Cp932 << false;
        // An NEC-selected IBM extension (ED 40) as old tools wrote it; Windows writes FA 5C.
        QTest::newRow("932 NEC-selected extension, saved anyway") << QByteArray::fromHex("ed400d0a") << -1 << false << MsgStyle::YesNoWarning
                                                                  << QString() << MsgAnswer::Yes << true << TextEncoding::Cp932
                                                                  << false;
        QTest::newRow("932 NEC-selected extension, not saved") << QByteArray::fromHex("ed400d0a") << -1 << false << MsgStyle::YesNoWarning
                                                               << QString() << MsgAnswer::No << false << TextEncoding::Cp932
                                                               << true;
        // ISO-2022-JP with the old JIS C 6226 escape, which a save writes as ESC $ B.
        QTest::newRow("ISO-2022-JP, old escape") << QByteArray("\x1b$@4A;z\x1b(B\n") << -1 << false << MsgStyle::YesNoWarning << QString()
                                                 << MsgAnswer::Yes << true << TextEncoding::Jis << false;
    }
    void firstSaveAsksBeforeRewriting()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, reopenFirst);
        QFETCH(bool, edit);
        QFETCH(int, style);
        QFETCH(QString, offer);
        QFETCH(int, answer);
        QFETCH(bool, written);
        QFETCH(TextEncoding, encodingAfter);
        QFETCH(bool, askedAgain);
        QVERIFY(!file.isEmpty());
        FrameFixture f;
        f.start();
        const QString path = f.writeFile(QStringLiteral("Guess.txt"), file);
        frmNotePad *document = openThroughDialog(f, path);
        activate(f);
        if (reopenFirst >= 0)
            chooseFromEncodingMenu(document, document->mnuEncodingReopen[static_cast<size_t>(reopenFirst)]);
        const TextEncoding readAs = document->Encoding();
        if (edit) {
            QTest::keyClick(document->Text1, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(document->Text1, QStringLiteral("x"));
        }
        const QString shown = document->Text1->Text();
        QVERIFY(f.desktop->messages.isEmpty());

        if (style != 0)
            f.desktop->messageAnswers.enqueue(answer);
        saveWithKeys(document->Text1);
        QVERIFY2(f.desktop->unexpected.isEmpty(), qPrintable(f.desktop->unexpected.join(QLatin1Char('\n'))));
        if (style == 0) {
            QVERIFY2(f.desktop->messages.isEmpty(), qPrintable(f.desktop->messages.value(0).text));
        } else {
            QCOMPARE(f.desktop->messages.size(), 1);
            const ScriptedDesktop::MessageCall &question = f.desktop->messages.first();
            QCOMPARE(question.style, style);
            // It names the encoding the save would write, and what it offers.
            QVERIFY2(question.text.contains(QStringLiteral(" を %1 で保存すると").arg(EncodingCaption(readAs))), qPrintable(question.text));
            QVERIFY(question.text.contains(QStringLiteral("読み込んだときのﾊﾞｲﾄと同じになりません")));
            QCOMPARE(question.text.contains(QStringLiteral(" で開き直しますか ?")), !offer.isEmpty());
            if (!offer.isEmpty())
                QVERIFY(question.text.contains(offer + QStringLiteral(" で開き直しますか ?")));
        }
        const QByteArray saved = FrameFixture::readFile(path);
        QCOMPARE(saved != file, written);
        if (written) // what was shown is what was written (and a break after a typed letter)
            QCOMPARE(DecodeTextAs(saved, readAs).text.left(shown.size()), shown);
        QCOMPARE(f.frame->ActiveDocument(), document);
        QCOMPARE(document->Encoding(), encodingAfter);
        if (encodingAfter != readAs)
            QCOMPARE(document->Text1->Text(), DecodeTextAs(file, encodingAfter).text);

        // The second save asks only when the first wrote nothing and was not told to.
        f.desktop->messages.clear();
        if (askedAgain)
            f.desktop->messageAnswers.enqueue(MsgAnswer::Cancel);
        saveWithKeys(document->Text1);
        QCOMPARE(f.desktop->messages.size(), askedAgain ? 1 : 0);
        if (!askedAgain && !written && encodingAfter != readAs)
            QCOMPARE(FrameFixture::readFile(path), file); // read faithfully, written back as it was
    }

    // 7-bit files: ISO-2022-JP only with a JIS X 0208 escape and valid codes after it;
    // otherwise ASCII, every escape byte kept: typed into at the start and saved with Ctrl+S,
    // they are written back as they were with the typed letter before.
    void sevenBitFilesKeepTheirEscapes_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<QByteArray>("saved");
        QTest::newRow("a stray escape to ASCII") << QByteArray("abc\x1b(Bdef\n") << TextEncoding::Cp932
                                                 << QByteArray("xabc\x1b(Bdef\n");
        const QByteArray sgr0 = ToolOutput({QStringLiteral("tput"), QStringLiteral("-T"), QStringLiteral("xterm"), QStringLiteral("sgr0")}, {});
        QTest::newRow("tput sgr0 in a log") << sgr0 + "log\n" << TextEncoding::Cp932 << "x" + sgr0 + "log\n";
        QTest::newRow("JIS X 0208 escape, no valid code") << QByteArray("\x1b$B)!\x1b(B\n") << TextEncoding::Cp932
                                                          << QByteArray("x\x1b$B)!\x1b(B\n");
        QTest::newRow("ISO-2022-JP by iconv") << ToolOutput(Iconv("UTF-8", "ISO-2022-JP"), u8(QStringLiteral("著作権\n")))
                                              << TextEncoding::Jis
                                              << ToolOutput(Iconv("UTF-8", "ISO-2022-JP"), u8(QStringLiteral("x著作権\n")));
    }
    void sevenBitFilesKeepTheirEscapes()
    {
        QFETCH(QByteArray, file);
        QFETCH(TextEncoding, encoding);
        QFETCH(QByteArray, saved);
        QVERIFY(file.contains('\x1b'));
        FrameFixture f;
        f.start();
        const QString path = f.writeFile(QStringLiteral("Log.txt"), file);
        frmNotePad *document = openThroughDialog(f, path);
        QCOMPARE(document->Encoding(), encoding);
        QVERIFY(!document->HasUnreadableBytes());
        activate(f);
        QTest::keyClick(document->Text1, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClicks(document->Text1, QStringLiteral("x"));
        saveWithKeys(document->Text1);
        QVERIFY2(f.desktop->messages.isEmpty(), qPrintable(f.desktop->messages.value(0).text));
        QCOMPARE(FrameFixture::readFile(path), saved);
    }
};

QTEST_MAIN(tst_encodingfiles)
#include "tst_encodingfiles.moc"
