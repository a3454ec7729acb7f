#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <map>

class QTimer;

// When a document's recovery copy is due: a short while after typing pauses, and at the latest
// a longer while after the first change not yet copied, however the typing goes on.
class RecoverySchedule : public QObject {
    Q_OBJECT
public:
    explicit RecoverySchedule(int pauseMs = 2000, int longestMs = 30000, QObject *parent = nullptr);

    // The document's text changed.
    void Changed(int key);
    // No copy is due for the document any more (saved, closed).
    void Forget(int key);
    bool Waiting(int key) const;

signals:
    void Due(int key);

private:
    struct Timers {
        QTimer *pause = nullptr;
        QTimer *longest = nullptr;
        // Since the last change: the pause timer runs on over the keys and, when it ends,
        // waits out what is left of the pause, instead of being started again at every key.
        QElapsedTimer sinceChange;
    };
    void pauseEnded(int key);
    void fire(int key);

    int m_pauseMs;
    int m_longestMs;
    std::map<int, Timers> m_timers;
};
