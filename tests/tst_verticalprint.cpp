// The vertical pages printed into a PDF as the print to a printer makes it, read back with
// poppler: the paper, and the text in reading order.

#include "PdfTools.h"

#include "vertical/VerticalLayout.h"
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

QTEST_MAIN(tst_verticalprint)
#include "tst_verticalprint.moc"
