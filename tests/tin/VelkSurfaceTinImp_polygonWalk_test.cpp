/*
 * Checks how a polygon is prepared before use: closed exactly, turned counter-clockwise,
 * optionally flattened to z 0, and judged simple or not and small or not. A table of inputs runs
 * through one TIN, whose range box sets the scale for small; empty input and preparation in place
 * follow separately.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/VelkGeometryOracles.h"
#include "support/VelkTinBuiltFixtures.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

std::vector<KoGePoint3d> asVector(const KoArray<KoGePoint3d>& polygon)
{
    return {polygon.begin(), polygon.end()};
}

TEST(TinPreparePolygon, ClosesExactlyRunsCounterClockwiseAndTellsSimpleAndSmall)
{
    // The data spans [0, 100]^2 and the range box [-100, 200]^2: 90,000 square units.
    auto tin = buildDelaunayTin(squareTerrainPoints(50, 1));
    // Turning a clockwise polygon keeps its first vertex, so open, clockwise and nearly closed
    // input all end in this one sequence.
    const std::vector<KoGePoint3d> want = {{10, 10, 0}, {40, 10, 0}, {40, 40, 0}, {10, 40, 0}, {10, 10, 0}};
    // The return value is compared with simple. Small means strictly under a twentieth of the
    // range box: 90,000 / 20 = 4,500, so the 4500 by 1 strip just misses it, while the 30 by 30
    // square with 900 passes.
    struct Case {
        const char* name;
        std::vector<KoGePoint3d> polygon;
        bool flatten;
        bool simple;
        bool small;
        std::vector<KoGePoint3d> prepared; // empty: not compared
    } cases[] = {
        {"open, counter-clockwise", {{10, 10, 5}, {40, 10, 5}, {40, 40, 5}, {10, 40, 5}}, true, true, true, want},
        {"closed, clockwise", {{10, 10, 5}, {10, 40, 5}, {40, 40, 5}, {40, 10, 5}, {10, 10, 5}}, true, true, true, want},
        {"closed within the tolerance",
         {{10, 10, 0}, {40, 10, 0}, {40, 40, 0}, {10, 40, 0}, {10 + 1e-11, 10, 0}}, true, true, true, want},
        {"closed in plan, not in z, kept",
         {{10, 10, 1}, {40, 10, 2}, {40, 40, 3}, {10, 40, 4}, {10, 10, 9}},
         false, true, true, {{10, 10, 1}, {40, 10, 2}, {40, 40, 3}, {10, 40, 4}, {10, 10, 1}}},
        {"a twentieth of the range is not small", {{0, 0, 0}, {4500, 0, 0}, {4500, 1, 0}, {0, 1, 0}}, true, true, false, {}},
        {"self-crossing", {{10, 10, 0}, {40, 40, 0}, {40, 10, 0}, {10, 40, 0}}, true, false, true, {}},
        {"not finite", {{10, 10, 0}, {40, 10, 0}, {40, NAN, 0}}, true, false, false, {}},
        {"one vertex, closed on itself", {{10, 10, 0}}, true, false, true, {{10, 10, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KoArray<KoGePoint3d> polygon = velktest::makePolygon(c.polygon);
        KoArray<KoGePoint3d> prepared;
        // Starts as the opposite of the expected value, so a flag that is not written fails the
        // test.
        bool small = !c.small;
        EXPECT_EQ(tin->preparePolygon(polygon, prepared, &small, c.flatten), c.simple);
        EXPECT_EQ(small, c.small);
        if (!c.prepared.empty()) {
            EXPECT_EQ(asVector(prepared), c.prepared);
        }
        // Checked first because first() and last() need an element; the closing vertex must then
        // equal the first exactly, z included.
        ASSERT_GE(prepared.length(), 1);
        EXPECT_EQ(prepared.first(), prepared.last());
    }
    KoArray<KoGePoint3d> empty, out;
    EXPECT_FALSE(tin->preparePolygon(empty, out, nullptr, true));
    EXPECT_EQ(out.length(), 0);
    // In place: the polygon itself becomes the prepared one.
    KoArray<KoGePoint3d> inPlace = velktest::makePolygon({{10, 10, 0}, {10, 40, 0}, {40, 40, 0}, {40, 10, 0}});
    // Input and output are the same array, so no vertex may be overwritten before it has been
    // read.
    EXPECT_TRUE(tin->preparePolygon(inPlace, inPlace, nullptr, true));
    EXPECT_EQ(asVector(inPlace), want);
}

} // namespace
