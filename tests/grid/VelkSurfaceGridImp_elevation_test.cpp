#include <gtest/gtest.h>

#include <bit>
#include <random>

#include "VelkSurfaceTolerances.h"
#include "grid/VelkSurfaceGridImp.h"
#include "support/VelkGridFixtures.h"

namespace {

// The four-triangle plane of a cell split around its midpoint, chosen by branching: the first of
// bottom, right, top and left that holds (s, t).
double branchingMidpointElevation(const double (&c)[4], double s, double t)
{
    const double m2 = 0.5 * (c[0] + c[1] + c[2] + c[3]);
    if (t <= s)
        return t <= 1.0 - s ? c[0] + s * (c[1] - c[0]) + t * (m2 - c[0] - c[1])
                            : c[1] + t * (c[2] - c[1]) + (1.0 - s) * (m2 - c[1] - c[2]);
    return t >= 1.0 - s ? c[3] + s * (c[2] - c[3]) + (1.0 - t) * (m2 - c[2] - c[3])
                        : c[0] + t * (c[3] - c[0]) + s * (m2 - c[0] - c[3]);
}

// On unit spacings from the origin the query's position in cell (i, j) is
// s = ((x + tolerance) - i) - tolerance, so the branching form gives the bits it must return, on
// random positions and on both diagonals, where the tie rules decide the triangle. Cells of the
// last block column and row take the general path and must agree bit for bit as well.
TEST(GridElevation, MidpointCellsGiveTheBitsOfTheBranchingForm)
{
    constexpr int kSide = 70; // past one block, so that some cells straddle a block side
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const auto grid = velktest::makeFilledGrid({}, 0, 0, kSide, kSide, [&](int, int) { return 200 * unit(rng) - 100; });
    const double tolerance = VelkSurfaceTolerances::m_pointLiesOnTriangleEdge;
    const auto check = [&](double x, double y) {
        const auto i = static_cast<std::int32_t>(x + tolerance), j = static_cast<std::int32_t>(y + tolerance);
        const double s = ((x + tolerance) - i) - tolerance, t = ((y + tolerance) - j) - tolerance;
        if (s < tolerance || t < tolerance) return; // on a grid line: the cell route answers
        double c[4];
        const std::int32_t di[4] = {0, 1, 1, 0}, dj[4] = {0, 0, 1, 1};
        for (int k = 0; k < 4; ++k) c[k] = grid->getPointRecord(i + di[k], j + dj[k], false)->z;
        double z = 0;
        ASSERT_EQ(grid->findElevationAtXY(x, y, z), VelkSurfaceStatus::kOk) << x << ", " << y;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(z), std::bit_cast<std::uint64_t>(branchingMidpointElevation(c, s, t)))
            << x << ", " << y;
    };
    for (int k = 0; k < 20000; ++k) {
        const double x = (kSide - 0.01) * unit(rng), y = (kSide - 0.01) * unit(rng);
        check(x, y);
        const double cellX = static_cast<int>(x), cellY = static_cast<int>(y), f = unit(rng);
        check(cellX + f, cellY + f);       // the rising diagonal
        check(cellX + f, cellY + 1.0 - f); // the falling one
        check(cellX + 0.5, cellY + 0.5);   // the midpoint
    }
}

} // namespace
