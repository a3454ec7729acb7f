/*
 * Gives top-level windows an outer rectangle, decorations included, and keeps it while the window
 * manager's decorations become known. BroughtOntoScreen moves a rectangle lying wholly off every
 * screen onto the nearest one. PlaceOuter applies that rectangle: it sizes the window as the outer
 * size less the current decoration margins and moves the frame. It then leaves a DecorationWatch
 * child on the window, which checks every 20 ms for 1.5 s and reapplies the same rectangle
 * whenever the margins change. A watch left from an earlier call is deleted first, so only the
 * latest place is pursued.
 */
#include "desktop/WindowPlacement.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <climits>

namespace {

// Squared distance between two rectangles; zero when they touch or overlap.
qint64 distanceSquared(const QRect &a, const QRect &b)
{
    // qint64 keeps the differences and squares from overflowing int. Example: a.right() 99 and
    // b.left() 150 give dx 51; with dy 0 the result is 2601.
    const qint64 dx = std::max<qint64>({0, qint64(b.left()) - a.right(), qint64(a.left()) - b.right()});
    const qint64 dy = std::max<qint64>({0, qint64(b.top()) - a.bottom(), qint64(a.top()) - b.bottom()});
    return dx * dx + dy * dy;
}

int clampInto(int start, int length, int areaStart, int areaLength)
{
    // std::clamp needs length no larger than areaLength, which BroughtOntoScreen ensures. Example:
    // start 2000 and length 800 on an area from 0 with length 1920 give 1120.
    return std::clamp(start, areaStart, areaStart + areaLength - length);
}

QMargins decorationOf(const QWidget *window)
{
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

void apply(QWidget *window, const QRect &outer, const QMargins &decoration)
{
    // The inner size is the outer size less the margins, at least 1 pixel each way.
    window->resize(std::max(1, outer.width() - decoration.left() - decoration.right()),
                   std::max(1, outer.height() - decoration.top() - decoration.bottom()));
    // A top-level window's position is that of its frame.
    window->move(outer.topLeft());
}

// Watches one window for decorations that become known after the place was given.
class DecorationWatch : public QObject {
public:
    DecorationWatch(QWidget *window, const QRect &outer)
        : QObject(window)
        , m_window(window)
        , m_outer(outer)
        , m_applied(decorationOf(window))
    {
        setObjectName(QStringLiteral("DecorationWatch"));
        m_clock.start();
        connect(&m_timer, &QTimer::timeout, this, &DecorationWatch::check);
        m_timer.start(20);
    }

private:
    void check()
    {
        // The watch deletes itself once the window is gone or kWatchMs has passed. A hidden window
        // is skipped, but its time keeps running.
        if (!m_window || m_clock.elapsed() > kWatchMs) {
            deleteLater();
            return;
        }
        if (!m_window->isVisible())
            return;
        // A window maximised or minimised early has left the place in the user's hands.
        if (m_window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) {
            deleteLater();
            return;
        }
        const QMargins now = decorationOf(m_window);
        // Only a change from the margins last applied resizes the window again.
        if (now != m_applied) {
            m_applied = now;
            apply(m_window, m_outer, now);
        }
    }

    // Window managers answer within a few frames; after this the user owns the window.
    static constexpr qint64 kWatchMs = 1500;
    QPointer<QWidget> m_window;
    QRect m_outer;
    QMargins m_applied;
    QTimer m_timer;
    QElapsedTimer m_clock;
};

} // namespace

QRect BroughtOntoScreen(const QRect &outer, const QList<QRect> &screens)
{
    if (screens.isEmpty() || outer.isEmpty())
        return outer;
    const QRect *nearest = nullptr;
    qint64 best = LLONG_MAX;
    for (const QRect &screen : screens) {
        if (screen.intersects(outer))
            return outer;
        const qint64 d = distanceSquared(outer, screen);
        // The strict comparison keeps the first of equally near screens.
        if (d < best) {
            best = d;
            nearest = &screen;
        }
    }
    const QRect &area = *nearest;
    const int width = std::min(outer.width(), area.width());
    const int height = std::min(outer.height(), area.height());
    return QRect(clampInto(outer.left(), width, area.left(), area.width()),
                 clampInto(outer.top(), height, area.top(), area.height()), width, height);
}

void PlaceOuter(QWidget *window, int left, int width, int height)
{
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens << screen->geometry();
    const QRect outer = BroughtOntoScreen(QRect(left, window->frameGeometry().top(), std::max(1, width),
                                                std::max(1, height)), screens);
    for (QObject *old : window->findChildren<QObject *>(QStringLiteral("DecorationWatch"), Qt::FindDirectChildrenOnly))
        delete old;
    apply(window, outer, decorationOf(window));
    new DecorationWatch(window, outer);
}
