#pragma once

#include <QString>
#include <array>

class QAction;
class QMenu;

// The on/off choices of the ｵﾌﾟｼｮﾝ menu, the same in the frame's menu bar and in every document
// window's: one row each. Whoever shows a menu makes its entries from these rows; the frame says
// what each one holds and does (frmVeltrin::OptionChecked, ChooseOption).
enum class OptionChoice {
    Toolbar, WordWrap, StatusBar, LargeFiles, Marks, PrintDialog, PrintHeading, LineNumbers, CurrentLine, AutoIndent,
    LinuxWays, SearchWrap, SearchRegex, SearchWidth, SearchKana, SearchHighlight
};

struct OptionEntry {
    // Where the entry stands in ｵﾌﾟｼｮﾝ: first, among the view choices, after the encoding of new
    // documents, or last, below a line; or at the end of a document's 検索 menu, below a line.
    enum class Place { First, View, Comforts, Last, Search };
    OptionChoice choice;
    Place place;
    const char *name;
    const char16_t *caption;
};

inline constexpr std::array<OptionEntry, 16> kOptionEntries = {{
    {OptionChoice::Toolbar, OptionEntry::Place::First, "mnuOptionsToolbar", u"ﾂｰﾙﾊﾞｰ表示(&T)"},
    {OptionChoice::WordWrap, OptionEntry::Place::View, "mnuOptionsWordWrap", u"右端で折り返す(&R)"},
    {OptionChoice::StatusBar, OptionEntry::Place::View, "mnuOptionsStatusBar", u"ｽﾃｰﾀｽﾊﾞｰ(&S)"},
    {OptionChoice::LargeFiles, OptionEntry::Place::View, "mnuOptionsLargeFiles", u"大きなﾌｧｲﾙも開く(&B)"},
    {OptionChoice::Marks, OptionEntry::Place::View, "mnuOptionsMarks", u"記号を表示(&M)"},
    {OptionChoice::PrintDialog, OptionEntry::Place::View, "mnuOptionsPrintDialog", u"印刷ﾀﾞｲｱﾛｸﾞを使う(&D)"},
    {OptionChoice::PrintHeading, OptionEntry::Place::View, "mnuOptionsPrintHeading", u"ﾍｯﾀﾞｰとﾍﾟｰｼﾞ番号を印刷(&H)"},
    {OptionChoice::LineNumbers, OptionEntry::Place::Comforts, "mnuOptionsLineNumbers", u"行番号(&G)"},
    {OptionChoice::CurrentLine, OptionEntry::Place::Comforts, "mnuOptionsCurrentLine", u"現在行を強調(&C)"},
    {OptionChoice::AutoIndent, OptionEntry::Place::Comforts, "mnuOptionsAutoIndent", u"自動ｲﾝﾃﾞﾝﾄ(&I)"},
    {OptionChoice::LinuxWays, OptionEntry::Place::Last, "mnuOptionsLinuxWays", u"Linux の操作と表示(&L)"},
    {OptionChoice::SearchWrap, OptionEntry::Place::Search, "mnuSearchWrap", u"折り返して検索(&W)"},
    {OptionChoice::SearchRegex, OptionEntry::Place::Search, "mnuSearchRegex", u"正規表現(&X)"},
    {OptionChoice::SearchWidth, OptionEntry::Place::Search, "mnuSearchWidth", u"全角と半角を区別しない(&Z)"},
    {OptionChoice::SearchKana, OptionEntry::Place::Search, "mnuSearchKana", u"ひらがなとカタカナを区別しない(&K)"},
    {OptionChoice::SearchHighlight, OptionEntry::Place::Search, "mnuSearchHighlight", u"一致をすべて強調(&L)"},
}};

constexpr size_t OptionIndex(OptionChoice choice)
{
    return static_cast<size_t>(choice);
}
constexpr bool OneRowPerChoice()
{
    for (size_t i = 0; i < kOptionEntries.size(); ++i) {
        if (OptionIndex(kOptionEntries[i].choice) != i || !kOptionEntries[i].name || !kOptionEntries[i].caption)
            return false;
    }
    return true;
}
static_assert(OneRowPerChoice(), "one row per choice, in the order of the choices");

// The ﾀﾌﾞ幅 submenu: the width of a tab in columns of a half-width character, one radio entry
// each, none checked while the box keeps its own width.
inline constexpr std::array<int, 3> kTabWidths = {2, 4, 8};
using TabWidthActions = std::array<QAction *, kTabWidths.size()>;
void AddTabWidthMenu(QMenu &menu, TabWidthActions &entries);

// A menu's entries for one row each, by choice.
using OptionActions = std::array<QAction *, kOptionEntries.size()>;

// Adds to menu a check entry for every row in place, in the rows' order, into entries.
void AddOptionEntries(QMenu &menu, OptionEntry::Place place, OptionActions &entries);
