/*
 * Checks how the surface grid finds the triangle, edge or node under a plan position, and the
 * slope, elevation and waterdrop queries made at such positions. Small unrotated grids come first,
 * with codes that can be worked out by hand. A rotated grid with large coordinates then gets
 * random positions, and the located triangle is tested geometrically against them. The last tests
 * build a tilted plane, whose slope and downhill line are known in closed form, under cell methods
 * 0, 1 and 2.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "grid/VelkSurfaceGridImp.h"
#include "grid/VelkSurfaceGridTriangleLoc.h"
#include "platform/math/VelkGeUtils.h"
#include "support/VelkGridFixtures.h"

namespace {

using Loc = VelkSurfaceGridTriangleLoc;
using velktest::makeFilledGrid;
// A row with kNone for both edge and vertex expects a position strictly inside the triangle.
constexpr std::uint32_t kNone = Loc::kNone;

// The static_cast has no runtime check, so loc must hold a grid location and must not be null;
// callers assert the latter first. The reference is valid only while loc lives.
const Loc& asGridLoc(const std::unique_ptr<VelkSurfaceTriangleLoc>& loc)
{
    return static_cast<const Loc&>(*loc);
}

TEST(GridLocationAtXY, ThePointEdgeOrTriangleOfTheCellsMethod)
{
    // Cells (0, 0), (1, 0), (2, 0) of methods 0, 1, 2 on unit spacings; z = i + 10 j.
    auto grid = makeFilledGrid({0, 0, 1, 1, 0}, 0, 0, 3, 1, [](int i, int j) { return i + 10.0 * j; });
    // Cell (2, 0) gets no call here: its rows rely on makeFilledGrid leaving cells at method 2.
    velktest::setCellMethod(*grid, 0, 0, 0);
    velktest::setCellMethod(*grid, 1, 0, 1);
    struct Case {
        const char* name;
        double x, y;
        int cellI;
        std::uint32_t triangle, edge, vertex;
    };
    // The rows fix the numbering: edges 0 to 3 are bottom, right, top and left, 4 and 5 the two
    // diagonals, 6 to 9 the spokes of method 2 toward corners 0 to 3; vertex 4 is its midpoint.
    // They also fix the ties. A line between two cells goes to the cell on its right, so (1, 0.5)
    // is edge 3 of cell 1, while x = 3 has no cell beyond and is edge 1 of cell 2. On a spoke the
    // left or right quarter wins over bottom and top.
    const Case cases[] = {
        {"inside below the diagonal", 0.7, 0.2, 0, 3, kNone, kNone},
        {"on the diagonal", 0.4, 0.4, 0, 3, 4, kNone},
        {"inside above the diagonal", 0.2, 0.7, 0, 2, kNone, kNone},
        {"below the other diagonal", 1.2, 0.2, 1, 0, kNone, kNone},
        {"on the other diagonal", 1.3, 0.7, 1, 1, 5, kNone},
        {"above the other diagonal", 1.8, 0.7, 1, 1, kNone, kNone},
        {"the midpoint", 2.5, 0.5, 2, 5, kNone, 4},
        {"bottom quarter", 2.5, 0.1, 2, 7, kNone, kNone},
        {"right quarter", 2.9, 0.5, 2, 5, kNone, kNone},
        {"top quarter", 2.5, 0.9, 2, 6, kNone, kNone},
        {"left quarter", 2.1, 0.5, 2, 4, kNone, kNone},
        {"toward corner 0", 2.25, 0.25, 2, 4, 6, kNone},
        {"toward corner 1", 2.75, 0.25, 2, 5, 7, kNone},
        {"toward corner 2", 2.75, 0.75, 2, 5, 8, kNone},
        {"toward corner 3", 2.25, 0.75, 2, 4, 9, kNone},
        {"corner 0 of method 0", 0, 0, 0, 3, kNone, 0},
        {"corner 3 of method 1 (node (1, 1))", 1, 1, 1, 0, kNone, 3},
        {"bottom side of method 2", 2.5, 0, 2, 7, 0, kNone},
        {"left side of method 1 (node line i = 1)", 1, 0.5, 1, 0, 3, kNone},
        {"top side of method 0", 0.5, 1, 0, 2, 2, kNone},
        {"right side of the last cell", 3, 0.5, 2, 5, 1, kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto loc = grid->getTriangleLocAtXY(c.x, c.y);
        ASSERT_TRUE(loc);
        const Loc& l = asGridLoc(loc);
        EXPECT_EQ(l.cellI(), c.cellI);
        EXPECT_EQ(l.triangle(), c.triangle);
        EXPECT_EQ(l.edge(), c.edge);
        EXPECT_EQ(l.vertex(), c.vertex);
        EXPECT_EQ(l.getX(), c.x);
        EXPECT_EQ(l.getY(), c.y);
        double z = 0;
        ASSERT_EQ(grid->findElevationAtXY(c.x, c.y, z), VelkSurfaceStatus::kOk);
        EXPECT_NEAR(l.getZ(), z, 1e-12);
    }
}

TEST(GridLocationAtXY, AGridLineOfAHiddenCellBelongsToItsVisibleNeighbour)
{
    auto grid = makeFilledGrid({0, 0, 1, 1, 0}, 0, 0, 3, 3, [](int i, int j) { return i * j; });
    velktest::setCellVisible(*grid, 1, 1, false);
    // Node (1, 1) is corner 0 of the hidden cell, so the location falls to cell (0, 1), where the
    // same node is corner 1.
    const auto atNode = grid->getTriangleLocAtXY(1, 1);
    ASSERT_TRUE(atNode);
    EXPECT_EQ(asGridLoc(atNode).cellI(), 0);
    EXPECT_EQ(asGridLoc(atNode).cellJ(), 1);
    EXPECT_EQ(asGridLoc(atNode).vertex(), 1u);
    const auto onSide = grid->getTriangleLocAtXY(1.5, 1);
    ASSERT_TRUE(onSide);
    EXPECT_EQ(asGridLoc(onSide).cellJ(), 0);
    EXPECT_EQ(asGridLoc(onSide).edge(), 2u);
    EXPECT_FALSE(grid->getTriangleLocAtXY(1.5, 1.5));
    EXPECT_FALSE(grid->getTriangleLocAtXY(7, 7));
}

TEST(GridLocationAtXY, TheLocatedTriangleHoldsThePositionOnRotatedGrids)
{
    std::mt19937 gen(5);
    const VelkSurfaceGridGeometry g{700000.5, 3000000.25, 1.25, 2.5, 2.1};
    auto grid = makeFilledGrid(g, -4, 3, 8, 6, [&](int i, int j) { return std::cos(i) * 7 + j; });
    for (int i = -4; i < 4; ++i)
        for (int j = 3; j < 9; ++j) velktest::setCellMethod(*grid, i, j, static_cast<int>(gen() % 3));
    std::uniform_real_distribution<double> u(-4.0, 4.0), v(3.0, 9.0);
    for (int n = 0; n < 500; ++n) {
        // Every tenth position on a grid line.
        double fi = u(gen), fj = v(gen);
        // Rounding can reach the outline: fi 3.7 becomes 4, the far side of the last column i = 3,
        // and must still be located.
        if (n % 10 == 0) fi = std::round(fi);
        if (n % 10 == 5) fj = std::round(fj);
        const double x = g.originX + fi * 1.25 * std::cos(2.1) - fj * 2.5 * std::sin(2.1);
        const double y = g.originY + fi * 1.25 * std::sin(2.1) + fj * 2.5 * std::cos(2.1);
        const auto loc = grid->getTriangleLocAtXY(x, y);
        ASSERT_TRUE(loc) << n;
        KoGePoint3d a, b, c;
        loc->getTrianglePoints(&a, &b, &c);
        // The tolerance takes up rounding: doubles near 3000000 are about 5e-10 apart, and x and y
        // come from rotated terms.
        EXPECT_TRUE(VelkGeUtils::pointInsideTriangle({x, y, 0}, a, b, c, 1e-6)) << n;
        double z = 0;
        ASSERT_EQ(grid->findElevationAtXY(x, y, z), VelkSurfaceStatus::kOk);
        EXPECT_NEAR(loc->getZ(), z, 1e-7) << n;
    }
}

// A tilted plane z = 100 + gx (x - ox) + gy (y - oy) as a grid handle.
std::unique_ptr<velktest::VelkTestGridSurface> planeSurface(const VelkSurfaceGridGeometry& g, int method, double gx,
                                                            double gy)
{
    // probe only turns node indices into world positions, so the gradient (gx, gy) holds in world
    // axes whatever the orientation of g.
    const VelkSurfaceGridImp probe(g);
    auto imp = makeFilledGrid(g, 0, 0, 20, 20, [&](int i, int j) {
        double x, y;
        probe.nodePosition(i, j, x, y);
        return 100.0 + gx * (x - g.originX) + gy * (y - g.originY);
    });
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j) velktest::setCellMethod(*imp, i, j, method);
    return std::make_unique<velktest::VelkTestGridSurface>(std::move(imp));
}

TEST(GridLocationAtXY, SlopeAndDirectionOfAPlane)
{
    const VelkSurfaceGridGeometry g{400000.5, 6000000.5, 2.0, 1.0, 0.4};
    for (int method = 0; method < 3; ++method) {
        auto surface = planeSurface(g, method, 0.3, -0.4);
        double slope = 0, direction = 0;
        double x, y;
        surface->grid().nodePosition(7, 9, x, y);
        for (const auto& [dx, dy] : {std::pair{0.0, 0.0}, {0.3, 0.7}, {0.5, 0.5}}) {
            ASSERT_EQ(surface->findSlopeAndDirectionAtXY(x + dx, y + dy, slope, direction), VelkSurfaceStatus::kOk);
            // Slope is rise over run, the length of the gradient: sqrt(0.09 + 0.16) = 0.5.
            EXPECT_NEAR(slope, 0.5, 1e-9);
            EXPECT_NEAR(direction, std::atan2(0.4, -0.3), 1e-9); // downhill: against the gradient
        }
    }
}

TEST(GridLocationAtXY, WaterdropsOnAPlaneRunStraightDownhillToTheBorder)
{
    const double gx = 0.3, gy = -0.4;
    for (int method = 0; method < 3; ++method)
        for (const double theta : {0.0, 0.9}) {
            const VelkSurfaceGridGeometry g{400000.5, 6000000.5, 2.0, 1.0, theta};
            auto surface = planeSurface(g, method, gx, gy);
            double x0, y0;
            surface->grid().nodePosition(10, 10, x0, y0);
            // From a node, a cell side and the inside of a triangle.
            for (const auto& [fi, fj] : {std::pair{0.0, 0.0}, {0.5, 0.0}, {0.3, 0.6}}) {
                SCOPED_TRACE("method " + std::to_string(method) + " start " + std::to_string(fi) + ", " +
                             std::to_string(fj));
                const double x = x0 + fi * 2.0 * std::cos(theta) - fj * std::sin(theta);
                const double y = y0 + fi * 2.0 * std::sin(theta) + fj * std::cos(theta);
                KoArray<void*> paths;
                EXPECT_EQ(surface->waterdropPaths(x, y, paths), VelkSurfaceStatus::kOk);
                ASSERT_EQ(paths.length(), 1);
                auto* path = static_cast<KoArray<KoGePoint3d>*>(paths[0]);
                ASSERT_GE(path->length(), 2);
                // Unit vector downhill, (-0.6, 0.8). With theta 0 and the node start, 20 and 10
                // from the origin, the path reaches the top side after 12.5 units, and z falls
                // from 102 to 95.75.
                const double dx = -gx / 0.5, dy = -gy / 0.5;
                // These start values let the first point, at distance 0, pass both order checks.
                double previousZ = INFINITY, along = -1;
                for (const KoGePoint3d& p : *path) {
                    EXPECT_NEAR((p.x - x) * dy - (p.y - y) * dx, 0.0, 1e-6); // on the downhill line
                    const double s = (p.x - x) * dx + (p.y - y) * dy;
                    EXPECT_GT(s, along - 1e-9);
                    EXPECT_LT(p.z, previousZ + 1e-9);
                    EXPECT_NEAR(p.z, 100.0 + gx * (p.x - g.originX) + gy * (p.y - g.originY), 1e-6);
                    along = s, previousZ = p.z;
                }
                // The last point lies on the grid's outline: no elevation a little further on.
                const KoGePoint3d& last = (*path)[path->length() - 1];
                double z;
                EXPECT_NE(surface->findElevationAtXY(last.x + 0.01 * dx, last.y + 0.01 * dy, z),
                          VelkSurfaceStatus::kOk);
                // Each entry of paths is a heap array handed over as void*, so the test has to
                // delete it through its real type.
                delete path;
            }
        }
}

} // namespace
