// Rebuilding a TIN from its own live points, optionally with its locked edges.
#include "VelkSurfaceTin.h"

#include <utility>
#include <vector>

#include "tin/VelkSurfaceTinImp.h"

namespace {

// Every type but the range points.
constexpr std::uint32_t kSurfacePointMask =
    VelkSurfacePoint::kAddedPoint | VelkSurfacePoint::kPointType4 | VelkSurfacePoint::kPointType8;

using LockedEdge = std::pair<KoGePoint3d, KoGePoint3d>;

// The live points only: deleted and duplicate points, and points outside the network, stay behind.
std::vector<std::uint32_t> collectLivePoints(VelkSurfaceTinImp& tin)
{
    std::vector<std::uint32_t> points;
    tin.enumPoints(
        [](std::uint32_t point, void* user) {
            static_cast<std::vector<std::uint32_t>*>(user)->push_back(point);
            return true;
        },
        &points, kSurfacePointMask, true);
    return points;
}

// Each locked edge once, by the positions of its ends: an edge shared with a triangle of smaller index
// that has no range point is taken from that triangle.
std::vector<LockedEdge> collectLockedEdges(VelkSurfaceTinImp& tin)
{
    struct Walk {
        VelkSurfaceTinImp& tin;
        std::vector<LockedEdge> edges;
    } walk{tin, {}};
    tin.enumTriangles(
        [](std::uint32_t tri, void* user) {
            Walk& w = *static_cast<Walk*>(user);
            for (std::uint32_t edge = 0; edge < 3; ++edge) {
                if (!w.tin.getEdgeLockedFlag(tri, edge)) continue;
                const std::uint32_t nb = w.tin.getNeighborTriangleFromEdge(tri, edge);
                if (nb != kNoIndex && nb < tri && !w.tin.triangleHasRangePoint(nb)) continue;
                const std::uint32_t* ends = w.tin.triangleRecord(tri)->m_points;
                w.edges.emplace_back(w.tin.getPoint3d(ends[edge]), w.tin.getPoint3d(ends[(edge + 1) % 3]));
            }
            return true;
        },
        &walk, false);
    return std::move(walk.edges);
}

// One point at a time, each with its own type; the first status other than kOk.
VelkSurfaceStatus::Status addPointsOneByOne(VelkSurfaceTinImp& from, const std::vector<std::uint32_t>& points,
                                            VelkSurfaceTinImp& to)
{
    KoArray<KoGePoint3d> one;
    one.setLength(1);
    for (const std::uint32_t point : points) {
        one[0] = from.getPoint3d(point);
        const auto type = static_cast<VelkSurfacePoint::VelkSurfacePointType>(from.getPointType(point));
        const VelkSurfaceStatus::Status st = to.addPointArray(one, type, nullptr, nullptr);
        if (st != VelkSurfaceStatus::kOk) return st;
    }
    return VelkSurfaceStatus::kOk;
}

// The edge back as a locked breakline edge between the vertices at its ends. kFailed when an end has no
// vertex, both ends found the same one, or the edge is not there afterwards (the insertion leaves out a
// segment that meets a vertex or a locked edge); else the insertion's status.
VelkSurfaceStatus::Status restoreLockedEdge(VelkSurfaceTinImp& tin, const LockedEdge& edge)
{
    std::uint32_t p1 = kNoIndex, p2 = kNoIndex;
    if (tin.findPointAtXY(edge.first.x, edge.first.y, &p1) != VelkSurfaceStatus::kOk ||
        tin.findPointAtXY(edge.second.x, edge.second.y, &p2) != VelkSurfaceStatus::kOk || p1 == p2)
        return VelkSurfaceStatus::kFailed;
    const VelkSurfaceStatus::Status st = tin.insertBreaklineEdge(p1, p2, true, nullptr, true, false, nullptr, false);
    if (st != VelkSurfaceStatus::kOk) return st;
    std::uint32_t tri = kNoIndex;
    VelkSurfaceTinImp::Edge side = VelkSurfaceTin::kNoTriangleEdge;
    const bool locked = tin.findConnectingEdge(p1, p2, &tri, &side) && tin.getEdgeLockedFlag(tri, side);
    return locked ? VelkSurfaceStatus::kOk : VelkSurfaceStatus::kFailed;
}

} // namespace

// Everything is built into a new implementation first: any failure leaves the TIN as it was.
VelkSurfaceStatus::Status VelkSurfaceTin::rebuildFromPoints(bool keepLockedEdges, bool snapshotAfter)
{
    auto rebuilt = std::make_unique<VelkSurfaceTinImp>(m_imp->getName(nullptr), m_imp->getDescription(nullptr), true);
    VelkSurfaceStatus::Status st = addPointsOneByOne(*m_imp, collectLivePoints(*m_imp), *rebuilt);
    if (st != VelkSurfaceStatus::kOk) return st;
    if (keepLockedEdges) {
        for (const LockedEdge& edge : collectLockedEdges(*m_imp)) {
            st = restoreLockedEdge(*rebuilt, edge);
            if (st != VelkSurfaceStatus::kOk) return st;
        }
    }
    m_imp = std::move(rebuilt);
    m_snapshot.reset();
    if (snapshotAfter) m_snapshot = std::make_unique<VelkSurfaceTinImp>(*m_imp);
    return VelkSurfaceStatus::kOk;
}
