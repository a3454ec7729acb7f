// The Print command: which text it prints for each answer, what it does to the clipboard, how
// the pages come out (read back from a PDF file), and what happens when no printer takes the job.

#include "PdfTools.h"
#include "support/FrameFixture.h"

#include "desktop/Desktop.h"
#include "document/PrintCommand.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "printing/PageLayout.h"
#include "frame/frmVeltrin.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kQuestion = QStringLiteral("1 全体  2 選択範囲 3 ｷｬﾝｾﾙ   選んでください");
const QString kText = QStringLiteral("一行目の日本語\r\nsecond line\r\n三行目");

// Stands for the printer: keeps what it was asked to print.
struct RecordingEngine {
    QStringList printed;
    std::optional<QString> failure;
    PrintEngine engine()
    {
        return [this](const PageLayout &layout, WorkProgress *) {
            printed << layout.Text();
            return failure;
        };
    }
};

} // namespace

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

private:
    QTemporaryDir m_settings;
};

void tst_print::initTestCase()
{
    UseSettingsFolder(m_settings.path());
}

void tst_print::answers_data()
{
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<std::optional<QString>>("printed"); // nullopt: nothing printed
    QTest::addColumn<QString>("clipboardAfter");

    const QString before = QStringLiteral("clipboard before");
    QTest::newRow("1 whole text") << std::optional<QString>(QStringLiteral("1")) << 2 << 3
                                  << std::optional<QString>(kText) << before;
    // The selection crosses a CR LF: it reaches the printer and stays on the clipboard whole.
    QTest::newRow("2 selection") << std::optional<QString>(QStringLiteral("2")) << 5 << 7
                                 << std::optional<QString>(QStringLiteral("本語\r\nsec")) << QStringLiteral("本語\nsec"); // the clipboard carries LF
    QTest::newRow("2 nothing selected") << std::optional<QString>(QStringLiteral("2")) << 5 << 0
                                        << std::optional<QString>(QString()) << QString();
    QTest::newRow("3 cancel") << std::optional<QString>(QStringLiteral("3")) << 2 << 3 << std::optional<QString>()
                              << before;
    QTest::newRow("empty") << std::optional<QString>(QString()) << 2 << 3 << std::optional<QString>() << before;
    QTest::newRow("box cancelled") << std::optional<QString>() << 2 << 3 << std::optional<QString>() << before;
    // Answers are compared as exact texts.
    QTest::newRow("1 with a space") << std::optional<QString>(QStringLiteral("1 ")) << 2 << 3
                                    << std::optional<QString>() << before;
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

    FrameFixture fixture;
    frmVeltrin &frame = fixture.start();
    frmNotePad *document = frame.ActiveDocument();
    QVERIFY(document);
    document->Text1->setText(kText);
    document->Text1->setSelStart(selStart);
    document->Text1->setSelLength(selLength);
    QGuiApplication::clipboard()->setText(QStringLiteral("clipboard before"));

    fixture.desktop->inputAnswers.enqueue(answer);
    RecordingEngine printer;
    PrintCommand(frame, *document, printer.engine());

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
    PrintCommand(frame, *document, [&](const PageLayout &layout, WorkProgress *progress) {
        return PrintToPdfFile(pdf, layout, progress);
    });
    QVERIFY(fixture.desktop->messages.isEmpty());

    const std::optional<PdfFacts> facts = ReadPdfFacts(pdf);
    QVERIFY(facts);
    QCOMPARE(facts->pages, 1);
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
    QCOMPARE(PrintToPdfFile(pdf, lines.join(QStringLiteral("\r\n")), QFont(QStringLiteral("IPAGothic"), 12)),
             std::optional<QString>());

    const std::optional<PdfFacts> facts = ReadPdfFacts(pdf);
    QVERIFY(facts);
    QVERIFY2(facts->pages >= 3, qPrintable(QString::number(facts->pages)));
    // In order, every line once, none lost at a page break.
    const QString first = ReadPdfText(pdf, 1, 1);
    QVERIFY(first.contains(QStringLiteral("行001 text")));
    QVERIFY(!first.contains(QStringLiteral("行300 text")));
    QVERIFY(ReadPdfText(pdf, facts->pages, facts->pages).contains(QStringLiteral("行300 text")));
    const QString all = ReadPdfText(pdf);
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
    QVERIFY(text.trimmed().split(QLatin1Char('\n')).size() > 5);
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
    const QString pdf = fixture.filePath(QStringLiteral("missing-folder/out.pdf"));
    fixture.desktop->inputAnswers.enqueue(QStringLiteral("1"));
    PrintCommand(frame, *document, [&](const PageLayout &layout, WorkProgress *progress) {
        return PrintToPdfFile(pdf, layout, progress);
    });

    QCOMPARE(fixture.desktop->messages.size(), 1);
    QVERIFY(fixture.desktop->messages[0].text.startsWith(QStringLiteral("印刷できません。")));
    QCOMPARE(fixture.desktop->messages[0].style, 48);
    QCOMPARE(fixture.desktop->messages[0].title, QStringLiteral("Veltrin"));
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
    const qint16 changed = frame.State().Registry.DocumentStates(slot).Changed;

    fixture.desktop->inputAnswers.enqueue(QStringLiteral("1"));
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
    QCOMPARE(frame.State().Registry.DocumentStates(slot).Changed, changed);
    document->Text1->setSelStart(0);
    document->Text1->setSelText(QStringLiteral("追加"));
    QCOMPARE(document->Text1->Text(), QStringLiteral("追加") + kText);
}

int main(int argc, char **argv)
{
    // No print server for this process: the unit tests never reach a real queue, and the
    // default printer is honestly missing. The queue test proves printing on a real one.
    QTemporaryDir nowhere;
    qputenv("CUPS_SERVER", nowhere.filePath(QStringLiteral("no-cups.sock")).toLocal8Bit());
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
    QApplication app(argc, argv);
    tst_print test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_print.moc"
