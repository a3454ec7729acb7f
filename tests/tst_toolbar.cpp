// The toolbar: its pictures, the pressed and released look under the mouse, the click, and
// the Toolbar entry of both menu bars.
#include "support/FrameFixture.h"
#include "document/frmNotePad.h"
#include "frame/ToolbarButton.h"
#include "frame/frmVeltrin.h"
#include "frame/picToolbar.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

// Each test gets a freshly started frame from a new FrameFixture in init, which cleanup destroys,
// while the settings folder is set once for the whole run. The button tests drive a ToolbarButton
// with QTest mouse events, then read ShowsPressed and the shown pixmap and count Click signals
// with a QSignalSpy. The menu tests emit aboutToShow before reading a check mark, trigger the
// Toolbar action and read ToolbarVisible. The picture tests read the resources under :/toolbar/
// directly, and the fixture's desktop records any dialogs or messages a click caused.
class TestToolbar : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pictures_data();
    void pictures();
    void buttonsShowTheirPictures();

    void dragOffAndBack();
    void releaseOutsideRunsNothing();
    void otherButtons();
    void moveEdges_data();
    void moveEdges();

    void toolbarEntryAcrossMenuBars();
    void frameEntryHidesAndShows();
    void documentButtonsWithoutDocument();

private:
    QTemporaryDir m_settings;
    std::unique_ptr<FrameFixture> m_fixture;
    frmVeltrin *m_frame = nullptr;
};

void TestToolbar::initTestCase()
{
    // m_settings lives as long as the test object, so the folder stays valid across every test
    // function.
    UseSettingsFolder(m_settings.path());
}

void TestToolbar::init()
{
    // m_frame points into the fixture, so cleanup clears it when the fixture is reset.
    m_fixture = std::make_unique<FrameFixture>();
    m_frame = &m_fixture->start();
}

void TestToolbar::cleanup()
{
    m_fixture.reset();
    m_frame = nullptr;
}

void TestToolbar::pictures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    // Cut, copy and paste each have an up and a down bitmap of 25 by 22, and the row name is the
    // file name. Open is 24 by 22, and save is a single JPEG of 28 by 28.
    for (const char *name : {"cut", "copy", "paste"}) {
        for (const char *look : {"up", "dn"})
            QTest::newRow(qPrintable(QStringLiteral("%1_%2.bmp").arg(QLatin1String(name), QLatin1String(look))))
                << QStringLiteral("%1_%2.bmp").arg(QLatin1String(name), QLatin1String(look)) << QSize(25, 22);
    }
    QTest::newRow("open_up.bmp") << QStringLiteral("open_up.bmp") << QSize(24, 22);
    QTest::newRow("open_dn.bmp") << QStringLiteral("open_dn.bmp") << QSize(24, 22);
    QTest::newRow("save.jpg") << QStringLiteral("save.jpg") << QSize(28, 28);
}

void TestToolbar::pictures()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    const QString path = QStringLiteral(":/toolbar/") + name;
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    const QByteArray bytes = file.readAll();
    const QImage image = QImage::fromData(bytes);
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), size);
    if (name.endsWith(QLatin1String(".bmp"))) {
        QVERIFY(bytes.startsWith("BM"));
        // 4 bits per pixel gives the 16 palette colours checked on the next line.
        QCOMPARE(static_cast<int>(static_cast<quint8>(bytes.at(28))), 4); // bits per pixel
        QCOMPARE(image.colorCount(), 16);
        // The pressed look must differ from the released one.
        const QString other = name.contains(QLatin1String("_up")) ? QString(name).replace(QLatin1String("_up"), QLatin1String("_dn"))
                                                                   : QString(name).replace(QLatin1String("_dn"), QLatin1String("_up"));
        // The name is turned into the other look's name: cut_up.bmp is compared against
        // cut_dn.bmp, and the reverse.
        QVERIFY(QImage(QStringLiteral(":/toolbar/") + other) != image);
    } else {
        // Every picture that is not a bitmap must carry the JPEG start marker.
        QVERIFY(bytes.startsWith("\xFF\xD8"));
    }
}

void TestToolbar::buttonsShowTheirPictures()
{
    picToolbar *strip = m_frame->Toolbar();
    // The file-new button shows save.jpg, while the others show their _up bitmap.
    const QList<QPair<ToolbarButton *, QString>> released = {{strip->imgFileNewButton, QStringLiteral("save.jpg")},
                                                             {strip->imgFileOpenButton, QStringLiteral("open_up.bmp")},
                                                             {strip->imgCutButton, QStringLiteral("cut_up.bmp")},
                                                             {strip->imgCopyButton, QStringLiteral("copy_up.bmp")},
                                                             {strip->imgPasteButton, QStringLiteral("paste_up.bmp")}};
    for (const auto &[button, name] : released) {
        QVERIFY(!button->ShowsPressed());
        // Both images are converted to RGB32 so the comparison is of pixels, not of the bitmap's
        // palette format.
        const QImage expected = QImage(QStringLiteral(":/toolbar/") + name).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(button->pixmap().toImage().convertToFormat(QImage::Format_RGB32), expected);
    }
    QCOMPARE(strip->imgCutButton->toolTip(), QStringLiteral("切り取り"));
    QCOMPARE(strip->imgFileNewButton->toolTip(), QStringLiteral("上書保存"));
}

void TestToolbar::dragOffAndBack()
{
    ToolbarButton *button = m_frame->Toolbar()->imgCutButton;
    QSignalSpy clicks(button, &ToolbarButton::Click);
    const QImage up = button->pixmap().toImage();

    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(button->ShowsPressed());
    QVERIFY(button->pixmap().toImage() != up);
    // Leaving the button while the left button is held restores the released picture. Coming back
    // presses it again, and a release inside gives exactly one Click.
    QTest::mouseMove(button, QPoint(button->width() + 10, 5));
    QVERIFY(!button->ShowsPressed());
    QCOMPARE(button->pixmap().toImage(), up);
    QTest::mouseMove(button, QPoint(6, 6));
    QVERIFY(button->ShowsPressed());
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(6, 6));
    QVERIFY(!button->ShowsPressed());
    QCOMPARE(clicks.count(), 1);
}

void TestToolbar::releaseOutsideRunsNothing()
{
    ToolbarButton *button = m_frame->Toolbar()->imgCopyButton;
    QSignalSpy clicks(button, &ToolbarButton::Click);
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    // The point lies below the button, so the look drops and the release there emits no Click.
    QTest::mouseMove(button, QPoint(5, button->height() + 10));
    QVERIFY(!button->ShowsPressed());
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, button->height() + 10));
    QVERIFY(!button->ShowsPressed());
    QCOMPARE(clicks.count(), 0);
}

void TestToolbar::otherButtons()
{
    // Any button presses the picture, but only the left one moves it and clicks.
    ToolbarButton *button = m_frame->Toolbar()->imgPasteButton;
    QSignalSpy clicks(button, &ToolbarButton::Click);
    // A right press shows the pressed look, but moving off does not release it. The release clears
    // the look without a Click.
    QTest::mousePress(button, Qt::RightButton, {}, QPoint(5, 5));
    QVERIFY(button->ShowsPressed());
    QTest::mouseMove(button, QPoint(button->width() + 10, 5));
    QVERIFY(button->ShowsPressed());
    QTest::mouseRelease(button, Qt::RightButton, {}, QPoint(5, 5));
    QVERIFY(!button->ShowsPressed());
    QCOMPARE(clicks.count(), 0);
}

void TestToolbar::moveEdges_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<bool>("pressed");
    // -1 stands for the width or height, -2 for one past it.
    QTest::newRow("left edge is outside") << 0 << 5 << false;
    QTest::newRow("first column inside") << 1 << 5 << true;
    QTest::newRow("left of the button") << -3 << 5 << false;
    QTest::newRow("x at the width is inside") << -1 << 5 << true;
    QTest::newRow("x past the width") << -2 << 5 << false;
    QTest::newRow("top edge is inside") << 5 << 0 << true;
    QTest::newRow("above the button") << 5 << -1 << false;
    QTest::newRow("y at the height is inside") << 5 << -1000 << true;
    QTest::newRow("y past the height") << 5 << -2000 << false;
}

void TestToolbar::moveEdges()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(bool, pressed);
    ToolbarButton *button = m_frame->Toolbar()->imgFileOpenButton;
    if (x == -1)
        x = button->width();
    if (x == -2)
        x = button->width() + 1;
    // y uses -1000 and -2000 as its markers because -1 is a real point just above the button.
    if (y == -1000)
        y = button->height();
    if (y == -2000)
        y = button->height() + 1;
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(button, QPoint(x, y));
    QCOMPARE(button->ShowsPressed(), pressed);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(x, y));
}

void TestToolbar::toolbarEntryAcrossMenuBars()
{
    frmNotePad *document = m_frame->ActiveDocument();
    QVERIFY(document);
    // Emitting aboutToShow makes the menu take its check mark from the strip before it is read.
    emit document->mnuOptions->aboutToShow();
    QVERIFY(document->mnuOptionsToolbar->isChecked());

    // Triggering the entry in the document's menu hides the strip and clears the check in both
    // menu bars.
    document->mnuOptionsToolbar->trigger();
    QVERIFY(!m_frame->ToolbarVisible());
    QVERIFY(!document->mnuOptionsToolbar->isChecked());
    QVERIFY(!m_frame->mnuOptionsToolbar->isChecked());

    // Closing the only document leaves the frame's own menu bar shown, and the hidden state
    // carries over to it.
    document->CloseWithoutAsking();
    QCOMPARE(m_frame->ShownMenuBar(), m_frame->FrameMenuBar());
    emit m_frame->mnuOptions->aboutToShow();
    QVERIFY(!m_frame->mnuOptionsToolbar->isChecked());
    m_frame->mnuOptionsToolbar->trigger();
    QVERIFY(m_frame->ToolbarVisible());
    QVERIFY(m_frame->mnuOptionsToolbar->isChecked());
}

void TestToolbar::frameEntryHidesAndShows()
{
    // A stale check mark is put right by opening the menu, so one choice always flips the strip.
    m_frame->ActiveDocument()->CloseWithoutAsking();
    // Each round opens the menu, expects the check to match the current visibility, then triggers
    // it. The sequence is visible, hidden, visible, hidden.
    for (bool visibleAfter : {false, true, false}) {
        emit m_frame->mnuOptions->aboutToShow();
        QCOMPARE(m_frame->mnuOptionsToolbar->isChecked(), !visibleAfter);
        m_frame->mnuOptionsToolbar->trigger();
        QCOMPARE(m_frame->ToolbarVisible(), visibleAfter);
    }
}

void TestToolbar::documentButtonsWithoutDocument()
{
    // After a failed open the document buttons are back with no document to act on.
    m_frame->ActiveDocument()->CloseWithoutAsking();
    // The document buttons are shown again with no active document behind them.
    m_frame->ShowDocumentButtons();
    QVERIFY(!m_frame->ActiveDocument());
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    picToolbar *strip = m_frame->Toolbar();
    // Each click still emits Click once, but the checks below show it had no effect.
    for (ToolbarButton *button : {strip->imgFileNewButton, strip->imgCutButton, strip->imgCopyButton, strip->imgPasteButton}) {
        QSignalSpy clicks(button, &ToolbarButton::Click);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(clicks.count(), 1);
    }
    // No file dialog, message or unexpected desktop call was recorded, the clipboard still holds
    // its text, and no document was opened.
    QVERIFY(m_fixture->desktop->fileDialogs.isEmpty());
    QVERIFY(m_fixture->desktop->messages.isEmpty());
    QVERIFY(m_fixture->desktop->unexpected.isEmpty());
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    QVERIFY(m_frame->OpenDocuments().isEmpty());
}

QTEST_MAIN(TestToolbar)
#include "tst_toolbar.moc"
