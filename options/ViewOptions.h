#pragma once

#include "encoding/TextEncoding.h"

#include <QObject>
#include <array>

// How documents are shown, as each user chose it: word wrap, the status bar, the keys and titles
// a Linux desktop uses, the encoding of new documents, and how they print. All are off (new documents code page
// 932) until chosen, and kept in the per-user settings store (application "Veltrin", section
// "Options") from one run to the next.
class ViewOptions : public QObject {
    Q_OBJECT
public:
    // Reads the choices from the store.
    explicit ViewOptions(QObject *parent = nullptr);

    bool WordWrap() const { return m_wordWrap; }
    bool StatusBar() const { return m_statusBar; }
    // Marks over full-width spaces, tabs and line ends.
    bool Marks() const { return m_marks; }
    // Each writes the store at once and tells when the choice changed.
    void SetWordWrap(bool on);
    void SetStatusBar(bool on);
    void SetMarks(bool on);
    // Ctrl+A selects all, Ctrl+W closes, titles show the path as it is: "Linux の操作と表示".
    bool LinuxWays() const { return m_linuxWays; }
    void SetLinuxWays(bool on);

    // Print (Ctrl+P) opens the system's print dialog instead of asking whole or selection.
    bool PrintDialog() const { return m_printDialog; }
    void SetPrintDialog(bool on);
    // Printed pages carry the document's name and the date at the top, the page number at the foot.
    bool PrintHeading() const { return m_printHeading; }
    void SetPrintHeading(bool on);

    // A margin with line numbers, the caret's line painted faintly, Enter copying the line's
    // leading spaces and tabs.
    bool LineNumbers() const { return m_lineNumbers; }
    void SetLineNumbers(bool on);
    bool CurrentLine() const { return m_currentLine; }
    void SetCurrentLine(bool on);
    bool AutoIndent() const { return m_autoIndent; }
    void SetAutoIndent(bool on);
    // The width of a tab in columns of a half-width character (2, 4 or 8); 0 while the text
    // box keeps its own.
    int TabWidth() const { return m_tabWidth; }
    void SetTabWidth(int columns);

    // The encoding a new document is saved in: code page 932 (with CR LF breaks) or UTF-8 (with
    // LF breaks), the choices kNewDocumentEncodings offers.
    static constexpr std::array<TextEncoding, 2> kNewDocumentEncodings = {TextEncoding::Cp932, TextEncoding::Utf8};
    TextEncoding NewDocumentEncoding() const { return m_newDocumentEncoding; }

    // The 検索 menu's choices: wrap-around, regular expressions, width and kana folding, every
    // match highlighted.
    enum class Search { Wrap, Regex, Width, Kana, Highlight, Count };
    bool SearchChoice(Search which) const { return m_search[static_cast<size_t>(which)]; }
    void SetSearchChoice(Search which, bool on);
    void SetNewDocumentEncoding(TextEncoding encoding);

signals:
    void WordWrapChanged(bool on);
    void StatusBarChanged(bool on);
    void MarksChanged(bool on);
    void LinuxWaysChanged(bool on);
    void PrintDialogChanged(bool on);
    void PrintHeadingChanged(bool on);
    void NewDocumentEncodingChanged(TextEncoding encoding);
    // Any of the line numbers, the current line and auto indent.
    void EditingAidsChanged();
    void SearchChoiceChanged();

private:
    bool m_wordWrap = false;
    bool m_statusBar = false;
    bool m_marks = false;
    bool m_linuxWays = false;
    bool m_printDialog = false;
    bool m_printHeading = false;
    bool m_lineNumbers = false;
    bool m_currentLine = false;
    bool m_autoIndent = false;
    int m_tabWidth = 0;
    TextEncoding m_newDocumentEncoding = TextEncoding::Cp932;
    std::array<bool, static_cast<size_t>(Search::Count)> m_search = {};
};
