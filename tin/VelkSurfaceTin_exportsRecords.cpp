/*
 * Passes location, enumeration, boundary and record calls from the handle to its implementation in
 * m_imp, which holds the points and triangles. Calls that take a point or triangle number check it
 * first, and for a number that names no record they return a neutral result or do nothing, so
 * m_imp does not index with it. The other calls go straight through with their arguments as given.
 * The vector helpers at the end are plain arithmetic on three corners and touch no TIN.
 */
#include "VelkSurfaceTin.h"
#include "platform/geometry/KoGeVector2d.h"
#include "tin/VelkSurfaceTinImp.h"

// Location, enumeration and navigation.

VelkSurfaceStatus::Status VelkSurfaceTin::findTriangleAtXY(double x, double y, std::uint32_t* tri,
                                                           KoGePoint3d* const corners)
{
    return m_imp->findTriangleAtXY(x, y, tri, corners);
}

void VelkSurfaceTin::findSurfacePointsFromProximityPoints(const KoArray<KoGePoint3d>& positions,
                                                          KoArray<KoGePoint3d>& points, KoArray<int>& codes)
{
    m_imp->findSurfacePointsFromProximityPoints(positions, points, codes);
}

bool VelkSurfaceTin::enumEdgesAtPoint(std::uint32_t point, EdgeCallback callback, void* data, ClockwiseType turn)
{
    // An invalid point gives true without one call of the callback, so true alone does not show
    // that the point exists.
    return !isPointIndex(point) || m_imp->enumEdgesAtPoint(point, callback, data, turn);
}

std::uint32_t VelkSurfaceTin::getNumberOfSimplifiablePoints()
{
    return m_imp->getNumberOfSimplifiablePoints();
}

bool VelkSurfaceTin::enumSimplifiablePoints(IndexCallback callback, void* data)
{
    return m_imp->enumSimplifiablePoints(callback, data);
}

bool VelkSurfaceTin::enumSimplifiablePointsPolygon(const KoArray<KoGePoint3d>& polygon, IndexCallback inside,
                                                   void* insideData, IndexCallback outside, void* outsideData)
{
    return m_imp->enumSimplifiablePointsPolygon(polygon, inside, insideData, outside, outsideData);
}

std::uint32_t VelkSurfaceTin::findNextBoundaryEdge(std::uint32_t point, std::uint32_t& tri,
                                                   VelkSurfaceTinTriangleEdge& edge, std::uint32_t& nextPoint)
{
    if (!isPointIndex(point) || !isTriangleIndex(tri)) {
        // Both outputs are reset, so a caller that loops on nextPoint or edge stops here; tri
        // keeps the value it came with.
        edge = kNoTriangleEdge;
        return nextPoint = kNoIndex;
    }
    return m_imp->findNextBoundaryEdge(point, tri, edge, nextPoint);
}

VelkSurfaceTin::VelkSurfaceTinEdge VelkSurfaceTin::getOppositeHalfEdge(VelkSurfaceTinEdge halfEdge)
{
    if (!isTriangleIndex(halfEdge.triangle) || halfEdge.edge >= 3) return {kNoIndex, kNoTriangleEdge};
    return m_imp->getOppositeHalfEdge(halfEdge);
}

// Record access.

unsigned char* VelkSurfaceTin::getTriangleDataNoRef(std::uint32_t tri) const
{
    return getTriangleDataRef(tri);
}

void VelkSurfaceTin::setNotInNetwork(std::uint32_t tri, bool on)
{
    if (!isTriangleIndex(tri)) return;
    // Taken by reference, so the assignment below changes the record itself; the flag's other bits
    // are kept either way.
    std::uint32_t& flags = m_imp->triangleRecord(tri)->m_flags;
    flags = on ? (flags | VelkSurfaceTinTriangle::kNotInNetwork) : (flags & ~VelkSurfaceTinTriangle::kNotInNetwork);
}

void VelkSurfaceTin::setPointDeletedFlag(std::uint32_t point, bool on)
{
    if (isPointIndex(point)) m_imp->setPointDeletedFlag(point, on);
}

void VelkSurfaceTin::setNeighbors(std::uint32_t tri, VelkSurfaceTinTriangleEdge edge, std::uint32_t nb,
                                  VelkSurfaceTinTriangleEdge nbEdge)
{
    // kNoIndex passes on either side, since an edge may have no neighbour. Any other number
    // without a record drops the whole call, so a link is not made from one side only. The edge
    // numbers are passed on unchecked.
    const auto namesRecordOrNone = [this](std::uint32_t t) { return t == kNoIndex || isTriangleIndex(t); };
    if (namesRecordOrNone(tri) && namesRecordOrNone(nb)) m_imp->setNeighbors(tri, edge, nb, nbEdge);
}

// Static vector arithmetic.

void VelkSurfaceTin::getVectors2d(const KoGePoint3d& p0, const KoGePoint3d& p1, const KoGePoint3d& p2, KoGeVector2d* a,
                                  KoGeVector2d* b, KoGeVector2d* c)
{
    // The vectors run round the triangle from p0 to p1 to p2 and back, so they add up to zero
    // apart from rounding: (0,0), (4,0), (4,3) give a = (4,0), b = (0,3), c = (-4,-3). A null
    // output is skipped.
    if (a) *a = KoGeVector2d(p1.x - p0.x, p1.y - p0.y);
    if (b) *b = KoGeVector2d(p2.x - p1.x, p2.y - p1.y);
    if (c) *c = KoGeVector2d(p0.x - p2.x, p0.y - p2.y);
}

void VelkSurfaceTin::getVectors3d(const KoGePoint3d& p0, const KoGePoint3d& p1, const KoGePoint3d& p2, KoGeVector3d* a,
                                  KoGeVector3d* b, KoGeVector3d* c)
{
    if (a) *a = p1 - p0;
    if (b) *b = p2 - p1;
    if (c) *c = p0 - p2;
}
