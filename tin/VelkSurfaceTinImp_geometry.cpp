/*
 * Answers geometric and adjacency questions about single triangles of the TIN, addressed by index.
 * Corner k starts edge k, which runs to corner (k + 1) % 3, and neighbour slot k names the
 * triangle across that edge; the modulo arithmetic throughout depends on this numbering.
 * Coordinates come from the corner getters, vertex indices and links from the triangle record.
 * Only setNeighborPair changes the network; the other methods read it and hand results back by
 * value or through output arguments.
 */
#include <cmath>

#include "VelkSurfaceTolerances.h"
#include "platform/geometry/KoGeLinearEnt2d.h"
#include "platform/math/VelkGeUtils.h"
#include "tin/VelkSurfaceTinImp.h"

// Corners are read through getPoint1-3 so that variants with their own point storage are served.

void VelkSurfaceTinImp::getLowMidHighPoints(std::uint32_t tri, std::uint32_t* low, std::uint32_t* mid,
                                            std::uint32_t* high)
{
    // Heights come from the getters but indices from the record, so both must list the corners in
    // the same order.
    const VelkSurfaceTinTriangle t = *triangleRecord(tri);
    const double z[3] = {getPoint1(tri)->m_z, getPoint2(tri)->m_z, getPoint3(tri)->m_z};
    int order[3] = {0, 1, 2};
    // A stable sort of three: equal z keep vertex order.
    if (z[order[1]] < z[order[0]]) std::swap(order[0], order[1]);
    if (z[order[2]] < z[order[1]]) std::swap(order[1], order[2]);
    // The second swap can bring the lowest corner only as far as the middle. Heights 3, 2, 1 give
    // the orders 1 0 2, then 1 2 0, and only this step reaches 2 1 0.
    if (z[order[1]] < z[order[0]]) std::swap(order[0], order[1]);
    if (low) *low = t.m_points[order[0]];
    if (mid) *mid = t.m_points[order[1]];
    if (high) *high = t.m_points[order[2]];
}

KoGePoint3d VelkSurfaceTinImp::getCentroid(std::uint32_t tri)
{
    const VelkSurfaceTinPoint a = *getPoint1(tri), b = *getPoint2(tri), c = *getPoint3(tri);
    constexpr double third = 0.3333333333333333;
    return {(a.m_x + b.m_x + c.m_x) * third, (a.m_y + b.m_y + c.m_y) * third, (a.m_z + b.m_z + c.m_z) * third};
}

// Links t and u in both directions, across edge e of t and edge f of u. Either may be kNoIndex,
// which marks the other one's edge as having no neighbour. With f equal to 3 the slot of u stays
// as it was, though t still gets its link.
void VelkSurfaceTinImp::setNeighborPair(std::uint32_t t, std::uint32_t e, std::uint32_t u, std::uint32_t f)
{
    // Edge numbers of 2 and above all land in slot 2, which keeps the write inside the three-slot
    // array.
    const auto field = [](std::uint32_t edge) { return edge < 2 ? edge : 2u; };
    const bool tExists = t != kNoIndex, uExists = u != kNoIndex;
    if (tExists) {
        triangleRecord(t)->m_neighbors[field(e)] = u;
        // The flag goes only when both triangles exist; a link to kNoIndex leaves it alone.
        if (uExists) triangleRecord(u)->m_flags &= ~VelkSurfaceTinTriangle::kNotInNetwork;
    }
    if (uExists && f != 3) {
        triangleRecord(u)->m_neighbors[field(f)] = t;
        if (tExists) triangleRecord(t)->m_flags &= ~VelkSurfaceTinTriangle::kNotInNetwork;
    }
}

void VelkSurfaceTinImp::getPointsAndNeighbors(std::uint32_t tri, std::uint32_t* a, std::uint32_t* b, std::uint32_t* c,
                                              std::uint32_t* n0, std::uint32_t* n1, std::uint32_t* n2)
{
    getPoints(tri, a, b, c);
    const VelkSurfaceTinTriangle& t = *triangleRecord(tri);
    if (n0) *n0 = t.m_neighbors[0];
    if (n1) *n1 = t.m_neighbors[1];
    if (n2) *n2 = t.m_neighbors[2];
}

std::uint32_t VelkSurfaceTinImp::findPointFromPointIndex(std::uint32_t tri, std::uint32_t position)
{
    return triangleRecord(tri)->findPointFromPointIndex(position);
}

VelkSurfaceTinImp::Position VelkSurfaceTinImp::findNextPointIndexFromPoint(std::uint32_t tri, std::uint32_t point)
{
    const Position k = findPointIndexFromPoint(tri, point);
    // Corner 2 wraps to corner 0; a point that is not a corner yields kNoTrianglePoint.
    return k < 3 ? static_cast<Position>((k + 1) % 3) : VelkSurfaceTin::kNoTrianglePoint;
}

std::uint32_t VelkSurfaceTinImp::findOppositeNeighborFromPoint(std::uint32_t tri, std::uint32_t point)
{
    return triangleRecord(tri)->findOppositeNeighborFromPoint(point);
}

void VelkSurfaceTinImp::endPointsOfEdge(std::uint32_t tri, std::uint32_t edge, std::uint32_t& a, std::uint32_t& b)
{
    triangleRecord(tri)->endPointsOfEdge(edge, a, b);
}

void VelkSurfaceTinImp::endPointsOfEdge(std::uint32_t tri, std::uint32_t edge, KoGePoint3d& a, KoGePoint3d& b)
{
    // An edge number outside 0 to 2 leaves a and b untouched, so the caller must have set them
    // beforehand.
    if (edge >= 3) return;
    const VelkSurfaceTinPoint* corners[3] = {getPoint1(tri), getPoint2(tri), getPoint3(tri)};
    a = *corners[edge];
    b = *corners[(edge + 1) % 3];
}

std::uint32_t VelkSurfaceTinImp::getNeighborAroundPoint(std::uint32_t tri, std::uint32_t point, Turn turn)
{
    const VelkSurfaceTinTriangle& t = *triangleRecord(tri);
    const std::uint32_t k = t.findPointIndexFromPoint(point);
    if (k >= 3) return kNoIndex;
    // Two edges meet at corner k: edge k leaves it and edge (k + 2) % 3 arrives. With corners in
    // counterclockwise order, crossing the arriving edge turns counterclockwise about the point.
    // For k = 1 that is slot 0, and slot 1 for the other direction.
    return turn == VelkSurfaceTin::kCounterClockwise ? t.m_neighbors[(k + 2) % 3] : t.m_neighbors[k];
}

VelkSurfaceTin::VelkSurfaceTinEdge VelkSurfaceTinImp::getOppositeHalfEdge(VelkSurfaceTin::VelkSurfaceTinEdge halfEdge)
{
    const std::uint32_t nb = getNeighborTriangleFromEdge(halfEdge.triangle, halfEdge.edge);
    // On an outer edge the input comes back unchanged, so a caller recognises the border by
    // getting the same triangle again.
    if (nb == kNoIndex) return halfEdge;
    return {nb, findEdgeFacingNeighbor(nb, halfEdge.triangle)};
}

void VelkSurfaceTinImp::getVectors2d(std::uint32_t tri, KoGeVector2d* e0, KoGeVector2d* e1, KoGeVector2d* e2)
{
    const VelkSurfaceTinPoint p0 = *getPoint1(tri), p1 = *getPoint2(tri), p2 = *getPoint3(tri);
    if (e0) *e0 = KoGeVector2d(p1.m_x - p0.m_x, p1.m_y - p0.m_y);
    if (e1) *e1 = KoGeVector2d(p2.m_x - p1.m_x, p2.m_y - p1.m_y);
    if (e2) *e2 = KoGeVector2d(p0.m_x - p2.m_x, p0.m_y - p2.m_y);
}

void VelkSurfaceTinImp::getVectors3d(std::uint32_t tri, KoGeVector3d* e0, KoGeVector3d*, KoGeVector3d* e2)
{
    const KoGePoint3d p0 = *getPoint1(tri), p1 = *getPoint2(tri), p2 = *getPoint3(tri);
    if (e0) *e0 = p1 - p0;
    if (e2) *e2 = p0 - p2;
}

KoGeVector3d VelkSurfaceTinImp::getNormal(std::uint32_t tri)
{
    return VelkGeUtils::getNormal(*getPoint1(tri), *getPoint2(tri), *getPoint3(tri));
}

bool VelkSurfaceTinImp::isHorizontal(std::uint32_t tri, double tolerance)
{
    const double z0 = getPoint1(tri)->m_z, z1 = getPoint2(tri)->m_z, z2 = getPoint3(tri)->m_z;
    if (tolerance == 0.0) return z0 == z1 && z0 == z2;
    const double tol = std::fabs(tolerance);
    // All three pairs are needed: heights 0, 1 and -1 with tolerance 1 pass the first two tests,
    // yet differ by 2 in the third.
    return std::fabs(z0 - z1) <= tol && std::fabs(z0 - z2) <= tol && std::fabs(z2 - z1) <= tol;
}

double VelkSurfaceTinImp::getSlope(std::uint32_t tri)
{
    return VelkGeUtils::getSlope(*getPoint1(tri), *getPoint2(tri), *getPoint3(tri),
                                 VelkSurfaceTolerances::m_triangleFaceIsVertical);
}

bool VelkSurfaceTinImp::intersectLineWithEdge(std::uint32_t tri, const KoGePoint2d& a, const KoGePoint2d& b,
                                              std::uint32_t edge, KoGePoint2d& hit)
{
    const VelkSurfaceTinPoint* corners[3] = {getPoint1(tri), getPoint2(tri), getPoint3(tri)};
    const std::uint32_t e = edge < 2 ? edge : 2u;
    const KoGePoint2d s = *corners[e], f = *corners[(e + 1) % 3];
    // An edge whose ends coincide in plan gives no direction for a line, so its point is returned
    // as the hit without consulting a and b.
    if (s.isEqualTo(f)) {
        hit = s;
        return true;
    }
    return KoGeLine2d(a, b).intersectWith(KoGeLine2d(s, f), hit);
}

VelkSurfaceStatus::Status VelkSurfaceTinImp::intersectRayWithTriangle(std::uint32_t tri, const KoGePoint3d& origin,
                                                                      const KoGeVector3d& direction, KoGePoint3d* hit)
{
    return VelkGeUtils::intersectRayWithTriangle(*getPoint1(tri), *getPoint2(tri), *getPoint3(tri), origin, direction,
                                                 hit)
               ? VelkSurfaceStatus::kOk
               : VelkSurfaceStatus::kNoOverlap;
}

// Each thread has one scratch record, reset on every call so that earlier writes do not show
// through. A second call on the same thread returns the same address and wipes what the first
// caller stored there.
VelkSurfaceTinPoint* VelkSurfaceTinImp::blankPointRecord()
{
    thread_local VelkSurfaceTinPoint scratch;
    scratch = VelkSurfaceTinPoint{};
    return &scratch;
}
