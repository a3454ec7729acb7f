// Save never writes the wrong file and never loses another program's work: names at the
// system's limits, a file changed on disk since it was read, names whose bytes are no text,
// and the refusal message for characters that break its layout. Real files in a temporary
// folder, real keys on shown windows.

#include "support/FrameFixture.h"

#include "fileaccess/FileNames.h"
#include "document/FileCommands.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "recent/RecentFiles.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A name of exactly `bytes` bytes in UTF-8: Japanese characters of three bytes each, padded
// with letters, ending in ".txt".
QString nameOfBytes(int bytes)
{
    const int body = bytes - 4;
    return QString(body / 3, QChar(0x3042)) + QString(body % 3, QLatin1Char('a')) + QStringLiteral(".txt");
}

void writeRaw(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    QVERIFY2(fd >= 0, path.constData());
    QCOMPARE(::write(fd, bytes.constData(), bytes.size()), ssize_t(bytes.size()));
    ::close(fd);
}

QByteArray readRaw(const QByteArray &path)
{
    QByteArray bytes;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "(missing)";
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, n);
    ::close(fd);
    return bytes;
}

bool changed(FrameFixture &f, frmNotePad *document)
{
    return f.frame->State().Registry.DocumentStates(document->Slot()).Changed != 0;
}

// Shows the frame and gives the document's text box the keyboard, as a user clicking into it.
void focusOn(frmVeltrin &frame, frmNotePad *document)
{
    frame.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    document->Text1->setFocus();
}

// Types at the end of the document and saves with Ctrl+S, by keys.
void typeAndSave(frmNotePad *document, const QString &typed)
{
    document->Text1->setSelStart(document->Text1->Text().size());
    QTest::keyClicks(document->Text1, typed);
    QTest::keyClick(document->Text1, Qt::Key_S, Qt::ControlModifier);
}

const QString kAskedTitle = QStringLiteral("Veltrin Korvi");

} // namespace

class tst_savesafety : public QObject {
    Q_OBJECT

    QTemporaryDir m_settingsDir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_settingsDir.isValid());
        UseSettingsFolder(m_settingsDir.path());
    }

    // A name the system takes, up to its limit of 255 bytes, saves: the temporary name of the
    // save does not fit beside it, so a short one is used, or the file is written in place.
    void longNamesSave_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("twoNames"); // a second hard link: written in place
        QTest::newRow("247 bytes") << 247 << false;
        QTest::newRow("250 bytes") << 250 << false;
        QTest::newRow("255 bytes") << 255 << false;
        QTest::newRow("255 bytes, written in place") << 255 << true;
    }
    void longNamesSave()
    {
        QFETCH(int, bytes);
        QFETCH(bool, twoNames);
        FrameFixture f;
        const QString name = nameOfBytes(bytes);
        QCOMPARE(QFile::encodeName(name).size(), bytes);
        const QString path = f.writeFile(name, "old\r\n");
        QVERIFY(QFile::exists(path));
        QStringList expected = QDir(f.dirPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        if (twoNames) {
            QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(f.filePath(QStringLiteral("link.txt"))).constData()) == 0);
            expected << QStringLiteral("link.txt");
        }
        frmVeltrin &frame = f.start({path});
        frmNotePad *document = frame.ActiveDocument();
        QCOMPARE(document->Text1->Text(), QStringLiteral("old\r\n"));
        focusOn(frame, document);
        typeAndSave(document, QStringLiteral("new"));

        QVERIFY2(f.desktop->messages.isEmpty(), qPrintable(f.desktop->messages.value(0).text));
        QCOMPARE(FrameFixture::readFile(path), QByteArray("old\r\nnew\r\n"));
        if (twoNames)
            QCOMPARE(FrameFixture::readFile(f.filePath(QStringLiteral("link.txt"))), QByteArray("old\r\nnew\r\n"));
        QVERIFY(!changed(f, document));
        QCOMPARE(FrameFixture::leftovers(f.dirPath(), expected), QStringList());
    }

    // A file whose path is one byte short of the system's limit opens and saves.
    void pathNearTheLimitSaves()
    {
        QTemporaryDir root;
        QString folder = root.path();
        const QString leaf = QStringLiteral("memo.txt");
        // Folders of up to 200 bytes until the path is PATH_MAX - 1 bytes long with the leaf.
        const int wanted = PATH_MAX - 1;
        while (QFile::encodeName(folder).size() + 1 + leaf.size() < wanted) {
            const int room = wanted - int(QFile::encodeName(folder).size()) - 1 - int(leaf.size()) - 1;
            const int length = std::min(200, room);
            if (length <= 0) {
                folder += QLatin1Char('/') + QString(1, QLatin1Char('d'));
                break;
            }
            folder += QLatin1Char('/') + QString(length, QLatin1Char('d'));
        }
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QLatin1Char('/') + leaf;
        QCOMPARE(int(QFile::encodeName(path).size()), wanted);
        writeRaw(QFile::encodeName(path), "old\r\n");

        FrameFixture f;
        frmVeltrin &frame = f.start({path});
        frmNotePad *document = frame.ActiveDocument();
        QCOMPARE(document->Text1->Text(), QStringLiteral("old\r\n"));
        focusOn(frame, document);
        typeAndSave(document, QStringLiteral("new"));

        QVERIFY2(f.desktop->messages.isEmpty(), qPrintable(f.desktop->messages.value(0).text));
        QCOMPARE(readRaw(QFile::encodeName(path)), QByteArray("old\r\nnew\r\n"));
        QCOMPARE(FrameFixture::leftovers(folder, {leaf}), QStringList());
    }

    // Another program changes the file after it was read; Ctrl+S asks, naming the file, and
    // only Yes writes. Each way of changing it is one that size and time alone may miss or not.
    void fileChangedOnDiskIsNotOverwrittenUnasked_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("answer");
        const QStringList ways{QStringLiteral("other size"), QStringLiteral("same size at once"),
                               QStringLiteral("replaced, old time put back"),
                               QStringLiteral("rewritten, old time put back by touch -r"),
                               QStringLiteral("rewritten by cp -p")};
        for (const QString &way : ways) {
            QTest::addRow("%s, No", qPrintable(way)) << way << int(MsgAnswer::No);
            QTest::addRow("%s, Yes", qPrintable(way)) << way << int(MsgAnswer::Yes);
        }
    }
    void fileChangedOnDiskIsNotOverwrittenUnasked()
    {
        QFETCH(QString, how);
        QFETCH(int, answer);
        FrameFixture f;
        const QString path = f.writeFile(QStringLiteral("shared.txt"), "ours\r\n");
        const QByteArray name = QFile::encodeName(path);
        if (!how.startsWith(QLatin1String("other size")) && !how.startsWith(QLatin1String("same size"))) {
            // Written an hour ago, so that size and time alone would call it unchanged.
            timespec old[2] = {};
            ::clock_gettime(CLOCK_REALTIME, &old[0]);
            old[0].tv_sec -= 3600;
            old[1] = old[0];
            QVERIFY(::utimensat(AT_FDCWD, name.constData(), old, 0) == 0);
        }
        struct stat before {};
        QVERIFY(::stat(name.constData(), &before) == 0);
        frmVeltrin &frame = f.start({path});
        frmNotePad *document = frame.ActiveDocument();

        QByteArray theirs;
        if (how == QLatin1String("other size")) {
            theirs = "their longer text\r\n";
            writeRaw(name, theirs);
        } else if (how == QLatin1String("same size at once")) {
            theirs = "THEM\r\n";
            writeRaw(name, theirs);
        } else if (how.endsWith(QLatin1String("touch -r"))) {
            // The same file written over with as many bytes, its old times put back from a copy
            // of them: only the status change time tells.
            theirs = "XXXX\r\n";
            const QString times = path + QStringLiteral(".times");
            QCOMPARE(QProcess::execute(QStringLiteral("touch"), {QStringLiteral("-r"), path, times}), 0);
            writeRaw(name, theirs);
            QCOMPARE(QProcess::execute(QStringLiteral("touch"), {QStringLiteral("-r"), times, path}), 0);
        } else if (how.endsWith(QLatin1String("cp -p"))) {
            // Copied over it from a file of the same size and time: cp writes into the file itself.
            theirs = "XXXX\r\n";
            const QString other = path + QStringLiteral(".other");
            writeRaw(QFile::encodeName(other), theirs);
            QCOMPARE(QProcess::execute(QStringLiteral("touch"), {QStringLiteral("-r"), path, other}), 0);
            QCOMPARE(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-p"), other, path}), 0);
        } else {
            // A new file put in its place, the old time set on it: size and time are as read.
            theirs = "XXXX\r\n";
            const QByteArray other = name + ".new";
            writeRaw(other, theirs);
            const timespec times[2] = {before.st_atim, before.st_mtim};
            QVERIFY(::utimensat(AT_FDCWD, other.constData(), times, 0) == 0);
            QVERIFY(::rename(other.constData(), name.constData()) == 0);
        }

        struct stat after {};
        QVERIFY(::stat(name.constData(), &after) == 0);
        if (how.startsWith(QLatin1String("rewritten"))) {
            QCOMPARE(after.st_ino, before.st_ino);
            QCOMPARE(after.st_size, before.st_size);
            QCOMPARE(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
            QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        }

        focusOn(frame, document);
        f.desktop->messageAnswers.enqueue(answer);
        typeAndSave(document, QStringLiteral("more"));

        QCOMPARE(f.desktop->messages.size(), 1);
        const auto &asked = f.desktop->messages.first();
        QCOMPARE(asked.style, MsgStyle::YesNoWarning);
        QCOMPARE(asked.title, kAskedTitle);
        QVERIFY2(asked.text.startsWith(QStringLiteral("[") + QDir::toNativeSeparators(path) + QStringLiteral("] ")),
                 qPrintable(asked.text));
        QVERIFY2(asked.text.contains(QStringLiteral("ほかのﾌﾟﾛｸﾞﾗﾑによって変更されています")), qPrintable(asked.text));
        if (answer == MsgAnswer::Yes) {
            QCOMPARE(FrameFixture::readFile(path), QByteArray("ours\r\nmore\r\n"));
            QVERIFY(!changed(f, document));
            // Once written, the file is ours again: the next save asks nothing.
            typeAndSave(document, QStringLiteral("!"));
            QCOMPARE(f.desktop->messages.size(), 1);
            QCOMPARE(FrameFixture::readFile(path), QByteArray("ours\r\nmore!\r\n"));
        } else {
            QCOMPARE(FrameFixture::readFile(path), theirs);
            QVERIFY(changed(f, document));
            QCOMPARE(document->Text1->Text(), QStringLiteral("ours\r\nmore"));
        }
        QVERIFY(f.desktop->unexpected.isEmpty());
    }

    // The file as read, or as last written here, saves without a question, however soon.
    void unchangedFileSavesUnasked()
    {
        FrameFixture f;
        const QString path = f.writeFile(QStringLiteral("mine.txt"), "a\r\n");
        frmVeltrin &frame = f.start({path});
        frmNotePad *document = frame.ActiveDocument();
        focusOn(frame, document);
        for (int i = 0; i < 3; ++i)
            typeAndSave(document, QStringLiteral("b"));
        QVERIFY2(f.desktop->messages.isEmpty(), qPrintable(f.desktop->messages.value(0).text));
        QCOMPARE(FrameFixture::readFile(path), QByteArray("a\r\nbbb\r\n"));
        // Deleted meanwhile: there is nothing to lose, and Save writes it anew.
        QVERIFY(QFile::remove(path));
        typeAndSave(document, QStringLiteral("c"));
        QVERIFY(f.desktop->messages.isEmpty());
        QCOMPARE(FrameFixture::readFile(path), QByteArray("a\r\nbbbc\r\n"));
    }

    // Yes in the close question saves too: a changed file is asked about, and No keeps the window.
    void closeQuestionAsksBeforeOverwriting()
    {
        FrameFixture f;
        const QString path = f.writeFile(QStringLiteral("shared.txt"), "ours\r\n");
        frmVeltrin &frame = f.start({path});
        frmNotePad *document = frame.ActiveDocument();
        focusOn(frame, document);
        QTest::keyClicks(document->Text1, QStringLiteral("x"));
        writeRaw(QFile::encodeName(path), "theirs, longer\r\n");
        f.desktop->messageAnswers.enqueue(MsgAnswer::Yes); // save the changes
        f.desktop->messageAnswers.enqueue(MsgAnswer::No);  // but not over theirs
        QVERIFY(!document->close());
        QCOMPARE(f.desktop->messages.size(), 2);
        QCOMPARE(f.desktop->messages[1].style, MsgStyle::YesNoWarning);
        QCOMPARE(FrameFixture::readFile(path), QByteArray("theirs, longer\r\n"));
        QCOMPARE(frame.ActiveDocument(), document);
        QVERIFY(changed(f, document));
    }

    // A name whose bytes are not text, dropped beside the file its text form would name: the
    // drop is refused with a message, and neither file is opened, written or listed.
    void unreadableNameFromADropIsRefused()
    {
        FrameFixture f;
        const QByteArray folder = QFile::encodeName(f.dirPath());
        const QByteArray real = folder + "/bad\xff.txt";
        const QByteArray lookAlike = folder + "/bad\xef\xbf\xbd.txt";
        writeRaw(real, "real\r\n");
        writeRaw(lookAlike, "look-alike\r\n");
        frmVeltrin &frame = f.start();
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        const int documentsBefore = frame.findChildren<frmNotePad *>().size();

        // As a file manager sends it: a URI list, the byte percent-encoded.
        QMimeData data;
        data.setData(QStringLiteral("text/uri-list"),
                     "file://" + real.toPercentEncoding("/") + "\r\n");
        QVERIFY(data.hasUrls());
        QWindow *window = frame.windowHandle();
        const QPoint inWindow = frame.mapTo(frame.window(), frame.rect().center());
        QDragEnterEvent enter(inWindow, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        QDropEvent drop(inWindow, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &drop);
        QTRY_COMPARE(f.desktop->messages.size(), 1);

        const QString message = f.desktop->messages.first().text;
        QCOMPARE(f.desktop->messages.first().style, MsgStyle::Warning);
        QVERIFY2(message.contains(QStringLiteral("bad<FF>.txt")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("開けません")), qPrintable(message));
        QCOMPARE(frame.findChildren<frmNotePad *>().size(), documentsBefore);
        for (frmNotePad *document : frame.findChildren<frmNotePad *>())
            QVERIFY2(!document->Title().contains(QStringLiteral("BAD")), qPrintable(document->Title()));
        QCOMPARE(readRaw(real), QByteArray("real\r\n"));
        QCOMPARE(readRaw(lookAlike), QByteArray("look-alike\r\n"));
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Veltrin"), QStringLiteral("Veltrin"));
        settings.beginGroup(QStringLiteral("Recent Files"));
        for (const QString &key : settings.childKeys())
            QVERIFY2(!settings.value(key).toString().contains(QStringLiteral("bad")), qPrintable(settings.value(key).toString()));
    }

    // The file really named with U+FFFD is an ordinary file and opens.
    void nameWithReplacementCharacterOpens()
    {
        FrameFixture f;
        const QString path = f.filePath(QStringLiteral("bad\uFFFD.txt"));
        writeRaw(QFile::encodeName(path), "look-alike\r\n");
        frmVeltrin &frame = f.start({path});
        QVERIFY(f.desktop->messages.isEmpty());
        QCOMPARE(frame.ActiveDocument()->Text1->Text(), QStringLiteral("look-alike\r\n"));
    }

    void namesThatAreNoText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown"); // empty: usable
        QTest::newRow("plain") << QByteArray("memo.txt") << QString();
        QTest::newRow("Japanese") << QStringLiteral("日本語.txt").toUtf8() << QString();
        QTest::newRow("FF") << QByteArray("bad\xff.txt") << QStringLiteral("bad<FF>.txt");
        QTest::newRow("Shift_JIS bytes") << QByteArray("\x93\xfa\x96\x7b.txt") << QStringLiteral("<93><FA><96>{.txt");
        QTest::newRow("cut short") << QByteArray("a\xe3\x81") << QStringLiteral("a<E3><81>");
        QTest::newRow("overlong slash") << QByteArray("a\xc0\xaf") << QStringLiteral("a<C0><AF>");
        QTest::newRow("surrogate half") << QByteArray("a\xed\xa0\x80") << QStringLiteral("a<ED><A0><80>");
    }
    void namesThatAreNoText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        const std::optional<QString> unusable = UnusableFileName(bytes);
        QCOMPARE(unusable.has_value(), !shown.isEmpty());
        if (unusable)
            QVERIFY2(unusable->contains(shown), qPrintable(*unusable));
    }

    // The refusal names a character that breaks or hides by its code, and counts its lines as
    // the text box shows them: U+2028 wraps within a line, U+2029 starts a new one.
    void refusalShowsInvisibleCharactersByCode()
    {
        FrameFixture f;
        const QString path = f.writeFile(QStringLiteral("Keep.txt"), "old\r\n");
        frmVeltrin &frame = f.start({path});
        frmNotePad *document = frame.ActiveDocument();
        document->Text1->setText(QStringLiteral("a\u2028b\U0001F600\r\nc\u2029d\u202Ee\u00A0\U0001F600"));
        SaveCommand(frame, *document);
        QCOMPARE(f.desktop->messages.size(), 1);
        QCOMPARE(f.desktop->messages.first().text,
                 QStringLiteral("次の文字はｼﾌﾄJIS (ｺｰﾄﾞﾍﾟｰｼﾞ 932) で保存できません。\r\n"
                                "1 行目の文字 U+2028\r\n"
                                "1 行目の「\U0001F600」(U+1F600)\r\n"
                                "2 行目の文字 U+2029\r\n"
                                "3 行目の文字 U+202E\r\n"
                                "3 行目の文字 U+00A0\r\n"
                                "ほかに 1 文字あります。\r\n"
                                "ﾌｧｲﾙは保存されていません。"));
        QCOMPARE(FrameFixture::readFile(path), QByteArray("old\r\n"));
    }
};

QTEST_MAIN(tst_savesafety)
#include "tst_savesafety.moc"
