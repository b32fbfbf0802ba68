/*
 * Sorts triangles by their place against a polygon, using orientation signs for crossings and the
 * centroid's winding number for the rest. The near-border check comes first, so a triangle that is
 * both crossed and too near the border counts as ambiguous. For a whole TIN the result is indexed
 * by triangle record number.
 */
#include "support/VelkPolygonSideOracle.h"

#include "support/VelkGeometryOracles.h"
#include "tin/VelkSurfaceTinImp.h"

namespace velktest {

namespace {

// Twice the signed area of a, b, c: positive when c lies left of a-b. The casts come before the
// subtractions, so the differences are also formed in long double.
long double orient(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c)
{
    return (static_cast<long double>(b.x) - a.x) * (static_cast<long double>(c.y) - a.y) -
           (static_cast<long double>(b.y) - a.y) * (static_cast<long double>(c.x) - a.x);
}

} // namespace

bool segmentMeetsOpenTriangle(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& p, const KoGePoint3d& q,
                              const KoGePoint3d& r)
{
    // Separating axes of two convex sets: the triangle's edges and the segment's line. Touching
    // separates, since the triangle is open.
    const KoGePoint3d t[3] = {p, q, r};
    // An edge separates when both segment ends lie on it or to its right, which relies on the
    // counter-clockwise order.
    for (int k = 0; k < 3; ++k)
        if (orient(t[k], t[(k + 1) % 3], a) <= 0 && orient(t[k], t[(k + 1) % 3], b) <= 0) return false;
    const long double s0 = orient(a, b, p), s1 = orient(a, b, q), s2 = orient(a, b, r);
    // A segment of zero length gives three zeros and returns false here, so the closing edge of an
    // already closed ring adds no crossing.
    if (s0 >= 0 && s1 >= 0 && s2 >= 0) return false;
    if (s0 <= 0 && s1 <= 0 && s2 <= 0) return false;
    return true;
}

PolygonSide classifyTriangle(const KoGePoint3d& p, const KoGePoint3d& q, const KoGePoint3d& r,
                             const KoArray<KoGePoint3d>& polygon, double nearDistance)
{
    const KoGePoint3d centroid((p.x + q.x + r.x) / 3.0, (p.y + q.y + r.y) / 3.0, 0.0);
    for (const KoGePoint3d& c : {p, q, r, centroid}) {
        const double d = distanceToBorder(c.x, c.y, polygon);
        // A distance of exactly 0 is let through: a corner on the border is a plain touch, which
        // the open-triangle test decides.
        if (d > 0.0 && d < nearDistance) return PolygonSide::kAmbiguous;
    }
    const int n = polygon.length();
    for (int k = 0; k < n; ++k)
        if (segmentMeetsOpenTriangle(polygon[k], polygon[(k + 1) % n], p, q, r)) return PolygonSide::kCrossed;
    return windingNumber(centroid.x, centroid.y, polygon) != 0 ? PolygonSide::kInside : PolygonSide::kOutside;
}

std::vector<PolygonSide> classifyTinTriangles(VelkSurfaceTinImp& tin, const KoArray<KoGePoint3d>& polygon,
                                              double nearDistance)
{
    // Records outside the network keep this initial value, so indices still match the record
    // numbers.
    std::vector<PolygonSide> sides(tin.records().triangleCount(), PolygonSide::kAmbiguous);
    for (std::uint32_t tri = 0; tri < sides.size(); ++tri) {
        if (!tin.isInNetwork(tri)) continue;
        KoGePoint3d c[3];
        tin.getPoints(tri, c);
        sides[tri] = classifyTriangle(c[0], c[1], c[2], polygon, nearDistance);
    }
    return sides;
}

} // namespace velktest
