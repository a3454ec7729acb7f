// The page layout on the paper it is given, printed to real PDF files and read back with poppler.

#include "PdfTools.h"

#include "printing/PageLayout.h"

#include <QFont>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>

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

QTEST_MAIN(tst_pagelayout)
#include "tst_pagelayout.moc"
