// Replace All as the Replace dialog's button runs it: one change of the text box, undone in one
// step.
//  - replaceAll, replaceAllIgnoringCase: a 20 MB document with 100,000 matches. Target: under
//    1 s, matching case or not (a case-folded copy of the text is made for the command and let
//    go after it).
//  - after replaceAll's runs (there and back at least, piece by piece), resident memory at most
//    1.5x what it was with the document alone.
//  - memoryAfterThreeReplaceAlls: a 20 MB code page 932 file loaded, then three Replace Alls of
//    one name a line, there and back and there again. Target: resident memory after them at
//    most 1.5x what it was after loading; each undo then gives back the exact text.
//  - everyCharacter: a text of "a"s (lines of 80 and CR LF) of 2 and 20 million characters,
//    every "a" replaced. Targets: under 10 s at 20 MB (the floor beside it: a bare
//    QPlainTextEdit given the result with its own setPlainText); the peak of resident memory
//    over what it was after loading at most 3x the text's own size, two bytes a character.
//
// Memory is read from /proc/self/status: VmRSS, and VmHWM for the peak, which writing 5 to
// /proc/self/clear_refs sets back to the present. The allocator is first asked to give back
// what it holds free (malloc_trim), so that memory freed earlier and used again is not taken for
// memory the replace did without.

#include "bench/BenchData.h"
#include "bench/BenchFrame.h"

#include "document/FileCommands.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "search/ReplaceCommands.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <cstdio>
#include <algorithm>
#include <malloc.h>
#include <vector>

namespace {

double StatusMiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

// Resident memory now, after the allocator has given back what it holds free.
double SettledMiB()
{
    QCoreApplication::processEvents();
    malloc_trim(0);
    return StatusMiB("VmRSS:");
}

// The peak of resident memory is measured from now on.
void ResetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

void Result(const QString &name, double value, const char *unit, const QString &target, const QString &ratio, bool ok)
{
    std::printf("@result\t%s\t%.1f\t%s\t%s\t%s\t%s\n", qPrintable(name), value, unit, qPrintable(target), qPrintable(ratio),
                ok ? "ok" : "MISSED");
    std::fflush(stdout);
}

void CloseAll(frmVeltrin &frame)
{
    for (frmNotePad *document : frame.OpenDocuments())
        document->CloseWithoutAsking();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The peak of resident memory a bare QPlainTextEdit pays, over what it held before, to be
// refilled with `after` where it showed `before`: what a fresh document costs any text box, our
// own copies aside. The caller holds both texts already.
double BareRefillPeakMiB(const QFont &font, QSize size, const QString &before, const QString &after)
{
    auto *bare = new QPlainTextEdit;
    bare->setLineWrapMode(QPlainTextEdit::NoWrap);
    bare->setUndoRedoEnabled(false);
    bare->setFont(font);
    bare->resize(size);
    bare->show();
    bare->setPlainText(before);
    const double loaded = SettledMiB();
    ResetPeak();
    bare->setPlainText(after);
    QCoreApplication::processEvents();
    const double peak = StatusMiB("VmHWM:");
    delete bare;
    return peak - loaded;
}

} // namespace

class bench_replace : public QObject {
    Q_OBJECT

    BenchFrame m_bench;
    frmNotePad *m_doc = nullptr;
    static constexpr int kMatches = 100000;
    // Which way the next run replaces; QtTest may run a benchmark function more than once.
    bool m_forth = true;

    // The 20 MB document with 100,000 matches, made when first needed.
    frmNotePad *document()
    {
        if (m_doc)
            return m_doc;
        frmVeltrin &frame = m_bench.frame();
        CloseAll(frame);
        m_doc = frame.ActiveDocument();
        if (!m_doc) {
            frame.NewDocument();
            m_doc = frame.ActiveDocument();
        }
        // 100,000 stretches of about 210 characters, each with one name to replace in it.
        const QString filler = QStringLiteral("吾輩は猫である。名前はまだ無い。ｶﾀｶﾅ abc 12345 ～\r\n");
        QString stretch;
        while (stretch.size() + filler.size() < 20 * 1024 * 1024 / kMatches - 8)
            stretch += filler;
        QString text;
        text.reserve(static_cast<qsizetype>(kMatches) * (stretch.size() + 8));
        for (int i = 0; i < kMatches; ++i)
            text += stretch + QStringLiteral("伊藤様、");
        QElapsedTimer timer;
        timer.start();
        m_doc->Text1->setText(text);
        qInfo("document: %lld characters, set in %lld ms", static_cast<long long>(m_doc->Text1->TextLength()),
              static_cast<long long>(timer.elapsed()));
        QCoreApplication::processEvents();
        return m_doc;
    }

    int replaceAll(const QString &find, const QString &replacement, bool matchCase = true)
    {
        SearchSettings &search = m_bench.frame().State().Search;
        search.FindMatchCase = matchCase ? 1 : 0;
        search.FindText = find;
        const int count = ReplaceAll(m_bench.frame(), replacement);
        QCoreApplication::processEvents();
        return count;
    }

private slots:
    void initTestCase()
    {
        m_bench.start();
    }
    void cleanupTestCase()
    {
        QVERIFY(m_bench.fixture->desktop->messages.isEmpty()); // every run found its matches
        m_bench.stop();
    }

    void memoryAfterThreeReplaceAlls()
    {
        frmVeltrin &frame = m_bench.frame();
        const QString path = m_bench.fixture->writeFile(QStringLiteral("large.txt"), Cp932Text(20 * 1024 * 1024));
        frmNotePad *doc = LoadDocument(frame, path);
        QVERIFY(doc);
        TextArea *area = doc->Text1;
        const double loaded = SettledMiB();
        std::printf("20 MB file loaded (%lld characters): %.1f MiB\n", static_cast<long long>(area->TextLength()), loaded);
        // One name a line, there and back and there again.
        const QList<std::pair<QString, QString>> ways{{QStringLiteral("猫"), QStringLiteral("三毛猫")},
                                                      {QStringLiteral("三毛猫"), QStringLiteral("猫")},
                                                      {QStringLiteral("猫"), QStringLiteral("三毛猫")}};
        std::vector<size_t> hashes;
        std::vector<qsizetype> lengths;
        double after = 0;
        for (const auto &[find, replacement] : ways) {
            hashes.push_back(qHash(area->Text()));
            lengths.push_back(area->TextLength());
            QElapsedTimer timer;
            timer.start();
            const int count = replaceAll(find, replacement);
            QVERIFY(count > 100000);
            const qint64 ms = timer.elapsed();
            after = SettledMiB();
            std::printf("  after replacing %d matches in %lld ms: %.1f MiB (%.2fx loaded), the undo history %lld bytes\n", count,
                        static_cast<long long>(ms), after, after / loaded, static_cast<long long>(area->Model().UndoBytes()));
        }
        Result(QStringLiteral("bench_replace::memoryAfterThree/20 MB file"), after, "MiB",
               QStringLiteral("<= 1.5x after loading (%1 MiB)").arg(loaded, 0, 'f', 0),
               QStringLiteral("%1x loaded").arg(after / loaded, 0, 'f', 2), after <= 1.5 * loaded);
        // Each undo gives back the exact text.
        for (size_t i = hashes.size(); i-- > 0;) {
            area->Undo();
            QCOMPARE(area->TextLength(), lengths[i]);
            QCOMPARE(qHash(area->Text()), hashes[i]);
        }
        QVERIFY(!area->CanUndo());
        CloseAll(frame);
    }

    void everyCharacter_data()
    {
        QTest::addColumn<qsizetype>("characters");
        QTest::newRow("2 MB") << qsizetype(2) * 1024 * 1024;
        QTest::newRow("20 MB") << qsizetype(20) * 1024 * 1024;
    }
    void everyCharacter()
    {
        QFETCH(qsizetype, characters);
        frmVeltrin &frame = m_bench.frame();
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const int rounds = BenchRounds("KORVI_REPLACE_ROUNDS", 3);
        std::vector<double> msList, floorList, growthList, bareList;
        double textMiB = 0;
        for (int round = 0; round < rounds; ++round) {
            CloseAll(frame);
            frame.NewDocument();
            frmNotePad *doc = frame.ActiveDocument();
            QVERIFY(doc);
            TextArea *area = doc->Text1;
            {
                const QString line = QString(80, QLatin1Char('a')) + QStringLiteral("\r\n");
                QString text;
                text.reserve(characters);
                while (text.size() + line.size() <= characters)
                    text += line;
                area->setText(text);
            } // the document holds the text; the bench keeps none of its own
            const size_t hash = qHash(area->Text());
            const qsizetype matches = area->Text().count(QLatin1Char('a'));
            area->setText(area->Text()); // as loaded: no whole copy of the text kept yet
            const double loaded = SettledMiB();
            ResetPeak();
            QElapsedTimer timer;
            timer.start();
            const int count = replaceAll(QStringLiteral("a"), QStringLiteral("b"));
            const double ms = timer.nsecsElapsed() / 1e6;
            const double peak = StatusMiB("VmHWM:");
            QCOMPARE(count, matches);
            textMiB = area->TextLength() * 2.0 / (1024 * 1024);

            // The floor: a bare box given the result.
            double floor = 0;
            {
                const QString result = area->Text();
                QCOMPARE(result.count(QLatin1Char('b')), matches);
                QElapsedTimer floorTimer;
                floorTimer.start();
                LoadIntoBareBox(area->font(), area->size(), result);
                floor = floorTimer.nsecsElapsed() / 1e6;
            }
            std::printf("  %s, round %d (%lld matches): %.0f ms (floor %.0f ms, %.2fx), peak %.1f MiB over %.1f MiB loaded\n",
                        qPrintable(tag), round + 1, static_cast<long long>(matches), ms, floor, ms / floor, peak - loaded, loaded);
            msList.push_back(ms);
            floorList.push_back(floor);
            growthList.push_back(peak - loaded);

            // The same refill in a bare box, its text made afresh here.
            double bare = 0;
            {
                const QString result = area->Text();
                QString before = result;
                before.replace(QLatin1Char('b'), QLatin1Char('a'));
                bare = BareRefillPeakMiB(area->font(), area->size(), before, result);
            }
            std::printf("  %s, round %d: a bare box refilled with the result: peak %.1f MiB\n", qPrintable(tag), round + 1, bare);
            bareList.push_back(bare);

            // Undo gives back the exact text, redo the result again.
            area->Undo();
            QCOMPARE(qHash(area->Text()), hash);
            area->Redo();
            QCOMPARE(area->Text().count(QLatin1Char('b')), matches);
            CloseAll(frame);
        }
        const auto spread = [](const std::vector<double> &values) {
            return QStringLiteral("%1-%2").arg(*std::min_element(values.begin(), values.end()), 0, 'f', 1)
                .arg(*std::max_element(values.begin(), values.end()), 0, 'f', 1);
        };
        const double ms = Median(msList);
        const double floor = Median(floorList);
        const double growth = Median(growthList);
        const bool timed = characters >= 10 * 1024 * 1024;
        Result(QStringLiteral("bench_replace::everyCharacter/") + tag, ms, "ms",
               timed ? QStringLiteral("< 10000 ms") : QStringLiteral("-"),
               QStringLiteral("%1x floor (%2 ms); spread %3 ms").arg(ms / floor, 0, 'f', 2).arg(floor, 0, 'f', 0).arg(spread(msList)),
               !timed || ms < 10000);
        Result(QStringLiteral("bench_replace::everyCharacterPeak/") + tag, growth, "MiB",
               QStringLiteral("<= 3x the text (%1 MiB)").arg(textMiB, 0, 'f', 1),
               QStringLiteral("%1x the text; spread %2 MiB; a bare box's refill %3x (%4 MiB, spread %5)")
                   .arg(growth / textMiB, 0, 'f', 2)
                   .arg(spread(growthList))
                   .arg(Median(bareList) / textMiB, 0, 'f', 2)
                   .arg(Median(bareList), 0, 'f', 1)
                   .arg(spread(bareList)),
               growth <= 3 * textMiB);
    }

    void replaceAll()
    {
        // Each run turns the names found by the one before back, so every run has all its matches.
        const bool fresh = !m_doc;
        document();
        const double loaded = SettledMiB();
        bool &forth = m_forth;
        int count = 0;
        QBENCHMARK {
            count = replaceAll(forth ? QStringLiteral("伊藤様") : QStringLiteral("佐藤先生"),
                               forth ? QStringLiteral("佐藤先生") : QStringLiteral("伊藤様"));
            forth = !forth;
        }
        QCOMPARE(count, kMatches);
        // At least there and back, made piece by piece: the line the caret ends in laid out
        // again shorter must not cost a layout for every line of the text.
        if (fresh && !m_forth) {
            replaceAll(QStringLiteral("佐藤先生"), QStringLiteral("伊藤様"));
            m_forth = true;
        }
        if (fresh) {
            const double after = SettledMiB();
            Result(QStringLiteral("bench_replace::memoryAfterInPlaces/20 MB, 100,000 pieces"), after, "MiB",
                   QStringLiteral("<= 1.5x the document alone (%1 MiB)").arg(loaded, 0, 'f', 0),
                   QStringLiteral("%1x").arg(after / loaded, 0, 'f', 2), after <= 1.5 * loaded);
        }
    }
    void replaceAllIgnoringCase()
    {
        document();
        bool &forth = m_forth;
        int count = 0;
        QBENCHMARK {
            count = replaceAll(forth ? QStringLiteral("伊藤様") : QStringLiteral("佐藤先生"),
                               forth ? QStringLiteral("佐藤先生") : QStringLiteral("伊藤様"), false);
            forth = !forth;
        }
        QCOMPARE(count, kMatches);
    }
};

QTEST_MAIN(bench_replace)
#include "bench_replace.moc"
