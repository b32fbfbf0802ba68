// Point replacement swaps the points inside a region for new ones: on a work copy the region
// becomes a border of locked edges, its inside is emptied and the new points go in.
#include <limits>
#include <set>
#include <vector>

#include "VelkSurface.h"
#include "platform/math/VelkPointInPolygonCheck.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkTinEdgeRecord.h"
#include "tin/VelkTinEdgeTable.h"
#include "tin/VelkTinPasteStitch.h"

namespace {

// New points within this of the region count as inside it.
constexpr double kRegionTolerance = 1e-4;

// Without clipping the points come back as they are, so they may lie outside the region. With
// clipping each is tested in x and y alone; its elevation plays no part.
KoArray<KoGePoint3d> keptPoints(const KoArray<KoGePoint3d>& points, const KoArray<KoGePoint3d>& region, bool clip)
{
    if (!clip) return points;
    KoArray<KoGePoint3d> kept;
    const VelkPointInPolygonCheck check(region, kRegionTolerance);
    for (const KoGePoint3d& p : points)
        if (check.inPolygon(p.x, p.y, true)) kept.append(p);
    return kept;
}

// Only widens: low and high are read as well as written, so the caller seeds them and can gather
// one box over several arrays.
void widenExtent(const KoArray<KoGePoint3d>& points, double low[3], double high[3])
{
    for (const KoGePoint3d& p : points) {
        const double v[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; ++k) {
            if (v[k] < low[k]) low[k] = v[k];
            if (v[k] > high[k]) high[k] = v[k];
        }
    }
}

// The border's outside half-edges chained into one loop around the inside; false when they do
// not close into one.
bool chainBorderLoop(const VelkTinEdgeTable& table, std::deque<VelkTinEdgeRecord>& loop)
{
    // The loop is built backwards: each record appended is the half-edge that ends where the last
    // one starts. With 1->2, 3->1 and 2->3 it starts at 1->2, takes 3->1 and then 2->3, and closes
    // because 2->3 starts at 2, where 1->2 ends.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
    VelkTinEdgeTable::Iterator it(table);
    std::uint32_t p = kNoIndex, q = kNoIndex;
    while (it.next(&p, &q)) edges.emplace_back(p, q);
    if (edges.empty()) return false;
    std::vector<bool> used(edges.size(), false);
    loop.push_back(VelkTinEdgeRecord::open(edges[0].first, edges[0].second));
    used[0] = true;
    for (std::size_t placed = 1; placed < edges.size(); ++placed) {
        const std::uint32_t want = loop.back().start;
        std::size_t next = edges.size();
        for (std::size_t k = 0; k < edges.size() && next == edges.size(); ++k)
            if (!used[k] && edges[k].second == want) next = k;
        // Nothing unused ends at the wanted point: the border is open, or it has closed early and
        // the remaining half-edges belong to another loop.
        if (next == edges.size()) return false;
        used[next] = true;
        loop.push_back(VelkTinEdgeRecord::open(edges[next].first, edges[next].second));
    }
    return loop.front().end == loop.back().start;
}

// Many triangles for a short border: removed at once and the hole refilled as one polygon.
VelkSurfaceStatus::Status refillInside(VelkSurfaceTinImp& work, VelkTinEdgeTable& table,
                                       const std::vector<std::uint32_t>& inside)
{
    (void)work.removeTriangles(inside);
    std::deque<VelkTinEdgeRecord> loop;
    if (!chainBorderLoop(table, loop)) return VelkSurfaceStatus::kFailed;
    // The table goes along because the new triangles match their edges against the half-edges
    // waiting in it. Both non-zero results, no triangulation (1) and unmatched edges (2), are
    // failures here.
    if (work.fillPolygonByScratchTin(loop, nullptr, &table, false) != 0) return VelkSurfaceStatus::kFailed;
    work.deletePointsOutsideNetwork();
    return VelkSurfaceStatus::kOk;
}

// Few triangles: their inner vertices are deleted one by one.
VelkSurfaceStatus::Status deleteInnerPoints(VelkSurfaceTinImp& work, const VelkTinEdgeTable& table,
                                            const std::vector<std::uint32_t>& inside)
{
    std::set<std::uint32_t> border, inner;
    VelkTinEdgeTable::Iterator it(table);
    std::uint32_t p = kNoIndex, q = kNoIndex;
    while (it.next(&p, &q)) border.insert(p);
    // All vertices are gathered before the first deletion, since deleting a point changes the
    // triangles listed in inside. The set also keeps a vertex shared by several triangles from
    // being deleted twice.
    for (const std::uint32_t tri : inside)
        for (const std::uint32_t v : work.triangleRecord(tri)->m_points)
            if (!border.count(v)) inner.insert(v);
    for (const std::uint32_t point : inner)
        if (const VelkSurfaceStatus::Status deleted = work.deletePoint(point, nullptr, true);
            deleted != VelkSurfaceStatus::kOk)
            return deleted;
    return VelkSurfaceStatus::kOk;
}

VelkSurfaceStatus::Status stitchRegion(VelkSurfaceTinImp& work, const KoArray<KoGePoint3d>& region,
                                       VelkTinEdgeTable& table, NonSimpleChildFootprintEdgeList& list)
{
    std::vector<std::uint32_t> indices;
    VelkSurfaceStatus::Status status = work.addPointArray(region, VelkSurfacePoint::kAddedPoint, nullptr, &indices);
    if (status != VelkSurfaceStatus::kOk) return status;
    if (indices.size() != static_cast<std::size_t>(region.length())) return VelkSurfaceStatus::kFailed;
    // A vertex skipped by an elevation rule would leave the border open.
    for (const std::uint32_t index : indices)
        if (index == kNoIndex) return VelkSurfaceStatus::kInvalidPoint;
    // No closing piece is added, so the region has to repeat its first point at the end: indices
    // 5, 6, 7, 5 give the pieces 5-6, 6-7 and 7-5.
    for (std::size_t i = 1; i < indices.size() && status == VelkSurfaceStatus::kOk; ++i)
        status = work.stitchFootprintEdge(indices[i - 1], indices[i], table, list, nullptr, nullptr);
    // Runs after the last piece, because inserting a later piece can disturb edges recorded for
    // earlier ones.
    if (status == VelkSurfaceStatus::kOk) status = work.resolveUnmatchedFootprintEdges(table, list);
    return status;
}

VelkSurfaceStatus::Status insertKeptPoints(VelkSurfaceTinImp& work, const KoArray<KoGePoint3d>& kept)
{
    std::vector<std::uint32_t> indices;
    const VelkSurfaceStatus::Status status = work.addPointArray(kept, VelkSurfacePoint::kAddedPoint, nullptr, &indices);
    if (status != VelkSurfaceStatus::kOk) return status;
    if (indices.size() != static_cast<std::size_t>(kept.length())) return VelkSurfaceStatus::kFailed;
    // A merged point takes the new elevation; a skipped one is left out.
    for (std::size_t k = 0; k < indices.size(); ++k)
        if (indices[k] != kNoIndex) work.pointRecord(indices[k])->m_z = kept[static_cast<std::int32_t>(k)].z;
    return VelkSurfaceStatus::kOk;
}

} // namespace

// Apart from the branch for nearly empty TINs, all editing is done on a copy that replaces this
// TIN in the last step, so an error return leaves this TIN as it was.
VelkSurfaceStatus::Status VelkSurfaceTinImp::replacePoints(const KoArray<KoGePoint3d>& newPoints,
                                                           const KoArray<KoGePoint3d>& region, bool clipToRegion)
{
    KoArray<KoGePoint3d> prepared;
    if (!preparePolygon(region, prepared, nullptr, false)) return VelkSurfaceStatus::kInvalidBoundary;
    const KoArray<KoGePoint3d> kept = keptPoints(newPoints, prepared, clipToRegion);
    if (kept.isEmpty()) return VelkSurfaceStatus::kNoPointFound;

    // With fewer than two triangles there is no network to stitch into: region and points are
    // simply added, and the region becomes a boundary.
    if (getNumberOfTriangles() < 2) {
        VelkSurfaceStatus::Status status = addPointArray(prepared, VelkSurfacePoint::kAddedPoint, nullptr, nullptr);
        if (status == VelkSurfaceStatus::kOk) status = addPointArray(kept, VelkSurfacePoint::kAddedPoint, nullptr, nullptr);
        if (status != VelkSurfaceStatus::kOk) return status;
        return addBoundary(prepared, VelkSurface::kHideAllShowInside, true);
    }

    double low[3], high[3];
    for (int k = 0; k < 3; ++k)
        low[k] = std::numeric_limits<double>::max(), high[k] = std::numeric_limits<double>::lowest();
    widenExtent(kept, low, high);
    widenExtent(prepared, low, high);
    VelkSurfaceTinImp work(*this);
    bool grewLow = false, grewHigh = false;
    work.updateRange(low[0], low[1], low[2], &grewLow);
    work.updateRange(high[0], high[1], high[2], &grewHigh);
    if ((grewLow || grewHigh) && !work.recomputeExteriorTriangles(false, true, false)) return VelkSurfaceStatus::kFailed;

    VelkTinEdgeTable table(&work);
    NonSimpleChildFootprintEdgeList list;
    VelkSurfaceStatus::Status status = stitchRegion(work, prepared, table, list);
    // Half-edges cancel in pairs, so a region that only runs out and back along one line ends with
    // an empty table. This is tested before status, so a stitch that stopped before recording an
    // edge returns this code too.
    if (table.empty()) return VelkSurfaceStatus::kInvalidBoundary;
    if (status != VelkSurfaceStatus::kOk) return status;

    std::vector<std::uint32_t> inside;
    work.collectTrianglesInsideFootprint(table, inside);
    const std::size_t edges = table.size();
    const double threshold = static_cast<double>((inside.size() + edges) / 2 + 1) * 0.5;
    status = static_cast<double>(edges) <= threshold ? refillInside(work, table, inside)
                                                     : deleteInnerPoints(work, table, inside);
    if (status == VelkSurfaceStatus::kOk) status = insertKeptPoints(work, kept);
    if (status != VelkSurfaceStatus::kOk) return status;
    // The work copy is checked as paste's is: a broken border must not replace this TIN.
    if (!work.validate(nullptr)) return VelkSurfaceStatus::kFailed;
    assignFromWorkCopy(work);
    return VelkSurfaceStatus::kOk;
}
