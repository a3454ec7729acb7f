#pragma once

#include "fileaccess/FileStamp.h"
#include "document/Document.h"
#include "document/OptionEntries.h"
#include "document/TextArea.h"
#include "encoding/TextEncoding.h"
#include "writing/TextConversion.h"

#include <QList>
#include <QMdiSubWindow>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

class QAction;
class QMenu;
class QMenuBar;

// A document window: one text area and a full menu bar, which the frame shows in place of its
// own while this window is active. It knows neither the frame nor the commands: its menu entries
// are actions that whoever made it connects, and it tells what happens to it by its signals.
class frmNotePad : public QMdiSubWindow {
    Q_OBJECT
public:
    // frameOuterTwips: the frame's outer size, from which the window takes its own; fontNames:
    // the screen fonts for the Font menu, the first one in entry 0.
    frmNotePad(const QSize &frameOuterTwips, const QStringList &fontNames);
    ~frmNotePad() override;

    TextArea *Text1 = nullptr;
    QMenuBar *MenuBar() const { return m_menuBar; }

    // The window's tag: its slot number as decimal text.
    QString Tag() const { return m_tag; }
    void SetTag(const QString &tag) { m_tag = tag; }
    int Slot() const { return m_tag.toInt(); }

    // The document this window shows; it lives as long as the window.
    Document &Doc() { return *m_document; }
    const Document &Doc() const { return *m_document; }

    // Shorthands for the document's own.
    QString Title() const;
    void SetTitle(const QString &title);
    bool IsUntitled() const;
    QString FilePath() const;
    void SetFilePath(const QString &path);
    TextEncoding Encoding() const;
    void SetEncoding(TextEncoding encoding);
    std::optional<FileStamp> DiskStamp() const;
    void SetDiskStamp(const std::optional<FileStamp> &stamp);
    bool HasUnreadableBytes() const;
    void SetUnreadableBytes(bool unreadable);

    // The name the user sees for the document, in its title bar and its questions: the title,
    // or with the Linux ways the path as it is (an untitled document keeps its title).
    QString ShownTitle() const;

    // The keys and titles a Linux desktop uses, as the user chose in ｵﾌﾟｼｮﾝ: Ctrl+A selects all,
    // Save As is Ctrl+Shift+S, Ctrl+W closes, zoom is Ctrl+- and Ctrl++, and the title shows the
    // path as it is with "*" before it while the text is changed. Off, everything is as designed.
    void SetLinuxWays(bool on);
    bool LinuxWays() const { return m_linuxWays; }
    // Whether the text is changed since it was last read or written; shown only with the Linux ways.
    void SetChangedMark(bool changed);

    // A short note for the status bar (what the last Replace All did); cleared by the next change.
    QString StatusNote() const { return m_statusNote; }
    void SetStatusNote(const QString &note);

    // Asked before the window closes with the document; true refuses the close.
    using CloseQuestion = std::function<bool(frmNotePad &)>;
    void SetCloseQuestion(CloseQuestion question) { m_closeQuestion = std::move(question); }
    // The close question; true when the close is refused. Without one the window just closes.
    bool Form_QueryUnload();
    // Closes without asking: the frame has asked already.
    void CloseWithoutAsking();

    QMenu *mnuFile = nullptr;
    QMenu *mnuEdit = nullptr;
    QMenu *mnuSearch = nullptr;
    QMenu *mnuOptions = nullptr;
    QMenu *mnuFont = nullptr;
    QMenu *mnuWindow = nullptr;
    QAction *mnuFileNew = nullptr;
    QAction *mnuFileOpen = nullptr;
    QAction *mnuFileClose = nullptr;
    QAction *mnuFileSave = nullptr;
    QAction *mnuFileSaveAs = nullptr;
    QAction *pri = nullptr;
    // Print preview, right after the print entry.
    QAction *mnuFilePreview = nullptr;
    QAction *mnuFileExit = nullptr;
    std::array<QAction *, 11> mnuRecentFile{};
    QAction *mnuEditCut = nullptr;
    QAction *mnuEditCopy = nullptr;
    QAction *mnuEditPaste = nullptr;
    QAction *mnuEditDelete = nullptr;
    QAction *mnuEditSelectAll = nullptr;
    QAction *mnuEditTime = nullptr;
    QAction *mnuEditUndo = nullptr;
    QAction *mnuEditRedo = nullptr;
    // 編集 → 変換: one entry per kConversions, in that order.
    struct ConversionEntry {
        const char16_t *caption;
        TextConversion conversion;
    };
    static constexpr std::array<ConversionEntry, 8> kConversions = {{
        {u"全角英数字を半角に", TextConversion::FullToHalfAlphanumeric},
        {u"半角英数字を全角に", TextConversion::HalfToFullAlphanumeric},
        {u"半角ｶﾅを全角に", TextConversion::HalfToFullKana},
        {u"全角カナを半角に", TextConversion::FullToHalfKana},
        {u"ひらがなをカタカナに", TextConversion::HiraganaToKatakana},
        {u"カタカナをひらがなに", TextConversion::KatakanaToHiragana},
        {u"大文字に", TextConversion::Upper},
        {u"小文字に", TextConversion::Lower},
    }};
    QMenu *mnuEditConvert = nullptr;
    std::array<QAction *, kConversions.size()> mnuEditConvertTo{};
    QAction *mnuSearchFind = nullptr;
    QAction *mnuSearchFindNext = nullptr;
    QAction *mnuSearchReplace = nullptr;
    QAction *mnuSearchGoToLine = nullptr;
    // ｵﾌﾟｼｮﾝ's on/off entries, one per row of kOptionEntries; whoever made the window acts on
    // them. The named ones below are the same entries.
    QAction *OptionAction(OptionChoice choice) const { return m_optionEntries[OptionIndex(choice)]; }
    const OptionActions &OptionActionList() const { return m_optionEntries; }
    QAction *mnuOptionsToolbar = nullptr;
    // The Font submenu's entries; entry 0 is there from the start, the rest come with the fonts.
    QList<QAction *> mnuFontName;
    QAction *zup = nullptr;
    QAction *zwide = nullptr;
    QAction *mnuOptionsWordWrap = nullptr;
    QAction *mnuOptionsStatusBar = nullptr;
    QAction *mnuOptionsLargeFiles = nullptr;
    QAction *mnuOptionsMarks = nullptr;
    QAction *mnuOptionsLineNumbers = nullptr;
    QAction *mnuOptionsCurrentLine = nullptr;
    QAction *mnuOptionsAutoIndent = nullptr;
    QAction *mnuOptionsLinuxWays = nullptr;
    TabWidthActions mnuTabWidthChoice{};
    // ｵﾌﾟｼｮﾝ → 文字ｺｰﾄﾞ: the encoding of the next save, one entry per kTextEncodings, the
    // document's own checked; below a separator, reading the file again as another encoding.
    QMenu *mnuEncoding = nullptr;
    std::array<QAction *, kTextEncodings.size()> mnuEncodingChoice{};
    // The encoding each reopen entry reads as, from the encodings' table.
    static constexpr std::array<TextEncoding, ::kReopenEncodings.size()> kReopenEncodings = ::kReopenEncodings;
    std::array<QAction *, kReopenEncodings.size()> mnuEncodingReopen{};
    // ｵﾌﾟｼｮﾝ → 改行ｺｰﾄﾞ: the document's kind of line break checked (none for a mixed text);
    // choosing one makes every break that kind.
    QMenu *mnuLineBreak = nullptr;
    std::array<QAction *, 3> mnuLineBreakChoice{};
    static constexpr std::array<TextArea::LineBreak, 3> kLineBreaks = {TextArea::LineBreak::CrLf, TextArea::LineBreak::Lf,
                                                                       TextArea::LineBreak::Cr};
    // ｵﾌﾟｼｮﾝ → 新しい文書の文字ｺｰﾄﾞ: the encoding of new documents, a choice of the user's that
    // the frame keeps; one entry per ViewOptions::kNewDocumentEncodings.
    QMenu *mnuNewEncoding = nullptr;
    std::array<QAction *, 2> mnuNewEncodingChoice{};
    // Their captions, the frame's own menu shows them too.
    static QString NewEncodingCaption(size_t index);
    QAction *mnuWindowCascade = nullptr;
    QAction *mnuWindowTile = nullptr;
    QAction *mnuWindowArrange = nullptr;
    // Moves the focus to the phrase palette (F6).
    QAction *mnuWindowPalette = nullptr;
    QAction *mnuWindowEditPhrases = nullptr;
    QAction *mnuWindowVertical = nullptr;

    // Shows the recent-file entries, newest first, below the line in the File menu.
    void ShowRecentFiles(const QStringList &entries);

signals:
    // The text changed (typed, pasted, replaced).
    void changed();
    // A double-click in the text.
    void doubleClicked();
    // The window has really closed; the document is gone.
    void unloaded();
    // A recent-file entry was chosen, with the path it shows.
    void recentFileChosen(const QString &path);
    // An entry of the Font menu was chosen, by its index in mnuFontName.
    void fontNameChosen(int index);
    void StatusNoteChanged();
    // The encoding Save writes in is another now (the document's own signal, passed on).
    void EncodingChanged(TextEncoding encoding);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createMenus();
    void reserveMenuKeys();
    void showTitle();
    void createEncodingMenu();
    void showEncoding();
    void createLineBreakMenu();
    void showLineBreaks();
    void Form_Load(const QSize &frameOuterTwips, const QStringList &fontNames);
    void fillFontMenu(const QStringList &fontNames);
    void Form_Unload();
    void Text1_Change();
    void Text1_DblClick();
    void mnuRecentFile_Click(int index);

    OptionActions m_optionEntries{};
    CloseQuestion m_closeQuestion;
    QMenuBar *m_menuBar = nullptr;
    QString m_tag;
    Document *m_document = nullptr;
    QString m_statusNote;
    bool m_skipQuestion = false;
    bool m_unloaded = false;
    bool m_linuxWays = false;
    bool m_changedMark = false;
    // Ctrl+wheel turns not yet made into zoom steps (a fine wheel sends parts of a step).
    int m_zoomWheel = 0;
};
