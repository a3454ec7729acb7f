#include "document/BreakKinds.h"

#include <algorithm>
#include <iterator>

namespace {

// Small enough that counting inside a chunk is a few cache lines, large enough that a text of
// millions of lines has only a thousand or so chunks to re-total after an edit.
constexpr size_t kChunk = 2048;

} // namespace

BreakKinds::BreakKinds(uint8_t wide)
    : m_wideKind(wide)
{
    Reset({});
}

int BreakKinds::countWide(std::vector<uint8_t>::const_iterator from, std::vector<uint8_t>::const_iterator to) const
{
    return static_cast<int>(std::count(from, to, m_wideKind));
}

BreakKinds::Chunk BreakKinds::makeChunk(std::vector<uint8_t>::const_iterator from,
                                        std::vector<uint8_t>::const_iterator to) const
{
    Chunk chunk;
    chunk.kinds.reserve(kChunk);
    chunk.kinds.assign(from, to);
    chunk.wide = countWide(from, to);
    return chunk;
}

void BreakKinds::count(std::vector<uint8_t>::const_iterator from, std::vector<uint8_t>::const_iterator to, int sign)
{
    for (auto it = from; it != to; ++it) {
        if (*it < kKinds)
            m_count[*it] += sign;
    }
}

void BreakKinds::Reset(const std::vector<uint8_t> &kinds)
{
    m_count.fill(0);
    count(kinds.begin(), kinds.end(), 1);
    m_chunks.clear();
    for (size_t at = 0; at < kinds.size() || m_chunks.empty(); at += kChunk) {
        const auto from = kinds.begin() + static_cast<std::ptrdiff_t>(std::min(at, kinds.size()));
        const auto to = kinds.begin() + static_cast<std::ptrdiff_t>(std::min(at + kChunk, kinds.size()));
        m_chunks.push_back(makeChunk(from, to));
    }
    reindex(0);
}

void BreakKinds::reindex(size_t from)
{
    m_first.resize(m_chunks.size());
    m_wideBefore.resize(m_chunks.size());
    int first = from == 0 ? 0 : m_first[from - 1] + static_cast<int>(m_chunks[from - 1].kinds.size());
    int wide = from == 0 ? 0 : m_wideBefore[from - 1] + m_chunks[from - 1].wide;
    for (size_t c = from; c < m_chunks.size(); ++c) {
        m_first[c] = first;
        m_wideBefore[c] = wide;
        first += static_cast<int>(m_chunks[c].kinds.size());
        wide += m_chunks[c].wide;
    }
    m_size = first;
    m_wide = wide;
}

size_t BreakKinds::chunkOf(int index) const
{
    // The last chunk whose first line is at or before index.
    const auto it = std::upper_bound(m_first.begin(), m_first.end(), index);
    return it == m_first.begin() ? 0 : static_cast<size_t>(it - m_first.begin()) - 1;
}

int BreakKinds::WideBefore(int index) const
{
    if (index <= 0)
        return 0;
    if (index >= m_size)
        return m_wide;
    const size_t c = chunkOf(index);
    const Chunk &chunk = m_chunks[c];
    const int offset = index - m_first[c];
    // A chunk of one kind throughout, as most files are, needs no counting; this runs at every key.
    // The text's last line has no break, so the last chunk counts as one kind if only that differs.
    const int lines = static_cast<int>(chunk.kinds.size());
    if (chunk.wide == 0 || (chunk.wide == 1 && chunk.kinds.back() == m_wideKind))
        return m_wideBefore[c];
    if (chunk.wide == lines || (chunk.wide == lines - 1 && chunk.kinds.back() != m_wideKind))
        return m_wideBefore[c] + offset;
    return m_wideBefore[c] + countWide(chunk.kinds.begin(), chunk.kinds.begin() + offset);
}

uint8_t BreakKinds::At(int index) const
{
    if (index < 0 || index >= m_size)
        return 0;
    const size_t c = chunkOf(index);
    return m_chunks[c].kinds[static_cast<size_t>(index - m_first[c])];
}

void BreakKinds::Replace(int index, int removed, const std::vector<uint8_t> &kinds)
{
    index = std::clamp(index, 0, m_size);
    removed = std::clamp(removed, 0, m_size - index);
    const size_t c = chunkOf(index);
    const int offset = index - m_first[c];
    // The removed lines may run over several chunks; those emptied go.
    int left = removed;
    size_t at = c;
    while (left > 0 && at < m_chunks.size()) {
        Chunk &chunk = m_chunks[at];
        const int skip = at == c ? offset : 0;
        const int here = std::min(left, static_cast<int>(chunk.kinds.size()) - skip);
        const auto from = chunk.kinds.begin() + skip;
        chunk.wide -= countWide(from, from + here);
        count(from, from + here, -1);
        chunk.kinds.erase(from, from + here);
        left -= here;
        ++at;
    }
    size_t last = c + 1;
    while (last < at && m_chunks[last].kinds.empty())
        ++last;
    m_chunks.erase(m_chunks.begin() + static_cast<std::ptrdiff_t>(c + 1), m_chunks.begin() + static_cast<std::ptrdiff_t>(last));

    Chunk &target = m_chunks[c];
    target.kinds.insert(target.kinds.begin() + offset, kinds.begin(), kinds.end());
    target.wide += countWide(kinds.begin(), kinds.end());
    count(kinds.begin(), kinds.end(), 1);
    if (target.kinds.empty() && m_chunks.size() > 1) {
        m_chunks.erase(m_chunks.begin() + static_cast<std::ptrdiff_t>(c));
    } else if (target.kinds.size() > 2 * kChunk) {
        // A long paste: cut the chunk back to the usual size.
        const std::vector<uint8_t> all = std::move(target.kinds);
        std::vector<Chunk> pieces;
        for (size_t from = 0; from < all.size(); from += kChunk)
            pieces.push_back(makeChunk(all.begin() + static_cast<std::ptrdiff_t>(from),
                                       all.begin() + static_cast<std::ptrdiff_t>(std::min(from + kChunk, all.size()))));
        m_chunks.erase(m_chunks.begin() + static_cast<std::ptrdiff_t>(c));
        m_chunks.insert(m_chunks.begin() + static_cast<std::ptrdiff_t>(c), std::make_move_iterator(pieces.begin()),
                        std::make_move_iterator(pieces.end()));
    }
    reindex(std::min(c, m_chunks.size() - 1));
}
