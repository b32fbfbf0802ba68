#include <typeinfo>

#include "analysis/VelkVolumeAccumulator.h"
#include "platform/math/VelkClipTriangleToPolygons.h"
#include "platform/math/VelkGeUtils.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkTinPolygonWalls.h"

namespace {

struct VolumeWalk {
    VelkSurfaceTinImp* tin;
    VelkVolumeAccumulator* accumulator;
};

// Every visible triangle goes to the accumulator; hidden ones (outside a boundary, or exterior at
// the range points) do not count.
bool volumeTriangleCallback(std::uint32_t tri, void* user)
{
    auto& walk = *static_cast<VolumeWalk*>(user);
    if (walk.tin->getDeletedFlag(tri)) return true;
    KoGePoint3d corners[3];
    walk.tin->getPoints(tri, corners);
    walk.accumulator->addTriangle(corners[0], corners[1], corners[2]);
    return true;
}

// Triangles are read in record order but their vertices lie anywhere in the point records: asking
// for the vertices this many triangles ahead keeps the memory busy while the sums are formed.
constexpr std::uint32_t kPrefetchDistance = 24;

void prefetchVertices(VelkSurfaceTinFile& records, std::uint32_t tri)
{
    if (tri >= records.triangleCount()) return;
    for (const std::uint32_t v : records.triangle(tri)->m_points)
        if (const VelkSurfaceTinPoint* p = records.pointInUse(v)) __builtin_prefetch(p);
}

KoGePoint3d coordinates(const VelkSurfaceTinFile& records, std::uint32_t point)
{
    const VelkSurfaceTinPoint* p = records.pointInUse(point);
    return p ? KoGePoint3d(p->m_x, p->m_y, p->m_z) : KoGePoint3d();
}

// The same walk as enumTriangles with volumeTriangleCallback, over the records themselves.
void accumulateRecords(VelkSurfaceTinImp& tin, VelkVolumeAccumulator& accumulator)
{
    VelkSurfaceTinFile& records = tin.records();
    const std::uint32_t count = records.triangleCount();
    for (std::uint32_t tri = 0; tri < kPrefetchDistance; ++tri) prefetchVertices(records, tri);
    for (std::uint32_t tri = 0; tri < count; ++tri) {
        prefetchVertices(records, tri + kPrefetchDistance);
        const VelkSurfaceTinTriangle& t = *records.triangle(tri);
        if ((t.m_flags & VelkSurfaceTinTriangle::kNotInNetwork) || tin.deletedBit(tri)) continue;
        accumulator.addTriangle(coordinates(records, t.m_points[0]), coordinates(records, t.m_points[1]),
                                coordinates(records, t.m_points[2]));
    }
}

// A plain TIN is summed straight from its records; a view derived from it (a level-of-detail
// cluster) shows its own triangles through the enumeration and the triangle slots.
bool accumulateVisibleTriangles(VelkSurfaceTinImp& tin, VelkVolumeAccumulator& accumulator)
{
    if (typeid(tin) == typeid(VelkSurfaceTinImp)) {
        accumulateRecords(tin, accumulator);
        return true;
    }
    VolumeWalk walk{&tin, &accumulator};
    return tin.enumTriangles(&volumeTriangleCallback, &walk, true);
}

} // namespace

bool VelkSurfaceTinImp::volume(double& net, double& below, double& above, double datum)
{
    const auto accumulator = VelkVolumeAccumulator::create();
    accumulator->setDatum(datum);
    if (!accumulateVisibleTriangles(*this, *accumulator)) return false;
    const VelkVolumeSums& sums = accumulator->sums();
    net = sums.net;
    below = sums.below;
    above = sums.above;
    return true;
}

// A boundary around the whole visible surface clips nothing: every visible triangle counts whole,
// exactly as without a boundary.
bool VelkSurfaceTinImp::boundedVolume(const KoArray<KoGePoint3d>& boundary, double& net, double& below, double& above,
                                      double& planArea, double datum)
{
    const auto accumulator =
        VelkVolumeAccumulator::createClipped(polygonEnclosesSurface(boundary) ? KoArray<KoGePoint3d>() : boundary);
    accumulator->setDatum(datum);
    if (accumulator->clipper() && !accumulator->clipper()->isValid()) return false;
    if (!accumulateVisibleTriangles(*this, *accumulator)) return false;
    const VelkVolumeSums& sums = accumulator->sums();
    net = sums.net;
    below = sums.below;
    above = sums.above;
    planArea = sums.planArea;
    return true;
}

namespace {

bool collectBorderCallback(const KoArray<KoGePoint3d>& border, void* user)
{
    if (!border.isEmpty()) static_cast<std::vector<KoArray<KoGePoint3d>>*>(user)->push_back(border);
    return true;
}

} // namespace

// The walls of the prepared boundary are all hidden, and each outer border lies inside it: the
// visible triangle on the border's first edge has its centroid inside.
bool VelkSurfaceTinImp::polygonEnclosesSurface(const KoArray<KoGePoint3d>& boundary)
{
    KoArray<KoGePoint3d> prepared;
    if (!preparePolygon(boundary, prepared, nullptr, true) || prepared.length() < 4) return false;
    VelkTinPolygonWalls walls(m_records->triangleCount());
    if (collectTrianglesAlongPolygon(prepared, walls, false) != VelkSurfaceStatus::kOk) return false;
    if (walls.met().empty()) {
        double x = 0.0, y = 0.0, z = 0.0;
        return getCoordinates(m_rangePoints[0], x, y, z) && VelkGeUtils::pointInPolygon(x, y, prepared, true, 1e-8);
    }
    for (const std::uint32_t tri : walls.met())
        if (!getDeletedFlag(tri)) return false;
    std::vector<KoArray<KoGePoint3d>> borders;
    if (!enumBorders(collectBorderCallback, &borders, VelkSurface::kOuterBorder, false, false)) return false;
    for (const KoArray<KoGePoint3d>& border : borders) {
        std::uint32_t from = kNoIndex, to = kNoIndex, tri = kNoIndex;
        Edge edge = VelkSurfaceTin::kNoTriangleEdge;
        if (border.length() < 3 || findPointAtXY(border[0].x, border[0].y, &from) != VelkSurfaceStatus::kOk ||
            findPointAtXY(border[1].x, border[1].y, &to) != VelkSurfaceStatus::kOk ||
            !findConnectingEdge(from, to, &tri, &edge))
            return false;
        if (getDeletedFlag(tri)) tri = getNeighborTriangleFromEdge(tri, edge);
        if (tri == kNoIndex || getDeletedFlag(tri)) return false;
        const KoGePoint3d c = getCentroid(tri);
        if (!VelkGeUtils::pointInPolygon(c.x, c.y, prepared, false, 1e-8)) return false;
    }
    return true;
}
