// Loading a 20 MB code page 932 file, which a recent-files entry may load, beside its floor: a
// bare QPlainTextEdit with the text box's settings, font and size, shown and given the same text
// with its own setPlainText. Reading and decoding the file are not in the floor: they are ours.
// Target: under 1 s; where the floor itself takes 1 s or longer (a slow machine), within 1.15x
// of the floor.
// And the same file named on the command line (or dropped, or handed over by a second start)
// beside the recent entry's load: it costs no more (target: within 1.10x, the machine's drift).
//
// The two are timed in turns, several rounds, the order swapped every round, and each side's
// median is taken: on a shared machine the speed drifts by a quarter within seconds, so two
// single loads timed apart compare the machine's moments more than the two loads. Each side
// also closes what it loaded inside its time, and one load of each goes before the rounds.

#include "bench/BenchData.h"
#include "bench/BenchFrame.h"

#include "document/FileCommands.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <cstdio>
#include <vector>

class bench_largeload : public QObject {
    Q_OBJECT

    BenchFrame m_bench;
    QString m_path;

private slots:
    void initTestCase()
    {
        m_bench.start();
        m_path = m_bench.fixture->writeFile(QStringLiteral("large.txt"), Cp932Text(20 * 1024 * 1024));
    }
    void cleanupTestCase()
    {
        m_bench.stop();
    }

    void loadAgainstFloor()
    {
        frmVeltrin &frame = m_bench.frame();
        const int rounds = BenchRounds("KORVI_LARGELOAD_ROUNDS", 7);
        QFont font;
        QSize size;
        QString text;
        auto ours = [&] {
            frmNotePad *window = LoadDocument(frame, m_path);
            QVERIFY(window);
            if (text.isEmpty()) {
                font = window->Text1->font();
                size = window->Text1->size();
                text = window->Text1->Text();
            }
            window->CloseWithoutAsking();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
        auto floor = [&] {
            LoadIntoBareBox(font, size, text);
        };
        auto timed = [](const auto &load) {
            QElapsedTimer timer;
            timer.start();
            load();
            return timer.nsecsElapsed() / 1e6;
        };
        ours();
        floor();
        std::vector<double> oursMs, floorMs;
        std::printf("Loading 20 MB, ours and the floor in turns (ms):\n");
        for (int round = 0; round < rounds; ++round) {
            double o = 0, f = 0;
            if (round % 2 == 0) {
                o = timed(ours);
                f = timed(floor);
            } else {
                f = timed(floor);
                o = timed(ours);
            }
            oursMs.push_back(o);
            floorMs.push_back(f);
            std::printf("  round %d: ours %7.1f  floor %7.1f  (%.2fx)\n", round + 1, o, f, o / f);
        }
        const double o = Median(oursMs);
        const double f = Median(floorMs);
        const bool ok = o < 1000 || (f >= 1000 && o <= 1.15 * f);
        std::printf("@result\tbench_largeload::load/20 MB\t%.1f\tms\t< 1000 ms, or <= 1.15x floor (%.0f ms) if the floor is over"
                    "\t%.2fx limit, %.2fx floor\t%s\n",
                    o, f, o / 1000, o / f, ok ? "ok" : "MISSED");
        std::printf("@result\tbench_largeload::loadFloor/20 MB\t%.1f\tms\t-\t-\t-\n", f);
        std::fflush(stdout);
    }

    void commandLineAgainstRecentEntry()
    {
        frmVeltrin &frame = m_bench.frame();
        const int rounds = BenchRounds("KORVI_LARGELOAD_ROUNDS", 7);
        auto closeActive = [this, &frame] {
            frmNotePad *window = frame.ActiveDocument();
            QVERIFY(window && window->FilePath() == m_path);
            window->CloseWithoutAsking();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
        auto given = [&] {
            OpenGivenFile(frame, m_path);
            closeActive();
        };
        auto recent = [&] {
            OpenRecentFile(frame, m_path, false);
            closeActive();
        };
        auto timed = [](const auto &load) {
            QElapsedTimer timer;
            timer.start();
            load();
            return timer.nsecsElapsed() / 1e6;
        };
        given();
        recent();
        std::vector<double> givenMs, recentMs;
        std::printf("Loading 20 MB, named on the command line and from a recent entry in turns (ms):\n");
        for (int round = 0; round < rounds; ++round) {
            double g = 0, r = 0;
            if (round % 2 == 0) {
                g = timed(given);
                r = timed(recent);
            } else {
                r = timed(recent);
                g = timed(given);
            }
            givenMs.push_back(g);
            recentMs.push_back(r);
            std::printf("  round %d: command line %7.1f  recent entry %7.1f  (%.2fx)\n", round + 1, g, r, g / r);
        }
        const double g = Median(givenMs);
        const double r = Median(recentMs);
        std::printf("@result\tbench_largeload::commandLine/20 MB\t%.1f\tms\t<= 1.10x recent entry (%.0f ms)\t%.2fx recent entry\t%s\n",
                    g, r, g / r, g <= 1.10 * r ? "ok" : "MISSED");
        std::fflush(stdout);
    }
};

QTEST_MAIN(bench_largeload)
#include "bench_largeload.moc"
