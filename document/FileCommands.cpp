#include "document/FileCommands.h"

#include "desktop/Desktop.h"
#include "fileaccess/FileReading.h"
#include "fileaccess/SafeSave.h"
#include "fileaccess/SaveLeftovers.h"
#include "longwork/LongWork.h"
#include "encoding/TextEncoding.h"
#include "document/Document.h"
#include "document/Editor.h"
#include "document/MakeDocument.h"
#include "document/TextArea.h"
#include "document/RewriteQuestion.h"
#include "document/frmNotePad.h"
#include "recent/RecentFiles.h"
#include "state/RunState.h"
#include "text/LineBreak.h"

#include <QDir>
#include <QPointer>

#include <optional>

namespace {

// Larger files are refused by the Open command (not by LoadDocument: a recent entry loads any size).
constexpr qint64 kOpenSizeLimit = 65000;
// What a recent entry may load: far beyond any letter or note, but a file that keeps growing
// (or an unending one put in its place) cannot take all memory.
constexpr qint64 kLoadLimit = qint64(1) << 30;

// Keeps the hourglass up for exactly as long as the guard lives, whichever way the routine ends.
class BusyPointer {
public:
    explicit BusyPointer(Desktop &desktop)
        : m_desktop(desktop)
    {
        m_desktop.SetBusyPointer(true);
    }
    ~BusyPointer() { m_desktop.SetBusyPointer(false); }
    BusyPointer(const BusyPointer &) = delete;
    BusyPointer &operator=(const BusyPointer &) = delete;

private:
    Desktop &m_desktop;
};

QString OpenFilter()
{
    return QStringLiteral("全てのﾌｧｲﾙ (*.*)|*.*|ﾃｷｽﾄﾌｧｲﾙ (*.txt)|*.txt");
}

// Where Save writes a titled document: the path as it was opened or saved, not the upper-cased title.
QString SavePathOf(const frmNotePad &document)
{
    return document.Doc().SavePath();
}

// Whether a character can stand in a message as itself. One that breaks the line (U+2028), turns
// the text around (U+202E), shows nothing or only joins another is named by its code alone. (A
// lone surrogate shows as a box, and its own note follows it.)
bool ShowsAsItself(uint character)
{
    switch (QChar::category(character)) {
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Separator_Space:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return false;
    default:
        return true;
    }
}

// Names every unsavable character up to a handful, each with its line, so that one refusal is
// enough to mend them all.
QString UnsavableMessage(const EncodeResult &encoded, TextEncoding encoding)
{
    const QString name = encoding == TextEncoding::Cp932 ? QStringLiteral("ｼﾌﾄJIS (ｺｰﾄﾞﾍﾟｰｼﾞ 932)") : EncodingCaption(encoding);
    QString message = QStringLiteral("次の文字は%1 で保存できません。\r\n").arg(name);
    for (const Unencodable &lost : encoded.lost) {
        // A lone surrogate is named by its own code, not the U+FFFD that toUcs4 makes of it.
        const uint c = lost.character.size() == 1 ? lost.character[0].unicode() : lost.character.toUcs4().value(0);
        const QString code = QStringLiteral("U+%1").arg(c, 4, 16, QLatin1Char('0')).toUpper();
        if (ShowsAsItself(c))
            message += QStringLiteral("%1 行目の「%2」(%3)").arg(lost.line).arg(lost.character, code);
        else
            message += QStringLiteral("%1 行目の文字 %2").arg(lost.line).arg(code);
        // Written as 5C it would come back as a backslash; the full-width yen sign is safe.
        if (lost.character == QStringLiteral("\u00A5") && encoding == TextEncoding::Cp932)
            message += QStringLiteral(": 全角の「￥」なら保存できます");
        else if (lost.character == QStringLiteral("\uFFFD"))
            message += QStringLiteral(": ﾌｧｲﾙの読めなかったﾊﾞｲﾄです");
        else if (lost.character.size() == 1 && lost.character[0].isSurrogate())
            message += QStringLiteral(": 対になっていないｻﾛｹﾞｰﾄです");
        message += QStringLiteral("\r\n");
    }
    const qsizetype more = encoded.lostCount - static_cast<qsizetype>(encoded.lost.size());
    if (more > 0)
        message += QStringLiteral("ほかに %1 文字あります。\r\n").arg(more);
    return message + QStringLiteral("ﾌｧｲﾙは保存されていません。");
}

// Save writes over the document's own file only while it is as this window last read or wrote
// it; when another program (or an older state restored from a recovery copy) has put something
// else there, the user says whether to overwrite it.
bool MayOverwrite(Editor &editor, const frmNotePad &document)
{
    const QString path = SavePathOf(document);
    const std::optional<FileStamp> stamp = document.Doc().DiskStamp();
    // A name that has become a link (one put there by someone else, maybe) would send the text
    // wherever the link leads: said, with where that is, before anything is written through it.
    if (const std::optional<QString> target = LinkTarget(path); target && !(stamp && stamp->link)) {
        const QString question = QStringLiteral("[") + QDir::toNativeSeparators(path)
            + (stamp ? QStringLiteral("] は、読み込んだ後か前回保存した後に、ｼﾝﾎﾞﾘｯｸﾘﾝｸに置き換えられています。\r\n")
                     : QStringLiteral("] は、開いたときにはなかったのに、今はｼﾝﾎﾞﾘｯｸﾘﾝｸになっています。\r\n"))
            + QStringLiteral("ﾘﾝｸ先: ") + QDir::toNativeSeparators(*target) + QStringLiteral("\r\n")
            + QStringLiteral("ﾘﾝｸ先に上書きして保存しますか ?");
        return editor.Services().MessageBox(question, MsgStyle::YesNoWarning, Desktop::ApplicationTitle()) == MsgAnswer::Yes;
    }
    // Without a stamp nothing is known of what is there: a file that exists counts as changed.
    if (CompareWithDisk(path, stamp.value_or(FileStamp())) != DiskState::Changed)
        return true;
    const QString question = QStringLiteral("[") + QDir::toNativeSeparators(path)
        + QStringLiteral("] は、読み込んだ後か前回保存した後に、ほかのﾌﾟﾛｸﾞﾗﾑによって変更されています。\r\n")
        + QStringLiteral("上書きして保存しますか ?");
    return editor.Services().MessageBox(question, MsgStyle::YesNoWarning, QStringLiteral("Veltrin Korvi")) == MsgAnswer::Yes;
}

QString CannotOpenMessage(const QString &path)
{
    return path + QStringLiteral(" ﾌｧｲﾙを開けません。");
}

// The file's text in the window, read in the encoding given, with that encoding. A long file
// goes in a piece at a time while a second thread converts the pieces after it.
void ShowDecoded(frmNotePad &window, QByteArrayView bytes, TextEncoding encoding)
{
    PieceDecoder decoder(bytes, encoding);
    window.Doc().SetEncoding(decoder.Encoding());
    window.Text1->setTextInPieces([&decoder] { return decoder.Next(); });
    window.Doc().SetUnreadableBytes(decoder.Unreadable());
    const bool rewrite = decoder.WrittenBackOtherwise();
    window.Doc().SetSaveWouldChangeFile(rewrite, rewrite ? FaithfulJapaneseReading(bytes, encoding) : std::nullopt);
}

// Reads the file on a thread of its own while the window answers (a file on a stalled mount
// may never come); a progress window offers ｷｬﾝｾﾙ after half a second. Nothing when cancelled,
// or when the program ended meanwhile. hold is kept from taking keys for the time.
std::optional<ReadResult> ReadInBackground(Editor &editor, const QString &path, qint64 limit, QWidget *hold = nullptr)
{
    return editor.Services().Work().RunOnWorker<ReadResult>(
        QStringLiteral("%1 を読み込んでいます").arg(QDir::toNativeSeparators(path)),
        [path, limit](WorkProgress &progress) { return ReadWholeFile(path, limit, &progress); }, hold);
}

// A save of this file that was killed while it wrote the file in place left the whole old text
// in a copy beside it, and the file may now hold a mix. Before the file is read the user chooses
// the text as it is or the old one; the copy goes only after that choice.
void offerLeftCopies(Editor &editor, const QString &path)
{
    Desktop &desktop = editor.Services();
    // Looked for on a worker, as the read itself: the folder may be on a stalled mount.
    const std::optional<QStringList> copies = desktop.Work().RunOnWorker<QStringList>(
        QStringLiteral("%1 を読み込んでいます").arg(QDir::toNativeSeparators(path)),
        [path](WorkProgress &) { return LeftCopiesOf(path); });
    for (const QString &copy : copies.value_or(QStringList())) {
        const QString question = QStringLiteral("[%1] の保存が途中で止まったため、保存前の内容の控えが残っています。\r\n%2\r\n\r\n"
                                                "保存前の内容に戻しますか ?\r\n"
                                                "[はい] 控えの内容に戻して、控えを削除します。\r\n"
                                                "[いいえ] 今の内容のままにして、控えを削除します。\r\n"
                                                "[ｷｬﾝｾﾙ] 今は何もせず、控えを残します。")
                                     .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(copy));
        const int answer = desktop.MessageBox(question, MsgStyle::YesNoCancelWarning, QStringLiteral("Veltrin Korvi"));
        if (answer == MsgAnswer::Yes) {
            const ReadResult old = ReadWholeFile(copy, kLoadLimit);
            std::optional<QString> failure = old.ok() ? WriteWholeFile(path, old.bytes) : CannotOpenMessage(copy);
            if (failure) {
                desktop.MessageBox(*failure + QStringLiteral("\r\n控えは %1 に残してあります。").arg(QDir::toNativeSeparators(copy)),
                                   MsgStyle::Warning, Desktop::ApplicationTitle());
                continue;
            }
        } else if (answer != MsgAnswer::No) {
            continue;
        }
        RemoveLeftCopy(copy);
    }
}

// Reads path and, when it could be read, shows its text in a new window (window set); the
// hourglass is up for both. Nothing when the read was cancelled: no window was made.
std::optional<ReadResult> ReadAndShow(Editor &editor, const QString &path, qint64 limit, frmNotePad *&window)
{
    offerLeftCopies(editor, path);
    BusyPointer busy(editor.Services());
    std::optional<ReadResult> read = ReadInBackground(editor, path, limit);
    if (!read || !read->ok())
        return read;
    DocumentSetup setup;
    setup.path = path;
    setup.stamp = read->stamp;
    // Shown before the text is set: a text box given its width after its text lays out every
    // line at once, which for a long file costs more time and memory than the text itself.
    window = &MakeDocument(editor, setup);
    ShowDecoded(*window, read->bytes, DetectEncoding(read->bytes));
    window->Doc().SetChanged(false);
    read->bytes.clear(); // the window holds the text now
    return read;
}

} // namespace

void OpenCommand(Editor &editor, OpenLimit limit)
{
    FileDialog &dialog = editor.SharedFileDialog();
    Desktop &desktop = editor.Services();
    // The first Open of a run starts on the most recent file ("-" while none is listed).
    if (dialog.FileName.isEmpty())
        dialog.FileName = editor.Recent().FirstCaption();
    dialog.Filter = OpenFilter();
    if (desktop.ShowOpenDialog(dialog) == DialogResult::Cancelled)
        return;
    OpenPath(editor, dialog.FileName, limit);
}

namespace {

// After an Open, whatever the load did: the list records what the user asked for, and the
// document buttons come back.
void afterOpen(Editor &editor, const QString &path)
{
    editor.Recent().Add(path);
    RunState &state = editor.State();
    if (state.DocumentButtonsHidden) {
        editor.ShowDocumentButtons();
        state.DocumentButtonsHidden = kFalse;
    }
}

// An empty, unchanged document that Save writes to path, titled as a file loaded from there.
void showNewNamed(Editor &editor, const QString &path)
{
    DocumentSetup setup;
    setup.path = path;
    // Nothing was read: a file another program puts there meanwhile makes Save ask.
    setup.stamp = std::nullopt;
    MakeDocument(editor, setup);
}

} // namespace

namespace {

// With one window per file, the window already showing the file at path is made the active one:
// true then. The file is known by what it is on disk, not by how its path is spelled.
bool broughtToFront(Editor &editor, const QString &path)
{
    if (!editor.State().OneWindowPerFile)
        return false;
    const std::optional<FileIdentity> wanted = IdentityOf(path);
    if (!wanted)
        return false;
    for (frmNotePad *open : editor.OpenDocuments()) {
        if (!open->Doc().IsUntitled() && IdentityOf(open->Doc().SavePath()) == wanted) {
            editor.ShowDocument(open);
            return true;
        }
    }
    return false;
}

} // namespace

void OpenPath(Editor &editor, const QString &path, OpenLimit limit)
{
    if (broughtToFront(editor, path)) {
        afterOpen(editor, path);
        return;
    }
    Desktop &desktop = editor.Services();
    const bool classic = limit == OpenLimit::Classic;
    // One read, limited to the size allowed: the length a file reports is not trusted (a link
    // to a device reports none and never ends), and a missing file has no length at all.
    frmNotePad *window = nullptr;
    const std::optional<ReadResult> cancellable = ReadAndShow(editor, path, classic ? kOpenSizeLimit : kLoadLimit, window);
    // ｷｬﾝｾﾙ: as if Open had not been chosen.
    if (!cancellable)
        return;
    const ReadResult &read = *cancellable;
    if (classic && (read.failure == ReadFailure::Missing || read.failure == ReadFailure::TooLarge)) {
        desktop.MessageBox(QStringLiteral("ﾌｧｲﾙが大きすぎるため、開くことができません。"), MsgStyle::Plain);
        return;
    }
    if (!read.ok())
        desktop.MessageBox(CannotOpenMessage(path), MsgStyle::Plain);
    // Offered even when the file could not be read: the list records what the user asked for.
    afterOpen(editor, path);
}

namespace {

// Opens one file given from outside; false when it could not be read (nothing is said yet).
bool openGiven(Editor &editor, const QString &path)
{
    if (broughtToFront(editor, path)) {
        afterOpen(editor, path);
        return true;
    }
    frmNotePad *window = nullptr;
    const std::optional<ReadResult> cancellable = ReadAndShow(editor, path, kLoadLimit, window);
    if (!cancellable)
        return true;
    const ReadResult &read = *cancellable;
    if (read.failure == ReadFailure::Missing)
        showNewNamed(editor, path);
    afterOpen(editor, path);
    return read.ok() || read.failure == ReadFailure::Missing;
}

} // namespace

void OpenGivenFile(Editor &editor, const QString &path)
{
    OpenGivenFiles(editor, {path});
}

void OpenGivenFiles(Editor &editor, const QStringList &paths)
{
    QStringList failed;
    for (const QString &path : paths) {
        if (!openGiven(editor, path))
            failed << path;
    }
    if (failed.isEmpty())
        return;
    // Said once for all of them: fifty folders given at once are one message, not fifty.
    if (failed.size() == 1) {
        editor.Services().MessageBox(CannotOpenMessage(failed.first()), MsgStyle::Plain);
        return;
    }
    QString message = QStringLiteral("次の %1 個のﾌｧｲﾙを開けません。").arg(failed.size());
    for (const QString &path : std::as_const(failed))
        message += QStringLiteral("\r\n") + path;
    editor.Services().MessageBox(message, MsgStyle::Plain);
}

namespace {

// The new window, nullptr when the file could not be read (the user was told); nothing when
// the read was cancelled.
std::optional<frmNotePad *> loadOrCancel(Editor &editor, const QString &path)
{
    frmNotePad *window = nullptr;
    const std::optional<ReadResult> read = ReadAndShow(editor, path, kLoadLimit, window);
    if (!read)
        return std::nullopt;
    if (!read->ok())
        editor.Services().MessageBox(CannotOpenMessage(path), MsgStyle::Plain);
    return window;
}

} // namespace

frmNotePad *LoadDocument(Editor &editor, const QString &path)
{
    return loadOrCancel(editor, path).value_or(nullptr);
}

QString AskSaveFileName(Editor &editor, const QString &name)
{
    FileDialog &dialog = editor.SharedFileDialog();
    dialog.FileName = name;
    if (editor.Services().ShowSaveDialog(dialog) == DialogResult::Cancelled)
        return QString();
    return dialog.FileName;
}

bool WriteDocument(Editor &editor, frmNotePad &document, const QString &path)
{
    switch (AskBeforeRewrite(editor, document)) {
    case RewriteAnswer::Save:
        break;
    case RewriteAnswer::Reopen:
        ReopenCommand(editor, document, document.Doc().FaithfulReading().value_or(document.Doc().Encoding()));
        return false;
    case RewriteAnswer::Cancel:
        return false;
    }
    Desktop &desktop = editor.Services();
    const QString text = document.Doc().Text();

    const TextEncoding encoding = document.Doc().Encoding();

    // Nothing is written unless every character survives: a "?" in place of a character the
    // encoding cannot hold, or U+FFFD over bytes that could not be read, would silently damage
    // the user's file.
    EncodeResult encoded = EncodeText(text, encoding, document.Doc().HasUnreadableBytes());
    if (!encoded.ok()) {
        desktop.MessageBox(UnsavableMessage(encoded, encoding), MsgStyle::Warning, Desktop::ApplicationTitle());
        return false;
    }
    QByteArray bytes = std::move(encoded.bytes);
    // The file ends with a line break, but one already there, of whatever kind, is not followed
    // by another: a file opened and saved again must neither grow nor gain a blank line. Its
    // bytes hold nothing that can fail, and no byte order mark.
    // The break added is the document's kind, the one Enter types (LF in an LF file or a new
    // UTF-8 memo), whatever the encoding. An empty text has no last line to end.
    const QString trailing = LineBreaks::AfterLastLine(text, document.Doc().TypedBreak());
    if (!trailing.isEmpty())
        bytes += EncodeText(trailing, encoding).bytes.sliced(ByteOrderMark(encoding).size());

    std::optional<QString> failure;
    FileStamp written;
    {
        BusyPointer busy(desktop);
        failure = WriteWholeFile(path, bytes, &written);
    }
    if (failure) {
        desktop.MessageBox(*failure, MsgStyle::Warning, Desktop::ApplicationTitle());
        return false;
    }

    Document &saved = document.Doc();
    saved.SetFilePath(path);
    saved.SetDiskStamp(written);
    saved.SetTitle(path.toUpper());
    saved.SetChanged(false);
    editor.DocumentSaved(document);
    return true;
}

void SaveCommand(Editor &editor, frmNotePad &document)
{
    if (!document.Doc().IsUntitled() && !MayOverwrite(editor, document))
        return;
    const QString path = document.Doc().IsUntitled() ? AskSaveFileName(editor, QString()) : SavePathOf(document);
    if (!path.isEmpty())
        WriteDocument(editor, document, path);
}

void SaveAsCommand(Editor &editor, frmNotePad &document)
{
    const QString path = AskSaveFileName(editor, document.Doc().IsUntitled() ? QStringLiteral("Untitled.txt") : SavePathOf(document));
    if (path.isEmpty())
        return;
    WriteDocument(editor, document, path);
    editor.Recent().Add(path);
}

bool SaveForClose(Editor &editor, frmNotePad &document)
{
    if (!document.Doc().IsUntitled() && !MayOverwrite(editor, document))
        return false;
    const QString path = document.Doc().IsUntitled() ? AskSaveFileName(editor, QStringLiteral("untitled.txt")) : SavePathOf(document);
    if (path.isEmpty())
        return false;
    return WriteDocument(editor, document, path);
}

bool CloseQuestion(Editor &editor, frmNotePad &document)
{
    RunState &state = editor.State();
    if (!state.Registry.IsValidSlot(document.Slot()) || !state.Registry.DocumentStates(document.Slot()).Changed)
        return false;
    const QString question = QStringLiteral("[") + document.ShownTitle() + QStringLiteral("] 内のﾃｷｽﾄは変更されています。")
        + QStringLiteral("\r\n") + QStringLiteral("変更を保存しますか ?");
    switch (editor.Services().MessageBox(question, MsgStyle::YesNoCancelWarning, QStringLiteral("Veltrin Korvi"))) {
    case MsgAnswer::Yes:
        // A save that did not happen keeps the window, so that nothing is lost.
        return !SaveForClose(editor, document);
    case MsgAnswer::No:
        return false;
    default:
        return true;
    }
}

void OpenRecentFile(Editor &editor, const QString &path, bool fromFrame)
{
    if (!broughtToFront(editor, path) && !loadOrCancel(editor, path))
        return;
    editor.Recent().Refresh();
    RunState &state = editor.State();
    if (fromFrame && state.DocumentButtonsHidden) {
        editor.ShowDocumentButtons();
        state.DocumentButtonsHidden = kFalse;
    }
}

void ChooseEncodingCommand(Editor &, frmNotePad &document, TextEncoding encoding)
{
    Document &chosen = document.Doc();
    if (encoding == chosen.Encoding())
        return;
    chosen.SetEncoding(encoding);
    // The user asks for other bytes: nothing to warn of.
    chosen.SetSaveWouldChangeFile(false);
    chosen.SetChanged(true);
}

bool ReopenCommand(Editor &editor, frmNotePad &document, TextEncoding encoding)
{
    if (document.Doc().IsUntitled())
        return false;
    Desktop &desktop = editor.Services();
    RunState &state = editor.State();
    const int slot = document.Slot();
    const bool changed = state.Registry.IsValidSlot(slot) && state.Registry.DocumentStates(slot).Changed;
    if (changed) {
        const QString question = QStringLiteral("[") + document.ShownTitle() + QStringLiteral("] 内のﾃｷｽﾄは変更されています。")
            + QStringLiteral("\r\n") + QStringLiteral("開き直す前に変更を保存しますか ?");
        switch (desktop.MessageBox(question, MsgStyle::YesNoCancelWarning, QStringLiteral("Veltrin Korvi"))) {
        case MsgAnswer::Yes:
            if (!MayOverwrite(editor, document) || !WriteDocument(editor, document, SavePathOf(document)))
                return false;
            break;
        case MsgAnswer::No:
            break;
        default:
            return false;
        }
    }
    const QString path = SavePathOf(document);
    // The window may be closed while the file is read; it takes no keys meanwhile, as its text
    // is about to be replaced.
    const QPointer<frmNotePad> held(&document);
    std::optional<ReadResult> cancellable;
    {
        BusyPointer busy(desktop);
        cancellable = ReadInBackground(editor, path, kLoadLimit, &document);
        if (!cancellable || !held)
            return false;
        if (cancellable->ok()) {
            ShowDecoded(document, cancellable->bytes, encoding);
            document.Doc().SetDiskStamp(cancellable->stamp);
        }
    }
    const ReadResult &read = *cancellable;
    if (!read.ok()) {
        // The text stays as it was, changes included.
        desktop.MessageBox(CannotOpenMessage(path), MsgStyle::Plain);
        return false;
    }
    document.Doc().SetChanged(false);
    return true;
}
