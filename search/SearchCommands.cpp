#include "search/SearchCommands.h"

#include "desktop/Desktop.h"
#include "document/Editor.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "search/FindStep.h"
#include "search/frmFind.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {

// The case-folded text of one text area, kept on the text area itself so that it goes away
// with it, and rebuilt only when the text has changed since.
class FoldedTextCache : public QObject {
public:
    explicit FoldedTextCache(TextArea *area)
        : QObject(area)
        , m_area(area)
    {
        setObjectName(Name());
    }

    static QString Name() { return QStringLiteral("korviFoldedText"); }

    const QString &Folded()
    {
        // The edits made since are folded and replayed in place; after too many, or a new
        // text, the whole text is folded again.
        if (m_valid && m_revision != m_area->Revision()) {
            m_valid = m_area->FollowEdits(m_folded, m_revision, FoldCase);
            m_revision = m_area->Revision();
        }
        if (!m_valid) {
            m_folded = FoldCase(m_area->Text());
            m_revision = m_area->Revision();
            m_valid = true;
        }
        return m_folded;
    }

private:
    TextArea *m_area;
    QString m_folded;
    quint64 m_revision = 0;
    bool m_valid = false;
};

} // namespace

const QString &FoldedText(TextArea *area)
{
    // Found by name: a class without its own meta-object cannot be looked up by type.
    auto *cache = dynamic_cast<FoldedTextCache *>(
        area->findChild<QObject *>(FoldedTextCache::Name(), Qt::FindDirectChildrenOnly));
    if (!cache)
        cache = new FoldedTextCache(area);
    return cache->Folded();
}

bool FindNext(Editor &editor, std::optional<int> direction)
{
    frmNotePad *document = editor.ActiveDocument();
    if (!document)
        return false;
    TextArea *area = document->Text1;
    SearchSettings &search = editor.State().Search;

    const QString subject = area->Text();
    const QString *folded = search.FindMatchCase != 0 ? nullptr : &FoldedText(area);
    SearchSettings settings = search;
    if (direction)
        settings.FindDirection = static_cast<qint16>(*direction);
    const std::optional<qsizetype> found = FindStep(subject, area->SelStart(), settings, folded);
    if (found) {
        area->setSelStart(static_cast<int>(*found));
        area->setSelLength(static_cast<int>(search.FindText.size()));
    } else {
        editor.Services().MessageBox(QStringLiteral("文字列 \"") + search.FindText + QStringLiteral("\" が見つかりません。"),
                                    MsgStyle::Plain, Desktop::ApplicationTitle());
    }
    search.LastFoundStart = area->SelStart();
    search.FindRestart = false;
    return found.has_value();
}

void FindCommand(Editor &editor)
{
    frmNotePad *document = editor.ActiveDocument();
    if (!document)
        return;
    SearchSettings &search = editor.State().Search;

    frmFind dialog(editor); // its load handler runs here
    const QString selected = document->Text1->SelText();
    dialog.Text1->setText(selected.isEmpty() ? search.FindText : selected);
    search.FindRestart = true;
    if (search.FindMatchCase != 0)
        dialog.chkCase->setChecked(true);
    editor.Services().ShowModal(dialog);
}

void FindNextCommand(Editor &editor)
{
    if (!editor.ActiveDocument())
        return;
    if (editor.State().Search.FindText.isEmpty())
        FindCommand(editor);
    else
        FindNext(editor);
}
