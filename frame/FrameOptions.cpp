/*
 * OptionChecked and ChooseOption map each OptionChoice to where its state lives: the toolbar's
 * visibility, the open options or the view options. After any change, showOptionChecks resets the
 * checks on the frame's menu bar and on every live document's. wireOptions runs once for each menu
 * bar, tying its actions to ChooseOption and the setters and refreshing its checks as the menu
 * opens. applyViewOptions pushes the view choices onto one document's text area, including a
 * highlighter that reads the frame's search state at paint time. applySearchChoices copies the
 * search flags into that state before reapplying them to every document.
 */
#include "frame/frmVeltrin.h"

#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "frame/picToolbar.h"
#include "options/OpenOptions.h"
#include "options/ViewOptions.h"
#include "search/SearchMatch.h"

#include <QAction>
#include <QMenu>

// The frame's side of the ｵﾌﾟｼｮﾝ choices: what each on/off entry holds and does, the same from
// every menu bar, and the view choices put on the documents.

namespace {

ViewOptions::Search searchChoiceOf(OptionChoice choice)
{
    // The offset from SearchWrap is taken as the Search value: SearchWrap gives 0 and the choice
    // after it 1. This holds only while the five search choices stay consecutive, in the order of
    // ViewOptions::Search.
    return static_cast<ViewOptions::Search>(OptionIndex(choice) - OptionIndex(OptionChoice::SearchWrap));
}

} // namespace

void frmVeltrin::applySearchChoices()
{
    // The flags are copied into the frame's shared search state, which the highlighter installed
    // by applyViewOptions reads. Reapplying afterwards installs or removes that highlighter to
    // match HighlightAll.
    SearchSettings &search = m_state.Search;
    search.Wrap = m_viewOptions->SearchChoice(ViewOptions::Search::Wrap);
    search.Regex = m_viewOptions->SearchChoice(ViewOptions::Search::Regex);
    search.IgnoreWidth = m_viewOptions->SearchChoice(ViewOptions::Search::Width);
    search.IgnoreKana = m_viewOptions->SearchChoice(ViewOptions::Search::Kana);
    search.HighlightAll = m_viewOptions->SearchChoice(ViewOptions::Search::Highlight);
    applyViewOptionsToAll();
}

void frmVeltrin::ToggleToolbar()
{
    // Going through ChooseOption, rather than hiding the toolbar directly, also refreshes the
    // checks on every menu.
    ChooseOption(OptionChoice::Toolbar, !ToolbarVisible());
}

bool frmVeltrin::OptionChecked(OptionChoice choice) const
{
    // Every case returns, so the final return false is reached only by a value outside the listed
    // choices.
    switch (choice) {
    case OptionChoice::Toolbar:
        return ToolbarVisible();
    case OptionChoice::WordWrap:
        return m_viewOptions->WordWrap();
    case OptionChoice::StatusBar:
        return m_viewOptions->StatusBar();
    case OptionChoice::LargeFiles:
        return m_openOptions->LargeFiles();
    case OptionChoice::Marks:
        return m_viewOptions->Marks();
    case OptionChoice::PrintDialog:
        return m_viewOptions->PrintDialog();
    case OptionChoice::PrintHeading:
        return m_viewOptions->PrintHeading();
    case OptionChoice::LineNumbers:
        return m_viewOptions->LineNumbers();
    case OptionChoice::CurrentLine:
        return m_viewOptions->CurrentLine();
    case OptionChoice::AutoIndent:
        return m_viewOptions->AutoIndent();
    case OptionChoice::LinuxWays:
        return m_viewOptions->LinuxWays();
    case OptionChoice::SearchWrap:
    case OptionChoice::SearchRegex:
    case OptionChoice::SearchWidth:
    case OptionChoice::SearchKana:
    case OptionChoice::SearchHighlight:
        return m_viewOptions->SearchChoice(searchChoiceOf(choice));
    }
    return false;
}

void frmVeltrin::ChooseOption(OptionChoice choice, bool on)
{
    switch (choice) {
    case OptionChoice::Toolbar:
        // The toolbar is the only choice held by no options object; OptionChecked reads it back
        // through ToolbarVisible.
        m_toolbar->setVisible(on);
        break;
    case OptionChoice::WordWrap:
        m_viewOptions->SetWordWrap(on);
        break;
    case OptionChoice::StatusBar:
        m_viewOptions->SetStatusBar(on);
        break;
    case OptionChoice::LargeFiles:
        m_openOptions->SetLargeFiles(on);
        break;
    case OptionChoice::Marks:
        m_viewOptions->SetMarks(on);
        break;
    case OptionChoice::PrintDialog:
        m_viewOptions->SetPrintDialog(on);
        break;
    case OptionChoice::PrintHeading:
        m_viewOptions->SetPrintHeading(on);
        break;
    case OptionChoice::LineNumbers:
        m_viewOptions->SetLineNumbers(on);
        break;
    case OptionChoice::CurrentLine:
        m_viewOptions->SetCurrentLine(on);
        break;
    case OptionChoice::AutoIndent:
        m_viewOptions->SetAutoIndent(on);
        break;
    case OptionChoice::LinuxWays:
        m_viewOptions->SetLinuxWays(on);
        break;
    case OptionChoice::SearchWrap:
    case OptionChoice::SearchRegex:
    case OptionChoice::SearchWidth:
    case OptionChoice::SearchKana:
    case OptionChoice::SearchHighlight:
        m_viewOptions->SetSearchChoice(searchChoiceOf(choice), on);
        break;
    }
    // The same choice appears on every menu bar, so the checks on all of them are reset, not only
    // on the one that was clicked.
    showOptionChecks();
}

void frmVeltrin::wireOptions(QMenu &menu, const OptionActions &entries, const std::array<QAction *, 2> &newEncodings,
                             const TabWidthActions &tabWidths)
{
    // tabWidths and kTabWidths are parallel: entry i sets width kTabWidths[i].
    for (size_t i = 0; i < tabWidths.size(); ++i) {
        const int width = kTabWidths[i];
        connect(tabWidths[i], &QAction::triggered, this, [this, width] { m_viewOptions->SetTabWidth(width); });
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        const OptionChoice choice = kOptionEntries[i].choice;
        // Rows left null for this menu bar are also skipped by showOptionChecks.
        if (!entries[i])
            continue; // a row this menu bar does not show
        // triggered delivers the action's new checked state, which becomes the choice's value.
        connect(entries[i], &QAction::triggered, this, [this, choice](bool on) { ChooseOption(choice, on); });
    }
    for (size_t i = 0; i < newEncodings.size(); ++i) {
        const TextEncoding encoding = ViewOptions::kNewDocumentEncodings[i];
        connect(newEncodings[i], &QAction::triggered, this, [this, encoding] { m_viewOptions->SetNewDocumentEncoding(encoding); });
    }
    // Refreshing as the menu opens shows choices that were changed from another window's menu bar.
    connect(&menu, &QMenu::aboutToShow, this, &frmVeltrin::showOptionChecks);
}

void frmVeltrin::showOptionChecks()
{
    auto show = [this](const OptionActions &entries, const std::array<QAction *, 2> &newEncodings,
                       const TabWidthActions &tabWidths) {
        for (size_t i = 0; i < tabWidths.size(); ++i)
            tabWidths[i]->setChecked(kTabWidths[i] == m_viewOptions->TabWidth());
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i])
                entries[i]->setChecked(OptionChecked(kOptionEntries[i].choice));
        for (size_t i = 0; i < newEncodings.size(); ++i)
            newEncodings[i]->setChecked(ViewOptions::kNewDocumentEncodings[i] == m_viewOptions->NewDocumentEncoding());
    };
    show(m_optionEntries, mnuNewEncodingChoice, mnuTabWidthChoice);
    // The QPointer goes null when a window is destroyed, so closed documents are skipped.
    for (const QPointer<frmNotePad> &document : m_documentWindows) {
        if (document)
            show(document->OptionActionList(), document->mnuNewEncodingChoice, document->mnuTabWidthChoice);
    }
}

void frmVeltrin::applyViewOptions(frmNotePad &document)
{
    document.Text1->SetWordWrap(m_viewOptions->WordWrap());
    document.Text1->SetShowMarks(m_viewOptions->Marks());
    document.Text1->SetLineNumbers(m_viewOptions->LineNumbers());
    document.Text1->SetCurrentLine(m_viewOptions->CurrentLine());
    document.Text1->SetAutoIndent(m_viewOptions->AutoIndent());
    document.Text1->SetTabWidth(m_viewOptions->TabWidth());
    // Left empty when HighlightAll is off, which clears any highlight the document had.
    TextArea::MatchFinder finder;
    if (m_state.Search.HighlightAll) {
        // Read at each paint, so the highlight follows the latest search text and choices.
        const SearchSettings &search = m_state.Search;
        // The highlighter holds a reference to the frame's own search state, not a copy, so later
        // searches change what it marks without being reapplied.
        finder = [&search](QStringView line, const std::function<void(qsizetype, qsizetype)> &match) {
            if (search.FindText.isEmpty())
                return;
            ForEachMatch(line, search, [&match](const SearchMatch &m) {
                match(m.start, m.length);
                return true;
            });
        };
    }
    document.Text1->SetMatchHighlight(std::move(finder));
    // SetLinuxWays is called only on a change, so documents already in the chosen mode are left
    // untouched.
    if (document.LinuxWays() != m_viewOptions->LinuxWays())
        document.SetLinuxWays(m_viewOptions->LinuxWays());
}

void frmVeltrin::applyViewOptionsToAll()
{
    for (const QPointer<frmNotePad> &document : m_documentWindows) {
        if (document)
            applyViewOptions(*document);
    }
    showOptionChecks();
}
