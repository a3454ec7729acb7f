// A key typed into a shown document, with the status bar shown and without it, at 65,000 bytes
// and at 20 MB. The two are measured in turns, a run of keys each, and compared as a ratio:
// showing the caret's line and column must not make typing slower. Likewise the writing aids:
// 記号を表示 on and the character count shown, against both off, the bar shown either way.

#include "support/FrameFixture.h"

#include "bench/BenchData.h"
#include "document/FileCommands.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "options/ViewOptions.h"
#include "statusbar/DocumentStatusBar.h"
#include "statusbar/StatusLabel.h"

#include <QCoreApplication>
#include <cstdio>
#include <QTemporaryDir>
#include <QTest>
#include <ctime>
#include <functional>

class bench_statusbar : public QObject {
    Q_OBJECT

    QTemporaryDir m_settingsDir;
    QTemporaryDir m_files;

    // Processor time of this thread, in nanoseconds: the key, the bar and their repaints all run
    // here, and unlike the clock on the wall it does not count what other programs do meanwhile.
    static qint64 threadTime()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<qint64>(t.tv_sec) * 1000000000 + t.tv_nsec;
    }

    // Microseconds per key, for a run of keys typed in the middle of the text.
    static double typeKeys(TextArea *area, int keys)
    {
        const qint64 start = threadTime();
        for (int i = 0; i < keys; ++i) {
            QTest::keyClick(area, Qt::Key_A);
            // The repaint of the text and of the bar that the key asked for.
            QCoreApplication::processEvents();
        }
        return static_cast<double>(threadTime() - start) / 1000.0 / keys;
    }

    // The same, a key and Backspace in turn, so that the line stays as long however many run.
    static double typeAndTakeBack(TextArea *area, int keys)
    {
        const qint64 start = threadTime();
        for (int i = 0; i < keys; ++i) {
            QTest::keyClick(area, i % 2 ? Qt::Key_Backspace : Qt::Key_A);
            QCoreApplication::processEvents();
        }
        return static_cast<double>(threadTime() - start) / 1000.0 / keys;
    }

    // A key's time with a setting on against off, the two in turns, a run of keys each, in a
    // document of the given size with the caret in its middle; prints the row, held to limit.
    // set(on) switches the setting; type(area) types a run and gives the time per key.
    static void compare(qsizetype size, int rounds, const std::function<void(frmVeltrin &, bool)> &set,
                        double (*type)(TextArea *, int), const char *row, double limit, const char *what)
    {
        FrameFixture fixture;
        frmVeltrin &frame = fixture.start();
        const QString path = fixture.writeFile(QStringLiteral("Large.txt"), Cp932Text(size));
        frmNotePad *doc = LoadDocument(frame, path);
        QVERIFY(doc);
        TextArea *area = doc->Text1;
        area->setSelStart(area->TextLength() / 2);
        area->setFocus();
        type(area, 20); // warm up
        std::vector<double> off;
        std::vector<double> on;
        // Which of the two goes first alternates, so that neither meets a longer line (or a
        // warmer cache) more often.
        for (int round = 0; round < rounds; ++round) {
            for (const bool setting : {round % 2 == 1, round % 2 == 0}) {
                set(frame, setting);
                QCoreApplication::processEvents();
                (setting ? on : off).push_back(type(area, 20));
            }
        }
        const double without = Median(off);
        const double with = Median(on);
        const double ratio = with / without;
        const QByteArray tag = QTest::currentDataTag();
        qInfo("%s: %.1f us per key without %s, %.1f us with", tag.constData(), without, what, with);
        // Rows of their own: the time with, held to the time without (noise allowed).
        std::printf("@result\tbench_statusbar::%s/%s\t%.1f\tus\t<= %.2fx without (%.1f us)\t%.2fx\t%s\n", row,
                    tag.constData(), with, limit, without, ratio, ratio <= limit ? "ok" : "MISSED");
        std::fflush(stdout);
        set(frame, false);
        doc->CloseWithoutAsking();
    }

private slots:
    void initTestCase() { UseSettingsFolder(m_settingsDir.path()); }

    void typeWithStatusBar_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::newRow("65000 bytes") << qsizetype(65000);
        QTest::newRow("20 MB") << qsizetype(20 * 1024 * 1024);
    }
    void typeWithStatusBar()
    {
        QFETCH(qsizetype, size);
        compare(
            size, 30, [](frmVeltrin &frame, bool on) { frame.Options().SetStatusBar(on); }, typeKeys,
            "keyWithStatusBar", 1.15, "the status bar");
    }

    void typeWithAids_data() { typeWithStatusBar_data(); }
    void typeWithAids()
    {
        QFETCH(qsizetype, size);
        // The difference sought is a few per cent: many short runs, so that the medians hold
        // still, on a line that stays as long.
        compare(
            size, 120,
            [](frmVeltrin &frame, bool on) {
                frame.Options().SetStatusBar(true);
                frame.Options().SetMarks(on);
                // The count's field taken off the bar: the bar as it was before the count came.
                frame.StatusBar()->Count->setVisible(on);
            },
            typeAndTakeBack, "keyWithMarksAndCount", 1.05, "marks and the count");
    }
};

QTEST_MAIN(bench_statusbar)
#include "bench_statusbar.moc"
