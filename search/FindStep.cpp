#include "search/FindStep.h"

#include <QChar>

QString FoldCase(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    const char16_t *in = text.utf16();
    char16_t *dst = reinterpret_cast<char16_t *>(out.data());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i];
        if (c < 0x80) {
            dst[i] = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(in[i + 1])) {
            const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(c, in[i + 1]));
            // A fold that left the supplementary planes would change the length: keep the original.
            if (QChar::requiresSurrogates(folded)) {
                dst[i] = QChar::highSurrogate(folded);
                dst[i + 1] = QChar::lowSurrogate(folded);
            } else {
                dst[i] = c;
                dst[i + 1] = in[i + 1];
            }
            ++i;
        } else {
            const char32_t folded = QChar::toCaseFolded(char32_t(c));
            dst[i] = QChar::requiresSurrogates(folded) ? c : char16_t(folded);
        }
    }
    return out;
}

qsizetype ScanDown(QStringView subject, QStringView pattern, qsizetype start)
{
    if (pattern.isEmpty() || start < 0 || start + pattern.size() > subject.size())
        return 0;
    return subject.indexOf(pattern, start, Qt::CaseSensitive) + 1;
}

qsizetype ScanUp(QStringView subject, QStringView pattern, qsizetype start)
{
    // The last candidate is the 1-based position start - 1, the 0-based index start - 2. Below
    // that there is nothing to try (and a negative index would count from the end in Qt).
    const qsizetype from = start - 2;
    if (pattern.isEmpty() || from < 0 || pattern.size() > subject.size())
        return 0;
    return subject.lastIndexOf(pattern, from, Qt::CaseSensitive) + 1;
}

std::optional<qsizetype> FindStep(QStringView subject, qsizetype selStart, const SearchSettings &settings,
                                  const QString *foldedSubject)
{
    // Right after a find the selection starts at the match: move on by one, so that an
    // occurrence overlapping the previous one is found next.
    const qsizetype step = (selStart == settings.LastFoundStart && !settings.FindRestart) ? 1 : 0;
    const qsizetype start = selStart + step;

    qsizetype found = 0;
    if (settings.FindMatchCase != 0) {
        found = settings.FindDirection == 1 ? ScanDown(subject, settings.FindText, start)
                                            : ScanUp(subject, settings.FindText, start);
    } else {
        const QString pattern = FoldCase(settings.FindText);
        QString ownFold;
        if (!foldedSubject) {
            ownFold = FoldCase(subject);
            foldedSubject = &ownFold;
        }
        found = settings.FindDirection == 1 ? ScanDown(*foldedSubject, pattern, start)
                                            : ScanUp(*foldedSubject, pattern, start);
    }
    if (found == 0)
        return std::nullopt;
    return found - 1;
}
