// Memory after a Find that ignores case in a 20 MB code page 932 document, beside its floor: a
// bare QPlainTextEdit with the text box's settings, font and size, given the same text and
// searched with its own find (which ignores case too). Each side runs in a program of its own
// (this one, started again), loads the file, finds a word at the far end, so that the whole
// text is searched, and reports its resident set (VmRSS) after the allocator has handed back
// what it no longer holds (malloc_trim): after the load, right after the find, and once the
// document has been left alone for a while (TextModel::kIdleTextMs and half a second more).
// Target: after the find and the while, within 1.15x of the floor after its own find and the same wait.
// The sides take turns, several rounds (KORVI_FINDMEMORY_ROUNDS, default 3); medians are taken.

#include "bench/BenchData.h"
#include "bench/BenchFrame.h"

#include "document/FileCommands.h"
#include "document/TextArea.h"
#include "document/TextModel.h"
#include "document/frmNotePad.h"
#include "encoding/Cp932Codec.h"
#include "search/SearchCommands.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <algorithm>
#include <malloc.h>
#include <vector>

namespace {

const char *const kSideVariable = "KORVI_FINDMEMORY_SIDE";
const char *const kFileVariable = "KORVI_FINDMEMORY_FILE";

// The resident set in KiB, after what the allocator keeps unused has gone back (unless untrimmed).
long SettledResidentKb(bool untrimmed = false)
{
    QCoreApplication::processEvents();
    if (!untrimmed)
        malloc_trim(0);
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// Events for the while a document is left alone before its whole-text copy goes.
void LeaveAlone()
{
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < TextModel::kIdleTextMs + 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// One side, in a program of its own: prints the KiB after the load, right after the find and
// after the while, the milliseconds of the find, and the KiB right after the find before the
// allocator was asked to give anything back.
int RunSide(int argc, char *argv[], const QByteArray &side, const QString &path)
{
    QApplication app(argc, argv);
    long loaded = -1;
    long found = -1;
    QElapsedTimer timer;
    if (side == "ours") {
        BenchFrame bench;
        bench.start();
        frmVeltrin &frame = bench.frame();
        frmNotePad *document = LoadDocument(frame, path);
        if (!document)
            return 1;
        loaded = SettledResidentKb();
        SearchSettings &search = frame.State().Search;
        search.FindText = QStringLiteral("NEEDLE");
        search.FindMatchCase = 0;
        search.FindDirection = 1;
        search.FindRestart = true;
        timer.start();
        if (!FindNext(frame) || document->Text1->SelText() != QLatin1String("Needle"))
            return 1;
        const double ms = timer.nsecsElapsed() / 1e6;
        const long untrimmed = SettledResidentKb(true);
        found = SettledResidentKb();
        LeaveAlone();
        std::printf("%ld %ld %ld %.1f %ld\n", loaded, found, SettledResidentKb(), ms, untrimmed);
        std::fflush(stdout);
        std::_Exit(0); // what is measured is measured; tearing down the frame is not
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    // The text box's font and size, as the editor's window has them.
    QFont font;
    QSize size;
    {
        BenchFrame bench;
        bench.start();
        bench.frame().NewDocument();
        font = bench.frame().ActiveDocument()->Text1->font();
        size = bench.frame().ActiveDocument()->Text1->size();
    }
    auto *bare = new QPlainTextEdit;
    bare->setLineWrapMode(QPlainTextEdit::NoWrap);
    bare->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    bare->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    bare->setUndoRedoEnabled(false);
    bare->setFont(font);
    bare->resize(size);
    bare->show();
    bare->setPlainText(DecodeCp932(file.readAll()));
    file.close();
    loaded = SettledResidentKb();
    timer.start();
    if (!bare->find(QStringLiteral("NEEDLE")) || bare->textCursor().selectedText() != QLatin1String("Needle"))
        return 1;
    const double ms = timer.nsecsElapsed() / 1e6;
    const long untrimmed = SettledResidentKb(true);
    found = SettledResidentKb();
    LeaveAlone();
    std::printf("%ld %ld %ld %.1f %ld\n", loaded, found, SettledResidentKb(), ms, untrimmed);
    std::fflush(stdout);
    std::_Exit(0);
}

} // namespace

class bench_findmemory : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Runs one side in a program of its own; false when it gave no figures.
    struct Figures {
        double loaded = 0, found = 0, idle = 0, ms = 0, untrimmed = 0;
    };
    bool runSide(const char *side, const QString &path, Figures &out)
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kSideVariable), QString::fromLatin1(side));
        environment.insert(QString::fromLatin1(kFileVariable), path);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        if (!child.waitForFinished(300000) || child.exitCode() != 0)
            return false;
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        if (figures.size() != 5)
            return false;
        out = {figures[0].toLong() / 1024.0, figures[1].toLong() / 1024.0, figures[2].toLong() / 1024.0, figures[3].toDouble(),
               figures[4].toLong() / 1024.0};
        return out.loaded > 0 && out.found > 0 && out.idle > 0;
    }

private slots:
    void afterFindIgnoringCase()
    {
        // The only match, at the far end of the text.
        QByteArray bytes = Cp932Text(20 * 1024 * 1024 - 8);
        bytes += "Needle\r\n";
        const QString path = m_dir.filePath(QStringLiteral("large.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
        file.close();

        const int rounds = BenchRounds("KORVI_FINDMEMORY_ROUNDS", 3);
        std::vector<double> o[5], f[5];
        std::printf("Resident MiB after malloc_trim, 20 MB document, each side in a program of its own:\n");
        for (int round = 0; round < rounds; ++round) {
            for (int k = 0; k < 2; ++k) {
                const bool ours = (round + k) % 2 == 0;
                Figures figures;
                QVERIFY2(runSide(ours ? "ours" : "floor", path, figures), ours ? "ours" : "floor");
                std::vector<double> *into = ours ? o : f;
                into[0].push_back(figures.loaded);
                into[1].push_back(figures.found);
                into[2].push_back(figures.idle);
                into[3].push_back(figures.ms);
                into[4].push_back(figures.untrimmed);
                std::printf("  round %d %-5s loaded %6.1f  right after the find %6.1f  left alone %6.1f  (find %.0f ms)\n",
                            round + 1, ours ? "ours" : "floor", figures.loaded, figures.found, figures.idle, figures.ms);
            }
        }
        const auto row = [&](const char *name, int i, const char *target, double limit) {
            const double ours = Median(o[i]), floor = Median(f[i]);
            const double lo = *std::min_element(o[i].begin(), o[i].end()), hi = *std::max_element(o[i].begin(), o[i].end());
            std::printf("@result\t%s\t%.1f\tMiB\t%s\t%.2fx floor (%.1f MiB; ours %.1f..%.1f)\t%s\n", name, ours, target,
                        ours / floor, floor, lo, hi, limit <= 0 ? "-" : ours <= limit * floor ? "ok" : "MISSED");
        };
        row("memory: 20 MB, after loading", 0, "-", 0);
        row("memory: 20 MB, right after a Find ignoring case, untrimmed", 4, "-", 0);
        row("memory: 20 MB, right after a Find ignoring case", 1, "-", 0);
        row("memory: 20 MB, a Find ignoring case, then left alone", 2, "<=1.15x floor after its find", 1.15);
        std::printf("@result\tbench_findmemory::firstFind/20 MB\t%.1f\tms\t-\t%.2fx floor's find (%.1f ms)\t-\n", Median(o[3]),
                    Median(o[3]) / Median(f[3]), Median(f[3]));
        std::fflush(stdout);
    }
};

int main(int argc, char *argv[])
{
    const QByteArray side = qgetenv(kSideVariable);
    if (!side.isEmpty())
        return RunSide(argc, argv, side, qEnvironmentVariable(kFileVariable));
    QApplication app(argc, argv);
    bench_findmemory test;
    return QTest::qExec(&test, argc, argv);
}

#include "bench_findmemory.moc"
