#pragma once

#include <QObject>
#include <QString>
#include <QStringView>

#include <vector>

class QTextDocument;

// The length of a text in manuscript sheets (原稿用紙) of 20 lines of 20 cells: each line of the
// text starts a new line of cells, each character takes a cell, and a 、 or 。 that would start
// a line hangs on the line before instead. A last empty line (after the last break) takes none.
namespace ManuscriptPaper {

constexpr int kCells = 20;
constexpr int kLinesPerSheet = 20;

// The lines of cells one line of the text (without its break) takes; an empty line takes one.
int LinesOf(QStringView line);
// The lines of cells a whole text takes (breaks CR LF, LF, CR or U+2029), counted afresh.
qint64 LinesOfText(QStringView text);
// "原稿用紙 2 枚 12 行": full sheets and the lines beyond them.
QString Text(qint64 lines);

} // namespace ManuscriptPaper

// Keeps the manuscript lines of a document's text up to date from each change of it: only the
// lines a change touches are counted again, so a key costs the same however long the text is.
// One is made for a document the first time it is asked for, and lives as long as the document.
class ManuscriptCounter : public QObject {
    Q_OBJECT
public:
    static ManuscriptCounter *Of(QTextDocument *document);

    qint64 Lines() const;
    // How often the whole text has been counted: once when made, and again only when a change
    // could not be followed line by line.
    int WholeCounts() const { return m_wholeCounts; }

private:
    explicit ManuscriptCounter(QTextDocument *document);
    void onContentsChange(int position, int removed, int added);
    void countAll();

    QTextDocument *m_document;
    std::vector<int> m_lines; // manuscript lines of each block
    qint64 m_total = 0;
    int m_wholeCounts = 0;
};
