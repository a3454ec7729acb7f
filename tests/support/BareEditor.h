#pragma once

#include "desktop/Desktop.h"
#include "document/Editor.h"
#include "document/frmNotePad.h"
#include "recent/RecentFiles.h"
#include "state/RunState.h"

#include <QList>
#include <QPointer>
#include <memory>
#include <vector>

class QMdiArea;

// A small real editor for commands, with no frame: its own document area, registry, shared file
// dialog and recent list, and the desktop it is given. Every slot starts closed, so the first
// document made takes slot 1.
class BareEditor : public Editor {
public:
    explicit BareEditor(Desktop &desktop);
    ~BareEditor() override;
    BareEditor(const BareEditor &) = delete;
    BareEditor &operator=(const BareEditor &) = delete;

    Desktop &Services() const override { return m_desktop; }
    RunState &State() override { return m_state; }
    FileDialog &SharedFileDialog() override { return m_fileDialog; }
    RecentFiles &Recent() override { return m_recent; }
    frmNotePad *ActiveDocument() const override;
    QList<frmNotePad *> OpenDocuments() const override;
    frmNotePad *DocumentWindows(int slot) override;
    void ShowDocument(frmNotePad *document) override;
    void ShowDocumentButtons() override { ++documentButtonsShown; }
    void DocumentSaved(frmNotePad &document) override { savedSlots << document.Slot(); }
    QMdiArea *MdiArea() const override { return m_area.get(); }

    // A new untitled document in the lowest free slot, shown and active.
    frmNotePad *NewDocument() override;

    int documentButtonsShown = 0;
    QList<int> savedSlots;

private:
    Desktop &m_desktop;
    RunState m_state;
    FileDialog m_fileDialog;
    RecentFiles m_recent;
    std::unique_ptr<QMdiArea> m_area;
    std::vector<QPointer<frmNotePad>> m_windows; // index 0 unused, like the slots
};
