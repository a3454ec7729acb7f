// The page layout on the paper it is given, printed to real PDF files and read back with poppler.

#include "PdfTools.h"

#include "printing/PageLayout.h"

#include <QFont>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <optional>

namespace {

constexpr double kMmToPt = 72.0 / 25.4;

} // namespace

class tst_pagelayout : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void papers_data();
    void papers();
    void printersPaperIsKeptWhenOnlyDrawn();
    void wrapNeverStartsALineWith_data();
    void wrapNeverStartsALineWith();
    void tabsStopEveryEightColumns();
    void headingHasRoomOfItsOwn();
    void noBlankLastPage();

private:
    QTemporaryDir m_folder;
};

void tst_pagelayout::initTestCase()
{
    if (!PopplerAvailable())
        QSKIP("pdfinfo/pdftotext (poppler-utils) are not installed");
    QVERIFY(m_folder.isValid());
}

void tst_pagelayout::papers_data()
{
    QTest::addColumn<std::optional<Paper>>("paper"); // nullopt: the layout's own default
    QTest::addColumn<double>("widthPt");
    QTest::addColumn<double>("heightPt");
    QTest::addColumn<bool>("morePagesThanDefault"); // less room on each page

    Paper a4;
    a4.size = QPageSize(QPageSize::A4);
    Paper a4Landscape = a4;
    a4Landscape.orientation = QPageLayout::Landscape;
    Paper wideMargins;
    wideMargins.marginsMm = QMarginsF(40, 40, 40, 40);

    QTest::newRow("default is JIS B5 upright") << std::optional<Paper>() << kJisB5WidthPt << kJisB5HeightPt << false;
    QTest::newRow("A4 upright") << std::optional<Paper>(a4) << 210 * kMmToPt << 297 * kMmToPt << false;
    QTest::newRow("A4 lying") << std::optional<Paper>(a4Landscape) << 297 * kMmToPt << 210 * kMmToPt << true;
    QTest::newRow("JIS B5, wide margins") << std::optional<Paper>(wideMargins) << kJisB5WidthPt << kJisB5HeightPt << true;
}

void tst_pagelayout::papers()
{
    QFETCH(std::optional<Paper>, paper);
    QFETCH(double, widthPt);
    QFETCH(double, heightPt);
    QFETCH(bool, morePagesThanDefault);

    // Every line numbered, so that what comes out can be counted: a text longer than a page.
    QStringList lines;
    for (int i = 1; i <= 120; ++i)
        lines << QStringLiteral("行%1 かな漢字").arg(i);
    const QString text = lines.join(QStringLiteral("\r\n"));
    const QFont font(QStringLiteral("IPAGothic"), 12);
    auto print = [&](const PageLayout &layout, const QString &pdf) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return layout.Print(printer);
    };
    const QString pdf = m_folder.filePath(QStringLiteral("%1.pdf").arg(QTest::currentDataTag()));
    QCOMPARE(print(paper ? PageLayout(text, font, *paper) : PageLayout(text, font), pdf), std::optional<QString>());

    const std::optional<PdfFacts> facts = ReadPdfFacts(pdf);
    QVERIFY(facts);
    QVERIFY2(qAbs(facts->widthPt - widthPt) < 1.5 && qAbs(facts->heightPt - heightPt) < 1.5,
             qPrintable(QStringLiteral("%1 x %2 pt").arg(facts->widthPt).arg(facts->heightPt)));
    QVERIFY(facts->pages > 1);
    if (morePagesThanDefault) {
        const QString usual = m_folder.filePath(QStringLiteral("usual.pdf"));
        QCOMPARE(print(PageLayout(text, font), usual), std::optional<QString>());
        const std::optional<PdfFacts> usualFacts = ReadPdfFacts(usual);
        QVERIFY(usualFacts);
        QVERIFY2(facts->pages > usualFacts->pages, qPrintable(QStringLiteral("%1 pages against %2").arg(facts->pages).arg(usualFacts->pages)));
    }
    // Each line once, on whatever page: none cut at a page break, none lost or doubled.
    const QString printed = ReadPdfText(pdf);
    for (const QString &line : std::as_const(lines))
        QCOMPARE(printed.count(line + QLatin1Char('\n')), 1);
}

// A print dialog sets the printer's paper; drawing alone keeps it, where printing sets its own.
void tst_pagelayout::printersPaperIsKeptWhenOnlyDrawn()
{
    const PageLayout layout(QStringLiteral("一枚"), QFont(QStringLiteral("IPAGothic"), 12));
    const QString pdf = m_folder.filePath(QStringLiteral("drawn.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A5));
    QCOMPARE(layout.Draw(printer), std::optional<QString>());

    const std::optional<PdfFacts> facts = ReadPdfFacts(pdf);
    QVERIFY(facts);
    QCOMPARE(facts->pages, 1);
    QVERIFY(qAbs(facts->widthPt - 148 * kMmToPt) < 1.5 && qAbs(facts->heightPt - 210 * kMmToPt) < 1.5);
    QVERIFY(ReadPdfText(pdf).contains(QStringLiteral("一枚")));
}

// A long line wraps at the paper's edge as the text box wraps: never before a closing mark, the
// long vowel mark or a small kana, where the line allows a break elsewhere.
void tst_pagelayout::wrapNeverStartsALineWith_data()
{
    QTest::addColumn<QString>("mark");
    for (const char *mark : {"、", "。", "」", "』", "）", "ー", "ゃ", "ッ", "ぁ"})
        QTest::newRow(mark) << QString::fromUtf8(mark);
}

void tst_pagelayout::wrapNeverStartsALineWith()
{
    QFETCH(QString, mark);
    // Seven characters to a round, so that the edge of the page falls before the mark on some line.
    QString line;
    for (int i = 0; i < 200; ++i)
        line += QStringLiteral("あいうえおか") + mark;
    const QString pdf = m_folder.filePath(QStringLiteral("wrap.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    QCOMPARE(PageLayout(line, QFont(QStringLiteral("IPAGothic"), 12)).Print(printer), std::optional<QString>());

    const QStringList printed = ReadPdfText(pdf).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY2(printed.size() > 10, qPrintable(printed.join(QLatin1Char('|'))));
    QString joined;
    for (const QString &shown : printed) {
        const QString trimmed = shown.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QChar(0x0c)))
            continue;
        QVERIFY2(!trimmed.startsWith(mark), qPrintable(trimmed));
        joined += trimmed;
    }
    QCOMPARE(joined, line);
}

// A tab goes to the next stop of eight columns (of the width of a space) from the line's start.
void tst_pagelayout::tabsStopEveryEightColumns()
{
    // IPAGothic: every half-width character is one column wide.
    const QString text = QStringLiteral("1234567\r\n\tX\r\n1234567\tX\r\n12345678\tX\r\nあいう\tX\r\nX");
    const QString pdf = m_folder.filePath(QStringLiteral("tabs.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    QCOMPARE(PageLayout(text, QFont(QStringLiteral("IPAGothic"), 12)).Print(printer), std::optional<QString>());

    const QList<PdfWord> words = ReadPdfWords(pdf, 1);
    QList<PdfWord> xs;
    for (const PdfWord &word : words)
        if (word.text == QLatin1String("X"))
            xs << word;
    QCOMPARE(xs.size(), 5);
    // In the order of the lines (pdftotext gives a word far to the right last).
    std::sort(xs.begin(), xs.end(), [](const PdfWord &a, const PdfWord &b) { return a.yMin < b.yMin; });
    QVERIFY(words.first().text == QLatin1String("1234567"));
    const double left = xs.last().xMin;
    const double column = (words.first().xMax - words.first().xMin) / 7;
    const QList<int> expected{8, 8, 16, 8, 0};
    for (int i = 0; i < xs.size(); ++i)
        QVERIFY2(qAbs(xs.at(i).xMin - (left + expected.at(i) * column)) < column / 4,
                 qPrintable(QStringLiteral("X %1 at %2, column %3").arg(i).arg((xs.at(i).xMin - left) / column).arg(column)));
}

// The name and date at the top and the page number at the foot never overlap the text: the
// text's area gives way, so the same text takes more pages.
void tst_pagelayout::headingHasRoomOfItsOwn()
{
    QStringList lines;
    for (int i = 1; i <= 120; ++i)
        lines << QStringLiteral("行%1 本文").arg(i);
    const QString text = lines.join(QStringLiteral("\r\n"));
    const QFont font(QStringLiteral("IPAGothic"), 12);
    auto print = [&](const PageLayout &layout, const QString &name) {
        const QString pdf = m_folder.filePath(name);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return layout.Print(printer) ? QString() : pdf;
    };
    const QString plain = print(PageLayout(text, font), QStringLiteral("plain.pdf"));
    const QString headed = print(PageLayout(text, font, Paper(), PageHeading{QStringLiteral("題名.txt"), QStringLiteral("2026/12/14")}),
                                 QStringLiteral("headed.pdf"));
    QVERIFY(!plain.isEmpty() && !headed.isEmpty());
    const int pages = ReadPdfFacts(headed)->pages;
    QVERIFY(pages >= ReadPdfFacts(plain)->pages);
    auto linesOnFirstPage = [](const QString &pdf) {
        const QList<PdfWord> words = ReadPdfWords(pdf, 1);
        return std::count_if(words.cbegin(), words.cend(), [](const PdfWord &word) { return word.text.startsWith(QStringLiteral("行")); });
    };
    QVERIFY(linesOnFirstPage(headed) < linesOnFirstPage(plain));

    for (int page = 1; page <= pages; ++page) {
        const QList<PdfWord> words = ReadPdfWords(headed, page);
        QVERIFY(words.size() > 3);
        // First the title and the date, last the page number "n / pages".
        QCOMPARE(words.at(0).text, QStringLiteral("題名.txt"));
        QCOMPARE(words.at(1).text, QStringLiteral("2026/12/14"));
        const PdfWord number = words.at(words.size() - 3);
        QCOMPARE(number.text, QString::number(page));
        QCOMPARE(words.last().text, QString::number(pages));
        double top = 1e9, bottom = 0;
        for (qsizetype i = 2; i < words.size() - 3; ++i) {
            top = qMin(top, words.at(i).yMin);
            bottom = qMax(bottom, words.at(i).yMax);
        }
        QVERIFY2(words.at(0).yMax <= top && words.at(1).yMax <= top, qPrintable(QStringLiteral("page %1").arg(page)));
        QVERIFY2(number.yMin >= bottom, qPrintable(QStringLiteral("page %1").arg(page)));
        // Smaller than the text.
        QVERIFY(words.at(0).yMax - words.at(0).yMin < words.at(2).yMax - words.at(2).yMin);
    }
}

// The line break printed after the text never makes a sheet of its own: a text that fills its
// pages exactly ends on its last full page.
void tst_pagelayout::noBlankLastPage()
{
    const QFont font(QStringLiteral("IPAGothic"), 12);
    auto pdfOf = [&](int lineCount, const QString &name) {
        QStringList lines;
        for (int i = 1; i <= lineCount; ++i)
            lines << QStringLiteral("行%1").arg(i);
        const QString pdf = m_folder.filePath(name);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return PageLayout(lines.join(QStringLiteral("\r\n")), font).Print(printer) ? QString() : pdf;
    };
    // How many lines a page holds: those of the first page of a longer text.
    const QString probe = pdfOf(200, QStringLiteral("probe.pdf"));
    QVERIFY(!probe.isEmpty());
    const QList<PdfWord> words = ReadPdfWords(probe, 1);
    const int perPage = int(std::count_if(words.cbegin(), words.cend(), [](const PdfWord &word) { return word.text.startsWith(QStringLiteral("行")); }));
    QVERIFY(perPage > 10);

    for (int pages : {1, 2}) {
        const QString full = pdfOf(pages * perPage, QStringLiteral("full%1.pdf").arg(pages));
        QVERIFY(!full.isEmpty());
        QCOMPARE(ReadPdfFacts(full)->pages, pages);
        QVERIFY(ReadPdfText(full, pages, pages).contains(QStringLiteral("行%1\n").arg(pages * perPage)));
        // One line more does take another page.
        const QString over = pdfOf(pages * perPage + 1, QStringLiteral("over%1.pdf").arg(pages));
        QCOMPARE(ReadPdfFacts(over)->pages, pages + 1);
    }
}

QTEST_MAIN(tst_pagelayout)
#include "tst_pagelayout.moc"
