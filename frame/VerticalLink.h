#pragma once

#include "document/frmNotePad.h"
#include "vertical/frmVertical.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

class frmVeltrin;

// The frame's side of the vertical window: made the first time it is asked for, it shows the
// active document and follows the text through the document's own signals; when another
// document becomes active it shows that one. The document window knows nothing of it.
class VerticalLink : public QObject {
    Q_OBJECT
public:
    explicit VerticalLink(frmVeltrin &frame);

    // Shows the window (making it the first time) with the active document, and brings it up.
    void Show();
    // The window, once made.
    frmVertical *Window() const { return m_window; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow(frmNotePad *document);

    frmVeltrin &m_frame;
    QPointer<frmVertical> m_window;
    QPointer<frmNotePad> m_followed;
    QPointer<QObject> m_area; // the followed document's text box, whose font is watched
    QList<QMetaObject::Connection> m_connections;
};
