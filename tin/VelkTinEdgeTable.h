#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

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
    // point replacement follow. kByStartPoint chains the entries under their start point in plain
    // arrays, for the large groups of a face list, which are matched and searched but never walked
    // in order: neighbouring faces share points of nearby numbers, so the lookups stay in cache.
    enum class Layout { kStandard, kByStartPoint };

    explicit VelkTinEdgeTable(VelkSurfaceTinImp* tin, Layout layout = Layout::kStandard);
    ~VelkTinEdgeTable();
    VelkTinEdgeTable(const VelkTinEdgeTable&) = delete;
    VelkTinEdgeTable& operator=(const VelkTinEdgeTable&) = delete;

    // Room for edges waiting at once between points below points, in the kByStartPoint layout.
    void reserve(std::size_t points, std::size_t edges);
    // Duplicates of one p -> q are not detected. Always true.
    bool insert(std::uint32_t tri, std::uint32_t edge);
    // Outputs are optional.
    bool find(std::uint32_t p, std::uint32_t q, std::uint32_t* tri, std::uint32_t* edge) const;
    // Removes the entry; kNoIndex and 3 when absent.
    bool take(std::uint32_t p, std::uint32_t q, std::uint32_t* tri, std::uint32_t* edge);
    void update(std::uint32_t p, std::uint32_t q, std::uint32_t tri, std::uint32_t edge);
    // True when the opposite half-edge was waiting and the two are now neighbours.
    bool linkOrInsert(std::uint32_t tri, std::uint32_t edge);
    // The same for an edge known to run from p to q.
    bool linkOrInsert(std::uint32_t tri, std::uint32_t edge, std::uint32_t p, std::uint32_t q);
    // Start loading what linking an edge that ends at p reads, for calls some edges apart: the
    // head of p's chain, then its newest entry, then that entry's triangle. Hints only.
    void prefetchChainHead(std::uint32_t p) const
    {
        if (m_byPoint && p < m_chainHeads.size()) __builtin_prefetch(&m_chainHeads[p]);
    }
    void prefetchNewestEntry(std::uint32_t p) const
    {
        if (m_byPoint && p < m_chainHeads.size() && m_chainHeads[p] != kNoLink)
            __builtin_prefetch(&m_chained[m_chainHeads[p]]);
    }
    void prefetchNewestTriangle(std::uint32_t p) const;
    // Finds each entry's half-edge again after a rebuild; p and q of each lost one go to unresolved.
    void relocate(std::vector<std::uint32_t>& unresolved);
    std::size_t size() const { return m_byPoint ? m_chainedCount : m_entries.size(); }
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
    // An entry chained under its start point; a free one has no edge and chains the free list.
    struct Chained {
        Entry entry;
        std::uint32_t next;
    };
    static constexpr std::uint32_t kNoEdge = 0xFFFFFFFFu;
    static constexpr std::uint32_t kNoLink = 0xFFFFFFFFu;
    // All of p and the low 16 bits of q: keys only meet for edges of one start point.
    static std::uint64_t keyOf(std::uint32_t p, std::uint32_t q) { return (std::uint64_t{p} << 16) | (q & 0xFFFFu); }
    // The entry of p -> q, either layout; null when absent.
    Entry* lookup(std::uint32_t p, std::uint32_t q) const;
    Map::const_iterator lookupStandard(std::uint32_t p, std::uint32_t q) const;
    // The link that leads to the newest chained entry of p -> q; null when absent.
    std::uint32_t* chainLinkTo(std::uint32_t p, std::uint32_t q);
    void insertChained(const Entry& entry);
    void add(const Entry& entry);

    VelkSurfaceTinImp* m_tin;
    bool m_byPoint;
    Map m_entries;
    // By start point, the newest of its chained entries; a chain runs newest first.
    std::vector<std::uint32_t> m_chainHeads;
    std::vector<Chained> m_chained;
    std::uint32_t m_freeChained = kNoLink;
    std::size_t m_chainedCount = 0;
};
