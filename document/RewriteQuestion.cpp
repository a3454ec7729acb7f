#include "document/RewriteQuestion.h"

#include "desktop/Desktop.h"
#include "document/Document.h"
#include "document/Editor.h"
#include "document/frmNotePad.h"
#include "encoding/TextEncoding.h"
#include "state/RunState.h"

RewriteAnswer AskBeforeRewrite(Editor &editor, frmNotePad &document)
{
    if (!document.Doc().SaveWouldChangeFile())
        return RewriteAnswer::Save;
    const std::optional<TextEncoding> faithful = document.Doc().FaithfulReading();
    // Reading the file again would drop unsaved changes (or, saved first, write the very bytes
    // this asks about): with changes only the menu's reopen entries, which ask about them, are named.
    RunState &state = editor.State();
    const bool changed = state.Registry.IsValidSlot(document.Slot()) && state.Registry.DocumentStates(document.Slot()).Changed;
    // Asked once: whatever the answer, the user knows, and a reopen reads the file anew.
    document.Doc().SetSaveWouldChangeFile(false, faithful);
    QString question = QStringLiteral("[") + document.ShownTitle() + QStringLiteral("] を ") + EncodingCaption(document.Doc().Encoding())
        + QStringLiteral(" で保存すると、ﾌｧｲﾙの内容が読み込んだときのﾊﾞｲﾄと同じになりません。")
        + QStringLiteral("文字ｺｰﾄﾞの判定が違っている可能性があります。\r\n");
    Desktop &desktop = editor.Services();
    if (!faithful || changed) {
        const QString other = faithful ? EncodingCaption(*faithful) + QStringLiteral(" として") : QStringLiteral("ほかの文字ｺｰﾄﾞで");
        question += other + QStringLiteral("読み直すには、ｵﾌﾟｼｮﾝ → 文字ｺｰﾄﾞ から開き直してください。\r\n")
            + QStringLiteral("このまま保存しますか ?");
        if (desktop.MessageBox(question, MsgStyle::YesNoWarning, Desktop::ApplicationTitle()) == MsgAnswer::Yes)
            return RewriteAnswer::Save;
        // Not saved: the question comes again at the next save.
        document.Doc().SetSaveWouldChangeFile(true, faithful);
        return RewriteAnswer::Cancel;
    }
    const QString other = EncodingCaption(*faithful);
    question += other + QStringLiteral(" で開き直しますか ?\r\n\r\n") + QStringLiteral("はい: ") + other
        + QStringLiteral(" で開き直す (保存しません)\r\n") + QStringLiteral("いいえ: このまま保存する\r\n")
        + QStringLiteral("ｷｬﾝｾﾙ: 保存しない");
    switch (desktop.MessageBox(question, MsgStyle::YesNoCancelWarning, Desktop::ApplicationTitle())) {
    case MsgAnswer::Yes:
        return RewriteAnswer::Reopen;
    case MsgAnswer::No:
        return RewriteAnswer::Save;
    default:
        // Cancelled, the question comes again at the next save.
        document.Doc().SetSaveWouldChangeFile(true, faithful);
        return RewriteAnswer::Cancel;
    }
}
