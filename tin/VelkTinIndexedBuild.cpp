/*
 * Holds the steps that turn a mesh numbered by its host into a closed, validated network. Records
 * are first grown to cover the host's indices; links and vertices are then written with their side
 * effects deferred, neighbour marks into a bit array and point owners into a log. Passes over the
 * records settle the deferred work, check the links both ways and free blank triangles. The logged
 * owners have to be written before the extent is tracked, because points without an owner are left
 * out of it. Inner holes are filled while the network has no exterior, and closing adds the
 * exterior last.
 */
#include "tin/VelkTinIndexedBuild.h"

#include <algorithm>
#include <deque>
#include <vector>

#include "tin/VelkSurfaceTinBorderTracer.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkTinLinkCheck.h"
#include "tin/VelkTinRecordPrefetch.h"

void VelkTinIndexedExtent::trackNetworkPoints(VelkSurfaceTinImp& tin)
{
    const std::uint32_t count = tin.records().pointCount();
    const VelkSurfaceTinPoint* points = tin.records().pointsInUse();
    for (std::uint32_t v = 0; v < count; ++v) {
        const VelkSurfaceTinPoint& p = points[v];
        // Removed points and points no triangle owns must not stretch the range, nor become a
        // corner the exterior starts from.
        if ((p.m_flags & VelkSurfaceTinPoint::kRemovedMask) || p.m_owner == kNoIndex) continue;
        if (!any) {
            any = true;
            minX = maxX = p.m_x, minY = maxY = p.m_y, minZ = maxZ = p.m_z;
            // The first point holds every side until a later one beats it.
            std::fill(std::begin(extremes), std::end(extremes), v);
            continue;
        }
        // The bounds take in p before the test below, so a point that sets a new bound passes it
        // by equality: with maxX 10 and p at 12, maxX becomes 12 and 12 >= 12 holds.
        minX = std::min(minX, p.m_x), maxX = std::max(maxX, p.m_x);
        minY = std::min(minY, p.m_y), maxY = std::max(maxY, p.m_y);
        minZ = std::min(minZ, p.m_z), maxZ = std::max(maxZ, p.m_z);
        // An extreme point holds the bound of its side, so only a point on a bound can win one.
        if (p.m_x <= minX || p.m_y <= minY || p.m_x >= maxX || p.m_y >= maxY) tin.updateExtremePoints(extremes, v);
    }
}

void VelkTinNetworkMarks::setAllNeighbors(VelkSurfaceTinImp& tin, std::uint32_t tri, const std::uint32_t n[3])
{
    VelkSurfaceTinTriangle& record = *tin.triangleRecord(tri);
    for (std::uint32_t e = 0; e < 3; ++e) {
        // Only tri's side of the link is written; the neighbour's flag is left for
        // freeBlankTriangles to clear from the mark.
        record.m_neighbors[e] = n[e];
        if (n[e] != kNoIndex) m_named.set(n[e], true);
    }
}

void VelkTinOwnerLog::writeOwners(VelkSurfaceTinImp& tin)
{
    VelkSurfaceTinFile& records = tin.records();
    const VelkSurfaceTinTriangle* triangles = records.trianglesInUse();
    const std::size_t count = m_order.size();
    for (std::size_t k = 0; k < count; ++k) {
        // Prefetching runs in two stages: a triangle record is requested two distances ahead, so
        // that one distance ahead its vertices can be read cheaply to request their point records.
        if (k + 2 * kRecordPrefetchDistance < count) prefetchTriangleRecord(records, m_order[k + 2 * kRecordPrefetchDistance]);
        if (k + kRecordPrefetchDistance < count)
            for (const std::uint32_t v : triangles[m_order[k + kRecordPrefetchDistance]].m_points)
                prefetchPointRecord(records, v);
        const std::uint32_t tri = m_order[k];
        // Log order decides the owner: a later triangle overwrites an earlier one at a shared
        // point.
        for (const std::uint32_t v : triangles[tri].m_points) records.point(v)->m_owner = tri;
    }
    m_order.clear();
}

bool VelkTinIndexedBuild::allocatePoints(VelkSurfaceTinImp& tin, std::uint64_t count)
{
    // The sum may equal the limit, which leaves 0x7FFFFFFE as the highest index.
    if (tin.records().pointCount() + count > kRecordLimit) return false;
    if (count > 0) tin.addPoint(VelkSurfacePoint::kAddedPoint, static_cast<std::uint32_t>(count));
    return true;
}

bool VelkTinIndexedBuild::allocateTriangles(VelkSurfaceTinImp& tin, std::uint64_t count)
{
    if (tin.records().triangleCount() + count > kRecordLimit) return false;
    if (count > 0) tin.addTriangle(static_cast<std::uint32_t>(count));
    return true;
}

bool VelkTinIndexedBuild::growPointsTo(VelkSurfaceTinImp& tin, std::uint32_t index)
{
    const std::uint32_t have = tin.records().pointCount();
    // Widened to 64 bits before adding 1, so index 0xFFFFFFFF gives 2^32 and is refused instead of
    // wrapping to 0. With 4 records and index 9, 6 are appended.
    return index < have || allocatePoints(tin, std::uint64_t{index} + 1 - have);
}

bool VelkTinIndexedBuild::growTrianglesTo(VelkSurfaceTinImp& tin, std::uint32_t index)
{
    const std::uint32_t have = tin.records().triangleCount();
    return index < have || allocateTriangles(tin, std::uint64_t{index} + 1 - have);
}

bool VelkTinIndexedBuild::linksAgree(VelkSurfaceTinImp& tin)
{
    const VelkSurfaceTinFile& records = tin.records();
    const std::uint32_t count = records.triangleCount();
    const VelkSurfaceTinTriangle* triangles = records.trianglesInUse();
    for (std::uint32_t t = 0; t < count; ++t) {
        if (t + kRecordPrefetchDistance < count)
            for (const std::uint32_t nb : triangles[t + kRecordPrefetchDistance].m_neighbors)
                prefetchTriangleRecord(records, nb);
        const VelkSurfaceTinTriangle& tri = triangles[t];
        if (tri.m_points[0] == kNoIndex) continue;
        for (std::uint32_t e = 0; e < 3; ++e) {
            const std::uint32_t nb = tri.m_neighbors[e];
            if (nb == kNoIndex) continue;
            // The range test has to come before triangles[nb] is read.
            if (nb >= count || nb == t) return false;
            const VelkTinLinkCheck link = checkLink(tri, t, e, triangles[nb]);
            // Neighbours run their common edge in opposite directions: if edge e goes from point 5
            // to point 6, the facing edge must go from 6 to 5.
            if (link.facing >= 3 || link.unsharedPoints != 0) return false;
        }
    }
    return true;
}

void VelkTinIndexedBuild::freeBlankTriangles(VelkSurfaceTinImp& tin, const VelkTinNetworkMarks& named)
{
    const std::uint32_t count = tin.records().triangleCount();
    for (std::uint32_t t = 0; t < count; ++t) {
        VelkSurfaceTinTriangle& record = *tin.triangleRecord(t);
        // Blankness is tested first, so a record without vertices is freed even when a neighbour
        // named it.
        if (record.m_points[0] == kNoIndex)
            tin.freeTriangle(t);
        else if (named.named(t))
            record.m_flags &= ~VelkSurfaceTinTriangle::kNotInNetwork;
    }
}

bool VelkTinIndexedBuild::closeToRange(VelkSurfaceTinImp& tin, const VelkTinIndexedExtent& extent,
                                       const VelkBitArray* proven)
{
    if (!extent.any) return false;
    tin.setRange(extent.minX, extent.minY, extent.minZ, extent.maxX, extent.maxY, extent.maxZ);
    const std::uint32_t* x = extent.extremes;
    // Validation runs only once the exterior has been built.
    return tin.triangulateExteriorRegion(x[0], x[1], x[2], x[3], false) && tin.validate(nullptr, proven);
}

// Every hole of the set is filled with hidden triangles, legalised inside the hole; the first fill
// that fails leaves the remaining holes open.
bool VelkTinIndexedBuild::fillInnerBorderLoops(VelkSurfaceTinImp& tin, std::uint32_t start, std::size_t* loopCount)
{
    VelkSurfaceTinBorderTracer tracer(&tin, tin.getNumberOfTriangles());
    std::vector<std::deque<VelkTinEdgeRecord>> loops;
    if (!tracer.traceBorderLoops(loops, start)) return false;
    // Set before filling starts, so the count is also valid when a fill fails; it stays untouched
    // when tracing fails.
    if (loopCount) *loopCount = loops.size();
    for (auto& loop : loops)
        if (tin.fillPolygonByEarClipping(loop, nullptr, nullptr, true, true) != 0) return false;
    return true;
}
