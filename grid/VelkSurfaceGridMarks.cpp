#include "grid/VelkSurfaceGridMarks.h"

#include <cassert>

#include "grid/VelkSurfaceGridImp.h"

VelkSurfaceGridMarks::VelkSurfaceGridMarks(std::uint32_t marksPerNode) : m_marksPerNode(marksPerNode)
{
    assert(marksPerNode >= 1 && marksPerNode <= kMaxMarksPerNode);
}

VelkSurfaceGridMarks::VelkSurfaceGridMarks(const VelkSurfaceGridImp& grid, std::uint32_t marksPerNode)
    : VelkSurfaceGridMarks(marksPerNode)
{
    m_colBase = grid.colBase();
    m_numCols = grid.numCols();
    m_rowBase = grid.rowBase();
    m_numRows = grid.numRows();
    const std::uint64_t bits = std::uint64_t(m_numCols) * std::uint64_t(m_numRows) * marksPerNode;
    if (bits > 0 && bits <= kDenseLimit) {
        m_dense = true;
        m_bits = VelkBitArray(bits);
    }
}

bool VelkSurfaceGridMarks::rankOf(std::int32_t i, std::int32_t j, std::uint64_t& rank) const
{
    const std::int64_t di = std::int64_t{i} - m_colBase;
    const std::int64_t dj = std::int64_t{j} - m_rowBase;
    if (!m_dense || di < 0 || dj < 0 || di >= m_numCols || dj >= m_numRows) return false;
    rank = std::uint64_t(di) * std::uint64_t(m_numRows) + std::uint64_t(dj);
    return true;
}

bool VelkSurfaceGridMarks::test(std::int32_t i, std::int32_t j, std::uint32_t k) const
{
    if (std::uint64_t rank; rankOf(i, j, rank)) return m_bits.test(rank * m_marksPerNode + k);
    const auto found = m_hashed.find(nodeKey(i, j));
    return found != m_hashed.end() && (found->second >> k) & 1u;
}

void VelkSurfaceGridMarks::set(std::int32_t i, std::int32_t j, std::uint32_t k, bool on)
{
    if (std::uint64_t rank; rankOf(i, j, rank)) {
        m_bits.set(rank * m_marksPerNode + k, on);
        return;
    }
    const std::uint16_t bit = static_cast<std::uint16_t>(1u << k);
    if (on) {
        m_hashed[nodeKey(i, j)] |= bit;
        return;
    }
    const auto found = m_hashed.find(nodeKey(i, j));
    if (found == m_hashed.end()) return;
    found->second = static_cast<std::uint16_t>(found->second & ~bit);
    if (found->second == 0) m_hashed.erase(found);
}

bool VelkSurfaceGridMarks::mark(std::int32_t i, std::int32_t j, std::uint32_t k)
{
    if (test(i, j, k)) return false;
    set(i, j, k, true);
    return true;
}

void VelkSurfaceGridMarks::clear()
{
    if (m_dense) m_bits = VelkBitArray(m_bits.size());
    m_hashed.clear();
}
