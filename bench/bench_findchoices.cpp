// One search step over a 20 MB text whose only match lies at its far end, with each search
// choice, against plain F3 ignoring case; and a regular expression against a bare scan of the
// same QString with QRegularExpression. Ratios are measured in the same run: the targets are
// at most 1.5x plain ignoring case for each choice, at most 1.2x the bare scan for regex.

#include "BenchData.h"
#include "search/SearchMatch.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>

#include <cstdio>
#include <vector>

namespace {

// Repeats the line only while one more whole copy still fits in size, then appends "Needle", so
// the text's single match of "needle" sits at its very end and every step scans it all.
QString LargeText(qsizetype size)
{
    const QString line = QStringLiteral("吾輩は猫である。名前はまだ無い。ｶﾀｶﾅ Straße ABC abc 12345 ～\r\n");
    QString text;
    text.reserve(size);
    while (text.size() + line.size() <= size)
        text += line;
    return text + QStringLiteral("Needle");
}

// Prints one tab-separated "@result" row: name, value, unit, target, ratio, then "ok" or "MISSED".
// It is flushed at once so each row is out before the next timing begins.
void Result(const QString &name, double value, const char *unit, const QString &target, const QString &ratio, bool ok)
{
    std::printf("@result\t%s\t%.1f\t%s\t%s\t%s\t%s\n", qPrintable(name), value, unit, qPrintable(target), qPrintable(ratio),
                ok ? "ok" : "MISSED");
    std::fflush(stdout);
}

// Runs f five times, each timed in nanoseconds, and returns the median in milliseconds. With five
// runs that is the third value when sorted, so one slow outlier does not move it.
template <typename F>
double MedianMs(F &&f)
{
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return Median(times);
}

} // namespace

class bench_findchoices : public QObject {
    Q_OBJECT

    QString m_text;

    // Times one step from position 0. QVERIFY inside the lambda returns only from the lambda, so a
    // missed match is recorded as a failure while the remaining runs still go on.
    double step(const SearchSettings &settings)
    {
        return MedianMs([&] {
            const SearchOutcome out = SearchStep(m_text, 0, settings);
            QVERIFY(out.match);
        });
    }

private slots:
    void initTestCase() { m_text = LargeText(20 * 1024 * 1024); }

    void eachChoiceAgainstPlainF3()
    {
        SearchSettings plain;
        plain.FindText = QStringLiteral("needle");
        plain.FindRestart = true;
        // The reference that every row's ratio below is divided by.
        const double base = step(plain);
        Result(QStringLiteral("F3 at 20 MB ignoring case"), base, "ms", QStringLiteral("reference"), QStringLiteral("1.00"), true);
        struct Row {
            const char *name;
            bool regex, width, kana;
        };
        for (const Row &row : {Row{"wrap-around", false, false, false}, Row{"width", false, true, false},
                               Row{"kana", false, false, true}, Row{"width and kana", false, true, true},
                               Row{"regex", true, false, false}, Row{"all choices", true, true, true}}) {
            // Each row starts from plain, keeping its search text and FindRestart. Wrap is set for
            // every row, including those named after other choices.
            SearchSettings s = plain;
            s.Wrap = true;
            s.Regex = row.regex;
            s.IgnoreWidth = row.width;
            s.IgnoreKana = row.kana;
            const double ms = step(s);
            // For example, 12.0 ms against a 10.0 ms base gives 1.20, which is within 1.5.
            const double ratio = ms / base;
            Result(QStringLiteral("F3 at 20 MB, %1").arg(QLatin1String(row.name)), ms, "ms", QStringLiteral("<= 1.5x plain"),
                   QString::number(ratio, 'f', 2), ratio <= 1.5);
        }
    }

    void regexAgainstBareScan()
    {
        // The same pattern as the step's, which matches "Needle" only at the text's end, so both
        // sides scan the whole QString.
        const QRegularExpression bare(QStringLiteral("Need+le"),
                                      QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::MultilineOption);
        const double base = MedianMs([&] { QVERIFY(bare.match(m_text).hasMatch()); });
        SearchSettings s;
        s.FindText = QStringLiteral("Need+le");
        s.FindMatchCase = 1;
        s.Regex = true;
        s.FindRestart = true;
        const double ms = step(s);
        const double ratio = ms / base;
        Result(QStringLiteral("regex F3 at 20 MB"), ms, "ms", QStringLiteral("<= 1.2x bare QRegularExpression"),
               QString::number(ratio, 'f', 2), ratio <= 1.2);
    }
};

// No window is made here: only QString and SearchStep are timed.
QTEST_GUILESS_MAIN(bench_findchoices)
#include "bench_findchoices.moc"
