#include "FrameFixture.h"

#include "encoding/Cp932Codec.h"
#include "document/FileCommands.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "recovery/RecoveryCopy.h"
#include "recovery/RecoveryKeeper.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QInputMethodEvent>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <cstdio>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Recovery copies: their file format, when the frame writes and removes them, which editor's
// copies a start offers back, and what happens to copies that are damaged.

namespace {

// Short waits, so that the tests see the same schedule as the program, only faster.
constexpr int kPauseMs = 150;
constexpr int kLongestMs = 700;

RecoveryCopy sampleCopy(const QString &text)
{
    RecoveryCopy copy;
    copy.text = text;
    copy.title = QStringLiteral("/TMP/メモ/A.TXT");
    copy.path = QStringLiteral("/tmp/メモ/a.txt");
    copy.time = QDateTime(QDate(2026, 12, 13), QTime(1, 2, 3, 456), Qt::UTC);
    return copy;
}

// Text as an input method commits it (Japanese, 〜 as U+301C, characters beyond the BMP).
void commit(QWidget *widget, const QString &text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(widget, &event);
}

// Every file below folder, relative to it.
QStringList filesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

std::optional<RecoveryCopy> readCopy(const QString &path)
{
    auto decoded = DecodeRecoveryCopy(FrameFixture::readFile(path));
    if (auto *copy = std::get_if<RecoveryCopy>(&decoded))
        return *copy;
    return std::nullopt;
}

// Leaves copies on disk as an editor does that is killed: written, but never ended normally.
void leaveCopies(const QString &folder, const QList<QPair<int, RecoveryCopy>> &copies)
{
    RecoveryStore store(folder);
    for (const auto &[key, copy] : copies)
        store.Write(key, copy);
    store.WaitForWrites();
}

int modeOf(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// The umask of the process, set for as long as it lives.
class Umask {
public:
    explicit Umask(mode_t mask)
        : m_old(::umask(mask))
    {
    }
    ~Umask() { ::umask(m_old); }

private:
    mode_t m_old;
};

// The child side of the lock test: an editor that keeps a copy and runs until killed.
int holdCopy(int argc, char **argv, const QString &folder)
{
    QCoreApplication app(argc, argv);
    RecoveryStore store(folder);
    store.Write(1, sampleCopy(QStringLiteral("held")));
    store.WaitForWrites();
    std::cout << "ready" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    store.EndNormally();
    return 0;
}

} // namespace

class TestRecovery : public QObject {
    Q_OBJECT

    QTemporaryDir m_settings;
    std::unique_ptr<QTemporaryDir> m_data;
    QString folder() const { return m_data->filePath(QStringLiteral("recovery")); }

    struct Editor {
        std::unique_ptr<RecoveryKeeper> keeper; // outlives the frame, as in the program
        FrameFixture fx;
        frmVeltrin *frame = nullptr;
    };
    // A frame that keeps recovery copies in this test's folder; the answers are queued before
    // the start-up, which may ask about copies left behind.
    std::unique_ptr<Editor> startEditor(const QList<int> &answers = {})
    {
        auto editor = std::make_unique<Editor>();
        editor->keeper = std::make_unique<RecoveryKeeper>(folder(), kPauseMs, kLongestMs);
        editor->fx.recovery = editor->keeper.get();
        editor->fx.desktop = std::make_unique<ScriptedDesktop>(editor->fx.dirPath());
        for (int answer : answers)
            editor->fx.desktop->messageAnswers.enqueue(answer);
        editor->frame = &editor->fx.start();
        editor->frame->activateWindow();
        if (!QTest::qWaitForWindowActive(editor->frame))
            qWarning("the frame did not become active");
        return editor;
    }
    // The editor dies: no close, no normal end; what it asked to be written is on disk.
    static void kill(std::unique_ptr<Editor> &editor)
    {
        editor->keeper->Store().WaitForWrites();
        editor.reset();
    }
    static void settle(int ms) { QTest::qWait(ms); }

private slots:
    void initTestCase() { UseSettingsFolder(m_settings.path()); }
    void init() { m_data = std::make_unique<QTemporaryDir>(); }
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void formatRoundTrip_data();
    void formatRoundTrip();
    void damagedBytes_data();
    void damagedBytes();
    void encodingKept();
    void restoredDocumentSavesInItsEncoding();

    void nothingWrittenWithoutChanges();
    void copyAfterTypingPauses();
    void copyWhileTypingGoesOn();
    void copyRemoved_data();
    void copyRemoved();

    void offeredBackAtStart_data();
    void offeredBackAtStart();
    void restoredSaveAsksOnlyWhenFileChanged_data();
    void restoredSaveAsksOnlyWhenFileChanged();
    void damagedCopiesReportedAndSkipped();
    void liveEditorsCopiesLeftAlone();

    void copiesAreTheUsersAloneWhateverTheUmask();
    void anotherUserCannotReadCopies();
};

void TestRecovery::formatRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("path");
    const QString title = QStringLiteral("/TMP/メモ/A.TXT");
    const QString path = QStringLiteral("/tmp/メモ/a.txt");
    QTest::newRow("empty, untitled") << QString() << QStringLiteral("無題:2") << QString();
    QTest::newRow("LF") << QStringLiteral("一行目\n二行目\n") << title << path;
    QTest::newRow("CR") << QStringLiteral("一行目\r二行目\r") << title << path;
    QTest::newRow("CR LF") << QStringLiteral("一行目\r\n二行目\r\n") << title << path;
    QTest::newRow("mixed, empty lines") << QStringLiteral("\r\n\r\na\nb\r\rc\n\r") << title << path;
    // Characters code page 932 cannot hold: they are in the copy all the same.
    QTest::newRow("outside the code page")
        << QStringLiteral("〜 ～ 😀 한국어 Ω ‐ \u2029 \u0000 end") << title << path;
    QTest::newRow("unpaired surrogate") << (QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b")) << title << path;
    QTest::newRow("line breaks and percent in names")
        << QStringLiteral("x") << QStringLiteral("/TMP/A\nB%41=C.TXT") << QStringLiteral("/tmp/a\nb%41=c.txt");
}

void TestRecovery::formatRoundTrip()
{
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(QString, path);
    RecoveryCopy copy = sampleCopy(text);
    copy.title = title;
    copy.path = path;
    const QByteArray bytes = EncodeRecoveryCopy(copy);
    auto decoded = DecodeRecoveryCopy(bytes);
    if (const QString *error = std::get_if<QString>(&decoded))
        QFAIL(qPrintable(*error));
    const RecoveryCopy back = std::get<RecoveryCopy>(decoded);
    QCOMPARE(back.text, text);
    QCOMPARE(back.title, title);
    QCOMPARE(back.path, path);
    QCOMPARE(back.time, copy.time);
    QVERIFY(!back.stamp);

    // A file's stamp comes back field for field.
    FileStamp stamp;
    stamp.size = 70000;
    stamp.modifiedNs = 1797000000123456789;
    stamp.device = 2049;
    stamp.inode = 18446744073709551615ull;
    stamp.takenNs = 1797000000999999999;
    stamp.hash = QByteArray::fromHex("00ff10203040506f");
    copy.stamp = stamp;
    auto stamped = DecodeRecoveryCopy(EncodeRecoveryCopy(copy));
    QVERIFY(std::holds_alternative<RecoveryCopy>(stamped));
    QVERIFY(std::get<RecoveryCopy>(stamped) == copy);

    // And through a text area, as a restored document holds it.
    TextArea area;
    area.setText(back.text);
    QCOMPARE(area.Text(), text);
}

void TestRecovery::damagedBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QString text = QStringLiteral("一行目\r\n二行目\n");
    const QByteArray good = EncodeRecoveryCopy(sampleCopy(text));
    const qsizetype body = good.indexOf("\n\n") + 2;
    QByteArray flipped = good;
    flipped[body + 3] = static_cast<char>(flipped[body + 3] ^ 0x01);
    QByteArray badLength = good;
    badLength.replace("length=" + QByteArray::number(text.size()), "length=1x");
    QVERIFY(badLength != good);
    // Twice this is past the largest signed 64-bit number.
    QByteArray hugeLength = good;
    hugeLength.replace("length=" + QByteArray::number(text.size()), "length=4611686018427387904");
    QByteArray noHash = good;
    noHash.replace("sha256=", "sha255=");

    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("cut in the header") << good.left(40);
    QTest::newRow("cut in the text") << good.chopped(1);
    QTest::newRow("cut at an odd byte") << good.chopped(3);
    QTest::newRow("one byte more") << good + 'x';
    QTest::newRow("a bit flipped in the text") << flipped;
    QTest::newRow("length not a number") << badLength;
    QTest::newRow("length past any file") << hugeLength;
    QTest::newRow("no checksum") << noHash;
    QTest::newRow("not a copy") << QByteArray("abc\r\n");
    QTest::newRow("zero bytes") << QByteArray(4096, '\0');
    QByteArray unknownEncoding = good;
    unknownEncoding.replace("encoding=cp932", "encoding=utf-32");
    QVERIFY(unknownEncoding != good);
    QTest::newRow("an encoding this editor does not know") << unknownEncoding;
}

// The encoding, and whether U+FFFD stands for unreadable bytes, come back with the copy; a copy
// written before encodings were kept is code page 932.
void TestRecovery::encodingKept()
{
    for (const TextEncoding encoding : kTextEncodings) {
        for (const bool unreadable : {false, true}) {
            RecoveryCopy copy = sampleCopy(QStringLiteral("a\uFFFD"));
            copy.encoding = encoding;
            copy.unreadable = unreadable;
            auto decoded = DecodeRecoveryCopy(EncodeRecoveryCopy(copy));
            QVERIFY(std::holds_alternative<RecoveryCopy>(decoded));
            QCOMPARE(std::get<RecoveryCopy>(decoded).encoding, encoding);
            QCOMPARE(std::get<RecoveryCopy>(decoded).unreadable, unreadable);
        }
    }
    QByteArray old = EncodeRecoveryCopy(sampleCopy(QStringLiteral("x")));
    old.replace("encoding=cp932\n", "");
    auto decoded = DecodeRecoveryCopy(old);
    QVERIFY(std::holds_alternative<RecoveryCopy>(decoded));
    QCOMPARE(std::get<RecoveryCopy>(decoded).encoding, TextEncoding::Cp932);
}

// A UTF-8 document brought back after a crash saves as UTF-8, its BOM included.
void TestRecovery::restoredDocumentSavesInItsEncoding()
{
    QTemporaryDir files;
    const QString path = files.filePath(QStringLiteral("bom.txt"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\xEF\xBB\xBF" + QStringLiteral("元\n").toUtf8());
    }
    RecoveryCopy copy = sampleCopy(QStringLiteral("元\n😀"));
    copy.path = path;
    copy.title = path.toUpper();
    copy.encoding = TextEncoding::Utf8Bom;
    leaveCopies(folder(), {{1, copy}});

    auto editor = startEditor({MsgAnswer::Yes});
    frmVeltrin &frame = *editor->frame;
    frmNotePad *restored = frame.ActiveDocument();
    QVERIFY(restored);
    QCOMPARE(restored->FilePath(), path);
    QCOMPARE(restored->Encoding(), TextEncoding::Utf8Bom);
    QCOMPARE(restored->mnuEncodingChoice[2]->isChecked(), true);
    // Save first asks before overwriting the file the copy was made from; Yes.
    editor->fx.desktop->messageAnswers.enqueue(MsgAnswer::Yes);
    QTest::keyClick(restored->Text1, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(editor->fx.desktop->unexpected.isEmpty());
    QCOMPARE(FrameFixture::readFile(path), "\xEF\xBB\xBF" + QStringLiteral("元\n😀\n").toUtf8());
}

void TestRecovery::damagedBytes()
{
    QFETCH(QByteArray, bytes);
    auto decoded = DecodeRecoveryCopy(bytes);
    QVERIFY(std::holds_alternative<QString>(decoded));
    QVERIFY(!std::get<QString>(decoded).isEmpty());
}

void TestRecovery::nothingWrittenWithoutChanges()
{
    auto editor = startEditor();
    // A file opened but not changed is not copied either.
    const QString path = editor->fx.writeFile(QStringLiteral("a.txt"), QByteArray("abc\r\n"));
    QVERIFY(LoadDocument(*editor->frame, path));
    settle(kLongestMs + 300);
    editor->keeper->Store().WaitForWrites();
    QVERIFY2(!QFileInfo::exists(folder()), qPrintable(filesUnder(m_data->path()).join(QLatin1Char(' '))));
    QVERIFY(editor->fx.desktop->unexpected.isEmpty());
}

void TestRecovery::copyAfterTypingPauses()
{
    auto editor = startEditor();
    frmNotePad *doc = editor->frame->ActiveDocument();
    QTest::keyClicks(doc->Text1, QStringLiteral("abc"));
    QTest::keyClick(doc->Text1, Qt::Key_Return);
    commit(doc->Text1, QStringLiteral("〜😀"));
    const QString copyPath = editor->keeper->Store().CopyPath(1);
    QVERIFY(!QFileInfo::exists(copyPath));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(copyPath), 5000);
    editor->keeper->Store().WaitForWrites();
    const auto copy = readCopy(copyPath);
    QVERIFY(copy);
    QCOMPARE(copy->text, QStringLiteral("abc\r\n〜😀"));
    QCOMPARE(copy->title, QStringLiteral("無題"));
    QCOMPARE(copy->path, QString());
    QVERIFY(qAbs(copy->time.secsTo(QDateTime::currentDateTimeUtc())) < 60);

    // A change after the copy gives a newer copy.
    QTest::keyClicks(doc->Text1, QStringLiteral("d"));
    QTRY_COMPARE_WITH_TIMEOUT(readCopy(copyPath).value_or(RecoveryCopy()).text, QStringLiteral("abc\r\n〜😀d"), 5000);
    QVERIFY(editor->fx.desktop->unexpected.isEmpty());
}

void TestRecovery::copyWhileTypingGoesOn()
{
    auto editor = startEditor();
    frmNotePad *doc = editor->frame->ActiveDocument();
    const QString copyPath = editor->keeper->Store().CopyPath(1);
    // Keys come faster than the pause, for well over the longest wait.
    QElapsedTimer typing;
    typing.start();
    qint64 firstCopyAt = -1;
    qint64 lastKeyAt = 0;
    qint64 longestGap = 0; // between keys, before the first copy
    while (typing.elapsed() < 3 * kLongestMs) {
        QTest::keyClick(doc->Text1, Qt::Key_A);
        if (firstCopyAt < 0) {
            longestGap = std::max(longestGap, typing.elapsed() - lastKeyAt);
            lastKeyAt = typing.elapsed();
        }
        settle(kPauseMs / 5);
        if (firstCopyAt < 0 && QFileInfo::exists(copyPath))
            firstCopyAt = typing.elapsed();
    }
    QVERIFY(firstCopyAt >= 0);
    // No pause came, so the copy waited for the longest wait (less the timers' slack); a machine
    // too busy to keep the keys coming proves nothing either way.
    if (longestGap < kPauseMs * 4 / 5)
        QVERIFY2(firstCopyAt >= kLongestMs * 9 / 10, qPrintable(QString::number(firstCopyAt)));
}

void TestRecovery::copyRemoved_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("saved") << QStringLiteral("save");
    QTest::newRow("closed with No") << QStringLiteral("close No");
    QTest::newRow("program ends") << QStringLiteral("end");
    QTest::newRow("undone back to the saved text") << QStringLiteral("undo");
}

void TestRecovery::copyRemoved()
{
    QFETCH(QString, how);
    auto editor = startEditor();
    frmVeltrin &frame = *editor->frame;
    ScriptedDesktop &desktop = *editor->fx.desktop;
    const QString path = editor->fx.writeFile(QStringLiteral("a.txt"), QByteArray("abc\r\n"));
    frmNotePad *doc = LoadDocument(frame, path);
    QVERIFY(doc);
    QTest::keyClicks(doc->Text1, QStringLiteral("X"));
    const QString copyPath = editor->keeper->Store().CopyPath(doc->Slot());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(copyPath), 5000);

    if (how == QLatin1String("save")) {
        QTest::keyClick(doc->Text1, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(FrameFixture::readFile(path), QByteArray("Xabc\r\n"));
    } else if (how == QLatin1String("close No")) {
        desktop.messageAnswers.enqueue(MsgAnswer::No);
        doc->close();
    } else if (how == QLatin1String("undo")) {
        QTest::keyClick(doc->Text1, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(!doc->Doc().IsChanged());
        // Gone when the next copy would have been due.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(copyPath), kLongestMs + 2000);
    } else {
        desktop.messageAnswers.enqueue(MsgAnswer::No);
        frame.close();
        QVERIFY(frame.ProgramEnded());
    }
    editor->keeper->Store().WaitForWrites();
    QVERIFY(!QFileInfo::exists(copyPath));
    // And no copy comes back for it later.
    settle(kLongestMs + 300);
    editor->keeper->Store().WaitForWrites();
    QVERIFY(!QFileInfo::exists(copyPath));
    if (how == QLatin1String("end")) // not a file left: neither lock nor folder
        QCOMPARE(filesUnder(m_data->path()), QStringList());
    QVERIFY(desktop.unexpected.isEmpty());
}

void TestRecovery::offeredBackAtStart_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("Yes") << MsgAnswer::Yes;
    QTest::newRow("No") << MsgAnswer::No;
    // Escape or the close box: nothing is decided, nothing lost.
    QTest::newRow("Cancel") << MsgAnswer::Cancel;
}

void TestRecovery::offeredBackAtStart()
{
    QFETCH(int, answer);
    // Windows' own file: CR LF, code page 932 bytes; a bare LF and CR among them.
    const QByteArray fileBytes = EncodeCp932(QStringLiteral("吾輩は猫である。\r\n名前は\nまだ\r無い。\r\n")).bytes;
    QString path;
    QString typedUntitled, typedTitled;
    {
        auto editor = startEditor();
        frmVeltrin &frame = *editor->frame;
        commit(frame.ActiveDocument()->Text1, QStringLiteral("一つ目"));
        QTest::keyClick(frame.ActiveDocument()->Text1, Qt::Key_Return);
        commit(frame.ActiveDocument()->Text1, QStringLiteral("〜😀"));
        typedUntitled = frame.ActiveDocument()->Text1->Text();
        path = editor->fx.writeFile(QStringLiteral("neko.txt"), fileBytes);
        frmNotePad *titled = LoadDocument(frame, path);
        QVERIFY(titled);
        titled->Text1->setSelStart(titled->Text1->TextLength());
        commit(titled->Text1, QStringLiteral("追記"));
        typedTitled = titled->Text1->Text();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(editor->keeper->Store().CopyPath(1))
                                     && QFileInfo::exists(editor->keeper->Store().CopyPath(2)),
                                 5000);
        // Kept alive elsewhere: the application folder (with the file) must outlive the editor.
        editor->fx.dir.setAutoRemove(false);
        path = editor->fx.filePath(QStringLiteral("neko.txt"));
        kill(editor);
    }

    auto editor = startEditor({answer});
    frmVeltrin &frame = *editor->frame;
    ScriptedDesktop &desktop = *editor->fx.desktop;
    QCOMPARE(desktop.messages.size(), 1);
    const ScriptedDesktop::MessageCall question = desktop.messages.first();
    // Three answers, so that Escape and the close box can keep the copies.
    QCOMPARE(question.style, MsgStyle::YesNoCancelQuestion);
    QCOMPARE(question.title, QStringLiteral("Veltrin Korvi"));
    QVERIFY2(question.text.contains(QStringLiteral("いいえ を選ぶと、これらの変更は失われます。"))
                 && question.text.contains(QStringLiteral("Esc ｷｰ")) && question.text.contains(QStringLiteral("次回の起動時にもう一度")),
             qPrintable(question.text));
    QVERIFY2(question.text.contains(QStringLiteral("[無題]")) && question.text.contains(QLatin1Char('[') + path.toUpper() + QLatin1Char(']')),
             qPrintable(question.text));

    const QList<frmNotePad *> open = frame.OpenDocuments();
    if (answer == MsgAnswer::Yes) {
        QCOMPARE(open.size(), 3);
        frmNotePad *untitled = open[1];
        frmNotePad *titled = open[2];
        QCOMPARE(untitled->Title(), QStringLiteral("無題:2"));
        QCOMPARE(untitled->Text1->Text(), typedUntitled);
        QCOMPARE(titled->Title(), path.toUpper());
        QCOMPARE(titled->FilePath(), path);
        QCOMPARE(titled->Text1->Text(), typedTitled);
        for (frmNotePad *doc : {untitled, titled})
            QVERIFY(frame.State().Registry.DocumentStates(doc->Slot()).Changed);
        // Save writes where it would have, without a dialog, and without a question: nothing
        // has touched the file since the copy was made.
        frame.ShowDocument(titled);
        QTest::keyClick(titled->Text1, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(desktop.messages.size(), 1);
        QCOMPARE(FrameFixture::readFile(path), EncodeCp932(typedTitled).bytes + "\r\n");
        QVERIFY(desktop.fileDialogs.isEmpty());
        // The untitled one is copied again under this editor; the old copies are gone.
        editor->keeper->Store().WaitForWrites();
        const QString session = QFileInfo(editor->keeper->Store().SessionFolder()).fileName();
        QCOMPARE(filesUnder(folder()), QStringList() << session + QStringLiteral(".lock") << session + QStringLiteral("/document-2.recovery"));
        QCOMPARE(readCopy(editor->keeper->Store().CopyPath(2))->text, typedUntitled);
    } else if (answer == MsgAnswer::No) {
        QCOMPARE(open.size(), 1);
        editor->keeper->Store().WaitForWrites();
        QCOMPARE(filesUnder(folder()), QStringList());
    } else {
        QCOMPARE(open.size(), 1);
        // The copies stay as they were, through a normal end of this editor too.
        const QStringList left = filesUnder(folder());
        QCOMPARE(left.filter(QStringLiteral(".recovery")).size(), 2);
        QVERIFY(frame.close());
        QVERIFY(frame.ProgramEnded());
        editor->keeper->Store().WaitForWrites();
        QCOMPARE(filesUnder(folder()), QStringList(left).filter(QStringLiteral(".recovery")));
    }
    QVERIFY(desktop.unexpected.isEmpty());

    // Answered, the question does not come again; cancelled, it does, and Yes then brings both back.
    kill(editor);
    if (answer == MsgAnswer::Cancel) {
        auto again = startEditor({MsgAnswer::Yes});
        QCOMPARE(again->fx.desktop->messages.size(), 1);
        QCOMPARE(again->fx.desktop->messages[0].text, question.text);
        const QList<frmNotePad *> back = again->frame->OpenDocuments();
        QCOMPARE(back.size(), 3);
        QCOMPARE(back[1]->Text1->Text(), typedUntitled);
        QCOMPARE(back[2]->Text1->Text(), typedTitled);
        QDir(QFileInfo(path).absolutePath()).removeRecursively();
        return;
    }
    auto again = startEditor();
    if (answer == MsgAnswer::Yes) {
        // What is offered now is only what the second editor had copied itself.
        QCOMPARE(again->fx.desktop->unexpected.size(), 1);
        QVERIFY(again->fx.desktop->unexpected.first().contains(QStringLiteral("[無題:2]")));
        QVERIFY(!again->fx.desktop->unexpected.first().contains(path.toUpper()));
    } else {
        QCOMPARE(again->fx.desktop->messages.size(), 0);
    }
    QDir(QFileInfo(path).absolutePath()).removeRecursively();
}

// A document brought back after a crash is saved over its file without a question while the
// file is as the document last read or wrote it; a file another program changed after the crash,
// and a copy from before stamps were kept, still ask.
void TestRecovery::restoredSaveAsksOnlyWhenFileChanged_data()
{
    QTest::addColumn<QString>("after"); // what happens to the file and the copy after the kill
    QTest::addColumn<bool>("asks");
    QTest::newRow("untouched") << QStringLiteral("nothing") << false;
    QTest::newRow("untouched, saved before the crash") << QStringLiteral("saved") << false;
    QTest::newRow("rewritten, same size") << QStringLiteral("rewritten") << true;
    QTest::newRow("grown") << QStringLiteral("grown") << true;
    QTest::newRow("replaced by another file") << QStringLiteral("replaced") << true;
    QTest::newRow("copy without a stamp") << QStringLiteral("old copy") << true;
}

void TestRecovery::restoredSaveAsksOnlyWhenFileChanged()
{
    QFETCH(QString, after);
    QFETCH(bool, asks);
    QTemporaryDir files;
    const QString path = files.filePath(QStringLiteral("memo.txt"));
    const QByteArray original = EncodeCp932(QStringLiteral("元の行\r\n")).bytes;
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(original);
    }
    QString typed;
    {
        auto editor = startEditor();
        frmVeltrin &frame = *editor->frame;
        frmNotePad *document = LoadDocument(frame, path);
        QVERIFY(document);
        document->Text1->setSelStart(document->Text1->TextLength());
        if (after == QStringLiteral("saved")) {
            commit(document->Text1, QStringLiteral("保存済み"));
            QTest::keyClick(document->Text1, Qt::Key_S, Qt::ControlModifier);
            QCOMPARE(editor->fx.desktop->messages.size(), 0);
        }
        commit(document->Text1, QStringLiteral("追記"));
        typed = document->Text1->Text();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(editor->keeper->Store().CopyPath(document->Slot())), 5000);
        kill(editor);
    }
    const QByteArray onDisk = FrameFixture::readFile(path);
    if (after == QStringLiteral("rewritten") || after == QStringLiteral("grown")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(after == QStringLiteral("grown") ? onDisk + "x" : QByteArray(onDisk.size(), 'x'));
    } else if (after == QStringLiteral("replaced")) {
        // Another program's save: a new file put in its place, the same bytes.
        const QString other = files.filePath(QStringLiteral("other.txt"));
        QFile file(other);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(onDisk);
        file.close();
        QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) == 0);
    } else if (after == QStringLiteral("old copy")) {
        // As an editor wrote it before stamps were kept: the header has no stamp line.
        QDirIterator it(folder(), {QStringLiteral("*.recovery")}, QDir::Files, QDirIterator::Subdirectories);
        QVERIFY(it.hasNext());
        const QString copyPath = it.next();
        QByteArray bytes = FrameFixture::readFile(copyPath);
        const qsizetype at = bytes.indexOf("\nstamp=");
        QVERIFY(at > 0);
        bytes.remove(at + 1, bytes.indexOf('\n', at + 1) - at);
        QVERIFY(std::holds_alternative<RecoveryCopy>(DecodeRecoveryCopy(bytes)));
        QFile file(copyPath);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    auto editor = startEditor({MsgAnswer::Yes});
    ScriptedDesktop &desktop = *editor->fx.desktop;
    frmNotePad *restored = editor->frame->ActiveDocument();
    QVERIFY(restored);
    QCOMPARE(restored->FilePath(), path);
    QCOMPARE(restored->Text1->Text(), typed);
    if (asks)
        desktop.messageAnswers.enqueue(MsgAnswer::Yes);
    QTest::keyClick(restored->Text1, Qt::Key_S, Qt::ControlModifier);
    QVERIFY2(desktop.unexpected.isEmpty(), qPrintable(desktop.unexpected.join(QLatin1Char('\n'))));
    QCOMPARE(desktop.messages.size(), asks ? 2 : 1);
    if (asks) {
        QCOMPARE(desktop.messages[1].style, MsgStyle::YesNoWarning);
        QVERIFY2(desktop.messages[1].text.contains(QStringLiteral("ほかのﾌﾟﾛｸﾞﾗﾑによって変更されています。")), qPrintable(desktop.messages[1].text));
    }
    QCOMPARE(FrameFixture::readFile(path), EncodeCp932(typed).bytes + "\r\n");
    QVERIFY(!editor->frame->State().Registry.DocumentStates(restored->Slot()).Changed);
}

void TestRecovery::damagedCopiesReportedAndSkipped()
{
    leaveCopies(folder(), {{1, sampleCopy(QStringLiteral("whole"))}});
    const QString session = QDir(folder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).value(0);
    QVERIFY(!session.isEmpty());
    const QDir sessionDir(QDir(folder()).filePath(session));
    QFile damaged(sessionDir.filePath(QStringLiteral("document-2.recovery")));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write(EncodeRecoveryCopy(sampleCopy(QStringLiteral("cut short"))).chopped(4));
    damaged.close();
    // Unreadable: a link to nowhere.
    QVERIFY(QFile::link(m_data->filePath(QStringLiteral("nowhere")), sessionDir.filePath(QStringLiteral("document-3.recovery"))));

    auto editor = startEditor({MsgAnswer::Ok, MsgAnswer::Yes});
    ScriptedDesktop &desktop = *editor->fx.desktop;
    QCOMPARE(desktop.messages.size(), 2);
    const QString report = desktop.messages[0].text;
    QCOMPARE(desktop.messages[0].style, MsgStyle::Warning);
    QVERIFY2(report.contains(QStringLiteral("document-2.recovery")) && report.contains(QStringLiteral("document-3.recovery"))
                 && !report.contains(QStringLiteral("document-1.recovery")),
             qPrintable(report));
    QCOMPARE(desktop.messages[1].style, MsgStyle::YesNoCancelQuestion);
    // The whole one is back all the same.
    QCOMPARE(editor->frame->OpenDocuments().size(), 2);
    QCOMPARE(editor->frame->OpenDocuments()[1]->Text1->Text(), QStringLiteral("whole"));
    editor->keeper->Store().WaitForWrites();
    // Put aside, not offered again.
    QVERIFY(!sessionDir.exists());
    const QStringList aside = QDir(folder() + QStringLiteral("/damaged")).entryList(QDir::Files | QDir::System);
    QCOMPARE(aside.size(), 2);
    QVERIFY(desktop.unexpected.isEmpty());
}

void TestRecovery::liveEditorsCopiesLeftAlone()
{
    QProcess other;
    other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold"), folder()});
    QVERIFY(other.waitForStarted());
    QVERIFY(other.waitForReadyRead(30000));
    QCOMPARE(other.readAllStandardOutput().trimmed(), QByteArray("ready"));
    const QStringList held = filesUnder(folder());
    QCOMPARE(held.size(), 2); // the lock and the copy

    // However old its lock file, a running editor's copies are not offered.
    const QString lockPath = QDir(folder()).filePath(held.filter(QStringLiteral(".lock")).value(0));
    {
        QFile lockFile(lockPath);
        QVERIFY(lockFile.open(QIODevice::ReadWrite));
        QVERIFY(lockFile.setFileTime(QDateTime::currentDateTimeUtc().addDays(-1), QFileDevice::FileModificationTime));
    }
    {
        RecoveryStore store(folder());
        QCOMPARE(store.ClaimLeftCopies().size(), 0);
        store.DiscardClaimed();
        store.WaitForWrites();
    }
    {
        auto editor = startEditor();
        QCOMPARE(editor->fx.desktop->messages.size(), 0);
        editor->frame->close();
    }
    QCOMPARE(filesUnder(folder()), held);

    // Killed, its lock is stale: the copy is offered.
    other.kill();
    QVERIFY(other.waitForFinished(10000));
    RecoveryStore store(folder());
    const QList<RecoveryStore::LeftCopy> left = store.ClaimLeftCopies();
    QCOMPARE(left.size(), 1);
    QVERIFY(left.first().copy);
    QCOMPARE(left.first().copy->text, QStringLiteral("held"));
    store.DiscardClaimed();
    store.WaitForWrites();
    QCOMPARE(filesUnder(folder()), QStringList());
}

// Under a permissive umask the copies are still the user's alone: 0600 in folders of 0700. The
// folders and copies an older version left open are tightened when the next editor starts.
void TestRecovery::copiesAreTheUsersAloneWhateverTheUmask()
{
    const Umask permissive(0);
    leaveCopies(folder(), {{1, sampleCopy(QStringLiteral("left"))}});
    const QStringList left = filesUnder(folder()).filter(QStringLiteral(".recovery"));
    QCOMPARE(left.size(), 1);
    const QString leftCopy = QDir(folder()).filePath(left.first());
    const QString leftSession = QFileInfo(leftCopy).absolutePath();
    QCOMPARE(modeOf(leftCopy), 0600);
    QCOMPARE(modeOf(leftSession), 0700);
    QCOMPARE(modeOf(folder()), 0700);
    // As an older version left them.
    QVERIFY(::chmod(QFile::encodeName(folder()).constData(), 0777) == 0);
    QVERIFY(::chmod(QFile::encodeName(leftSession).constData(), 0755) == 0);
    QVERIFY(::chmod(QFile::encodeName(leftCopy).constData(), 0644) == 0);

    // Cancel keeps the copies left for later.
    auto editor = startEditor({MsgAnswer::Cancel});
    QCOMPARE(editor->fx.desktop->messages.size(), 1);
    QCOMPARE(modeOf(folder()), 0700);
    QCOMPARE(modeOf(leftSession), 0700);
    QCOMPARE(modeOf(leftCopy), 0600);
    QVERIFY(readCopy(leftCopy));

    frmNotePad *doc = editor->frame->ActiveDocument();
    commit(doc->Text1, QStringLiteral("ひみつ"));
    const QString copyPath = editor->keeper->Store().CopyPath(1);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(copyPath), 5000);
    editor->keeper->Store().WaitForWrites();
    QCOMPARE(modeOf(copyPath), 0600);
    QCOMPARE(modeOf(QFileInfo(copyPath).absolutePath()), 0700);
    // A newer copy replaces it, and is the user's alone too.
    commit(doc->Text1, QStringLiteral("の話"));
    QTRY_COMPARE_WITH_TIMEOUT(readCopy(copyPath).value_or(RecoveryCopy()).text, QStringLiteral("ひみつの話"), 5000);
    QCOMPARE(modeOf(copyPath), 0600);
    kill(editor);
}

// Another user (nobody) cannot list the recovery folder nor read a copy, where the folders
// above let anyone through.
void TestRecovery::anotherUserCannotReadCopies()
{
    if (::geteuid() != 0)
        QSKIP("needs root to run a command as another user");
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("setpriv is not installed (util-linux)");
    const auto asNobody = [](const QStringList &command) {
        return QProcess::execute(QStringLiteral("setpriv"),
                                 QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                             QStringLiteral("--clear-groups"), QStringLiteral("--")}
                                     + command);
    };
    const Umask permissive(022);
    QVERIFY(::chmod(QFile::encodeName(m_data->path()).constData(), 0755) == 0);
    // The test can tell: nobody reads a file of the usual mode here.
    const QString open = m_data->filePath(QStringLiteral("open.txt"));
    {
        QFile file(open);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("open\n");
    }
    QCOMPARE(asNobody({QStringLiteral("cat"), open}), 0);

    auto editor = startEditor();
    commit(editor->frame->ActiveDocument()->Text1, QStringLiteral("ひみつ"));
    const QString copyPath = editor->keeper->Store().CopyPath(1);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(copyPath), 5000);
    editor->keeper->Store().WaitForWrites();
    QVERIFY(asNobody({QStringLiteral("cat"), copyPath}) != 0);
    QVERIFY(asNobody({QStringLiteral("ls"), folder()}) != 0);
    QVERIFY(asNobody({QStringLiteral("ls"), QFileInfo(copyPath).absolutePath()}) != 0);
    kill(editor);
}

int main(int argc, char **argv)
{
    if (argc >= 3 && qstrcmp(argv[1], "--hold") == 0)
        return holdCopy(argc, argv, QString::fromLocal8Bit(argv[2]));
    QApplication app(argc, argv);
    TestRecovery test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recovery.moc"

