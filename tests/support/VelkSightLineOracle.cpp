/*
 * Computes sight line results over a TIN by testing its triangles one by one. trianglesOf takes a
 * snapshot of the network, and piecesOver clips the plan segment a-b against either the visible or
 * the hidden triangles and sorts the pieces by start parameter. The obstruction search and the
 * merging of hidden stretches both depend on that order. Parameters run from 0 at a to 1 at b
 * throughout, and heights are compared at piece ends, since sight and terrain are both linear
 * within a piece.
 */
#include "VelkSightLineOracle.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velktest {
namespace {

using Real = long double;

// The parameters of a-b inside the counter-clockwise triangle p (each edge's half-plane cut in
// turn), with the plane's z at both ends; false when the segment misses it or only touches it.
bool clipToTriangle(const std::array<KoGePoint3d, 3>& p, const KoGePoint3d& a, const KoGePoint3d& b,
                    VelkTerrainPiece& piece)
{
    // [lo, hi] starts as the whole segment and shrinks with each edge. For triangle (0, 0), (4,
    // 0), (0, 4) and a segment from (-1, 1) to (7, 1), the third edge raises lo to 0.125 and the
    // second lowers hi to 0.5, which is x from 0 to 3.
    Real lo = 0.0L, hi = 1.0L;
    const Real dx = Real(b.x) - a.x, dy = Real(b.y) - a.y;
    for (int e = 0; e < 3 && lo < hi; ++e) {
        const KoGePoint3d& s = p[e];
        const KoGePoint3d& t = p[(e + 1) % 3];
        const Real ex = Real(t.x) - s.x, ey = Real(t.y) - s.y;
        const Real f0 = ex * (Real(a.y) - s.y) - ey * (Real(a.x) - s.x); // left of the edge at a
        const Real df = ex * dy - ey * dx;
        // The segment runs parallel to the edge, so it is outside for its whole length or not cut
        // by this edge at all. Lying exactly on the edge counts as inside. When a and b coincide
        // in plan, each edge ends up here and a point inside keeps the full range 0 to 1.
        if (df == 0.0L) {
            if (f0 < 0.0L) return false;
        } else if (df > 0.0L) {
            // With df positive the segment passes to the inner side at -f0 / df, so this is an
            // entry; the other branch is an exit.
            lo = std::max(lo, -f0 / df);
        } else {
            hi = std::min(hi, -f0 / df);
        }
    }
    // Catches an empty range, after which the loop stopped early, and also contact at a single
    // corner, where lo and hi meet up to rounding.
    if (hi - lo <= 1e-12L) return false;
    const Real ux = Real(p[1].x) - p[0].x, uy = Real(p[1].y) - p[0].y, vx = Real(p[2].x) - p[0].x,
               vy = Real(p[2].y) - p[0].y;
    const Real det = ux * vy - uy * vx;
    const auto zAt = [&](Real t) {
        const Real qx = Real(a.x) + t * dx - p[0].x, qy = Real(a.y) + t * dy - p[0].y;
        // Weights of corners 1 and 2, solved from q = l1 * u + l2 * v by Cramer's rule; corner 0
        // takes the remainder.
        const Real l1 = (qx * vy - qy * vx) / det, l2 = (ux * qy - uy * qx) / det;
        return static_cast<double>(p[0].z + l1 * (Real(p[1].z) - p[0].z) + l2 * (Real(p[2].z) - p[0].z));
    };
    piece = {static_cast<double>(lo), static_cast<double>(hi), zAt(lo), zAt(hi)};
    return true;
}

std::vector<VelkTerrainPiece> piecesOver(const std::vector<VelkOracleTriangle>& triangles, const KoGePoint3d& a,
                                         const KoGePoint3d& b, bool hidden)
{
    std::vector<VelkTerrainPiece> pieces;
    for (const VelkOracleTriangle& triangle : triangles) {
        if (triangle.hidden != hidden) continue;
        const auto& p = triangle.corners;
        const auto [xlo, xhi] = std::minmax({p[0].x, p[1].x, p[2].x});
        const auto [ylo, yhi] = std::minmax({p[0].y, p[1].y, p[2].y});
        // Quick rejection by bounding boxes. Boxes that only touch are kept, leaving the decision
        // to the clipping.
        if (xhi < std::min(a.x, b.x) || xlo > std::max(a.x, b.x) || yhi < std::min(a.y, b.y) ||
            ylo > std::max(a.y, b.y))
            continue;
        VelkTerrainPiece piece;
        if (clipToTriangle(p, a, b, piece)) pieces.push_back(piece);
    }
    std::sort(pieces.begin(), pieces.end(), [](const auto& l, const auto& r) { return l.t0 < r.t0; });
    return pieces;
}

double sightZ(const KoGePoint3d& a, const KoGePoint3d& b, double t)
{
    return a.z + t * (b.z - a.z);
}

KoGePoint3d pointAt(const KoGePoint3d& a, const KoGePoint3d& b, double t)
{
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
}

} // namespace

std::vector<VelkOracleTriangle> trianglesOf(VelkSurfaceTinImp& tin)
{
    std::vector<VelkOracleTriangle> triangles;
    for (std::uint32_t tri = 0; tri < tin.records().triangleCount(); ++tri) {
        if (!tin.isInNetwork(tri)) continue;
        // Hidden triangles are kept with their flag, so one snapshot serves both the terrain and
        // the hidden stretches.
        VelkOracleTriangle triangle{{}, tin.getDeletedFlag(tri)};
        tin.getPoints(tri, triangle.corners.data());
        triangles.push_back(triangle);
    }
    return triangles;
}

std::vector<VelkTerrainPiece> terrainPiecesUnder(const std::vector<VelkOracleTriangle>& triangles, const KoGePoint3d& a,
                                                 const KoGePoint3d& b)
{
    return piecesOver(triangles, a, b, false);
}

std::vector<std::pair<double, double>> hiddenStretches(const std::vector<VelkOracleTriangle>& triangles,
                                                       const KoGePoint3d& a, const KoGePoint3d& b)
{
    std::vector<std::pair<double, double>> stretches;
    for (const VelkTerrainPiece& piece : piecesOver(triangles, a, b, true)) {
        // Neighbouring triangles meet at a parameter that may differ by rounding, hence the
        // tolerance: (0.1, 0.4) and (0.4, 0.7) become (0.1, 0.7). The max keeps a piece that ends
        // earlier from shortening the stretch.
        if (!stretches.empty() && piece.t0 <= stretches.back().second + 1e-12)
            stretches.back().second = std::max(stretches.back().second, piece.t1);
        else
            stretches.emplace_back(piece.t0, piece.t1);
    }
    return stretches;
}

KoGePoint3d firstSightObstruction(const std::vector<VelkTerrainPiece>& pieces, const KoGePoint3d& a,
                                  const KoGePoint3d& b, double touch)
{
    for (const VelkTerrainPiece& piece : pieces) {
        // Positive where the sight passes above the terrain, negative where it passes below.
        const double d0 = sightZ(a, b, piece.t0) - piece.z0, d1 = sightZ(a, b, piece.t1) - piece.z1;
        if (d0 >= -touch && d1 >= -touch) continue;
        // One end is below and the other above, so d0 - d1 is not zero. With t from 0.2 to 0.6, d0
        // = 3 and d1 = -1, the crossing is at 0.2 + 0.4 * 3 / 4 = 0.5.
        if (d0 > touch || d1 > touch) return pointAt(a, b, piece.t0 + (piece.t1 - piece.t0) * d0 / (d0 - d1));
        // The point is taken on the sight line, so its z is the sight's height and not the
        // terrain's.
        return pointAt(a, b, piece.t0);
    }
    return b;
}

double lowestClearance(const std::vector<VelkTerrainPiece>& pieces, const KoGePoint3d& a, const KoGePoint3d& b)
{
    double lowest = std::numeric_limits<double>::infinity();
    const auto lower = [&](double t, double z) {
        // The margin also leaves out piece ends that rounding has moved slightly off 0 or 1.
        if (t > 1e-12 && t < 1.0 - 1e-12) lowest = std::min(lowest, sightZ(a, b, t) - z);
    };
    for (const VelkTerrainPiece& piece : pieces) {
        lower(piece.t0, piece.z0);
        lower(piece.t1, piece.z1);
    }
    return lowest;
}

} // namespace velktest
