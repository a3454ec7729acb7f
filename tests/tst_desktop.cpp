/*
 * Tests the desktop layer and the code page 932 codec. The desktop tests cover file-dialog name
 * filters, the choice of display platform and the message when no display can be shown, bringing
 * windows back onto screens, half-even rounding, the busy pointer, clipboard line breaks, and
 * message boxes answered through the real Qt widgets. The codec is checked against two outside
 * references: the system's WINDOWS-31J character map from the locales package, and iconv's CP932
 * converter. referenceTableBothWays and everySingleByte fail with a message naming the map when it
 * cannot be read.
 */
#include "encoding/Cp932Codec.h"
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
#include <QHash>
#include <QListView>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <iconv.h>
#include <optional>
#include <vector>

// Each slot with a _data partner runs once for every row the partner adds.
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
    void missingDisplayIsSaid_data();
    void missingDisplayIsSaid();
    void offScreenWindowComesBack_data();
    void offScreenWindowComesBack();
    void decodeMarksInvalidBytes_data();
    void decodeMarksInvalidBytes();
    void largeFileDecodesAsItsLines();
    void clipboardBreaksBothWays_data();
    void clipboardBreaksBothWays();
    void referenceTableBothWays();
    void everySingleByte();
    void jisLookalikesSaveAsWindows_data();
    void jisLookalikesSaveAsWindows();
    void unsavableCharactersAreAllNamed_data();
    void unsavableCharactersAreAllNamed();
    void yesNoQuestion_data();
    void yesNoQuestion();
    void yesNoCancelQuestion_data();
    void yesNoCancelQuestion();
};

void TestDesktop::nameFiltersKeepOrder_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    // The initial filter's captions already carry their pattern in brackets and QtNameFilters
    // appends the Qt pattern again; the dialog test below checks that each caption is shown only
    // once.
    QTest::newRow("initial") << FileDialog::InitialFilter()
                             << QStringList{QStringLiteral("ﾃｷｽﾄ ﾌｧｲﾙ (*.txt) (*.txt)"), QStringLiteral("すべてのﾌｧｲﾙ (*.*) (*)")};
    // Caption and pattern pairs separated by | keep their order, and *.* becomes *, so names
    // without a dot match.
    QTest::newRow("open") << QStringLiteral("全てのﾌｧｲﾙ (*.*)|*.*|ﾃｷｽﾄﾌｧｲﾙ (*.txt)|*.txt")
                          << QStringList{QStringLiteral("全てのﾌｧｲﾙ (*.*) (*)"), QStringLiteral("ﾃｷｽﾄﾌｧｲﾙ (*.txt) (*.txt)")};
    // Several patterns after one caption, separated by ;, become one Qt filter with the patterns
    // separated by spaces.
    QTest::newRow("several patterns") << QStringLiteral("Text|*.txt;*.log")
                                      << QStringList{QStringLiteral("Text (*.txt *.log)")};
    // An empty filter string still yields one filter that matches every file.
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
    // The sorted names the dialog should list; README and memo have no dot, so only a * filter
    // lists them.
    const QStringList all{QStringLiteral("README"), QStringLiteral("a.txt"), QStringLiteral("memo"), QStringLiteral("x.dat")};
    const QStringList text{QStringLiteral("a.txt")};
    // Under the save filter's second entry all four names appear, because *.* is turned into *.
    QTest::newRow("save") << FileDialog::InitialFilter()
                          << QStringList{QStringLiteral("ﾃｷｽﾄ ﾌｧｲﾙ (*.txt)"), QStringLiteral("すべてのﾌｧｲﾙ (*.*)")} << text << all;
    QTest::newRow("open") << QStringLiteral("全てのﾌｧｲﾙ (*.*)|*.*|ﾃｷｽﾄﾌｧｲﾙ (*.txt)|*.txt")
                          << QStringList{QStringLiteral("全てのﾌｧｲﾙ (*.*)"), QStringLiteral("ﾃｷｽﾄﾌｧｲﾙ (*.txt)")} << all << text;
    // A caption without brackets is shown as written, and Data's two patterns list both x.dat and
    // a.txt.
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
    // Four empty files: two with no extension, one .txt and one .dat.
    for (const char *name : {"memo", "README", "a.txt", "x.dat"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Qt's own dialog, the one the program shows on this desktop.
    QFileDialog dialog;
    // The non-native dialog is a widget tree, so its combo box and list view can be found by
    // object name below.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // Filters are applied before the directory is set and the dialog is shown.
    ApplyNameFilters(dialog, filter);
    dialog.setDirectory(dir.path());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // fileTypeCombo is the filter box inside Qt's own dialog; its item texts are the captions the
    // user sees.
    auto *combo = dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    QVERIFY(combo);
    QStringList shown;
    for (int i = 0; i < combo->count(); ++i)
        shown << combo->itemText(i);
    QCOMPARE(shown, captions);

    auto *view = dialog.findChild<QListView *>(QStringLiteral("listView"));
    QVERIFY(view);
    // Collects the enabled names in the view's current folder, so files shown greyed out under a
    // filter do not count; sorting makes the listing order irrelevant.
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
    // The dialog lists the folder from a thread of its own, which a loaded machine can hold for
    // seconds; wait as long as a user would before calling the list wrong.
    QTRY_COMPARE_WITH_TIMEOUT(listed(), listedUnderFirst, 30000);
    // Choosing the other filter the way a user does, in the box.
    combo->setFocus();
    // Down in the focused box moves from the first filter to the second, which the index check
    // confirms before the list is read again.
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(combo->currentIndex(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(listed(), listedUnderSecond, 30000);
}

void TestDesktop::platformFollowsEnvironment_data()
{
    QTest::addColumn<QByteArray>("qpa");
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("session");
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<bool>("notice");
    // With a display and an X11 session, the expected platform is empty and no notice is given.
    QTest::newRow("X11 session") << QByteArray() << QByteArray() << QByteArray(":0") << QByteArray("x11") << QByteArray() << false;
    // A Wayland socket or session type together with a display leads to xcb, without a notice.
    QTest::newRow("Wayland with XWayland") << QByteArray() << QByteArray("wayland-0") << QByteArray(":0")
                                           << QByteArray("wayland") << QByteArray("xcb") << false;
    QTest::newRow("Wayland socket only, with XWayland") << QByteArray() << QByteArray("wayland-0") << QByteArray(":1")
                                                        << QByteArray() << QByteArray("xcb") << false;
    QTest::newRow("Wayland session type, with XWayland") << QByteArray() << QByteArray() << QByteArray(":0")
                                                         << QByteArray("wayland") << QByteArray("xcb") << false;
    // Wayland with no display at all gets wayland and a notice.
    QTest::newRow("Wayland without an X server") << QByteArray() << QByteArray("wayland-0") << QByteArray()
                                                 << QByteArray("wayland") << QByteArray("wayland") << true;
    // When qpa is already set the platform is left empty; only wayland chosen that way brings a
    // notice, and xcb and offscreen do not.
    QTest::newRow("user chose wayland") << QByteArray("wayland") << QByteArray("wayland-0") << QByteArray(":0")
                                        << QByteArray("wayland") << QByteArray() << true;
    QTest::newRow("user chose xcb") << QByteArray("xcb") << QByteArray("wayland-0") << QByteArray(":0")
                                    << QByteArray("wayland") << QByteArray() << false;
    QTest::newRow("user chose offscreen") << QByteArray("offscreen") << QByteArray() << QByteArray() << QByteArray()
                                          << QByteArray() << false;
    // With nothing set, nothing is chosen and nothing is said.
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
    // DisplayEnvironment takes qpa, wayland, display and session, in that order.
    const PlatformChoice choice = ChoosePlatform(DisplayEnvironment{qpa, wayland, display, session});
    QCOMPARE(choice.platform, platform);
    // Only whether a notice exists is compared; when one does, it must name pset.txt.
    QCOMPARE(!choice.notice.isEmpty(), notice);
    if (notice)
        QVERIFY(choice.notice.contains(QStringLiteral("pset.txt")));
}

void TestDesktop::missingDisplayIsSaid_data()
{
    QTest::addColumn<QByteArray>("qpa");
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<bool>("missing");
    QTest::newRow("nothing at all") << QByteArray() << QByteArray() << QByteArray() << true;
    // Choosing xcb needs a display even if a Wayland socket exists.
    QTest::newRow("xcb chosen, no DISPLAY") << QByteArray("xcb") << QByteArray("wayland-0") << QByteArray() << true;
    QTest::newRow("an X server") << QByteArray() << QByteArray() << QByteArray(":0") << false;
    QTest::newRow("a Wayland compositor") << QByteArray() << QByteArray("wayland-0") << QByteArray() << false;
    QTest::newRow("offscreen") << QByteArray("offscreen") << QByteArray() << QByteArray() << false;
    // With offscreen listed after xcb, the start is not reported as lacking a display.
    QTest::newRow("xcb, else offscreen") << QByteArray("xcb;offscreen") << QByteArray() << QByteArray() << false;
    // wayland chosen with no socket is not reported; the toolkit is left to try it.
    QTest::newRow("wayland chosen, left to try") << QByteArray("wayland") << QByteArray() << QByteArray() << false;
}

// Before the toolkit starts: a start that can show no window says so in Japanese.
void TestDesktop::missingDisplayIsSaid()
{
    QFETCH(QByteArray, qpa);
    QFETCH(QByteArray, wayland);
    QFETCH(QByteArray, display);
    QFETCH(bool, missing);
    // Session is left empty here; a value in why is the message to show.
    const std::optional<QString> why = MissingDisplay(DisplayEnvironment{qpa, wayland, display, QByteArray()});
    QCOMPARE(why.has_value(), missing);
    if (missing)
        QVERIFY(why->contains(QStringLiteral("ﾃﾞｨｽﾌﾟﾚｲが見つかりません")));
}

void TestDesktop::offScreenWindowComesBack_data()
{
    QTest::addColumn<QRect>("outer");
    QTest::addColumn<QRect>("expected");
    // Two screens side by side, the right one lower and smaller.
    QTest::newRow("on the first screen") << QRect(100, 50, 600, 400) << QRect(100, 50, 600, 400);
    // A window that overlaps a screen at all is left alone: at x -550, 50 of its 600 pixels lie on
    // the first screen.
    QTest::newRow("partly on a screen stays") << QRect(-550, 50, 600, 400) << QRect(-550, 50, 600, 400);
    QTest::newRow("across both screens stays") << QRect(1700, 300, 600, 400) << QRect(1700, 300, 600, 400);
    QTest::newRow("far left, back at the left edge") << QRect(-3000, 50, 600, 400) << QRect(0, 50, 600, 400);
    // The right screen spans x 1920 to 3544, so at x 9000 the window moves flush with that edge:
    // 3544 - 600 = 2944.
    QTest::newRow("far right, onto the right screen") << QRect(9000, 300, 600, 400) << QRect(2944, 300, 600, 400);
    // Above the right screen, the top comes down to that screen's top at y 200, and x is kept.
    QTest::newRow("above the right screen") << QRect(2800, -900, 600, 400) << QRect(2800, 200, 600, 400);
    // Between x 2100 and 2400 only the right screen lies above, ending at y 1200, so the 200-high
    // window rises to 1000.
    QTest::newRow("in the gap below the right screen") << QRect(2100, 1300, 300, 200) << QRect(2100, 1000, 300, 200);
    // A window larger than either screen becomes exactly the first screen's rectangle.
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
        // A second busy call does not stack: the one idle call below is enough to remove the
        // override cursor.
        desktop.SetBusyPointer(true);
        desktop.SetBusyPointer(true);
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        desktop.SetBusyPointer(false);
        QVERIFY(!QGuiApplication::overrideCursor());
        // Idle while already idle, then busy again, leaves one override for the destructor to
        // remove.
        desktop.SetBusyPointer(false);
        desktop.SetBusyPointer(true);
    }
    // A desktop that goes away gives the pointer back.
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestDesktop::clipboardIsPlainText()
{
    Desktop desktop(QStringLiteral("/tmp"));
    // Text with no line breaks comes back unchanged, and ClipboardClear leaves an empty string.
    desktop.ClipboardSetText(QStringLiteral("定型文"));
    QCOMPARE(desktop.ClipboardGetText(), QStringLiteral("定型文"));
    desktop.ClipboardClear();
    QCOMPARE(desktop.ClipboardGetText(), QString());
    // ApplicationDirectory is the path given to the constructor.
    QCOMPARE(Desktop::ApplicationTitle(), QStringLiteral("Veltrin"));
    QCOMPARE(desktop.ApplicationDirectory(), QStringLiteral("/tmp"));
}

// LF out to the clipboard, CR LF in from it, whatever mixture of breaks either side holds.
void TestDesktop::clipboardBreaksBothWays_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("pastedBack");
    QTest::newRow("no breaks") << QStringLiteral("定型文") << QStringLiteral("定型文") << QStringLiteral("定型文");
    // Every CR LF, lone LF and lone CR becomes one LF going out, and each LF comes back as CR LF.
    QTest::newRow("mixed") << QStringLiteral("a\r\nb\nc\rd\r\n") << QStringLiteral("a\nb\nc\nd\n") << QStringLiteral("a\r\nb\r\nc\r\nd\r\n");
    // CR CR LF is two breaks: the lone CR and then the CR LF pair.
    QTest::newRow("CR CR LF") << QStringLiteral("\r\r\n") << QStringLiteral("\n\n") << QStringLiteral("\r\n\r\n");
}

void TestDesktop::clipboardBreaksBothWays()
{
    QFETCH(QString, document);
    QFETCH(QString, clipboard);
    QFETCH(QString, pastedBack);
    Desktop desktop(QStringLiteral("/tmp"));
    desktop.ClipboardSetText(document);
    // The system clipboard is read directly to see the LF form.
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
    QCOMPARE(desktop.ClipboardGetText(), pastedBack);
    // What another program put there, with a paragraph separator as some do.
    QGuiApplication::clipboard()->setText(QString(clipboard).replace(QLatin1Char('\n'), QChar(QChar::ParagraphSeparator)));
    // Paragraph separators are read as breaks too, giving the same CR LF text.
    QCOMPARE(desktop.ClipboardGetText(), pastedBack);
}

void TestDesktop::roundHalfEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("clamped");
    // Halves go to the even neighbour: 2.5 to 2, 3.5 to 4, -2.5 to -2.
    QTest::newRow("half down to even") << 2.5 << 2 << 2;
    QTest::newRow("half up to even") << 3.5 << 4 << 4;
    QTest::newRow("negative half") << -2.5 << -2 << -2;
    // RoundToInt16 rounds the same way, then clamps into -32768 to 32767, so 40000.4 gives 40000
    // unclamped and 32767 clamped.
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
    // A lead byte whose next byte cannot trail becomes U+FFFD, and the next byte is read on its
    // own, so the space, the line break and 7F survive.
    QTest::newRow("lead byte before a space") << QByteArray("a\x82 b", 4) << QStringLiteral("a\uFFFD b");
    QTest::newRow("lead byte before a line break") << QByteArray("a\x82\r\nb", 5) << QStringLiteral("a\uFFFD\r\nb");
    QTest::newRow("lead byte before 7F") << QByteArray("\x88\x7f", 2) << QStringLiteral("\uFFFD\x7f");
    // A well-formed pair with no character behind it becomes a single U+FFFD for both bytes.
    QTest::newRow("unassigned code") << QByteArray("\x85\x40x", 3) << QStringLiteral("\uFFFDx");
    // Control bytes 1A, 1C and 7F decode as themselves around an unassigned pair.
    QTest::newRow("1A 1C 7F stay themselves") << QByteArray("\x1a\x1c\x7f\x85\x40\x1a", 6) << QStringLiteral("\x1a\x1c\x7f\uFFFD\x1a");
    // A lead byte at the end of the input also yields U+FFFD.
    QTest::newRow("truncated lead byte") << QByteArray("a\x82", 2) << QStringLiteral("a\uFFFD");
}

void TestDesktop::decodeMarksInvalidBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QCOMPARE(DecodeCp932(bytes), expected);
}

// A large file is decoded in parts split at a line break; the text must be what decoding each
// line alone gives, whatever byte stands before the break (a lead byte, a trail byte, a kana)
// and wherever in the file the middle falls.
void TestDesktop::largeFileDecodesAsItsLines()
{
    const QList<QByteArray> lines = {
        QByteArray("\x82\xa0\x8a\xbf ascii \x81\x60\xb1\n"), // kana, kanji, wave dash, half-width kana
        QByteArray("lead before the break \x82\n"),               // lost lead byte, break kept
        QByteArray("\x87\x40\xed\x40\xfa\x40\r\n"),          // NEC and IBM codes, CR LF
        QByteArray("\x83\x5c\x95\x5c\n"),                       // 5C trail bytes
        QByteArray("\xa0\xfd\xfe\xff\x80\n"),                  // Windows-only single bytes
    };
    // Each line decoded alone is the expected text, so the test relies on no character table of
    // its own.
    QStringList decoded;
    for (const QByteArray &line : lines)
        decoded << DecodeCp932(line);
    // A first line of 0 to 5 letters moves where the middle falls among the characters.
    for (int lead = 0; lead < 6; ++lead) {
        // First lead letters x and a line break, then the five lines repeated until the bytes
        // reach at least 6 MiB.
        QByteArray bytes = QByteArray(lead, 'x') + '\n';
        QString expected = QString(lead, u'x') + u'\n';
        // The expectation grows line by line alongside the bytes, so a split that moves a byte
        // across a break shows as a difference.
        for (qsizetype i = 0; bytes.size() < 6 * 1024 * 1024; ++i) {
            bytes += lines[i % lines.size()];
            expected += decoded[i % lines.size()];
        }
        QCOMPARE(DecodeCp932(bytes), expected);
    }
    // No break after the middle: decoded in one part.
    const QByteArray noBreak = QByteArray(5 * 1024 * 1024, 'a') + QByteArray("\x82\xa0\x82");
    QCOMPARE(DecodeCp932(noBreak), QString(5 * 1024 * 1024, u'a') + QStringLiteral("\u3042\uFFFD"));
}

namespace {

// One line of the character map: the byte code, the character as one UTF-16 unit, and whether the
// code is the one the character is written with.
struct CharmapEntry {
    QByteArray code;
    char16_t character = 0;
    bool reversible = true; // false: a NEC or IBM duplicate, written with the other code
};

// Debian's WINDOWS-31J character map (package locales), read as it is installed.
std::vector<CharmapEntry> readCharmap()
{
    // Decompresses the installed map with gzip; a missing file, a failed run or one longer than 30
    // seconds returns an empty list.
    QProcess gzip;
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), QStringLiteral("/usr/share/i18n/charmaps/WINDOWS-31J.gz")});
    if (!gzip.waitForFinished(30000) || gzip.exitCode() != 0)
        return {};
    // Matches lines of a <U followed by four hex digits, then codes written as /x pairs; an
    // optional %IRREVERSIBLE% prefix marks a duplicate, and any line that does not match,
    // including characters with more than four hex digits, is skipped.
    static const QRegularExpression line(QStringLiteral("^(%IRREVERSIBLE%)?<U([0-9A-F]{4})>\\s+((?:/x[0-9a-f]{2})+)\\s"));
    std::vector<CharmapEntry> entries;
    for (const QByteArray &raw : gzip.readAllStandardOutput().split('\n')) {
        const QRegularExpressionMatch m = line.match(QString::fromLatin1(raw));
        if (!m.hasMatch())
            continue;
        CharmapEntry e;
        e.reversible = m.captured(1).isEmpty();
        e.character = static_cast<char16_t>(m.captured(2).toUInt(nullptr, 16));
        // Removing each /x leaves plain hex, so /x81/x40 becomes the two bytes 0x81 0x40.
        e.code = QByteArray::fromHex(m.captured(3).remove(QStringLiteral("/x")).toLatin1());
        entries.push_back(e);
    }
    return entries;
}

// The system's iconv, a second reference for the code each character is written with.
std::optional<QByteArray> iconvEncode(const QString &text)
{
    // Converts UTF-8 to CP932; if the system lacks that converter the result is nullopt.
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    QByteArray in = text.toUtf8();
    // Twice the UTF-8 size plus 8 bytes gives the output room; the unused tail is cut off below.
    QByteArray out(in.size() * 2 + 8, '\0');
    char *inPtr = in.data();
    char *outPtr = out.data();
    size_t inLeft = static_cast<size_t>(in.size());
    size_t outLeft = static_cast<size_t>(out.size());
    const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    // A failed conversion, such as a character CP932 lacks, gives nullopt, which callers replace
    // with the text none so the comparison fails.
    if (rc == static_cast<size_t>(-1))
        return std::nullopt;
    // outLeft is the unused room, so the kept length is what iconv wrote.
    out.truncate(out.size() - static_cast<qsizetype>(outLeft));
    return out;
}

} // namespace

// The whole map both ways: every code decodes to the map's character; every character encodes
// to the map's reversible code, which is also what iconv writes; duplicates come back as that
// code; every double-byte code the map lacks decodes to U+FFFD.
void TestDesktop::referenceTableBothWays()
{
    const std::vector<CharmapEntry> map = readCharmap();
    // More than 9000 entries shows the map was found and read; an empty list from readCharmap
    // fails here.
    QVERIFY2(map.size() > 9000, "the WINDOWS-31J character map of the locales package is missing");
    // preferred maps each character to its reversible code; listed holds every code in the map,
    // reversible or not.
    QHash<char16_t, QByteArray> preferred;
    QSet<QByteArray> listed;
    for (const CharmapEntry &e : map) {
        listed.insert(e.code);
        if (e.reversible)
            preferred.insert(e.character, e.code);
    }
    for (const CharmapEntry &e : map) {
        const QString character(QChar(e.character));
        // Every code, duplicates included, decodes to the map's character; encoding that character
        // must give its reversible code, so a duplicate is written back with the other code.
        QCOMPARE(DecodeCp932(e.code), character);
        const EncodeResult encoded = EncodeCp932(character);
        QVERIFY2(encoded.ok(), qPrintable(QString::number(e.character, 16)));
        QVERIFY(preferred.contains(e.character));
        QCOMPARE(encoded.bytes.toHex(), preferred.value(e.character).toHex());
        // U+0000 is left out of the iconv comparison.
        if (e.character != 0)
            QCOMPARE(iconvEncode(character).value_or("none").toHex(), encoded.bytes.toHex());
    }
    int unassigned = 0;
    // Walks every double-byte code: lead bytes 0x81 to 0x9F and 0xE0 to 0xFC, trail bytes 0x40 to
    // 0xFC except 0x7F; any code not in the map must decode to one U+FFFD.
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (lead >= 0xA0 && lead < 0xE0)
            continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            QByteArray code;
            code.append(char(lead)).append(char(trail));
            if (trail == 0x7F || listed.contains(code))
                continue;
            QCOMPARE(DecodeCp932(code), QStringLiteral("\uFFFD"));
            ++unassigned;
        }
    }
    // At least one code was checked, so the loop cannot pass by finding nothing.
    QVERIFY(unassigned > 0);
}

// Every single byte alone: the map's character, or one of the five that Windows reads beyond
// it; lead bytes alone are invalid. What decodes encodes back to the same byte.
void TestDesktop::everySingleByte()
{
    // Byte code to character for every entry; single-byte codes are looked up below.
    QHash<QByteArray, char16_t> map;
    for (const CharmapEntry &e : readCharmap())
        map.insert(e.code, e.character);
    QVERIFY2(!map.isEmpty(), "the WINDOWS-31J character map of the locales package is missing");
    // The five bytes read beyond the map, with the characters the decoder must give them.
    const QHash<int, char16_t> windowsOnly{{0x80, 0x0080}, {0xA0, 0xF8F0}, {0xFD, 0xF8F1}, {0xFE, 0xF8F2}, {0xFF, 0xF8F3}};
    for (int b = 0; b < 256; ++b) {
        const QByteArray byte(1, char(b));
        // Lead bytes of a pair, which are invalid on their own.
        const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        QString expected;
        if (lead)
            expected = QStringLiteral("\uFFFD");
        else if (windowsOnly.contains(b))
            expected = QChar(windowsOnly.value(b));
        else if (map.contains(byte))
            expected = QChar(map.value(byte));
        // A byte that is neither a lead byte, Windows-only nor in the map leaves expected empty
        // and fails, naming the byte in hex.
        QVERIFY2(!expected.isEmpty(), qPrintable(QString::number(b, 16)));
        QCOMPARE(DecodeCp932(byte), expected);
        if (!lead) {
            // Every non-lead byte, Windows-only ones included, must encode back to that single
            // byte.
            const EncodeResult back = EncodeCp932(expected);
            QVERIFY(back.ok());
            QCOMPARE(back.bytes, byte);
        }
    }
}

void TestDesktop::jisLookalikesSaveAsWindows_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<QString>("readBack");
    // Each row gives the character typed, the Windows code it is saved as, and the character that
    // code reads back as, so saving and reopening changes the character.
    QTest::newRow("wave dash 1-33") << QStringLiteral("\u301C") << QByteArray("\x81\x60") << QStringLiteral("\uFF5E");
    QTest::newRow("double vertical line 1-34") << QStringLiteral("\u2016") << QByteArray("\x81\x61") << QStringLiteral("\u2225");
    QTest::newRow("minus sign 1-61") << QStringLiteral("\u2212") << QByteArray("\x81\x7c") << QStringLiteral("\uFF0D");
    QTest::newRow("em dash 1-29") << QStringLiteral("\u2014") << QByteArray("\x81\x5c") << QStringLiteral("\u2015");
    QTest::newRow("cent sign 1-81") << QStringLiteral("\u00A2") << QByteArray("\x81\x91") << QStringLiteral("\uFFE0");
    QTest::newRow("pound sign 1-82") << QStringLiteral("\u00A3") << QByteArray("\x81\x92") << QStringLiteral("\uFFE1");
    QTest::newRow("not sign 2-44") << QStringLiteral("\u00AC") << QByteArray("\x81\xca") << QStringLiteral("\uFFE2");
}

void TestDesktop::jisLookalikesSaveAsWindows()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, code);
    QFETCH(QString, readBack);
    // The text before and after shows that only the typed character is mapped and its neighbours
    // keep their codes.
    const EncodeResult encoded = EncodeCp932(QStringLiteral("10時") + typed + QStringLiteral("12時"));
    QVERIFY(encoded.ok());
    QCOMPARE(encoded.bytes, QByteArray("10\x8e\x9e") + code + QByteArray("12\x8e\x9e"));
    // iconv must agree on the code.
    QCOMPARE(iconvEncode(typed).value_or("none"), code);
    QCOMPARE(DecodeCp932(code), readBack);
}

void TestDesktop::unsavableCharactersAreAllNamed_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("characters");
    QTest::addColumn<QList<int>>("lines");
    QTest::addColumn<QList<int>>("positions");
    QTest::addColumn<int>("count");
    // lostCount counts every character that cannot be saved; lost names them with a 1-based line
    // and a 0-based position in the whole text, and the last row shows the list stopping at five
    // while the count reaches 7.
    QTest::newRow("all savable") << QStringLiteral("日本語ｶﾅ①\r\n") << QStringList() << QList<int>() << QList<int>() << 0;
    QTest::newRow("yen and emoji") << QStringLiteral("\u00a5100\r\nb\U0001F600c") << QStringList{QStringLiteral("\u00a5"), QStringLiteral("\U0001F600")}
                                   << QList<int>{1, 2} << QList<int>{0, 7} << 2;
    QTest::newRow("replacement char after LF and CR") << QStringLiteral("x\nx\ry\uFFFD") << QStringList{QStringLiteral("\uFFFD")}
                                                      << QList<int>{3} << QList<int>{5} << 1;
    QTest::newRow("overline is not a tilde") << QStringLiteral("\u203E") << QStringList{QStringLiteral("\u203E")} << QList<int>{1} << QList<int>{0} << 1;
    // A lone surrogate cannot be saved and is named as that one unit.
    QTest::newRow("lone surrogate") << QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b") << QStringList{QString(QChar(0xD800))}
                                    << QList<int>{1} << QList<int>{1} << 1;
    // Six yen signs and one character outside the BMP make 7 lost, the surrogate pair counted
    // once; only the first five yen signs are listed, at positions 0, 3, 6, 9 and 12.
    QTest::newRow("more than a handful") << QStringLiteral("\u00a5\r\n\u00a5\r\n\u00a5\r\n\u00a5\r\n\u00a5\r\n\u00a5\U00020B9F")
                                         << QStringList(5, QStringLiteral("\u00a5")) << QList<int>{1, 2, 3, 4, 5}
                                         << QList<int>{0, 3, 6, 9, 12} << 7;
}

void TestDesktop::unsavableCharactersAreAllNamed()
{
    QFETCH(QString, text);
    QFETCH(QStringList, characters);
    QFETCH(QList<int>, lines);
    QFETCH(QList<int>, positions);
    QFETCH(int, count);
    const EncodeResult result = EncodeCp932(text);
    QCOMPARE(result.lostCount, count);
    QCOMPARE(int(result.lost.size()), int(characters.size()));
    for (int i = 0; i < characters.size(); ++i) {
        QCOMPARE(result.lost[size_t(i)].character, characters[i]);
        QCOMPARE(result.lost[size_t(i)].line, lines[i]);
        QCOMPARE(result.lost[size_t(i)].position, positions[i]);
    }
    // With nothing lost the bytes decode back to the text; with anything lost, no bytes are
    // returned at all.
    if (count == 0)
        QCOMPARE(DecodeCp932(result.bytes), text);
    else
        QVERIFY(result.bytes.isEmpty());
}

void TestDesktop::yesNoQuestion_data()
{
    QTest::addColumn<QString>("press"); // a button's caption, or a key
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("icon");
    // MessageBox is called with the style as an int, as the column holds it.
    const int question = MsgStyle::YesNoQuestion;
    const int warning = MsgStyle::YesNoWarning;
    QTest::newRow("Yes") << QStringLiteral("Yes") << MsgAnswer::Yes << question << int(QMessageBox::Question);
    QTest::newRow("No") << QStringLiteral("No") << MsgAnswer::No << question << int(QMessageBox::Question);
    QTest::newRow("Enter is Yes") << QStringLiteral("Return") << MsgAnswer::Yes << question << int(QMessageBox::Question);
    QTest::newRow("Escape is No") << QStringLiteral("Escape") << MsgAnswer::No << question << int(QMessageBox::Question);
    // Style 52 asks before something is overwritten: only a deliberate Yes does it.
    QTest::newRow("warning: Yes") << QStringLiteral("Yes") << MsgAnswer::Yes << warning << int(QMessageBox::Warning);
    QTest::newRow("warning: No") << QStringLiteral("No") << MsgAnswer::No << warning << int(QMessageBox::Warning);
    // In the warning style Return answers No, so only a click on Yes goes ahead.
    QTest::newRow("warning: Enter is No") << QStringLiteral("Return") << MsgAnswer::No << warning << int(QMessageBox::Warning);
    QTest::newRow("warning: Escape is No") << QStringLiteral("Escape") << MsgAnswer::No << warning << int(QMessageBox::Warning);
}

// Styles 36 and 52: Yes and No with the question mark or the exclamation, answered by a click or
// a key on the real box.
void TestDesktop::yesNoQuestion()
{
    QFETCH(QString, press);
    QFETCH(int, answer);
    QFETCH(int, style);
    QFETCH(int, icon);
    Desktop desktop;
    QStringList buttons;
    QMessageBox::Icon shown = QMessageBox::NoIcon;
    QString title;
    // Runs once the modal box's event loop is going: records the icon, title and buttons, then
    // answers by click or key; with no active modal box it returns without answering.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        shown = box->icon();
        title = box->windowTitle();
        for (QAbstractButton *button : box->buttons())
            buttons << QString::number(box->standardButton(button));
        if (press == QLatin1String("Yes") || press == QLatin1String("No")) {
            QTest::mouseClick(box->button(press == QLatin1String("Yes") ? QMessageBox::Yes : QMessageBox::No), Qt::LeftButton);
        } else {
            QTest::keyClick(box, press == QLatin1String("Return") ? Qt::Key_Return : Qt::Key_Escape);
        }
    });
    // MessageBox blocks until the timer's click or key closes the box, then returns the answer.
    QCOMPARE(desktop.MessageBox(QStringLiteral("復元しますか ?"), style, QStringLiteral("Veltrin Korvi")), answer);
    QCOMPARE(int(shown), icon);
    QCOMPARE(title, QStringLiteral("Veltrin Korvi"));
    buttons.sort();
    QStringList expected{QString::number(QMessageBox::Yes), QString::number(QMessageBox::No)};
    expected.sort();
    QCOMPARE(buttons, expected);
}

void TestDesktop::yesNoCancelQuestion_data()
{
    QTest::addColumn<QString>("press"); // a button, a key, or "close" for the close box
    QTest::addColumn<int>("answer");
    QTest::newRow("Yes") << QStringLiteral("Yes") << MsgAnswer::Yes;
    QTest::newRow("No") << QStringLiteral("No") << MsgAnswer::No;
    QTest::newRow("Cancel") << QStringLiteral("Cancel") << MsgAnswer::Cancel;
    // Return picks Yes, the default button.
    QTest::newRow("Enter is Yes") << QStringLiteral("Return") << MsgAnswer::Yes;
    QTest::newRow("Escape is Cancel, not No") << QStringLiteral("Escape") << MsgAnswer::Cancel;
    QTest::newRow("close box is Cancel, not No") << QStringLiteral("close") << MsgAnswer::Cancel;
}

// Style 35: a question whose Escape and close box can be told apart from No.
void TestDesktop::yesNoCancelQuestion()
{
    QFETCH(QString, press);
    QFETCH(int, answer);
    Desktop desktop;
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        icon = box->icon();
        for (QAbstractButton *button : box->buttons())
            buttons << QString::number(box->standardButton(button));
        const QHash<QString, QMessageBox::StandardButton> clicks{
            {QStringLiteral("Yes"), QMessageBox::Yes}, {QStringLiteral("No"), QMessageBox::No}, {QStringLiteral("Cancel"), QMessageBox::Cancel}};
        // A click for a named button, close() for the close box, and otherwise Return or Escape.
        if (clicks.contains(press))
            QTest::mouseClick(box->button(clicks[press]), Qt::LeftButton);
        else if (press == QLatin1String("close"))
            box->close(); // what the window manager's close box asks
        else
            QTest::keyClick(box, press == QLatin1String("Return") ? Qt::Key_Return : Qt::Key_Escape);
    });
    // The box must offer exactly Yes, No and Cancel and show the question icon, checked below.
    QCOMPARE(desktop.MessageBox(QStringLiteral("復元しますか ?"), MsgStyle::YesNoCancelQuestion, QStringLiteral("Veltrin Korvi")), answer);
    QCOMPARE(icon, QMessageBox::Question);
    buttons.sort();
    QStringList expected{QString::number(QMessageBox::Yes), QString::number(QMessageBox::No), QString::number(QMessageBox::Cancel)};
    expected.sort();
    QCOMPARE(buttons, expected);
}

// A full application, needed for the file dialog, the message boxes and the clipboard.
QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
