#pragma once

#include <QObject>

class frmNotePad;
class frmVeltrin;
class RecoveryKeeper;
struct RecoveryCopy;

// The frame's side of the recovery copies: tells the keeper what happens to the documents,
// hands it a snapshot of a document when its copy is due, and at start-up offers back the
// documents an editor left when it did not end normally.
class RecoveryLink : public QObject {
    Q_OBJECT
public:
    RecoveryLink(frmVeltrin &frame, RecoveryKeeper &keeper);

    // A document window just made: its changes are followed from now on.
    void Watch(frmNotePad *window);
    // Saved or closed: its copy is no longer needed.
    void DocumentClean(int slot);
    // The start-up question; Yes reopens the left documents as changed documents, No discards
    // them, and Cancel (Escape, the close box) keeps them to be offered at the next start.
    void OfferLeftCopies();
    // The program ends normally: no copy stays behind.
    void End();

private:
    void copyDue(int slot);
    frmNotePad *restore(const RecoveryCopy &copy);

    frmVeltrin &m_frame;
    RecoveryKeeper &m_keeper;
    bool m_failureShown = false;
};
