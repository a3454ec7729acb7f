#pragma once

#include <QFont>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QString>

#include <optional>

class QPrinter;

// The paper a text is printed on. The default is what the print command has always used:
// Japanese B5, 182 x 257 mm (ISO B5 is smaller), upright, 15 mm all round.
struct Paper {
    QPageSize size = QPageSize(QPageSize::JisB5);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF marginsMm = QMarginsF(15, 15, 15, 15);
};

// A text laid out on pages of a paper in a font, measured as the printer measures it: long
// lines wrap, and a new page starts where the text runs past one. A line break follows the text.
class PageLayout {
public:
    PageLayout(QString text, QFont font, Paper paper = Paper());

    const Paper &PaperUsed() const { return m_paper; }

    // Gives the printer this paper and the document's name.
    void ApplyTo(QPrinter &printer) const;
    // Lays the text out on the paper the printer holds now and draws every page on it. Empty on
    // success, otherwise why nothing (or not everything) reached the printer.
    std::optional<QString> Draw(QPrinter &printer) const;
    // Both: the pages on this paper.
    std::optional<QString> Print(QPrinter &printer) const;

private:
    QString m_text;
    QFont m_font;
    Paper m_paper;
};
