/*
 * Writes the mark bytes: set allocates a node's block on demand, while clear leaves absent blocks
 * alone and never frees one.
 */
#include "grid/VelkSurfaceGridMarks.h"

bool VelkSurfaceGridMarks::set(std::int32_t i, std::int32_t j, std::uint8_t bits)
{
    std::size_t entry;
    std::uint32_t local;
    if (!m_store.slotOf(i, j, entry, local)) return false;
    if (entry >= m_blocks.size()) m_blocks.resize(m_store.entries().size());
    std::unique_ptr<std::uint8_t[]>& block = m_blocks[entry];
    // make_unique zeroes the bytes, so unmarked nodes of a new block test as false.
    if (!block) block = std::make_unique<std::uint8_t[]>(VelkSurfaceGridFile::kRecordsPerBlock);
    block[local] |= bits;
    return true;
}

void VelkSurfaceGridMarks::clear(std::int32_t i, std::int32_t j, std::uint8_t bits)
{
    std::size_t entry;
    std::uint32_t local;
    if (!m_store.slotOf(i, j, entry, local) || entry >= m_blocks.size() || !m_blocks[entry]) return;
    m_blocks[entry][local] &= static_cast<std::uint8_t>(~bits);
}
