/*
 * Turns a grid's line walk into a list of reports and works out, independently of the walk, how
 * many reports to expect. Segment ends are whole eighths of a cell, so the count is done in
 * integers with no rounding, while latticeToWorld carries such positions into world coordinates.
 */
#include "support/VelkGridLineWalkOracle.h"

#include <algorithm>
#include <cmath>

namespace velktest {

std::vector<GridWalkReport> collectGridWalk(VelkSurfaceGridImp& grid, double x1, double y1, double x2, double y2,
                                            bool* walked)
{
    std::vector<GridWalkReport> reports;
    // The lambda captures nothing; the report list reaches it as data, from the last argument.
    const bool result = grid.enumCellPointsAlongLine(
        x1, y1, x2, y2,
        [](VelkSurfaceGridCell& cell, VelkSurfaceGrid::VelkSurfaceGridCellEdge edge,
           VelkSurfaceGrid::VelkSurfaceGridCellPoint corner, double x, double y, double z, void* data) {
            std::int32_t i, j;
            cell.corner(0).locator.topLevelCoords(i, j);
            static_cast<std::vector<GridWalkReport>*>(data)->push_back({i, j, edge, corner, x, y, z});
            return true;
        },
        &reports);
    if (walked) *walked = result;
    return reports;
}

void latticeToWorld(const VelkSurfaceGridGeometry& g, double fi, double fj, double& x, double& y)
{
    const double c = std::cos(g.orientation), s = std::sin(g.orientation);
    // The step along each axis is scaled first and then turned by orientation, so unequal spacings
    // stay aligned with the grid's own axes.
    x = g.originX + fi * g.xSpacing * c - fj * g.ySpacing * s;
    y = g.originY + fi * g.xSpacing * s + fj * g.ySpacing * c;
}

namespace {

// The lines k (in lattice units) with k * denominator strictly between from and to.
std::vector<std::int64_t> linesStrictlyBetween(std::int64_t from, std::int64_t to)
{
    std::vector<std::int64_t> lines;
    const std::int64_t lo = std::min(from, to), hi = std::max(from, to);
    // k starts below the first line wanted for either sign of lo, and the inner test drops what is
    // not above lo: from -9 to 9 it starts at -2 and keeps -1, 0 and 1.
    for (std::int64_t k = lo / kLatticeDenominator - 1; k * kLatticeDenominator < hi; ++k)
        if (k * kLatticeDenominator > lo) lines.push_back(k);
    return lines;
}

} // namespace

std::int64_t expectedWalkReportCount(const LatticeSegment& s)
{
    const std::vector<std::int64_t> linesI = linesStrictlyBetween(s.a, s.c);
    const std::vector<std::int64_t> linesJ = linesStrictlyBetween(s.b, s.d);
    // A node: lines k and m crossed at the same parameter, (8k - a) / (c - a) = (8m - b) / (d - b).
    std::int64_t nodes = 0;
    for (const std::int64_t k : linesI)
        for (const std::int64_t m : linesJ)
            if ((k * kLatticeDenominator - s.a) * (s.d - s.b) == (m * kLatticeDenominator - s.b) * (s.c - s.a)) ++nodes;
    return 2 + std::int64_t(linesI.size()) + std::int64_t(linesJ.size()) - nodes;
}

} // namespace velktest
