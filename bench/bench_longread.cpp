// A key typed into a shown document while another document's file is being read, against the
// same keys with no read. The read is of a file on a mount that answers slowly (64 KiB every
// 40 ms, support/stallfs.py, root only): the worker thread waits in the kernel, the progress
// window is up with its bar moving, and the window must answer as if nothing were read. The two
// are measured in turns, a run of keys each, as processor time of the window's thread (the key,
// its repaint, and whatever the wait adds: the bar, the timers), and compared as a ratio.

#include "support/FrameFixture.h"
#include "support/ProgressWindow.h"
#include "support/StallMount.h"

#include "bench/BenchData.h"
#include "bench/BenchFrame.h"
#include "longwork/LongWork.h"
#include "document/FileCommands.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

// Lines of 11 bytes: 4 MB, far more than a run of keys takes to type at 64 KiB per 40 ms.
constexpr int kSlowLines = 400000;

qint64 threadTime()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<qint64>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Microseconds of this thread per key, and of the wall clock, for a run of keys.
struct Run {
    double cpu = 0;
    double wall = 0;
};
Run typeKeys(TextArea *area, int keys)
{
    QElapsedTimer wall;
    wall.start();
    const qint64 start = threadTime();
    for (int i = 0; i < keys; ++i) {
        QTest::keyClick(area, Qt::Key_A);
        // The repaint the key asked for, and whatever else is due: the progress bar, its timers.
        QCoreApplication::processEvents();
    }
    return {static_cast<double>(threadTime() - start) / 1000.0 / keys, static_cast<double>(wall.nsecsElapsed()) / 1000.0 / keys};
}

} // namespace

class bench_longread : public QObject {
    Q_OBJECT

    QTemporaryDir m_settingsDir;
    std::unique_ptr<StallMount> m_mount;

private slots:
    void initTestCase()
    {
        UseSettingsFolder(m_settingsDir.path());
        m_mount = std::make_unique<StallMount>(kSlowLines, 40);
        const QString why = m_mount->Start();
        if (!why.isEmpty()) {
            m_mount.reset();
            QSKIP(qPrintable(why));
        }
    }
    void cleanupTestCase() { m_mount.reset(); }

    void typeWhileReading()
    {
        FrameFixture fixture;
        frmVeltrin &frame = fixture.start();
        const QString path = fixture.writeFile(QStringLiteral("memo.txt"), Cp932Text(65000));
        frmNotePad *doc = LoadDocument(frame, path);
        QVERIFY(doc);
        TextArea *area = doc->Text1;
        area->setSelStart(area->TextLength() / 2);
        typeKeys(area, 20); // warm up
        std::vector<double> alone, reading, aloneWall, readingWall;
        const int rounds = BenchRounds("LONGREAD_ROUNDS", 15);
        for (int round = 0; round < rounds; ++round) {
            // Which of the two goes first alternates: the line typed into grows.
            for (const bool withRead : {round % 2 == 1, round % 2 == 0}) {
                if (!withRead) {
                    const Run run = typeKeys(area, 40);
                    alone.push_back(run.cpu);
                    aloneWall.push_back(run.wall);
                    continue;
                }
                // The keys go in while the read waits, its window up; then ｷｬﾝｾﾙ.
                bool typed = false;
                auto *poll = new QTimer;
                connect(poll, &QTimer::timeout, poll, [&, poll] {
                    if (!shownProgress())
                        return;
                    poll->stop();
                    poll->deleteLater();
                    const Run run = typeKeys(area, 40);
                    reading.push_back(run.cpu);
                    readingWall.push_back(run.wall);
                    typed = true;
                    fixture.desktop->Work().CancelAll();
                });
                poll->start(10);
                frame.OpenFiles({m_mount->Slow()});
                QVERIFY2(typed, "the read ended before the keys were typed");
            }
        }
        const double without = Median(alone), with = Median(reading);
        const double ratio = with / without;
        const auto [aloneLo, aloneHi] = std::minmax_element(alone.begin(), alone.end());
        const auto [readLo, readHi] = std::minmax_element(reading.begin(), reading.end());
        qInfo("%d rounds of 40 keys: %.1f us per key alone (rounds %.1f..%.1f), %.1f us while a read runs (%.1f..%.1f); "
              "wall clock %.1f / %.1f us",
              rounds, without, *aloneLo, *aloneHi, with, *readLo, *readHi, Median(aloneWall), Median(readingWall));
        std::printf("@result\tbench_longread::keyWhileReading/65000 bytes\t%.1f\tus\t<=1.10x without (%.1f us)\t%.2fx\t%s\n", with,
                    without, ratio, ratio <= 1.10 ? "ok" : "MISSED");
        std::fflush(stdout);
        doc->CloseWithoutAsking();
    }
};

QTEST_MAIN(bench_longread)
#include "bench_longread.moc"
