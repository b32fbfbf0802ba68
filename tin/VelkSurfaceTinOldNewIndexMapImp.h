#pragma once

#include <cstdint>
#include <memory>

#include "foundation/VelkManagedRecordArray.h"

// Translates old point or triangle indices into new ones while a TIN is rebuilt into new record
// arrays; every entry is kNoIndex (not mapped) until set. Indices are not checked against the
// count the map was made with.
class VelkSurfaceTinOldNewIndexMapImp {
public:
    // From this many entries on, the map lives in paged surface storage instead of one heap block.
    static constexpr std::uint32_t kPagedThreshold = 0x200000;

    virtual ~VelkSurfaceTinOldNewIndexMapImp() = default;
    virtual void setNewIndex(std::uint32_t oldIndex, std::uint32_t newIndex) = 0;
    virtual std::uint32_t getNewIndex(std::uint32_t oldIndex) = 0;
    // Starts loading the entry of oldIndex for a getNewIndex or setNewIndex soon; only a hint.
    virtual void prefetch(std::uint32_t) const {}

    static void create(std::unique_ptr<VelkSurfaceTinOldNewIndexMapImp>& out, std::uint32_t count);
};

class VelkSurfaceTinOldNewIndexMapImpArray final : public VelkSurfaceTinOldNewIndexMapImp {
public:
    explicit VelkSurfaceTinOldNewIndexMapImpArray(std::uint32_t count);
    void setNewIndex(std::uint32_t oldIndex, std::uint32_t newIndex) override { m_entries[oldIndex] = newIndex; }
    std::uint32_t getNewIndex(std::uint32_t oldIndex) override { return m_entries[oldIndex]; }
    void prefetch(std::uint32_t oldIndex) const override
    {
        if (oldIndex < m_count) __builtin_prefetch(&m_entries[oldIndex], 1);
    }
    std::uint32_t count() const { return m_count; }

private:
    std::uint32_t m_count;
    std::unique_ptr<std::uint32_t[]> m_entries;
};

// An index at or past the count grows the record array; such a read yields what the grown
// storage holds.
class VelkSurfaceTinOldNewIndexMapImpFile final : public VelkSurfaceTinOldNewIndexMapImp {
public:
    explicit VelkSurfaceTinOldNewIndexMapImpFile(std::uint32_t count);
    void setNewIndex(std::uint32_t oldIndex, std::uint32_t newIndex) override;
    std::uint32_t getNewIndex(std::uint32_t oldIndex) override;
    std::uint32_t count() const { return m_count; }

private:
    std::uint32_t m_count;
    VelkManagedRecordArray m_entries;
};
