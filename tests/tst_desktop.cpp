#include "desktop/AnsiCodec.h"
#include "desktop/Desktop.h"
#include "desktop/Geometry.h"
#include "desktop/Platform.h"
#include "desktop/WindowPlacement.h"

#include <QApplication>
#include <QAbstractButton>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QListView>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class TestDesktop : public QObject {
    Q_OBJECT
private slots:
    void nameFiltersKeepOrder_data();
    void nameFiltersKeepOrder();
    void fileDialogShowsCaptionsOnceAndAllFiles_data();
    void fileDialogShowsCaptionsOnceAndAllFiles();
    void busyPointerStaysBalanced();
    void clipboardIsPlainText();
    void roundHalfEven_data();
    void roundHalfEven();
    void platformFollowsEnvironment_data();
    void platformFollowsEnvironment();
    void offScreenWindowComesBack_data();
    void offScreenWindowComesBack();
    void decodeMarksInvalidBytes_data();
    void decodeMarksInvalidBytes();
    void encodeNamesFirstLostCharacter_data();
    void encodeNamesFirstLostCharacter();
    void yesNoQuestion_data();
    void yesNoQuestion();
};

void TestDesktop::nameFiltersKeepOrder_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("initial") << FileDialog::InitialFilter()
                             << QStringList{QStringLiteral("ﾃｷｽﾄ ﾌｧｲﾙ (*.txt) (*.txt)"), QStringLiteral("すべてのﾌｧｲﾙ (*.*) (*)")};
    QTest::newRow("open") << QStringLiteral("全てのﾌｧｲﾙ (*.*)|*.*|ﾃｷｽﾄﾌｧｲﾙ (*.txt)|*.txt")
                          << QStringList{QStringLiteral("全てのﾌｧｲﾙ (*.*) (*)"), QStringLiteral("ﾃｷｽﾄﾌｧｲﾙ (*.txt) (*.txt)")};
    QTest::newRow("several patterns") << QStringLiteral("Text|*.txt;*.log")
                                      << QStringList{QStringLiteral("Text (*.txt *.log)")};
    QTest::newRow("empty") << QString() << QStringList{QStringLiteral("(*)")};
}

void TestDesktop::nameFiltersKeepOrder()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    QCOMPARE(QtNameFilters(filter), expected);
}

void TestDesktop::fileDialogShowsCaptionsOnceAndAllFiles_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QStringList>("listedUnderFirst");
    QTest::addColumn<QStringList>("listedUnderSecond");
    const QStringList all{QStringLiteral("README"), QStringLiteral("a.txt"), QStringLiteral("memo"), QStringLiteral("x.dat")};
    const QStringList text{QStringLiteral("a.txt")};
    QTest::newRow("save") << FileDialog::InitialFilter()
                          << QStringList{QStringLiteral("ﾃｷｽﾄ ﾌｧｲﾙ (*.txt)"), QStringLiteral("すべてのﾌｧｲﾙ (*.*)")} << text << all;
    QTest::newRow("open") << QStringLiteral("全てのﾌｧｲﾙ (*.*)|*.*|ﾃｷｽﾄﾌｧｲﾙ (*.txt)|*.txt")
                          << QStringList{QStringLiteral("全てのﾌｧｲﾙ (*.*)"), QStringLiteral("ﾃｷｽﾄﾌｧｲﾙ (*.txt)")} << all << text;
    QTest::newRow("caption without patterns") << QStringLiteral("Text|*.txt|Data|*.dat;*.txt")
                                              << QStringList{QStringLiteral("Text"), QStringLiteral("Data")} << text
                                              << QStringList{QStringLiteral("a.txt"), QStringLiteral("x.dat")};
}

void TestDesktop::fileDialogShowsCaptionsOnceAndAllFiles()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, captions);
    QFETCH(QStringList, listedUnderFirst);
    QFETCH(QStringList, listedUnderSecond);
    QTemporaryDir dir;
    for (const char *name : {"memo", "README", "a.txt", "x.dat"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Qt's own dialog, the one the program shows on this desktop.
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    ApplyNameFilters(dialog, filter);
    dialog.setDirectory(dir.path());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    auto *combo = dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    QVERIFY(combo);
    QStringList shown;
    for (int i = 0; i < combo->count(); ++i)
        shown << combo->itemText(i);
    QCOMPARE(shown, captions);

    auto *view = dialog.findChild<QListView *>(QStringLiteral("listView"));
    QVERIFY(view);
    auto listed = [view] {
        QStringList names;
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row) {
            const QModelIndex index = view->model()->index(row, 0, root);
            if (view->model()->flags(index) & Qt::ItemIsEnabled)
                names << index.data().toString();
        }
        names.sort();
        return names;
    };
    QTRY_COMPARE(listed(), listedUnderFirst);
    // Choosing the other filter the way a user does, in the box.
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(combo->currentIndex(), 1);
    QTRY_COMPARE(listed(), listedUnderSecond);
}

void TestDesktop::platformFollowsEnvironment_data()
{
    QTest::addColumn<QByteArray>("qpa");
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("session");
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<bool>("notice");
    QTest::newRow("X11 session") << QByteArray() << QByteArray() << QByteArray(":0") << QByteArray("x11") << QByteArray() << false;
    QTest::newRow("Wayland with XWayland") << QByteArray() << QByteArray("wayland-0") << QByteArray(":0")
                                           << QByteArray("wayland") << QByteArray("xcb") << false;
    QTest::newRow("Wayland socket only, with XWayland") << QByteArray() << QByteArray("wayland-0") << QByteArray(":1")
                                                        << QByteArray() << QByteArray("xcb") << false;
    QTest::newRow("Wayland session type, with XWayland") << QByteArray() << QByteArray() << QByteArray(":0")
                                                         << QByteArray("wayland") << QByteArray("xcb") << false;
    QTest::newRow("Wayland without an X server") << QByteArray() << QByteArray("wayland-0") << QByteArray()
                                                 << QByteArray("wayland") << QByteArray("wayland") << true;
    QTest::newRow("user chose wayland") << QByteArray("wayland") << QByteArray("wayland-0") << QByteArray(":0")
                                        << QByteArray("wayland") << QByteArray() << true;
    QTest::newRow("user chose xcb") << QByteArray("xcb") << QByteArray("wayland-0") << QByteArray(":0")
                                    << QByteArray("wayland") << QByteArray() << false;
    QTest::newRow("user chose offscreen") << QByteArray("offscreen") << QByteArray() << QByteArray() << QByteArray()
                                          << QByteArray() << false;
    QTest::newRow("nothing at all") << QByteArray() << QByteArray() << QByteArray() << QByteArray() << QByteArray() << false;
}

void TestDesktop::platformFollowsEnvironment()
{
    QFETCH(QByteArray, qpa);
    QFETCH(QByteArray, wayland);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, session);
    QFETCH(QByteArray, platform);
    QFETCH(bool, notice);
    const PlatformChoice choice = ChoosePlatform(DisplayEnvironment{qpa, wayland, display, session});
    QCOMPARE(choice.platform, platform);
    QCOMPARE(!choice.notice.isEmpty(), notice);
    if (notice)
        QVERIFY(choice.notice.contains(QStringLiteral("pset.txt")));
}

void TestDesktop::offScreenWindowComesBack_data()
{
    QTest::addColumn<QRect>("outer");
    QTest::addColumn<QRect>("expected");
    // Two screens side by side, the right one lower and smaller.
    QTest::newRow("on the first screen") << QRect(100, 50, 600, 400) << QRect(100, 50, 600, 400);
    QTest::newRow("partly on a screen stays") << QRect(-550, 50, 600, 400) << QRect(-550, 50, 600, 400);
    QTest::newRow("across both screens stays") << QRect(1700, 300, 600, 400) << QRect(1700, 300, 600, 400);
    QTest::newRow("far left, back at the left edge") << QRect(-3000, 50, 600, 400) << QRect(0, 50, 600, 400);
    QTest::newRow("far right, onto the right screen") << QRect(9000, 300, 600, 400) << QRect(2944, 300, 600, 400);
    QTest::newRow("above the right screen") << QRect(2800, -900, 600, 400) << QRect(2800, 200, 600, 400);
    QTest::newRow("in the gap below the right screen") << QRect(2100, 1300, 300, 200) << QRect(2100, 1000, 300, 200);
    QTest::newRow("too large: shrunk to the screen") << QRect(-5000, 0, 3000, 1500) << QRect(0, 0, 1920, 1200);
}

void TestDesktop::offScreenWindowComesBack()
{
    QFETCH(QRect, outer);
    QFETCH(QRect, expected);
    const QList<QRect> screens{QRect(0, 0, 1920, 1200), QRect(1920, 200, 1624, 1000)};
    QCOMPARE(BroughtOntoScreen(outer, screens), expected);
}

void TestDesktop::busyPointerStaysBalanced()
{
    {
        Desktop desktop(QStringLiteral("/tmp"));
        desktop.SetBusyPointer(true);
        desktop.SetBusyPointer(true);
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        desktop.SetBusyPointer(false);
        QVERIFY(!QGuiApplication::overrideCursor());
        desktop.SetBusyPointer(false);
        desktop.SetBusyPointer(true);
    }
    // A desktop that goes away gives the pointer back.
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestDesktop::clipboardIsPlainText()
{
    Desktop desktop(QStringLiteral("/tmp"));
    desktop.ClipboardSetText(QStringLiteral("定型文"));
    QCOMPARE(desktop.ClipboardGetText(), QStringLiteral("定型文"));
    desktop.ClipboardClear();
    QCOMPARE(desktop.ClipboardGetText(), QString());
    QCOMPARE(Desktop::ApplicationTitle(), QStringLiteral("Veltrin"));
    QCOMPARE(desktop.ApplicationDirectory(), QStringLiteral("/tmp"));
}

void TestDesktop::roundHalfEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("clamped");
    QTest::newRow("half down to even") << 2.5 << 2 << 2;
    QTest::newRow("half up to even") << 3.5 << 4 << 4;
    QTest::newRow("negative half") << -2.5 << -2 << -2;
    QTest::newRow("above 16 bits") << 40000.4 << 40000 << 32767;
    QTest::newRow("below 16 bits") << -40000.0 << -40000 << -32768;
}

void TestDesktop::roundHalfEven()
{
    QFETCH(double, value);
    QFETCH(int, expected);
    QFETCH(int, clamped);
    QCOMPARE(RoundHalfEven(value), expected);
    QCOMPARE(int(RoundToInt16(value)), clamped);
}

void TestDesktop::decodeMarksInvalidBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("valid") << QByteArray("\x82\xa0\x81\x60\x87\x40", 6) << QStringLiteral("あ～①");
    QTest::newRow("invalid byte") << QByteArray("a\xff" "b", 3) << QStringLiteral("a\uFFFDb");
    QTest::newRow("real SUB kept, invalid marked") << QByteArray("\x1a" "a\xff\x1a", 4) << QStringLiteral("\x1a" "a\uFFFD\x1a");
    QTest::newRow("truncated lead byte") << QByteArray("a\x82", 2) << QStringLiteral("a\uFFFD");
}

void TestDesktop::decodeMarksInvalidBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QCOMPARE(DecodeAnsi(bytes), expected);
}

void TestDesktop::encodeNamesFirstLostCharacter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("character");
    QTest::addColumn<int>("line");
    QTest::newRow("all savable") << QStringLiteral("日本語ｶﾅ①\r\n") << QString() << 0;
    QTest::newRow("emoji on line 2") << QStringLiteral("a\r\nb\U0001F600c") << QStringLiteral("\U0001F600") << 2;
    QTest::newRow("replacement char") << QStringLiteral("x\nx\ny\uFFFD") << QStringLiteral("\uFFFD") << 3;
    QTest::newRow("yen sign is not a backslash") << QStringLiteral("\u00a5100") << QStringLiteral("\u00a5") << 1;
    QTest::newRow("CJK extension B") << QStringLiteral("\r\r\U00020B9F") << QStringLiteral("\U00020B9F") << 3;
}

void TestDesktop::encodeNamesFirstLostCharacter()
{
    QFETCH(QString, text);
    QFETCH(QString, character);
    QFETCH(int, line);
    const EncodeResult result = EncodeAnsi(text);
    if (character.isEmpty()) {
        QVERIFY(!result.lost);
        QCOMPARE(DecodeAnsi(result.bytes), text);
        return;
    }
    QVERIFY(result.lost);
    QCOMPARE(result.lost->character, character);
    QCOMPARE(result.lost->line, line);
    QVERIFY(result.bytes.isEmpty());
}

void TestDesktop::yesNoQuestion_data()
{
    QTest::addColumn<QString>("press"); // a button's caption, or a key
    QTest::addColumn<int>("answer");
    QTest::newRow("Yes") << QStringLiteral("Yes") << MsgAnswer::Yes;
    QTest::newRow("No") << QStringLiteral("No") << MsgAnswer::No;
    QTest::newRow("Enter is Yes") << QStringLiteral("Return") << MsgAnswer::Yes;
    QTest::newRow("Escape is No") << QStringLiteral("Escape") << MsgAnswer::No;
}

// Style 36: Yes and No with the question mark, answered by a click or a key on the real box.
void TestDesktop::yesNoQuestion()
{
    QFETCH(QString, press);
    QFETCH(int, answer);
    Desktop desktop;
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        icon = box->icon();
        title = box->windowTitle();
        for (QAbstractButton *button : box->buttons())
            buttons << QString::number(box->standardButton(button));
        if (press == QLatin1String("Yes") || press == QLatin1String("No")) {
            QTest::mouseClick(box->button(press == QLatin1String("Yes") ? QMessageBox::Yes : QMessageBox::No), Qt::LeftButton);
        } else {
            QTest::keyClick(box, press == QLatin1String("Return") ? Qt::Key_Return : Qt::Key_Escape);
        }
    });
    QCOMPARE(desktop.MessageBox(QStringLiteral("復元しますか ?"), MsgStyle::YesNoQuestion, QStringLiteral("Veltrin Korvi")), answer);
    QCOMPARE(icon, QMessageBox::Question);
    QCOMPARE(title, QStringLiteral("Veltrin Korvi"));
    buttons.sort();
    QStringList expected{QString::number(QMessageBox::Yes), QString::number(QMessageBox::No)};
    expected.sort();
    QCOMPARE(buttons, expected);
}

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
