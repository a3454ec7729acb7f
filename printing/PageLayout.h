#pragma once

#include <QFont>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QString>

#include <optional>

class QPrinter;
class WorkProgress;

// The paper a text is printed on. The default is what the print command has always used:
// Japanese B5, 182 x 257 mm (ISO B5 is smaller), upright, 15 mm all round.
struct Paper {
    QPageSize size = QPageSize(QPageSize::JisB5);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF marginsMm = QMarginsF(15, 15, 15, 15);
};

// What the top and the foot of every page show, when the user asks for it: the document's name
// and the date at the top, "page / pages" at the foot, in a smaller size of the text's font. The
// text's area on the page gives them room.
struct PageHeading {
    QString title; // the file name, or the window's title for a new document
    QString date;  // as it is to be shown
};

// A text laid out on pages of a paper in a font, measured as the printer measures it: long
// lines wrap, and a new page starts where the text runs past one. A line break follows the text.
class PageLayout {
public:
    PageLayout(QString text, QFont font, Paper paper = Paper(), std::optional<PageHeading> heading = {});

    const Paper &PaperUsed() const { return m_paper; }
    const QString &Text() const { return m_text; }
    const QFont &TextFont() const { return m_font; }
    // Every character the pages show: the text, and the heading and page numbers when asked for.
    QString DrawnText() const;

    // Gives the printer this paper and the document's name.
    void ApplyTo(QPrinter &printer) const;
    // Lays the text out on the paper the printer holds now and draws every page on it. Empty on
    // success, otherwise why nothing (or not everything) reached the printer. progress, when
    // given, hears of each page drawn, and a cancel there stops the drawing between two pages
    // (the result then says so).
    std::optional<QString> Draw(QPrinter &printer, WorkProgress *progress = nullptr) const;
    // Both: the pages on this paper.
    std::optional<QString> Print(QPrinter &printer, WorkProgress *progress = nullptr) const;
    // Whether a result of Draw or Print means the user cancelled; that result.
    static bool IsCancel(const std::optional<QString> &result);
    static QString Cancelled();

private:
    QString m_text;
    QFont m_font;
    Paper m_paper;
    std::optional<PageHeading> m_heading;
};
