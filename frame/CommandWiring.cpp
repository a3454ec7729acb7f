/*
 * Connects the frame's own menus and toolbar buttons, and each document window the frame
 * announces, to the free command functions, which receive the frame as their Editor and, where
 * needed, the document. Attach makes the wiring as the frame's child and wires the frame at once.
 * Each later document is wired in wireDocument, whose connections take the document as context and
 * so end with its window. AttachRecovery separately routes the frame's document and program
 * signals to a RecoveryLink. The Open limit and the print choices are read from the options on
 * every trigger, so a change made in the options applies to the next command.
 */
#include "frame/CommandWiring.h"

#include "document/EditCommands.h"
#include "document/FileCommands.h"
#include "document/PrintCommand.h"
#include "document/ViewCommands.h"
#include "document/frmNotePad.h"
#include "frame/ToolbarButton.h"
#include "frame/VerticalLink.h"
#include "frame/frmVeltrin.h"
#include "frame/picToolbar.h"
#include "options/OpenOptions.h"
#include "options/ViewOptions.h"
#include "options/ViewOptions.h"
#include "recent/RecentFiles.h"
#include "recovery/RecoveryLink.h"
#include "search/ReplaceCommands.h"
#include "search/SearchCommands.h"

#include <QAction>
#include <QMenu>

namespace {

// The Open command's limit as the user chose it in ｵﾌﾟｼｮﾝ.
OpenLimit openLimit(const frmVeltrin &frame)
{
    // The Linux ways open a file of any size, as other editors there do.
    return frame.OpenChoices().LargeFiles() || frame.Options().LinuxWays() ? OpenLimit::AsRecentEntry : OpenLimit::Classic;
}

// How the user chose to print in ｵﾌﾟｼｮﾝ.
PrintChoices printChoices(const frmVeltrin &frame)
{
    PrintChoices choices;
    choices.dialog = frame.Options().PrintDialog();
    choices.heading = frame.Options().PrintHeading();
    return choices;
}

} // namespace

CommandWiring &CommandWiring::Attach(frmVeltrin &frame)
{
    // Nothing deletes this directly: the QObject parent set in the constructor, the frame,
    // destroys it, so callers get a reference and never own it.
    return *new CommandWiring(frame);
}

CommandWiring::CommandWiring(frmVeltrin &frame)
    : QObject(&frame)
    , m_frame(frame)
{
    wireFrame();
    // One VerticalLink for the whole frame, shared by every document's mnuWindowVertical entry.
    m_vertical = new VerticalLink(frame);
    // documentMade is the only way into wireDocument, so a document the frame made before this
    // connection gets no command wiring.
    connect(&frame, &frmVeltrin::documentMade, this, [this](frmNotePad *document) { wireDocument(*document); });
}

void CommandWiring::AttachRecovery(frmVeltrin &frame, RecoveryKeeper &keeper)
{
    // The link is parented to the frame; documentClosed and documentSaved both end in
    // DocumentClean, and documentMade hands each new document to Watch.
    auto *link = new RecoveryLink(frame, keeper, &frame);
    connect(&frame, &frmVeltrin::documentMade, link, &RecoveryLink::Watch);
    connect(&frame, &frmVeltrin::documentClosed, link, &RecoveryLink::DocumentClean);
    connect(&frame, &frmVeltrin::documentSaved, link, &RecoveryLink::DocumentClean);
    connect(&frame, &frmVeltrin::started, link, &RecoveryLink::OfferLeftCopies);
    connect(&frame, &frmVeltrin::programEnded, link, &RecoveryLink::End);
}

void CommandWiring::wireFrame()
{
    // The lambdas capture the frame by reference; it outlives them because they are tied to this
    // wiring, which is the frame's child.
    frmVeltrin &frame = m_frame;
    connect(frame.mnuFileNew, &QAction::triggered, this, [&frame] { frame.NewDocument(); });
    connect(frame.mnuFileExit, &QAction::triggered, this, [&frame] { frame.mnuFileExit_Click(); });
    connect(frame.mnuFileOpen, &QAction::triggered, this, [&frame] { OpenCommand(frame, openLimit(frame)); });
    // Each recent entry passes its own caption through RecentCaption; the third argument is true
    // here and false when the choice comes from a document's menu.
    for (QAction *entry : frame.mnuRecentFile)
        connect(entry, &QAction::triggered, this, [&frame, entry] { OpenRecentFile(frame, RecentCaption(entry), true); });
    connect(&frame, &frmVeltrin::filesToOpen, this, [&frame](const QStringList &paths) { OpenGivenFiles(frame, paths); });

    // The document buttons can be on show with no document open (a failed open brings them
    // back); they then do nothing.
    auto onDocument = [this, &frame](ToolbarButton *button, void (*command)(Editor &)) {
        connect(button, &ToolbarButton::Click, this, [&frame, button, command] {
            // The button repaints whether or not a document is open; the command runs only when
            // ActiveDocument returns one.
            button->repaint();
            if (frame.ActiveDocument())
                command(frame);
        });
    };
    picToolbar *toolbar = frame.Toolbar();
    ToolbarButton *save = toolbar->imgFileNewButton;
    // Save goes through its own connection rather than onDocument because SaveCommand needs the
    // document itself, not only the frame.
    connect(save, &ToolbarButton::Click, this, [&frame, save] {
        if (frmNotePad *document = frame.ActiveDocument())
            SaveCommand(frame, *document);
        save->repaint();
    });
    ToolbarButton *open = toolbar->imgFileOpenButton;
    connect(open, &ToolbarButton::Click, this, [&frame, open] {
        open->repaint();
        OpenCommand(frame, openLimit(frame));
    });
    onDocument(toolbar->imgCutButton, &EditCut);
    onDocument(toolbar->imgCopyButton, &EditCopy);
    onDocument(toolbar->imgPasteButton, &EditPaste);
}

void CommandWiring::wireDocument(frmNotePad &document)
{
    frmVeltrin &frame = m_frame;
    frmNotePad *doc = &document;
    // Connected with the document as context: they go with the window.
    auto on = [doc](QAction *action, auto handler) { connect(action, &QAction::triggered, doc, handler); };

    on(doc->mnuFileNew, [&frame] { frame.NewDocument(); });
    on(doc->mnuFileOpen, [&frame] { OpenCommand(frame, openLimit(frame)); });
    on(doc->mnuFileSave, [&frame, doc] { SaveCommand(frame, *doc); });
    on(doc->mnuFileSaveAs, [&frame, doc] { SaveAsCommand(frame, *doc); });
    // printChoices is read when the entry fires, so the dialog and heading choices are the current
    // ones.
    on(doc->pri, [&frame, doc] { PrintCommand(frame, *doc, printChoices(frame)); });
    on(doc->mnuFilePreview, [&frame, doc] { PrintPreviewCommand(frame, *doc, printChoices(frame)); });
    on(doc->mnuFileExit, [&frame] { frame.close(); });
    connect(doc, &frmNotePad::recentFileChosen, doc, [&frame](const QString &path) { OpenRecentFile(frame, path, false); });

    on(doc->mnuEditCut, [&frame] { EditCut(frame); });
    on(doc->mnuEditCopy, [&frame] { EditCopy(frame); });
    on(doc->mnuEditPaste, [&frame] { EditPaste(frame); });
    on(doc->mnuEditDelete, [doc] { EditDelete(*doc); });
    on(doc->mnuEditSelectAll, [doc] { EditSelectAll(*doc); });
    on(doc->mnuEditTime, [doc] { EditInsertTime(*doc); });
    // mnuEditConvertTo and kConversions are parallel: entry i runs conversion i, so kConversions
    // must hold at least as many rows as the menu.
    for (size_t i = 0; i < doc->mnuEditConvertTo.size(); ++i) {
        const TextConversion conversion = frmNotePad::kConversions[i].conversion;
        on(doc->mnuEditConvertTo[i], [&frame, doc, conversion] { EditConvert(frame, *doc, conversion); });
    }
    connect(doc, &frmNotePad::doubleClicked, doc, [&frame, doc] { DoubleClickPaste(frame, *doc); });

    on(doc->mnuSearchFind, [&frame] { FindCommand(frame); });
    on(doc->mnuSearchFindNext, [&frame] { FindNextCommand(frame); });
    on(doc->mnuSearchReplace, [&frame] { ReplaceCommand(frame); });
    on(doc->mnuSearchGoToLine, [&frame] { GoToLineCommand(frame); });

    connect(doc, &frmNotePad::fontNameChosen, doc, [doc](int index) { mnuFontName_Click(*doc, index); });
    on(doc->zup, [doc] { ZoomUp(*doc); });
    on(doc->zwide, [doc] { ZoomOut(*doc); });
    // Entry i of mnuEncodingChoice picks kTextEncodings[i]; the line-break and reopen loops below
    // pair their menus with their tables in the same way.
    for (size_t i = 0; i < kTextEncodings.size(); ++i) {
        const TextEncoding encoding = kTextEncodings[i];
        on(doc->mnuEncodingChoice[i], [&frame, doc, encoding] { ChooseEncodingCommand(frame, *doc, encoding); });
    }
    for (size_t i = 0; i < frmNotePad::kLineBreaks.size(); ++i) {
        const TextArea::LineBreak kind = frmNotePad::kLineBreaks[i];
        on(doc->mnuLineBreakChoice[i], [doc, kind] { ChooseLineBreak(*doc, kind); });
    }
    for (size_t i = 0; i < frmNotePad::kReopenEncodings.size(); ++i) {
        const TextEncoding encoding = frmNotePad::kReopenEncodings[i];
        on(doc->mnuEncodingReopen[i], [&frame, doc, encoding] { ReopenCommand(frame, *doc, encoding); });
    }

    on(doc->mnuWindowCascade, [&frame] { ArrangeWindows(frame, 0); });
    on(doc->mnuWindowTile, [&frame] { ArrangeWindows(frame, 1); });
    on(doc->mnuWindowArrange, [&frame] { ArrangeWindows(frame, 3); });
    on(doc->mnuWindowPalette, [&frame] { frame.FocusPalette(); });
    // The phrase file opens as an ordinary document at the path the frame names.
    on(doc->mnuWindowEditPhrases, [&frame] { LoadDocument(frame, frame.PhrasePath()); });
    on(doc->mnuWindowVertical, [this] { m_vertical->Show(); });
    // The window list is rebuilt each time the menu opens, so it names the windows open at that
    // moment.
    connect(doc->mnuWindow, &QMenu::aboutToShow, doc, [&frame, doc] { FillWindowList(frame, *doc); });

    // When this document is about to close, it asks the frame through CloseQuestion and acts on
    // the answer.
    doc->SetCloseQuestion([&frame](frmNotePad &closing) { return CloseQuestion(frame, closing); });
}
