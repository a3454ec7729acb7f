#include "FrameFixture.h"

#include "encoding/Cp932Codec.h"
#include "fileaccess/SafeSave.h"
#include "fileaccess/SaveLeftovers.h"
#include "document/FileCommands.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "recovery/RecoveryStore.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>
#include <cstdio>
#include <sys/file.h>
#include <unistd.h>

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

// Kills land at random moments; under the sanitizers a save's writes are a smaller part of each
// round, so a kill that leaves something aside can take many rounds. The rounds stop at the first.
constexpr int kKillRounds = 150;

QByteArray savedBytes(const QString &text)
{
    return EncodeCp932(text).bytes; // the texts end in CR LF already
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

// Writes text over the file at path through the one write path, once. Run under strace, which
// kills it at the truncation of a save in place.
int runInPlaceWriter(const QString &path, const QString &text)
{
    const std::optional<QString> failure = WriteWholeFile(path, savedBytes(text));
    if (failure)
        std::fputs(failure->toUtf8().constData(), stdout);
    return failure ? 1 : 0;
}

// Letters in code page 932, as a Windows editor writes them.
QString oldLetter()
{
    QString text;
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("拝啓 %1 行目、ｶﾀｶﾅと漢字の手紙です。\r\n").arg(i);
    return text;
}

QString newLetter()
{
    return QStringLiteral("短い新しい手紙。\r\n");
}

} // namespace

class TestKillSave : public QObject {
    Q_OBJECT
private slots:
    void killedWriterLeavesOldOrNewFile();
    void killedCopyWriterLeavesWholeCopy();
    void leftoverOfKilledSaveGoesOnNextSave();
    void killedInPlaceSaveLeavesNoPartialCopy();
    void copyOfKilledSaveIsOfferedAtOpen_data();
    void copyOfKilledSaveIsOfferedAtOpen();
    void leftoversInTemporaryFolderGoAtStart();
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

// A save killed midway leaves its complete temporary file; the next save of the file removes
// it, and nothing in the folder that is not plainly such a leftover.
void TestKillSave::leftoverOfKilledSaveGoesOnNextSave()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("letter.txt"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(savedBytes(bigText(QLatin1Char('a'))));
    }
    auto temporaries = [&] {
        return QDir(dir.path()).entryList({QStringLiteral(".letter.txt.korvi-*")}, QDir::Files | QDir::Hidden);
    };
    QStringList left;
    for (int round = 0; round < kKillRounds && left.isEmpty(); ++round) {
        QProcess writer;
        writer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--writer"), path});
        QVERIFY(writer.waitForStarted());
        QByteArray out;
        while (out.count("write") < 2) {
            QVERIFY2(writer.waitForReadyRead(60000), "the writer did not start writing");
            out += writer.readAllStandardOutput();
        }
        QTest::qSleep(static_cast<int>(QRandomGenerator::global()->bounded(5, 200)));
        writer.kill();
        QVERIFY(writer.waitForFinished(30000));
        left = temporaries();
    }
    QVERIFY2(left.size() == 1, qPrintable(left.join(QLatin1Char(' '))));

    // Beside it, files that are not leftovers of this file's saves: another program's temporary
    // of the same pattern, one of ours whose save still runs (locked), another file's own, and
    // names that only look alike.
    const QStringList kept{QStringLiteral(".letter.txt.Ab12Cd"), QStringLiteral(".letter.txt.korvi-held01"),
                           QStringLiteral(".other.txt.korvi-abcdef"), QStringLiteral("letter.txt.korvi-abcdef"),
                           QStringLiteral(".letter.txt.korvi-abcdefg")};
    for (const QString &name : kept) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep");
    }
    QFile held(dir.filePath(QStringLiteral(".letter.txt.korvi-held01")));
    QVERIFY(held.open(QIODevice::ReadOnly));
    QVERIFY(::flock(held.handle(), LOCK_EX | LOCK_NB) == 0);

    FrameFixture fx;
    frmVeltrin &frame = fx.start();
    // As a recent entry opens it: the Open command refuses a file this large.
    frmNotePad *document = LoadDocument(frame, path);
    QVERIFY(document);
    frame.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    document->Text1->setFocus();
    document->Text1->setSelStart(0);
    QTest::keyClicks(document->Text1, QStringLiteral("x"));
    QTest::keyClick(document->Text1, Qt::Key_S, Qt::ControlModifier);

    QVERIFY2(fx.desktop->messages.isEmpty(), qPrintable(fx.desktop->messages.value(0).text));
    QVERIFY(document->Text1->Text().startsWith(QLatin1Char('x')));
    QVERIFY(FrameFixture::readFile(path) == savedBytes(document->Text1->Text()));
    QVERIFY2(!QFile::exists(dir.filePath(left.first())), qPrintable(left.first()));
    for (const QString &name : kept)
        QVERIFY2(QFile::exists(dir.filePath(name)), qPrintable(name));
}

// A file with two names is saved in place, its old content first copied aside. Killed at any
// moment, a save leaves no copy under a name that looks whole unless it is whole; the next good
// save removes what the killed ones left, copies aside and temporaries alike.
void TestKillSave::killedInPlaceSaveLeavesNoPartialCopy()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("letter.txt"));
    const QString link = dir.filePath(QStringLiteral("same letter.txt"));
    const QByteArray a = savedBytes(bigText(QLatin1Char('a')));
    const QByteArray b = savedBytes(bigText(QLatin1Char('b')));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(a);
    }
    QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()) == 0);
    QVERIFY(QFileInfo(link).isFile() && !QFileInfo(link).isSymLink());
    const QStringList names{QStringLiteral("letter.txt"), QStringLiteral("same letter.txt")};
    const auto leftovers = [&] {
        QStringList found = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString &name : names)
            found.removeAll(name);
        return found;
    };

    int copiesLeft = 0;
    for (int round = 0; round < kKillRounds && copiesLeft == 0; ++round) {
        QProcess writer;
        writer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--writer"), path});
        QVERIFY(writer.waitForStarted());
        QByteArray out;
        while (out.count("write") < 2 + round % 2) {
            QVERIFY2(writer.waitForReadyRead(60000), "the writer did not start writing");
            out += writer.readAllStandardOutput();
        }
        QTest::qSleep(static_cast<int>(QRandomGenerator::global()->bounded(5, 300)));
        writer.kill();
        QVERIFY(writer.waitForFinished(30000));
        for (const QString &name : leftovers()) {
            // A partial file may only be hidden under the name of a save's temporary.
            if (name.startsWith(QStringLiteral(".letter.txt.korvi-")))
                continue;
            const QByteArray copy = FrameFixture::readFile(dir.filePath(name));
            QVERIFY2(copy == a || copy == b,
                     qPrintable(QStringLiteral("round %1: %2 holds %3 bytes, no whole content").arg(round).arg(name).arg(copy.size())));
            // Marked as ours, so that it is never taken for a file of the user's.
            QVERIFY2(name.startsWith(QStringLiteral("letter.txt.korvi-orig-")), qPrintable(name));
            ++copiesLeft;
        }
    }
    QVERIFY2(copiesLeft > 0, "no kill left a copy aside: the test proves nothing");
    QVERIFY(QFileInfo(path).size() == a.size());

    FrameFixture fx;
    frmVeltrin &frame = fx.start();
    // Each copy is offered at the open; "No" keeps the file as it is and lets the copy go.
    for (int i = 0; i < copiesLeft; ++i)
        fx.desktop->messageAnswers.enqueue(MsgAnswer::No);
    frmNotePad *document = LoadDocument(frame, path);
    QCOMPARE(fx.desktop->messages.size(), copiesLeft);
    for (const auto &question : std::as_const(fx.desktop->messages))
        QVERIFY2(question.text.contains(QStringLiteral("letter.txt.korvi-orig-")), qPrintable(question.text));
    fx.desktop->messages.clear();
    QVERIFY(document);
    frame.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    document->Text1->setFocus();
    document->Text1->setSelStart(0);
    QTest::keyClicks(document->Text1, QStringLiteral("x"));
    QTest::keyClick(document->Text1, Qt::Key_S, Qt::ControlModifier);
    QVERIFY2(fx.desktop->messages.isEmpty(), qPrintable(fx.desktop->messages.value(0).text));
    QVERIFY(FrameFixture::readFile(link) == savedBytes(document->Text1->Text()));
    QCOMPARE(leftovers(), QStringList());
}

// The hard-linked file is saved in place; the save is killed at its truncation, so the file
// holds the new text over the old one's tail and the whole old text is only in the copy aside.
// The next open of the file names the copy and lets the user choose: the old text back (Yes),
// the text as it is (No), or nothing for now (ｷｬﾝｾﾙ: the copy stays, also through later saves).
void TestKillSave::copyOfKilledSaveIsOfferedAtOpen_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("bring the old text back") << int(MsgAnswer::Yes);
    QTest::newRow("keep the text as it is") << int(MsgAnswer::No);
    QTest::newRow("decide later") << int(MsgAnswer::Cancel);
}

void TestKillSave::copyOfKilledSaveIsOfferedAtOpen()
{
    QFETCH(int, answer);
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        QSKIP("strace is not installed");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("letter.txt"));
    const QByteArray old = savedBytes(oldLetter());
    const QByteArray fresh = savedBytes(newLetter());
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(dir.filePath(QStringLiteral("same.txt"))).constData()) == 0);

    QProcess writer;
    writer.start(strace, {QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                          QStringLiteral("-e"), QStringLiteral("inject=ftruncate:signal=SIGKILL"),
                          QCoreApplication::applicationFilePath(), QStringLiteral("--inplace"), path});
    QVERIFY(writer.waitForFinished(60000));
    const QByteArray mixed = fresh + old.mid(fresh.size());
    QCOMPARE(FrameFixture::readFile(path), mixed);
    const QStringList copies = QDir(dir.path()).entryList({QStringLiteral("letter.txt.korvi-orig-*")}, QDir::Files);
    QCOMPARE(copies.size(), 1);
    const QString copy = dir.filePath(copies.first());
    QCOMPARE(FrameFixture::readFile(copy), old);

    FrameFixture fx;
    frmVeltrin &frame = fx.start();
    frame.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    fx.desktop->messageAnswers.enqueue(answer);
    fx.desktop->fileAnswers.enqueue(path);
    QTest::keyClick(frame.ActiveDocument()->Text1, Qt::Key_O, Qt::ControlModifier);
    QTRY_VERIFY(frame.ActiveDocument() && frame.ActiveDocument()->FilePath() == path);
    frmNotePad *document = frame.ActiveDocument();

    QCOMPARE(fx.desktop->messages.size(), 1);
    const QString question = fx.desktop->messages.first().text;
    QVERIFY2(question.contains(QDir::toNativeSeparators(copy)) && question.contains(QDir::toNativeSeparators(path)), qPrintable(question));
    QVERIFY(fx.desktop->unexpected.isEmpty());
    if (answer == MsgAnswer::Yes) {
        QCOMPARE(FrameFixture::readFile(path), old);
        QCOMPARE(document->Text1->Text(), oldLetter());
        QVERIFY(!QFile::exists(copy));
    } else if (answer == MsgAnswer::No) {
        QCOMPARE(FrameFixture::readFile(path), mixed);
        QVERIFY(!QFile::exists(copy));
    } else {
        QCOMPARE(FrameFixture::readFile(path), mixed);
        // An edit and a save later the copy is still there: only the user's choice removes it.
        document->Text1->setFocus();
        QTest::keyClicks(document->Text1, QStringLiteral("x"));
        QTest::keyClick(document->Text1, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(fx.desktop->messages.size(), 1);
        QCOMPARE(FrameFixture::readFile(path), savedBytes(document->Text1->Text()));
        QCOMPARE(FrameFixture::readFile(copy), old);
    }
    // Nothing else was left in the folder.
    QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    left.removeAll(copies.first());
    QCOMPARE(left, QStringList({QStringLiteral("letter.txt"), QStringLiteral("same.txt")}));
}

// At start the temporary folder loses what killed saves left there, and nothing else: only
// files named as a save's temporary or copy aside, this user's own, with one name, unlocked.
void TestKillSave::leftoversInTemporaryFolderGoAtStart()
{
    QTemporaryDir dir;
    const QStringList gone{QStringLiteral("letter.txt.korvi-orig-Ab3dE9"), QStringLiteral(".letter.txt.korvi-q1W2e3"),
                           QStringLiteral("korvi-orig-zzzzzz"), QStringLiteral(".korvi-A1b2C3"),
                           QStringLiteral("名前.txt.korvi-orig-abcdef")};
    const QStringList kept{QStringLiteral("letter.txt.korvi-orig-Ab3dE"), QStringLiteral("letter.txt.korvi-orig-Ab3dE9x"),
                           QStringLiteral("letter.txt.korvi-abcdef"), QStringLiteral("letter.txtkorvi-orig-abcdef"),
                           QStringLiteral(".letter.txt.korvi-ab_def"), QStringLiteral("letter.txt"),
                           QStringLiteral("held.korvi-orig-abcdef"), QStringLiteral("twice.korvi-orig-abcdef"),
                           QStringLiteral("theirs.korvi-orig-abcdef")};
    for (const QString &name : gone + kept) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old text");
    }
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.korvi-orig-abcdef")));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("letter.txt")), dir.filePath(QStringLiteral("link.korvi-orig-abcdef"))));
    QVERIFY(::link(QFile::encodeName(dir.filePath(QStringLiteral("twice.korvi-orig-abcdef"))).constData(),
                   QFile::encodeName(dir.filePath(QStringLiteral("second name"))).constData()) == 0);
    QFile held(dir.filePath(QStringLiteral("held.korvi-orig-abcdef")));
    QVERIFY(held.open(QIODevice::ReadOnly));
    QVERIFY(::flock(held.handle(), LOCK_EX | LOCK_NB) == 0);
    const bool root = ::geteuid() == 0;
    if (root)
        QVERIFY(::chown(QFile::encodeName(dir.filePath(QStringLiteral("theirs.korvi-orig-abcdef"))).constData(), 65534, 65534) == 0);

    QStringList removed = RemoveLeftSaveFiles(dir.path());
    QStringList expected;
    for (const QString &name : gone)
        expected << dir.filePath(name);
    if (!root)
        expected << dir.filePath(QStringLiteral("theirs.korvi-orig-abcdef"));
    removed.sort();
    expected.sort();
    QCOMPARE(removed, expected);
    for (const QString &name : kept) {
        if (root || name != QLatin1String("theirs.korvi-orig-abcdef"))
            QVERIFY2(QFile::exists(dir.filePath(name)), qPrintable(name));
    }
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("folder.korvi-orig-abcdef"))).isDir());
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("link.korvi-orig-abcdef"))).isSymLink());
}

int main(int argc, char **argv)
{
    if (argc >= 3 && qstrcmp(argv[1], "--inplace") == 0)
        return runInPlaceWriter(QString::fromLocal8Bit(argv[2]), newLetter());
    if (argc >= 3 && qstrcmp(argv[1], "--copywriter") == 0)
        return runCopyWriter(argc, argv, QString::fromLocal8Bit(argv[2]));
    if (argc >= 3 && qstrcmp(argv[1], "--writer") == 0)
        return runWriter(argc, argv, QString::fromLocal8Bit(argv[2]));
    QApplication app(argc, argv);
    TestKillSave test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_killsave.moc"
