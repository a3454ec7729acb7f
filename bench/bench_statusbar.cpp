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
        FrameFixture fixture;
        frmVeltrin &frame = fixture.start();
        const QString path = fixture.writeFile(QStringLiteral("Large.txt"), Cp932Text(size));
        frmNotePad *doc = LoadDocument(frame, path);
        QVERIFY(doc);
        TextArea *area = doc->Text1;
        area->setSelStart(area->TextLength() / 2);
        area->setFocus();
        typeKeys(area, 20); // warm up
        std::vector<double> hidden;
        std::vector<double> shown;
        // The line typed into grows with every run, and a longer line costs more to lay out: which
        // of the two goes first alternates, so that neither meets the longer line more often.
        for (int round = 0; round < 30; ++round) {
            for (const bool withBar : {round % 2 == 1, round % 2 == 0}) {
                frame.Options().SetStatusBar(withBar);
                QCoreApplication::processEvents();
                if (withBar)
                    shown.push_back(typeKeys(area, 20));
                else
                    hidden.push_back(typeKeys(area, 20));
            }
        }
        const double without = Median(hidden);
        const double with = Median(shown);
        const double ratio = with / without;
        const QByteArray tag = QTest::currentDataTag();
        qInfo("%s: %.1f us per key without the status bar, %.1f us with it", tag.constData(), without, with);
        // Rows of their own: the time with the bar, held to the time without it (noise allowed).
        std::printf("@result\tbench_statusbar::keyWithStatusBar/%s\t%.1f\tus\t< 1.15x without (%.1f us)\t%.2fx\t%s\n",
                    tag.constData(), with, without, ratio, ratio < 1.15 ? "ok" : "MISSED");
        std::fflush(stdout);
        frame.Options().SetStatusBar(false);
        doc->CloseWithoutAsking();
    }

    void typeWithAids_data() { typeWithStatusBar_data(); }
    void typeWithAids()
    {
        QFETCH(qsizetype, size);
        FrameFixture fixture;
        frmVeltrin &frame = fixture.start();
        const QString path = fixture.writeFile(QStringLiteral("Large.txt"), Cp932Text(size));
        frmNotePad *doc = LoadDocument(frame, path);
        QVERIFY(doc);
        TextArea *area = doc->Text1;
        frame.Options().SetStatusBar(true);
        StatusLabel *count = frame.StatusBar()->Count;
        area->setSelStart(area->TextLength() / 2);
        area->setFocus();
        typeAndTakeBack(area, 20); // warm up
        std::vector<double> without;
        std::vector<double> with;
        // The difference sought is a few per cent: many short runs, so that the medians hold still.
        for (int round = 0; round < 120; ++round) {
            for (const bool aids : {round % 2 == 1, round % 2 == 0}) {
                frame.Options().SetMarks(aids);
                // The count's field taken off the bar: the bar as it was before the count came.
                count->setVisible(aids);
                QCoreApplication::processEvents();
                QCOMPARE(area->ShowMarks(), aids);
                (aids ? with : without).push_back(typeAndTakeBack(area, 20));
            }
        }
        const double off = Median(without);
        const double on = Median(with);
        const double ratio = on / off;
        const QByteArray tag = QTest::currentDataTag();
        qInfo("%s: %.1f us per key without marks and count, %.1f us with them", tag.constData(), off, on);
        std::printf("@result\tbench_statusbar::keyWithMarksAndCount/%s\t%.1f\tus\t<= 1.05x without (%.1f us)\t%.2fx\t%s\n",
                    tag.constData(), on, off, ratio, ratio <= 1.05 ? "ok" : "MISSED");
        std::fflush(stdout);
        frame.Options().SetMarks(false);
        frame.Options().SetStatusBar(false);
        doc->CloseWithoutAsking();
    }
};

QTEST_MAIN(bench_statusbar)
#include "bench_statusbar.moc"
