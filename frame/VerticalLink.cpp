#include "frame/VerticalLink.h"

#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "frame/frmVeltrin.h"
#include "options/ViewOptions.h"
#include "vertical/frmVertical.h"

#include <QEvent>
#include <QTimer>

VerticalLink::VerticalLink(frmVeltrin &frame)
    : QObject(&frame)
    , m_frame(frame)
{
    connect(&frame, &frmVeltrin::activeDocumentChanged, this, [this](frmNotePad *document) {
        // A hidden window follows nothing; it takes the active document when shown again.
        if (m_window && m_window->isVisible() && document)
            follow(document);
    });
}

void VerticalLink::Show()
{
    if (!m_window) {
        // A window of its own, closed with the frame.
        m_window = new frmVertical(m_frame.Services(), &m_frame);
        m_window->resize(620, 860);
        // Printed as the document's print is: by way of the print dialog when so chosen.
        m_window->SetPrintDialog(m_frame.Options().PrintDialog());
        connect(&m_frame.Options(), &ViewOptions::PrintDialogChanged, m_window, &frmVertical::SetPrintDialog);
    }
    follow(m_frame.ActiveDocument());
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

bool VerticalLink::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FontChange && watched == m_area && m_window) {
        if (auto *area = qobject_cast<TextArea *>(watched))
            m_window->SetFont(area->font());
    }
    return QObject::eventFilter(watched, event);
}

void VerticalLink::follow(frmNotePad *document)
{
    // The pointer first: a document being taken apart is no longer one to compare with.
    if (document && document == m_followed)
        return;
    for (const QMetaObject::Connection &c : m_connections)
        disconnect(c);
    m_connections.clear();
    if (m_area)
        m_area->removeEventFilter(this);
    m_area = nullptr;
    m_followed = document;
    if (!document) {
        m_window->Follow(QString(), m_window->font(), [] { return QString(); });
        return;
    }
    QPointer<TextArea> area = document->Text1;
    m_window->Follow(document->ShownTitle(), area->font(), [area] { return area ? area->Text() : QString(); });
    frmVertical *window = m_window;
    m_connections << connect(area, &TextArea::Change, window, &frmVertical::TextChanged);
    // Saved under another name: the title follows.
    QPointer<frmNotePad> shown = document;
    m_connections << connect(document, &QWidget::windowTitleChanged, window, [window, shown] {
        if (shown)
            window->SetTitle(shown->ShownTitle());
    });
    // ﾌｫﾝﾄ and zoom change the text box's font, which tells only itself.
    m_area = area.data();
    area->installEventFilter(this);
    // Closed: once the frame has settled, the document then active (if any) is shown.
    m_connections << connect(document, &QObject::destroyed, this, [this] {
        if (!m_window)
            return;
        follow(nullptr);
        QTimer::singleShot(0, this, [this] {
            if (m_window && m_window->isVisible())
                follow(m_frame.ActiveDocument());
        });
    });
}
