#pragma once

// Reads back what a printed PDF holds, through poppler's pdfinfo and pdftotext.

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QList>
#include <optional>

struct PdfFacts {
    int pages = 0;
    double widthPt = 0;  // of the first page
    double heightPt = 0;
};

inline bool PopplerAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()
           && !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

inline std::optional<QString> RunTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

inline std::optional<PdfFacts> ReadPdfFacts(const QString &path)
{
    const std::optional<QString> info = RunTool(QStringLiteral("pdfinfo"), {path});
    if (!info)
        return std::nullopt;
    const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"),
                                                             QRegularExpression::MultilineOption).match(*info);
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("^Page size:\\s+([0-9.]+) x ([0-9.]+) pts"),
                           QRegularExpression::MultilineOption).match(*info);
    if (!pages.hasMatch() || !size.hasMatch())
        return std::nullopt;
    return PdfFacts{pages.captured(1).toInt(), size.captured(1).toDouble(), size.captured(2).toDouble()};
}

// The text of pages first..last (1-based; 0 for the whole file), UTF-8 decoded.
inline QString ReadPdfText(const QString &path, int first = 0, int last = 0)
{
    QStringList arguments{QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    if (first > 0)
        arguments << QStringLiteral("-f") << QString::number(first) << QStringLiteral("-l") << QString::number(last);
    arguments << path << QStringLiteral("-");
    return RunTool(QStringLiteral("pdftotext"), arguments).value_or(QString());
}

// A word of a page and its box, in points from the top left (pdftotext -bbox).
struct PdfWord {
    QString text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

inline QList<PdfWord> ReadPdfWords(const QString &path, int page)
{
    const std::optional<QString> html = RunTool(QStringLiteral("pdftotext"),
        {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("-f"), QString::number(page),
         QStringLiteral("-l"), QString::number(page), path, QStringLiteral("-")});
    QList<PdfWord> words;
    if (!html)
        return words;
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    for (QRegularExpressionMatchIterator it = word.globalMatch(*html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        words << PdfWord{match.captured(5), match.captured(1).toDouble(), match.captured(2).toDouble(),
                         match.captured(3).toDouble(), match.captured(4).toDouble()};
    }
    return words;
}

// The Kangxi radicals, CJK radical supplements and compatibility ideographs in printed that text
// does not hold: a PDF whose glyph-to-character table names them copies and searches wrongly.
inline QString StrayRadicals(const QString &printed, const QString &text)
{
    QString stray;
    const QList<uint> held = text.toUcs4();
    for (uint c : printed.toUcs4()) {
        if (((c >= 0x2e80 && c <= 0x2fdf) || (c >= 0xf900 && c <= 0xfaff)) && !held.contains(c)) {
            const char32_t code = c;
            stray += QString::fromUcs4(&code, 1);
        }
    }
    return stray;
}

// JIS B5 upright: 182 x 257 mm is 515.9 x 728.5 pt.
constexpr double kJisB5WidthPt = 182.0 / 25.4 * 72.0;
constexpr double kJisB5HeightPt = 257.0 / 25.4 * 72.0;
