/*
 * Forwards due copies and write failures from its schedule and store, and clears or ends both on
 * request.
 */
#include "recovery/RecoveryKeeper.h"

RecoveryKeeper::RecoveryKeeper(const QString &folder, int pauseMs, int longestMs)
    : m_store(folder)
    , m_schedule(pauseMs, longestMs)
{
    connect(&m_schedule, &RecoverySchedule::Due, this, [this](int key) {
        if (!m_ended)
            emit CopyDue(key);
    });
    connect(&m_store, &RecoveryStore::WriteFailed, this, &RecoveryKeeper::WriteFailed);
}

void RecoveryKeeper::DocumentClean(int key)
{
    m_schedule.Forget(key);
    m_store.Remove(key);
}

void RecoveryKeeper::EndNormally()
{
    // Set before the store ends, so later Due signals and WriteCopy calls do nothing.
    m_ended = true;
    m_store.EndNormally();
}
