#include "frame/frmVeltrin.h"

#include "desktop/ApplicationIcon.h"
#include "desktop/Desktop.h"
#include "desktop/LongWork.h"
#include "fileaccess/FileNames.h"
#include "desktop/Fonts.h"
#include "desktop/Geometry.h"
#include "desktop/WindowPlacement.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "frame/LayoutFile.h"
#include "frame/MenuArea.h"
#include "frame/PhraseFile.h"
#include "frame/RecoveryLink.h"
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

    m_menuArea = new MenuArea(this);
    createMenus();
    setMenuWidget(m_menuArea);
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *) { updateMenuBar(); });

    connect(&m_recent, &RecentFiles::changed, this, &frmVeltrin::showRecentFiles);

    m_viewOptions = new ViewOptions(this);
    if (m_viewOptions->StatusBar())
        StatusBar()->setVisible(true);
    connect(m_viewOptions, &ViewOptions::StatusBarChanged, this, [this](bool on) {
        if (on || m_statusBar)
            StatusBar()->setVisible(on);
        for (const QPointer<frmNotePad> &document : m_documentWindows) {
            if (document)
                applyViewOptions(*document);
        }
    });
    connect(m_viewOptions, &ViewOptions::MarksChanged, this, [this](bool) {
        for (const QPointer<frmNotePad> &document : m_documentWindows) {
            if (document)
                applyViewOptions(*document);
        }
        mnuOptionsMarks->setChecked(m_viewOptions->Marks());
    });
    connect(m_viewOptions, &ViewOptions::LinuxWaysChanged, this, &frmVeltrin::applyLinuxWays);
    connect(m_viewOptions, &ViewOptions::NewDocumentEncodingChanged, this, [this](TextEncoding) {
        for (const QPointer<frmNotePad> &document : m_documentWindows) {
            if (document)
                applyViewOptions(*document);
        }
    });
    connect(m_viewOptions, &ViewOptions::WordWrapChanged, this, [this](bool) {
        for (const QPointer<frmNotePad> &document : m_documentWindows) {
            if (document)
                applyViewOptions(*document);
        }
        if (frmNotePad *document = ActiveDocument())
            document->Text1->ensureCursorVisible();
    });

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
    mnuFileNew = mnuFile->addAction(QStringLiteral("新規作成(&N)"), this, &frmVeltrin::NewDocument);
    mnuFileNew->setObjectName(QStringLiteral("mnuFileNew"));
    mnuFileOpen = mnuFile->addAction(QStringLiteral("開く(&O)"));
    mnuFileOpen->setObjectName(QStringLiteral("mnuFileOpen"));
    mnuFileExit = mnuFile->addAction(QStringLiteral("終了(&X)"), this, &frmVeltrin::mnuFileExit_Click);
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
    connect(mnuOptions, &QMenu::aboutToShow, this, [this] {
        mnuOptionsToolbar->setChecked(ToolbarVisible());
        mnuOptionsWordWrap->setChecked(m_viewOptions->WordWrap());
        mnuOptionsStatusBar->setChecked(m_viewOptions->StatusBar());
        mnuOptionsMarks->setChecked(m_viewOptions->Marks());
        for (size_t i = 0; i < mnuNewEncodingChoice.size(); ++i)
            mnuNewEncodingChoice[i]->setChecked(ViewOptions::kNewDocumentEncodings[i] == m_viewOptions->NewDocumentEncoding());
    });
    mnuOptionsToolbar = mnuOptions->addAction(QStringLiteral("ﾂｰﾙﾊﾞｰ表示(&T)"), this, [this] { ToggleToolbar(nullptr); });
    mnuOptionsToolbar->setObjectName(QStringLiteral("mnuOptionsToolbar"));
    mnuOptionsToolbar->setCheckable(true);
    // The view options exist by the time the menu is used.
    mnuOptionsWordWrap = mnuOptions->addAction(QStringLiteral("右端で折り返す(&R)"));
    mnuOptionsWordWrap->setObjectName(QStringLiteral("mnuOptionsWordWrap"));
    mnuOptionsWordWrap->setCheckable(true);
    connect(mnuOptionsWordWrap, &QAction::triggered, this, [this](bool on) { m_viewOptions->SetWordWrap(on); });
    mnuOptionsStatusBar = mnuOptions->addAction(QStringLiteral("ｽﾃｰﾀｽﾊﾞｰ(&S)"));
    mnuOptionsStatusBar->setObjectName(QStringLiteral("mnuOptionsStatusBar"));
    mnuOptionsStatusBar->setCheckable(true);
    connect(mnuOptionsStatusBar, &QAction::triggered, this, [this](bool on) { m_viewOptions->SetStatusBar(on); });
    createOpenOptionEntry();
    mnuOptionsMarks = mnuOptions->addAction(QStringLiteral("記号を表示(&M)"));
    mnuOptionsMarks->setObjectName(QStringLiteral("mnuOptionsMarks"));
    mnuOptionsMarks->setCheckable(true);
    connect(mnuOptionsMarks, &QAction::triggered, this, [this](bool on) { m_viewOptions->SetMarks(on); });
    mnuNewEncoding = mnuOptions->addMenu(QStringLiteral("新しい文書の文字ｺｰﾄﾞ(&N)"));
    mnuNewEncoding->setObjectName(QStringLiteral("mnuNewEncoding"));
    auto *newEncodings = new QActionGroup(mnuNewEncoding);
    for (size_t i = 0; i < mnuNewEncodingChoice.size(); ++i) {
        QAction *choice = mnuNewEncoding->addAction(frmNotePad::NewEncodingCaption(i));
        choice->setObjectName(QStringLiteral("mnuNewEncodingChoice(%1)").arg(i));
        choice->setCheckable(true);
        newEncodings->addAction(choice);
        const TextEncoding encoding = ViewOptions::kNewDocumentEncodings[i];
        connect(choice, &QAction::triggered, this, [this, encoding] { m_viewOptions->SetNewDocumentEncoding(encoding); });
        mnuNewEncodingChoice[i] = choice;
    }
    createLinuxWaysEntry();

    m_menuArea->addWidget(m_frameMenuBar);
}

void frmVeltrin::createOpenOptionEntry()
{
    m_openOptions = new OpenOptions(this);
    mnuOptionsLargeFiles = mnuOptions->addAction(QStringLiteral("大きなﾌｧｲﾙも開く(&B)"));
    mnuOptionsLargeFiles->setObjectName(QStringLiteral("mnuOptionsLargeFiles"));
    mnuOptionsLargeFiles->setCheckable(true);
    mnuOptionsLargeFiles->setChecked(m_openOptions->LargeFiles());
    connect(mnuOptionsLargeFiles, &QAction::triggered, m_openOptions, &OpenOptions::SetLargeFiles);
    // Every menu shows the choice as it stands, wherever it was made.
    connect(m_openOptions, &OpenOptions::LargeFilesChanged, this, [this](bool on) {
        mnuOptionsLargeFiles->setChecked(on);
        for (const QPointer<frmNotePad> &document : m_documentWindows) {
            if (document)
                showOpenOptions(*document);
        }
    });
}

void frmVeltrin::showOpenOptions(frmNotePad &document)
{
    document.mnuOptionsLargeFiles->setChecked(m_openOptions->LargeFiles());
}

void frmVeltrin::createPaletteKey()
{
    m_paletteKey = new QAction(this);
    m_paletteKey->setObjectName(QStringLiteral("paletteKey"));
    m_paletteKey->setShortcut(QKeySequence(Qt::Key_F6));
    connect(m_paletteKey, &QAction::triggered, this, &frmVeltrin::FocusPalette);
    addAction(m_paletteKey);
}

void frmVeltrin::createLinuxWaysEntry()
{
    mnuOptionsLinuxWays = mnuOptions->addAction(QStringLiteral("Linux の操作と表示(&L)"));
    mnuOptionsLinuxWays->setObjectName(QStringLiteral("mnuOptionsLinuxWays"));
    mnuOptionsLinuxWays->setCheckable(true);
    connect(mnuOptionsLinuxWays, &QAction::triggered, this, [this](bool on) { m_viewOptions->SetLinuxWays(on); });
    connect(mnuOptions, &QMenu::aboutToShow, this, [this] { mnuOptionsLinuxWays->setChecked(m_viewOptions->LinuxWays()); });
}

void frmVeltrin::applyLinuxWays()
{
    for (const QPointer<frmNotePad> &document : m_documentWindows) {
        if (document)
            applyViewOptions(*document);
    }
    showChangedMarks();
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
        const QString name = active->IsUntitled() ? path : QFileInfo(path).fileName();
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
    m_palette->SetPhrases(ReadPhraseFile(PhrasePath()));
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
        frmNotePad *first = DocumentWindows(1);
        first->SetTag(QStringLiteral("1"));
        startNewDocument(*first);
        ShowDocument(first);
        m_state.Registry.DocumentStates(1).Changed = kFalse;
    }
    m_recent.Refresh();
    m_state.Search.FindDirection = 1;
    if (m_recovery)
        m_recovery->OfferLeftCopies();
}

void frmVeltrin::UseRecovery(RecoveryKeeper &keeper)
{
    m_recovery = new RecoveryLink(*this, keeper);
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
        connect(made, &frmNotePad::changed, this, [this, made] {
            if (m_state.Registry.IsValidSlot(made->Slot()))
                m_state.Registry.DocumentStates(made->Slot()).Changed = kTrue;
            showChangedMarksSoon();
        });
        connect(made, &QWidget::windowTitleChanged, this, [this, made] {
            if (made == ActiveDocument())
                showFrameTitle();
        });
        connect(made->mnuOptionsLinuxWays, &QAction::triggered, m_viewOptions, &ViewOptions::SetLinuxWays);
        connect(made, &frmNotePad::unloaded, this, [this, made] { DocumentUnloaded(*made); });
        m_menuArea->addWidget(made->MenuBar());
        applyViewOptions(*made);
        showOpenOptions(*made);
        connect(made->mnuOptionsLargeFiles, &QAction::triggered, m_openOptions, &OpenOptions::SetLargeFiles);
        connect(made->mnuOptionsWordWrap, &QAction::triggered, m_viewOptions, &ViewOptions::SetWordWrap);
        connect(made->mnuOptionsStatusBar, &QAction::triggered, m_viewOptions, &ViewOptions::SetStatusBar);
        connect(made->mnuOptionsMarks, &QAction::triggered, m_viewOptions, &ViewOptions::SetMarks);
        for (size_t i = 0; i < made->mnuNewEncodingChoice.size(); ++i) {
            const TextEncoding encoding = ViewOptions::kNewDocumentEncodings[i];
            connect(made->mnuNewEncodingChoice[i], &QAction::triggered, m_viewOptions,
                    [this, encoding] { m_viewOptions->SetNewDocumentEncoding(encoding); });
        }
        if (m_recovery)
            m_recovery->Watch(made);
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

void frmVeltrin::startNewDocument(frmNotePad &document)
{
    // A Linux user's memo may be UTF-8 with LF breaks, once chosen.
    const TextEncoding encoding = m_viewOptions->NewDocumentEncoding();
    document.SetEncoding(encoding);
    document.Text1->SetTypedBreak(encoding == TextEncoding::Utf8 ? TextArea::LineBreak::Lf : TextArea::LineBreak::CrLf);
}

void frmVeltrin::NewDocument()
{
    const int slot = m_state.Registry.AllocateDocumentSlot();
    frmNotePad *window = DocumentWindows(slot);
    window->SetTag(QString::number(slot));
    window->SetTitle(QStringLiteral("無題:") + QString::number(slot));
    startNewDocument(*window);
    m_state.Registry.DocumentStates(slot).Changed = kFalse;
    ShowDocument(window);
    ShowDocumentButtons();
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

void frmVeltrin::ToggleToolbar(frmNotePad *window)
{
    // A checkable entry has inverted its own check mark by the time it is chosen.
    const QAction *entry = window ? window->mnuOptionsToolbar : mnuOptionsToolbar;
    if (window)
        mnuOptionsToolbar->setChecked(entry->isChecked());
    m_toolbar->setVisible(entry->isChecked());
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
    if (m_recovery)
        m_recovery->DocumentClean(slot);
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
    if (m_recovery)
        m_recovery->DocumentClean(document.Slot());
    // The phrase file edited in a document window: the palette shows what was saved at once.
    const QString phrases = QFileInfo(PhrasePath()).canonicalFilePath();
    if (!phrases.isEmpty() && QFileInfo(document.FilePath()).canonicalFilePath() == phrases)
        m_palette->SetPhrases(ReadPhraseFile(PhrasePath()));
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

void frmVeltrin::applyViewOptions(frmNotePad &document)
{
    document.Text1->SetWordWrap(m_viewOptions->WordWrap());
    document.mnuOptionsWordWrap->setChecked(m_viewOptions->WordWrap());
    document.mnuOptionsStatusBar->setChecked(m_viewOptions->StatusBar());
    document.Text1->SetShowMarks(m_viewOptions->Marks());
    document.mnuOptionsMarks->setChecked(m_viewOptions->Marks());
    if (document.LinuxWays() != m_viewOptions->LinuxWays())
        document.SetLinuxWays(m_viewOptions->LinuxWays());
    for (size_t i = 0; i < document.mnuNewEncodingChoice.size(); ++i)
        document.mnuNewEncodingChoice[i]->setChecked(ViewOptions::kNewDocumentEncodings[i] == m_viewOptions->NewDocumentEncoding());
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
    if (m_recovery)
        m_recovery->End();
    m_palette->hide();
    hide();
    emit programEnded();
    QCoreApplication::quit();
}
