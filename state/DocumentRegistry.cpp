/*
 * Keeps one DocumentState per slot in a vector indexed by slot number, with index 0 unused. Closed
 * slots are reused lowest first, and lookups outside 1 to UpperBound throw out_of_range.
 */
#include "state/DocumentRegistry.h"

#include <stdexcept>

DocumentRegistry::DocumentRegistry()
    : m_states(2)
{
}

int DocumentRegistry::AllocateDocumentSlot()
{
    const int n = UpperBound();
    for (int slot = 1; slot <= n; ++slot) {
        if (m_states[slot].Closed) {
            m_states[slot].Closed = kFalse;
            return slot;
        }
    }
    m_states.push_back(DocumentState{});
    // The vector has just grown by one, so n + 1 is the new upper bound.
    return n + 1;
}

qint16 DocumentRegistry::AnyDocumentOpen() const
{
    for (int slot = 1; slot <= UpperBound(); ++slot) {
        if (!m_states[slot].Closed)
            return kTrue;
    }
    return kFalse;
}

DocumentState &DocumentRegistry::DocumentStates(int slot)
{
    if (!IsValidSlot(slot))
        throw std::out_of_range("document slot out of range");
    return m_states[slot];
}

const DocumentState &DocumentRegistry::DocumentStates(int slot) const
{
    if (!IsValidSlot(slot))
        throw std::out_of_range("document slot out of range");
    return m_states[slot];
}
