// Keys in a text of one very long line: Ctrl+End, a character typed at the end, a step to the
// left, each with the repaint it asks for, in the editor's text box and in a bare QPlainTextEdit
// with the same settings, in turns in the same run. The editor's figure is held to the bare
// box's: what the bare box itself costs is the toolkit's, not ours.

#include "document/TextArea.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Milliseconds for the key and the repaint it asks for.
double keyTime(QPlainTextEdit *box, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QElapsedTimer t;
    t.start();
    QTest::keyClick(box, key, modifiers);
    box->viewport()->repaint();
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

} // namespace

class bench_longline : public QObject {
    Q_OBJECT
private slots:
    void keysInOneLongLine_data()
    {
        QTest::addColumn<int>("length");
        QTest::newRow("1 MB") << 1000000;
        QTest::newRow("2 MB") << 2000000;
    }
    void keysInOneLongLine()
    {
        QFETCH(int, length);
        const QString line(length, QLatin1Char('x'));
        TextArea ours;
        QPlainTextEdit bare;
        // The text box's own settings, on the bare box too.
        bare.setLineWrapMode(QPlainTextEdit::NoWrap);
        bare.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        bare.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        bare.setUndoRedoEnabled(false);
        bare.setFont(ours.font());
        for (QPlainTextEdit *box : {static_cast<QPlainTextEdit *>(&ours), &bare}) {
            box->resize(800, 600);
            box->show();
            QVERIFY(QTest::qWaitForWindowExposed(box));
        }
        ours.setText(line);
        bare.setPlainText(line);
        constexpr int kRounds = 5;
        const char *names[] = {"Ctrl+End", "typed character", "Left"};
        std::vector<double> times[2][3];
        for (int round = 0; round < kRounds; ++round) {
            // Each goes first in every other round.
            for (int turn = 0; turn < 2; ++turn) {
                const int which = (round + turn) % 2;
                QPlainTextEdit *box = which == 0 ? static_cast<QPlainTextEdit *>(&ours) : &bare;
                QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
                times[which][0].push_back(keyTime(box, Qt::Key_End, Qt::ControlModifier));
                times[which][1].push_back(keyTime(box, Qt::Key_A));
                times[which][2].push_back(keyTime(box, Qt::Key_Left));
            }
        }
        for (int k = 0; k < 3; ++k) {
            const double o = median(times[0][k]), b = median(times[1][k]);
            // A bare figure under a millisecond is noise: the ratio is then taken to that.
            const double ratio = o / std::max(b, 1.0);
            std::printf("@result\tbench_longline::%s/%s\t%.1f\tms\t<= 1.10x bare box (%.1f ms)\t%.2fx\t%s\n", names[k],
                        QTest::currentDataTag(), o, b, ratio, ratio <= 1.10 ? "ok" : "MISSED");
        }
    }
};

QTEST_MAIN(bench_longline)
#include "bench_longline.moc"
