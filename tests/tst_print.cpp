// The Print command: which text it prints for each answer, what it does to the clipboard, how
// the pages come out (read back from a PDF file), and what happens when no printer takes the job.

#include "PdfTools.h"
#include "support/FrameFixture.h"
#include "support/ProgressWindow.h"

#include "desktop/Desktop.h"
#include "document/OptionEntries.h"
#include "document/PrintCommand.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "printing/PageLayout.h"
#include "frame/frmVeltrin.h"
#include "options/ViewOptions.h"
#include "longwork/LongWork.h"
#include "longwork/WorkProgress.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QDir>
#include <QGraphicsView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QRadioButton>
#include <QSpinBox>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The exact prompt the Print command must show; answers compares each recorded question with it
// character for character, and expects "1" as the box's default text.
const QString kQuestion = QStringLiteral("1 全体  2 選択範囲 3 ｷｬﾝｾﾙ   選んでください");
// Three lines joined by CR LF. The selections in answers_data count UTF-16 units into it. For
// example, start 5 is 本, and length 7 covers 本語, CR, LF and "sec".
const QString kText = QStringLiteral("一行目の日本語\r\nsecond line\r\n三行目");

// Stands for the printer: keeps what it was asked to print.
struct RecordingEngine {
    // One entry per call of the engine, holding the layout's text. Nothing is ever sent to a real
    // printer.
    QStringList printed;
    // Returned unchanged by every call. Left at nullopt, it makes each call report success, the
    // same as a PrintToPdfFile that worked.
    std::optional<QString> failure;
    PrintEngine engine()
    {
        // The lambda captures this, so the RecordingEngine must outlive the PrintCommand call that
        // uses it. The progress pointer is ignored.
        return [this](const PageLayout &layout, WorkProgress *) {
            printed << layout.Text();
            return failure;
        };
    }
};

} // namespace

// QtTest runs these slots in the order they are declared here, not the order they are defined
// below. Each *_data slot pairs with the test of the same name.
class tst_print : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void answers_data();
    void answers();
    void pdfIsJisB5PortraitWithJapaneseText();
    void longTextBreaksIntoPages();
    void longLineWraps();
    void documentFontDecidesTheLayout();
    void refusedJobIsReported();
    void noPrinterIsReportedAndEditingGoesOn();
    void headingNamesTheDocument_data();
    void headingNamesTheDocument();
    void longJobShowsProgressAndCancelSendsNothing();
    void previewShowsTheNextPrintWithKeys_data();
    void choicesAreOffAtFirstAndRemembered();
    void dialogPrintsWhatItSays_data();
    void keysReachPrintAndPreview_data();
    void cancelledPrintLeavesTheChosenFileAsItWas();
    void keysReachPrintAndPreview();
    void dialogPrintsWhatItSays();
    void previewShowsTheNextPrintWithKeys();

private:
    // One settings folder shared by every test function. So an option one test turns on is still
    // on in the next, unless that test resets it as keysReachPrintAndPreview does.
    QTemporaryDir m_settings;
};

void tst_print::initTestCase()
{
    // Must run before any FrameFixture or ViewOptions reads the settings.
    UseSettingsFolder(m_settings.path());
}

void tst_print::answers_data()
{
    // nullopt stands for the input box being cancelled; an empty string stands for OK pressed with
    // nothing typed.
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<std::optional<QString>>("printed"); // nullopt: nothing printed
    // The clipboard's text once the command has finished; the rows that print no selection expect
    // it unchanged.
    QTest::addColumn<QString>("clipboardAfter");

    const QString before = QStringLiteral("clipboard before");
    // With answer 1, the 2..5 selection is ignored: the whole text is printed and the clipboard
    // keeps what it had.
    QTest::newRow("1 whole text") << std::optional<QString>(QStringLiteral("1")) << 2 << 3
                                  << std::optional<QString>(kText) << before;
    // The selection crosses a CR LF: it reaches the printer and stays on the clipboard whole.
    QTest::newRow("2 selection") << std::optional<QString>(QStringLiteral("2")) << 5 << 7
                                 << std::optional<QString>(QStringLiteral("本語\r\nsec")) << QStringLiteral("本語\nsec"); // the clipboard carries LF
    // Answer 2 with an empty selection still calls the engine once, with an empty text, and leaves
    // the clipboard empty.
    QTest::newRow("2 nothing selected") << std::optional<QString>(QStringLiteral("2")) << 5 << 0
                                        << std::optional<QString>(QString()) << QString();
    // Cancel, an empty answer and a cancelled box all print nothing and leave the clipboard alone.
    QTest::newRow("3 cancel") << std::optional<QString>(QStringLiteral("3")) << 2 << 3 << std::optional<QString>()
                              << before;
    QTest::newRow("empty") << std::optional<QString>(QString()) << 2 << 3 << std::optional<QString>() << before;
    QTest::newRow("box cancelled") << std::optional<QString>() << 2 << 3 << std::optional<QString>() << before;
    // Answers are compared as exact texts.
    QTest::newRow("1 with a space") << std::optional<QString>(QStringLiteral("1 ")) << 2 << 3
                                    << std::optional<QString>() << before;
    // A full-width digit is not read as 2, just as "1 " with a trailing space is not read as 1.
    QTest::newRow("full-width 2") << std::optional<QString>(QStringLiteral("２")) << 2 << 3
                                  << std::optional<QString>() << before;
}

void tst_print::answers()
{
    QFETCH(std::optional<QString>, answer);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(std::optional<QString>, printed);
    QFETCH(QString, clipboardAfter);

    // The fixture's desktop answers questions from inputAnswers and records every input box,
    // message and unexpected dialog.
    FrameFixture fixture;
    frmVeltrin &frame = fixture.start();
    frmNotePad *document = frame.ActiveDocument();
    QVERIFY(document);
    document->Text1->setText(kText);
    document->Text1->setSelStart(selStart);
    document->Text1->setSelLength(selLength);
    // Setting the clipboard first lets the rows expecting "clipboard before" prove the command did
    // not touch it.
    QGuiApplication::clipboard()->setText(QStringLiteral("clipboard before"));

    // Exactly one answer is queued; the next input box the command opens receives it.
    fixture.desktop->inputAnswers.enqueue(answer);
    RecordingEngine printer;
    // The recording engine is passed in directly, so the command never reaches the system's
    // printers.
    PrintCommand(frame, *document, printer.engine());

    // Only one question is asked, even for a rejected answer: nothing is asked again.
    QCOMPARE(fixture.desktop->inputs.size(), 1);
    QCOMPARE(fixture.desktop->inputs[0].prompt, kQuestion);
    QCOMPARE(fixture.desktop->inputs[0].defaultText, QStringLiteral("1"));
    if (printed)
        QCOMPARE(printer.printed, QStringList{*printed});
    else
        QVERIFY(printer.printed.isEmpty());
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboardAfter);
    QVERIFY(fixture.desktop->messages.isEmpty());
    QVERIFY(fixture.desktop->unexpected.isEmpty());
    // Printing a selection goes through the clipboard, yet the document's text must come out
    // unchanged.
    QCOMPARE(document->Text1->Text(), kText);
}

void tst_print::pdfIsJisB5PortraitWithJapaneseText()
{
    if (!PopplerAvailable())
        QSKIP("pdfinfo/pdftotext (poppler-utils) are not installed");
    FrameFixture fixture;
    frmVeltrin &frame = fixture.start();
    frmNotePad *document = frame.ActiveDocument();
    document->Text1->setText(kText);
    const QString pdf = fixture.filePath(QStringLiteral("out.pdf"));
    fixture.desktop->inputAnswers.enqueue(QStringLiteral("1"));
    // The engine writes a real PDF and passes the progress on, so the pages can be read back with
    // poppler.
    PrintCommand(frame, *document, [&](const PageLayout &layout, WorkProgress *progress) {
        return PrintToPdfFile(pdf, layout, progress);
    });
    QVERIFY(fixture.desktop->messages.isEmpty());

    const std::optional<PdfFacts> facts = ReadPdfFacts(pdf);
    QVERIFY(facts);
    QCOMPARE(facts->pages, 1);
    // Within 1 pt of JIS B5 in both directions, which also shows the page is portrait rather than
    // landscape.
    QVERIFY2(qAbs(facts->widthPt - kJisB5WidthPt) < 1.0, qPrintable(QString::number(facts->widthPt)));
    QVERIFY2(qAbs(facts->heightPt - kJisB5HeightPt) < 1.0, qPrintable(QString::number(facts->heightPt)));
    const QString text = ReadPdfText(pdf);
    QVERIFY2(text.contains(QStringLiteral("一行目の日本語")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("second line")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("三行目")), qPrintable(text));
}

void tst_print::longTextBreaksIntoPages()
{
    if (!PopplerAvailable())
        QSKIP("pdfinfo/pdftotext (poppler-utils) are not installed");
    QTemporaryDir dir;
    QStringList lines;
    for (int i = 1; i <= 300; ++i)
        lines << QStringLiteral("行%1 text").arg(i, 3, 10, QLatin1Char('0'));
    const QString pdf = dir.filePath(QStringLiteral("long.pdf"));
    // Prints straight from a text and a font, with no frame or question. nullopt means the file
    // was written.
    QCOMPARE(PrintToPdfFile(pdf, lines.join(QStringLiteral("\r\n")), QFont(QStringLiteral("IPAGothic"), 12)),
             std::optional<QString>());

    const std::optional<PdfFacts> facts = ReadPdfFacts(pdf);
    QVERIFY(facts);
    // At 12 pt, 300 lines need at least three pages.
    QVERIFY2(facts->pages >= 3, qPrintable(QString::number(facts->pages)));
    // In order, every line once, none lost at a page break.
    const QString first = ReadPdfText(pdf, 1, 1);
    // Page 1 holds the first line and not the last; the last page holds the last line.
    QVERIFY(first.contains(QStringLiteral("行001 text")));
    QVERIFY(!first.contains(QStringLiteral("行300 text")));
    QVERIFY(ReadPdfText(pdf, facts->pages, facts->pages).contains(QStringLiteral("行300 text")));
    const QString all = ReadPdfText(pdf);
    // The 行 prefix and the zero padding make each label distinct. For example, "行001 text" cannot
    // match inside "行101 text", so a line doubled at a page break would count 2.
    for (int i = 1; i <= 300; ++i)
        QVERIFY2(all.count(QStringLiteral("行%1 text").arg(i, 3, 10, QLatin1Char('0'))) == 1, qPrintable(QString::number(i)));
}

void tst_print::longLineWraps()
{
    if (!PopplerAvailable())
        QSKIP("pdfinfo/pdftotext (poppler-utils) are not installed");
    QTemporaryDir dir;
    // No space to break at: Japanese runs and long paths look like this.
    const QString line = QString(QStringLiteral("あいうえおかきくけこ")).repeated(30) + QStringLiteral("終端ABC");
    const QString pdf = dir.filePath(QStringLiteral("wide.pdf"));
    QCOMPARE(PrintToPdfFile(pdf, line, QFont(QStringLiteral("IPAGothic"), 12)), std::optional<QString>());
    QString text = ReadPdfText(pdf);
    // Nothing cut off at the right edge: the end is there, on a later printed line.
    QVERIFY2(text.contains(QStringLiteral("終端ABC")), qPrintable(text));
    // More than five printed lines shows that the single source line was wrapped.
    QVERIFY(text.trimmed().split(QLatin1Char('\n')).size() > 5);
    // Removing pdftotext's newlines rejoins the wrapped pieces. Finding the whole line then proves
    // nothing was dropped or reordered at a wrap.
    text.remove(QLatin1Char('\n'));
    QVERIFY(text.contains(line));
}

void tst_print::documentFontDecidesTheLayout()
{
    if (!PopplerAvailable())
        QSKIP("pdfinfo/pdftotext (poppler-utils) are not installed");
    FrameFixture fixture;
    frmVeltrin &frame = fixture.start();
    frmNotePad *document = frame.ActiveDocument();
    QStringList lines;
    for (int i = 0; i < 60; ++i)
        lines << QStringLiteral("文字の大きさ %1").arg(i);
    document->Text1->setText(lines.join(QStringLiteral("\r\n")));

    // Sets the document's own font to the given size and prints the whole text through the
    // question. It returns the page count, or -1 when the PDF cannot be read. Each size gets its
    // own file, for example font9.pdf and font27.pdf.
    auto pagesIn = [&](double pointSize) {
        QFont font = document->Text1->font();
        font.setPointSizeF(pointSize);
        document->Text1->setFont(font);
        const QString pdf = fixture.filePath(QStringLiteral("font%1.pdf").arg(pointSize));
        fixture.desktop->inputAnswers.enqueue(QStringLiteral("1"));
        PrintCommand(frame, *document, [&](const PageLayout &layout, WorkProgress *progress) {
            return PrintToPdfFile(pdf, layout, progress);
        });
        const std::optional<PdfFacts> facts = ReadPdfFacts(pdf);
        return facts ? facts->pages : -1;
    };
    // The same 60 lines fit on one page at 9 pt but take at least three at 27 pt. So the layout
    // follows the document's font.
    const int small = pagesIn(9);
    const int large = pagesIn(27);
    QCOMPARE(small, 1);
    QVERIFY2(large >= 3, qPrintable(QString::number(large)));
}

// A printer that cannot take the job: the output cannot be opened.
void tst_print::refusedJobIsReported()
{
    FrameFixture fixture;
    frmVeltrin &frame = fixture.start();
    frmNotePad *document = frame.ActiveDocument();
    document->Text1->setText(kText);
    // The folder does not exist, so the engine cannot open its output and returns a failure.
    const QString pdf = fixture.filePath(QStringLiteral("missing-folder/out.pdf"));
    fixture.desktop->inputAnswers.enqueue(QStringLiteral("1"));
    PrintCommand(frame, *document, [&](const PageLayout &layout, WorkProgress *progress) {
        return PrintToPdfFile(pdf, layout, progress);
    });

    QCOMPARE(fixture.desktop->messages.size(), 1);
    // The engine's failure reaches the user as one message box that begins with this text.
    QVERIFY(fixture.desktop->messages[0].text.startsWith(QStringLiteral("印刷できません。")));
    QCOMPARE(fixture.desktop->messages[0].style, 48);
    QCOMPARE(fixture.desktop->messages[0].title, QStringLiteral("Veltrin"));
    // A failed job leaves no file behind.
    QVERIFY(!QFile::exists(pdf));
    QCOMPARE(document->Text1->Text(), kText);
}

// This process sees no print server at all (see main), so the default printer is missing.
void tst_print::noPrinterIsReportedAndEditingGoesOn()
{
    FrameFixture fixture;
    frmVeltrin &frame = fixture.start();
    frmNotePad *document = frame.ActiveDocument();
    document->Text1->setText(kText);
    const int slot = document->Slot();
    // The document's Changed flag is read before printing so it can be compared afterwards.
    const qint16 changed = frame.State().Registry.DocumentStates(slot).Changed;

    fixture.desktop->inputAnswers.enqueue(QStringLiteral("1"));
    // The real Print action runs with the real engine. With no print server (see main), it finds
    // no default printer.
    document->pri->trigger();

    QCOMPARE(fixture.desktop->messages.size(), 1);
    QCOMPARE(fixture.desktop->messages[0].text,
             QStringLiteral("印刷できません。\r\n既定のプリンタが設定されていません。"));
    QCOMPARE(fixture.desktop->messages[0].style, 48);
    QCOMPARE(fixture.desktop->messages[0].title, QStringLiteral("Veltrin"));
    // Nothing lost: same window, same text, same flag, and it still edits.
    QVERIFY(!frame.ProgramEnded());
    QCOMPARE(frame.ActiveDocument(), document);
    QCOMPARE(document->Text1->Text(), kText);
    // A failed print must not mark the document as changed.
    QCOMPARE(frame.State().Registry.DocumentStates(slot).Changed, changed);
    document->Text1->setSelStart(0);
    // Typing at the start still works, so the frame is still usable after the error.
    document->Text1->setSelText(QStringLiteral("追加"));
    QCOMPARE(document->Text1->Text(), QStringLiteral("追加") + kText);
}

// With the heading chosen, each page names the document (its file's name, or the window's title
// for a new one) and the date at the top, and its number at the foot; without it, none of that.
void tst_print::headingNamesTheDocument_data()
{
    // An empty name means the document is never given a path and keeps its window title.
    QTest::addColumn<QString>("fileName"); // empty: a new document
    QTest::addColumn<bool>("heading");
    QTest::addColumn<QString>("name");
    QTest::newRow("saved file") << QStringLiteral("山見日記.txt") << true << QStringLiteral("山見日記.txt");
    // A new document is headed with its window title, 無題.
    QTest::newRow("new document") << QString() << true << QStringLiteral("無題");
    QTest::newRow("not chosen") << QStringLiteral("山見日記.txt") << false << QString();
}

void tst_print::headingNamesTheDocument()
{
    QFETCH(QString, fileName);
    QFETCH(bool, heading);
    QFETCH(QString, name);
    if (!PopplerAvailable())
        QSKIP("pdfinfo/pdftotext (poppler-utils) are not installed");
    FrameFixture fixture;
    frmVeltrin &frame = fixture.start();
    frmNotePad *document = frame.ActiveDocument();
    document->Text1->setText(kText);
    // SetFilePath only names the document; the file does not need to exist for the heading to use
    // its name.
    if (!fileName.isEmpty())
        document->SetFilePath(fixture.filePath(fileName));
    const QString pdf = fixture.filePath(QStringLiteral("headed.pdf"));
    fixture.desktop->inputAnswers.enqueue(QStringLiteral("1"));
    PrintChoices choices;
    choices.heading = heading;
    PrintCommand(frame, *document, [&](const PageLayout &layout, WorkProgress *progress) {
        return PrintToPdfFile(pdf, layout, progress);
    }, choices);
    QVERIFY(fixture.desktop->messages.isEmpty());
    QCOMPARE(fixture.desktop->inputs.size(), 1);

    QString printed = ReadPdfText(pdf);
    QVERIFY2(printed.contains(QStringLiteral("一行目の日本語")), qPrintable(printed));
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
    // Spaces are removed so that the date and "1/1" match however pdftotext spaces them out.
    printed.remove(QLatin1Char(' '));
    QCOMPARE(printed.contains(today), heading);
    // kText fits on one page, so a chosen heading puts 1/1 at the foot. Without a heading, neither
    // the date nor the number appears.
    QCOMPARE(printed.contains(QStringLiteral("1/1")), heading);
    // The heading's name must come before the body text, at the very top of the page.
    if (heading)
        QVERIFY2(printed.startsWith(name), qPrintable(printed));
}

// A long print shows how far it has come and stops at ｷｬﾝｾﾙ between two pages; nothing of a
// cancelled job reaches the printer, and nothing is said about it.
void tst_print::longJobShowsProgressAndCancelSendsNothing()
{
    FrameFixture fixture;
    frmVeltrin &frame = fixture.start();
    frmNotePad *document = frame.ActiveDocument();
    // Some 5 MB of text, thousands of pages.
    QString text;
    const QString line = QStringLiteral("長い印刷の途中で止める試験の行です。0123456789\r\n");
    // size() counts UTF-16 units, so doubling it gives bytes as UTF-16. Each line is 30 units (18
    // Japanese, 10 digits, CR LF), so the loop stops after 87382 lines, just past 5 MiB.
    while (text.size() * 2 < 5 * 1024 * 1024)
        text += line;
    document->Text1->setText(text);

    const QString pdf = fixture.filePath(QStringLiteral("cancelled.pdf"));
    // These are atomic because the engine may run on another thread while the test polls ended.
    std::atomic<bool> sent{false};
    std::atomic<bool> ended{false};
    std::atomic<int> drawnWhenCancelled{-1};
    bool progressShown = false;
    // Runs when the progress window appears, while the print is still working.
    whenShown([&](QDialog &window) {
        progressShown = true;
        auto *bar = window.findChild<QProgressBar *>();
        QVERIFY(bar);
        // Pages are being made: the bar counts them.
        QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 100 && bar->value() > 0, 240000);
        // Cancel is pressed from the keyboard, with Space on the button, as a user without a mouse
        // would press it.
        QTest::keyClick(window.findChild<QPushButton *>(QStringLiteral("cmdCancel")), Qt::Key_Space);
    });
    fixture.desktop->inputAnswers.enqueue(QStringLiteral("1"));
    PrintCommand(frame, *document, [&](const PageLayout &layout, WorkProgress *progress) {
        std::optional<QString> result = PrintToPdfFile(pdf, layout, progress);
        // sent is set only when PrintToPdfFile reports no failure, meaning a complete file was
        // produced.
        if (!result)
            sent = true;
        ended = true;
        return result;
    });
    // Checked after PrintCommand returns; the progress window must have been shown.
    QVERIFY(progressShown);
    // The work ends at the next page after the cancel.
    QTRY_VERIFY_WITH_TIMEOUT(ended, 240000);
    // The cancelled job ends with a failure value, yet no message box appears: a cancel is not
    // reported as an error.
    QVERIFY(!sent);
    QVERIFY2(fixture.desktop->messages.isEmpty(), qPrintable(fixture.desktop->messages.value(0).text));
    // The text is compared by length, which is cheap for a 5 MB document.
    QCOMPARE(document->Text1->Text().size(), text.size());
    Q_UNUSED(drawnWhenCancelled);
}

// The preview shows the pages the next print would make: on JIS B5 as the question's print, on
// the printer's default paper with the dialog chosen (here no printer: the default paper). It
// pages by keys, shows a page asked for by number, closes with Escape, and prints from there.
void tst_print::previewShowsTheNextPrintWithKeys_data()
{
    QTest::addColumn<bool>("dialog");
    QTest::addColumn<bool>("heading");
    QTest::newRow("as the question prints") << false << false;
    QTest::newRow("dialog and heading chosen") << true << true;
}

void tst_print::previewShowsTheNextPrintWithKeys()
{
    QFETCH(bool, dialog);
    QFETCH(bool, heading);
    if (!PopplerAvailable())
        QSKIP("pdfinfo/pdftotext (poppler-utils) are not installed");
    FrameFixture fixture;
    frmVeltrin &frame = fixture.start();
    frmNotePad *document = frame.ActiveDocument();
    QStringList lines;
    for (int i = 1; i <= 150; ++i)
        lines << QStringLiteral("見本%1行目").arg(i);
    const QString text = lines.join(QStringLiteral("\r\n"));
    document->Text1->setText(text);
    PrintChoices choices;
    choices.dialog = dialog;
    choices.heading = heading;

    // What a print would make of it.
    const QString expected = fixture.filePath(QStringLiteral("expected.pdf"));
    // Lays out the same text on the default Paper() independently, to learn how many pages the
    // preview should show. The heading's date is fixed, since only the page count is used.
    QCOMPARE(PrintToPdfFile(expected, PageLayout(text, document->Text1->font(), Paper(),
                                                 heading ? std::optional<PageHeading>(PageHeading{QStringLiteral("無題"), QStringLiteral("2026/12/14")})
                                                         : std::nullopt)),
             std::optional<QString>());
    const int expectedPages = ReadPdfFacts(expected)->pages;
    // At least three pages, so that Page Down and jumping to the last page have somewhere to go.
    QVERIFY(expectedPages >= 3);

    const QString printed = fixture.filePath(QStringLiteral("from-preview.pdf"));
    // With no print server, this is the toolkit's default paper, which the dialog path must use.
    const QPageSize defaultPaper = QPrinter().pageLayout().pageSize();
    // Runs on the next dialog the desktop shows, which must be the preview.
    fixture.desktop->dialogScripts.enqueue([&](QDialog &shown) {
        auto &preview = static_cast<QPrintPreviewDialog &>(shown);
        QCOMPARE(preview.windowTitle(), QStringLiteral("印刷ﾌﾟﾚﾋﾞｭｰ"));
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        auto *pages = preview.findChild<QPrintPreviewWidget *>();
        QVERIFY(pages);
        const QPageSize paper = preview.printer()->pageLayout().pageSize();
        QVERIFY2(paper.isEquivalentTo(dialog ? defaultPaper : QPageSize(QPageSize::JisB5)), qPrintable(paper.name()));
        // The page count is compared only on the JIS B5 path. expected.pdf was laid out on
        // Paper(), while the dialog path uses the default paper.
        if (!dialog)
            QCOMPARE(pages->pageCount(), expectedPages);
        QCOMPARE(pages->currentPage(), 1);

        // Page Down in the pages goes on to the next.
        auto *view = pages->findChild<QGraphicsView *>();
        QVERIFY(view);
        view->setFocus();
        // Up to four presses, since one Page Down may only scroll within the current page.
        for (int i = 0; i < 4 && pages->currentPage() == 1; ++i)
            QTest::keyClick(view, Qt::Key_PageDown);
        QVERIFY(pages->currentPage() > 1);
        // A page by its number.
        QLineEdit *number = nullptr;
        // The page-number box is the line edit that has a validator; if there are several, the
        // last one found wins.
        for (QLineEdit *edit : preview.findChildren<QLineEdit *>())
            if (edit->validator())
                number = edit;
        QVERIFY(number);
        number->setFocus();
        number->selectAll();
        QTest::keyClicks(number, QString::number(pages->pageCount()));
        QTest::keyClick(number, Qt::Key_Return);
        QCOMPARE(pages->currentPage(), pages->pageCount());

        // The screenshot is saved next to the build tree, so the preview can be inspected by eye.
        const QString shots = QStringLiteral(QT_TESTCASE_BUILDDIR "/../e2e-shots/print");
        QDir().mkpath(shots);
        QVERIFY(preview.grab().save(QStringLiteral("%1/preview-%2.png").arg(shots, dialog ? QStringLiteral("dialog") : QStringLiteral("classic"))));

        if (dialog) {
            // Print from there, to a file as the preview's print offers with no printer.
            preview.printer()->setOutputFormat(QPrinter::PdfFormat);
            preview.printer()->setOutputFileName(printed);
            pages->print();
            preview.accept();
        } else {
            // Escape closes the preview without printing, so from-preview.pdf must not exist
            // afterwards.
            QTest::keyClick(view, Qt::Key_Escape);
            QVERIFY(!preview.isVisible());
        }
    });
    PrintPreviewCommand(frame, *document, choices);
    QVERIFY2(fixture.desktop->unexpected.isEmpty(), qPrintable(fixture.desktop->unexpected.join(QLatin1Char('|'))));
    // Exactly one dialog was shown, and it was the preview.
    QCOMPARE(fixture.desktop->dialogsShown, QStringList{QStringLiteral("印刷ﾌﾟﾚﾋﾞｭｰ")});
    QVERIFY2(fixture.desktop->messages.isEmpty(), qPrintable(fixture.desktop->messages.value(0).text));
    if (dialog) {
        const std::optional<PdfFacts> facts = ReadPdfFacts(printed);
        QVERIFY(facts);
        QSizeF size = defaultPaper.size(QPageSize::Point);
        // The printed paper matches the default paper within 1.5 pt in each direction.
        QVERIFY2(qAbs(facts->widthPt - size.width()) < 1.5 && qAbs(facts->heightPt - size.height()) < 1.5,
                 qPrintable(QStringLiteral("%1 x %2").arg(facts->widthPt).arg(facts->heightPt)));
        QString all = ReadPdfText(printed);
        QVERIFY(all.contains(QStringLiteral("見本150行目")));
        // Comparing the printed text with the source through StrayRadicals must return an empty
        // string.
        QCOMPARE(StrayRadicals(all, text), QString());
        all.remove(QLatin1Char(' '));
        // With the heading chosen, the first page's footer reads 1 over the total page count.
        QVERIFY(all.contains(QStringLiteral("1/%1").arg(facts->pages)));
    } else {
        QVERIFY(!QFile::exists(printed));
    }
}

// Both print choices are off for a new user, and each is kept for the next run.
void tst_print::choicesAreOffAtFirstAndRemembered()
{
    // A fresh folder stands for a new user; the shared folder is put back at the end.
    QTemporaryDir settings;
    UseSettingsFolder(settings.path());
    {
        ViewOptions options;
        QVERIFY(!options.PrintDialog());
        QVERIFY(!options.PrintHeading());
        options.SetPrintDialog(true);
    }
    {
        ViewOptions options;
        QVERIFY(options.PrintDialog());
        QVERIFY(!options.PrintHeading());
        options.SetPrintDialog(false);
        options.SetPrintHeading(true);
    }
    ViewOptions options;
    QVERIFY(!options.PrintDialog());
    QVERIFY(options.PrintHeading());
    UseSettingsFolder(m_settings.path());
}

// With the dialog chosen, Print asks no question: the system's print dialog says what to print
// (all, the selection, some pages) and where (here a PDF file, as there is no printer), and the
// clipboard is left alone.
void tst_print::dialogPrintsWhatItSays_data()
{
    QTest::addColumn<QString>("range"); // the radio button chosen in the dialog
    QTest::addColumn<QStringList>("printed");
    QTest::addColumn<QStringList>("notPrinted");
    QTest::addColumn<int>("pages"); // -1: three or more
    QTest::newRow("all") << QStringLiteral("printAll") << QStringList{QStringLiteral("見本1行目"), QStringLiteral("見本250行目")}
                         << QStringList() << -1;
    QTest::newRow("selection") << QStringLiteral("printSelection") << QStringList{QStringLiteral("見本2行目")}
                               << QStringList{QStringLiteral("見本1行目"), QStringLiteral("見本3行目")} << 1;
    QTest::newRow("second page") << QStringLiteral("printRange") << QStringList{QStringLiteral("見本100行目")}
                                 << QStringList{QStringLiteral("見本1行目"), QStringLiteral("見本250行目")} << 1;
}

void tst_print::dialogPrintsWhatItSays()
{
    QFETCH(QString, range);
    QFETCH(QStringList, printed);
    QFETCH(QStringList, notPrinted);
    QFETCH(int, pages);
    if (!PopplerAvailable())
        QSKIP("pdfinfo/pdftotext (poppler-utils) are not installed");
    FrameFixture fixture;
    frmVeltrin &frame = fixture.start();
    frmNotePad *document = frame.ActiveDocument();
    QStringList lines;
    for (int i = 1; i <= 250; ++i)
        lines << QStringLiteral("見本%1行目").arg(i);
    document->Text1->setText(lines.join(QStringLiteral("\r\n")));
    // "見本2行目" selected.
    document->Text1->setSelStart(lines.at(0).size() + 2);
    document->Text1->setSelLength(lines.at(1).size());
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // The dialog is chosen directly in the options, without going through the menu.
    frame.Options().SetPrintDialog(true);

    const QString pdf = fixture.filePath(QStringLiteral("dialog.pdf"));
    fixture.desktop->dialogScripts.enqueue([&](QDialog &shown) {
        auto *dialog = qobject_cast<QPrintDialog *>(&shown);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("印刷"));
        // Finds Qt's print dialog widgets by their object names: filename, the range radio
        // buttons, and from and to.
        auto *file = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
        QVERIFY(file);
        file->setFocus();
        file->selectAll();
        QTest::keyClicks(file, pdf);
        auto *choice = dialog->findChild<QRadioButton *>(range);
        QVERIFY(choice);
        QVERIFY(choice->isEnabled());
        choice->setChecked(true);
        if (range == QLatin1String("printRange")) {
            // Page 2 alone, which the data expects to hold 見本100行目 and neither the first nor the
            // last line.
            dialog->findChild<QSpinBox *>(QStringLiteral("from"))->setValue(2);
            dialog->findChild<QSpinBox *>(QStringLiteral("to"))->setValue(2);
        }
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    document->pri->trigger();
    QVERIFY2(fixture.desktop->unexpected.isEmpty(), qPrintable(fixture.desktop->unexpected.join(QLatin1Char('|'))));
    // With the dialog chosen, no question is asked.
    QVERIFY(fixture.desktop->inputs.isEmpty());
    QVERIFY2(fixture.desktop->messages.isEmpty(), qPrintable(fixture.desktop->messages.value(0).text));
    // The clipboard is untouched even for a selection, unlike the question's answer 2.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));

    const std::optional<PdfFacts> facts = ReadPdfFacts(pdf);
    QVERIFY(facts);
    if (pages > 0)
        QCOMPARE(facts->pages, pages);
    else
        QVERIFY2(facts->pages >= 3, qPrintable(QString::number(facts->pages)));
    // The paper of the dialog: with no printer, the toolkit's default.
    const QSizeF paper = QPrinter().pageLayout().pageSize().size(QPageSize::Point);
    QVERIFY2(qAbs(facts->widthPt - paper.width()) < 1.5 && qAbs(facts->heightPt - paper.height()) < 1.5,
             qPrintable(QStringLiteral("%1 x %2").arg(facts->widthPt).arg(facts->heightPt)));
    const QString text = ReadPdfText(pdf);
    QCOMPARE(StrayRadicals(text, document->Text1->Text()), QString());
    // The added newline keeps 見本2行目 from matching inside 見本20行目, or 見本1行目 inside 見本10行目.
    for (const QString &line : printed)
        QVERIFY2(text.contains(line + QLatin1Char('\n')), qPrintable(line));
    for (const QString &line : notPrinted)
        QVERIFY2(!text.contains(line + QLatin1Char('\n')), qPrintable(line));
}

// From the keyboard: Ctrl+P asks the question, or with the dialog chosen opens the print
// dialog; Alt+F then V opens the preview, right after 印刷 in ﾌｧｲﾙ.
void tst_print::keysReachPrintAndPreview_data()
{
    QTest::addColumn<bool>("preview"); // Alt+F, V; else Ctrl+P
    QTest::addColumn<bool>("dialog");
    QTest::addColumn<QString>("shown"); // the dialog's title; empty: the question
    QTest::newRow("Ctrl+P as at first") << false << false << QString();
    QTest::newRow("Ctrl+P, dialog chosen") << false << true << QStringLiteral("印刷");
    QTest::newRow("Alt+F V") << true << false << QStringLiteral("印刷ﾌﾟﾚﾋﾞｭｰ");
    QTest::newRow("Alt+F V, dialog chosen") << true << true << QStringLiteral("印刷ﾌﾟﾚﾋﾞｭｰ");
}

void tst_print::keysReachPrintAndPreview()
{
    QFETCH(bool, preview);
    QFETCH(bool, dialog);
    QFETCH(QString, shown);
    FrameFixture fixture;
    frmVeltrin &frame = fixture.start();
    // Keyboard shortcuts reach the document only when its frame is the active window.
    frame.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    frmNotePad *document = frame.ActiveDocument();
    document->Text1->setText(kText);
    document->Text1->setFocus();
    // Off, as for a new user (the settings store is shared by this test's functions).
    frame.ChooseOption(OptionChoice::PrintDialog, false);
    QAction *useDialog = document->OptionAction(OptionChoice::PrintDialog);
    QCOMPARE(useDialog->text(), QStringLiteral("印刷ﾀﾞｲｱﾛｸﾞを使う(&D)"));
    QCOMPARE(document->OptionAction(OptionChoice::PrintHeading)->text(), QStringLiteral("ﾍｯﾀﾞｰとﾍﾟｰｼﾞ番号を印刷(&H)"));
    QVERIFY(!useDialog->isChecked());
    if (dialog) {
        // ｵﾌﾟｼｮﾝ open (its caption has no letter of its own), then the entry's letter.
        QMenu *options = document->mnuOptions;
        // ｵﾌﾟｼｮﾝ has no access letter, so it is popped up directly and then D picks the entry.
        options->popup(document->mapToGlobal(QPoint(0, 0)));
        QTRY_VERIFY(options->isVisible());
        QTest::keyClick(options, Qt::Key_D);
        QTRY_VERIFY(!options->isVisible());
        QVERIFY(frame.Options().PrintDialog());
        QVERIFY(useDialog->isChecked());
        document->Text1->setFocus();
    }
    // Right after 印刷, with its own letter.
    const QList<QAction *> entries = document->mnuFile->actions();
    // The preview entry must come straight after 印刷 in the ﾌｧｲﾙ menu.
    QCOMPARE(entries.at(entries.indexOf(document->pri) + 1), document->mnuFilePreview);
    QCOMPARE(document->mnuFilePreview->text(), QStringLiteral("印刷ﾌﾟﾚﾋﾞｭｰ(&V)..."));

    // The question is answered 3 (cancel), or the dialog is closed with Escape, so nothing is
    // printed in any row.
    if (shown.isEmpty())
        fixture.desktop->inputAnswers.enqueue(QStringLiteral("3"));
    else
        fixture.desktop->dialogScripts.enqueue([](QDialog &opened) { QTest::keyClick(&opened, Qt::Key_Escape); });
    if (preview) {
        QTest::keyClick(document->Text1, Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(document->mnuFile->isVisible());
        QTest::keyClick(document->mnuFile, Qt::Key_V);
        // Waits, because the menu's key is handled after the event loop runs.
        QTRY_COMPARE(fixture.desktop->dialogsShown.size(), 1);
    } else {
        QTest::keyClick(document->Text1, Qt::Key_P, Qt::ControlModifier);
    }
    QCOMPARE(fixture.desktop->dialogsShown, shown.isEmpty() ? QStringList() : QStringList{shown});
    // A question is asked only on the Ctrl+P path without the dialog.
    QCOMPARE(fixture.desktop->inputs.size(), shown.isEmpty() ? 1 : 0);
    QVERIFY(fixture.desktop->unexpected.isEmpty());
    QVERIFY(fixture.desktop->messages.isEmpty());
    QCOMPARE(document->Text1->Text(), kText);
}

// A print to a file chosen in the dialog that is cancelled leaves whatever the file held; one
// that finishes replaces it with the pages.
void tst_print::cancelledPrintLeavesTheChosenFileAsItWas()
{
    if (!PopplerAvailable())
        QSKIP("pdfinfo/pdftotext (poppler-utils) are not installed");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.pdf"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("what the file held");
    }
    PrintTarget target;
    target.file = path;
    // A4, whose size in points (595.3 by 841.9) is checked after the finished print.
    target.pageSize = QPageSize(QPageSize::A4);
    const PageLayout layout(kText, QFont(QStringLiteral("IPAGothic"), 12));

    WorkProgress cancelled;
    // Cancel is requested before the work starts, so the print must stop before it replaces the
    // file.
    cancelled.RequestCancel();
    // IsCancel must recognise the returned value as a cancellation rather than a failure.
    QVERIFY(PageLayout::IsCancel(PrintAsChosen(target, layout, &cancelled)));
    QFile kept(path);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // The earlier content is still there byte for byte.
    QCOMPARE(kept.readAll(), QByteArray("what the file held"));
    kept.close();

    WorkProgress finished;
    // Same target with a fresh progress object: this time the print completes and replaces the
    // file.
    QCOMPARE(PrintAsChosen(target, layout, &finished), std::optional<QString>());
    const std::optional<PdfFacts> facts = ReadPdfFacts(path);
    QVERIFY(facts);
    QCOMPARE(facts->pages, 1);
    QVERIFY(qAbs(facts->widthPt - 595.3) < 1.5 && qAbs(facts->heightPt - 841.9) < 1.5);
    QVERIFY(ReadPdfText(path).contains(QStringLiteral("一行目の日本語")));
}

int main(int argc, char **argv)
{
    // No print server for this process: the unit tests never reach a real queue, and the
    // default printer is honestly missing. The queue test proves printing on a real one.
    QTemporaryDir nowhere;
    // CUPS_SERVER points at a socket path inside an empty temporary folder, so no print server
    // answers.
    qputenv("CUPS_SERVER", nowhere.filePath(QStringLiteral("no-cups.sock")).toLocal8Bit());
    // PRINTER and LPDEST are cleared so the environment cannot name a default printer either. All
    // three changes happen before QApplication exists.
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
    QApplication app(argc, argv);
    tst_print test;
    // Runs every private slot of tst_print in declaration order, with the usual QtTest
    // command-line arguments.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_print.moc"
