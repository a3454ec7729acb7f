// Saving a document whose name has become a symbolic link: before anything is written through
// it, a question says so and names where the link leads. A name that was a link when the file
// was opened is the user's own arrangement and is written through without a word. Real links
// in temporary folders, real keys; with root, the link is planted by another user (nobody, via
// runuser) in a shared sticky folder, where the kernel's link protections, when switched on,
// must also apply to the editor.

#include "support/FrameFixture.h"

#include "document/FileCommands.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

bool protectedSymlinks()
{
    QFile setting(QStringLiteral("/proc/sys/fs/protected_symlinks"));
    return setting.open(QIODevice::ReadOnly) && setting.readAll().trimmed() == "1";
}

} // namespace

class tst_savelinks : public QObject {
    Q_OBJECT

    QTemporaryDir m_settingsDir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_settingsDir.isValid());
        UseSettingsFolder(m_settingsDir.path());
    }

    void saveThroughName_data()
    {
        QTest::addColumn<QString>("opened");  // "file", "link", or "missing" (named on the command line)
        QTest::addColumn<QString>("then");    // what the name is at the save: "file", "link", "other user's link"
        QTest::addColumn<int>("answer");      // to the question, when one is asked
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("said");

        QTest::newRow("file, still the file") << "file" << "file" << 0 << false << "";
        QTest::newRow("file, now a link: no") << "file" << "link" << int(MsgAnswer::No) << true << "読み込んだ後か前回保存した後に";
        QTest::newRow("file, now a link: yes") << "file" << "link" << int(MsgAnswer::Yes) << true << "読み込んだ後か前回保存した後に";
        QTest::newRow("opened through a link") << "link" << "link" << 0 << false << "";
        QTest::newRow("new name, now a link: no") << "missing" << "link" << int(MsgAnswer::No) << true << "開いたときにはなかった";
        QTest::newRow("new name, now a link: yes") << "missing" << "link" << int(MsgAnswer::Yes) << true << "開いたときにはなかった";
        QTest::newRow("new name, another user's link: no") << "missing" << "other user's link" << int(MsgAnswer::No) << true
                                                            << "開いたときにはなかった";
        QTest::newRow("new name, another user's link: yes") << "missing" << "other user's link" << int(MsgAnswer::Yes) << true
                                                             << "開いたときにはなかった";
    }
    void saveThroughName()
    {
        QFETCH(QString, opened);
        QFETCH(QString, then);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(QString, said);
        const bool otherUser = then == QLatin1String("other user's link");
        if (otherUser) {
            if (::geteuid() != 0)
                QSKIP("needs root to act as another user");
            if (QStandardPaths::findExecutable(QStringLiteral("runuser")).isEmpty())
                QSKIP("runuser is not installed (package util-linux)");
        }

        FrameFixture fx;
        // A shared folder like /tmp: anybody may make a name in it, only its owner remove it.
        const QString shared = fx.filePath(QStringLiteral("shared"));
        QVERIFY(QDir().mkpath(shared));
        QVERIFY(::chmod(native(fx.dirPath()).constData(), 0755) == 0);
        QVERIFY(::chmod(native(shared).constData(), 01777) == 0);
        const QString name = shared + QStringLiteral("/memo.txt");
        const QString target = fx.writeFile(QStringLiteral("target.txt"), "the target's own text\r\n");
        if (opened == QLatin1String("file"))
            fx.writeFile(QStringLiteral("shared/memo.txt"), "memo\r\n");
        else if (opened == QLatin1String("link"))
            QVERIFY(QFile::link(target, name));

        frmVeltrin &frame = fx.start(opened == QLatin1String("missing") ? QStringList{name} : QStringList());
        if (opened != QLatin1String("missing"))
            QVERIFY(LoadDocument(frame, name));
        frmNotePad *document = frame.ActiveDocument();
        QVERIFY(document);
        QCOMPARE(document->FilePath(), name);
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        fx.desktop->messages.clear();

        if (then == QLatin1String("link") && opened != QLatin1String("link")) {
            QFile::remove(name);
            QVERIFY(QFile::link(target, name));
        } else if (otherUser) {
            QProcess planter;
            planter.start(QStringLiteral("runuser"), {QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"),
                                                      QStringLiteral("ln"), QStringLiteral("-s"), target, name});
            QVERIFY(planter.waitForFinished(60000));
            QCOMPARE(planter.exitCode(), 0);
            struct stat st {};
            QVERIFY(::lstat(native(name).constData(), &st) == 0 && S_ISLNK(st.st_mode) && st.st_uid != 0);
        }
        const QByteArray targetBefore = FrameFixture::readFile(target);

        document->Text1->setFocus();
        QTest::keyClicks(document->Text1, QStringLiteral("zq"));
        if (asked)
            fx.desktop->messageAnswers.enqueue(answer);
        QTest::keyClick(document->Text1, Qt::Key_S, Qt::ControlModifier);
        const QByteArray written = FrameFixture::readFile(QFileInfo(name).canonicalFilePath());

        QVERIFY2(fx.desktop->unexpected.isEmpty(), qPrintable(fx.desktop->unexpected.join(QLatin1Char('\n'))));
        if (!asked) {
            QVERIFY2(fx.desktop->messages.isEmpty(), qPrintable(fx.desktop->messages.value(0).text));
            QVERIFY2(written.contains("zq"), written.constData());
            QCOMPARE(QFileInfo(name).isSymLink(), then == QLatin1String("link"));
            return;
        }
        QVERIFY(!fx.desktop->messages.isEmpty());
        const QString question = fx.desktop->messages.first().text;
        QVERIFY2(question.contains(QDir::toNativeSeparators(name)) && question.contains(QDir::toNativeSeparators(target))
                     && question.contains(QStringLiteral("ｼﾝﾎﾞﾘｯｸﾘﾝｸ")) && question.contains(said),
                 qPrintable(question));
        // The link itself stays a link whatever the answer.
        QVERIFY(QFileInfo(name).isSymLink());
        if (answer == MsgAnswer::No) {
            QCOMPARE(fx.desktop->messages.size(), 1);
            QCOMPARE(FrameFixture::readFile(target), targetBefore);
            return;
        }
        if (otherUser && protectedSymlinks()) {
            // The kernel refuses to follow another user's link in a sticky folder, for the editor too.
            QCOMPARE(fx.desktop->messages.size(), 2);
            QVERIFY2(fx.desktop->messages.at(1).text.contains(QStringLiteral("保存できません")), qPrintable(fx.desktop->messages.at(1).text));
            QCOMPARE(FrameFixture::readFile(target), targetBefore);
            return;
        }
        QCOMPARE(fx.desktop->messages.size(), 1);
        QVERIFY(FrameFixture::readFile(target).contains("zq"));
    }
};

QTEST_MAIN(tst_savelinks)
#include "tst_savelinks.moc"
