// Clipping cuts a TIN down to the triangles wholly inside a polygon. The kept triangles are copied
// record by record into fresh storage, closed with range points and an exterior ring, and the
// result replaces this TIN only when it is sound.
#include <limits>
#include <memory>
#include <vector>

#include "VelkSurfaceRes.h"
#include "foundation/VelkBitArray.h"
#include "platform/utility/VelkProgress.h"
#include "platform/utility/VelkResString.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkSurfaceTinOldNewIndexMapImp.h"
#include "tin/VelkTinCopyExtent.h"
#include "tin/VelkTinRecordPrefetch.h"

namespace {

constexpr unsigned kClipText = 1013;

struct ClipContext {
    VelkSurfaceTinImp* source;
    VelkSurfaceTinImp* target;
    std::unique_ptr<VelkSurfaceTinOldNewIndexMapImp> points;
    std::unique_ptr<VelkSurfaceTinOldNewIndexMapImp> triangles;
    VelkTinCopyExtent extent;
    VelkBitArray copied;
    std::vector<std::uint32_t> copiedList;
};

void copyClippedTriangle(ClipContext& c, std::uint32_t tri)
{
    VelkProgress::tickTask();
    if (c.source->triangleHasRangePoint(tri)) return;
    VelkSurfaceTinTriangle record = *c.source->triangleRecord(tri);
    // Triangle data stays behind: the result has none.
    record.m_data = kNoIndex;
    const std::uint32_t copy = c.target->records().appendTriangles(&record, 1);
    c.triangles->setNewIndex(tri, copy);
    std::uint32_t corners[3];
    for (int k = 0; k < 3; ++k) {
        const std::uint32_t old = record.m_points[k];
        std::uint32_t mapped = c.points->getNewIndex(old);
        if (mapped == kNoIndex) {
            VelkSurfaceTinPoint point = *c.source->pointRecord(old);
            point.m_owner = copy;
            mapped = c.target->records().appendPoints(&point, 1);
            c.points->setNewIndex(old, mapped);
            c.extent.add(*c.target, mapped);
        }
        corners[k] = mapped;
    }
    c.target->setPoints(copy, corners[0], corners[1], corners[2]);
    c.copied.set(tri, true);
    c.copiedList.push_back(tri);
}

// The first walk's triangles copied in walk order.
void copyClippedTriangles(ClipContext& c, const std::vector<std::uint32_t>& tris)
{
    for (std::size_t k = 0; k < tris.size(); ++k) {
        prefetchForTriangleCopy(c.source->records(), *c.points, tris, k);
        copyClippedTriangle(c, tris[k]);
    }
}

void linkClippedTriangles(ClipContext& c)
{
    for (std::size_t k = 0; k < c.copiedList.size(); ++k) {
        prefetchForTriangleLink(c.source->records(), *c.triangles, c.copiedList, k,
                                [&c](std::uint32_t nb) { c.copied.prefetch(nb); });
        const std::uint32_t tri = c.copiedList[k];
        VelkProgress::tickTask();
        const std::uint32_t copy = c.triangles->getNewIndex(tri);
        for (std::uint32_t edge = 0; edge < 3; ++edge) {
            const std::uint32_t nb = c.source->getNeighborTriangleFromEdge(tri, edge);
            const bool kept = nb != kNoIndex && nb < c.copied.size() && c.copied[nb];
            c.target->triangleRecord(copy)->m_neighbors[edge] = kept ? c.triangles->getNewIndex(nb) : kNoIndex;
        }
    }
}

bool noteOutsidePoint(std::uint32_t, void* user)
{
    *static_cast<bool*>(user) = true;
    return false;
}

} // namespace

VelkSurfaceStatus::Status VelkSurfaceTinImp::clipSurface(const KoArray<KoGePoint3d>& polygon, bool insertBoundary)
{
    std::uint32_t inUse = 0;
    getNumberOfTriangles(nullptr, &inUse, nullptr);
    if (inUse == 0) return VelkSurfaceStatus::kNoTriangles;
    // The polygon walk runs inside the range box: without one it finds nothing, and the TIN would
    // be emptied as if nothing lay inside.
    if (m_rangePoints[0] == kNoIndex) return VelkSurfaceStatus::kNoRangePoints;
    KoArray<KoGePoint3d> prepared;
    bool small = false;
    if (!preparePolygon(polygon, prepared, &small, true)) return VelkSurfaceStatus::kInvalidBoundary;
    bool outside = false;
    (void)enumPointsPolygon(polygon, nullptr, nullptr, noteOutsidePoint, &outside, 0xFFFFFFFFu);
    if (!outside) return VelkSurfaceStatus::kOk;

    VelkResString text;
    {
        VelkSurfaceRes resources;
        text.loadString(kClipText);
    }
    const std::uint64_t total = std::uint64_t(prepared.length()) + 2 * std::uint64_t(m_records->triangleCount()) - 1;
    VelkProgress::setProgressTaskStart(text, static_cast<std::uint32_t>(total), 10);
    const VelkProgressEndGuard task;
    if (insertBoundary) {
        if (const VelkSurfaceStatus::Status inserted = insertBoundaryAsNDBreakline(prepared, true);
            inserted != VelkSurfaceStatus::kOk)
            return inserted;
    }

    std::unique_ptr<VelkSurfaceTinImp> clipped = copySettingsOnly();
    // Fresh range points: the source may have none to copy.
    clipped->resetRangePoints();
    ClipContext c{this, clipped.get(), nullptr, nullptr, {}, VelkBitArray(m_records->triangleCount()), {}};
    VelkSurfaceTinOldNewIndexMapImp::create(c.points, m_records->pointCount());
    VelkSurfaceTinOldNewIndexMapImp::create(c.triangles, m_records->triangleCount());
    std::vector<std::uint32_t> inside;
    if (const VelkSurfaceStatus::Status walked = collectTrianglesInOrOnPolygon(prepared, inside, false, small);
        walked != VelkSurfaceStatus::kOk)
        return walked;
    copyClippedTriangles(c, inside);
    linkClippedTriangles(c);

    if (c.copiedList.empty()) {
        emptyAll(false, false);
        return VelkSurfaceStatus::kOk;
    }
    c.extent.applyRange(*clipped);
    const std::uint32_t* e = c.extent.extremes();
    // Without an inserted boundary a concave polygon can keep pieces that touch only at a vertex or
    // not at all: the exterior then leaves edges open, and such a TIN must not replace this one.
    if (!clipped->triangulateExteriorRegion(e[0], e[1], e[2], e[3], true) || !clipped->validate(nullptr))
        return VelkSurfaceStatus::kFailed;
    assignFromWorkCopy(*clipped);
    return VelkSurfaceStatus::kOk;
}
