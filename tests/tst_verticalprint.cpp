// The vertical pages printed into a PDF as the print to a printer makes it, read back with
// poppler: the paper, and the text in reading order.

#include "PdfTools.h"

#include "longwork/WorkProgress.h"
#include "printing/PageLayout.h"
#include "printing/PrintJob.h"
#include "vertical/VerticalLayout.h"
#include "vertical/VerticalPage.h"
#include "vertical/VerticalPrint.h"

#include <QFontDatabase>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kLetter = QStringLiteral(
    "拝啓\r\n"
    "　新緑の候、皆様にはますますご清祥のこととお喜び申し上げます。\r\n"
    "　さて、先日お話しした「ハーブティーの会」は、5月24日に開くことになりました。\r\n"
    "敬具\r\n"
    "令和8年5月1日\r\n");

// What a reader of the page gets: the characters in order, vertical forms as the characters
// they stand for, without the breaks and spaces the tool puts between pieces.
QString readBack(const QString &pdfText)
{
    QString out;
    for (const uint c : pdfText.toUcs4()) {
        if (QChar::isSpace(c))
            continue;
        const char32_t plain = VerticalChars::FromVerticalForm(c);
        out += QString::fromUcs4(&plain, 1);
    }
    return out;
}

QString withoutSpaces(const QString &text)
{
    QString out;
    for (const QChar c : text)
        if (!c.isSpace())
            out += c;
    return out;
}

} // namespace

class tst_verticalprint : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void readingOrder_data();
    void readingOrder();
    void chosenPaper_data();
    void chosenPaper();
    void cancelledPrintLeavesTheChosenFile();

private:
    QTemporaryDir m_folder;
};

void tst_verticalprint::initTestCase()
{
    if (!PopplerAvailable())
        QSKIP("pdfinfo/pdftotext (poppler-utils) are not installed");
    QVERIFY(m_folder.isValid());
}

void tst_verticalprint::readingOrder_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("style");
    for (const char *family : {"Noto Sans CJK JP", "Noto Serif CJK JP", "IPAGothic"}) {
        if (!QFontDatabase::families().contains(QString::fromLatin1(family)))
            continue;
        QTest::addRow("%s, letter", family) << QString::fromLatin1(family) << int(VerticalLayout::Style::Letter);
        QTest::addRow("%s, manuscript", family) << QString::fromLatin1(family) << int(VerticalLayout::Style::Manuscript);
    }
}

void tst_verticalprint::readingOrder()
{
    QFETCH(QString, family);
    QFETCH(int, style);
    QFont font(family);
    font.setPointSizeF(10.5);
    const QString pdf = m_folder.filePath(QStringLiteral("%1-%2.pdf").arg(family).arg(style));
    const std::optional<QString> failure = PrintVerticalToPdfFile(pdf, kLetter, font, VerticalLayout::Style(style));
    QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
    const std::optional<PdfFacts> facts = ReadPdfFacts(pdf);
    QVERIFY(facts);
    QCOMPARE(facts->pages, 1);
    QVERIFY(qAbs(facts->widthPt - kJisB5WidthPt) < 1 && qAbs(facts->heightPt - kJisB5HeightPt) < 1);

    const std::optional<QString> raw =
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                                              QStringLiteral("-")});
    QVERIFY(raw);
    // Read back in reading order; a radical copy of an ideograph (⽉ for 月, as the toolkit's PDF
    // writer names a glyph the font shares) would be a fault.
    QCOMPARE(readBack(*raw), withoutSpaces(kLetter));
}

// Printed as chosen in the print dialog (here into a file): the pages are laid out anew on the
// dialog's paper and orientation, only the pages of a chosen range come out, and the text still
// reads back in order.
void tst_verticalprint::chosenPaper_data()
{
    QTest::addColumn<int>("paper");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("fromPage");
    QTest::addColumn<double>("widthPt");
    QTest::addColumn<double>("heightPt");
    QTest::newRow("A4 upright") << int(QPageSize::A4) << int(QPageLayout::Portrait) << 0 << 595.3 << 841.9;
    QTest::newRow("A4 lying") << int(QPageSize::A4) << int(QPageLayout::Landscape) << 0 << 841.9 << 595.3;
    QTest::newRow("JIS B5") << int(QPageSize::JisB5) << int(QPageLayout::Portrait) << 0 << kJisB5WidthPt << kJisB5HeightPt;
    QTest::newRow("A5, from page 2") << int(QPageSize::A5) << int(QPageLayout::Portrait) << 2 << 419.5 << 595.3;
}

void tst_verticalprint::chosenPaper()
{
    QFETCH(int, paper);
    QFETCH(int, orientation);
    QFETCH(int, fromPage);
    QFETCH(double, widthPt);
    QFETCH(double, heightPt);
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    font.setPointSizeF(10.5);
    // Long enough for several pages of 原稿用紙 on any of these papers.
    QString text;
    for (int i = 0; i < 12; ++i)
        text += kLetter;
    PrintTarget target;
    target.file = m_folder.filePath(QStringLiteral("chosen-%1-%2-%3.pdf").arg(paper).arg(orientation).arg(fromPage));
    target.pageSize = QPageSize(QPageSize::PageSizeId(paper));
    target.orientation = QPageLayout::Orientation(orientation);
    target.fromPage = fromPage;
    target.toPage = fromPage;
    WorkProgress progress;
    const std::optional<QString> failure =
        PrintVerticalAsChosen(target, text, font, VerticalLayout::Style::Manuscript, &progress);
    QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
    const std::optional<PdfFacts> facts = ReadPdfFacts(target.file);
    QVERIFY(facts);
    QVERIFY2(qAbs(facts->widthPt - widthPt) < 1 && qAbs(facts->heightPt - heightPt) < 1,
             qPrintable(QStringLiteral("page is %1 x %2 pt").arg(facts->widthPt).arg(facts->heightPt)));
    // The whole text on as many pages as the paper's own layout makes, or the one page asked for.
    const VerticalPage sheet(VerticalBody(Paper{target.pageSize, target.orientation, Paper().marginsMm}), VerticalEm(font),
                             VerticalLayout::Style::Manuscript);
    const VerticalLayout layout(text, VerticalLayout::Style::Manuscript, sheet.Geometry());
    QVERIFY(layout.PageCount() >= 2);
    QCOMPARE(facts->pages, fromPage > 0 ? 1 : layout.PageCount());
    QCOMPARE(progress.Done(), qint64(facts->pages));

    const std::optional<QString> raw = RunTool(
        QStringLiteral("pdftotext"), {QStringLiteral("-raw"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), target.file,
                                      QStringLiteral("-")});
    QVERIFY(raw);
    if (fromPage == 0) {
        QCOMPARE(readBack(*raw), withoutSpaces(text));
    } else {
        // Page 2 begins where page 1 ended.
        const QString read = readBack(*raw);
        QVERIFY(!read.isEmpty());
        QVERIFY2(withoutSpaces(text).indexOf(read) > 0, qPrintable(read));
    }
}

// A cancel heard between two pages stops the print; the file chosen keeps what it held.
void tst_verticalprint::cancelledPrintLeavesTheChosenFile()
{
    PrintTarget target;
    target.file = m_folder.filePath(QStringLiteral("kept.pdf"));
    {
        QFile file(target.file);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }
    WorkProgress progress;
    progress.RequestCancel();
    QVERIFY(PageLayout::IsCancel(PrintVerticalAsChosen(target, kLetter, QFont(QStringLiteral("Noto Sans CJK JP")),
                                                       VerticalLayout::Style::Letter, &progress)));
    QFile file(target.file);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("kept"));
}

QTEST_MAIN(tst_verticalprint)
#include "tst_verticalprint.moc"
