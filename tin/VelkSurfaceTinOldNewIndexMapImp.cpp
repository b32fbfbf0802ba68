/*
 * Chooses the storage of an old-to-new index map by its size and fills the entries with kNoIndex
 * before the map is used.
 */
#include "tin/VelkSurfaceTinOldNewIndexMapImp.h"

#include <cstring>

#include "VelkSurfaceStatus.h"

void VelkSurfaceTinOldNewIndexMapImp::create(std::unique_ptr<VelkSurfaceTinOldNewIndexMapImp>& out, std::uint32_t count)
{
    // A map of 2097151 entries still gets one heap block; one of 2097152 entries (0x200000) is
    // paged.
    if (count >= kPagedThreshold)
        out = std::make_unique<VelkSurfaceTinOldNewIndexMapImpFile>(count);
    else
        out = std::make_unique<VelkSurfaceTinOldNewIndexMapImpArray>(count);
}

VelkSurfaceTinOldNewIndexMapImpArray::VelkSurfaceTinOldNewIndexMapImpArray(std::uint32_t count)
    : m_count(count), m_entries(std::make_unique<std::uint32_t[]>(count))
{
    // Setting bytes gives entries of 0xFFFFFFFF, so this relies on kNoIndex having all bits set.
    std::memset(m_entries.get(), 0xFF, sizeof(std::uint32_t) * count);
}

VelkSurfaceTinOldNewIndexMapImpFile::VelkSurfaceTinOldNewIndexMapImpFile(std::uint32_t count) : m_count(count)
{
    m_entries.init(sizeof(std::uint32_t), 0x10000, 128);
    m_entries.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) setNewIndex(i, kNoIndex);
}

void VelkSurfaceTinOldNewIndexMapImpFile::setNewIndex(std::uint32_t oldIndex, std::uint32_t newIndex)
{
    std::memcpy(m_entries.at(oldIndex), &newIndex, sizeof newIndex);
}

std::uint32_t VelkSurfaceTinOldNewIndexMapImpFile::getNewIndex(std::uint32_t oldIndex)
{
    std::uint32_t value;
    std::memcpy(&value, m_entries.at(oldIndex), sizeof value);
    return value;
}
