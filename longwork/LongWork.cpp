#include "longwork/LongWork.h"

#include "longwork/WorkHost.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// How long a slice of work on this thread runs before the events are served again: short
// enough that a key typed meanwhile shows within a frame or two.
constexpr int kSliceMs = 20;
// How often the bar follows the work.
constexpr int kBarMs = 100;

// Not modal: the frame keeps painting and the other documents keep taking keys. Escape, Enter,
// Space on the button and the close box all cancel.
class ProgressWindow final : public QDialog {
public:
    ProgressWindow(QWidget *parent, const QString &title, const QString &caption)
        : QDialog(parent)
    {
        setObjectName(QStringLiteral("frmProgress"));
        setWindowTitle(title);
        // A box to wait in: nothing to make larger or put away, only to close (which cancels).
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        setModal(false);
        auto *layout = new QVBoxLayout(this);
        m_caption = new QLabel(caption, this);
        m_caption->setObjectName(QStringLiteral("lblCaption"));
        m_caption->setTextFormat(Qt::PlainText);
        m_caption->setWordWrap(true);
        m_bar = new QProgressBar(this);
        m_bar->setObjectName(QStringLiteral("barProgress"));
        m_bar->setAccessibleName(QStringLiteral("進行状況"));
        m_bar->setAccessibleDescription(caption);
        m_bar->setRange(0, 0);
        m_cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
        m_cancel->setObjectName(QStringLiteral("cmdCancel"));
        m_cancel->setAccessibleName(QStringLiteral("ｷｬﾝｾﾙ"));
        m_cancel->setDefault(true);
        m_cancel->setAutoDefault(true);
        connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
        layout->addWidget(m_caption);
        layout->addWidget(m_bar);
        layout->addWidget(m_cancel, 0, Qt::AlignRight);
        setAccessibleDescription(caption);
        setMinimumWidth(360);
    }

    // total < 0: not known; the bar then runs without an end.
    void Show(qint64 done, qint64 total)
    {
        if (total <= 0) {
            m_bar->setRange(0, 0);
        } else {
            // In thousandths, as the bar counts in int.
            m_bar->setRange(0, 1000);
            m_bar->setValue(int(qBound<qint64>(0, done, total) * 1000 / total));
        }
    }

    void Present()
    {
        show();
        raise();
        activateWindow();
        m_cancel->setFocus(Qt::OtherFocusReason);
    }

private:
    QLabel *m_caption = nullptr;
    QProgressBar *m_bar = nullptr;
    QPushButton *m_cancel = nullptr;
};

// What a worker thread and the waiting side share. The worker may outlive the wait, the
// window and the program's own objects: it reaches the waiting side only through waker, under
// the lock, and only while the wait is still there.
struct WorkerShared {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    QObject *waker = nullptr; // lives on the waiting side; cleared before it goes
    std::function<void()> wake;
    WorkProgress progress;
    std::shared_ptr<WorkerJob> job;
};

} // namespace

// One wait with its progress window; lives on the waiting caller's stack.
struct LongWork::Waiting {
    enum class State { Running, Finished, Cancelled };

    Waiting(LongWork &owner, const QString &caption, WorkProgress &progress, const QElapsedTimer &since, QWidget *hold)
        : owner(owner)
        , caption(caption)
        , progress(progress)
        , hold(hold)
    {
        owner.m_waits.append(this);
        if (hold) {
            holdWasDisabled = hold->testAttribute(Qt::WA_ForceDisabled);
            // A disabled widget hands its focus on to the next one, which may be another
            // document's, and that document would come to the front: the focus is let go
            // instead, and given back afterwards.
            // (The window's own focus, which it gets back when next active, is meant: another
            // window, a dialog the work was started from, may have the keys now.)
            QWidget *focus = hold->window()->focusWidget();
            if (focus && (focus == hold || hold->isAncestorOf(focus))) {
                focusBefore = focus;
                focus->clearFocus();
            }
            hold->setEnabled(false);
        }
        showTimer.setSingleShot(true);
        QObject::connect(&showTimer, &QTimer::timeout, &loop, [this] { present(); });
        showTimer.start(std::max<qint64>(0, kWindowDelayMs - since.elapsed()));
        barTimer.setInterval(kBarMs);
        QObject::connect(&barTimer, &QTimer::timeout, &loop, [this] {
            if (window)
                window->Show(this->progress.Done(), this->progress.Total());
        });
    }

    ~Waiting()
    {
        closeWindow();
        if (hold && !holdWasDisabled)
            hold->setEnabled(true);
        // Unless the user has put the focus elsewhere in that window meanwhile. The window
        // itself is given the keys back by the window manager, as the progress window goes.
        if (focusBefore && focusBefore->isEnabled()) {
            QWidget *windowFocus = focusBefore->window()->focusWidget();
            if (!windowFocus || windowFocus == focusBefore)
                focusBefore->setFocus(Qt::OtherFocusReason);
        }
        owner.m_waits.removeOne(this);
    }

    void present()
    {
        if (state != State::Running)
            return;
        // Over a modal dialog the work was started from (Replace All), it must be that dialog's
        // child: it would otherwise take neither keys nor clicks while the dialog is open.
        QWidget *modal = QApplication::activeModalWidget();
        window = new ProgressWindow(modal ? modal : owner.m_host.DialogParent(), owner.m_host.WindowTitle(), caption);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        QObject::connect(window, &QDialog::rejected, &loop, [this] { cancel(); });
        window->Show(progress.Done(), progress.Total());
        // The hourglass over the whole screen would say the window does not answer; it does.
        busyWas = owner.m_host.BusyPointer();
        owner.m_host.SetBusyPointer(false);
        window->Present();
        barTimer.start();
    }

    void closeWindow()
    {
        barTimer.stop();
        showTimer.stop();
        if (window) {
            // Hidden at once; deleted later, as this may run inside its own button's click.
            QDialog *gone = window;
            window = nullptr;
            gone->disconnect(&loop);
            gone->hide();
            gone->deleteLater();
            if (busyWas)
                owner.m_host.SetBusyPointer(true);
        }
    }

    void finish()
    {
        if (state != State::Running)
            return;
        state = State::Finished;
        closeWindow();
        loop.quit();
    }

    void cancel()
    {
        if (state != State::Running)
            return;
        state = State::Cancelled;
        progress.RequestCancel();
        closeWindow();
        loop.quit();
    }

    WorkOutcome exec()
    {
        if (state == State::Running)
            loop.exec();
        // Ended from outside (the application quits): nothing is taken from the work.
        if (state == State::Running)
            cancel();
        return state == State::Finished ? WorkOutcome::Finished : WorkOutcome::Cancelled;
    }

    LongWork &owner;
    QString caption;
    WorkProgress &progress;
    QPointer<QWidget> hold;
    QPointer<QWidget> focusBefore;
    bool holdWasDisabled = false;
    bool busyWas = false;
    State state = State::Running;
    QEventLoop loop;
    QTimer showTimer;
    QTimer barTimer;
    QPointer<ProgressWindow> window;
};

LongWork::LongWork(WorkHost &host)
    : m_host(host)
{
}

LongWork::~LongWork()
{
    CancelAll();
}

void LongWork::CancelAll()
{
    const QList<Waiting *> waits = m_waits;
    for (Waiting *wait : waits)
        wait->cancel();
}

bool LongWork::Held(const QWidget *widget) const
{
    if (!widget)
        return false;
    for (const Waiting *wait : m_waits) {
        if (wait->hold && (wait->hold == widget || wait->hold->isAncestorOf(widget)))
            return true;
    }
    return false;
}

WorkOutcome LongWork::WaitFor(const QString &caption, std::shared_ptr<WorkerJob> job, QWidget *hold)
{
    QElapsedTimer since;
    since.start();
    auto shared = std::make_shared<WorkerShared>();
    shared->job = std::move(job);
    // Detached: a read blocked in the kernel cannot be interrupted, and must neither keep the
    // program from ending nor hold anything of the waiting side. It ends when the read does.
    std::thread([shared, delay = m_workerDelayMs] {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < delay && !shared->progress.CancelRequested())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        shared->job->Run(shared->progress);
        // The job (and whatever its work holds) goes with the last owner; the result with it
        // when nobody waits any more.
        std::lock_guard lock(shared->mutex);
        shared->finished = true;
        if (shared->waker) {
            QObject *waker = shared->waker;
            auto wake = shared->wake;
            QMetaObject::invokeMethod(waker, [wake] { wake(); }, Qt::QueuedConnection);
        }
        shared->done.notify_all();
    }).detach();

    {
        std::unique_lock lock(shared->mutex);
        if (shared->done.wait_for(lock, std::chrono::milliseconds(kQuickMs), [&] { return shared->finished; }))
            return WorkOutcome::Finished;
    }

    Waiting wait(*this, caption, shared->progress, since, hold);
    QObject waker;
    {
        std::lock_guard lock(shared->mutex);
        if (shared->finished)
            return WorkOutcome::Finished;
        shared->waker = &waker;
        shared->wake = [&wait] { wait.finish(); };
    }
    const WorkOutcome outcome = wait.exec();
    {
        // From here on the worker finds nobody to wake; a wake already posted dies with waker.
        std::lock_guard lock(shared->mutex);
        shared->waker = nullptr;
        shared->wake = nullptr;
    }
    return outcome;
}

WorkOutcome LongWork::RunInSlices(const QString &caption, const std::function<bool(WorkProgress &)> &step, QWidget *hold)
{
    QElapsedTimer since;
    since.start();
    WorkProgress progress;
    bool more = true;
    while (more && since.elapsed() < kQuickMs)
        more = step(progress);
    if (!more)
        return WorkOutcome::Finished;

    Waiting wait(*this, caption, progress, since, hold);
    QTimer slices;
    slices.setInterval(0);
    QObject::connect(&slices, &QTimer::timeout, &wait.loop, [&] {
        QElapsedTimer slice;
        slice.start();
        while (more && wait.state == Waiting::State::Running && slice.elapsed() < kSliceMs)
            more = step(progress);
        if (!more) {
            slices.stop();
            wait.finish();
        }
    });
    slices.start();
    const WorkOutcome outcome = wait.exec();
    slices.stop();
    return outcome;
}
