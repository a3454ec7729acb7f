// The text of printed pages, as a reader copies or searches it: pdftotext gives back exactly the
// characters of the document, in each Japanese font a desktop offers, including those fonts that
// draw an ideograph and a radical (or ～ and 〜, a space and a tab) with one glyph.

#include "PdfTools.h"

#include "printing/PageLayout.h"
#include "printing/PrintJob.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Lines of a Japanese manual page as Debian ships it (text we did not write), its roff
// requests left out.
QString manualPage(const QString &path, int lines)
{
    QProcess gunzip;
    gunzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), path});
    if (!gunzip.waitForFinished(30000) || gunzip.exitCode() != 0)
        return {};
    QStringList kept;
    const QStringList all = QString::fromUtf8(gunzip.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString &line : all) {
        if (line.startsWith(QLatin1Char('.')) || line.startsWith(QLatin1Char('\'')) || line.trimmed().isEmpty())
            continue;
        kept << line;
        if (kept.size() == lines)
            break;
    }
    return kept.join(QStringLiteral("\r\n"));
}

QString withoutSpace(const QString &text)
{
    QString result;
    for (QChar c : text)
        if (!c.isSpace())
            result += c;
    return result;
}

bool strayCompatibility(char32_t c)
{
    return (c >= 0x2f00 && c <= 0x2fdf) || (c >= 0xf900 && c <= 0xfaff) || (c >= 0x2e80 && c <= 0x2eff);
}

} // namespace

class tst_pdftext : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void copiesOutAsTyped_data();
    void copiesOutAsTyped();
    void headingCopiesOut();

private:
    QTemporaryDir m_folder;
    QString m_manual;
};

void tst_pdftext::initTestCase()
{
    if (!PopplerAvailable())
        QSKIP("pdfinfo/pdftotext (poppler-utils) are not installed");
    QVERIFY(m_folder.isValid());
    m_manual = manualPage(QStringLiteral("/usr/share/man/ja/man1/jless.1.gz"), 120);
    if (m_manual.isEmpty())
        QSKIP("manpages-ja is not installed (tools/deps.sh installs it)");
}

void tst_pdftext::copiesOutAsTyped_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("text");

    const QStringList families{QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Serif CJK JP"),
                               QStringLiteral("IPAGothic"), QStringLiteral("IPAexGothic"),
                               QStringLiteral("VL Gothic"), QStringLiteral("TakaoPGothic")};
    const QList<QPair<const char *, QString>> texts{
        {"manual page", m_manual},
        // Code page 932's own characters, and ideographs that share a glyph with a radical.
        {"code page 932 specials", QStringLiteral("①②⑳㈱㈲～髙﨑神\u9ad9 \u2160\u3231\r\n山見人日 入力 文字 手 足 口 目 言 金 門 雨 食 馬 魚 鳥\r\n"
                                                  "A\tB\t\tC  全角　空白")},
    };
    for (const QString &family : families)
        for (const auto &[name, text] : texts)
            QTest::addRow("%s, %s", qPrintable(family), name) << family << text;
}

void tst_pdftext::copiesOutAsTyped()
{
    QFETCH(QString, family);
    QFETCH(QString, text);
    if (!QFontDatabase::families().contains(family))
        QSKIP(qPrintable(family + QStringLiteral(" is not installed (tools/deps.sh installs it)")));
    const QFont font(family, 11);
    QCOMPARE(QFontInfo(font).family(), family);

    const QString pdf = m_folder.filePath(QStringLiteral("%1.pdf").arg(QTest::currentDataTag()));
    QCOMPARE(PrintToPdfFile(pdf, text, font), std::optional<QString>());
    const QString printed = ReadPdfText(pdf);
    QVERIFY(!printed.isEmpty());
    QCOMPARE(withoutSpace(printed), withoutSpace(text));
    const QList<uint> held = text.toUcs4();
    for (char32_t c : printed.toUcs4())
        QVERIFY2(!strayCompatibility(c) || held.contains(c), qPrintable(QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0'))));
}

// The name, the date and the page numbers copy out too, in the font whose glyphs they share.
void tst_pdftext::headingCopiesOut()
{
    const QString family = QStringLiteral("Noto Sans CJK JP");
    if (!QFontDatabase::families().contains(family))
        QSKIP("Noto Sans CJK JP is not installed (tools/deps.sh installs it)");
    QStringList lines;
    for (int i = 0; i < 50; ++i)
        lines << QStringLiteral("本文%1").arg(i);
    const PageLayout layout(lines.join(QStringLiteral("\r\n")), QFont(family, 11), Paper(),
                            PageHeading{QStringLiteral("山見日記.txt"), QStringLiteral("2026/12/14")});
    const QString pdf = m_folder.filePath(QStringLiteral("heading.pdf"));
    QCOMPARE(PrintToPdfFile(pdf, layout), std::optional<QString>());
    const std::optional<PdfFacts> facts = ReadPdfFacts(pdf);
    QVERIFY(facts);
    QCOMPARE(facts->pages, 2);
    for (int page = 1; page <= 2; ++page) {
        const QString printed = ReadPdfText(pdf, page, page);
        QVERIFY2(printed.contains(QStringLiteral("山見日記.txt")), qPrintable(printed.left(200)));
        QVERIFY(printed.contains(QStringLiteral("2026/12/14")));
        // (pdftotext takes the narrow spaces around the slash for none.)
        QVERIFY2(withoutSpace(printed).contains(QStringLiteral("%1/2").arg(page)), qPrintable(printed));
    }
}

QTEST_MAIN(tst_pdftext)
#include "tst_pdftext.moc"
