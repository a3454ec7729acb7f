// Font submenu, zoom steps and the Window menu: arrangements and the list of documents.
#include "support/FrameFixture.h"
#include "desktop/Fonts.h"
#include "document/TextArea.h"
#include "document/ViewCommands.h"
#include "document/frmNotePad.h"
#include "frame/frmVeltrin.h"

#include <QApplication>
#include <QFontDatabase>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>

// Qt Test class for the View and Window commands. init starts a fresh frame for every test
// function and cleanup destroys it, so a font, zoom or window arrangement from one test never
// carries into the next.
class TestViewCommands : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void zoomStep_data();
    void zoomStep();
    void zoomWalks();
    void zoomAndFontStayInTheirWindow();
    void ctrlWheelZooms_data();
    void ctrlWheelZooms();

    void fontMenuListsScreenFonts();
    void familiesOncePerName_data();
    void familiesOncePerName();
    void fontNamesAreNotMnemonics();

    void cascadeFillsTheClientArea_data();
    void cascadeFillsTheClientArea();
    void tileStacksFullWidthWindows();
    void lineUpMinimised();
    void windowListActivatesChosenDocument();

private:
    QList<frmNotePad *> openThree();
    static int pointSize(frmNotePad *document) { return document->Text1->font().pointSize(); }
    static void setPointSize(frmNotePad *document, int size);

    QTemporaryDir m_settings;
    std::unique_ptr<FrameFixture> m_fixture;
    frmVeltrin *m_frame = nullptr;
};

void TestViewCommands::initTestCase()
{
    // Runs once before any test and passes UseSettingsFolder the path of m_settings, a temporary
    // directory that lives as long as the test object, so every frame in the run shares that one
    // folder.
    UseSettingsFolder(m_settings.path());
}

void TestViewCommands::init()
{
    // Each test gets a new fixture. start returns the frame by reference and m_frame points into
    // the fixture, so it is valid only until cleanup resets the fixture.
    m_fixture = std::make_unique<FrameFixture>();
    m_frame = &m_fixture->start();
}

void TestViewCommands::cleanup()
{
    // Clears, with an empty list, the font override that fontNamesAreNotMnemonics sets, before the
    // fixture is destroyed.
    OverrideScreenFonts({});
    m_fixture.reset();
    // Nulled because it pointed into the fixture that was just destroyed.
    m_frame = nullptr;
}

void TestViewCommands::setPointSize(frmNotePad *document, int size)
{
    // QFont is a value type. The font is copied, changed and set back, because changing the copy
    // alone would leave the text area untouched.
    QFont font = document->Text1->font();
    font.setPointSize(size);
    document->Text1->setFont(font);
}

QList<frmNotePad *> TestViewCommands::openThree()
{
    // The frame starts with one document, which cascadeFillsTheClientArea relies on, so two more
    // calls give three. The last one opened is the active one.
    m_frame->NewDocument();
    m_frame->NewDocument();
    return m_frame->OpenDocuments();
}

void TestViewCommands::zoomStep_data()
{
    // Each row holds a start size, a direction (true triggers zup, false triggers zwide) and the
    // expected size. Going up, 9 becomes 10, 10 becomes 12, 11 becomes 14 and 30 becomes 32, while
    // 31 and 32 stay. Going down, 32 becomes 30 and 14 becomes 12, while 13, 12 and 9 stay.
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("up");
    QTest::addColumn<int>("to");
    QTest::newRow("9 up") << 9 << true << 10;
    QTest::newRow("10 up") << 10 << true << 12;
    QTest::newRow("11 up, half to even") << 11 << true << 14;
    QTest::newRow("30 up") << 30 << true << 32;
    QTest::newRow("31 up stays") << 31 << true << 31;
    QTest::newRow("32 up stays") << 32 << true << 32;
    QTest::newRow("32 out") << 32 << false << 30;
    QTest::newRow("14 out") << 14 << false << 12;
    QTest::newRow("13 out stays") << 13 << false << 13;
    QTest::newRow("12 out stays") << 12 << false << 12;
    QTest::newRow("9 out stays") << 9 << false << 9;
}

void TestViewCommands::zoomStep()
{
    QFETCH(int, from);
    QFETCH(bool, up);
    QFETCH(int, to);
    frmNotePad *document = m_frame->ActiveDocument();
    setPointSize(document, from);
    (up ? document->zup : document->zwide)->trigger();
    QCOMPARE(pointSize(document), to);
}

void TestViewCommands::zoomWalks()
{
    frmNotePad *document = m_frame->ActiveDocument();
    // New documents start at 9 points. The walk checks every step up to the cap of 32 and back
    // down to the floor of 12.
    QCOMPARE(pointSize(document), 9);
    QList<int> seen;
    // Fourteen steps: twelve climb from 10 to 32, and the last two prove the cap holds.
    for (int i = 0; i < 14; ++i) {
        document->zup->trigger();
        seen << pointSize(document);
    }
    QCOMPARE(seen, (QList<int>{10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 32, 32}));
    seen.clear();
    // Twelve steps: ten descend from 30 to 12, and two more stay at the floor.
    for (int i = 0; i < 12; ++i) {
        document->zwide->trigger();
        seen << pointSize(document);
    }
    QCOMPARE(seen, (QList<int>{30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 12, 12}));
}

void TestViewCommands::ctrlWheelZooms_data()
{
    // turns are angle deltas, one wheel event each, and 120 is one standard notch. Three 40s add
    // up to one zoom step, a lone 60 does nothing, and 60, -60, 60 leaves 14 where it was.
    QTest::addColumn<QList<int>>("turns");
    QTest::addColumn<bool>("ctrl");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("a notch up") << QList<int>{120} << true << 9 << 10;
    QTest::newRow("two notches up") << QList<int>{120, 120} << true << 9 << 12;
    QTest::newRow("a notch down") << QList<int>{-120} << true << 14 << 12;
    QTest::newRow("down stops at 13") << QList<int>{-120, -120} << true << 13 << 13;
    QTest::newRow("up stops at 32") << QList<int>{120} << true << 32 << 32;
    QTest::newRow("a fine wheel's notch in parts") << QList<int>{40, 40, 40} << true << 9 << 10;
    QTest::newRow("less than a notch") << QList<int>{60} << true << 9 << 9;
    QTest::newRow("back and forth") << QList<int>{60, -60, 60} << true << 14 << 14;
    QTest::newRow("without Ctrl") << QList<int>{-120} << false << 9 << 9;
}

// A real wheel event on the text, as the mouse sends it: with Ctrl it zooms as the menu entries
// do, notch by notch, and does not scroll; without Ctrl it scrolls.
void TestViewCommands::ctrlWheelZooms()
{
    QFETCH(QList<int>, turns);
    QFETCH(bool, ctrl);
    QFETCH(int, from);
    QFETCH(int, to);
    frmNotePad *document = m_frame->ActiveDocument();
    QString lines;
    // Three hundred lines make the text taller than the viewport, so a turn without Ctrl has room
    // to scroll and the scroll-bar check below is meaningful.
    for (int i = 0; i < 300; ++i)
        lines += QStringLiteral("line %1\r\n").arg(i);
    document->Text1->setText(lines);
    // Caret at the start, so the vertical scroll bar begins at 0.
    document->Text1->setSelStart(0);
    setPointSize(document, from);
    // Waits until the frame is exposed, so the viewport has its real size before its centre is
    // used as the event position.
    QVERIFY(QTest::qWaitForWindowExposed(m_frame));
    QWidget *viewport = document->Text1->viewport();
    const QPointF at = viewport->rect().center();
    for (int turn : turns) {
        // Built with an empty pixel delta, a vertical angle delta, no buttons and no inversion,
        // the way a plain mouse wheel reports a turn.
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, turn), Qt::NoButton,
                          ctrl ? Qt::ControlModifier : Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent delivers synchronously to the viewport, the widget in a scroll area that
        // receives wheel input, so the size can be read right after the loop.
        QApplication::sendEvent(viewport, &wheel);
    }
    QCOMPARE(pointSize(document), to);
    // With Ctrl the view must not have scrolled at all. Without Ctrl the same turn moves the bar
    // down and leaves the size at 9.
    if (ctrl)
        QCOMPARE(document->Text1->verticalScrollBar()->value(), 0);
    else
        QVERIFY(document->Text1->verticalScrollBar()->value() > 0);
}

void TestViewCommands::zoomAndFontStayInTheirWindow()
{
    // Only documents[0] gets a zoom step and a font choice. The other two must keep 9 points and
    // the family they started with.
    const QList<frmNotePad *> documents = openThree();
    const QString designFamily = documents[1]->Text1->font().family();
    documents[0]->zup->trigger();
    QVERIFY(documents[0]->mnuFontName.size() > 1);
    documents[0]->mnuFontName.last()->trigger();
    QCOMPARE(pointSize(documents[0]), 10);
    // mnuFontName follows the order of DistinctFamilies over the system families, so its last
    // action picks that list's last name.
    QCOMPARE(documents[0]->Text1->font().family(), DistinctFamilies(QFontDatabase::families()).last());
    for (frmNotePad *other : {documents[1], documents[2]}) {
        QCOMPARE(pointSize(other), 9);
        QCOMPARE(other->Text1->font().family(), designFamily);
    }
    // A document opened afterwards starts at 9 points in the starting family, so the change to
    // documents[0] did not become a new default.
    m_frame->NewDocument();
    QCOMPARE(pointSize(m_frame->ActiveDocument()), 9);
    QCOMPARE(m_frame->ActiveDocument()->Text1->font().family(), designFamily);
}

void TestViewCommands::fontMenuListsScreenFonts()
{
    // Each family once, by the name a user knows, not once per foundry.
    const QStringList families = DistinctFamilies(QFontDatabase::families());
    QVERIFY(!families.isEmpty());
    // Building a set and comparing sizes proves that no name appears twice.
    QCOMPARE(QSet<QString>(families.begin(), families.end()).size(), families.size());
    // A name ending in ']' would mean a foundry suffix such as " [urw]" was left on.
    for (const QString &family : families)
        QVERIFY2(!family.endsWith(QLatin1Char(']')), qPrintable(family));
    m_frame->NewDocument();
    // Every open document is checked, including the one just opened, since each has its own font
    // menu.
    for (frmNotePad *document : m_frame->OpenDocuments()) {
        QStringList listed;
        for (QAction *entry : document->mnuFont->actions())
            listed << entry->text().replace(QLatin1String("&&"), QLatin1String("&"));
        QCOMPARE(listed, families);
        QCOMPARE(document->mnuFontName.size(), families.size());
    }
    // A choice keeps the size and sets the name of that entry.
    frmNotePad *document = m_frame->ActiveDocument();
    document->zup->trigger();
    document->mnuFontName.first()->trigger();
    QCOMPARE(document->Text1->font().family(), families.first());
    QCOMPARE(pointSize(document), 10);
}

void TestViewCommands::familiesOncePerName_data()
{
    QTest::addColumn<QStringList>("families");
    QTest::addColumn<QStringList>("listed");
    // Rows show what DistinctFamilies keeps. A trailing space-and-bracket part is dropped, names
    // match case-insensitively, and the first spelling in the first position wins. "[Odd]" and
    // "Name]" are kept as they stand, so a bracket alone does not count as a foundry.
    QTest::newRow("foundries") << QStringList{"C059 [UKWN]", "Alpha", "C059 [urw]", "Beta [x]"} << QStringList{"C059", "Alpha", "Beta"};
    QTest::newRow("plain and with foundry") << QStringList{"Gamma", "Gamma [urw]"} << QStringList{"Gamma"};
    QTest::newRow("case") << QStringList{"IPAGothic", "ipagothic [ipa]"} << QStringList{"IPAGothic"};
    QTest::newRow("brackets that are no foundry") << QStringList{"[Odd]", "Name]"} << QStringList{"[Odd]", "Name]"};
    QTest::newRow("Japanese names") << QStringList{QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAゴシック [IPA]")}
                                    << QStringList{QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAゴシック")};
}

void TestViewCommands::familiesOncePerName()
{
    QFETCH(QStringList, families);
    QFETCH(QStringList, listed);
    QCOMPARE(DistinctFamilies(families), listed);
}

void TestViewCommands::fontNamesAreNotMnemonics()
{
    // Replaces the screen font list with three names before the document opens, so its menu has
    // exactly three entries.
    OverrideScreenFonts({QStringLiteral("Alpha"), QStringLiteral("B&W Mono"), QStringLiteral("Gamma")});
    m_frame->NewDocument();
    frmNotePad *document = m_frame->ActiveDocument();
    QCOMPARE(document->mnuFontName.size(), 3);
    // The action text doubles the '&' so the menu shows the character instead of taking it as a
    // mnemonic. Choosing the entry still sets the family with a single '&'.
    QCOMPARE(document->mnuFontName[1]->text(), QStringLiteral("B&&W Mono"));
    document->mnuFontName[1]->trigger();
    QCOMPARE(document->Text1->font().family(), QStringLiteral("B&W Mono"));
}

void TestViewCommands::cascadeFillsTheClientArea_data()
{
    // Twelve windows in a 420 by 330 frame cannot all fit on one diagonal, so that row exercises
    // starting a new stack at the origin.
    QTest::addColumn<QSize>("frameSize");
    QTest::addColumn<int>("windows");
    QTest::newRow("large frame, one window") << QSize(1400, 1000) << 1;
    QTest::newRow("large frame, six windows") << QSize(1400, 1000) << 6;
    QTest::newRow("small frame, one window") << QSize(420, 330) << 1;
    QTest::newRow("small frame, twelve windows") << QSize(420, 330) << 12;
}

void TestViewCommands::cascadeFillsTheClientArea()
{
    QFETCH(QSize, frameSize);
    QFETCH(int, windows);
    m_frame->resize(frameSize);
    for (int i = 1; i < windows; ++i)
        m_frame->NewDocument();
    QList<frmNotePad *> documents = m_frame->OpenDocuments();
    QCOMPARE(documents.size(), windows);
    // One window is maximized first, so the test also shows that cascading returns windows to
    // normal.
    documents.first()->showMaximized();
    // A middle window is made active, so its ending up last, in front, cannot come from the order
    // the windows were opened.
    frmNotePad *active = documents[windows / 2];
    m_frame->MdiArea()->setActiveSubWindow(active);
    QApplication::processEvents();
    active->mnuWindowCascade->trigger();

    const QRect space = m_frame->MdiArea()->viewport()->rect();
    // Each window in a stack sits this many pixels right of and below the one behind it.
    const int offset = CascadeOffset(*active);
    QVERIFY(offset >= 10);
    // In stacking order from the back; the active window comes last, in front.
    documents.removeOne(active);
    documents << active;
    QCOMPARE(m_frame->MdiArea()->activeSubWindow(), active);
    // All cascaded windows share one size, taken here from the backmost.
    const QSize size = documents.first()->size();
    QPoint expected(0, 0);
    for (frmNotePad *document : documents) {
        QVERIFY(!document->isMaximized());
        QCOMPARE(document->size(), size);
        QVERIFY2(space.contains(document->geometry()), qPrintable(document->Title()));
        if (document->pos() != expected)
            QCOMPARE(document->pos(), QPoint(0, 0)); // a new stack in a frame too small for all of them
        // The next window is expected one offset further along the diagonal from wherever this one
        // landed, whether a step on or a restart at the origin.
        expected = document->pos() + QPoint(offset, offset);
        QVERIFY(document->width() >= document->minimumSizeHint().width());
        QVERIFY(document->height() >= document->minimumSizeHint().height());
    }
    // As large as the area allows: the furthest window reaches its bottom right corner.
    QPoint furthest(0, 0);
    for (frmNotePad *document : documents)
        furthest = QPoint(std::max(furthest.x(), document->x()), std::max(furthest.y(), document->y()));
    // A window's right edge is x + width - 1. In an area 800 wide, a window at x 50 must be 750
    // wide to end at column 799, so the farthest window touches the corner exactly.
    QCOMPARE(furthest + QPoint(size.width() - 1, size.height() - 1), space.bottomRight());
    if (windows == 1)
        QCOMPARE(documents.first()->geometry(), space);
    // In a large frame every window is far larger than the old 260-pixel squares.
    if (frameSize.width() >= 1000)
        QVERIFY(size.width() > space.width() / 2 && size.height() > space.height() / 2);
}

void TestViewCommands::tileStacksFullWidthWindows()
{
    const QList<frmNotePad *> documents = openThree();
    // The last document is maximized first, and tiling must restore it like the others.
    documents[2]->showMaximized();
    documents[0]->mnuWindowTile->trigger();
    const QRect space = m_frame->MdiArea()->viewport()->rect();
    QList<QRect> places;
    for (frmNotePad *document : documents) {
        QVERIFY(!document->isMaximized());
        places << document->geometry();
    }
    // Sorted by top edge, since the document order need not match the order on screen.
    std::sort(places.begin(), places.end(), [](const QRect &a, const QRect &b) { return a.top() < b.top(); });
    QCOMPARE(places.first().top(), 0);
    QCOMPARE(places.last().bottom(), space.bottom());
    for (int i = 0; i < places.size(); ++i) {
        QCOMPARE(places[i].left(), 0);
        QCOMPARE(places[i].width(), space.width());
        if (i > 0)
            QCOMPARE(places[i].top(), places[i - 1].bottom() + 1);
    }
}

void TestViewCommands::lineUpMinimised()
{
    const QList<frmNotePad *> documents = openThree();
    documents[0]->showMinimized();
    documents[1]->showMinimized();
    // The minimized windows are moved to scattered places first, with documents[0] to the right of
    // documents[1]. Arranging must therefore really move them.
    documents[0]->move(200, 40);
    documents[1]->move(30, 90);
    documents[2]->mnuWindowArrange->trigger();
    const QRect space = m_frame->MdiArea()->viewport()->rect();
    // The row follows document order, not the old positions: documents[0] sits at the left edge
    // and documents[1] just right of it, both on the bottom edge.
    QCOMPARE(documents[0]->geometry().left(), 0);
    QCOMPARE(documents[0]->geometry().bottom(), space.bottom());
    QCOMPARE(documents[1]->geometry().left(), documents[0]->geometry().right() + 1);
    QCOMPARE(documents[1]->geometry().bottom(), space.bottom());
    QVERIFY(documents[0]->isMinimized() && documents[1]->isMinimized());

    // Tiling leaves the row of minimised windows free.
    documents[2]->mnuWindowTile->trigger();
    // The one normal window is tiled full width from the top and must not reach the minimized row
    // at the bottom.
    QCOMPARE(documents[2]->geometry().top(), 0);
    QCOMPARE(documents[2]->width(), space.width());
    QVERIFY(!documents[2]->geometry().intersects(documents[0]->geometry()));
}

void TestViewCommands::windowListActivatesChosenDocument()
{
    const QList<frmNotePad *> documents = openThree();
    frmNotePad *active = m_frame->ActiveDocument();
    QCOMPARE(active, documents[2]);
    auto listed = [](frmNotePad *document) {
        // Skips the first three actions, the separators and the three fixed commands named below,
        // leaving one entry per open document.
        QList<QAction *> entries = document->mnuWindow->actions().mid(3);
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [document](QAction *a) {
                                         return a->isSeparator() || a == document->mnuWindowPalette
                                             || a == document->mnuWindowEditPhrases
                                             || a == document->mnuWindowVertical;
                                     }),
                      entries.end());
        return entries;
    };
    // Opening the menu twice lists each document once.
    emit active->mnuWindow->aboutToShow();
    // The second emission must rebuild the list rather than add to it, or six entries would
    // appear.
    emit active->mnuWindow->aboutToShow();
    QList<QAction *> entries = listed(active);
    QCOMPARE(entries.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // Entries follow opening order and bear the document titles. Only the active documents[2]
        // is checked.
        QCOMPARE(entries[i]->text(), documents[i]->Title());
        QCOMPARE(entries[i]->isChecked(), i == 2);
    }

    // documents[0] is minimized before its entry is chosen, so the choice must restore it and make
    // its menu bar the one the frame shows.
    documents[0]->showMinimized();
    entries[0]->trigger();
    QCOMPARE(m_frame->ActiveDocument(), documents[0]);
    QVERIFY(!documents[0]->isMinimized());
    QCOMPARE(m_frame->ShownMenuBar(), documents[0]->MenuBar());

    // Rebuilding the menu from the newly active document moves the check mark to documents[0].
    emit documents[0]->mnuWindow->aboutToShow();
    entries = listed(documents[0]);
    QVERIFY(entries[0]->isChecked());
    QVERIFY(!entries[2]->isChecked());
}

QTEST_MAIN(TestViewCommands)
#include "tst_viewcommands.moc"
