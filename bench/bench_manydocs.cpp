// Fifty documents of 65000 bytes (the Open limit) opened one after another into one frame.
// Target: the fiftieth opens as fast as the first; memory after fifty is reported.
// Each open is timed as LoadDocument plus the events it leaves behind (layout, paint), which is
// what the user waits for. A first round warms the caches; the medians come from the rounds after.

#include "bench/BenchData.h"
#include "bench/BenchFrame.h"

#include "encoding/Cp932Codec.h"
#include "document/FileCommands.h"
#include "document/frmNotePad.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kDocuments = 50;
constexpr qsizetype kBytes = 65000;

// Japanese lines with a number of their own, cut to exactly kBytes.
QByteArray DocumentBytes(int number)
{
    QByteArray bytes = EncodeCp932(QStringLiteral("文書 %1 番\r\n").arg(number)).bytes;
    const QByteArray line = EncodeCp932(QStringLiteral("吾輩は猫である。名前はまだ無い。ｶﾀｶﾅ ①Ⅱ㍉ abc 12345 ～\r\n")).bytes;
    while (bytes.size() + line.size() <= kBytes - 2)
        bytes += line;
    bytes += QByteArray(kBytes - 2 - bytes.size(), 'x');
    bytes += "\r\n";
    return bytes;
}

double ResidentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

void CloseAll(frmVeltrin &frame)
{
    for (frmNotePad *document : frame.OpenDocuments())
        document->CloseWithoutAsking();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void Result(const char *name, double value, const char *unit, const char *target, const QString &ratio,
            const char *verdict)
{
    std::printf("@result\t%s\t%.2f\t%s\t%s\t%s\t%s\n", name, value, unit, target, qPrintable(ratio), verdict);
    std::fflush(stdout);
}

} // namespace

class bench_manydocs : public QObject {
    Q_OBJECT

    BenchFrame m_bench;
    QStringList m_paths;

private slots:
    void initTestCase()
    {
        m_bench.start();
        for (int i = 1; i <= kDocuments; ++i)
            m_paths << m_bench.fixture->writeFile(QStringLiteral("doc%1.txt").arg(i, 2, 10, QLatin1Char('0')),
                                            DocumentBytes(i));
    }
    void cleanupTestCase()
    {
        m_bench.stop();
    }

    void openFifty()
    {
        frmVeltrin &frame = m_bench.frame();
        const int rounds = BenchRounds("KORVI_MANYDOCS_ROUNDS", 7);
        // times[i] holds the milliseconds of the (i+1)-th open over the counted rounds.
        std::vector<std::vector<double>> times(kDocuments);
        // Memory from the first round: later rounds reuse what the allocator kept from the first.
        double rssBefore = 0, rssAfter = 0;
        for (int round = 0; round <= rounds; ++round) {
            CloseAll(frame);
            if (round == 0)
                rssBefore = ResidentMiB();
            for (int i = 0; i < kDocuments; ++i) {
                QElapsedTimer timer;
                timer.start();
                frmNotePad *window = LoadDocument(frame, m_paths[i]);
                QCoreApplication::processEvents();
                const double ms = timer.nsecsElapsed() / 1e6;
                QVERIFY(window);
                if (round > 0)
                    times[static_cast<size_t>(i)].push_back(ms);
            }
            QCOMPARE(frame.OpenDocuments().size(), kDocuments);
            if (round == 0)
                rssAfter = ResidentMiB();
        }
        CloseAll(frame);

        const double first = Median(times[0]);
        std::printf("Opening %d documents of %lld bytes, median of %d rounds (ms per open):\n", kDocuments,
                    static_cast<long long>(kBytes), rounds);
        for (int i = 0; i < kDocuments; ++i)
            std::printf("%s%6.2f", i % 10 == 0 ? "\n  " : " ", Median(times[static_cast<size_t>(i)]));
        std::printf("\n");
        for (const int n : {1, 10, 25, 50}) {
            const double ms = Median(times[static_cast<size_t>(n - 1)]);
            const QString name = QStringLiteral("many documents: open no. %1").arg(n);
            const double ratio = ms / first;
            Result(qPrintable(name), ms, "ms", n == 50 ? "~ no. 1 (<=1.25x)" : "-",
                   QStringLiteral("%1x no. 1").arg(ratio, 0, 'f', 2), n == 50 ? (ratio <= 1.25 ? "ok" : "MISSED") : "-");
        }
        // A steadier view of the same target: every sample of opens 1-5 against those of 46-50.
        std::vector<double> early, late;
        for (int i = 0; i < 5; ++i) {
            early.insert(early.end(), times[static_cast<size_t>(i)].begin(), times[static_cast<size_t>(i)].end());
            late.insert(late.end(), times[static_cast<size_t>(kDocuments - 5 + i)].begin(),
                        times[static_cast<size_t>(kDocuments - 5 + i)].end());
        }
        const double slope = Median(late) / Median(early);
        Result("many documents: opens 46-50", Median(late), "ms", "~ opens 1-5 (<=1.25x)",
               QStringLiteral("%1x opens 1-5").arg(slope, 0, 'f', 2), slope <= 1.25 ? "ok" : "MISSED");
        Result("many documents: RSS after 50", rssAfter, "MiB", "-", QStringLiteral("-"), "-");
        Result("many documents: RSS per document", (rssAfter - rssBefore) / kDocuments, "MiB", "-",
               QStringLiteral("-"), "-");
    }
};

QTEST_MAIN(bench_manydocs)
#include "bench_manydocs.moc"
