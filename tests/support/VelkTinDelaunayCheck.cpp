/*
 * Judges each unlocked inner edge of the network by handing the triangle's corners and the far
 * point of its neighbour to the exact integer in-circle test, adding one line of text for every
 * failure.
 */
#include "VelkTinDelaunayCheck.h"

#include <cmath>
#include <cstdint>

#include "VelkTinExactInteger.h"

std::string findNonDelaunayEdges(VelkSurfaceTinImp& tin, int shift, bool insideOnly)
{
    const auto grid = [&](std::uint32_t point, std::int64_t out[2]) {
        const KoGePoint3d q = tin.getPoint3d(point);
        // Scaling by 2^shift is exact, so shift 1 turns 2.5 into 5; the cast would cut off a finer
        // fraction.
        out[0] = static_cast<std::int64_t>(std::ldexp(q.x, shift));
        out[1] = static_cast<std::int64_t>(std::ldexp(q.y, shift));
    };
    std::string faults;
    for (std::uint32_t tri = 0; tri < tin.records().triangleCount(); ++tri) {
        if (!tin.isInNetwork(tri) || (insideOnly && tin.triangleHasRangePoint(tri))) continue;
        const VelkSurfaceTinTriangle t = *tin.triangleRecord(tri);
        for (std::uint32_t e = 0; e < 3; ++e) {
            const std::uint32_t nb = t.m_neighbors[e];
            if (nb == kNoIndex || tin.getEdgeLockedFlag(tri, e) || (insideOnly && tin.triangleHasRangePoint(nb)))
                continue;
            std::int64_t p[4][2];
            for (int k = 0; k < 3; ++k) grid(t.m_points[k], p[k]);
            grid(tin.findOppositePointFromNeighbor(nb, tri), p[3]);
            // Positive means strictly inside the circle of a counter-clockwise triangle, so four
            // points on one circle pass.
            if (velkTinExactInCircleSign(p[0], p[1], p[2], p[3]) > 0)
                faults += "edge " + std::to_string(e) + " of triangle " + std::to_string(tri) + " is not Delaunay\n";
        }
    }
    return faults;
}
