#include <cmath>
#include <limits>

#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkTinPredicates.h"

namespace {

double crossOf(const VelkSurfaceTinPoint& o, const VelkSurfaceTinPoint& p, const VelkSurfaceTinPoint& q)
{
    return VelkTinPredicates::cross(p.m_x - o.m_x, p.m_y - o.m_y, q.m_x - o.m_x, q.m_y - o.m_y);
}

bool edgeIsLocked(const VelkSurfaceTinTriangle& t, std::uint32_t edge)
{
    return edge < 3 && (t.m_flags & (VelkSurfaceTinTriangle::kEdge0Locked << edge)) != 0;
}

} // namespace

bool VelkSurfaceTinImp::swapEdgeIfNotDelaunay(std::uint32_t tri, std::uint32_t point, std::uint32_t nb)
{
    if (nb == kNoIndex) return false;
    // Triangles that do not name each other cannot swap.
    const VelkSurfaceTinTriangle& t = *triangleRecord(tri);
    const std::uint32_t e1 = t.findEdgeFacingNeighbor(nb);
    if (e1 >= 3) return false;
    const VelkSurfaceTinTriangle& n = *triangleRecord(nb);
    const std::uint32_t e2 = n.findEdgeFacingNeighbor(tri);
    if (e2 >= 3 || edgeIsLocked(t, e1) || edgeIsLocked(n, e2)) return false;
    // A point exactly on the circle causes no swap. Most tests end here, so the remaining
    // conditions come after it.
    if (VelkTinPredicates::incircle(coordinatesOf(n.m_points[0]), coordinatesOf(n.m_points[1]),
                                    coordinatesOf(n.m_points[2]), coordinatesOf(point)) <= 0.0)
        return false;
    SwapQuadrilateral q;
    readFirstHalf(t, e1, q);
    readSecondHalf(n, e2, q);
    // A type-4 point never swaps an edge between a visible and a hidden triangle, except towards a
    // range point. The two bits are the cheap test, so they come first.
    const VelkSurfaceTinPoint* d = pointRecord(point);
    if (!deletedBit(tri) && deletedBit(nb) && d &&
        VelkSurfaceTinFile::pointTypeOf(*d) == VelkSurfacePoint::kPointType4 &&
        getPointType(q.d) != VelkSurfacePoint::kRangePoint)
        return false;
    if (!swapKeepsTrianglesCounterClockwise(q)) return false;
    swapQuadrilateral(tri, nb, q);
    return true;
}

void VelkSurfaceTinImp::swapWhileNotDelaunay(std::uint32_t tri, std::uint32_t point)
{
    // A swap keeps point at position 0 of tri, so the test repeats on tri's new opposite edge.
    for (std::uint32_t guard = 0; guard <= m_records->triangleCount(); ++guard) {
        const std::uint32_t nb = triangleRecord(tri)->findOppositeNeighborFromPoint(point);
        if (!swapEdgeIfNotDelaunay(tri, point, nb)) return;
    }
}

VelkSurfaceStatus::Status VelkSurfaceTinImp::legalizeAroundPoint(std::uint32_t point)
{
    const std::uint32_t start = ownerTriangle(point);
    if (start == kNoIndex) return VelkSurfaceStatus::kOk;
    swapWhileNotDelaunay(start, point);
    // One counter-clockwise turn; an open star (no neighbour on the way) ends it.
    std::uint32_t t = start;
    for (std::uint32_t guard = 0; guard <= m_records->triangleCount(); ++guard) {
        t = nextTriangleAtPoint(point, t, VelkSurfaceTin::kCounterClockwise);
        if (t == kNoIndex || t == start) break;
        swapWhileNotDelaunay(t, point);
    }
    return VelkSurfaceStatus::kOk;
}

bool VelkSurfaceTinImp::canSwapSharedEdge(std::uint32_t t1, std::uint32_t t2)
{
    SwapQuadrilateral q;
    return readSwapQuadrilateral(t1, t2, q) == VelkSurfaceStatus::kOk && swapKeepsTrianglesCounterClockwise(q);
}

bool VelkSurfaceTinImp::swapKeepsTrianglesCounterClockwise(const SwapQuadrilateral& q)
{
    const VelkSurfaceTinPoint &pa = *pointRecord(q.a), &pb = *pointRecord(q.b), &pc = *pointRecord(q.c),
                              &pd = *pointRecord(q.d);
    // The two present triangles and the two the swap creates must all turn counter-clockwise.
    return crossOf(pd, pb, pa) > 0.0 && crossOf(pb, pc, pd) > 0.0 && crossOf(pc, pa, pb) > 0.0 &&
           crossOf(pa, pd, pc) > 0.0;
}

void VelkSurfaceTinImp::swapSharedEdge(std::uint32_t t1, std::uint32_t t2)
{
    if (t2 == kNoIndex) return;
    SwapQuadrilateral q;
    if (readSwapQuadrilateral(t1, t2, q) == VelkSurfaceStatus::kOk) swapQuadrilateral(t1, t2, q);
}

void VelkSurfaceTinImp::swapQuadrilateral(std::uint32_t t1, std::uint32_t t2, const SwapQuadrilateral& q)
{
    // Written field by field on the two records: this runs several times for every inserted point.
    // The result is that of setPoints, setAllNeighbors and replaceNeighbor on both triangles.
    constexpr std::uint32_t kLock0 = VelkSurfaceTinTriangle::kEdge0Locked;
    constexpr std::uint32_t kLocks = kLock0 * 7;
    constexpr std::uint32_t kNotInNetwork = VelkSurfaceTinTriangle::kNotInNetwork;
    VelkSurfaceTinTriangle& r1 = *triangleRecord(t1);
    VelkSurfaceTinTriangle& r2 = *triangleRecord(t2);
    const auto lockBit = [](std::uint32_t flags, std::uint32_t edge, std::uint32_t to) {
        return ((flags >> edge) & kLock0) ? (kLock0 << to) : 0u;
    };
    // Edge 0 of t1 continues t1's edge e1 + 2, edge 1 t2's edge e2 + 1; edges 1 and 2 of t2
    // continue t2's e2 + 2 and t1's e1 + 1; the new diagonal is unlocked.
    const std::uint32_t locks1 = lockBit(r1.m_flags, (q.e1 + 2) % 3, 0) | lockBit(r2.m_flags, (q.e2 + 1) % 3, 1);
    const std::uint32_t locks2 = lockBit(r2.m_flags, (q.e2 + 2) % 3, 1) | lockBit(r1.m_flags, (q.e1 + 1) % 3, 2);

    r1.m_points[0] = q.c;
    r1.m_points[1] = q.a;
    r1.m_points[2] = q.d;
    r2.m_points[0] = q.c;
    r2.m_points[1] = q.d;
    r2.m_points[2] = q.b;
    const bool rangeA = namesRangePoint(q.a), rangeB = namesRangePoint(q.b);
    const bool rangeC = namesRangePoint(q.c), rangeD = namesRangePoint(q.d);
    m_rangeTriangles.set(t1, rangeC | rangeA | rangeD);
    m_rangeTriangles.set(t2, rangeC | rangeD | rangeB);
    // a stays in t1 only; c, d and b end in t2, which is written last.
    if (q.a != kNoIndex) pointRecord(q.a)->m_owner = t1;
    for (const std::uint32_t v : {q.c, q.d, q.b})
        if (v != kNoIndex) pointRecord(v)->m_owner = t2;

    r1.m_neighbors[0] = q.t1Prev;
    r1.m_neighbors[1] = q.t2Next;
    r1.m_neighbors[2] = t2;
    r2.m_neighbors[0] = t1;
    r2.m_neighbors[1] = q.t2Prev;
    r2.m_neighbors[2] = q.t1Next;
    r1.m_flags = (r1.m_flags & ~(kLocks | kNotInNetwork)) | locks1;
    r2.m_flags = (r2.m_flags & ~(kLocks | kNotInNetwork)) | locks2;
    // The four outer neighbours already belong to the network (they were linked to t1 and t2), so
    // unlike setNeighbor the swap does not touch their flags.
    if (q.t2Next != kNoIndex) replaceNeighbor(q.t2Next, t2, t1);
    if (q.t1Next != kNoIndex) replaceNeighbor(q.t1Next, t1, t2);
    addEffectedTriangle(t1);
    addEffectedTriangle(t2);
}

bool VelkSurfaceTinImp::pointInSwapQuadrilateral(std::uint32_t tri, double x, double y, std::uint32_t edge)
{
    const std::uint32_t t2 = getNeighborTriangleFromEdge(tri, edge);
    std::uint32_t a, d, b, c, n0, n1, n2, n3;
    if (t2 == kNoIndex || getSwapQuadrilateral(tri, t2, &a, &d, &b, &c, &n0, &n1, &n2, &n3) != VelkSurfaceStatus::kOk)
        return false;
    VelkSurfaceTinPoint p;
    p.m_x = x;
    p.m_y = y;
    const VelkSurfaceTinPoint pa = *pointRecord(a), pb = *pointRecord(b), pc = *pointRecord(c), pd = *pointRecord(d);
    return crossOf(pa, pd, p) > 0.0 && crossOf(pd, pb, p) > 0.0 && crossOf(pb, pc, p) > 0.0 && crossOf(pc, pa, p) > 0.0;
}

bool VelkSurfaceTinImp::findClosestBorderPoint(std::uint32_t tri, double x, double y, std::uint32_t* vertex,
                                               std::uint32_t* edge, double* px, double* py, double* distance)
{
    std::uint32_t bestVertex = 3, bestEdge = 3;
    double best = std::numeric_limits<double>::max(), bx = 0.0, by = 0.0;
    const VelkSurfaceTinTriangle t = *triangleRecord(tri);
    for (std::uint32_t e = 0; e < 3; ++e) {
        const VelkSurfaceTinPoint s = *pointRecord(t.m_points[e]);
        const VelkSurfaceTinPoint f = *pointRecord(t.m_points[(e + 1) % 3]);
        const KoGeVector2d dir(f.m_x - s.m_x, f.m_y - s.m_y);
        if (dir.isZeroLength()) return false;
        const double len = dir.length();
        const KoGeVector2d u = dir / len;
        const double along = u.dotProduct(KoGeVector2d(x - s.m_x, y - s.m_y));
        double cx, cy;
        std::uint32_t cv = 3, ce = 3;
        if (along <= 0.0) {
            cx = s.m_x, cy = s.m_y, cv = e;
        } else if (along >= len) {
            cx = f.m_x, cy = f.m_y, cv = (e + 1) % 3;
        } else {
            cx = s.m_x + along * u.x, cy = s.m_y + along * u.y, ce = e;
        }
        const double dist = std::hypot(cx - x, cy - y);
        if (dist < best) best = dist, bx = cx, by = cy, bestVertex = cv, bestEdge = ce;
    }
    if (vertex) *vertex = bestVertex;
    if (edge) *edge = bestEdge;
    if (px) *px = bx;
    if (py) *py = by;
    if (distance) *distance = best;
    return true;
}
