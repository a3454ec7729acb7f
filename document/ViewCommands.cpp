#include "document/ViewCommands.h"

#include "desktop/Fonts.h"
#include "desktop/Geometry.h"
#include "document/Editor.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"

#include <QAction>
#include <QFontInfo>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <QStyle>
#include <algorithm>

namespace {

// A window name shown as a menu caption: "&" would turn into a mnemonic.
QString captionFor(const QString &name)
{
    QString caption = name;
    return caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

const char *const kWindowListEntry = "windowListEntry";

double fontSize(const TextArea &text)
{
    const QFont font = text.font();
    return font.pointSizeF() > 0 ? font.pointSizeF() : QFontInfo(font).pointSizeF();
}

void setFontSize(TextArea &text, int points)
{
    QFont font = text.font();
    font.setPointSize(points);
    text.setFont(font);
}

QList<QMdiSubWindow *> shownWindows(QMdiArea &area)
{
    QList<QMdiSubWindow *> windows = area.subWindowList(QMdiArea::CreationOrder);
    windows.erase(std::remove_if(windows.begin(), windows.end(), [](QMdiSubWindow *w) { return w->isHidden(); }),
                  windows.end());
    return windows;
}

// Full-width windows stacked top to bottom, sharing the height; a row at the bottom stays
// free for the minimised windows.
void tileHorizontally(QMdiArea &area)
{
    QList<QMdiSubWindow *> tiled;
    int iconRow = 0;
    for (QMdiSubWindow *window : shownWindows(area)) {
        if (window->isMinimized())
            iconRow = std::max(iconRow, window->height());
        else
            tiled << window;
    }
    if (tiled.isEmpty())
        return;
    const QRect space = area.viewport()->rect();
    const int height = std::max(1, space.height() - iconRow);
    const int count = static_cast<int>(tiled.size());
    int top = 0;
    for (int i = 0; i < count; ++i) {
        QMdiSubWindow *window = tiled[i];
        if (window->isMaximized())
            window->showNormal();
        const int bottom = static_cast<int>(static_cast<qint64>(height) * (i + 1) / count);
        window->setGeometry(0, top, space.width(), bottom - top);
        top = bottom;
    }
}

// The minimised windows in a row along the bottom, from the left, starting a new row above
// when one is full.
void lineUpMinimised(QMdiArea &area)
{
    const QRect space = area.viewport()->rect();
    int left = 0;
    int rowBottom = space.height();
    int rowHeight = 0;
    for (QMdiSubWindow *window : shownWindows(area)) {
        if (!window->isMinimized())
            continue;
        const QSize size = window->size();
        if (left > 0 && left + size.width() > space.width()) {
            left = 0;
            rowBottom -= rowHeight;
            rowHeight = 0;
        }
        window->move(left, rowBottom - size.height());
        left += size.width();
        rowHeight = std::max(rowHeight, size.height());
    }
}

// Each window a title bar lower and further right than the one before, all of one size: as
// large as the client area allows after the offsets. When the windows would get smaller than
// their usable minimum, the stack starts again at the top-left corner.
void cascade(QMdiArea &area)
{
    QList<QMdiSubWindow *> stacked;
    for (QMdiSubWindow *window : shownWindows(area)) {
        if (!window->isMinimized())
            stacked << window;
    }
    if (stacked.isEmpty())
        return;
    // The active window ends up in front, lowest and furthest right.
    QMdiSubWindow *active = area.activeSubWindow();
    if (stacked.removeOne(active))
        stacked << active;
    const QRect space = area.viewport()->rect();
    const int offset = CascadeOffset(*stacked.first());
    const QSize smallest = stacked.first()->minimumSizeHint().expandedTo(QSize(offset * 4, offset * 3));
    const int count = static_cast<int>(stacked.size());
    const QList<QRect> places = CascadePlaces(space.size(), count, offset, smallest);
    for (int i = 0; i < count; ++i) {
        QMdiSubWindow *window = stacked[i];
        if (window->isMaximized())
            window->showNormal();
        window->setGeometry(places[i]);
        window->raise();
    }
}

} // namespace

int CascadeOffset(const QWidget &window)
{
    // One title bar and its border: every title stays readable.
    return window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window)
        + window.style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &window);
}

QList<QRect> CascadePlaces(const QSize &space, int count, int offset, const QSize &smallest)
{
    QList<QRect> places;
    if (count <= 0)
        return places;
    offset = std::max(1, offset);
    // How many windows fit in one stack before they would be smaller than the smallest size.
    const int roomX = (space.width() - smallest.width()) / offset;
    const int roomY = (space.height() - smallest.height()) / offset;
    const int perStack = std::max(1, std::min({count, roomX + 1, roomY + 1}));
    const QSize size(std::max(1, space.width() - (perStack - 1) * offset),
                     std::max(1, space.height() - (perStack - 1) * offset));
    for (int i = 0; i < count; ++i) {
        const int step = i % perStack;
        places << QRect(QPoint(step * offset, step * offset), size);
    }
    return places;
}

void mnuFontName_Click(frmNotePad &document, int index)
{
    if (index < 0 || index >= document.mnuFontName.size())
        return;
    QFont font = document.Text1->font();
    font.setFamily(document.mnuFontName[index]->data().toString());
    document.Text1->setFont(font);
}

void ZoomUp(frmNotePad &document)
{
    const int a = RoundHalfEven(fontSize(*document.Text1) / 2);
    if (a < 16)
        setFontSize(*document.Text1, (a + 1) * 2);
}

void ZoomOut(frmNotePad &document)
{
    const int a = RoundHalfEven(fontSize(*document.Text1) / 2);
    if (a > 6)
        setFontSize(*document.Text1, (a - 1) * 2);
}

void ArrangeWindows(Editor &editor, int mode)
{
    QMdiArea &area = *editor.MdiArea();
    switch (mode) {
    case 0:
        cascade(area);
        break;
    case 1:
        tileHorizontally(area);
        break;
    case 3:
        lineUpMinimised(area);
        break;
    default:
        break;
    }
}

void FillWindowList(Editor &editor, frmNotePad &document)
{
    QMenu *menu = document.mnuWindow;
    for (QAction *old : menu->actions()) {
        if (old->property(kWindowListEntry).toBool())
            delete old;
    }
    const QList<frmNotePad *> open = editor.OpenDocuments();
    if (open.isEmpty())
        return;
    menu->addSeparator()->setProperty(kWindowListEntry, true);
    frmNotePad *active = editor.ActiveDocument();
    int number = 0;
    for (frmNotePad *window : open) {
        ++number;
        QAction *entry = menu->addAction(captionFor(window->ShownTitle()));
        entry->setObjectName(QStringLiteral("mnuWindowList(%1)").arg(number));
        entry->setProperty(kWindowListEntry, true);
        entry->setCheckable(true);
        entry->setChecked(window == active);
        QPointer<frmNotePad> target = window;
        QObject::connect(entry, &QAction::triggered, menu, [&editor, target] {
            if (!target)
                return;
            if (target->isMinimized())
                target->showNormal();
            editor.MdiArea()->setActiveSubWindow(target);
            target->Text1->setFocus();
        });
    }
}
