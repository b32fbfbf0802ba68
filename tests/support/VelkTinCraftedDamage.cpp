/*
 * Folds chosen triangles of a sound TIN by moving points, and checks afterwards that features
 * survived. Most builders propose positions to tryMove, which compares the folded triangles before
 * and after and undoes a move that the builder's predicate refuses. Several of them rely on the
 * layout of squareTerrainPoints, with its bottom side at y = 0. For the survival check,
 * keptFeatures must run before the change under test and findLostFeatures after it; they match by
 * position, not by point number.
 */
#include "VelkTinCraftedDamage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>

#include "VelkSurfaceTolerances.h"
#include "support/VelkTinBuiltFixtures.h"

namespace {

bool foldsBruteForce(VelkSurfaceTinImp& tin, std::uint32_t tri)
{
    KoGePoint3d p[3];
    tin.getPoints(tri, p);
    const long double cross =
        (static_cast<long double>(p[1].x) - p[0].x) * (static_cast<long double>(p[2].y) - p[0].y) -
        (static_cast<long double>(p[1].y) - p[0].y) * (static_cast<long double>(p[2].x) - p[0].x);
    // Written as a negation so that zero area and a NaN coordinate count as folded too.
    return !(cross > 0.0L);
}

// The interior triangles nearest to (x, y) first: those whose vertices all lie 10 units or more
// inside the square, by the distance of their centroid.
std::vector<std::uint32_t> interiorTrianglesNear(VelkSurfaceTinImp& tin, double x, double y)
{
    std::vector<std::pair<double, std::uint32_t>> found;
    for (std::uint32_t tri = 0; tri < tin.records().triangleCount(); ++tri) {
        if (!tin.isInNetwork(tri) || tin.triangleHasRangePoint(tri)) continue;
        KoGePoint3d p[3];
        tin.getPoints(tri, p);
        const bool inside = std::all_of(
            p, p + 3, [](const KoGePoint3d& q) { return q.x >= 10.0 && q.x <= 90.0 && q.y >= 10.0 && q.y <= 90.0; });
        if (!inside) continue;
        const KoGePoint3d c = tin.getCentroid(tri);
        found.emplace_back(std::hypot(c.x - x, c.y - y), tri);
    }
    // Pairs sort by distance and then by triangle number, so ties are settled the same way on each
    // run and the builders pick the same candidate.
    std::sort(found.begin(), found.end());
    std::vector<std::uint32_t> tris;
    for (const auto& f : found) tris.push_back(f.second);
    return tris;
}

// Moves the point to `to`; keeps the move when accept takes the triangles that it folds (those
// folded before aside), else puts the point back. The triangles a kept move folds, or nothing.
std::vector<std::uint32_t> tryMove(VelkSurfaceTinImp& tin, std::uint32_t point, const KoGePoint3d& to,
                                   const std::function<bool(const std::vector<std::uint32_t>&)>& accept)
{
    // Needs the ascending order that foldedTrianglesBruteForce gives, since the search below is
    // binary.
    const std::vector<std::uint32_t> before = foldedTrianglesBruteForce(tin);
    const KoGePoint3d from = tin.getPoint3d(point);
    tin.setCoordinates(point, to.x, to.y, to.z);
    std::vector<std::uint32_t> folded;
    for (const std::uint32_t tri : foldedTrianglesBruteForce(tin))
        if (!std::binary_search(before.begin(), before.end(), tri)) folded.push_back(tri);
    // accept runs while the point is still at its new place, so a predicate that reads coordinates
    // sees the moved geometry. A move that folds nothing new is undone as well, which lets callers
    // read an empty result as an unchanged TIN.
    if (!folded.empty() && accept(folded)) return folded;
    tin.setCoordinates(point, from.x, from.y, from.z);
    return {};
}

bool onlyTriangle(const std::vector<std::uint32_t>& folded, std::uint32_t tri)
{
    return folded.size() == 1 && folded[0] == tri;
}

// The points on the bottom side of the square but its corners.
std::vector<std::uint32_t> bottomSidePoints(VelkSurfaceTinImp& tin)
{
    std::vector<std::uint32_t> points;
    for (std::uint32_t p = 0; p < tin.records().pointCount(); ++p) {
        const KoGePoint3d q = tin.getPoint3d(p);
        // The exact comparison works because squareTerrainPoints puts these points at a literal
        // 0.0. Its side spacing gives 19 of them, from x = 5 to x = 95.
        if (tin.getPointType(p) != VelkSurfacePoint::kRangePoint && q.y == 0.0 && q.x > 0.0 && q.x < 100.0)
            points.push_back(p);
    }
    return points;
}

std::uint32_t findLivePointAt(VelkSurfaceTinImp& tin, const KoGePoint3d& at)
{
    const double tol = VelkSurfaceTolerances::m_pointLiesOnPoint;
    for (std::uint32_t p = 0; p < tin.records().pointCount(); ++p) {
        // A point without an owner triangle is no longer part of the network, even if its record
        // still holds the position. Among several matches the lowest number wins.
        if (tin.ownerTriangle(p) == kNoIndex) continue;
        const KoGePoint3d q = tin.getPoint3d(p);
        if (std::fabs(q.x - at.x) <= tol && std::fabs(q.y - at.y) <= tol) return p;
    }
    return kNoIndex;
}

bool lockedOnBothSides(VelkSurfaceTinImp& tin, std::uint32_t tri, std::uint32_t edge)
{
    const std::uint32_t nb = tin.getNeighborTriangleFromEdge(tri, edge);
    // The neighbour must be tested before it is used as an index. An edge with nothing on its
    // other side therefore never counts as locked on both.
    return tin.getEdgeLockedFlag(tri, edge) && nb != kNoIndex &&
           tin.getEdgeLockedFlag(nb, tin.findEdgeFacingNeighbor(nb, tri));
}

// From a to b along locked edges, each step to a vertex on the segment nearer to b.
bool lockedChainJoins(VelkSurfaceTinImp& tin, std::uint32_t a, std::uint32_t b)
{
    const KoGePoint3d pa = tin.getPoint3d(a), pb = tin.getPoint3d(b);
    const double length = std::hypot(pb.x - pa.x, pb.y - pa.y);
    std::uint32_t at = a;
    // The walk takes one edge per round and does not backtrack. Each step must come strictly
    // nearer to b, and the cap bounds the loop in any case. When a equals b the loop is skipped
    // and the answer is true, so the zero length is never divided by.
    for (int step = 0; step < 1000 && at != b; ++step) {
        std::vector<std::uint32_t> star;
        tin.findAllTrianglesAtPoint(at, star);
        const double left = std::hypot(pb.x - tin.getPoint3d(at).x, pb.y - tin.getPoint3d(at).y);
        std::uint32_t next = kNoIndex;
        for (const std::uint32_t tri : star) {
            const std::uint32_t k = tin.findPointIndexFromPoint(tri, at);
            const std::uint32_t w = tin.triangleRecord(tri)->m_points[(k + 1) % 3];
            // Edge k leaves from corner k, which is the current vertex, so w is its far end.
            if (!lockedOnBothSides(tin, tri, k)) continue;
            const KoGePoint3d pw = tin.getPoint3d(w);
            const double offLine = std::fabs((pb.x - pa.x) * (pw.y - pa.y) - (pb.y - pa.y) * (pw.x - pa.x)) / length;
            // b itself is taken without the distance tests and ends the search at once. Otherwise
            // the last fitting neighbour in the star is the one used.
            if (w == b || (offLine <= VelkSurfaceTolerances::m_pointLiesOnTriangleEdge &&
                           std::hypot(pb.x - pw.x, pb.y - pw.y) < left))
                next = w;
            if (w == b) break;
        }
        if (next == kNoIndex) return false;
        at = next;
    }
    return at == b;
}

} // namespace

// Loads count + 80 points, since the square's sides add 80 to the random ones: 200 gives 280.
std::unique_ptr<VelkTinHandleProbe> makeSquareTerrainHandle(int count, unsigned seed)
{
    auto tin = std::make_unique<VelkTinHandleProbe>(nullptr, nullptr, true);
    KoArray<KoGePoint3d> input;
    for (const KoGePoint3d& p : squareTerrainPoints(count, seed)) input.append(p);
    if (tin->addPointArray(input, VelkSurfacePoint::kAddedPoint, nullptr) != VelkSurfaceStatus::kOk)
        ADD_FAILURE() << "loading the test points failed";
    return tin;
}

std::vector<std::uint32_t> foldedTrianglesBruteForce(VelkSurfaceTinImp& tin)
{
    std::vector<std::uint32_t> folded;
    for (std::uint32_t tri = 0; tri < tin.records().triangleCount(); ++tri)
        if (tin.isInNetwork(tri) && foldsBruteForce(tin, tri)) folded.push_back(tri);
    return folded;
}

std::vector<std::uint32_t> flipOneTriangle(VelkSurfaceTinImp& tin, double x, double y, std::uint32_t* moved)
{
    // Nearest triangles come first, each with its three corners in turn. Only newly folded
    // triangles are judged, so a TIN that already has damage can take more.
    for (const std::uint32_t tri : interiorTrianglesNear(tin, x, y))
        for (std::uint32_t k = 0; k < 3; ++k) {
            KoGePoint3d p[3];
            tin.getPoints(tri, p);
            const KoGePoint3d& v = p[k];
            const KoGePoint3d m((p[(k + 1) % 3].x + p[(k + 2) % 3].x) / 2, (p[(k + 1) % 3].y + p[(k + 2) % 3].y) / 2,
                                v.z);
            // Passing the edge by a fifth of the median turns the signed area into -0.2 times the
            // old one. With v at (0, 10) and the edge from (-5, 0) to (5, 0), m is (0, 0) and the
            // target (0, -2).
            const KoGePoint3d to(m.x + (m.x - v.x) * 0.2, m.y + (m.y - v.y) * 0.2, v.z);
            const std::uint32_t point = tin.triangleRecord(tri)->m_points[k];
            auto folded = tryMove(tin, point, to, [&](const auto& f) { return onlyTriangle(f, tri); });
            if (folded.empty()) continue;
            if (moved) *moved = point;
            return folded;
        }
    return {};
}

std::vector<std::uint32_t> makeSliver(VelkSurfaceTinImp& tin, double x, double y, double beyond, std::uint32_t* moved)
{
    for (const std::uint32_t tri : interiorTrianglesNear(tin, x, y))
        for (std::uint32_t k = 0; k < 3; ++k) {
            KoGePoint3d p[3];
            tin.getPoints(tri, p);
            const KoGePoint3d &v = p[k], &a = p[(k + 1) % 3], &b = p[(k + 2) % 3];
            const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
            // s is the position of v's foot point along a -> b, 0 at a and 1 at b. For a = (0, 0),
            // b = (10, 0), v = (4, 6) and beyond = 0.01, s is 0.4 and the target (4, -0.01).
            // Corners run counter-clockwise, so v starts on the left and a positive beyond puts it
            // on the right.
            const double s = ((v.x - a.x) * dx + (v.y - a.y) * dy) / (length * length);
            // Keeps the foot point away from the ends of the edge, where the sliver would crowd a
            // or b.
            if (s < 0.2 || s > 0.8) continue;
            // The foot point, then `beyond` to the right of a -> b, outside the triangle.
            const KoGePoint3d to(a.x + s * dx + beyond * dy / length, a.y + s * dy - beyond * dx / length, v.z);
            const std::uint32_t point = tin.triangleRecord(tri)->m_points[k];
            auto folded = tryMove(tin, point, to, [&](const auto& f) { return onlyTriangle(f, tri); });
            if (folded.empty()) continue;
            if (moved) *moved = point;
            return folded;
        }
    return {};
}

std::vector<std::uint32_t> makeCoincidentVertices(VelkSurfaceTinImp& tin, double x, double y, int count,
                                                  std::uint32_t* tri)
{
    // With count 3 the two moved vertices sit one third and two thirds of the tolerance away on
    // each axis. The farther one is then about 0.94 tolerances off in a straight line, still
    // within it.
    const double offset = VelkSurfaceTolerances::m_pointLiesOnPoint / 3;
    // front() needs at least one interior triangle, and count must not exceed 3 because it indexes
    // the corners. Unlike the other builders this one moves unconditionally and returns all folded
    // triangles, earlier ones included.
    const std::uint32_t t = interiorTrianglesNear(tin, x, y).front();
    const VelkSurfaceTinTriangle r = *tin.triangleRecord(t);
    const KoGePoint3d at = tin.getPoint3d(r.m_points[0]);
    for (int k = 1; k < count; ++k) {
        const KoGePoint3d p = tin.getPoint3d(r.m_points[k]);
        tin.setCoordinates(r.m_points[k], at.x + k * offset, at.y - k * offset, p.z);
    }
    if (tri) *tri = t;
    return foldedTrianglesBruteForce(tin);
}

std::vector<std::uint32_t> foldGroup(VelkSurfaceTinImp& tin, double x, double y, std::uint32_t* moved)
{
    for (const std::uint32_t tri : interiorTrianglesNear(tin, x, y)) {
        const std::uint32_t v = tin.triangleRecord(tri)->m_points[0];
        const std::uint32_t w = tin.triangleRecord(tri)->m_points[1];
        const KoGePoint3d pv = tin.getPoint3d(v), pw = tin.getPoint3d(w);
        // Continues the line from v through w by a third of its length: v at (0, 0) and w at (3,
        // 0) give (4, 0).
        const KoGePoint3d to(pw.x + (pw.x - pv.x) / 3, pw.y + (pw.y - pv.y) / 3, pv.z);
        auto folded = tryMove(tin, v, to, [&](const auto& f) {
            // Passing w along their common edge turns over the two triangles on that edge, so a
            // third one shows that the fold has spread into the rest of the star.
            return f.size() >= 3 &&
                   std::none_of(f.begin(), f.end(), [&](std::uint32_t t) { return tin.triangleHasRangePoint(t); });
        });
        if (folded.empty()) continue;
        if (moved) *moved = v;
        return folded;
    }
    return {};
}

std::vector<std::uint32_t> foldGroupAtHull(VelkSurfaceTinImp& tin)
{
    for (const std::uint32_t w : bottomSidePoints(tin)) {
        std::vector<std::uint32_t> star;
        tin.findAllTrianglesAtPoint(w, star);
        for (const std::uint32_t tri : star) {
            const std::uint32_t v = tin.triangleRecord(tri)->m_points[(tin.findPointIndexFromPoint(tri, w) + 1) % 3];
            const KoGePoint3d pv = tin.getPoint3d(v), pw = tin.getPoint3d(w);
            // v has to start off the side. A range point, or another point at y = 0, would not
            // give a fold that reaches inwards.
            if (tin.getPointType(v) == VelkSurfacePoint::kRangePoint || pv.y == 0.0) continue;
            // w lies at y = 0, so v lands below the side: from (50, 6) past (50, 0) it goes to
            // (50, -2). Its new y is not 0, so v itself never makes a triangle count as touching
            // the hull below.
            const KoGePoint3d to(pw.x + (pw.x - pv.x) / 3, pw.y + (pw.y - pv.y) / 3, pv.z);
            auto folded = tryMove(tin, v, to, [&](const auto& f) {
                const auto atHull = [&](std::uint32_t t) {
                    const auto& p = tin.triangleRecord(t)->m_points;
                    return std::any_of(p, p + 3, [&](std::uint32_t q) { return tin.getPoint3d(q).y == 0.0; });
                };
                // Some but not all of the folded triangles must touch the side, so the group spans
                // both the hull and the inside.
                return std::count_if(f.begin(), f.end(), atHull) > 0 &&
                       std::count_if(f.begin(), f.end(), atHull) < static_cast<std::ptrdiff_t>(f.size());
            });
            if (!folded.empty()) return folded;
        }
    }
    return {};
}

std::vector<std::uint32_t> foldExteriorFan(VelkSurfaceTinImp& tin)
{
    for (const std::uint32_t point : bottomSidePoints(tin))
        for (double d = 1.0; d <= 32.0; d *= 2.0) {
            // A refused move has been undone, so this reads the original position on each pass.
            // The distance doubles from 1 to 32, six tries per point.
            const KoGePoint3d p = tin.getPoint3d(point);
            auto folded = tryMove(tin, point, KoGePoint3d(p.x, -d, p.z), [&](const auto& f) {
                return std::all_of(f.begin(), f.end(), [&](std::uint32_t t) { return tin.triangleHasRangePoint(t); });
            });
            if (!folded.empty()) return folded;
        }
    return {};
}

std::vector<std::uint32_t> foldBesideRange(VelkSurfaceTinImp& tin)
{
    for (const std::uint32_t point : bottomSidePoints(tin))
        for (double d = 0.25; d <= 8.0; d += 0.25) {
            const KoGePoint3d p = tin.getPoint3d(point);
            // Small steps of 0.25 catch the moment when the first triangle folds, before a second
            // one follows. A hidden triangle is refused, as is one with a range point.
            auto folded = tryMove(tin, point, KoGePoint3d(p.x, d, p.z), [&](const auto& f) {
                return f.size() == 1 && !tin.triangleHasRangePoint(f[0]) && !tin.getDeletedFlag(f[0]);
            });
            if (!folded.empty()) return folded;
        }
    return {};
}

int lockEdgesWhere(VelkSurfaceTinImp& tin, const std::function<bool(std::uint32_t a, std::uint32_t b)>& chosen)
{
    int locked = 0;
    for (std::uint32_t tri = 0; tri < tin.records().triangleCount(); ++tri) {
        // An edge on the data hull is still reached, through the data triangle on its inner side.
        if (!tin.isInNetwork(tri) || tin.triangleHasRangePoint(tri)) continue;
        for (std::uint32_t e = 0; e < 3; ++e) {
            std::uint32_t a = kNoIndex, b = kNoIndex;
            tin.endPointsOfEdge(tri, e, a, b);
            // Locking both sides makes the neighbour find the flag set, so an edge counts once;
            // edges locked earlier are not counted. A refused edge between two data triangles is
            // offered again from the other side with its ends swapped, so chosen should not depend
            // on their order.
            if (tin.getEdgeLockedFlag(tri, e) || !chosen(a, b)) continue;
            tin.setEdgeLockedFlagBothSides(tri, e, true);
            ++locked;
        }
    }
    return locked;
}

VelkTinKeptFeatures keptFeatures(VelkSurfaceTinImp& tin)
{
    VelkTinKeptFeatures kept;
    for (std::uint32_t p = 0; p < tin.records().pointCount(); ++p)
        if (tin.ownerTriangle(p) != kNoIndex && tin.getPointType(p) != VelkSurfacePoint::kRangePoint)
            kept.positions.push_back(tin.getPoint3d(p));
    for (std::uint32_t tri = 0; tri < tin.records().triangleCount(); ++tri) {
        if (!tin.isInNetwork(tri)) continue;
        for (std::uint32_t e = 0; e < 3; ++e) {
            const std::uint32_t nb = tin.getNeighborTriangleFromEdge(tri, e);
            // A shared edge is recorded from its lower-numbered triangle only, and one without a
            // neighbour from its single side.
            if (!tin.getEdgeLockedFlag(tri, e) || (nb != kNoIndex && nb < tri)) continue;
            std::uint32_t a = kNoIndex, b = kNoIndex;
            tin.endPointsOfEdge(tri, e, a, b);
            kept.lockedEdges.emplace_back(tin.getPoint3d(a), tin.getPoint3d(b));
        }
    }
    return kept;
}

std::string findLostFeatures(VelkSurfaceTinImp& tin, const VelkTinKeptFeatures& kept)
{
    std::ostringstream lost;
    for (const KoGePoint3d& p : kept.positions)
        if (findLivePointAt(tin, p) == kNoIndex) lost << "no vertex at (" << p.x << ", " << p.y << ")\n";
    for (const auto& [pa, pb] : kept.lockedEdges) {
        const std::uint32_t a = findLivePointAt(tin, pa), b = findLivePointAt(tin, pb);
        // The missing ends are ruled out first, since the chain walk needs real point numbers. If
        // both ends now match the same vertex, the edge counts as kept.
        if (a == kNoIndex || b == kNoIndex || !lockedChainJoins(tin, a, b))
            lost << "no locked edge (" << pa.x << ", " << pa.y << ") - (" << pb.x << ", " << pb.y << ")\n";
    }
    return lost.str();
}
