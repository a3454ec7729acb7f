// The pause a recovery copy causes on the interface thread, for a document of the Open limit
// (65000 bytes) and one of 20 MB (which a recent-files entry may load): the snapshot of the text
// taken when the copy falls due, right after a typed key. Converting and writing the copy is the
// worker's; its time is reported beside, as is a key typed while the worker writes.
// Targets: the pause under one frame (16 ms) at 65000 bytes and under 100 ms at 20 MB; a key
// typed during the write as fast as without it.

#include "bench/BenchData.h"
#include "support/FrameFixture.h"

#include "encoding/Cp932Codec.h"
#include "document/FileCommands.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "recovery/RecoveryKeeper.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRounds = 9;

void Result(const QString &name, double value, double limit)
{
    const bool hasLimit = limit > 0;
    std::printf("@result\t%s\t%.3f\tms\t%s\t%s\t%s\n", qPrintable(name), value,
                hasLimit ? qPrintable(QStringLiteral("< %1 ms").arg(limit)) : "-",
                hasLimit ? qPrintable(QStringLiteral("%1x limit").arg(value / limit, 0, 'f', 2)) : "-",
                hasLimit ? (value < limit ? "ok" : "MISSED") : "-");
    std::fflush(stdout);
}

double Ms(const QElapsedTimer &timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

} // namespace

class bench_recovery : public QObject {
    Q_OBJECT

    QTemporaryDir m_settingsDir;
    QTemporaryDir m_dataDir;

private slots:
    void initTestCase() { UseSettingsFolder(m_settingsDir.path()); }

    void copy_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<double>("pauseLimit");
        QTest::newRow("65000 bytes") << qsizetype(65000) << 16.0;
        QTest::newRow("20 MB") << qsizetype(20 * 1024 * 1024) << 100.0;
    }
    void copy()
    {
        QFETCH(qsizetype, size);
        QFETCH(double, pauseLimit);
        // Timers far off: the copies fall due only when the benchmark says so.
        RecoveryKeeper keeper(m_dataDir.filePath(QStringLiteral("recovery")), 3600000, 3600000);
        FrameFixture fx;
        fx.recovery = &keeper;
        frmVeltrin &frame = fx.start();
        frmNotePad *doc = LoadDocument(frame, fx.writeFile(QStringLiteral("doc.txt"), Cp932Text(size)));
        QVERIFY(doc);
        doc->Text1->setSelStart(doc->Text1->TextLength() / 2);

        std::vector<double> pause, write, keyAlone, keyDuringWrite;
        QElapsedTimer timer;
        for (int round = 0; round <= kRounds; ++round) {
            timer.start();
            QTest::keyClick(doc->Text1, Qt::Key_A);
            const double key = Ms(timer);
            // The copy falls due right after the key, with the text's cache out of date.
            timer.start();
            emit keeper.CopyDue(doc->Slot());
            const double paused = Ms(timer);
            timer.start();
            QTest::keyClick(doc->Text1, Qt::Key_B);
            const double keyDuring = Ms(timer);
            keeper.Store().WaitForWrites();
            const double written = Ms(timer);
            if (round == 0)
                continue; // warming up
            pause.push_back(paused);
            write.push_back(written);
            keyAlone.push_back(key);
            keyDuringWrite.push_back(keyDuring);
        }
        QVERIFY(QFileInfo::exists(keeper.Store().CopyPath(doc->Slot())));
        // Where the pause goes after a typed key: flattening the document's pieces, or the rest
        // of rebuilding the text with its line breaks (printed, not a row).
        {
            QTest::keyClick(doc->Text1, Qt::Key_A);
            timer.start();
            const QString raw = doc->Text1->document()->toRawText();
            const double rawMs = Ms(timer);
            timer.start();
            std::vector<int> kinds;
            for (QTextBlock b = doc->Text1->document()->begin(); b.isValid(); b = b.next())
                kinds.push_back(b.userState());
            const double blocksMs = Ms(timer);
            timer.start();
            doc->Text1->Text();
            qInfo("%s: toRawText %.1f ms, walking %d blocks %.1f ms, Text() after them %.1f ms", QTest::currentDataTag(),
                  rawMs, static_cast<int>(kinds.size()), blocksMs, Ms(timer));
        }
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        Result(QStringLiteral("bench_recovery::copyPause/") + tag, Median(pause), pauseLimit);
        Result(QStringLiteral("bench_recovery::copyWrittenBy/") + tag, Median(write), 0);
        Result(QStringLiteral("bench_recovery::keyAlone/") + tag, Median(keyAlone), 0);
        Result(QStringLiteral("bench_recovery::keyDuringCopy/") + tag, Median(keyDuringWrite), 16);
        doc->CloseWithoutAsking();
        keeper.EndNormally();
    }
};

QTEST_MAIN(bench_recovery)
#include "bench_recovery.moc"
