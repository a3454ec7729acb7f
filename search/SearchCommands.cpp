#include "search/SearchCommands.h"

#include "desktop/Desktop.h"
#include "document/Editor.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "search/SearchMatch.h"
#include "search/frmFind.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QThread>

#include <atomic>
#include <optional>
#include <utility>

namespace {

// Up to this many characters the matches are counted at once; a longer text is counted on a
// thread of its own, so that the window answers meanwhile.
constexpr qsizetype kCountAtOnce = 1 << 20;

// Which match begins at `at` among all matches of the text, and how many there are. Nothing is
// kept but the two numbers. Stops early, with nothing, once `stop` is set.
std::optional<std::pair<int, int>> countMatches(QStringView text, const SearchSettings &settings, qsizetype at,
                                                const std::atomic_bool *stop = nullptr)
{
    int index = 0;
    int total = 0;
    bool stopped = false;
    ForEachMatch(text, settings, [&](const SearchMatch &m) {
        if (stop && stop->load(std::memory_order_relaxed)) {
            stopped = true;
            return false;
        }
        ++total;
        if (m.start <= at)
            index = total;
        return true;
    });
    if (stopped)
        return std::nullopt;
    return std::pair<int, int>{index, total};
}

QString countNote(const QString &before, std::pair<int, int> count)
{
    const QString text = QStringLiteral("一致 %1 / %2").arg(count.first).arg(count.second);
    return before.isEmpty() ? text : before + QStringLiteral("　") + text;
}

// A count on a thread of its own, owned by the document it counts for: closing the document (or
// the program ending) stops the thread and waits for it, so it never outlives what it reports to
// nor the program's own data it reads. Its result comes back as an event to this object, which
// is dropped with it.
class MatchCount final : public QObject {
public:
    MatchCount(frmNotePad *document, const QString &text, const SearchSettings &settings, qsizetype at,
               const QString &before, quint64 ticket)
        : QObject(document)
    {
        const quint64 revision = document->Text1->Revision();
        m_worker = QThread::create([this, document, text, settings, at, before, ticket, revision] {
            const auto count = countMatches(text, settings, at, &m_stop);
            if (!count)
                return;
            QMetaObject::invokeMethod(
                this,
                [this, document, count, before, ticket, revision] {
                    if (ticket == latestTicket() && document->Text1->Revision() == revision)
                        document->SetStatusNote(countNote(before, *count));
                    deleteLater();
                },
                Qt::QueuedConnection);
        });
        m_worker->setObjectName(QStringLiteral("MatchCount"));
        m_worker->setParent(this);
        // The program may end with the document still open: the count stops before anything
        // it uses goes away.
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &MatchCount::stop);
        m_worker->start(QThread::LowPriority);
    }

    ~MatchCount() override { stop(); }

    void stop()
    {
        m_stop.store(true, std::memory_order_relaxed);
        m_worker->wait();
    }

    static quint64 &latestTicket()
    {
        static quint64 latest = 0;
        return latest;
    }

private:
    std::atomic_bool m_stop{false};
    QThread *m_worker = nullptr;
};

// The status bar's "一致 3 / 17" for the match now selected, after the note of the step.
void showMatchCount(frmNotePad *document, const QString &text, const SearchSettings &settings, qsizetype at,
                    const QString &before)
{
    // Only the latest count is shown: one that comes late for an older step is dropped, and an
    // older count still running is stopped.
    const quint64 ticket = ++MatchCount::latestTicket();
    for (QObject *child : document->children()) {
        if (auto *older = dynamic_cast<MatchCount *>(child))
        {
            older->stop();
            older->deleteLater();
        }
    }
    if (text.size() <= kCountAtOnce) {
        document->SetStatusNote(countNote(before, *countMatches(text, settings, at)));
        return;
    }
    document->SetStatusNote(before);
    new MatchCount(document, text, settings, at, before, ticket);
}

} // namespace

bool FindNext(Editor &editor, std::optional<int> direction)
{
    frmNotePad *document = editor.ActiveDocument();
    if (!document)
        return false;
    TextArea *area = document->Text1;
    SearchSettings &search = editor.State().Search;

    // The text area's own copy of its text, kept up to date from each edit; ignoring case folds
    // it a stretch at a time as it is scanned, so no second copy is kept beside it.
    const QString subject = area->Text();
    SearchSettings settings = search;
    if (direction)
        settings.FindDirection = static_cast<qint16>(*direction);
    const SearchOutcome outcome = SearchStep(subject, area->SelStart(), settings);
    if (!outcome.error.isEmpty()) {
        // A bad pattern: said, and nothing moves.
        editor.Services().MessageBox(outcome.error, MsgStyle::Plain, Desktop::ApplicationTitle());
        return false;
    }
    if (outcome.match) {
        area->setSelStart(static_cast<int>(outcome.match->start));
        area->setSelLength(static_cast<int>(outcome.match->length));
        QString note;
        if (outcome.wrapped)
            note = settings.FindDirection == 1 ? QStringLiteral("先頭から検索しました") : QStringLiteral("末尾から検索しました");
        showMatchCount(document, subject, settings, outcome.match->start, note);
    } else {
        editor.Services().MessageBox(QStringLiteral("文字列 \"") + search.FindText + QStringLiteral("\" が見つかりません。"),
                                    MsgStyle::Plain, Desktop::ApplicationTitle());
    }
    search.LastFoundStart = area->SelStart();
    search.FindRestart = false;
    if (search.HighlightAll)
        area->viewport()->update(); // the search text may be new: every match shown anew
    return outcome.match.has_value();
}

void FindCommand(Editor &editor)
{
    frmNotePad *document = editor.ActiveDocument();
    if (!document)
        return;
    SearchSettings &search = editor.State().Search;

    frmFind dialog(search, editor.Services().DialogParent()); // its load handler runs here
    QObject::connect(&dialog, &frmFind::FindRequested, &dialog, [&editor] { FindNext(editor); });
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
