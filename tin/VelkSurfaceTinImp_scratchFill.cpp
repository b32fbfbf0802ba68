// Filling a loop from a triangulation of it made elsewhere (a scratch TIN of the loop alone), and
// the outer border of the visible surface.
#include <unordered_map>
#include <utility>

#include "VelkSurfacePoint.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkTinEdgeRecord.h"
#include "tin/VelkTinEdgeTable.h"

namespace {

std::uint64_t directedKey(std::uint32_t from, std::uint32_t to)
{
    return (std::uint64_t{from} << 32) | to;
}

// The triples (positions in a loop of n points) triangulate the loop exactly: n - 2 triangles,
// every loop edge k -> k + 1 once and never backwards, every other edge once each way. Triples
// taken from a planar network that meet these counts cover the loop's inside and nothing else.
bool triplesTriangulateLoop(const std::vector<std::uint32_t>& triples, std::size_t n)
{
    if (n < 3 || triples.size() != 3 * (n - 2)) return false;
    std::unordered_map<std::uint64_t, std::uint32_t> edges;
    edges.reserve(triples.size());
    for (std::size_t t = 0; t < triples.size(); t += 3)
        for (std::size_t e = 0; e < 3; ++e)
            if (!edges.emplace(directedKey(triples[t + e], triples[t + (e + 1) % 3]), 1).second) return false;
    const auto has = [&](std::uint32_t a, std::uint32_t b) { return edges.count(directedKey(a, b)) != 0; };
    const auto isLoopEdge = [n](std::uint32_t a, std::uint32_t b) { return b == (a + 1) % n; };
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint32_t next = static_cast<std::uint32_t>((k + 1) % n);
        if (!has(k, next) || has(next, k)) return false;
    }
    for (const auto& [key, count] : edges) {
        const auto a = static_cast<std::uint32_t>(key >> 32), b = static_cast<std::uint32_t>(key & 0xFFFFFFFFu);
        if (!isLoopEdge(a, b) && !has(b, a)) return false;
    }
    return true;
}

} // namespace

// The loop goes into a TIN of its own: its points, then the loop as a locked breakline (no
// flat-face pass), then a type 4 boundary along it without a second insertion, which leaves only the
// triangles inside visible. A loop edge that the scratch TIN could not insert (it meets another
// loop point within the snap distance, say) or a boundary that took too much shows in the counts
// of triplesTriangulateLoop, and the caller falls back to ear clipping.
bool VelkSurfaceTinImp::triangulateLoopInScratchTin(const std::vector<std::uint32_t>& points,
                                                    std::vector<std::uint32_t>& triples)
{
    triples.clear();
    const std::size_t n = points.size();
    if (n < 3) return false;
    KoArray<KoGePoint3d> ring;
    for (const std::uint32_t point : points) ring.append(getPoint3d(point));
    ring.append(KoGePoint3d(ring.first()));
    VelkSurfaceTinImp scratch(VelkSurfaceTinImp::Scratch{});
    std::vector<std::uint32_t> stored;
    if (scratch.addPointArray(ring, VelkSurfacePoint::kAddedPoint, nullptr, &stored) != VelkSurfaceStatus::kOk ||
        stored.size() != n + 1)
        return false;
    if (scratch.addBreakline(ring, false, true) != VelkSurfaceStatus::kOk) return false;
    KoArray<KoGePoint3d> boundary = ring;
    if (scratch.addBoundary(boundary, VelkSurface::kHideAllShowInside, false) != VelkSurfaceStatus::kOk) return false;

    std::unordered_map<std::uint32_t, std::uint32_t> position;
    for (std::uint32_t k = 0; k < n; ++k)
        if (stored[k] == kNoIndex || !position.emplace(stored[k], k).second) return false;
    struct Collect {
        VelkSurfaceTinImp& scratch;
        const std::unordered_map<std::uint32_t, std::uint32_t>& position;
        std::vector<std::uint32_t>& triples;
    } collect{scratch, position, triples};
    const bool mapped = scratch.enumTriangles(
        [](std::uint32_t tri, void* user) {
            auto& c = *static_cast<Collect*>(user);
            if (c.scratch.getDeletedFlag(tri)) return true;
            for (const std::uint32_t v : c.scratch.triangleRecord(tri)->m_points) {
                const auto at = c.position.find(v);
                if (at == c.position.end()) return false;
                c.triples.push_back(at->second);
            }
            return true;
        },
        &collect, false);
    if (mapped && triplesTriangulateLoop(triples, n)) return true;
    triples.clear();
    return false;
}

bool VelkSurfaceTinImp::buildTrianglesFromTriples(std::deque<VelkTinEdgeRecord>& loop,
                                                  const std::vector<std::uint32_t>& triples,
                                                  std::uint32_t* nextTriangle, VelkTinEdgeTable* table, bool hideAll)
{
    const std::vector<std::uint32_t> points = edgeLoopToPointLoop(loop);
    const std::size_t n = points.size();
    for (const std::uint32_t position : triples)
        if (position >= n) return false;
    VelkTinEdgeTable local(this);
    VelkTinEdgeTable& matches = table ? *table : local;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> waiting;
    for (std::size_t t = 0; t + 2 < triples.size(); t += 3) {
        const std::uint32_t tri = nextTriangle && *nextTriangle != kNoIndex ? (*nextTriangle)++ : addTriangle(1);
        setPoints(tri, points[triples[t]], points[triples[t + 1]], points[triples[t + 2]]);
        trackEditedTriangle(tri);
        setDeletedFlag(tri, hideAll || triangleHasRangePoint(tri));
        for (std::uint32_t e = 0; e < 3; ++e) {
            const std::uint32_t at = triples[t + e];
            const std::uint32_t from = points[at], to = points[triples[t + (e + 1) % 3]];
            // Loop record k ends at point k: it lies across this edge when it starts at the edge's end.
            const VelkTinEdgeRecord& rec = loop[at];
            if (rec.start == to && rec.triangle != kNoIndex) {
                setNeighborPair(tri, e, rec.triangle, rec.edge);
                if (rec.locked) setEdgeLockedFlag(tri, e, true);
            } else if (!matches.linkOrInsert(tri, e)) {
                waiting.emplace_back(from, to);
            }
        }
    }
    loop.clear();
    for (const auto& [from, to] : waiting)
        if (matches.find(from, to, nullptr, nullptr)) return false;
    return true;
}

int VelkSurfaceTinImp::fillPolygonByScratchTin(std::deque<VelkTinEdgeRecord>& loop, std::uint32_t* nextTriangle,
                                               VelkTinEdgeTable* table, bool hideAll)
{
    std::vector<std::uint32_t> triples;
    if (!triangulateLoopInScratchTin(edgeLoopToPointLoop(loop), triples)) return 1;
    return buildTrianglesFromTriples(loop, triples, nextTriangle, table, hideAll) ? 0 : 2;
}

void VelkSurfaceTinImp::collectOuterBorderEdges(std::deque<VelkTinEdgeRecord>& out, VelkBitArray& visited)
{
    out.clear();
    const std::uint32_t start = ownerTriangle(m_rangePoints[0]);
    if (start == kNoIndex) return;
    const std::uint32_t count = m_records->triangleCount();
    if (visited.size() < count) visited.resize(count);
    std::vector<std::uint32_t> flooded{start};
    visited.set(start, true);
    for (std::size_t k = 0; k < flooded.size(); ++k) {
        const std::uint32_t tri = flooded[k];
        for (std::uint32_t e = 0; e < 3; ++e) {
            const std::uint32_t nb = getNeighborTriangleFromEdge(tri, e);
            if (nb == kNoIndex) continue;
            if (!getDeletedFlag(nb)) {
                out.emplace_back(nb, findEdgeFacingNeighbor(nb, tri), this);
            } else if (!visited[nb]) {
                visited.set(nb, true);
                flooded.push_back(nb);
            }
        }
    }
}
