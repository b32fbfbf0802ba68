// Polygons given to the TIN are prepared one way (closed exactly, counter-clockwise), then walked
// edge by edge with the line walk: the triangles met along the edges become walls, and the floods
// take the triangles beyond the walls on the wanted side. A flood tests only the centroids of the
// walls' neighbours; everything it reaches from them without crossing a wall is taken whole, hidden
// and range triangles too. Every flood keeps its own queue: no recursion, each triangle once.
#include <cmath>
#include <deque>

#include "platform/geometry/KoGeLineSeg3d.h"
#include "platform/math/VelkClip.h"
#include "platform/math/VelkGeUtils.h"
#include "platform/math/VelkPointInPolygonCheck.h"
#include "platform/utility/VelkProgress.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkSurfaceTinTriangleLoc.h"
#include "tin/VelkTinCoordinateLimit.h"
#include "tin/VelkTinPolygonWalls.h"
#include "tin/VelkTinRecordPrefetch.h"

namespace {

using Loc = VelkSurfaceTinTriangleLoc;
using Status = VelkSurfaceStatus::Status;

// Below this share of the range box a polygon counts as small: its inside is collected before it is
// reported rather than reported while flooding.
constexpr double kSmallPolygonShare = 0.05;

// With flatten set, preparePolygon has already zeroed the heights, so the 3D comparison is in
// effect a plan comparison. Without it only x and y are compared: a last vertex at the same place
// but another height still counts as closing. A polygon of one vertex is closed by itself, since
// first and last are the same element.
bool closesOnFirstVertex(const KoArray<KoGePoint3d>& polygon, bool flatten)
{
    const KoGePoint3d& first = polygon.first();
    const KoGePoint3d& last = polygon.last();
    if (flatten) return first.isEqualTo(last);
    const double tol = KoGeContext::gTol.equalPoint();
    return std::fabs(first.x - last.x) <= tol && std::fabs(first.y - last.y) <= tol;
}

// The edge of the current record's triangle that the leg from the previous record (expressed in
// the same triangle) runs along, and whether it runs the edge's way, with the triangle on its left.
// Edge 3 when the leg crosses the triangle.
struct LegEdge {
    std::uint32_t edge = 3;
    bool forward = true;
};

// Works purely on corner and edge numbers where it can. Edge e runs from corner e to corner (e +
// 1) % 3, so both records must already be expressed in the same triangle; the caller ensures this
// with moveToTriangle. A record with both m_vertex and m_edge at 3 or above, that is, on no corner
// or edge, falls through to the crossing result.
LegEdge legAlongEdge(VelkSurfaceTinImp& tin, const Loc& prev, const Loc& cur)
{
    const std::uint32_t pv = prev.m_vertex, pe = prev.m_edge, cv = cur.m_vertex, ce = cur.m_edge;
    // From corner 2 to corner 0 is edge 2 run forward, since (2 + 1) % 3 is 0; from 0 to 2 is the
    // same edge run backward.
    if (pv < 3 && cv < 3) {
        if (cv == (pv + 1) % 3) return {pv, true};
        if (pv == (cv + 1) % 3) return {cv, false};
        return {};
    }
    // A leg from a corner to a point on edge 1: from corner 1 it starts where the edge starts and
    // runs forward, from corner 2 it runs backward, and from corner 0 it crosses the triangle.
    if (pv < 3 && ce < 3) {
        if (ce == pv) return {ce, true};
        if ((ce + 1) % 3 == pv) return {ce, false};
        return {};
    }
    // Here the leg ends on a corner of the edge it starts on, so the test is mirrored: reaching
    // the edge's end corner means forward, reaching its start corner means backward.
    if (pe < 3 && cv < 3) {
        if (cv == (pe + 1) % 3) return {pe, true};
        if (cv == pe) return {pe, false};
        return {};
    }
    // Two points on one edge give no direction by their numbers, so the sign of the dot product of
    // leg and edge decides. A leg of zero length counts as forward.
    if (pe < 3 && pe == ce) {
        KoGePoint3d start, end;
        tin.endPointsOfEdge(cur.m_triangle, ce, start, end);
        const double along = (cur.m_x - prev.m_x) * (end.x - start.x) + (cur.m_y - prev.m_y) * (end.y - start.y);
        return {ce, along >= 0.0};
    }
    return {};
}

} // namespace

// Returns false for an empty polygon, one beyond the coordinate limit or one that is not simple.
// In the last two cases prepared has already been changed, so its content must not be used unless
// the call returned true.
bool VelkSurfaceTinImp::preparePolygon(const KoArray<KoGePoint3d>& polygon, KoArray<KoGePoint3d>& prepared,
                                       bool* small, bool flatten)
{
    if (small) *small = false;
    if (polygon.isEmpty()) return false;
    // The caller may pass the same array twice to prepare it in place; the copy is then skipped.
    if (&prepared != &polygon) prepared = polygon;
    if (flatten)
        for (KoGePoint3d& p : prepared) p.z = 0.0;
    // A last vertex within tolerance is overwritten rather than followed by another, which would
    // add a tiny extra edge. When one is appended, a copy of the first vertex is passed so that
    // the argument does not refer into the array being grown.
    if (closesOnFirstVertex(prepared, flatten))
        prepared.last() = prepared.first();
    else
        prepared.append(KoGePoint3d(prepared.first()));
    // A negative signed area means clockwise. The turn matters because
    // collectTrianglesAlongPolygon puts the wall on the right of a leg, which is the outer side
    // only for a counter-clockwise polygon.
    double area = VelkGeUtils::polygonArea(prepared, true);
    if (area < 0.0) {
        VelkGeUtils::reversePolygon(prepared);
        area = -area;
    }
    // In a range box of 1000 by 1000 the threshold is 50000, so a polygon of 200 by 200 is small
    // and one of 300 by 200 is not. A box without area never gives a small polygon.
    if (small) {
        KoGePoint3d lo, hi;
        getRange(&lo, &hi);
        const double rangeArea = (hi.y - lo.y) * (hi.x - lo.x);
        *small = rangeArea > 0.0 && area < kSmallPolygonShare * rangeArea;
    }
    return isPolygonWithinTinCoordinateLimit(prepared) && VelkGeUtils::isSimplePolygon(prepared, nullptr);
}

// Expects a closed polygon, because only the edges between consecutive vertices are walked and
// none is added from the last back to the first. On failure the walls gathered so far stay in the
// object and do not form a closed ring.
VelkSurfaceStatus::Status VelkSurfaceTinImp::collectTrianglesAlongPolygon(const KoArray<KoGePoint3d>& prepared,
                                                                         VelkTinPolygonWalls& walls, bool progress)
{
    std::vector<Loc> records;
    VelkBitArray borderLegs;
    for (std::int32_t i = 1; i < prepared.length(); ++i) {
        // The full range box: a shrunk one would leave a gap in the walls beside the range border.
        const Status walked = findPointsAlongLine(KoGeLineSeg3d(prepared[i - 1], prepared[i]), &records, &borderLegs,
                                                  kNoIndex, kNoIndex, nullptr, false, false);
        if (walked == VelkSurfaceStatus::kFailed) return walked;
        // A leg joins record k - 1 to record k and lies in the triangle of record k. The previous
        // record is therefore copied and re-expressed in that triangle before corner and edge
        // numbers can be compared.
        for (std::size_t k = 1; k < records.size(); ++k) {
            const Loc& cur = records[k];
            Loc prev = records[k - 1];
            if (!prev.moveToTriangle(cur.m_triangle)) return VelkSurfaceStatus::kFailed;
            std::uint32_t met = cur.m_triangle;
            if (!borderLegs[k]) {
                // A leg along an edge lies between two triangles: the wall is the one on its right.
                const LegEdge along = legAlongEdge(*this, prev, cur);
                // Run forward, the leg has the current triangle on its left, so the wall is the
                // neighbour across the edge. Run backward, the current triangle is itself on the
                // right and stays the wall. Across the hull the neighbour is kNoIndex and no wall
                // is added.
                if (along.edge < 3 && along.forward) met = getNeighborTriangleFromEdge(cur.m_triangle, along.edge);
            }
            if (met != kNoIndex) walls.add(met);
        }
        if (progress) VelkProgress::tickTask();
    }
    return VelkSurfaceStatus::kOk;
}

// Appends to result without clearing it, and expects visited to be clear on entry. Either clip or
// check must be given; clip wins when both are, and check may be null only when clip is set.
VelkSurfaceStatus::Status VelkSurfaceTinImp::floodTrianglesInsidePolygon(const VelkTinPolygonWalls& walls,
                                                                        const VelkPointInPolygonCheck* check,
                                                                        VelkBitArray& visited, bool wantInside,
                                                                        std::vector<std::uint32_t>& result,
                                                                        const VelkClip* clip, bool progress)
{
    const auto isInside = [&](std::uint32_t tri) {
        const KoGePoint3d c = getCentroid(tri);
        return clip ? clip->pointInPolygon(c) : check->inPolygon(c.x, c.y, false);
    };
    const auto canEnter = [&](std::uint32_t nb) { return nb != kNoIndex && !walls.contains(nb) && !visited[nb]; };
    // Neighbours on the unwanted side are remembered for the clean-up at the end. Until then their
    // visited bits keep them from being tested again from another wall.
    std::vector<std::uint32_t> otherSide;
    const std::size_t firstResult = result.size();
    for (const std::uint32_t wall : walls.met())
        for (const std::uint32_t nb : triangleRecord(wall)->m_neighbors) {
            if (!canEnter(nb)) continue;
            visited.set(nb, true);
            (isInside(nb) == wantInside ? result : otherSide).push_back(nb);
            if (progress) VelkProgress::tickTask();
        }
    // The new part of result doubles as the queue. It is walked by index because push_back may
    // reallocate the vector; entries the caller already had before firstResult are neither
    // expanded nor unmarked.
    for (std::size_t k = firstResult; k < result.size(); ++k) {
        for (const std::uint32_t nb : triangleRecord(result[k])->m_neighbors)
            if (canEnter(nb)) {
                visited.set(nb, true);
                result.push_back(nb);
            }
        if (progress) VelkProgress::tickTask();
    }
    // Only the bits set here are cleared, so the caller can use the same array for another flood
    // without paying for a full reset.
    for (std::size_t k = firstResult; k < result.size(); ++k) visited.set(result[k], false);
    for (const std::uint32_t tri : otherSide) visited.set(tri, false);
    return VelkSurfaceStatus::kOk;
}

// Calls back as soon as a triangle is reached, in breadth-first order, and stops with kFailed when
// the callback returns false. Unlike floodTrianglesInsidePolygon it leaves its marks in visited,
// so the array needs clearing before another flood.
VelkSurfaceStatus::Status VelkSurfaceTinImp::reportTrianglesInsidePolygon(const VelkTinPolygonWalls& walls,
                                                                         VelkBitArray& visited,
                                                                         const VelkPointInPolygonCheck& check,
                                                                         TriangleCallback callback, void* user,
                                                                         bool progress)
{
    const auto canEnter = [&](std::uint32_t nb) { return nb != kNoIndex && !walls.contains(nb) && !visited[nb]; };
    std::deque<std::uint32_t> queue;
    const auto take = [&](std::uint32_t tri) {
        visited.set(tri, true);
        queue.push_back(tri);
        // Its neighbours are read when it leaves the queue, which is long after.
        prefetchTriangleRecord(*m_records, tri);
        return callback(tri, user);
    };
    for (const std::uint32_t wall : walls.met())
        for (const std::uint32_t nb : triangleRecord(wall)->m_neighbors) {
            if (!canEnter(nb)) continue;
            const KoGePoint3d c = getCentroid(nb);
            // Outside neighbours are marked but not queued, so the flood never spreads from them.
            if (!check.inPolygon(c.x, c.y, false))
                visited.set(nb, true);
            else if (!take(nb))
                return VelkSurfaceStatus::kFailed;
            if (progress) VelkProgress::tickTask();
        }
    while (!queue.empty()) {
        const std::uint32_t tri = queue.front();
        queue.pop_front();
        for (const std::uint32_t nb : triangleRecord(tri)->m_neighbors)
            if (canEnter(nb) && !take(nb)) return VelkSurfaceStatus::kFailed;
        if (progress) VelkProgress::tickTask();
    }
    return VelkSurfaceStatus::kOk;
}

// Takes a polygon as preparePolygon leaves it. kFailed also covers a callback that returned false,
// so some triangles may have been reported by then.
VelkSurfaceStatus::Status VelkSurfaceTinImp::enumTrianglesInOrOnPolygon(const KoArray<KoGePoint3d>& prepared,
                                                                       TriangleCallback callback, void* user,
                                                                       bool includeMet, bool small, bool progress)
{
    if (!isPolygonWithinTinCoordinateLimit(prepared)) return VelkSurfaceStatus::kFailed;
    VelkTinPolygonWalls walls(m_records->triangleCount());
    if (const Status collected = collectTrianglesAlongPolygon(prepared, walls, progress);
        collected != VelkSurfaceStatus::kOk)
        return collected;
    // No wall means the boundary met no triangle: the polygon either surrounds the whole TIN or
    // lies apart from it. One range point is enough to tell which, and then every triangle or none
    // is reported.
    if (walls.met().empty()) {
        double x = 0.0, y = 0.0, z = 0.0;
        if (!getCoordinates(m_rangePoints[0], x, y, z) || !VelkGeUtils::pointInPolygon(x, y, prepared, true, 1e-8))
            return VelkSurfaceStatus::kOk;
        return enumTriangles(callback, user, false) ? VelkSurfaceStatus::kOk : VelkSurfaceStatus::kFailed;
    }
    const VelkPointInPolygonCheck check(prepared, 1e-8);
    VelkBitArray visited(m_records->triangleCount());
    if (small) {
        // The callback first runs when the flood is complete. The status is dropped because this
        // flood returns nothing but kOk.
        std::vector<std::uint32_t> inside;
        (void)floodTrianglesInsidePolygon(walls, &check, visited, true, inside, nullptr, progress);
        for (const std::uint32_t tri : inside)
            if (!callback(tri, user)) return VelkSurfaceStatus::kFailed;
    } else if (reportTrianglesInsidePolygon(walls, visited, check, callback, user, progress) !=
               VelkSurfaceStatus::kOk) {
        return VelkSurfaceStatus::kFailed;
    }
    // The floods refuse to enter walls, so these triangles have not been reported yet. They
    // include triangles that only touch the polygon from outside along a shared edge.
    if (includeMet)
        for (const std::uint32_t tri : walls.met())
            if (!callback(tri, user)) return VelkSurfaceStatus::kFailed;
    return VelkSurfaceStatus::kOk;
}

// The callback here never stops the enumeration, so a failure comes from the limit check or the
// walk, before anything is stored, and out is then empty.
VelkSurfaceStatus::Status VelkSurfaceTinImp::collectTrianglesInOrOnPolygon(const KoArray<KoGePoint3d>& prepared,
                                                                          std::vector<std::uint32_t>& out,
                                                                          bool includeMet, bool small)
{
    out.clear();
    return enumTrianglesInOrOnPolygon(
        prepared,
        [](std::uint32_t tri, void* user) {
            static_cast<std::vector<std::uint32_t>*>(user)->push_back(tri);
            return true;
        },
        &out, includeMet, small, false);
}
