// Copying builds a new TIN from the triangles in or on a polygon, the crossed ones whole. Holes
// the copied piece encloses are refilled from the source, so that the copy is one closed piece
// before its exterior ring is added; the source is only read.
#include <cmath>
#include <memory>
#include <vector>

#include "foundation/VelkBitArray.h"
#include "platform/math/VelkClipPolygon.h"
#include "platform/math/VelkPointInPolygonCheck.h"
#include "tin/VelkSurfaceTinBorderTracer.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkSurfaceTinOldNewIndexMapImp.h"
#include "tin/VelkTinCopyExtent.h"
#include "tin/VelkTinRecordPrefetch.h"

namespace {

// Centroids within this of the polygon count as inside when the inserted boundary hides the rest.
constexpr double kBoundaryCentroidTolerance = 1e-4;

struct CopyContext {
    VelkSurfaceTinImp* source;
    VelkSurfaceTinImp* target;
    std::unique_ptr<VelkSurfaceTinOldNewIndexMapImp> points;
    std::unique_ptr<VelkSurfaceTinOldNewIndexMapImp> triangles;
    std::vector<std::uint32_t> copied; // source triangles, in copy order
    std::vector<std::uint32_t> newToOld;
    VelkTinCopyExtent extent;
    VelkBitArray extentSeen;
    std::uint32_t kept = 0;
};

std::uint32_t copyPoint(CopyContext& c, std::uint32_t old)
{
    std::uint32_t mapped = c.points->getNewIndex(old);
    if (mapped != kNoIndex) return mapped;
    const VelkSurfaceTinPoint& from = *c.source->pointRecord(old);
    mapped = c.target->addPoint(static_cast<VelkSurfacePoint::VelkSurfacePointType>(VelkSurfaceTinFile::pointTypeOf(from)), 1);
    c.target->setCoordinates(mapped, from.m_x, from.m_y, std::isfinite(from.m_z) ? from.m_z : 0.0);
    c.points->setNewIndex(old, mapped);
    return mapped;
}

// A copy of the source triangle with its vertices and deleted mark, not yet linked.
std::uint32_t copyTriangle(CopyContext& c, std::uint32_t tri)
{
    const VelkSurfaceTinTriangle& from = *c.source->triangleRecord(tri);
    const std::uint32_t a = copyPoint(c, from.m_points[0]);
    const std::uint32_t b = copyPoint(c, from.m_points[1]);
    const std::uint32_t d = copyPoint(c, from.m_points[2]);
    const std::uint32_t copy = c.target->addTriangle(1);
    c.target->setPoints(copy, a, b, d);
    c.target->setDeletedFlag(copy, c.source->getDeletedFlag(tri));
    c.triangles->setNewIndex(tri, copy);
    if (c.newToOld.size() <= copy) c.newToOld.resize(copy + 1, kNoIndex);
    c.newToOld[copy] = tri;
    c.copied.push_back(tri);
    return copy;
}

// Pass A over the walk's triangles, in walk order: every one without a range point is copied.
void copyTrianglesInPolygon(CopyContext& c, const std::vector<std::uint32_t>& tris)
{
    for (std::size_t k = 0; k < tris.size(); ++k) {
        prefetchForTriangleCopy(c.source->records(), *c.points, tris, k);
        if (!c.source->triangleHasRangePoint(tris[k])) copyTriangle(c, tris[k]);
    }
}

// Links the copy of tri to the copies of its source neighbours; with strict, every neighbour must
// have one. Locks are taken from the source on both sides.
bool linkCopiedTriangle(CopyContext& c, std::uint32_t tri, bool strict)
{
    const std::uint32_t copy = c.triangles->getNewIndex(tri);
    for (std::uint32_t edge = 0; edge < 3; ++edge) {
        const std::uint32_t nb = c.source->getNeighborTriangleFromEdge(tri, edge);
        const std::uint32_t nbCopy = nb == kNoIndex ? kNoIndex : c.triangles->getNewIndex(nb);
        c.target->setEdgeLockedFlag(copy, edge, c.source->getEdgeLockedFlag(tri, edge));
        if (nbCopy == kNoIndex) {
            if (strict) return false;
            continue;
        }
        const std::uint32_t back = c.source->findEdgeFacingNeighbor(nb, tri);
        c.target->setNeighbors(copy, edge, nbCopy, back);
        c.target->setEdgeLockedFlag(nbCopy, back, c.source->getEdgeLockedFlag(nb, back));
    }
    return true;
}

void noteKeptTriangle(CopyContext& c, std::uint32_t copy)
{
    ++c.kept;
    const VelkSurfaceTinTriangle& t = *c.target->triangleRecord(copy);
    for (const std::uint32_t v : t.m_points) {
        // A dropped copy may have been the vertex's owner.
        c.target->pointRecord(v)->m_owner = copy;
        if (v < c.extentSeen.size() && c.extentSeen[v]) continue;
        c.extentSeen.set(v, true);
        c.extent.add(*c.target, v);
    }
}

// Keeps the copies joined to another copy; a lone one (only when more were copied) is dropped.
void keepLinkedCopies(CopyContext& c)
{
    const bool single = c.copied.size() == 1;
    for (std::size_t k = 0; k < c.copied.size(); ++k) {
        if (k + kRecordPrefetchDistance < c.copied.size()) c.triangles->prefetch(c.copied[k + kRecordPrefetchDistance]);
        const std::uint32_t tri = c.copied[k];
        const std::uint32_t copy = c.triangles->getNewIndex(tri);
        VelkSurfaceTinTriangle& t = *c.target->triangleRecord(copy);
        if (single) t.m_flags &= ~VelkSurfaceTinTriangle::kNotInNetwork;
        if (t.m_flags & VelkSurfaceTinTriangle::kNotInNetwork) {
            c.triangles->setNewIndex(tri, kNoIndex);
            c.newToOld[copy] = kNoIndex;
            c.target->freeTriangle(copy);
            continue;
        }
        noteKeptTriangle(c, copy);
    }
}

// Copies the source triangles inside one hole of the copy, flooding from the triangle across the
// loop's first edge without crossing the loop, then links them; false when the source runs out.
bool refillHoleFromSource(CopyContext& c, const std::deque<VelkTinEdgeRecord>& loop)
{
    VelkBitArray rim(c.source->records().triangleCount());
    for (const VelkTinEdgeRecord& record : loop) rim.set(c.newToOld[record.triangle], true);
    const VelkTinEdgeRecord& first = loop.front();
    const std::uint32_t seed = c.source->getNeighborTriangleFromEdge(c.newToOld[first.triangle], first.edge);
    if (seed == kNoIndex) return false;
    const std::size_t from = c.copied.size();
    std::vector<std::uint32_t> stack{seed};
    copyTriangle(c, seed);
    while (!stack.empty()) {
        const std::uint32_t tri = stack.back();
        stack.pop_back();
        for (std::uint32_t edge = 0; edge < 3; ++edge) {
            const std::uint32_t nb = c.source->getNeighborTriangleFromEdge(tri, edge);
            if (nb == kNoIndex) return false;
            if (rim[nb] || c.triangles->getNewIndex(nb) != kNoIndex) continue;
            copyTriangle(c, nb);
            stack.push_back(nb);
        }
    }
    for (std::size_t k = from; k < c.copied.size(); ++k) {
        if (!linkCopiedTriangle(c, c.copied[k], true)) return false;
        noteKeptTriangle(c, c.triangles->getNewIndex(c.copied[k]));
    }
    return true;
}

bool closeCopiedPiece(CopyContext& c)
{
    if (c.extent.isEmpty()) return false;
    c.extent.widenRange(*c.target);
    VelkSurfaceTinBorderTracer tracer(c.target, c.kept);
    std::vector<std::deque<VelkTinEdgeRecord>> holes;
    if (!tracer.traceBorderLoops(holes, c.extent.extremes()[0])) return false;
    for (const std::deque<VelkTinEdgeRecord>& hole : holes)
        if (!refillHoleFromSource(c, hole)) return false;
    const std::uint32_t* e = c.extent.extremes();
    return c.target->triangulateExteriorRegion(e[0], e[1], e[2], e[3], true);
}

// The polygon inserted into the copy, and the copied triangles outside it hidden.
bool insertCopyBoundary(VelkSurfaceTinImp& copy, const KoArray<KoGePoint3d>& polygon)
{
    KoArray<KoGePoint3d> line(polygon);
    const VelkSurfaceStatus::Status inserted = copy.insertNDBreakline(line, 2, nullptr, true, false);
    if (inserted != VelkSurfaceStatus::kOk && inserted != VelkSurfaceStatus::kNoOverlap) return false;
    const VelkPointInPolygonCheck check(polygon, kBoundaryCentroidTolerance);
    const std::uint32_t count = copy.records().triangleCount();
    for (std::uint32_t tri = 0; tri < count; ++tri) {
        if (!copy.isInNetwork(tri) || copy.getDeletedFlag(tri) || copy.triangleHasRangePoint(tri)) continue;
        const KoGePoint3d centroid = copy.getCentroid(tri);
        if (!check.inPolygon(centroid.x, centroid.y, true)) copy.setDeletedFlag(tri, true);
    }
    return true;
}

} // namespace

bool VelkSurfaceTinImp::prepareCopyPolygon(const KoArray<KoGePoint3d>& polygon, bool useConvexHull,
                                           KoArray<KoGePoint3d>& prepared, bool& small)
{
    if (!useConvexHull) return preparePolygon(polygon, prepared, &small, true);
    const std::unique_ptr<KoArray<KoGePoint3d>> hull = VelkClipPolygon(polygon, false).compileConvexHull();
    return hull && !hull->isEmpty() && preparePolygon(*hull, prepared, &small, true);
}

std::unique_ptr<VelkSurfaceTinImp> VelkSurfaceTinImp::copyTin(const KoArray<KoGePoint3d>& polygon,
                                                              bool useConvexHull, bool insertBoundary)
{
    auto copy = std::make_unique<VelkSurfaceTinImp>(L"", nullptr, true);
    KoArray<KoGePoint3d> prepared;
    bool small = false;
    if (!prepareCopyPolygon(polygon, useConvexHull, prepared, small)) return nullptr;
    CopyContext c{this, copy.get(), nullptr, nullptr, {}, {}, {}, VelkBitArray(), 0};
    VelkSurfaceTinOldNewIndexMapImp::create(c.points, m_records->pointCount());
    VelkSurfaceTinOldNewIndexMapImp::create(c.triangles, m_records->triangleCount());
    std::vector<std::uint32_t> inPolygon;
    if (collectTrianglesInOrOnPolygon(prepared, inPolygon, true, small) != VelkSurfaceStatus::kOk) return nullptr;
    copyTrianglesInPolygon(c, inPolygon);
    if (c.copied.empty()) return nullptr;
    for (std::size_t k = 0; k < c.copied.size(); ++k) {
        const VelkSurfaceTinFile& records = c.source->records();
        prefetchForTriangleLink(records, *c.triangles, c.copied, k,
                                [&records](std::uint32_t nb) { prefetchTriangleRecord(records, nb); });
        linkCopiedTriangle(c, c.copied[k], false);
    }
    keepLinkedCopies(c);
    if (!closeCopiedPiece(c)) return nullptr;
    if (insertBoundary && !insertCopyBoundary(*copy, polygon)) return nullptr;
    copy->deletePointsOutsideNetwork();
    if (!copy->validate(nullptr)) return nullptr;
    return copy;
}
