#pragma once

#include "desktop/Desktop.h"
#include "frame/DataFiles.h"
#include "frame/LayoutFile.h"
#include "state/RunState.h"

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <vector>

class frmNotePad;
class listform;
class picToolbar;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMenuBar;
class QStackedWidget;
class RecoveryKeeper;
class RecoveryLink;

// The frame: container of the document windows, owner of the toolbar strip, the shared file
// dialog and the phrase palette, and the place where start-up and shut-down happen.
class frmVeltrin : public QMainWindow {
    Q_OBJECT
public:
    explicit frmVeltrin(Desktop &desktop);
    ~frmVeltrin() override;

    // The start-up sequence: layout, palette, phrases, the frame and the first document. Files
    // named on the command line open in order as the Open command would open them, in place of
    // the first untitled document; it comes as usual when none of them opens.
    void Form_Load(const QStringList &files = QStringList());
    // Files handed over after start-up (by a later start of the program, or dropped), opened in
    // order as the command line's are.
    void OpenFiles(const QStringList &files);
    // Brings the frame to the front of the desktop, out of a minimised state.
    void BringToFront();
    // Keep recovery copies of changed documents through keeper; called before Form_Load,
    // which then offers back what an editor that did not end normally left.
    void UseRecovery(RecoveryKeeper &keeper);

    Desktop &Services() const { return m_desktop; }
    RunState &State() { return m_state; }
    FileDialog &SharedFileDialog() { return m_fileDialog; }
    QString AppPath() const { return m_appPath; }
    // Where the layout and phrase files were read at start-up.
    QString LayoutPath() const { return m_layoutPath; }
    QString PhrasePath() const { return m_phrasePath; }

    QMdiArea *MdiArea() const { return m_mdiArea; }
    listform *Palette() const { return m_palette; }
    picToolbar *Toolbar() const { return m_toolbar; }
    QMenuBar *FrameMenuBar() const { return m_frameMenuBar; }
    // The menu bar on screen now: the active document's or the frame's own.
    QMenuBar *ShownMenuBar() const;

    // The slot's window, created (or re-created for a reused slot) when it has none.
    frmNotePad *DocumentWindows(int slot);
    // The open documents in slot order.
    QList<frmNotePad *> OpenDocuments() const;
    // The frame's active document window, or nullptr.
    frmNotePad *ActiveDocument() const;
    // Shows a document window inside the frame and makes it the active one.
    void ShowDocument(frmNotePad *document);

    void NewDocument();
    void ShowDocumentButtons();
    void HideDocumentButtons();
    bool ToolbarVisible() const;
    // The Toolbar entry of the frame (window nullptr) or of a document window, just chosen.
    void ToggleToolbar(frmNotePad *window);
    // A recent-file entry chosen in the frame's menu (fromFrame) or in a document's.
    void OpenRecentFile(const QString &path, bool fromFrame);

    // Outer size of the frame, in twips.
    int OuterWidthTwips() const;
    int OuterHeightTwips() const;

    // Called by a document window as it really closes.
    void DocumentUnloaded(frmNotePad &document);
    // Called by the save routine once the document's text is in its file.
    void DocumentSaved(frmNotePad &document);

    bool ProgramEnded() const { return m_ended; }

    QMenu *mnuFile = nullptr;
    QMenu *mnuOptions = nullptr;
    QAction *mnuFileNew = nullptr;
    QAction *mnuFileOpen = nullptr;
    QAction *mnuFileExit = nullptr;
    QAction *mnuOptionsToolbar = nullptr;
    std::array<QAction *, 11> mnuRecentFile{};

signals:
    void programEnded();

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void createMenus();
    void connectToolbarButtons();
    Layout applyLayout();
    static void placeWindow(QWidget *window, const WindowPlace &place);
    void Form_Unload();
    void EndProgram();
    void mnuFileExit_Click();
    void updateMenuBar();

    Desktop &m_desktop;
    RunState m_state;
    FileDialog m_fileDialog;
    QString m_appPath;
    DataFile m_layoutFile;
    DataFile m_phraseFile;
    QString m_layoutPath;
    QString m_phrasePath;
    std::vector<QPointer<frmNotePad>> m_documentWindows; // index 0 unused, like the slots
    QMdiArea *m_mdiArea = nullptr;
    picToolbar *m_toolbar = nullptr;
    listform *m_palette = nullptr;
    QStackedWidget *m_menuArea = nullptr;
    QMenuBar *m_frameMenuBar = nullptr;
    RecoveryLink *m_recovery = nullptr;
    bool m_endAtOnce = false;
    bool m_ended = false;
};
