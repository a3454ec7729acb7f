#pragma once

#include "longwork/WorkProgress.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QWidget;
class WorkHost;

// Long work that keeps the window answering.
//
// Two ways to run something that may take long, both reached as desktop.Work():
//  - RunOnWorker: work that needs no widget (reading a file) runs on a thread of its own while
//    the caller waits in a local event loop;
//  - RunInSlices: work on widgets (an edit of the text box) runs here, a short stretch at a
//    time, with the events served between the stretches.
// Work done within about 30 ms returns without serving a single event. Longer work shows, after
// about half a second, a progress window over the frame: what is being done, a progress bar and
// ｷｬﾝｾﾙ (also Escape, Enter, or the close box). The window is not modal, so that the frame paints
// and the other documents take keys while a file is read; the document the work changes is
// held (disabled) instead, and a command that would change it meanwhile asks Held() first.
//
// What the caller must know, because events are served during the wait:
//  - anything may happen meanwhile: keys in other documents, menus, another long work started
//    from an event (it finishes inside this one), the frame closed. Hold every window the call
//    uses in a QPointer and look at it again afterwards;
//  - a worker function owns everything it touches: capture by value, never a reference. On
//    ｷｬﾝｾﾙ the wait ends at once, and a worker blocked in the kernel (a stalled mount) is left to
//    finish alone; its result is dropped and it never keeps the program from ending;
//  - Cancelled means nothing may have changed: a slice step changes only what the caller can
//    take back, or works on a copy that is applied when the whole has Finished;
//  - when the program ends (CancelAll, or the application quits) every wait ends as Cancelled;
//  - a wait started inside another returns first; the outer one, done meanwhile, only takes its
//    window away until then.
// Exception: a thread held by the kernel itself (a mount whose server answers neither the read
// nor an interrupt) keeps even a killed process until the mount goes; no program can help that.

enum class WorkOutcome { Finished, Cancelled };

// The part of a worker's job the waiting side sees; the job itself is shared with its thread.
class WorkerJob {
public:
    virtual ~WorkerJob() = default;
    virtual void Run(WorkProgress &progress) = 0;
};

class LongWork {
public:
    // The delays, fixed for the user; a test may read them.
    static constexpr int kQuickMs = 30;      // waited for without serving events
    static constexpr int kWindowDelayMs = 500;

    // The host gives the progress window its parent and title, and holds the busy pointer.
    explicit LongWork(WorkHost &host);
    ~LongWork();
    LongWork(const LongWork &) = delete;
    LongWork &operator=(const LongWork &) = delete;

    // Runs work on a thread of its own; its result once finished, nothing when cancelled.
    // caption says what is being done, as the progress window shows it ("... を読み込んでいます").
    // hold, when given, is disabled for the wait.
    template <typename Result>
    std::optional<Result> RunOnWorker(const QString &caption, std::function<Result(WorkProgress &)> work,
                                      QWidget *hold = nullptr)
    {
        struct Job final : WorkerJob {
            std::function<Result(WorkProgress &)> work;
            std::optional<Result> result;
            void Run(WorkProgress &progress) override { result = work(progress); }
        };
        auto job = std::make_shared<Job>();
        job->work = std::move(work);
        if (WaitFor(caption, job, hold) == WorkOutcome::Cancelled)
            return std::nullopt;
        return std::move(job->result);
    }

    // Calls step again and again, here, until it returns false (all done); between stretches of
    // about 20 ms the events are served. step reports its progress and sees no cancel: a
    // Cancelled call simply stops calling it.
    WorkOutcome RunInSlices(const QString &caption, const std::function<bool(WorkProgress &)> &step,
                            QWidget *hold = nullptr);

    // Every wait ends as Cancelled; for the end of the program.
    void CancelAll();
    // Whether work is waited for now (in any nesting).
    bool Running() const { return !m_waits.isEmpty(); }
    // Whether the widget, or a window it lies in, is held by running work.
    bool Held(const QWidget *widget) const;
    // For tests: every worker waits this long before its work, as on a slow machine or with a
    // text far longer, so that work quick here still brings the progress window. A cancel ends
    // the wait.
    void SetWorkerDelayForTests(int ms) { m_workerDelayMs = ms; }

private:
    struct Waiting;
    WorkOutcome WaitFor(const QString &caption, std::shared_ptr<WorkerJob> job, QWidget *hold);

    WorkHost &m_host;
    QList<Waiting *> m_waits; // innermost last
    int m_workerDelayMs = 0;
};
