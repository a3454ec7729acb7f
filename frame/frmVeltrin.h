#pragma once

#include "desktop/Desktop.h"
#include "document/Editor.h"
#include "document/MakeDocument.h"
#include "document/OptionEntries.h"
#include "frame/DataFiles.h"
#include "frame/LayoutFile.h"
#include "recent/RecentFiles.h"
#include "state/RunState.h"

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <vector>

class frmNotePad;
class DocumentStatusBar;
class listform;
class ViewOptions;
class OpenOptions;
class picToolbar;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMenuBar;
class QStackedWidget;

// The frame: container of the document windows, owner of the toolbar strip, the shared file
// dialog and the phrase palette, and the place where start-up and shut-down happen. It is what
// the commands act on, but it calls none of them: the wiring connects its menu, its toolbar
// and every document window it makes to them.
class frmVeltrin : public QMainWindow, public Editor {
    Q_OBJECT
public:
    explicit frmVeltrin(Desktop &desktop);
    ~frmVeltrin() override;

    // The start-up sequence: layout, palette, phrases, the frame and the first document. Files
    // named on the command line are handed to filesToOpen, to open in order as the Open command
    // would open them, in place of the first untitled document; it comes as usual when none of
    // them opens.
    void Form_Load(const QStringList &files = QStringList());
    // Files handed over after start-up (by a later start of the program, or dropped), opened in
    // order as the command line's are.
    void OpenFiles(const QStringList &files);
    // Brings the frame to the front of the desktop, out of a minimised state.
    void BringToFront();

    Desktop &Services() const override { return m_desktop; }
    RunState &State() override { return m_state; }
    FileDialog &SharedFileDialog() override { return m_fileDialog; }
    RecentFiles &Recent() override { return m_recent; }
    QString AppPath() const { return m_appPath; }
    // Where the layout and phrase files were read at start-up.
    QString LayoutPath() const { return m_layoutPath; }
    QString PhrasePath() const { return m_phrasePath; }

    QMdiArea *MdiArea() const override { return m_mdiArea; }
    listform *Palette() const { return m_palette; }
    picToolbar *Toolbar() const { return m_toolbar; }
    QMenuBar *FrameMenuBar() const { return m_frameMenuBar; }
    // The menu bar on screen now: the active document's or the frame's own.
    QMenuBar *ShownMenuBar() const;

    // The slot's window, created (or re-created for a reused slot) when it has none.
    frmNotePad *DocumentWindows(int slot) override;
    // The open documents in slot order.
    QList<frmNotePad *> OpenDocuments() const override;
    // The frame's active document window, or nullptr.
    frmNotePad *ActiveDocument() const override;
    // Shows a document window inside the frame and makes it the active one.
    void ShowDocument(frmNotePad *document) override;

    // A new untitled document in the lowest free slot, in the encoding chosen for new documents.
    frmNotePad *NewDocument() override;
    // Moves the keyboard focus from the active document to the phrase palette; F6, Escape or
    // Enter there brings it back to that document.
    void FocusPalette();
    void ShowDocumentButtons() override;
    void HideDocumentButtons();
    bool ToolbarVisible() const;
    // Shows the toolbar when hidden, hides it when shown.
    void ToggleToolbar();
    // What an on/off entry of ｵﾌﾟｼｮﾝ holds now, and choosing it, from whichever menu bar.
    bool OptionChecked(OptionChoice choice) const;
    void ChooseOption(OptionChoice choice, bool on);

    // Outer size of the frame, in twips.
    int OuterWidthTwips() const;
    int OuterHeightTwips() const;

    // A document window has really closed.
    void DocumentUnloaded(frmNotePad &document);
    // Called by the save routine once the document's text is in its file.
    void DocumentSaved(frmNotePad &document) override;

    bool ProgramEnded() const { return m_ended; }
    // The frame's own Exit: ends at once, asking nothing.
    void mnuFileExit_Click();

    // Word wrap and the status bar, for every document, as the user chose them.
    ViewOptions &Options() const { return *m_viewOptions; }
    // Made when first needed: most users never switch it on, and a start should not pay for it.
    DocumentStatusBar *StatusBar();
    // Whether the Open command loads large files too, as the user chose it.
    OpenOptions &OpenChoices() const { return *m_openOptions; }

    QMenu *mnuFile = nullptr;
    QMenu *mnuOptions = nullptr;
    QAction *mnuFileNew = nullptr;
    QAction *mnuFileOpen = nullptr;
    QAction *mnuFileExit = nullptr;
    QAction *mnuOptionsToolbar = nullptr;
    // The same choices as in a document's ｵﾌﾟｼｮﾝ menu, so they can be made with no document open.
    QAction *mnuOptionsWordWrap = nullptr;
    QAction *mnuOptionsStatusBar = nullptr;
    QAction *mnuOptionsLargeFiles = nullptr;
    QAction *mnuOptionsMarks = nullptr;
    QAction *mnuOptionsPrintDialog = nullptr;
    QAction *mnuOptionsPrintHeading = nullptr;
    QAction *mnuOptionsLineNumbers = nullptr;
    QAction *mnuOptionsCurrentLine = nullptr;
    QAction *mnuOptionsAutoIndent = nullptr;
    QAction *mnuOptionsLinuxWays = nullptr;
    TabWidthActions mnuTabWidthChoice{};
    QMenu *mnuNewEncoding = nullptr;
    std::array<QAction *, 2> mnuNewEncodingChoice{};
    std::array<QAction *, 11> mnuRecentFile{};

signals:
    void programEnded();
    // Form_Load is over: the frame and its first documents are on screen.
    void started();
    // The document in slot has closed, or its text is in its file now.
    void documentClosed(int slot);
    void documentSaved(int slot);
    // A document window was just made; it is not shown yet.
    void documentMade(frmNotePad *document);
    // Another document window (or none) is the active one.
    void activeDocumentChanged(frmNotePad *document);
    // Files to open as the Open command opens a chosen file, in order: named at start-up or
    // dropped on the frame.
    void filesToOpen(const QStringList &paths);

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void createMenus();
    void showRecentFiles(const QStringList &entries);
    Layout applyLayout();
    static void placeWindow(QWidget *window, const WindowPlace &place);
    void Form_Unload();
    void EndProgram();
    void updateMenuBar();
    // A new document in the encoding the user chose for new documents.
    DocumentSetup newDocumentSetup() const;
    // The view choices on one document, or on every one (with the menus' check marks).
    void applyViewOptions(frmNotePad &document);
    void applyViewOptionsToAll();
    // A menu bar's ｵﾌﾟｼｮﾝ entries act on the choices, and show them as they stand when it opens.
    void wireOptions(QMenu &menu, const OptionActions &entries, const std::array<QAction *, 2> &newEncodings,
                     const TabWidthActions &tabWidths);
    // Every menu bar's check marks as the choices stand.
    void showOptionChecks();
    // The 検索 menu's choices, as kept, into the run's search settings.
    void applySearchChoices();
    void createPaletteKey();
    // With the Linux ways: each document's "*" from its Changed flag, and the frame's title.
    void showChangedMarks();
    void showChangedMarksSoon();
    void showFrameTitle();
    void returnFromPalette();

    Desktop &m_desktop;
    RunState m_state;
    FileDialog m_fileDialog;
    RecentFiles m_recent;
    QString m_appPath;
    DataFile m_layoutFile;
    DataFile m_phraseFile;
    QString m_layoutPath;
    QString m_phrasePath;
    std::vector<QPointer<frmNotePad>> m_documentWindows; // index 0 unused, like the slots
    QMdiArea *m_mdiArea = nullptr;
    picToolbar *m_toolbar = nullptr;
    listform *m_palette = nullptr;
    QPointer<frmNotePad> m_paletteCameFrom;
    QStackedWidget *m_menuArea = nullptr;
    QMenuBar *m_frameMenuBar = nullptr;
    ViewOptions *m_viewOptions = nullptr;
    OpenOptions *m_openOptions = nullptr;
    // F6 while the frame's own menu bar shows, which has no ｳｨﾝﾄﾞｳ menu to hold it.
    QAction *m_paletteKey = nullptr;
    // The frame's own ｵﾌﾟｼｮﾝ entries, one per row of kOptionEntries.
    OptionActions m_optionEntries{};
    DocumentStatusBar *m_statusBar = nullptr;
    bool m_endAtOnce = false;
    bool m_marksDue = false;
    bool m_ended = false;
};
