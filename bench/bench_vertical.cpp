// Vertical writing: a page laid out, the window of a long letter opened, typing with the window
// open, and typing with the manuscript count, each as a time or against its floor in the same run.

#include "support/FrameFixture.h"

#include "bench/BenchData.h"
#include "document/FileCommands.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "frame/VerticalLink.h"
#include "options/ViewOptions.h"
#include "statusbar/DocumentStatusBar.h"
#include "vertical/ManuscriptCount.h"
#include "vertical/VerticalLayout.h"
#include "vertical/VerticalView.h"
#include "vertical/frmVertical.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTextDocument>

#include <cstdio>
#include <ctime>
#include <functional>

namespace {

// Processor time of this thread, in nanoseconds: what the window typed in spends, not what a
// worker or another program does meanwhile.
qint64 threadTime()
{
    // CLOCK_THREAD_CPUTIME_ID counts only the processor time this thread has used, so time spent
    // sleeping or waiting for events adds nothing.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    // Seconds are scaled to nanoseconds before the nanosecond part is added: 2 s and 5 ns give
    // 2000000005.
    return static_cast<qint64>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Types 'A' on even steps and Backspace on odd ones, so an even count leaves the text as it was.
// Returns this thread's processor time per key in microseconds. keys must be above zero, since it
// divides by it: 20 keys in 4,000,000 ns give 4,000,000 / 1000 / 20 = 200 µs.
double typeAndTakeBack(TextArea *area, int keys)
{
    const qint64 start = threadTime();
    for (int i = 0; i < keys; ++i) {
        QTest::keyClick(area, i % 2 ? Qt::Key_Backspace : Qt::Key_A);
        // Events are run after each key, so the work the key queues is done, and counted, before
        // the next key.
        QCoreApplication::processEvents();
    }
    return static_cast<double>(threadTime() - start) / 1000.0 / keys;
}

// A letter of 20-character lines with stops, brackets, small kana and digits set across.
QString letterText(int lines)
{
    const QString line = QStringLiteral("「ちょっと」お茶を12時に飲みましょう。\n");
    QString text;
    for (int i = 0; i < lines; ++i)
        text += line;
    return text;
}

// Prints one tab-separated "@result" line: the value to three decimals, the unit, the target, the
// ratio, and "ok" or "MISSED". The flush puts it out at once, in order with whatever is written
// later.
void row(const char *name, double value, const char *unit, const QString &target, const QString &ratio, bool ok)
{
    std::printf("@result\tbench_vertical::%s\t%.3f\t%s\t%s\t%s\t%s\n", name, value, unit, qPrintable(target),
                qPrintable(ratio), ok ? "ok" : "MISSED");
    std::fflush(stdout);
}

} // namespace

// Each private slot is one benchmark. m_settingsDir is the temporary folder that initTestCase
// makes the settings folder for every test.
class bench_vertical : public QObject {
    Q_OBJECT

    QTemporaryDir m_settingsDir;

    // A key's time (main thread) with a setting on against off, in turns, in a 20 MB document.
    static void compare(const std::function<void(frmVeltrin &, frmNotePad &, bool)> &set, const char *name,
                        double limit)
    {
        FrameFixture fixture;
        frmVeltrin &frame = fixture.start();
        // The 20 MB document is written to a file and opened the way the editor loads one.
        frmNotePad *doc = LoadDocument(frame, fixture.writeFile(QStringLiteral("Large.txt"), Cp932Text(20 * 1024 * 1024)));
        QVERIFY(doc);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        TextArea *area = doc->Text1;
        // The caret starts in the middle of the text, not at either end.
        area->setSelStart(area->TextLength() / 2);
        area->setFocus();
        // A warm-up of 20 keys whose time is thrown away.
        typeAndTakeBack(area, 20);
        std::vector<double> off, on;
        for (int round = 0; round < 60; ++round) {
            // Round 0 measures off then on, round 1 on then off, and so on, so neither setting is
            // always first; 60 rounds give 60 samples of each.
            for (const bool setting : {round % 2 == 1, round % 2 == 0}) {
                set(frame, *doc, setting);
                QCoreApplication::processEvents();
                (setting ? on : off).push_back(typeAndTakeBack(area, 20));
            }
        }
        set(frame, *doc, false);
        // Values are microseconds per key; the row shows them in ms. With 200 µs off and 210 µs on
        // the ratio is 1.05, within a 1.10 limit but over 1.05.
        const double without = Median(off);
        const double with = Median(on);
        row(name, with / 1000.0, "ms", QStringLiteral("<= %1x without (%2 ms)").arg(limit).arg(without / 1000.0, 0, 'f', 3),
            QStringLiteral("%1x").arg(with / without, 0, 'f', 2), with / without <= limit);
        doc->CloseWithoutAsking();
    }

private slots:
    // Runs before any benchmark, so all settings go to the temporary folder.
    void initTestCase() { UseSettingsFolder(m_settingsDir.path()); }

    void layOutOnePage_data()
    {
        QTest::addColumn<int>("style");
        QTest::newRow("letter") << int(VerticalLayout::Style::Letter);
        QTest::newRow("manuscript") << int(VerticalLayout::Style::Manuscript);
    }
    // Both the layout's construction and Page(0) are timed, 200 times, and the median must stay
    // under 2 ms. Each pass also checks for one page holding all 400 characters.
    void layOutOnePage()
    {
        QFETCH(int, style);
        const QString page = letterText(20); // 400 characters
        std::vector<double> times;
        for (int i = 0; i < 200; ++i) {
            QElapsedTimer clock;
            clock.start();
            const VerticalLayout layout(page, VerticalLayout::Style(style), VerticalLayout::ManuscriptGeometry());
            const std::vector<VerticalLayout::Placed> placed = layout.Page(0);
            times.push_back(clock.nsecsElapsed() / 1e6);
            QVERIFY(layout.PageCount() == 1 && placed.size() == 400);
        }
        const double ms = Median(times);
        const QByteArray name = QByteArray("layOutOnePage/") + QTest::currentDataTag();
        row(name.constData(), ms, "ms", QStringLiteral("< 2 ms"), QStringLiteral("-"), ms < 2);
    }

    void openWindowOf100Pages()
    {
        // 100 pages of the letter at the window's paper and font.
        const QString text = letterText(100 * 20);
        ScriptedDesktop desktop(m_settingsDir.path());
        std::vector<double> times;
        int pages = 0;
        // Five windows, each timed from construction until its layout is done and it has painted
        // once; the page count comes from the last one.
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer clock;
            clock.start();
            frmVertical window(desktop);
            window.Follow(QStringLiteral("letter.txt"), QFont(QStringLiteral("Noto Sans CJK JP")), [&] { return text; });
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // Runs events, waiting up to 10 ms at a time, while Layout() is false or Laying() is
            // true.
            while (!window.Layout() || window.Laying())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
            // repaint paints at once, so the first paint falls inside the time.
            window.repaint();
            times.push_back(clock.nsecsElapsed() / 1e6);
            pages = window.PageCount();
        }
        QVERIFY(pages >= 100);
        const double ms = Median(times);
        row("openWindowOf100Pages", ms, "ms", QStringLiteral("< 1000 ms (%1 pages)").arg(pages), QStringLiteral("-"), ms < 1000);

        // A page turned and painted, through the middle of the letter.
        frmVertical window(desktop);
        // A new window for page turns: every page from 1 to the last is set and its view
        // repainted, and the median must fit in 16 ms.
        window.Follow(QStringLiteral("letter.txt"), QFont(QStringLiteral("Noto Sans CJK JP")), [&] { return text; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        while (!window.Layout() || window.Laying())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        std::vector<double> turns;
        for (int page = 1; page < pages; ++page) {
            QElapsedTimer clock;
            clock.start();
            window.SetPage(page);
            window.View->repaint();
            turns.push_back(clock.nsecsElapsed() / 1e6);
        }
        const double turn = Median(turns);
        row("turnPage", turn, "ms", QStringLiteral("< 16 ms (a frame)"), QStringLiteral("-"), turn < 16);
    }

    // On shows the link's window and activates the frame again, so keys still go to the document;
    // off hides the window if there is one. On may cost at most 1.10 times off.
    void typeWithWindowOpen()
    {
        compare(
            [](frmVeltrin &frame, frmNotePad &, bool on) {
                // Relies on the frame having a VerticalLink child.
                auto *link = frame.findChild<VerticalLink *>();
                if (on) {
                    link->Show();
                    frame.activateWindow();
                } else if (link->Window()) {
                    link->Window()->hide();
                }
            },
            "keyWithWindowOpen/20 MB", 1.10);
    }

    void typeWithManuscriptCount()
    {
        compare(
            [](frmVeltrin &frame, frmNotePad &doc, bool on) {
                // The status bar is on in both settings, so only the manuscript counter differs
                // between them.
                frame.Options().SetStatusBar(true);
                frame.StatusBar()->Manuscript->setVisible(on);
                // Off: no counter follows the document at all.
                if (!on)
                    delete ManuscriptCounter::Of(doc.Text1->document());
                else
                    ManuscriptCounter::Of(doc.Text1->document());
            },
            "keyWithManuscriptCount/20 MB", 1.05);
    }
};

QTEST_MAIN(bench_vertical)
#include "bench_vertical.moc"
