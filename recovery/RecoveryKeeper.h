#pragma once

#include "recovery/RecoverySchedule.h"
#include "recovery/RecoveryStore.h"

#include <QObject>

// Recovery copies of the documents with unsaved changes, kept by document key (the slot): the
// frame says when a document changed, was saved or closed, and hands over a copy when one is
// due; the keeper decides when, and where on disk. It never asks the frame or the documents
// anything.
class RecoveryKeeper : public QObject {
    Q_OBJECT
public:
    explicit RecoveryKeeper(const QString &folder = RecoveryStore::DefaultFolder(), int pauseMs = 2000,
                            int longestMs = 30000);

    RecoveryStore &Store() { return m_store; }
    RecoverySchedule &Schedule() { return m_schedule; }

    void DocumentChanged(int key) { m_schedule.Changed(key); }
    void WriteCopy(int key, RecoveryCopy copy)
    {
        // Refused while the folder is not the user's own: tried again after the next pause.
        if (!m_ended && !m_store.Write(key, std::move(copy)))
            m_schedule.Changed(key);
    }
    // Saved, or closed: its copy goes and no new one is due.
    void DocumentClean(int key);
    void EndNormally();

signals:
    // The frame answers with WriteCopy while the document still has changes, DocumentClean if not.
    void CopyDue(int key);
    void WriteFailed(const QString &reason);

private:
    RecoveryStore m_store;
    RecoverySchedule m_schedule;
    bool m_ended = false;
};
