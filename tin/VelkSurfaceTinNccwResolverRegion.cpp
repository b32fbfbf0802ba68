#include <unordered_set>

#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkSurfaceTinNccwResolver.h"

namespace {

// Locked on either side.
bool isEdgeLocked(VelkSurfaceTinImp& tin, std::uint32_t tri, std::uint32_t edge)
{
    if (tin.getEdgeLockedFlag(tri, edge)) return true;
    const std::uint32_t nb = tin.getNeighborTriangleFromEdge(tri, edge);
    return nb != kNoIndex && tin.getEdgeLockedFlag(nb, tin.findEdgeFacingNeighbor(nb, tri));
}

// Locked on both sides.
bool isEdgeLockedBothSides(VelkSurfaceTinImp& tin, std::uint32_t tri, std::uint32_t edge)
{
    const std::uint32_t nb = tin.getNeighborTriangleFromEdge(tri, edge);
    return tin.getEdgeLockedFlag(tri, edge) &&
           (nb == kNoIndex || tin.getEdgeLockedFlag(nb, tin.findEdgeFacingNeighbor(nb, tri)));
}

} // namespace

std::uint32_t VelkSurfaceTinNonCcwResolverImp::mapped(const RegionCut& cut, std::uint32_t point)
{
    const auto it = cut.newIndex.find(point);
    return it == cut.newIndex.end() ? point : it->second;
}

void VelkSurfaceTinNonCcwResolverImp::lockBoundaryEdges(RegionCut& cut)
{
    // The fill and the re-inserted points stay inside the rim while it is locked.
    for (VelkTinEdgeRecord& rec : cut.loop) {
        if (rec.locked || rec.triangle == kNoIndex) continue;
        m_tin->setEdgeLockedFlagBothSides(rec.triangle, rec.edge, true);
        rec.locked = 1;
        cut.lockedForRepair.push_back(rec);
    }
}

bool VelkSurfaceTinNonCcwResolverImp::unlockBoundaryEdges(const RegionCut& cut)
{
    // By its end points: a point re-inserted beyond the rim rewrites the triangle outside it.
    bool inPlace = true;
    for (const VelkTinEdgeRecord& rec : cut.lockedForRepair) {
        std::uint32_t tri = kNoIndex;
        VelkSurfaceTin::VelkSurfaceTinTriangleEdge edge = VelkSurfaceTin::kNoTriangleEdge;
        if (m_tin->findConnectingEdge(rec.start, rec.end, &tri, &edge))
            m_tin->setEdgeLockedFlagBothSides(tri, edge, false);
        else
            inPlace = false;
    }
    return inPlace;
}

bool VelkSurfaceTinNonCcwResolverImp::collectInnerPointsAndLocks(RegionCut& cut)
{
    std::unordered_set<std::uint32_t> rimPoints;
    for (const VelkTinEdgeRecord& rec : cut.loop) rimPoints.insert(rec.end);
    const std::unordered_set<std::uint32_t> region(cut.enlarged.begin(), cut.enlarged.end());
    std::set<std::uint32_t> inner;
    for (const std::uint32_t tri : cut.enlarged)
        for (const std::uint32_t v : m_tin->triangleRecord(tri)->m_points)
            if (!rimPoints.count(v)) inner.insert(v);
    cut.innerPoints.assign(inner.begin(), inner.end());
    const std::uint32_t bound = m_tin->records().triangleCount();
    for (const std::uint32_t p : cut.innerPoints) {
        cut.positions.push_back(m_tin->getPoint3d(p));
        cut.types.push_back(m_tin->getPointType(p));
        // The star must close inside the region: the locks collected are then all of p's.
        const std::uint32_t start = m_tin->ownerTriangle(p);
        std::uint32_t tri = start;
        for (std::uint32_t guard = 0;; ++guard) {
            if (tri == kNoIndex || guard > bound || !region.count(tri)) return false;
            const std::uint32_t k = m_tin->findPointIndexFromPoint(tri, p);
            if (k >= 3) return false;
            if (isEdgeLocked(*m_tin, tri, k))
                cut.lockedEdges.insert(pairOf(p, m_tin->triangleRecord(tri)->m_points[(k + 1) % 3]));
            tri = m_tin->nextTriangleAtPoint(p, tri, VelkSurfaceTin::kClockwise);
            if (tri == start) break;
        }
    }
    // Chords: locked edges inside the region between two rim points.
    for (const std::uint32_t tri : cut.enlarged)
        for (std::uint32_t e = 0; e < 3; ++e) {
            const VelkSurfaceTinTriangle t = *m_tin->triangleRecord(tri);
            const std::uint32_t a = t.m_points[e], b = t.m_points[(e + 1) % 3];
            if (inner.count(a) || inner.count(b) || !region.count(t.m_neighbors[e])) continue;
            if (isEdgeLocked(*m_tin, tri, e)) cut.lockedEdges.insert(pairOf(a, b));
        }
    return true;
}

bool VelkSurfaceTinNonCcwResolverImp::cutAndRefill(const std::vector<std::uint32_t>& region, RegionCut& cut)
{
    if (!collectRegionBoundary(cut.loop, region, cut.enlarged)) return false;
    cut.rim.assign(cut.loop.begin(), cut.loop.end());
    lockBoundaryEdges(cut);
    // The fill is found before anything is removed: from the loop triangulated on its own, else
    // from its ears.
    const std::vector<std::uint32_t> points = m_tin->edgeLoopToPointLoop(cut.loop);
    std::vector<std::uint32_t> fill;
    const bool fromTriples = !points.empty() && m_tin->triangulateLoopInScratchTin(points, fill);
    if (!fromTriples && (points.empty() || !m_tin->earClipPolygon(points, fill))) return false;
    if (!collectInnerPointsAndLocks(cut)) return false;
    bool allHidden = false;
    if (!m_tin->removeTriangles(cut.enlarged, &allHidden)) return false;
    // A region that was wholly hidden is refilled hidden.
    const bool built = fromTriples
                           ? m_tin->buildTrianglesFromTriples(cut.loop, fill, nullptr, nullptr, allHidden)
                           : m_tin->buildTrianglesFromEars(cut.loop, fill, nullptr, nullptr, allHidden, true, nullptr);
    if (!built) return false;
    // The inner points come back as new points; the old records leave the network.
    for (const std::uint32_t p : cut.innerPoints) {
        m_tin->setPointDeletedFlag(p, true);
        if (m_tin->isTrackingBoundingBox()) m_tin->addEffectedPoint(p);
    }
    return true;
}

std::uint32_t VelkSurfaceTinNonCcwResolverImp::reinsertPoint(const KoGePoint3d& position, std::uint32_t type)
{
    std::uint32_t index = kNoIndex;
    // Not made visible: the new triangles keep the state of the fill they split.
    const VelkSurfaceStatus::Status st =
        m_tin->insertPoint(position.x, position.y, position.z,
                           static_cast<VelkSurfacePoint::VelkSurfacePointType>(type), &index, false, true, true);
    return st == VelkSurfaceStatus::kOk ? index : kNoIndex;
}

bool VelkSurfaceTinNonCcwResolverImp::reinsertInnerPoints(RegionCut& cut)
{
    for (std::size_t k = 0; k < cut.innerPoints.size(); ++k) {
        if (cut.newIndex.count(cut.innerPoints[k])) continue;
        const std::uint32_t index = reinsertPoint(cut.positions[k], cut.types[k]);
        if (index == kNoIndex) return false;
        cut.newIndex[cut.innerPoints[k]] = index;
    }
    return true;
}

bool VelkSurfaceTinNonCcwResolverImp::insertLockedEdge(std::uint32_t a, std::uint32_t b, bool simple)
{
    // Not made visible: the triangles along the edge keep their state. A segment that meets a
    // vertex or a locked edge comes back as no edge (or as pieces), which fails the repair.
    const VelkSurfaceStatus::Status st =
        simple ? m_tin->insertSimpleBreaklineEdge(a, b, true)
               : m_tin->insertBreaklineEdge(a, b, true, nullptr, false, false, nullptr, false);
    std::uint32_t tri = kNoIndex;
    VelkSurfaceTin::VelkSurfaceTinTriangleEdge edge = VelkSurfaceTin::kNoTriangleEdge;
    return st == VelkSurfaceStatus::kOk && m_tin->findConnectingEdge(a, b, &tri, &edge) &&
           isEdgeLockedBothSides(*m_tin, tri, edge);
}

bool VelkSurfaceTinNonCcwResolverImp::restoreLocks(const RegionCut& cut, const std::vector<PointPair>& owed,
                                                   const std::set<PointPair>& except)
{
    // With every point back the rim need not hold the insertions in any more; a lock may cross it.
    if (!unlockBoundaryEdges(cut)) return false;
    std::vector<PointPair> expected;
    std::set<PointPair> inserted;
    const auto restore = [&](std::uint32_t a, std::uint32_t b, bool simple) {
        // Points merged into one take no edge.
        if (a == b || !inserted.insert(pairOf(a, b)).second) return true;
        expected.push_back(pairOf(a, b));
        return insertLockedEdge(a, b, simple);
    };
    for (const auto& [a, b] : owed)
        if (!restore(a, b, true)) return false;
    for (const PointPair& edge : cut.lockedEdges)
        if (!except.count(edge) && !restore(mapped(cut, edge.first), mapped(cut, edge.second), false)) return false;
    return locksAreInPlace(cut, expected);
}

bool VelkSurfaceTinNonCcwResolverImp::locksAreInPlace(const RegionCut& cut, const std::vector<PointPair>& expected)
{
    const auto lockedEdgeJoins = [&](std::uint32_t a, std::uint32_t b) {
        std::uint32_t tri = kNoIndex;
        VelkSurfaceTin::VelkSurfaceTinTriangleEdge edge = VelkSurfaceTin::kNoTriangleEdge;
        return (m_tin->findConnectingEdge(a, b, &tri, &edge) || m_tin->findConnectingEdge(b, a, &tri, &edge)) &&
               isEdgeLockedBothSides(*m_tin, tri, edge);
    };
    for (const VelkTinEdgeRecord& rec : cut.rim)
        if (rec.locked && !lockedEdgeJoins(rec.start, rec.end)) return false;
    for (const PointPair& pair : expected)
        if (!lockedEdgeJoins(pair.first, pair.second)) return false;
    return true;
}
