/*
 * Checks turning around a point in both directions on a star whose shape is known beforehand.
 * makeHexagonStar builds a centre with six corners and looks up their records by position, since
 * the builder decides the numbering. The test then compares the enumerated neighbours with the
 * known corners and steps through the triangles one by one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "support/VelkTinBuiltFixtures.h"
#include "support/VelkTinFixtures.h"

namespace {

// A centre point and a regular hexagon around it: the centre's star is six equilateral triangles.
struct HexagonStar {
    std::unique_ptr<VelkSurfaceTinImp> tin;
    std::uint32_t centre = kNoIndex;
    std::vector<std::uint32_t> corners; // counter-clockwise from angle 0
};

HexagonStar makeHexagonStar()
{
    std::vector<KoGePoint3d> points{{100.0, 100.0, 5.0}};
    for (int k = 0; k < 6; ++k) {
        // Steps of 60 degrees on a radius of 10 make every side of the star's triangles 10 long,
        // apart from rounding.
        const double angle = k * std::numbers::pi / 3.0;
        points.emplace_back(100.0 + 10.0 * std::cos(angle), 100.0 + 10.0 * std::sin(angle), 1.0);
    }
    HexagonStar star;
    star.tin = buildDelaunayTin(points);
    EXPECT_EQ(star.tin->findPointAtXY(100.0, 100.0, &star.centre), VelkSurfaceStatus::kOk);
    for (std::size_t k = 1; k < points.size(); ++k) {
        std::uint32_t corner = kNoIndex;
        EXPECT_EQ(star.tin->findPointAtXY(points[k].x, points[k].y, &corner), VelkSurfaceStatus::kOk);
        star.corners.push_back(corner);
    }
    return star;
}

// Enumeration callback: out must point to a vector of indices, and returning true lets the
// enumeration go on.
bool collect(std::uint32_t index, void* out)
{
    static_cast<std::vector<std::uint32_t>*>(out)->push_back(index);
    return true;
}

// Rotates the cycle so that it starts with first.
std::vector<std::uint32_t> startingWith(std::vector<std::uint32_t> cycle, std::uint32_t first)
{
    // If first is missing, find returns the end and the rotation changes nothing, so the caller's
    // comparison fails.
    const auto at = std::find(cycle.begin(), cycle.end(), first);
    std::rotate(cycle.begin(), at, cycle.end());
    return cycle;
}

} // namespace

TEST(TinNavigate, TurnsBothWaysAroundASixTriangleStar)
{
    HexagonStar s = makeHexagonStar();
    ASSERT_EQ(checkTinTopology(*s.tin), "");

    std::vector<std::uint32_t> triangles;
    ASSERT_EQ(s.tin->findTrianglesAtPoint(s.centre, triangles), VelkSurfaceStatus::kOk);
    ASSERT_EQ(triangles.size(), 6u);

    std::vector<std::uint32_t> ccw, cw;
    s.tin->enumPointsAtPoint(s.centre, collect, &ccw, VelkSurfaceTin::kCounterClockwise);
    s.tin->enumPointsAtPoint(s.centre, collect, &cw, VelkSurfaceTin::kClockwise);
    ASSERT_EQ(ccw.size(), 6u);
    // The enumeration may begin at any neighbour, so only the cyclic order is compared.
    EXPECT_EQ(startingWith(ccw, s.corners[0]), s.corners);
    std::vector<std::uint32_t> reversed(s.corners.rbegin(), s.corners.rend());
    // The reversed corner list begins with corner 5, so the clockwise cycle is rotated to start
    // there.
    EXPECT_EQ(startingWith(cw, s.corners[5]), reversed);

    // A counter-clockwise turn and a clockwise turn undo each other all the way round.
    std::uint32_t tri = triangles[0];
    for (int step = 0; step < 6; ++step) {
        const std::uint32_t next = s.tin->nextTriangleAtPoint(s.centre, tri, VelkSurfaceTin::kCounterClockwise);
        // findTrianglesAtPoint must list the triangles in counter-clockwise order for this to
        // hold; at step 5 the modulo leads back to triangles[0].
        EXPECT_EQ(next, triangles[(step + 1) % 6]);
        EXPECT_EQ(s.tin->nextTriangleAtPoint(s.centre, next, VelkSurfaceTin::kClockwise), tri);
        tri = next;
    }
}
