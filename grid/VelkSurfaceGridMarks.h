#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "grid/VelkSurfaceGridFile.h"

// Marks of a grid's nodes kept beside its records, for walks that must leave the records as they are
// (read-only storage, several readers of one grid): one byte of bits per node of every stored block,
// allocated when the block gets its first mark. A node's byte serves the cell whose corner 0 it is as
// well. A node outside the stored blocks takes no mark. The marks hold while the store gains no block.
class VelkSurfaceGridMarks {
public:
    explicit VelkSurfaceGridMarks(const VelkSurfaceGridFile& store) : m_store(store) {}

    // Any of the bits is set on node (i, j).
    bool test(std::int32_t i, std::int32_t j, std::uint8_t bits) const
    {
        std::size_t entry;
        std::uint32_t local;
        if (!m_store.slotOf(i, j, entry, local) || entry >= m_blocks.size() || !m_blocks[entry]) return false;
        return (m_blocks[entry][local] & bits) != 0;
    }
    // False, nothing marked, outside the stored blocks.
    bool set(std::int32_t i, std::int32_t j, std::uint8_t bits);
    void clear(std::int32_t i, std::int32_t j, std::uint8_t bits);

    // Every node with any of the bits, block by block; f(i, j) returning false stops the walk, which
    // then returns false.
    template <class F>
    bool forEach(std::uint8_t bits, F&& f) const;

private:
    const VelkSurfaceGridFile& m_store;
    std::vector<std::unique_ptr<std::uint8_t[]>> m_blocks; // by block entry
};

template <class F>
bool VelkSurfaceGridMarks::forEach(std::uint8_t bits, F&& f) const
{
    for (std::size_t entry = 0; entry < m_blocks.size(); ++entry) {
        const std::uint8_t* block = m_blocks[entry].get();
        if (!block) continue;
        for (std::uint32_t local = 0; local < VelkSurfaceGridFile::kRecordsPerBlock; ++local) {
            if (!(block[local] & bits)) continue;
            std::int32_t i, j;
            m_store.nodeOfSlot(entry, local, i, j);
            if (!f(i, j)) return false;
        }
    }
    return true;
}
