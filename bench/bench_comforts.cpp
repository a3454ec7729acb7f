// A key typed into a shown document at 20 MB with line numbers, the current line and auto indent
// on, against all three off. The two are measured in turns, many short runs each, and compared
// as a ratio of medians in the same run: the margin and the faint line paint only what is shown,
// so typing must stay as fast (at most 1.05 times).

#include "support/FrameFixture.h"

#include "bench/BenchData.h"
#include "document/FileCommands.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "options/ViewOptions.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <ctime>

class bench_comforts : public QObject {
    Q_OBJECT

    QTemporaryDir m_settingsDir;

    // Processor time of this thread, in nanoseconds: the key and its repaints run here.
    static qint64 threadTime()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<qint64>(t.tv_sec) * 1000000000 + t.tv_nsec;
    }

    // Microseconds per key: a key and Backspace in turn, so the line stays as long.
    static double typeAndTakeBack(TextArea *area, int keys)
    {
        const qint64 start = threadTime();
        for (int i = 0; i < keys; ++i) {
            QTest::keyClick(area, i % 2 ? Qt::Key_Backspace : Qt::Key_A);
            QCoreApplication::processEvents();
        }
        return static_cast<double>(threadTime() - start) / 1000.0 / keys;
    }

    static void choose(frmVeltrin &frame, bool on)
    {
        frame.Options().SetLineNumbers(on);
        frame.Options().SetCurrentLine(on);
        frame.Options().SetAutoIndent(on);
    }

private slots:
    void initTestCase() { UseSettingsFolder(m_settingsDir.path()); }

    void typeWithComforts()
    {
        const double limit = 1.05;
        FrameFixture fixture;
        frmVeltrin &frame = fixture.start();
        const QString path = fixture.writeFile(QStringLiteral("Large.txt"), Cp932Text(20 * 1024 * 1024));
        frmNotePad *doc = LoadDocument(frame, path);
        QVERIFY(doc);
        TextArea *area = doc->Text1;
        area->setSelStart(area->TextLength() / 2);
        area->setFocus();
        typeAndTakeBack(area, 20); // warm up
        std::vector<double> off;
        std::vector<double> on;
        // Which goes first alternates, so neither meets a warmer cache more often.
        for (int round = 0; round < 120; ++round) {
            for (const bool setting : {round % 2 == 1, round % 2 == 0}) {
                choose(frame, setting);
                QCoreApplication::processEvents();
                (setting ? on : off).push_back(typeAndTakeBack(area, 20));
            }
        }
        const double without = Median(off);
        const double with = Median(on);
        const double ratio = with / without;
        qInfo("%.1f us per key with the comforts off, %.1f us on", without, with);
        std::printf("@result\tbench_comforts::keyWithComforts/20 MB\t%.1f\tus\t<= %.2fx off (%.1f us)\t%.2fx\t%s\n", with,
                    limit, without, ratio, ratio <= limit ? "ok" : "MISSED");
        std::fflush(stdout);
        choose(frame, false);
        doc->CloseWithoutAsking();
    }
};

QTEST_MAIN(bench_comforts)
#include "bench_comforts.moc"
