/*
 * Turns break kinds into text and rewrites the breaks of a text. WithBreaks walks the text once
 * and writes the chosen break for each CR LF, lone CR or LF, and for U+2029 when asked; the
 * clipboard and last-line helpers build on it and on Text.
 */
#include "text/LineBreak.h"

namespace LineBreaks {

QString Text(LineBreak kind)
{
    QString out;
    Append(out, kind);
    return out;
}

QString WithBreaks(QStringView text, LineBreak kind, bool paragraphSeparators)
{
    const QString to = Text(kind);
    QString out;
    out.reserve(text.size() + text.size() / 16);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || (paragraphSeparators && c == QChar(QChar::ParagraphSeparator))) {
            // A CR followed by LF is one break, so skipping the LF keeps "a\r\nb" from getting two
            // breaks.
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            out += to;
        } else {
            out += c;
        }
    }
    return out;
}

QString ToClipboard(const QString &text)
{
    if (!text.contains(QLatin1Char('\r')))
        return text;
    // CR LF is replaced before lone CRs, so its CR does not become a second LF: "a\r\nb" gives
    // "a\nb", not "a\n\nb".
    return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

QString FromClipboard(QStringView text)
{
    return WithBreaks(text, LineBreak::CrLf, true);
}

QString AfterLastLine(QStringView text, LineBreak kind)
{
    if (text.isEmpty() || text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        return QString();
    return Text(kind);
}

} // namespace LineBreaks
