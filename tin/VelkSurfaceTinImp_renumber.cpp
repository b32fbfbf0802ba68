#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "VelkSurfaceRes.h"
#include "platform/utility/VelkDebuggerPrintf.h"
#include "platform/utility/VelkProgress.h"
#include "platform/utility/VelkResString.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkSurfaceTinOldNewIndexMapImp.h"
#include "tin/VelkTinRenumberQuadTree.h"

// The host passes the statistics as five doubles.
static_assert(sizeof(VelkSurfaceTin::CoherencyData) == 5 * sizeof(double));

namespace {

constexpr std::uint32_t kBucketCapacity = 1024;
constexpr unsigned kTextRenumber = 1038;

// An old index through a map of count entries; kNoIndex (or anything past the map) stays unmapped.
std::uint32_t remap(VelkSurfaceTinOldNewIndexMapImp& map, std::uint32_t count, std::uint32_t old)
{
    return old < count ? map.getNewIndex(old) : kNoIndex;
}

template <typename Visit>
void forEachNetworkPoint(const VelkSurfaceTinFile& records, Visit visit)
{
    records.enumPoints(
        [](std::uint32_t point, void* user) {
            (*static_cast<Visit*>(user))(point);
            return true;
        },
        &visit, 0xFFFFFFFFu, true);
}

} // namespace

void VelkSurfaceTinImp::renumberFile()
{
    if (getNumberOfTriangles() == 0) return;
    VelkSurfaceRes res;
    VelkResString text;
    text.loadString(kTextRenumber);
    const std::uint32_t oldPoints = m_records->pointCount(), oldTriangles = m_records->triangleCount();
    VelkProgress::setProgressTaskStart(text, 3 * (oldPoints + getNumberOfTriangles()), 10);
    VelkProgressEndGuard endTask;

    // The box is that of the network points themselves: it equals the range when the range points
    // are set and sound, and stays finite and covering when they are not.
    // Triangles are placed once all their vertices carry the processed mark, so stale marks go
    // first, on removed points too: a removed point is never placed, and a triangle that names one
    // (only a damaged TIN has such) must not be placed with an unmapped vertex.
    for (std::uint32_t i = 0; i < oldPoints; ++i) m_records->point(i)->m_flags &= ~VelkSurfaceTinPoint::kProcessed;
    double xmin = std::numeric_limits<double>::max(), ymin = xmin, xmax = -xmin, ymax = -xmin;
    forEachNetworkPoint(*m_records, [&](std::uint32_t point) {
        const VelkSurfaceTinPoint& p = *pointRecord(point);
        xmin = std::min(xmin, p.m_x), xmax = std::max(xmax, p.m_x);
        ymin = std::min(ymin, p.m_y), ymax = std::max(ymax, p.m_y);
    });
    if (xmin > xmax) xmin = xmax = ymin = ymax = 0;
    VelkTinRenumberQuadTree tree(xmin, ymin, xmax, ymax, this, kBucketCapacity);
    forEachNetworkPoint(*m_records, [&](std::uint32_t point) {
        VelkProgress::tickTask();
        tree.insertPoint(point, getPoint3d(point));
    });

    auto records = std::make_unique<VelkSurfaceTinFile>(this);
    std::unique_ptr<VelkSurfaceTinOldNewIndexMapImp> pointMap, triangleMap;
    VelkSurfaceTinOldNewIndexMapImp::create(pointMap, oldPoints);
    VelkSurfaceTinOldNewIndexMapImp::create(triangleMap, oldTriangles);
    tree.placePoints(*records, *pointMap);
    tree.placeTriangles(*records, *triangleMap);

    for (std::uint32_t i = 0; i < records->pointCount(); ++i) {
        VelkSurfaceTinPoint& p = *records->point(i);
        p.m_owner = remap(*triangleMap, oldTriangles, p.m_owner);
    }
    for (std::uint32_t& r : m_rangePoints) r = remap(*pointMap, oldPoints, r);
    for (std::uint32_t i = 0; i < records->triangleCount(); ++i) {
        VelkSurfaceTinTriangle& t = *records->triangle(i);
        for (std::uint32_t& v : t.m_points) v = remap(*pointMap, oldPoints, v);
        for (std::uint32_t& n : t.m_neighbors) n = remap(*triangleMap, oldTriangles, n);
        m_deletedTriangles.set(i, (t.m_flags & VelkSurfaceTinTriangle::kDeleted) != 0);
        updateRangeTriangleBit(i, t);
    }
    for (std::uint32_t i = 0; i < records->triangleCount(); ++i) {
        VelkSurfaceTinTriangle& t = *records->triangle(i);
        if (t.m_data == kNoIndex) continue;
        t.m_data = t.m_data < m_records->triangleDataCount()
                       ? records->appendTriangleData(*m_records->triangleData(t.m_data))
                       : kNoIndex;
    }

    m_records = std::move(records);
    dropPointQuadTree(); // it holds the old indices
    m_startIndex.drop();
    rememberFoundTriangle(kNoIndex);
    m_removedPointCount = 0;
    m_freedTriangleCount = 0;
    m_removedPointHead = kNoIndex;
    m_freedTriangleHead = kNoIndex;
    ++m_renumberingVersion;
}

void VelkSurfaceTinImp::computeCoherencyData(VelkSurfaceTin::CoherencyData* out)
{
    if (getNumberOfTriangles() <= 2) return;
    // Records are one contiguous array, so every triangle's points and neighbours lie on one page.
    std::uint32_t trianglesVisited = 0;
    m_records->enumTriangles(
        [](std::uint32_t, void* user) {
            ++*static_cast<std::uint32_t*>(user);
            return true;
        },
        &trianglesVisited, false);
    std::uint32_t pointsVisited = 0, sum = 0, largest = 0;
    forEachNetworkPoint(*m_records, [&](std::uint32_t point) {
        std::uint32_t collected = 0;
        enumTrianglesAtPoint(
            point,
            [](std::uint32_t, void* user) {
                *static_cast<std::uint32_t*>(user) = 1;
                return false;
            },
            &collected, VelkSurfaceTin::kClockwise);
        sum += collected;
        largest = std::max(largest, collected);
        ++pointsVisited;
    });
    const double pointPages = trianglesVisited ? double(trianglesVisited) / trianglesVisited : 0.0;
    const double neighborPages = 0.0;
    const double trianglePages = pointsVisited ? double(sum) / pointsVisited : 0.0;
    VelkDebuggerPrintf(L"Average Point Pages Per Triangle    = %lf\n", pointPages);
    VelkDebuggerPrintf(L"Average Neighbor Pages Per Triangle    = %lf\n", neighborPages);
    VelkDebuggerPrintf(L"Average Triangle Pages Per Point    = %lf\n", trianglePages);
    if (!out) return;
    out->pointsVisitedPerPointRecord = double(pointsVisited) / m_records->pointCount();
    out->trianglesVisitedPerTriangleRecord = double(trianglesVisited) / m_records->triangleCount();
    out->pointPagesPerTriangle = pointPages;
    out->neighborPagesPerTriangle = neighborPages;
    out->trianglePagesPerPoint = trianglePages;
}

bool VelkSurfaceTinImp::fileNeedsRenumbering()
{
    VelkSurfaceTin::CoherencyData data{1.0, 1.0, 1.0, 0.0, 1.0};
    computeCoherencyData(&data);
    return !(data.pointsVisitedPerPointRecord >= 0.9) || !(data.trianglesVisitedPerTriangleRecord >= 0.9) ||
           data.pointPagesPerTriangle > 1.8 || data.neighborPagesPerTriangle > 1.0 || data.trianglePagesPerPoint > 1.5;
}
