#pragma once

#include <QObject>

class Editor;
class frmNotePad;
class RecoveryKeeper;
struct RecoveryCopy;

// The editor's side of the recovery copies: tells the keeper what happens to the documents,
// hands it a snapshot of a document when its copy is due, and at start-up offers back the
// documents an editor left when it did not end normally. It acts on the editor through the
// Editor interface alone; whoever makes the frame tells it what happens there.
class RecoveryLink : public QObject {
    Q_OBJECT
public:
    RecoveryLink(Editor &editor, RecoveryKeeper &keeper, QObject *parent = nullptr);

    // A document window just made: its changes are followed from now on, and its close.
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

    Editor &m_editor;
    RecoveryKeeper &m_keeper;
    bool m_failureShown = false;
};
