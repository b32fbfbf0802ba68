#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "foundation/VelkBitArray.h"

class VelkSurfaceGridImp;

// Marks that a walk keeps beside a grid's records, up to 16 per node (i, j): a read may mark what
// it has visited while the records are read-only, and tasks reading one grid at once each keep
// their own. Mark k of node (i, j) is bit rank(i, j) * marksPerNode + k of a dense bit array, rank
// being the node's column-major rank in the index rectangle, while that array stays within
// kDenseLimit bits; beyond it, and for a node outside the rectangle, the marks are hashed by node.
// The rectangle is read once, so the grid must not change while the marks live. The hashed form
// alone (the first constructor) reads no grid and may live across edits.
class VelkSurfaceGridMarks {
public:
    static constexpr std::uint64_t kDenseLimit = std::uint64_t{1} << 28;
    static constexpr std::uint32_t kMaxMarksPerNode = 16;

    explicit VelkSurfaceGridMarks(std::uint32_t marksPerNode);
    VelkSurfaceGridMarks(const VelkSurfaceGridImp& grid, std::uint32_t marksPerNode);

    bool test(std::int32_t i, std::int32_t j, std::uint32_t k) const;
    void set(std::int32_t i, std::int32_t j, std::uint32_t k, bool on);
    // Sets the mark; true when it was clear.
    bool mark(std::int32_t i, std::int32_t j, std::uint32_t k);
    // Every mark cleared.
    void clear();
    // Every node whose mark k is set: those of the rectangle column by column, then the hashed ones
    // in no particular order; f(i, j) returning false stops the walk, which then returns false.
    template <class F>
    bool forEach(std::uint32_t k, F&& f) const;
    // The dense bits, null while the marks are hashed.
    VelkBitArray* denseBits() { return m_dense ? &m_bits : nullptr; }

private:
    bool rankOf(std::int32_t i, std::int32_t j, std::uint64_t& rank) const;
    static std::uint64_t nodeKey(std::int32_t i, std::int32_t j)
    {
        return (std::uint64_t{static_cast<std::uint32_t>(i)} << 32) | static_cast<std::uint32_t>(j);
    }

    std::uint32_t m_marksPerNode;
    bool m_dense = false;
    std::int64_t m_colBase = 0, m_numCols = 0, m_rowBase = 0, m_numRows = 0;
    VelkBitArray m_bits;
    // Node key to its marks, one bit per mark; a node without marks has no entry.
    std::unordered_map<std::uint64_t, std::uint16_t> m_hashed;
};

template <class F>
bool VelkSurfaceGridMarks::forEach(std::uint32_t k, F&& f) const
{
    if (m_dense) {
        const std::vector<std::uint32_t>& words = m_bits.words();
        for (std::size_t w = 0; w < words.size(); ++w)
            for (std::uint32_t word = words[w]; word != 0; word &= word - 1) {
                const std::uint64_t bit = std::uint64_t(w) * 32 + std::uint64_t(__builtin_ctz(word));
                if (bit >= m_bits.size() || bit % m_marksPerNode != k) continue;
                const std::uint64_t rank = bit / m_marksPerNode;
                if (!f(static_cast<std::int32_t>(m_colBase + std::int64_t(rank / std::uint64_t(m_numRows))),
                       static_cast<std::int32_t>(m_rowBase + std::int64_t(rank % std::uint64_t(m_numRows)))))
                    return false;
            }
    }
    for (const auto& [key, marks] : m_hashed)
        if ((marks >> k) & 1u)
            if (!f(static_cast<std::int32_t>(key >> 32), static_cast<std::int32_t>(key & 0xFFFFFFFFu))) return false;
    return true;
}
