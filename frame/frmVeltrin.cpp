#include "frame/frmVeltrin.h"

#include "desktop/ApplicationIcon.h"
#include "desktop/Desktop.h"
#include "longwork/LongWork.h"
#include "fileaccess/FileNames.h"
#include "desktop/Fonts.h"
#include "desktop/Geometry.h"
#include "desktop/WindowPlacement.h"
#include "document/MakeDocument.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "frame/LayoutFile.h"
#include "frame/MenuArea.h"
#include "frame/PhraseFile.h"
#include "frame/listform.h"
#include "frame/picToolbar.h"
#include "options/OpenOptions.h"
#include "options/ViewOptions.h"
#include "statusbar/DocumentStatusBar.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QVBoxLayout>

frmVeltrin::frmVeltrin(Desktop &desktop)
    : QMainWindow(nullptr)
    , m_desktop(desktop)
    , m_appPath(desktop.ApplicationDirectory())
    , m_layoutFile(DataFolders::ForProgram(m_appPath), QStringLiteral("pset.txt"))
    , m_phraseFile(DataFolders::ForProgram(m_appPath), QStringLiteral("settei.txt"))
    , m_documentWindows(1)
{
    setObjectName(QStringLiteral("frmVeltrin"));
    setWindowTitle(QStringLiteral("Veltrin Korvi"));
    setFont(DesignFont());
    m_desktop.SetDialogParent(this);

    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_toolbar = new picToolbar(central);
    m_mdiArea = new QMdiArea(central);
    m_mdiArea->setObjectName(QStringLiteral("MdiArea"));
    m_mdiArea->setBackground(palette().brush(QPalette::Dark));
    column->addWidget(m_toolbar);
    column->addWidget(m_mdiArea, 1);
    setCentralWidget(central);

    // The choices first: the menus show them.
    m_viewOptions = new ViewOptions(this);
    m_openOptions = new OpenOptions(this);
    m_menuArea = new MenuArea(this);
    createMenus();
    setMenuWidget(m_menuArea);
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *) { updateMenuBar(); });

    connect(&m_recent, &RecentFiles::changed, this, &frmVeltrin::showRecentFiles);

    if (m_viewOptions->StatusBar())
        StatusBar()->setVisible(true);
    connect(m_viewOptions, &ViewOptions::StatusBarChanged, this, [this](bool on) {
        if (on || m_statusBar)
            StatusBar()->setVisible(on);
        applyViewOptionsToAll();
    });
    connect(m_viewOptions, &ViewOptions::MarksChanged, this, &frmVeltrin::applyViewOptionsToAll);
    m_state.OneWindowPerFile = m_viewOptions->LinuxWays();
    connect(m_viewOptions, &ViewOptions::LinuxWaysChanged, this, [this](bool on) {
        m_state.OneWindowPerFile = on;
        applyViewOptionsToAll();
        showChangedMarks();
    });
    connect(m_viewOptions, &ViewOptions::NewDocumentEncodingChanged, this, &frmVeltrin::applyViewOptionsToAll);
    connect(m_viewOptions, &ViewOptions::EditingAidsChanged, this, &frmVeltrin::applyViewOptionsToAll);
    connect(m_viewOptions, &ViewOptions::SearchChoiceChanged, this, &frmVeltrin::applySearchChoices);
    connect(m_viewOptions, &ViewOptions::WordWrapChanged, this, [this] {
        applyViewOptionsToAll();
        if (frmNotePad *document = ActiveDocument())
            document->Text1->ensureCursorVisible();
    });
    // Every menu shows the choice as it stands, wherever it was made.
    connect(m_openOptions, &OpenOptions::LargeFilesChanged, this, &frmVeltrin::showOptionChecks);

    m_palette = new listform(m_desktop);
    connect(m_palette, &listform::FocusLeft, this, &frmVeltrin::returnFromPalette);
    createPaletteKey();
    // Files dragged from a file manager open as documents.
    setAcceptDrops(true);
    resize(TwipsToPixelsX(12195), TwipsToPixelsY(8520));
    move(TwipsToPixelsX(45), TwipsToPixelsY(630));
}

frmVeltrin::~frmVeltrin()
{
    // Document windows go first: each takes its menu bar out of the menu area.
    for (auto &window : m_documentWindows)
        delete window.data();
    delete m_palette;
    m_desktop.SetDialogParent(nullptr);
}

void frmVeltrin::createMenus()
{
    m_frameMenuBar = new QMenuBar;
    m_frameMenuBar->setObjectName(QStringLiteral("frmVeltrinMenuBar"));
    m_frameMenuBar->setFont(DesignFont());

    mnuFile = m_frameMenuBar->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuFileNew = mnuFile->addAction(QStringLiteral("新規作成(&N)"));
    mnuFileNew->setObjectName(QStringLiteral("mnuFileNew"));
    mnuFileOpen = mnuFile->addAction(QStringLiteral("開く(&O)"));
    mnuFileOpen->setObjectName(QStringLiteral("mnuFileOpen"));
    mnuFileExit = mnuFile->addAction(QStringLiteral("終了(&X)"));
    mnuFileExit->setObjectName(QStringLiteral("mnuFileExit"));
    mnuFile->addSeparator()->setObjectName(QStringLiteral("mnuSeparator"));
    for (int i = 0; i < static_cast<int>(mnuRecentFile.size()); ++i) {
        // Out of the menu until shown (ShowRecentEntry).
        auto *entry = new QAction(i == 0 ? RecentFiles::NoEntryCaption() : QStringLiteral("RecentFile%1").arg(i), mnuFile);
        entry->setObjectName(QStringLiteral("mnuRecentFile(%1)").arg(i));
        entry->setVisible(false);
        mnuRecentFile[static_cast<size_t>(i)] = entry;
    }

    mnuOptions = m_frameMenuBar->addMenu(QStringLiteral("ｵﾌﾟｼｮﾝ(&O)"));
    mnuOptions->setObjectName(QStringLiteral("mnuOptions"));
    // The same choices as in a document's ｵﾌﾟｼｮﾝ menu, so they can be made with no document open.
    AddOptionEntries(*mnuOptions, OptionEntry::Place::First, m_optionEntries);
    AddOptionEntries(*mnuOptions, OptionEntry::Place::View, m_optionEntries);
    mnuNewEncoding = mnuOptions->addMenu(QStringLiteral("新しい文書の文字ｺｰﾄﾞ(&N)"));
    mnuNewEncoding->setObjectName(QStringLiteral("mnuNewEncoding"));
    auto *newEncodings = new QActionGroup(mnuNewEncoding);
    for (size_t i = 0; i < mnuNewEncodingChoice.size(); ++i) {
        QAction *choice = mnuNewEncoding->addAction(frmNotePad::NewEncodingCaption(i));
        choice->setObjectName(QStringLiteral("mnuNewEncodingChoice(%1)").arg(i));
        choice->setCheckable(true);
        newEncodings->addAction(choice);
        mnuNewEncodingChoice[i] = choice;
    }
    AddOptionEntries(*mnuOptions, OptionEntry::Place::Comforts, m_optionEntries);
    AddTabWidthMenu(*mnuOptions, mnuTabWidthChoice);
    AddOptionEntries(*mnuOptions, OptionEntry::Place::Last, m_optionEntries);
    mnuOptionsToolbar = m_optionEntries[OptionIndex(OptionChoice::Toolbar)];
    mnuOptionsWordWrap = m_optionEntries[OptionIndex(OptionChoice::WordWrap)];
    mnuOptionsStatusBar = m_optionEntries[OptionIndex(OptionChoice::StatusBar)];
    mnuOptionsLargeFiles = m_optionEntries[OptionIndex(OptionChoice::LargeFiles)];
    mnuOptionsMarks = m_optionEntries[OptionIndex(OptionChoice::Marks)];
    mnuOptionsPrintDialog = m_optionEntries[OptionIndex(OptionChoice::PrintDialog)];
    mnuOptionsPrintHeading = m_optionEntries[OptionIndex(OptionChoice::PrintHeading)];
    mnuOptionsLineNumbers = m_optionEntries[OptionIndex(OptionChoice::LineNumbers)];
    mnuOptionsCurrentLine = m_optionEntries[OptionIndex(OptionChoice::CurrentLine)];
    mnuOptionsAutoIndent = m_optionEntries[OptionIndex(OptionChoice::AutoIndent)];
    mnuOptionsLinuxWays = m_optionEntries[OptionIndex(OptionChoice::LinuxWays)];
    wireOptions(*mnuOptions, m_optionEntries, mnuNewEncodingChoice, mnuTabWidthChoice);
    showOptionChecks();

    m_menuArea->addWidget(m_frameMenuBar);
}

void frmVeltrin::createPaletteKey()
{
    m_paletteKey = new QAction(this);
    m_paletteKey->setObjectName(QStringLiteral("paletteKey"));
    m_paletteKey->setShortcut(QKeySequence(Qt::Key_F6));
    connect(m_paletteKey, &QAction::triggered, this, &frmVeltrin::FocusPalette);
    addAction(m_paletteKey);
}

void frmVeltrin::showChangedMarksSoon()
{
    // The flag is set or cleared around a change of the text (a load clears it just after
    // setting the text): read once the command is over, once however many keys came.
    if (m_marksDue || !m_viewOptions->LinuxWays())
        return;
    m_marksDue = true;
    QMetaObject::invokeMethod(this, &frmVeltrin::showChangedMarks, Qt::QueuedConnection);
}

void frmVeltrin::showChangedMarks()
{
    m_marksDue = false;
    for (frmNotePad *document : OpenDocuments()) {
        const int slot = document->Slot();
        document->SetChangedMark(m_state.Registry.IsValidSlot(slot) && m_state.Registry.DocumentStates(slot).Changed);
    }
    showFrameTitle();
}

void frmVeltrin::showFrameTitle()
{
    QString title = QStringLiteral("Veltrin Korvi");
    frmNotePad *active = ActiveDocument();
    if (m_viewOptions && m_viewOptions->LinuxWays() && active) {
        // The task bar names the document: its file's name, or 無題:N.
        const QString path = active->ShownTitle();
        const QString name = active->Doc().IsUntitled() ? path : QFileInfo(path).fileName();
        const int slot = active->Slot();
        const bool changed = m_state.Registry.IsValidSlot(slot) && m_state.Registry.DocumentStates(slot).Changed;
        title = (changed ? QStringLiteral("*") : QString()) + name + QStringLiteral(" - ") + title;
    }
    if (title != windowTitle())
        setWindowTitle(title);
}

void frmVeltrin::Form_Load(const QStringList &files)
{
    m_layoutPath = m_layoutFile.PathToRead();
    m_phrasePath = m_phraseFile.PathToRead();
    m_palette->show();
    const Layout layout = applyLayout();
    m_palette->LoadPhrases(PhrasePath());
    show();
    // The icon comes once the frame is on screen: every size of it is decoded and sent to the
    // window system for each window, which is the dearest step before the frame could appear.
    setWindowIcon(ApplicationIcon());
    m_palette->setWindowIcon(ApplicationIcon());
    // Message boxes and file dialogs take the application's icon.
    QApplication::setWindowIcon(ApplicationIcon());
    // The window frame's size is known only once shown: the outer size is what the file holds.
    placeWindow(this, layout.frame);
    // The program's folder, unless the user cannot write there: then the dialogs would start
    // where no file can be saved.
    QDir::setCurrent(WorkingFolderFor(m_appPath));

    // Files given at start take slot 1 and on; the untitled document comes only when none opens.
    bool opened = false;
    if (!files.isEmpty()) {
        // The recent-file menus are filled first: opening a file compares it with their
        // entries, and the design captions would let an entry already listed in twice.
        m_recent.Refresh();
        m_state.Registry.DocumentStates(1).Closed = kTrue;
        emit filesToOpen(files);
        opened = m_state.Registry.AnyDocumentOpen();
        if (!opened)
            m_state.Registry.DocumentStates(1).Closed = kFalse;
    }
    if (!opened) {
        // Slot 1 is open from the start; its window is made and shown now.
        DocumentSetup first = newDocumentSetup();
        first.slot = 1;
        first.title = QStringLiteral("無題");
        MakeDocument(*this, first);
    }
    m_recent.Refresh();
    m_state.Search.FindDirection = 1;
    applySearchChoices();
    emit started();
}

void frmVeltrin::placeWindow(QWidget *window, const WindowPlace &place)
{
    // Left, width and height are the outer ones; the top stays where it is.
    PlaceOuter(window, TwipsToPixelsX(place.left), TwipsToPixelsX(place.width), TwipsToPixelsY(place.height));
}

Layout frmVeltrin::applyLayout()
{
    // A missing or damaged layout file must not stop the editor: the design places stand in.
    const Layout layout = ReadLayoutFile(LayoutPath()).value_or(Layout::Design());
    placeWindow(this, layout.frame);
    placeWindow(m_palette, layout.palette);
    m_palette->SizeList(layout.palette.width, layout.palette.height);
    return layout;
}

int frmVeltrin::OuterWidthTwips() const
{
    return RoundHalfEven(PixelsToTwipsX(frameGeometry().width()));
}

int frmVeltrin::OuterHeightTwips() const
{
    return RoundHalfEven(PixelsToTwipsY(frameGeometry().height()));
}

frmNotePad *frmVeltrin::DocumentWindows(int slot)
{
    if (slot < 1 || slot > m_state.Registry.UpperBound())
        return nullptr;
    if (static_cast<int>(m_documentWindows.size()) <= slot)
        m_documentWindows.resize(static_cast<size_t>(slot) + 1);
    QPointer<frmNotePad> &window = m_documentWindows[static_cast<size_t>(slot)];
    if (!window) {
        frmNotePad *made = new frmNotePad(QSize(OuterWidthTwips(), OuterHeightTwips()), ScreenFonts());
        window = made;
        // The slot's flag follows the document.
        connect(&made->Doc(), &Document::ChangedSet, this, [this, made](bool changed) {
            if (m_state.Registry.IsValidSlot(made->Slot()))
                m_state.Registry.DocumentStates(made->Slot()).Changed = changed ? kTrue : kFalse;
        });
        connect(made, &frmNotePad::changed, this, &frmVeltrin::showChangedMarksSoon);
        connect(made, &QWidget::windowTitleChanged, this, [this, made] {
            if (made == ActiveDocument())
                showFrameTitle();
        });
        connect(made, &frmNotePad::unloaded, this, [this, made] { DocumentUnloaded(*made); });
        m_menuArea->addWidget(made->MenuBar());
        wireOptions(*made->mnuOptions, made->OptionActionList(), made->mnuNewEncodingChoice, made->mnuTabWidthChoice);
        applyViewOptions(*made);
        showOptionChecks();
        emit documentMade(made);
    }
    return window;
}

QList<frmNotePad *> frmVeltrin::OpenDocuments() const
{
    QList<frmNotePad *> open;
    for (int slot = 1; slot <= m_state.Registry.UpperBound(); ++slot) {
        if (!m_state.Registry.DocumentStates(slot).Closed && slot < static_cast<int>(m_documentWindows.size())
            && m_documentWindows[static_cast<size_t>(slot)])
            open << m_documentWindows[static_cast<size_t>(slot)].data();
    }
    return open;
}

frmNotePad *frmVeltrin::ActiveDocument() const
{
    // The current window stays current while another top-level window (the palette, a
    // dialog) has the focus.
    return qobject_cast<frmNotePad *>(m_mdiArea->currentSubWindow());
}

void frmVeltrin::ShowDocument(frmNotePad *document)
{
    if (document->mdiArea() != m_mdiArea)
        m_mdiArea->addSubWindow(document);
    document->move(0, 0);
    document->show();
    m_mdiArea->setActiveSubWindow(document);
    document->Text1->setFocus();
    updateMenuBar();
}

DocumentSetup frmVeltrin::newDocumentSetup() const
{
    // A Linux user's memo may be UTF-8 with LF breaks, once chosen.
    DocumentSetup setup;
    setup.encoding = m_viewOptions->NewDocumentEncoding();
    setup.typedBreak = setup.encoding == TextEncoding::Utf8 ? TextArea::LineBreak::Lf : TextArea::LineBreak::CrLf;
    return setup;
}

frmNotePad *frmVeltrin::NewDocument()
{
    frmNotePad &window = MakeDocument(*this, newDocumentSetup());
    ShowDocumentButtons();
    return &window;
}

void frmVeltrin::FocusPalette()
{
    if (m_palette->WasClosed())
        return;
    m_paletteCameFrom = ActiveDocument();
    m_palette->TakeFocus();
}

void frmVeltrin::returnFromPalette()
{
    // The document the focus came from, unless it has closed meanwhile.
    frmNotePad *document = m_paletteCameFrom;
    if (!document || !OpenDocuments().contains(document))
        document = ActiveDocument();
    m_paletteCameFrom = nullptr;
    activateWindow();
    if (!document)
        return;
    if (document->isMinimized())
        document->showNormal();
    m_mdiArea->setActiveSubWindow(document);
    document->Text1->setFocus(Qt::OtherFocusReason);
}

void frmVeltrin::ShowDocumentButtons()
{
    m_toolbar->SetDocumentButtonsVisible(true);
}

void frmVeltrin::HideDocumentButtons()
{
    m_toolbar->SetDocumentButtonsVisible(false);
}

bool frmVeltrin::ToolbarVisible() const
{
    return !m_toolbar->isHidden();
}

void frmVeltrin::DocumentUnloaded(frmNotePad &document)
{
    const int slot = document.Slot();
    if (m_state.Registry.IsValidSlot(slot)) {
        m_state.Registry.DocumentStates(slot).Closed = kTrue;
        // The window is on its way out; a reuse of the slot gets a fresh one.
        if (slot < static_cast<int>(m_documentWindows.size()) && m_documentWindows[static_cast<size_t>(slot)] == &document)
            m_documentWindows[static_cast<size_t>(slot)] = nullptr;
    }
    m_menuArea->removeWidget(document.MenuBar());
    emit documentClosed(slot);
    if (!m_state.Registry.AnyDocumentOpen()) {
        HideDocumentButtons();
        m_state.DocumentButtonsHidden = kTrue;
        m_recent.Refresh();
    }
    updateMenuBar();
}

void frmVeltrin::DocumentSaved(frmNotePad &document)
{
    if (m_viewOptions->LinuxWays())
        showChangedMarks();
    emit documentSaved(document.Slot());
    // The phrase file edited in a document window: the palette shows what was saved at once.
    const QString phrases = QFileInfo(PhrasePath()).canonicalFilePath();
    if (!phrases.isEmpty() && QFileInfo(document.Doc().FilePath()).canonicalFilePath() == phrases)
        m_palette->LoadPhrases(PhrasePath());
}

void frmVeltrin::showRecentFiles(const QStringList &entries)
{
    // Entries are only ever shown, never hidden: past the end of the list they keep what they
    // showed. A list longer than a menu fills what fits.
    const QList<QAction *> all(mnuRecentFile.begin(), mnuRecentFile.end());
    if (!entries.isEmpty())
        ShowRecentEntry(*mnuFile, all, 0);
    for (int i = 0; i < entries.size() && i < static_cast<int>(mnuRecentFile.size()); ++i) {
        SetRecentCaption(mnuRecentFile[static_cast<size_t>(i)], entries[i]);
        ShowRecentEntry(*mnuFile, all, i);
    }
    for (frmNotePad *document : OpenDocuments())
        document->ShowRecentFiles(entries);
}

QMenuBar *frmVeltrin::ShownMenuBar() const
{
    return qobject_cast<QMenuBar *>(m_menuArea->currentWidget());
}

void frmVeltrin::updateMenuBar()
{
    frmNotePad *active = ActiveDocument();
    if (active && m_menuArea->indexOf(active->MenuBar()) >= 0)
        m_menuArea->setCurrentWidget(active->MenuBar());
    else
        m_menuArea->setCurrentWidget(m_frameMenuBar);
    // A document's own F6 (ｳｨﾝﾄﾞｳ > 定型文へ移動) holds the key while its menu bar shows; two
    // owners of one key would make Qt run neither.
    if (m_paletteKey)
        m_paletteKey->setEnabled(ShownMenuBar() == m_frameMenuBar);
    if (m_statusBar)
        m_statusBar->Follow(active);
    showFrameTitle();
    emit activeDocumentChanged(active);
}

DocumentStatusBar *frmVeltrin::StatusBar()
{
    if (!m_statusBar) {
        m_statusBar = new DocumentStatusBar(this);
        m_statusBar->setVisible(false);
        setStatusBar(m_statusBar);
        m_statusBar->Follow(ActiveDocument());
    }
    return m_statusBar;
}

void frmVeltrin::closeEvent(QCloseEvent *event)
{
    if (m_endAtOnce) {
        event->accept();
        return;
    }
    // Every changed document is asked first; a Cancel anywhere keeps everything open.
    const QList<frmNotePad *> documents = OpenDocuments();
    for (frmNotePad *document : documents) {
        if (document->Form_QueryUnload()) {
            event->ignore();
            return;
        }
    }
    for (frmNotePad *document : documents)
        document->CloseWithoutAsking();
    event->accept();
    Form_Unload();
}

void frmVeltrin::Form_Unload()
{
    Layout layout;
    auto placeOf = [](const QWidget *window) {
        const QRect outer = window->frameGeometry();
        return WindowPlace{RoundToInt16(PixelsToTwipsX(outer.left())), RoundToInt16(PixelsToTwipsX(outer.width())),
                           RoundToInt16(PixelsToTwipsY(outer.height()))};
    };
    layout.frame = placeOf(this);
    if (m_palette->WasClosed()) {
        // A closed palette comes back at its design place for the record.
        layout.palette = Layout::Design().palette;
    } else {
        layout.palette = placeOf(m_palette);
    }
    if (const auto failure = m_layoutFile.Write(FormatLayout(layout)))
        m_desktop.MessageBox(*failure, MsgStyle::Warning);
    EndProgram();
}

namespace {

// The local files a drag from a file manager carries, in its order, each with why it cannot be
// opened when its name does not survive the turn into text (empty otherwise).
QList<QPair<QString, QString>> draggedFiles(const QMimeData *data)
{
    QList<QPair<QString, QString>> files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl &url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        // The name's bytes as the drag gave them, percent-encoded.
        const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        const std::optional<QString> unusable = UnusableFileName(bytes);
        files.append({unusable ? QString() : QFileInfo(url.toLocalFile()).absoluteFilePath(), unusable.value_or(QString())});
    }
    return files;
}

} // namespace

void frmVeltrin::dragEnterEvent(QDragEnterEvent *event)
{
    if (!draggedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void frmVeltrin::dropEvent(QDropEvent *event)
{
    const QList<QPair<QString, QString>> files = draggedFiles(event->mimeData());
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    // Opened once the drop is over: a message box must not keep the file manager waiting.
    QMetaObject::invokeMethod(
        this,
        [this, files] {
            // In the order dropped: a refused name is told where it comes.
            for (const auto &[path, unusable] : files) {
                if (unusable.isEmpty())
                    OpenFiles({path});
                else
                    m_desktop.MessageBox(unusable, MsgStyle::Warning);
            }
        },
        Qt::QueuedConnection);
}

void frmVeltrin::OpenFiles(const QStringList &files)
{
    emit filesToOpen(files);
}

void frmVeltrin::BringToFront()
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void frmVeltrin::mnuFileExit_Click()
{
    m_endAtOnce = true;
    close();
    EndProgram();
}

void frmVeltrin::EndProgram()
{
    if (m_ended)
        return;
    m_ended = true;
    // A read still waiting (a stalled mount) is left behind: nothing of it is opened.
    m_desktop.Work().CancelAll();
    m_palette->hide();
    hide();
    emit programEnded();
    QCoreApplication::quit();
}
