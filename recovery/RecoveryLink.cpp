#include "recovery/RecoveryLink.h"

#include "desktop/Desktop.h"
#include "document/Document.h"
#include "document/Editor.h"
#include "document/MakeDocument.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "recovery/RecoveryKeeper.h"
#include "state/RunState.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace {

const QString kFrameTitle = QStringLiteral("Veltrin Korvi");
// The question lists this many titles at most.
constexpr int kTitlesListed = 10;

} // namespace

RecoveryLink::RecoveryLink(Editor &editor, RecoveryKeeper &keeper, QObject *parent)
    : QObject(parent)
    , m_editor(editor)
    , m_keeper(keeper)
{
    connect(&keeper, &RecoveryKeeper::CopyDue, this, &RecoveryLink::copyDue);
    connect(&keeper, &RecoveryKeeper::WriteFailed, this, [this](const QString &reason) {
        // Said once a run: the next copy would fail the same way, every few seconds.
        if (m_failureShown)
            return;
        m_failureShown = true;
        m_editor.Services().MessageBox(reason + QStringLiteral("\r\n復元用ｺﾋﾟｰを保存できません。"), MsgStyle::Warning,
                                      kFrameTitle);
    });
}

void RecoveryLink::Watch(frmNotePad *window)
{
    connect(window->Text1, &TextArea::Change, this, [this, window = QPointer<frmNotePad>(window)] {
        if (window)
            m_keeper.DocumentChanged(window->Slot());
    });
    // A new encoding changes no text, but the document is changed and its copy must say so.
    connect(&window->Doc(), &Document::EncodingChanged, this, [this, window = QPointer<frmNotePad>(window)] {
        if (window)
            m_keeper.DocumentChanged(window->Slot());
    });
}

void RecoveryLink::DocumentClean(int slot)
{
    m_keeper.DocumentClean(slot);
}

void RecoveryLink::copyDue(int slot)
{
    const DocumentRegistry &registry = m_editor.State().Registry;
    if (!registry.IsValidSlot(slot) || registry.DocumentStates(slot).Closed || !registry.DocumentStates(slot).Changed) {
        m_keeper.DocumentClean(slot);
        return;
    }
    const Document &document = m_editor.DocumentWindows(slot)->Doc();
    // The text is a shared snapshot; converting and writing it is the keeper's worker's job.
    RecoveryCopy copy;
    copy.text = document.Text();
    copy.title = document.Title();
    if (!document.IsUntitled())
        copy.path = document.SavePath();
    copy.time = QDateTime::currentDateTimeUtc();
    copy.encoding = document.Encoding();
    copy.unreadable = document.HasUnreadableBytes();
    if (!document.IsUntitled())
        copy.stamp = document.DiskStamp();
    m_keeper.WriteCopy(slot, std::move(copy));
}

void RecoveryLink::OfferLeftCopies()
{
    RecoveryStore &store = m_keeper.Store();
    const QList<RecoveryStore::LeftCopy> left = store.ClaimLeftCopies();
    QList<RecoveryCopy> copies;
    QString damaged;
    for (const RecoveryStore::LeftCopy &item : left) {
        if (item.copy)
            copies << *item.copy;
        else
            damaged += QStringLiteral("\r\n%1: %2").arg(QDir::toNativeSeparators(item.file), item.error);
    }
    if (!damaged.isEmpty()) {
        m_editor.Services().MessageBox(
            QStringLiteral("次の復元用ｺﾋﾟｰは壊れているため読み込めません。") + damaged
                + QStringLiteral("\r\n\r\nこれらは %1 に移します。")
                      .arg(QDir::toNativeSeparators(QDir(store.Folder()).filePath(QStringLiteral("damaged")))),
            MsgStyle::Warning, kFrameTitle);
    }
    if (!copies.isEmpty()) {
        QString question = QStringLiteral("前回 Veltrin Korvi が正常に終了しなかったため、保存されていない文書が %1 件残っています。\r\n")
                               .arg(copies.size());
        for (int i = 0; i < copies.size() && i < kTitlesListed; ++i)
            question += QStringLiteral("\r\n[%1] %2").arg(copies[i].title, copies[i].time.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm")));
        if (copies.size() > kTitlesListed)
            question += QStringLiteral("\r\nほか %1 件").arg(copies.size() - kTitlesListed);
        question += QStringLiteral("\r\n\r\nこれらの文書を復元しますか ?\r\n"
                                   "(いいえ を選ぶと、これらの変更は失われます。\r\n"
                                   "ｷｬﾝｾﾙ、Esc ｷｰまたは閉じるﾎﾞﾀﾝでは何も失われず、次回の起動時にもう一度お尋ねします。)");
        // Only an explicit No throws the copies away; a box closed in passing leaves them for later.
        const int answer = m_editor.Services().MessageBox(question, MsgStyle::YesNoCancelQuestion, kFrameTitle);
        if (answer != MsgAnswer::Yes && answer != MsgAnswer::No) {
            store.ReleaseClaimed();
            return;
        }
        if (answer == MsgAnswer::Yes) {
            for (const RecoveryCopy &copy : copies) {
                frmNotePad *document = restore(copy);
                // Copied again at once under this editor, before the old copy goes.
                RecoveryCopy again = copy;
                again.title = document->Doc().Title();
                again.time = QDateTime::currentDateTimeUtc();
                m_keeper.WriteCopy(document->Slot(), std::move(again));
            }
        }
    }
    store.DiscardClaimed();
}

frmNotePad *RecoveryLink::restore(const RecoveryCopy &copy)
{
    frmNotePad *window = nullptr;
    if (copy.path.isEmpty()) {
        window = m_editor.NewDocument();
    } else {
        // As the file was opened: Save writes where it would have.
        DocumentSetup setup;
        setup.path = copy.path;
        setup.title = copy.title;
        // The file as the document last knew it: Save asks only when another program has changed
        // it since. A copy without a stamp knows nothing of the file, and Save always asks.
        setup.stamp = copy.stamp;
        window = &MakeDocument(m_editor, setup);
        m_editor.ShowDocumentButtons();
    }
    Document &document = window->Doc();
    document.SetEncoding(copy.encoding);
    document.SetUnreadableBytes(copy.unreadable);
    window->Text1->setText(copy.text);
    document.SetChanged(true);
    return window;
}

void RecoveryLink::End()
{
    m_keeper.EndNormally();
}
