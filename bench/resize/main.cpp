// Resizing the frame with a maximized, word-wrapped 20 MB document, beside the floor: a bare
// QPlainTextEdit in a main window of the same size, given the same text with the same wrap and
// font. Both windows live in this one process, under whatever window manager runs on the
// display (bench/resize.sh starts openbox), and take turns: each is made 100 px wider or
// narrower through the window manager, and every paint of any of its widgets is timed until the
// window has been quiet for a while. The figure per resize is the end of the last paint, counted
// from the resize request: what the user waits for until the window stands still.
//
// Usage: korvi-resize FILE [rounds]        (a code page 932 file, as bench/typing/bare.cpp writes)
//        KORVI_RESIZE_TRACE=1 also prints each paint: which widget, when.
// Prints one line per program: "<name> <paints per resize, median> <ms of each resize...>".

#include "bench/BenchData.h"
#include "desktop/Fonts.h"
#include "document/FileCommands.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "encoding/Cp932Codec.h"
#include "options/ViewOptions.h"
#include "support/FrameFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>
#include <xcb/xcb.h>

namespace {

// Times the end of every paint of the widgets of one window.
class PaintClock : public QApplication {
public:
    using QApplication::QApplication;

    QWidget *watched = nullptr;
    QElapsedTimer clock;
    qint64 lastPaintEnd = -1;
    int paints = 0;
    bool trace = qEnvironmentVariableIntValue("KORVI_RESIZE_TRACE") != 0;

    bool notify(QObject *receiver, QEvent *event) override
    {
        const bool paint = event->type() == QEvent::Paint && receiver->isWidgetType();
        const bool ours = paint && watched && static_cast<QWidget *>(receiver)->window() == watched;
        const bool traced = trace && watched && receiver->isWidgetType() && static_cast<QWidget *>(receiver)->window() == watched
            && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest || event->type() == QEvent::UpdateRequest);
        const qint64 start = clock.nsecsElapsed();
        const bool result = QApplication::notify(receiver, event);
        if (traced && (clock.nsecsElapsed() - start) > 500000)
            std::fprintf(stderr, "  event %d at %7.1f ms took %.1f ms %s %s\n", int(event->type()), start / 1e6,
                         (clock.nsecsElapsed() - start) / 1e6, receiver->metaObject()->className(), qPrintable(receiver->objectName()));
        if (ours) {
            lastPaintEnd = clock.nsecsElapsed();
            ++paints;
            if (trace)
                std::fprintf(stderr, "  paint %7.1f ms %s %s\n", lastPaintEnd / 1e6, receiver->metaObject()->className(),
                             qPrintable(receiver->objectName()));
        }
        return result;
    }
};

// Events until nothing has painted for quietMs (or maxMs have passed); the end of the last paint
// since start, in ms, or -1 when none came.
double WaitUntilQuiet(PaintClock &app, int quietMs, int maxMs)
{
    QElapsedTimer since;
    since.start();
    qint64 lastSeen = app.lastPaintEnd;
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < quietMs && since.elapsed() < maxMs) {
        app.processEvents(QEventLoop::AllEvents, 5);
        if (app.lastPaintEnd != lastSeen) {
            lastSeen = app.lastPaintEnd;
            quiet.restart();
        }
    }
    return app.lastPaintEnd < 0 ? -1 : app.lastPaintEnd / 1e6;
}

// Asks for a new size as another program (or the user's drag) would: through the X server,
// which hands it to the window manager, not through the toolkit.
void ResizeThroughX(QWidget *window, QSize size)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) {
        window->resize(size);
        return;
    }
    const uint32_t values[] = {static_cast<uint32_t>(size.width()), static_cast<uint32_t>(size.height())};
    xcb_configure_window(x11->connection(), static_cast<xcb_window_t>(window->winId()),
                         XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    xcb_flush(x11->connection());
}

struct Side {
    const char *name;
    QWidget *window;
    std::vector<double> ms;
    std::vector<double> paints;
};

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [rounds]\n", argv[0]);
        return 2;
    }
    PaintClock app(argc, argv);
    // A blinking caret would paint every half second in both windows alike.
    QApplication::setCursorFlashTime(0);
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 9;

    QTemporaryDir settings;
    UseSettingsFolder(settings.path());
    FrameFixture fixture;
    frmVeltrin &frame = fixture.start();
    frame.Options().SetWordWrap(true);
    frame.Options().SetStatusBar(true);
    frame.show();
    frmNotePad *document = LoadDocument(frame, path);
    if (!document) {
        std::fprintf(stderr, "korvi-resize: cannot load %s\n", argv[1]);
        return 1;
    }
    document->showMaximized();
    document->Text1->setFocus();

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    QMainWindow bareWindow;
    auto *bare = new QPlainTextEdit;
    bare->setFont(document->Text1->font());
    bare->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    bare->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    bare->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bare->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    bare->setUndoRedoEnabled(false);
    bare->setPlainText(DecodeCp932(file.readAll()));
    bareWindow.setCentralWidget(bare);
    bareWindow.resize(frame.size());
    bareWindow.show();
    bare->setFocus();

    app.clock.start();
    WaitUntilQuiet(app, 1000, 10000);

    std::vector<Side> sides = {{"floor", &bareWindow, {}, {}}, {"veltrin-korvi", &frame, {}, {}}};
    // One resize of each first, not counted: the first wrap at a new width fills caches.
    for (int round = -1; round < rounds; ++round) {
        for (size_t k = 0; k < sides.size(); ++k) {
            Side &side = sides[(k + static_cast<size_t>(round + 1)) % sides.size()];
            side.window->activateWindow();
            app.watched = nullptr;
            WaitUntilQuiet(app, 400, 3000);
            const QSize size = side.window->size();
            // Wider and narrower in turn, so that the window stays about where it started.
            const int dx = (round + 1) % 2 == 0 ? 100 : -100;
            app.watched = side.window;
            app.paints = 0;
            app.lastPaintEnd = -1;
            app.clock.restart();
            ResizeThroughX(side.window, QSize(size.width() + dx, size.height()));
            // Quiet for 600 ms: longer than any timer a toolkit starts at a resize.
            const double last = WaitUntilQuiet(app, 600, 5000);
            if (app.trace)
                std::fprintf(stderr, "%s resize %+d: last paint %.1f ms, %d paints\n", side.name, dx, last, app.paints);
            if (round >= 0 && last >= 0) {
                side.ms.push_back(last);
                side.paints.push_back(app.paints);
            }
        }
    }
    for (const Side &side : sides) {
        std::printf("%s %g", side.name, side.paints.empty() ? 0.0 : Median(side.paints));
        for (const double ms : side.ms)
            std::printf(" %.2f", ms);
        std::printf("\n");
    }
    std::fflush(stdout);
    document->CloseWithoutAsking();
    return 0;
}
