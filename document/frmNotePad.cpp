#include "document/frmNotePad.h"

#include "desktop/ApplicationIcon.h"
#include "desktop/Fonts.h"
#include "desktop/Geometry.h"
#include "document/OptionEntries.h"
#include "document/TextArea.h"
#include "recent/RecentFiles.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QWheelEvent>
#include <algorithm>

frmNotePad::frmNotePad(const QSize &frameOuterTwips, const QStringList &fontNames)
    : QMdiSubWindow(nullptr)
{
    setObjectName(QStringLiteral("frmNotePad"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(ApplicationIcon());
    // Before the text area is made: it lays out its empty document at once, in the font it
    // inherits, and the toolkit's default face would be loaded for that alone.
    setFont(DesignFont());

    // Not a child: it must outlive the text box that shows it (see the destructor).
    m_document = new Document;
    Text1 = new TextArea(m_document->Model(), m_document->TextDocument(), this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setFont(DesignFont());
    // The selection stays visible while the box does not have the focus.
    QPalette palette = Text1->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, palette.color(QPalette::Active, QPalette::HighlightedText));
    Text1->setPalette(palette);
    setWidget(Text1); // the text area fills the client area and follows its size
    connect(m_document, &Document::TitleChanged, this, &frmNotePad::showTitle);
    connect(m_document, &Document::FilePathChanged, this, &frmNotePad::showTitle);
    connect(m_document, &Document::EncodingChanged, this, &frmNotePad::EncodingChanged);
    showTitle();
    // Ctrl+wheel zooms, where the text box would scroll by pages.
    Text1->viewport()->installEventFilter(this);

    createMenus();
    connect(Text1, &TextArea::Change, this, &frmNotePad::Text1_Change);
    connect(Text1, &TextArea::DoubleClicked, this, &frmNotePad::Text1_DblClick);
    Form_Load(frameOuterTwips, fontNames);
}

frmNotePad::~frmNotePad()
{
    // The menu bar lives in the frame's menu area, not in this window.
    delete m_menuBar;
    // The text box first: it shows the document's text to the end.
    delete Text1;
    Text1 = nullptr;
    delete m_document;
}

QString frmNotePad::Title() const { return m_document->Title(); }
void frmNotePad::SetTitle(const QString &title) { m_document->SetTitle(title); }
bool frmNotePad::IsUntitled() const { return m_document->IsUntitled(); }
QString frmNotePad::FilePath() const { return m_document->FilePath(); }
void frmNotePad::SetFilePath(const QString &path) { m_document->SetFilePath(path); }
TextEncoding frmNotePad::Encoding() const { return m_document->Encoding(); }
void frmNotePad::SetEncoding(TextEncoding encoding) { m_document->SetEncoding(encoding); }
std::optional<FileStamp> frmNotePad::DiskStamp() const { return m_document->DiskStamp(); }
void frmNotePad::SetDiskStamp(const std::optional<FileStamp> &stamp) { m_document->SetDiskStamp(stamp); }
bool frmNotePad::HasUnreadableBytes() const { return m_document->HasUnreadableBytes(); }
void frmNotePad::SetUnreadableBytes(bool unreadable) { m_document->SetUnreadableBytes(unreadable); }

QString frmNotePad::ShownTitle() const
{
    if (!m_linuxWays || m_document->IsUntitled() || m_document->FilePath().isEmpty())
        return m_document->Title();
    return m_document->FilePath();
}

void frmNotePad::SetChangedMark(bool changed)
{
    if (changed == m_changedMark)
        return;
    m_changedMark = changed;
    showTitle();
}

void frmNotePad::showTitle()
{
    const QString shown = ShownTitle();
    setWindowTitle(m_linuxWays && m_changedMark ? QStringLiteral("*") + shown : shown);
    // A screen reader names the text by its document.
    Text1->setAccessibleName(shown);
}

namespace {

// The keys only the Linux ways use; the others (Ctrl+A, Ctrl+W) are the design's as well.
QList<QKeySequence> linuxOnlyKeys()
{
    return {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), QKeySequence(Qt::CTRL | Qt::Key_Minus),
            QKeySequence(Qt::CTRL | Qt::Key_Plus)};
}

} // namespace

void frmNotePad::SetLinuxWays(bool on)
{
    m_linuxWays = on;
    mnuOptionsLinuxWays->setChecked(on);
    if (on) {
        mnuFileSaveAs->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
        mnuEditSelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
        mnuFileClose->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
        zup->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_U), QKeySequence(Qt::CTRL | Qt::Key_Plus)});
        zwide->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
        // "(W)" beside Ctrl+- would name a key that no longer zooms: the letters become the
        // entries' access keys instead.
        zup->setText(QStringLiteral("ｽﾞｰﾑｱｯﾌﾟ(&U)"));
        zwide->setText(QStringLiteral("ｽﾞｰﾑﾜｲﾄﾞ(&W)"));
    } else {
        mnuFileSaveAs->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
        mnuEditSelectAll->setShortcut(QKeySequence());
        mnuFileClose->setShortcut(QKeySequence());
        zup->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_U)});
        zwide->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
        zup->setText(QStringLiteral("ｽﾞｰﾑｱｯﾌﾟ(U)"));
        zwide->setText(QStringLiteral("ｽﾞｰﾑﾜｲﾄﾞ(W)"));
    }
    reserveMenuKeys();
    showTitle();
}

void frmNotePad::reserveMenuKeys()
{
    // The menu's shortcuts, and the window's own (Ctrl+F4), win over the text box's own use of
    // the same keys (Ctrl+A, Delete).
    QList<QKeySequence> keys;
    for (const QAction *action : m_menuBar->findChildren<QAction *>())
        keys << action->shortcuts();
    for (const QAction *action : actions())
        keys << action->shortcuts();
    Text1->setReservedShortcuts(keys);
}

bool frmNotePad::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: the window also watches the text box itself (as its widget), and sees its
    // last events while the box is taken apart, when it can no longer be asked for its viewport.
    if (event->type() == QEvent::Wheel && watched == Text1->viewport()) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            const int turn = wheel->angleDelta().y();
            // A turn the other way starts afresh.
            if ((turn > 0) != (m_zoomWheel > 0))
                m_zoomWheel = 0;
            m_zoomWheel += turn;
            // One notch (120) is one step, as a key press is.
            for (; m_zoomWheel >= 120; m_zoomWheel -= 120)
                zup->trigger();
            for (; m_zoomWheel <= -120; m_zoomWheel += 120)
                zwide->trigger();
            wheel->accept();
            return true;
        }
    }
    return QMdiSubWindow::eventFilter(watched, event);
}

void frmNotePad::createMenus()
{
    m_menuBar = new QMenuBar;
    m_menuBar->setObjectName(QStringLiteral("frmNotePadMenuBar"));
    m_menuBar->setFont(DesignFont());

    auto add = [](QMenu *menu, const char *name, const QString &caption, const QKeySequence &key = QKeySequence()) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty())
            action->setShortcut(key);
        return action;
    };

    mnuFile = m_menuBar->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuFileNew = add(mnuFile, "mnuFileNew", QStringLiteral("新規作成(&N)"), QKeySequence(Qt::CTRL | Qt::Key_N));
    mnuFileOpen = add(mnuFile, "mnuFileOpen", QStringLiteral("開く(&O)..."), QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuFileClose = add(mnuFile, "mnuFileClose", QStringLiteral("閉じる"));
    connect(mnuFileClose, &QAction::triggered, this, [this] { close(); });
    mnuFileSave = add(mnuFile, "mnuFileSave", QStringLiteral("上書き保存(&S)"), QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuFileSaveAs = add(mnuFile, "mnuFileSaveAs", QStringLiteral("名前を付けて保存(&A)..."), QKeySequence(Qt::CTRL | Qt::Key_A));
    pri = add(mnuFile, "pri", QStringLiteral("印刷"), QKeySequence(Qt::CTRL | Qt::Key_P));
    mnuFilePreview = add(mnuFile, "mnuFilePreview", QStringLiteral("印刷ﾌﾟﾚﾋﾞｭｰ(&V)..."));
    mnuFile->addSeparator()->setObjectName(QStringLiteral("mnuFSep"));
    mnuFileExit = add(mnuFile, "mnuFileExit", QStringLiteral("終了(&X)"));
    for (int i = 0; i < static_cast<int>(mnuRecentFile.size()); ++i) {
        // The first entry is the line above the recent files; a separator with a caption would
        // show the caption in some styles.
        // Out of the menu until shown (ShowRecentEntry).
        auto *entry = new QAction(i == 0 ? QString() : QStringLiteral("RecentFile%1").arg(i), mnuFile);
        entry->setObjectName(QStringLiteral("mnuRecentFile(%1)").arg(i));
        entry->setSeparator(i == 0);
        entry->setVisible(false);
        if (i > 0)
            connect(entry, &QAction::triggered, this, [this, i] { mnuRecentFile_Click(i); });
        mnuRecentFile[static_cast<size_t>(i)] = entry;
    }

    mnuEdit = m_menuBar->addMenu(QStringLiteral("編集(&E)"));
    mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
    mnuEditCut = add(mnuEdit, "mnuEditCut", QStringLiteral("切り取り(&x)"), QKeySequence(Qt::CTRL | Qt::Key_X));
    mnuEditCopy = add(mnuEdit, "mnuEditCopy", QStringLiteral("ｺﾋﾟｰ(&C)"), QKeySequence(Qt::CTRL | Qt::Key_C));
    mnuEditPaste = add(mnuEdit, "mnuEditPaste", QStringLiteral("貼り付け(&V)"), QKeySequence(Qt::CTRL | Qt::Key_V));
    mnuEditDelete = add(mnuEdit, "mnuEditDelete", QStringLiteral("削除"), QKeySequence(Qt::Key_Delete));
    mnuEdit->addSeparator()->setObjectName(QStringLiteral("mnuESep1"));
    mnuEditSelectAll = add(mnuEdit, "mnuEditSelectAll", QStringLiteral("すべての範囲を選択"));
    mnuEditTime = add(mnuEdit, "mnuEditTime", QStringLiteral("時刻と日付の挿入"));
    // The text area's own undo and redo, which its keys and context menu also run.
    mnuEdit->addSeparator()->setObjectName(QStringLiteral("mnuESep2"));
    mnuEditUndo = add(mnuEdit, "mnuEditUndo", QStringLiteral("元に戻す(&U)"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    mnuEditRedo = add(mnuEdit, "mnuEditRedo", QStringLiteral("やり直し(&R)"), QKeySequence(Qt::CTRL | Qt::Key_Y));
    connect(mnuEditUndo, &QAction::triggered, Text1, &TextArea::Undo);
    connect(mnuEditRedo, &QAction::triggered, Text1, &TextArea::Redo);
    auto greyUndoRedo = [this] {
        mnuEditUndo->setEnabled(Text1->CanUndo());
        mnuEditRedo->setEnabled(Text1->CanRedo());
    };
    greyUndoRedo();
    connect(Text1, &TextArea::UndoRedoChanged, this, greyUndoRedo);
    // Width, kana and case conversions of the selection; greyed while nothing is selected.
    mnuEdit->addSeparator()->setObjectName(QStringLiteral("mnuESep3"));
    mnuEditConvert = mnuEdit->addMenu(QStringLiteral("変換(&K)"));
    mnuEditConvert->setObjectName(QStringLiteral("mnuEditConvert"));
    for (size_t i = 0; i < kConversions.size(); ++i) {
        mnuEditConvertTo[i] = mnuEditConvert->addAction(QString::fromUtf16(kConversions[i].caption));
        mnuEditConvertTo[i]->setObjectName(QStringLiteral("mnuEditConvertTo%1").arg(i));
    }
    mnuEditConvert->setEnabled(false);
    connect(Text1, &QPlainTextEdit::copyAvailable, mnuEditConvert, &QMenu::setEnabled);

    mnuSearch = m_menuBar->addMenu(QStringLiteral("検索(&S)"));
    mnuSearch->setObjectName(QStringLiteral("mnuSearch"));
    mnuSearchFind = add(mnuSearch, "mnuSearchFind", QStringLiteral("検索(&F)"), QKeySequence(Qt::CTRL | Qt::Key_F));
    mnuSearchFindNext = add(mnuSearch, "mnuSearchFindNext", QStringLiteral("次を検索(F3)"), QKeySequence(Qt::Key_F3));
    mnuSearch->addSeparator()->setObjectName(QStringLiteral("mnuSSep1"));
    mnuSearchReplace = add(mnuSearch, "mnuSearchReplace", QStringLiteral("置換(&R)..."), QKeySequence(Qt::CTRL | Qt::Key_H));
    mnuSearchGoToLine = add(mnuSearch, "mnuSearchGoToLine", QStringLiteral("行へ移動(&G)..."), QKeySequence(Qt::CTRL | Qt::Key_G));
    mnuSearch->addSeparator()->setObjectName(QStringLiteral("mnuSearchChoicesSep"));
    AddOptionEntries(*mnuSearch, OptionEntry::Place::Search, m_optionEntries);

    mnuOptions = m_menuBar->addMenu(QStringLiteral("ｵﾌﾟｼｮﾝ"));
    mnuOptions->setObjectName(QStringLiteral("mnuOptions"));
    AddOptionEntries(*mnuOptions, OptionEntry::Place::First, m_optionEntries);
    mnuFont = mnuOptions->addMenu(QStringLiteral("ﾌｫﾝﾄ(&F)"));
    mnuFont->setObjectName(QStringLiteral("mnuFont"));
    mnuFontName << mnuFont->addAction(QStringLiteral("ﾌｫﾝﾄ名"));
    mnuFontName.first()->setObjectName(QStringLiteral("mnuFontName(0)"));
    zup = add(mnuOptions, "zup", QStringLiteral("ｽﾞｰﾑｱｯﾌﾟ(U)"), QKeySequence(Qt::CTRL | Qt::Key_U));
    zwide = add(mnuOptions, "zwide", QStringLiteral("ｽﾞｰﾑﾜｲﾄﾞ(W)"), QKeySequence(Qt::CTRL | Qt::Key_W));
    mnuOptions->addSeparator()->setObjectName(QStringLiteral("mnuOSep1"));
    AddOptionEntries(*mnuOptions, OptionEntry::Place::View, m_optionEntries);
    createEncodingMenu();
    AddOptionEntries(*mnuOptions, OptionEntry::Place::Comforts, m_optionEntries);
    AddTabWidthMenu(*mnuOptions, mnuTabWidthChoice);
    mnuOptions->addSeparator()->setObjectName(QStringLiteral("mnuLinuxWaysSep"));
    AddOptionEntries(*mnuOptions, OptionEntry::Place::Last, m_optionEntries);
    mnuOptionsToolbar = OptionAction(OptionChoice::Toolbar);
    mnuOptionsWordWrap = OptionAction(OptionChoice::WordWrap);
    mnuOptionsStatusBar = OptionAction(OptionChoice::StatusBar);
    mnuOptionsLargeFiles = OptionAction(OptionChoice::LargeFiles);
    mnuOptionsMarks = OptionAction(OptionChoice::Marks);
    mnuOptionsLineNumbers = OptionAction(OptionChoice::LineNumbers);
    mnuOptionsCurrentLine = OptionAction(OptionChoice::CurrentLine);
    mnuOptionsAutoIndent = OptionAction(OptionChoice::AutoIndent);
    mnuOptionsLinuxWays = OptionAction(OptionChoice::LinuxWays);

    mnuWindow = m_menuBar->addMenu(QStringLiteral("ｳｨﾝﾄﾞｳ(&W)"));
    mnuWindow->setObjectName(QStringLiteral("mnuWindow"));
    mnuWindowCascade = add(mnuWindow, "mnuWindowCascade", QStringLiteral("重ねて表示"));
    mnuWindowTile = add(mnuWindow, "mnuWindowTile", QStringLiteral("並べて表示"));
    mnuWindowArrange = add(mnuWindow, "mnuWindowArrange", QStringLiteral("ｱｲｺﾝの整列"));
    mnuWindow->addSeparator()->setObjectName(QStringLiteral("mnuWSep1"));
    mnuWindowPalette = add(mnuWindow, "mnuWindowPalette", QStringLiteral("定型文へ移動(&P)"), QKeySequence(Qt::Key_F6));
    // The phrase file opens as a document; saving it fills the palette again.
    mnuWindowEditPhrases = add(mnuWindow, "mnuWindowEditPhrases", QStringLiteral("定型文を編集(&E)"));
    // The active document written vertically, in a window of its own.
    mnuWindowVertical = add(mnuWindow, "mnuWindowVertical", QStringLiteral("縦書きで表示(&T)"),
                            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));

    // Ctrl+F4 closes the window, asking first when the text is changed, as in every MDI program.
    // The built-in window menu (the title bar icon) cannot be left to hold it: its Close takes the
    // platform's close keys, which under X11 are Ctrl+W alone (our zoom out), not Ctrl+F4. The key
    // belongs to this window alone while it has the focus; otherwise every document in the one
    // frame would claim it, and two owners of one key make Qt run neither.
    const QKeySequence closeKey(Qt::CTRL | Qt::Key_F4);
    auto *closeByKey = new QAction(this);
    closeByKey->setObjectName(QStringLiteral("closeKey"));
    closeByKey->setShortcut(closeKey);
    closeByKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(closeByKey, &QAction::triggered, this, [this] { close(); });
    addAction(closeByKey);
    reserveMenuKeys();

    QList<QKeySequence> keys;
    for (const QAction *action : m_menuBar->findChildren<QAction *>())
        keys << action->shortcuts();
    keys << closeKey << linuxOnlyKeys();
    // The built-in window menu binds Close to Ctrl+W, the zoom-out key, on most platforms (and to
    // Ctrl+F4, ours above, on some). Its entries stay, without the keys that are ours (with
    // either choice of keys); any key left belongs to this window alone, as Ctrl+F4 does.
    if (QMenu *windowMenu = systemMenu()) {
        for (QAction *builtIn : windowMenu->actions()) {
            QList<QKeySequence> kept = builtIn->shortcuts();
            kept.erase(std::remove_if(kept.begin(), kept.end(), [&keys](const QKeySequence &k) { return keys.contains(k); }),
                       kept.end());
            builtIn->setShortcuts(kept);
            if (!kept.isEmpty()) {
                builtIn->setShortcutContext(Qt::WidgetWithChildrenShortcut);
                addAction(builtIn);
            }
        }
    }
}

void frmNotePad::createEncodingMenu()
{
    mnuOptions->addSeparator()->setObjectName(QStringLiteral("mnuEncodingSep0"));
    mnuEncoding = mnuOptions->addMenu(QStringLiteral("文字ｺｰﾄﾞ(&K)"));
    mnuEncoding->setObjectName(QStringLiteral("mnuEncoding"));
    auto *group = new QActionGroup(mnuEncoding);
    group->setExclusive(true);
    for (size_t i = 0; i < kTextEncodings.size(); ++i) {
        const TextEncoding encoding = kTextEncodings[i];
        QAction *choice = mnuEncoding->addAction(EncodingCaption(encoding));
        choice->setObjectName(QStringLiteral("mnuEncodingChoice(%1)").arg(i));
        choice->setCheckable(true);
        group->addAction(choice);
        mnuEncodingChoice[i] = choice;
    }
    mnuEncoding->addSeparator()->setObjectName(QStringLiteral("mnuEncodingSep1"));
    for (size_t i = 0; i < kReopenEncodings.size(); ++i) {
        QAction *reopen = mnuEncoding->addAction(ReopenCaption(kReopenEncodings[i]));
        reopen->setObjectName(QStringLiteral("mnuEncodingReopen(%1)").arg(i));
        mnuEncodingReopen[i] = reopen;
    }
    // Only a file can be read again.
    connect(mnuEncoding, &QMenu::aboutToShow, this, [this] {
        for (QAction *reopen : mnuEncodingReopen)
            reopen->setEnabled(!IsUntitled());
    });
    connect(this, &frmNotePad::EncodingChanged, this, &frmNotePad::showEncoding);
    showEncoding();
    createLineBreakMenu();
}

void frmNotePad::createLineBreakMenu()
{
    mnuLineBreak = mnuOptions->addMenu(QStringLiteral("改行ｺｰﾄﾞ(&E)"));
    mnuLineBreak->setObjectName(QStringLiteral("mnuLineBreak"));
    const QString captions[] = {QStringLiteral("CR+LF (Windows)"), QStringLiteral("LF (Linux)"), QStringLiteral("CR")};
    for (size_t i = 0; i < kLineBreaks.size(); ++i) {
        QAction *choice = mnuLineBreak->addAction(captions[i]);
        choice->setObjectName(QStringLiteral("mnuLineBreakChoice(%1)").arg(i));
        choice->setCheckable(true);
        mnuLineBreakChoice[i] = choice;
    }
    connect(mnuLineBreak, &QMenu::aboutToShow, this, &frmNotePad::showLineBreaks);
    // A choice toggles its own check; the text decides what is checked.
    connect(mnuLineBreak, &QMenu::triggered, this, &frmNotePad::showLineBreaks, Qt::QueuedConnection);

    mnuNewEncoding = mnuOptions->addMenu(QStringLiteral("新しい文書の文字ｺｰﾄﾞ(&N)"));
    mnuNewEncoding->setObjectName(QStringLiteral("mnuNewEncoding"));
    auto *group = new QActionGroup(mnuNewEncoding);
    for (size_t i = 0; i < mnuNewEncodingChoice.size(); ++i) {
        QAction *choice = mnuNewEncoding->addAction(NewEncodingCaption(i));
        choice->setObjectName(QStringLiteral("mnuNewEncodingChoice(%1)").arg(i));
        choice->setCheckable(true);
        group->addAction(choice);
        mnuNewEncodingChoice[i] = choice;
    }
    mnuNewEncodingChoice[0]->setChecked(true);
}

QString frmNotePad::NewEncodingCaption(size_t index)
{
    return index == 0 ? QStringLiteral("ｼﾌﾄJIS (932), CR+LF") : QStringLiteral("UTF-8, LF");
}

void frmNotePad::showLineBreaks()
{
    const std::optional<TextArea::LineBreak> breaks = Text1->Breaks();
    for (size_t i = 0; i < kLineBreaks.size(); ++i)
        mnuLineBreakChoice[i]->setChecked(breaks == kLineBreaks[i]);
}

void frmNotePad::showEncoding()
{
    for (size_t i = 0; i < kTextEncodings.size(); ++i)
        mnuEncodingChoice[i]->setChecked(kTextEncodings[i] == m_document->Encoding());
}

void frmNotePad::Form_Load(const QSize &frameOuterTwips, const QStringList &fontNames)
{
    // Every new window opens at the frame's top-left corner, over the others.
    const int width = std::max(TwipsToPixelsX(1000), TwipsToPixelsX(frameOuterTwips.width() - 300));
    const int height = std::max(TwipsToPixelsY(1000), TwipsToPixelsY(frameOuterTwips.height() - 1200));
    resize(width, height);
    fillFontMenu(fontNames);
}

namespace {

// A font name shown as a menu caption: "&" would turn into a mnemonic.
QString fontCaption(const QString &name)
{
    QString caption = name;
    return caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

const char *const kFontNameIndex = "fontNameIndex";

} // namespace

void frmNotePad::fillFontMenu(const QStringList &fontNames)
{
    if (fontNames.isEmpty())
        return;
    QAction *first = mnuFontName.first();
    first->setText(fontCaption(fontNames.first()));
    first->setData(fontNames.first());
    first->setProperty(kFontNameIndex, 0);
    // One connection on the menu serves every entry; hundreds of fonts stay cheap.
    connect(mnuFont, &QMenu::triggered, this, [this](QAction *entry) {
        const QVariant index = entry->property(kFontNameIndex);
        if (index.isValid())
            emit fontNameChosen(index.toInt());
    });
    QList<QAction *> created;
    created.reserve(fontNames.size() - 1);
    for (int i = 1; i < fontNames.size(); ++i) {
        auto *entry = new QAction(fontCaption(fontNames[i]), mnuFont);
        entry->setObjectName(QStringLiteral("mnuFontName(%1)").arg(i));
        entry->setData(fontNames[i]);
        entry->setProperty(kFontNameIndex, i);
        created << entry;
    }
    mnuFont->addActions(created);
    mnuFontName << created;
}

void frmNotePad::SetStatusNote(const QString &note)
{
    if (note == m_statusNote)
        return;
    m_statusNote = note;
    emit StatusNoteChanged();
}

void frmNotePad::Text1_Change()
{
    SetStatusNote(QString());
    m_document->TextChanged();
    emit changed();
}

void frmNotePad::Text1_DblClick()
{
    emit doubleClicked();
}

void frmNotePad::mnuRecentFile_Click(int index)
{
    emit recentFileChosen(RecentCaption(mnuRecentFile[static_cast<size_t>(index)]));
}

void frmNotePad::ShowRecentFiles(const QStringList &entries)
{
    // Entries are only ever shown, never hidden: past the end of the list they keep what they
    // showed. A list longer than the menu fills what fits.
    const QList<QAction *> all(mnuRecentFile.begin(), mnuRecentFile.end());
    if (!entries.isEmpty())
        ShowRecentEntry(*mnuFile, all, 0);
    for (int i = 0; i < entries.size() && i + 1 < static_cast<int>(mnuRecentFile.size()); ++i) {
        SetRecentCaption(mnuRecentFile[static_cast<size_t>(i + 1)], entries[i]);
        ShowRecentEntry(*mnuFile, all, i + 1);
    }
}

bool frmNotePad::Form_QueryUnload()
{
    return m_closeQuestion && m_closeQuestion(*this);
}

void frmNotePad::CloseWithoutAsking()
{
    m_skipQuestion = true;
    close();
    m_skipQuestion = false;
}

void frmNotePad::closeEvent(QCloseEvent *event)
{
    if (!m_skipQuestion && Form_QueryUnload()) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
    if (event->isAccepted())
        Form_Unload();
}

void frmNotePad::Form_Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    emit unloaded();
}
