#pragma once

#include <QtGlobal>
#include <vector>

// Flags are 16-bit integers holding only -1 (true) and 0 (false).
constexpr qint16 kTrue = -1;
constexpr qint16 kFalse = 0;

struct DocumentState {
    qint16 Closed = kFalse;
    qint16 Changed = kFalse;
};

// The table of document slots. Slots are numbered from 1; both the states and the windows
// (kept by the frame, indexed the same way) grow together and never shrink during a run.
class DocumentRegistry {
public:
    // Starts the table with upper bound 1: slot 1 open and unchanged.
    DocumentRegistry();

    int UpperBound() const { return static_cast<int>(m_states.size()) - 1; }

    // The lowest closed slot, reopened; otherwise a new slot at the end. A reused slot keeps its
    // Changed flag: the caller decides it.
    int AllocateDocumentSlot();

    // -1 when any slot from 1 to the upper bound is open, 0 otherwise.
    qint16 AnyDocumentOpen() const;

    bool IsValidSlot(int slot) const { return slot >= 1 && slot <= UpperBound(); }
    DocumentState &DocumentStates(int slot);
    const DocumentState &DocumentStates(int slot) const;

private:
    std::vector<DocumentState> m_states; // index 0 is never used
};
