#include "platform/math/VelkClipPolygon.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>

#include "support/VelkGeometryOracles.h"

namespace {

using Edge = std::pair<std::pair<double, double>, std::pair<double, double>>;

// Brute force: p-q is a counter-clockwise hull edge when every other point lies strictly to its
// left, or on it strictly between p and q (these are dropped unless collinear points are kept).
std::set<Edge> bruteForceHullEdges(const KoArray<KoGePoint3d>& pts)
{
    std::set<Edge> edges;
    for (const auto& p : pts)
        for (const auto& q : pts) {
            if (p.x == q.x && p.y == q.y) continue;
            bool hullEdge = true;
            for (const auto& r : pts) {
                const double side = (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
                const bool between = (r.x - p.x) * (q.x - r.x) + (r.y - p.y) * (q.y - r.y) >= 0;
                if (side < 0 || (side == 0 && !between)) hullEdge = false;
            }
            if (hullEdge) edges.insert({{p.x, p.y}, {q.x, q.y}});
        }
    return edges;
}

} // namespace

TEST(VelkClipPolygon, ConvexHullAgreesWithBruteForce)
{
    std::mt19937 rng(61);
    std::uniform_int_distribution<int> coord(0, 8); // a small grid: many collinear and repeated points
    for (int round = 0; round < 300; ++round) {
        KoArray<KoGePoint3d> pts;
        for (int k = 0; k < 3 + round % 20; ++k) pts.append({1e6 + coord(rng), -1e6 + coord(rng), double(k)});
        const auto hull = VelkClipPolygon(pts, false).compileConvexHull();
        const auto want = bruteForceHullEdges(pts);
        if (hull->isEmpty()) {
            // All points on one line: the brute force finds only the two directions of one segment.
            EXPECT_LE(want.size(), 2u) << round;
            continue;
        }
        EXPECT_EQ(hull->first(), hull->last());
        std::set<Edge> got;
        for (int k = 0; k + 1 < hull->length(); ++k)
            got.insert({{(*hull)[k].x, (*hull)[k].y}, {(*hull)[k + 1].x, (*hull)[k + 1].y}});
        EXPECT_EQ(got, want) << "round " << round;
        // Collinear points kept: every point on the hull's border appears.
        const auto withCollinear = VelkClipPolygon(pts, true).compileConvexHull();
        EXPECT_GE(withCollinear->length(), hull->length());
    }
}

TEST(VelkClipPolygon, HullKeepsZAndRejectsDegenerateInput)
{
    const auto square = velktest::makePolygon({{0, 0, 1}, {1, 1, 9}, {2, 0, 2}, {2, 2, 3}, {0, 2, 4}, {1, 0, 5}});
    const auto hull = VelkClipPolygon(square, false).compileConvexHull();
    ASSERT_EQ(hull->length(), 5);
    EXPECT_EQ((*hull)[0], KoGePoint3d(0, 0, 1));
    EXPECT_EQ((*hull)[1], KoGePoint3d(2, 0, 2));
    EXPECT_EQ(VelkClipPolygon(square, true).compileConvexHull()->length(), 6); // (1, 0) on the bottom
    EXPECT_TRUE(VelkClipPolygon(velktest::makePolygon({{0, 0, 0}, {1, 1, 0}, {2, 2, 0}}), false)
                    .compileConvexHull()
                    ->isEmpty());
    EXPECT_TRUE(VelkClipPolygon(velktest::makePolygon({}), false).compileConvexHull()->isEmpty());
    EXPECT_TRUE(VelkClipPolygon(velktest::makePolygon({{0, 0, 0}, {1, 0, 0}, {0, NAN, 0}}), false)
                    .compileConvexHull()
                    ->isEmpty());
}
