// The vertical layout on the text alone: where each character goes and how it is set.

#include "vertical/VerticalLayout.h"

#include <QtTest>

namespace {

using Style = VerticalLayout::Style;

// Gives each Turn one letter for the expected strings; the '?' after the switch is returned only
// for a value that matches none of the five cases.
QChar turnLetter(VerticalLayout::Turn turn)
{
    switch (turn) {
    case VerticalLayout::Turn::Upright:
        return u'U';
    case VerticalLayout::Turn::Corner:
        return u'C';
    case VerticalLayout::Turn::Turned:
        return u'T';
    case VerticalLayout::Turn::Sideways:
        return u'S';
    case VerticalLayout::Turn::Across:
        return u'A';
    }
    return u'?';
}

// Each character as "字 page/column/cell turn", a hanging one marked h, one across the column
// with its place: "1 0/0/0 A0", "2 0/0/0 A1".
QStringList described(const QString &text, const VerticalLayout &layout)
{
    QStringList out;
    for (const VerticalLayout::Placed &p : layout.Characters()) {
        // The cell is printed with 'g' and four significant digits, so a whole cell reads "2" and
        // a half cell "1.5", as in the sideways rows below.
        QString s = QStringLiteral("%1 %2/%3/%4 %5")
                        .arg(text.mid(p.index, p.size))
                        .arg(p.page)
                        .arg(p.column)
                        .arg(p.cell, 0, 'g', 4)
                        .arg(turnLetter(p.turn));
        // Only one of a pair set across a cell gets its place, so "12" reads "A0" and "A1" while a
        // lone "5" reads just "A".
        if (p.turn == VerticalLayout::Turn::Across && p.acrossCount == 2)
            s += QString::number(p.acrossIndex);
        // The hanging flag comes after the turn letter and its place, giving strings such as "、
        // 0/0/3 Ch".
        if (p.hanging)
            s += u'h';
        out << s;
    }
    return out;
}

} // namespace

class tst_verticallayout : public QObject {
    Q_OBJECT

private slots:
    void placement_data();
    void placement();
    void manuscriptGrid();
    void everyCharacterOnce_data();
    void everyCharacterOnce();
    void verticalForms();
};

// Each row gives the text, the cells in a column and the columns on a page; every layout is built
// in the Letter style by placement().
void tst_verticallayout::placement_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cells"); // cells in a column
    QTest::addColumn<int>("columns"); // columns on a page
    QTest::addColumn<QStringList>("expected");

    const auto row = [](const char *name, const QString &text, int cells, int columns, const QStringList &expected) {
        QTest::newRow(name) << text << cells << columns << expected;
    };
    row("commas and stops in the corner", QStringLiteral("あ、い。う，え．"), 10, 5,
        {"あ 0/0/0 U", "、 0/0/1 C", "い 0/0/2 U", "。 0/0/3 C", "う 0/0/4 U", "， 0/0/5 C", "え 0/0/6 U", "． 0/0/7 C"});
    row("small hiragana in the corner", QStringLiteral("きゃっぁ"), 10, 5,
        {"き 0/0/0 U", "ゃ 0/0/1 C", "っ 0/0/2 C", "ぁ 0/0/3 C"});
    row("small katakana and ヵヶ in the corner", QStringLiteral("キャットヵヶ"), 10, 5,
        {"キ 0/0/0 U", "ャ 0/0/1 C", "ッ 0/0/2 C", "ト 0/0/3 U", "ヵ 0/0/4 C", "ヶ 0/0/5 C"});
    row("brackets and dashes turned", QStringLiteral("「『（【〈《［"), 10, 5,
        {"「 0/0/0 T", "『 0/0/1 T", "（ 0/0/2 T", "【 0/0/3 T", "〈 0/0/4 T", "《 0/0/5 T", "［ 0/0/6 T"});
    row("closing brackets turned", QStringLiteral("あ］》〉】）』」"), 10, 5,
        {"あ 0/0/0 U", "］ 0/0/1 T", "》 0/0/2 T", "〉 0/0/3 T", "】 0/0/4 T", "） 0/0/5 T", "』 0/0/6 T", "」 0/0/7 T"});
    row("long mark, waves, ellipses, dash, equals turned", QStringLiteral("あーあ～…‥—＝"), 10, 5,
        {"あ 0/0/0 U", "ー 0/0/1 T", "あ 0/0/2 U", "～ 0/0/3 T", "… 0/0/4 T", "‥ 0/0/5 T", "— 0/0/6 T", "＝ 0/0/7 T"});
    row("full-width letters and digits upright", QStringLiteral("ＡＢ１２"), 10, 5,
        {"Ａ 0/0/0 U", "Ｂ 0/0/1 U", "１ 0/0/2 U", "２ 0/0/3 U"});
    // Two half-width digits share cell 0, and 月 moves on to cell 1; the lone 5 takes a whole cell
    // of its own.
    row("two half-width digits across one cell", QStringLiteral("12月5日"), 10, 5,
        {"1 0/0/0 A0", "2 0/0/0 A1", "月 0/0/1 U", "5 0/0/2 A", "日 0/0/3 U"});
    // A run of three half-width characters is turned, each taking half a cell: Q at 1, t at 1.5, 6
    // at 2, so い starts at 2.5 and is not moved to a whole cell.
    row("a longer half-width run turned", QStringLiteral("あQt6い"), 10, 5,
        {"あ 0/0/0 U", "Q 0/0/1 S", "t 0/0/1.5 S", "6 0/0/2 S", "い 0/0/2.5 U"});
    row("half-width with punctuation turned", QStringLiteral("5,"), 10, 5, {"5 0/0/0 S", ", 0/0/0.5 S"});
    row("a long line goes on in the next column", QStringLiteral("あいうえお"), 3, 5,
        {"あ 0/0/0 U", "い 0/0/1 U", "う 0/0/2 U", "え 0/1/0 U", "お 0/1/1 U"});
    // \n, \r\n and \r each end a line, and the breaks themselves are never placed.
    row("each line starts a column", QStringLiteral("あ\nい\r\nう\rえ"), 3, 5,
        {"あ 0/0/0 U", "い 0/1/0 U", "う 0/2/0 U", "え 0/3/0 U"});
    row("a break at the end starts no column", QStringLiteral("あ\r\n"), 3, 1, {"あ 0/0/0 U"});
    row("an empty line is an empty column", QStringLiteral("あ\n\nい"), 3, 5, {"あ 0/0/0 U", "い 0/2/0 U"});
    // With 2 cells and 2 columns a page holds four characters, so お, the fifth, starts page 1 at
    // column 0.
    row("columns go on to the next page", QStringLiteral("あいうえおか"), 2, 2,
        {"あ 0/0/0 U", "い 0/0/1 U", "う 0/1/0 U", "え 0/1/1 U", "お 1/0/0 U", "か 1/0/1 U"});
    row("ー never starts a column", QStringLiteral("あいうー"), 3, 5,
        {"あ 0/0/0 U", "い 0/0/1 U", "う 0/1/0 U", "ー 0/1/1 T"});
    row("a small kana never starts a column", QStringLiteral("あいきゃ"), 3, 5,
        {"あ 0/0/0 U", "い 0/0/1 U", "き 0/1/0 U", "ゃ 0/1/1 C"});
    row("a closing bracket never starts a column", QStringLiteral("あいう」"), 3, 5,
        {"あ 0/0/0 U", "い 0/0/1 U", "う 0/1/0 U", "」 0/1/1 T"});
    row("two that may not start, both carried", QStringLiteral("あいう」。"), 3, 5,
        {"あ 0/0/0 U", "い 0/0/1 U", "う 0/1/0 U", "」 0/1/1 T", "。 0/1/2 C"});
    row("an opening bracket never ends a column", QStringLiteral("あい「う」"), 3, 5,
        {"あ 0/0/0 U", "い 0/0/1 U", "「 0/1/0 T", "う 0/1/1 U", "」 0/1/2 T"});
    // The 、 would start column 1, so it takes cell 3, one past the last of the 3 cells, and え
    // starts the next column.
    row("、 hangs below the last cell", QStringLiteral("あいう、え"), 3, 5,
        {"あ 0/0/0 U", "い 0/0/1 U", "う 0/0/2 U", "、 0/0/3 Ch", "え 0/1/0 U"});
    row("。 hangs below the last cell", QStringLiteral("あいう。"), 3, 5,
        {"あ 0/0/0 U", "い 0/0/1 U", "う 0/0/2 U", "。 0/0/3 Ch"});
    // 。 cannot hang here because 」 may not start a column, so う is carried into column 1 with both
    // marks.
    row("。 with a bracket after it does not hang", QStringLiteral("あいう。」"), 3, 5,
        {"あ 0/0/0 U", "い 0/0/1 U", "う 0/1/0 U", "。 0/1/1 C", "」 0/1/2 T"});
    // When no break is allowed anywhere, the column simply breaks once its cells are full.
    row("where the text does not allow, the column breaks when full", QStringLiteral("」」」"), 2, 5,
        {"」 0/0/0 T", "」 0/0/1 T", "」 0/1/0 T"});
    row("ideographic space takes a full cell", QStringLiteral("　あ"), 3, 5, {"　 0/0/0 U", "あ 0/0/1 U"});
    // The first tab sits at cell 1 and sends い to 4; the second sits at 5 and sends う to 8.
    row("a tab goes to the next multiple of four", QStringLiteral("あ\tい\tう"), 12, 5,
        {"あ 0/0/0 U", "\t 0/0/1 U", "い 0/0/4 U", "\t 0/0/5 U", "う 0/0/8 U"});
    row("a character beyond the basic plane is one", QStringLiteral("𠮷野"), 3, 5, {"𠮷 0/0/0 U", "野 0/0/1 U"});
}

void tst_verticallayout::placement()
{
    QFETCH(QString, text);
    QFETCH(int, cells);
    QFETCH(int, columns);
    QFETCH(QStringList, expected);
    const VerticalLayout layout(text, Style::Letter, VerticalLayout::Geometry{cells, columns});
    QCOMPARE(described(text, layout), expected);
}

void tst_verticallayout::manuscriptGrid()
{
    // 45 characters on the first line, then 19 short lines and one more: 20 columns a sheet.
    QString text(45, QChar(0x6C34));
    for (int i = 0; i < 18; ++i)
        text += QStringLiteral("\nあ");
    text += QStringLiteral("\nabc");
    // The manuscript grid has 20 cells in a column and 20 columns a sheet: the 45 characters fill
    // columns 0 and 1 and end at cell 4 of column 2.
    const VerticalLayout layout(text, Style::Manuscript, VerticalLayout::ManuscriptGeometry());
    const std::vector<VerticalLayout::Placed> placed = layout.Characters();
    QCOMPARE(layout.PageCount(), 2);
    // 45 characters, 18 あ and abc; the 19 line breaks are not counted.
    QCOMPARE(placed.size(), size_t(45 + 18 + 3));
    QCOMPARE(placed[19].column, 0);
    QCOMPARE(placed[19].cell, 19.0);
    QCOMPARE(placed[20].column, 1);
    QCOMPARE(placed[20].cell, 0.0);
    QCOMPARE(placed[44].column, 2);
    QCOMPARE(placed[44].cell, 4.0);
    // The short lines fill columns 3 to 19, and the eighteenth starts the next sheet.
    QCOMPARE(placed[45].column, 3);
    QCOMPARE(placed[45 + 16].column, 19);
    // Columns 3 to 19 take 17 of the 18 short lines, so the eighteenth starts page 1, and abc
    // follows in the next column.
    QCOMPARE(placed[45 + 17].page, 1);
    QCOMPARE(placed[45 + 17].column, 0);
    // A page holds its own characters only.
    QCOMPARE(layout.Page(0).size(), size_t(45 + 17));
    QCOMPARE(layout.Page(1).size(), size_t(1 + 3));
    QCOMPARE(layout.Page(1).front().index, placed[45 + 17].index);
    QVERIFY(layout.Page(2).empty());
    // Half-width letters take a cell each on the grid, upright.
    for (int i = 0; i < 3; ++i) {
        // placed[63] to placed[65] are a, b and c: in the manuscript style they are neither set
        // across nor turned, unlike the Letter rows above.
        QCOMPARE(placed[size_t(63 + i)].cell, double(i));
        QCOMPARE(placed[size_t(63 + i)].turn, VerticalLayout::Turn::Upright);
    }
}

void tst_verticallayout::everyCharacterOnce_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("letter") << QStringLiteral("拝啓\n　新緑の候、ますますご清祥のこととお喜び申し上げます。\n「ありがとう」ーと\t12月3日 Qt6.\n敬具");
    // Covers \r\n, \r, \n and U+2029 as line breaks, the same set that is removed from the
    // expected text below.
    QTest::newRow("breaks of every kind") << QStringLiteral("a\r\nb\rc\nd\u2029e");
}

void tst_verticallayout::everyCharacterOnce()
{
    // Whatever the rules do, every character but the line breaks is placed once, in the order
    // of the text, and no column runs past its cells but for one hanging mark.
    QFETCH(QString, text);
    for (const Style style : {Style::Letter, Style::Manuscript}) {
        for (const int cells : {1, 2, 3, 7, 20}) {
            // Three columns a page, and cells as few as one, so the kinsoku rules often find no
            // legal break and pages fill quickly.
            const VerticalLayout layout(text, style, VerticalLayout::Geometry{cells, 3});
            QString placedText;
            int lastPage = 0, lastColumn = 0;
            for (const VerticalLayout::Placed &p : layout.Characters()) {
                placedText += text.mid(p.index, p.size);
                // Page never goes back, and within a page the column never goes back, so
                // characters come out in text order.
                QVERIFY(p.page > lastPage || (p.page == lastPage && p.column >= lastColumn));
                lastPage = p.page;
                lastColumn = p.column;
                // The small tolerance allows for half cells summed in double; a hanging mark must
                // sit exactly at the cell just past the last.
                QVERIFY(p.hanging ? p.cell == cells : p.cell + p.extent <= cells + 1e-9);
            }
            QString expected = text;
            // Only the breaks are removed, so tabs and spaces must be placed like any other
            // character.
            expected.remove(QRegularExpression(QStringLiteral("[\r\n\u2029]")));
            QCOMPARE(placedText, expected);
        }
    }
}

void tst_verticallayout::verticalForms()
{
    // Read from the toolkit's decompositions: the vertical forms of the marks and brackets.
    QCOMPARE(VerticalChars::VerticalForm(U'、'), char32_t(0xFE11));
    QCOMPARE(VerticalChars::VerticalForm(U'。'), char32_t(0xFE12));
    QCOMPARE(VerticalChars::VerticalForm(U'「'), char32_t(0xFE41));
    QCOMPARE(VerticalChars::VerticalForm(U'（'), char32_t(0xFE35));
    QCOMPARE(VerticalChars::VerticalForm(U'…'), char32_t(0xFE19));
    QCOMPARE(VerticalChars::VerticalForm(U'あ'), char32_t(0));
    QCOMPARE(VerticalChars::FromVerticalForm(0xFE41), char32_t(U'「'));
    // A character that is not a vertical form comes back unchanged from FromVerticalForm.
    QCOMPARE(VerticalChars::FromVerticalForm(U'あ'), char32_t(U'あ'));
}

// The layout works on text alone, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(tst_verticallayout)
#include "tst_verticallayout.moc"
