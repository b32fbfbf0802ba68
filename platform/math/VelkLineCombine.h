#pragma once

#include <cstdint>
#include <vector>

#include "VelkSurfaceExport.h"
#include "foundation/KoArray.h"
#include "platform/geometry/KoGePoint3d.h"

// Joins segments that share end points into polylines. Ends match when they lie within the
// equal-point tolerance in x and y; a joined point keeps the coordinates of the first end seen
// there, so a closed polyline repeats its first point exactly at its end.
//
// Segments are collected by go and joined by flush. A chain is followed from an end where an odd
// number of segments meet, so open polylines are as long as possible; what remains forms closed
// polylines, each ending where it first returns to its start. Zero-length segments are dropped;
// a segment repeating an earlier one (either way round) is dropped unless duplicates are allowed,
// and then joins like any other. With close-open-polylines set, an open polyline gets its first
// point appended and is delivered as closed.
class VELK_EXPORT VelkLineCombine {
public:
    // Receives each polyline once, with its closed flag; it may take the points over. A nonzero
    // result stops the delivery.
    using Callback = std::int32_t (*)(KoArray<KoGePoint3d>& polyline, bool closed, void* data);

    // expectedSegments only sizes the first allocation; any value works.
    VelkLineCombine(Callback callback, void* data, std::uint32_t expectedSegments);

    void setCloseOpenPolylines(bool close) { m_closeOpen = close; }
    void setAllowDuplicateSegments(bool allow) { m_allowDuplicates = allow; }
    void setCallbackFunction(Callback callback) { m_callback = callback; }
    void setCallbackData(void* data) { m_data = data; }

    // Adds one segment; segments with a non-finite coordinate are dropped.
    void go(const KoGePoint3d& start, const KoGePoint3d& end);
    // Delivers the closed polylines, and with all also the open ones; open chains not delivered stay
    // for later segments. Returns the first nonzero callback result (the undelivered polylines are
    // then discarded), else 0.
    std::int32_t flush(bool all);

private:
    struct Segment {
        std::uint32_t from;
        std::uint32_t to;
    };
    // Segments by node: the incident segments of node k are incident[first[k]] to
    // incident[first[k + 1] - 1], in segment order.
    struct Incidence {
        std::vector<std::uint32_t> first;
        std::vector<std::uint32_t> incident;
    };
    std::uint32_t findOrAddNode(const KoGePoint3d& p);
    std::uint32_t lookUpOrAddNode(const KoGePoint3d& p);
    std::uint32_t findNodeInCell(std::uint64_t cell, const KoGePoint3d& p) const;
    void fileNode(std::uint64_t cell, std::uint32_t node);
    void growCellTable();
    // Records the node pair of a new segment; false when it was recorded already.
    bool recordPair(std::uint32_t from, std::uint32_t to);
    void growPairTable();
    Incidence buildIncidence() const;
    void clear();

    Callback m_callback;
    void* m_data;
    bool m_closeOpen = false;
    bool m_allowDuplicates = false;
    std::vector<KoGePoint3d> m_nodes;
    std::vector<Segment> m_segments;
    // Node lookup by plan cell: an open-addressing table from cell key to the cell's last node, and
    // for every node the node filed before it in the same cell (kNoNode ends the list).
    std::vector<std::uint64_t> m_cellKeys;
    std::vector<std::uint32_t> m_cellHeads;
    std::vector<std::uint32_t> m_nextInCell;
    std::size_t m_cellsUsed = 0;
    // The node pairs of the segments, without duplicates: an open-addressing set of pair keys.
    std::vector<std::uint64_t> m_pairKeys;
    std::size_t m_pairsUsed = 0;
    // The last positions looked up and the nodes they gave. Consecutive segments mostly share ends
    // computed alike, and a position gives the same node for as long as the nodes last: the oldest
    // node within the tolerance, which later nodes cannot be.
    struct RecentLookup {
        double x, y;
        std::uint32_t node;
    };
    static constexpr std::size_t kRecentLookups = 4;
    RecentLookup m_recent[kRecentLookups] = {};
    std::size_t m_recentNext = 0;
    std::size_t m_recentUsed = 0;
};
