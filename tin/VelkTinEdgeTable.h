#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "foundation/VelkFlatHash.h"

class VelkSurfaceTinImp;

// Matches the open half-edges of triangles created in a group: each waits under its end points
// until its opposite half-edge arrives, then the two triangles are linked. What is left at the
// end is the open border of the group.
class VelkTinEdgeTable {
public:
    struct Entry {
        std::uint32_t triangle;
        std::uint32_t edge;
        std::uint32_t p;
        std::uint32_t q;
    };

    // kStandard keeps the standard unordered container, whose iteration order the seams of paste and
    // point replacement follow. kFlat holds the entries in place in an open-addressing table, for
    // the large groups of a face list, which are matched and searched but never walked in order.
    enum class Layout { kStandard, kFlat };

    explicit VelkTinEdgeTable(VelkSurfaceTinImp* tin, Layout layout = Layout::kStandard);
    ~VelkTinEdgeTable();
    VelkTinEdgeTable(const VelkTinEdgeTable&) = delete;
    VelkTinEdgeTable& operator=(const VelkTinEdgeTable&) = delete;

    // Duplicates of one p -> q are not detected. Always true.
    bool insert(std::uint32_t tri, std::uint32_t edge);
    // Outputs are optional.
    bool find(std::uint32_t p, std::uint32_t q, std::uint32_t* tri, std::uint32_t* edge) const;
    // Removes the entry; kNoIndex and 3 when absent.
    bool take(std::uint32_t p, std::uint32_t q, std::uint32_t* tri, std::uint32_t* edge);
    void update(std::uint32_t p, std::uint32_t q, std::uint32_t tri, std::uint32_t edge);
    // True when the opposite half-edge was waiting and the two are now neighbours.
    bool linkOrInsert(std::uint32_t tri, std::uint32_t edge);
    // Finds each entry's half-edge again after a rebuild; p and q of each lost one go to unresolved.
    void relocate(std::vector<std::uint32_t>& unresolved);
    std::size_t size() const { return m_flat ? m_flatEntries.size() : m_entries.size(); }
    bool empty() const { return size() == 0; }

    class Iterator {
    public:
        explicit Iterator(const VelkTinEdgeTable& table) : m_table(&table), m_at(table.m_entries.begin()) {}
        bool next(std::uint32_t* p, std::uint32_t* q);

    private:
        const VelkTinEdgeTable* m_table;
        std::unordered_multimap<std::uint64_t, Entry*>::const_iterator m_at;
        std::size_t m_slot = 0;
    };

private:
    using Map = std::unordered_multimap<std::uint64_t, Entry*>;
    // An empty slot has no edge; the key is the whole pair.
    struct FlatTraits {
        static std::uint64_t keyOf(const Entry& e) { return (std::uint64_t{e.p} << 32) | e.q; }
        static Entry empty() { return {0, kNoEdge, 0, 0}; }
        static bool isEmpty(const Entry& e) { return e.edge == kNoEdge; }
    };
    static constexpr std::uint32_t kNoEdge = 0xFFFFFFFFu;
    // All of p and the low 16 bits of q: keys only meet for edges of one start point.
    static std::uint64_t keyOf(std::uint32_t p, std::uint32_t q) { return (std::uint64_t{p} << 16) | (q & 0xFFFFu); }
    // The entry of p -> q, either layout; null when absent.
    Entry* lookup(std::uint32_t p, std::uint32_t q) const;
    Map::const_iterator lookupStandard(std::uint32_t p, std::uint32_t q) const;

    VelkSurfaceTinImp* m_tin;
    bool m_flat;
    Map m_entries;
    mutable VelkFlatHash<Entry, FlatTraits> m_flatEntries;
};
