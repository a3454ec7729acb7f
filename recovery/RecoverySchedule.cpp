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
        for (QTimer *timer : {timers.pause, timers.longest}) {
            timer->setSingleShot(true);
            connect(timer, &QTimer::timeout, this, [this, key] { fire(key); });
        }
        timers.pause->setInterval(m_pauseMs);
        timers.longest->setInterval(m_longestMs);
    }
    // Every keystroke puts the pause off again; the longest wait runs on from the first change
    // not yet copied.
    if (!timers.longest->isActive())
        timers.longest->start();
    timers.pause->start();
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

void RecoverySchedule::fire(int key)
{
    auto it = m_timers.find(key);
    if (it == m_timers.end())
        return;
    it->second.pause->stop();
    it->second.longest->stop();
    emit Due(key);
}
