/*
 * Answers what a query needs once it has located a triangle: heights and slopes come straight from
 * the three vertices, while the search moves a location off a deleted triangle by way of its
 * vertex or its edge. The triangle, vertex and edge passed in change only when the search
 * succeeds, so a caller still holds the old location after a false.
 */
#include "analysis/VelkTinQueryGeometry.h"

#include <cmath>

#include "VelkSurfaceTolerances.h"
#include "platform/math/VelkGeUtils.h"

namespace VelkTinQueryGeometry {

double planeElevation(VelkSurfaceTinImp& tin, std::uint32_t tri, double x, double y)
{
    KoGePoint3d p[3];
    tin.getPoints(tri, p);
    const KoGeVector3d n = VelkGeUtils::getNormal(p[0], p[1], p[2]);
    // A near-zero n.z would blow up the division below, and a vertical plane has no single z at
    // (x, y).
    if (std::fabs(n.z) <= VelkSurfaceTolerances::getTriangleFaceIsVertical()) return (p[0].z + p[1].z + p[2].z) / 3.0;
    // The normal's length and sign cancel in the ratio: vertices (0,0,0), (1,0,1) and (0,1,0) give
    // n along (-1,0,1), so x = 0.5 yields 0 - (-0.5) / 1 = 0.5.
    return p[0].z - (n.x * (x - p[0].x) + n.y * (y - p[0].y)) / n.z;
}

double slope(VelkSurfaceTinImp& tin, std::uint32_t tri)
{
    KoGePoint3d p[3];
    tin.getPoints(tri, p);
    return VelkGeUtils::getSlope(p[0], p[1], p[2], VelkSurfaceTolerances::getTriangleFaceIsVertical());
}

namespace {

// Turns around the point from tri both ways (an open star has two ends) until a visible triangle
// comes up; bounded by the triangle count.
std::uint32_t visibleTriangleAroundPoint(VelkSurfaceTinImp& tin, std::uint32_t point, std::uint32_t tri)
{
    const std::uint32_t bound = tin.records().triangleCount();
    for (const auto turn : {VelkSurfaceTin::kCounterClockwise, VelkSurfaceTin::kClockwise}) {
        std::uint32_t t = tin.nextTriangleAtPoint(point, tri, turn);
        for (std::uint32_t guard = 0; t != kNoIndex && t != tri && guard < bound; ++guard) {
            if (!tin.getDeletedFlag(t)) return t;
            t = tin.nextTriangleAtPoint(point, t, turn);
        }
        // Coming back to tri means a closed star with every triangle deleted; the other turn would
        // only meet the same ones again.
        if (t == tri) break;
    }
    return kNoIndex;
}

} // namespace

bool findVisibleTriangleAtLocation(VelkSurfaceTinImp& tin, std::uint32_t& tri, VelkSurfaceTinImp::Position& vertex,
                                   VelkSurfaceTinImp::Edge& edge)
{
    if (tri == kNoIndex) return false;
    if (!tin.getDeletedFlag(tri)) return true;
    if (vertex < 3) {
        const std::uint32_t point = tin.triangleRecord(tri)->m_points[vertex];
        const std::uint32_t found = visibleTriangleAroundPoint(tin, point, tri);
        if (found == kNoIndex) return false;
        tri = found;
        vertex = tin.findPointIndexFromPoint(tri, point);
        edge = VelkSurfaceTin::kNoTriangleEdge;
        return true;
    }
    if (edge < 3) {
        const std::uint32_t nb = tin.getNeighborTriangleFromEdge(tri, edge);
        if (nb == kNoIndex || tin.getDeletedFlag(nb)) return false;
        // The edge is looked up while tri still names the old triangle; assigning tri first would
        // lose it.
        edge = tin.findEdgeFacingNeighbor(nb, tri);
        tri = nb;
        return true;
    }
    return false;
}

} // namespace VelkTinQueryGeometry
