#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The kind of line break ending each line of a text, with the number of two-character breaks
// before any line. Lines come and go in the middle as the text is edited, so the kinds are kept
// in chunks: an edit touches one or two chunks and the chunk totals, never every line after it.
class BreakKinds {
public:
    // `wide` is the kind whose break is two characters long.
    explicit BreakKinds(uint8_t wide);

    // Every kind anew.
    void Reset(const std::vector<uint8_t> &kinds);
    int Size() const { return m_size; }
    // Two-character breaks in the whole text, and before line index.
    int Wide() const { return m_wide; }
    int WideBefore(int index) const;
    uint8_t At(int index) const;
    // How many lines end in the kind (below kKinds).
    int Count(uint8_t kind) const { return kind < kKinds ? m_count[kind] : 0; }
    static constexpr uint8_t kKinds = 8;
    // Lines [index, index + removed) are replaced by lines of the given kinds.
    void Replace(int index, int removed, const std::vector<uint8_t> &kinds);

    // Calls f(kind) for every line in order.
    template <typename F> void ForEach(F f) const
    {
        for (const Chunk &chunk : m_chunks)
            for (uint8_t kind : chunk.kinds)
                f(kind);
    }

private:
    struct Chunk {
        std::vector<uint8_t> kinds;
        int wide = 0;
    };
    // The chunk holding line index (the last one for index == Size()).
    size_t chunkOf(int index) const;
    int countWide(std::vector<uint8_t>::const_iterator from, std::vector<uint8_t>::const_iterator to) const;
    Chunk makeChunk(std::vector<uint8_t>::const_iterator from, std::vector<uint8_t>::const_iterator to) const;
    void reindex(size_t from);

    uint8_t m_wideKind;
    std::vector<Chunk> m_chunks;
    // For each chunk: its first line and the two-character breaks before it.
    std::vector<int> m_first;
    std::vector<int> m_wideBefore;
    int m_size = 0;
    int m_wide = 0;
    std::array<int, kKinds> m_count{};
    void count(std::vector<uint8_t>::const_iterator from, std::vector<uint8_t>::const_iterator to, int sign);
};
