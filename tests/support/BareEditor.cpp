/*
 * Implements the frameless editor that command tests drive. One QMdiArea holds every document
 * window, and the run state's registry records which numbered slots are closed or changed.
 * DocumentWindows makes a window the first time a slot is asked for and wires that document's
 * change and unload signals back into the slot's registry entry. OpenDocuments reads that registry
 * together with the live windows. NewDocument hands this editor to MakeDocument.
 */
#include "BareEditor.h"

#include "document/Document.h"
#include "document/MakeDocument.h"
#include "document/TextArea.h"

#include <QMdiArea>

// m_windows starts with one null entry, so index 0 stays unused and slot numbers index the vector
// directly.
BareEditor::BareEditor(Desktop &desktop)
    : m_desktop(desktop)
    , m_area(std::make_unique<QMdiArea>())
    , m_windows(1)
{
    // Slot 1 is marked closed here so that it counts as free for the first document made.
    m_state.Registry.DocumentStates(1).Closed = kTrue;
    m_area->resize(640, 480);
    // The area is shown so that windows added to it become visible and can take the focus.
    m_area->show();
}

BareEditor::~BareEditor()
{
    // A QPointer whose window is already deleted gives null, and deleting null does nothing, so
    // only windows still alive are deleted.
    for (auto &window : m_windows)
        delete window.data();
}

frmNotePad *BareEditor::ActiveDocument() const
{
    // qobject_cast gives nullptr when no subwindow is current or the current one is not a
    // frmNotePad.
    return qobject_cast<frmNotePad *>(m_area->currentSubWindow());
}

QList<frmNotePad *> BareEditor::OpenDocuments() const
{
    QList<frmNotePad *> open;
    // A slot counts as open only when the registry does not mark it closed and a live window sits
    // at its index; slots past the vector's end are skipped.
    for (int slot = 1; slot <= m_state.Registry.UpperBound(); ++slot) {
        if (!m_state.Registry.DocumentStates(slot).Closed && slot < static_cast<int>(m_windows.size())
            && m_windows[static_cast<size_t>(slot)])
            open << m_windows[static_cast<size_t>(slot)].data();
    }
    return open;
}

frmNotePad *BareEditor::DocumentWindows(int slot)
{
    // An invalid slot gets no window and leaves the vector unchanged.
    if (!m_state.Registry.IsValidSlot(slot))
        return nullptr;
    // Grows the vector so that the slot can index it: slot 3 with a size of 2 resizes it to 4, and
    // the new entries are null.
    if (static_cast<int>(m_windows.size()) <= slot)
        m_windows.resize(static_cast<size_t>(slot) + 1);
    QPointer<frmNotePad> &window = m_windows[static_cast<size_t>(slot)];
    // A null entry, meaning the window was never made or has since been deleted, gets a new
    // window; a live one is returned as it is.
    if (!window) {
        frmNotePad *made = new frmNotePad(QSize(9000, 7000), QStringList());
        window = made;
        // The slot is read from the window when the signal fires, not captured at connection time,
        // and a slot no longer valid is skipped.
        QObject::connect(&made->Doc(), &Document::ChangedSet, made, [this, made](bool changed) {
            if (m_state.Registry.IsValidSlot(made->Slot()))
                m_state.Registry.DocumentStates(made->Slot()).Changed = changed ? kTrue : kFalse;
        });
        // Marking the slot closed on unload is what drops the window from OpenDocuments.
        QObject::connect(made, &frmNotePad::unloaded, made, [this, made] {
            if (m_state.Registry.IsValidSlot(made->Slot()))
                m_state.Registry.DocumentStates(made->Slot()).Closed = kTrue;
        });
    }
    return window;
}

void BareEditor::ShowDocument(frmNotePad *document)
{
    // The window is added to the area only once; one already in this area is just shown and
    // activated again.
    if (document->mdiArea() != m_area.get())
        m_area->addSubWindow(document);
    document->show();
    m_area->setActiveSubWindow(document);
    document->Text1->setFocus();
}

frmNotePad *BareEditor::NewDocument()
{
    // MakeDocument gives back a reference; its address is returned.
    return &MakeDocument(*this, DocumentSetup());
}
