#include "FrameFixture.h"

#include "desktop/AnsiCodec.h"
#include "document/FileCommands.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "recovery/RecoveryStore.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <cstdio>

// A program killed while it saves must leave the file on disk either as it was or as the new
// text, never a mix and never empty. The writer is this same executable, run with --writer.

namespace {

QString bigText(QChar fill)
{
    const QString line = QString(60, fill) + QStringLiteral("日本語\r\n");
    QString text;
    text.reserve(8 * 1024 * 1024);
    while (text.size() < 6 * 1024 * 1024)
        text += line;
    return text;
}

QByteArray savedBytes(const QString &text)
{
    return EncodeAnsi(text).bytes; // the texts end in CR LF already
}

int runWriter(int argc, char **argv, const QString &path)
{
    QApplication app(argc, argv);
    FrameFixture fx;
    frmVeltrin &frame = fx.start();
    frmNotePad *a = frame.ActiveDocument();
    a->Text1->setText(bigText(QLatin1Char('a')));
    frame.NewDocument();
    frmNotePad *b = frame.ActiveDocument();
    b->Text1->setText(bigText(QLatin1Char('b')));
    // Warm the text caches so that the loop spends its time writing.
    a->Text1->Text();
    b->Text1->Text();
    for (int i = 0;; ++i) {
        std::fputs("write\n", stdout);
        std::fflush(stdout);
        if (!WriteDocument(frame, i % 2 ? *a : *b, path))
            return 1;
        std::fputs("done\n", stdout);
        std::fflush(stdout);
    }
}

// Writes recovery copies of the two texts in turn, as the program's worker does, until killed.
int runCopyWriter(int argc, char **argv, const QString &folder)
{
    QCoreApplication app(argc, argv);
    RecoveryStore store(folder);
    RecoveryCopy copy;
    copy.title = QStringLiteral("無題");
    copy.time = QDateTime::currentDateTimeUtc();
    const QString a = bigText(QLatin1Char('a'));
    const QString b = bigText(QLatin1Char('b'));
    std::printf("%s\n", qPrintable(store.CopyPath(1)));
    for (int i = 0;; ++i) {
        copy.text = i % 2 ? b : a;
        std::fputs("write\n", stdout);
        std::fflush(stdout);
        store.Write(1, copy);
        store.WaitForWrites();
        std::fputs("done\n", stdout);
        std::fflush(stdout);
    }
}

} // namespace

class TestKillSave : public QObject {
    Q_OBJECT
private slots:
    void killedWriterLeavesOldOrNewFile();
    void killedCopyWriterLeavesWholeCopy();
};

void TestKillSave::killedWriterLeavesOldOrNewFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("letter.txt"));
    const QByteArray a = savedBytes(bigText(QLatin1Char('a')));
    const QByteArray b = savedBytes(bigText(QLatin1Char('b')));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(a);
    }

    int killedMidWrite = 0;
    for (int round = 0; round < 6; ++round) {
        QProcess writer;
        writer.setProcessChannelMode(QProcess::SeparateChannels);
        writer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--writer"), path});
        QVERIFY(writer.waitForStarted());
        // Let it get into the loop, then kill it at a different moment each round.
        QByteArray out;
        while (out.count("write") < 2 + round % 3) {
            QVERIFY2(writer.waitForReadyRead(60000), "the writer did not start writing");
            out += writer.readAllStandardOutput();
        }
        QTest::qSleep(static_cast<int>(QRandomGenerator::global()->bounded(5, 400)));
        writer.kill();
        QVERIFY(writer.waitForFinished(30000));
        out += writer.readAllStandardOutput();
        if (out.trimmed().endsWith("write"))
            ++killedMidWrite;

        const QByteArray onDisk = FrameFixture::readFile(path);
        QVERIFY2(onDisk == a || onDisk == b,
                 qPrintable(QStringLiteral("round %1: %2 bytes on disk, neither old nor new").arg(round).arg(onDisk.size())));
    }
    // The kills must have hit writes in progress, or the test proves nothing.
    QVERIFY(killedMidWrite > 0);
}

void TestKillSave::killedCopyWriterLeavesWholeCopy()
{
    QTemporaryDir dir;
    const QString a = bigText(QLatin1Char('a'));
    const QString b = bigText(QLatin1Char('b'));
    int killedMidWrite = 0;
    for (int round = 0; round < 6; ++round) {
        QProcess writer;
        writer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--copywriter"), dir.path()});
        QVERIFY(writer.waitForStarted());
        QByteArray out;
        // The first copy is whole before the kill: there must be a previous copy to keep.
        while (out.count("done") < 1 + round % 3) {
            QVERIFY2(writer.waitForReadyRead(60000), "the writer did not start writing");
            out += writer.readAllStandardOutput();
        }
        QTest::qSleep(static_cast<int>(QRandomGenerator::global()->bounded(5, 300)));
        writer.kill();
        QVERIFY(writer.waitForFinished(30000));
        out += writer.readAllStandardOutput();
        if (out.trimmed().endsWith("write"))
            ++killedMidWrite;

        const QString path = QString::fromLocal8Bit(out.left(out.indexOf('\n')));
        auto decoded = DecodeRecoveryCopy(FrameFixture::readFile(path));
        if (const QString *error = std::get_if<QString>(&decoded))
            QFAIL(qPrintable(QStringLiteral("round %1: %2").arg(round).arg(*error)));
        const QString &text = std::get<RecoveryCopy>(decoded).text;
        QVERIFY2(text == a || text == b, qPrintable(QStringLiteral("round %1: neither text").arg(round)));
    }
    QVERIFY(killedMidWrite > 0);
}

int main(int argc, char **argv)
{
    if (argc >= 3 && qstrcmp(argv[1], "--copywriter") == 0)
        return runCopyWriter(argc, argv, QString::fromLocal8Bit(argv[2]));
    if (argc >= 3 && qstrcmp(argv[1], "--writer") == 0)
        return runWriter(argc, argv, QString::fromLocal8Bit(argv[2]));
    QApplication app(argc, argv);
    TestKillSave test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_killsave.moc"
