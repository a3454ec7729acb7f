#pragma once

#include <QtGlobal>

#include <atomic>

// How far long work has come, and whether the user asked it to stop. Shared between the work
// and its progress window; safe from any thread. Code that only reports its progress (a read,
// a conversion, a replace) includes this alone: it needs no widget.
class WorkProgress {
public:
    // total < 0: not known yet (the bar then only shows that something goes on).
    void Report(qint64 done, qint64 total = -1)
    {
        m_total.store(total, std::memory_order_relaxed);
        m_done.store(done, std::memory_order_relaxed);
    }
    bool CancelRequested() const { return m_cancel.load(std::memory_order_relaxed); }
    void RequestCancel() { m_cancel.store(true, std::memory_order_relaxed); }
    qint64 Done() const { return m_done.load(std::memory_order_relaxed); }
    qint64 Total() const { return m_total.load(std::memory_order_relaxed); }

private:
    std::atomic<qint64> m_done{0};
    std::atomic<qint64> m_total{-1};
    std::atomic<bool> m_cancel{false};
};
