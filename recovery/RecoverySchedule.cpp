/*
 * Decides per document key when a recovery copy is due, using two single-shot timers made at the
 * key's first change. The pause timer is not restarted at each change; when it ends, it waits out
 * what is left of the pause since the last change. The longest timer starts at the first change
 * not yet copied. Whichever ends first calls fire, which stops both and emits Due. Forget drops
 * the key's timers.
 */
#include "recovery/RecoverySchedule.h"

#include <QTimer>

RecoverySchedule::RecoverySchedule(int pauseMs, int longestMs, QObject *parent)
    : QObject(parent)
    , m_pauseMs(pauseMs)
    , m_longestMs(longestMs)
{
}

void RecoverySchedule::Changed(int key)
{
    Timers &timers = m_timers[key];
    if (!timers.pause) {
        timers.pause = new QTimer(this);
        timers.longest = new QTimer(this);
        for (QTimer *timer : {timers.pause, timers.longest})
            timer->setSingleShot(true);
        connect(timers.pause, &QTimer::timeout, this, [this, key] { pauseEnded(key); });
        connect(timers.longest, &QTimer::timeout, this, [this, key] { fire(key); });
        timers.longest->setInterval(m_longestMs);
    }
    // Every keystroke puts the pause off again; the longest wait runs on from the first change
    // not yet copied.
    timers.sinceChange.start();
    if (!timers.longest->isActive())
        timers.longest->start();
    if (!timers.pause->isActive())
        timers.pause->start(m_pauseMs);
}

void RecoverySchedule::pauseEnded(int key)
{
    auto it = m_timers.find(key);
    if (it == m_timers.end())
        return;
    // With a pause of 2000 ms and the last change 1500 ms ago, left is 500, so the pause timer
    // runs again for 500 ms before firing.
    const qint64 left = m_pauseMs - it->second.sinceChange.elapsed();
    if (left > 0) {
        it->second.pause->start(static_cast<int>(left));
        return;
    }
    fire(key);
}

void RecoverySchedule::Forget(int key)
{
    auto it = m_timers.find(key);
    if (it == m_timers.end())
        return;
    // Forget may come from inside a timer's own timeout.
    for (QTimer *timer : {it->second.pause, it->second.longest}) {
        timer->stop();
        timer->deleteLater();
    }
    m_timers.erase(it);
}

bool RecoverySchedule::Waiting(int key) const
{
    auto it = m_timers.find(key);
    return it != m_timers.end() && (it->second.pause->isActive() || it->second.longest->isActive());
}

// Stopping both timers means the next Changed starts the longest wait afresh from that change.
void RecoverySchedule::fire(int key)
{
    auto it = m_timers.find(key);
    if (it == m_timers.end())
        return;
    it->second.pause->stop();
    it->second.longest->stop();
    emit Due(key);
}
