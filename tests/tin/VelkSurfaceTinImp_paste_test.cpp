/*
 * Pastes one TIN into another and checks the result against what the geometry demands. Parents
 * come from random terrain points, and children cover a known square box with a plane as their
 * surface, so expected points, border and elevations can be computed without knowing any triangle.
 * After a paste the tests look up points by their exact plan coordinates, sum the locked edges
 * along the box and sample elevations inside it. Pastes that must fail are checked by comparing
 * the parent's streamed bytes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "support/VelkGeometryOracles.h"
#include "support/VelkTinBuiltFixtures.h"
#include "support/VelkTinFixtures.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

// Because this is linear in x and y, any triangulation of the child's points gives the same
// surface. At (30, 40) it is 200 + 9 - 4 = 205.
double childElevation(double x, double y)
{
    return 200.0 + 0.3 * x - 0.1 * y;
}

// A child over the box [x0, x0 + size] x [y0, y0 + size]: random inner points and posts along the
// sides, on a plane of its own, so that its footprint is the box.
std::unique_ptr<VelkSurfaceTinImp> makeChild(double x0, double y0, double size, unsigned seed)
{
    // The fixed seed repeats the same child on each run.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> at(0.0, size);
    std::vector<KoGePoint3d> points;
    for (int k = 0; k < 60; ++k) {
        const double x = x0 + at(rng), y = y0 + at(rng);
        points.push_back({x, y, childElevation(x, y)});
    }
    // Each side starts at one corner and stops a sixth short of the next, so no corner is added
    // twice: 24 posts in all, 5 apart for a size of 30.
    for (int k = 0; k < 6; ++k)
        for (const auto& [x, y] : {std::pair{x0 + size * k / 6, y0}, std::pair{x0 + size, y0 + size * k / 6},
                                   std::pair{x0 + size * (6 - k) / 6, y0 + size}, std::pair{x0, y0 + size * (6 - k) / 6}})
            points.push_back({x, y, childElevation(x, y)});
    return buildDelaunayTin(points);
}

// Range points and removed records are left out, so a position in the result is not a point index.
std::vector<KoGePoint3d> livePoints(VelkSurfaceTinImp& tin)
{
    std::vector<KoGePoint3d> out;
    for (std::uint32_t p = 0; p < tin.records().pointCount(); ++p)
        if (!tin.isRangePoint(p) && !(tin.pointRecord(p)->m_flags & VelkSurfaceTinPoint::kRemovedMask))
            out.push_back(tin.getPoint3d(p));
    return out;
}

// Plan distance from (x, y) to the box's border, negative inside.
double signedBoxDistance(double x, double y, double x0, double y0, double size)
{
    // Each term is positive beyond its pair of sides and negative between them. For a box of size
    // 10 at the origin, (3, 5) gives -3 and -5, hence -3, the nearest side; (13, 14) gives 3 and
    // 4, hence 5, the distance to the corner.
    const double dx = std::max(x0 - x, x - (x0 + size)), dy = std::max(y0 - y, y - (y0 + size));
    if (dx <= 0.0 && dy <= 0.0) return std::max(dx, dy);
    return std::hypot(std::max(dx, 0.0), std::max(dy, 0.0));
}

// Length of the locked edges that run along the box's border, each edge once.
double lockedLengthOnBox(VelkSurfaceTinImp& tin, double x0, double y0, double size)
{
    double length = 0.0;
    for (std::uint32_t tri = 0; tri < tin.records().triangleCount(); ++tri) {
        if (!tin.isInNetwork(tri)) continue;
        for (std::uint32_t edge = 0; edge < 3; ++edge) {
            if (!tin.getEdgeLockedFlag(tri, edge)) continue;
            KoGePoint3d a, b;
            tin.endPointsOfEdge(tri, edge, a, b);
            const std::uint32_t nb = tin.getNeighborTriangleFromEdge(tri, edge);
            // An edge shared by two triangles turns up twice; it is counted from the one with the
            // lower index, and an edge without a neighbour is counted directly.
            if (nb != kNoIndex && nb < tri) continue;
            // Both ends can lie on the border while the edge cuts through the box: in a box of
            // size 10 at the origin, (0, 5) to (5, 0) has its midpoint 2.5 inside. The midpoint
            // test rejects such edges.
            const double mx = 0.5 * (a.x + b.x), my = 0.5 * (a.y + b.y);
            if (std::fabs(signedBoxDistance(a.x, a.y, x0, y0, size)) < 1e-9 &&
                std::fabs(signedBoxDistance(b.x, b.y, x0, y0, size)) < 1e-9 &&
                std::fabs(signedBoxDistance(mx, my, x0, y0, size)) < 1e-9)
                length += std::hypot(b.x - a.x, b.y - a.y);
        }
    }
    return length;
}

// Any status but kOk leads to a second attempt with the second argument true, and that attempt's
// status is returned. The retry works on the same parent, so it relies on a failed first attempt
// leaving it unchanged.
VelkSurfaceStatus::Status pasteWithRetry(VelkSurfaceTinImp& parent, VelkSurfaceTinImp& child)
{
    const VelkSurfaceStatus::Status first = parent.paste(&child, false, true);
    return first == VelkSurfaceStatus::kOk ? first : parent.paste(&child, true, true);
}

// The child's box by its lower left corner and side length.
struct PasteCase {
    const char* name;
    double x0, y0, size;
};
// The parent's data spans [0, 100] both ways. The second box runs to x = 120.3 and y = 110.1 and
// so crosses two sides of it; the third starts beyond it.
const PasteCase kPasteCases[] = {
    {"inside", 30.3, 35.7, 30.0},
    {"across the border", 70.3, 60.1, 50.0},
    {"outside", 150.2, 140.6, 20.0},
};

TEST(TinPaste, ChildPointsInsideTheFootprintParentPointsBeyondIt)
{
    for (const PasteCase& c : kPasteCases) {
        SCOPED_TRACE(c.name);
        auto parent = buildDelaunayTin(squareTerrainPoints(400, 7));
        auto child = makeChild(c.x0, c.y0, c.size, 11);
        // Taken before the paste, which alters the parent.
        const std::vector<KoGePoint3d> parentPoints = livePoints(*parent);
        ASSERT_EQ(pasteWithRetry(*parent, *child), VelkSurfaceStatus::kOk);
        ASSERT_TRUE(parent->validate(nullptr));
        // Keyed by exact doubles, so a child point is found only if its plan coordinates arrive
        // unchanged.
        std::map<std::pair<double, double>, double> result;
        for (const KoGePoint3d& p : livePoints(*parent)) result[{p.x, p.y}] = p.z;
        // Every child point is there with its elevation, and nothing else inside the footprint.
        for (const KoGePoint3d& p : livePoints(*child)) {
            const auto it = result.find({p.x, p.y});
            ASSERT_NE(it, result.end()) << p.x << " " << p.y;
            EXPECT_EQ(it->second, p.z);
        }
        std::map<std::pair<double, double>, double> childSet;
        for (const KoGePoint3d& p : livePoints(*child)) childSet[{p.x, p.y}] = p.z;
        // A point more than 1e-9 inside the box must be one of the child's. On the border other
        // points are allowed, since border edges may be split.
        for (const auto& [xy, z] : result)
            EXPECT_TRUE(signedBoxDistance(xy.first, xy.second, c.x0, c.y0, c.size) >= -1e-9 || childSet.count(xy));
        // The parent's points well away from the footprint stay.
        for (const KoGePoint3d& p : parentPoints)
            EXPECT_TRUE(signedBoxDistance(p.x, p.y, c.x0, c.y0, c.size) <= 15.0 || result.count({p.x, p.y}));
        // The whole perimeter must be locked, without gaps and without edges counted twice: 120
        // for the box of size 30.
        EXPECT_NEAR(lockedLengthOnBox(*parent, c.x0, c.y0, c.size), 4.0 * c.size, 1e-9);
        // Inside, the surface is the child's plane.
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> at(0.01, c.size - 0.01);
        for (int k = 0; k < 50; ++k) {
            const double x = c.x0 + at(rng), y = c.y0 + at(rng);
            double z = 0.0;
            ASSERT_EQ(parent->findElevationAtXY(x, y, &z, false), VelkSurfaceStatus::kOk);
            EXPECT_NEAR(z, childElevation(x, y), 1e-9);
        }
    }
}

TEST(TinPaste, BorderEdgesSplitByParentBreaklinesStayOnTheChildPlane)
{
    auto parent = buildDelaunayTin(squareTerrainPoints(400, 7));
    // A locked line across the footprint: the border edges it crosses are split there.
    ASSERT_EQ(parent->addBreakline(velktest::makePolygon({{20.1, 45.3, 60}, {80.2, 52.6, 60}}), false, true),
              VelkSurfaceStatus::kOk);
    // The breakline enters this box at about (30.3, 46.5) and leaves at about (60.3, 50.2). It
    // lies at z 60 while the child's plane is above 200 there, so a split point that took the
    // line's height would pull the surface far off the plane.
    const double x0 = 30.3, y0 = 35.7, size = 30.0;
    auto child = makeChild(x0, y0, size, 11);
    ASSERT_EQ(pasteWithRetry(*parent, *child), VelkSurfaceStatus::kOk);
    ASSERT_TRUE(parent->validate(nullptr));
    EXPECT_NEAR(lockedLengthOnBox(*parent, x0, y0, size), 4.0 * size, 1e-9);
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> at(0.01, size - 0.01);
    for (int k = 0; k < 100; ++k) {
        const double x = x0 + at(rng), y = y0 + at(rng);
        double z = 0.0;
        ASSERT_EQ(parent->findElevationAtXY(x, y, &z, false), VelkSurfaceStatus::kOk);
        EXPECT_NEAR(z, childElevation(x, y), 1e-9);
    }
}

TEST(TinPaste, ABorderPointOnAParentVertexTakesTheChildElevation)
{
    auto parent = buildDelaunayTin(squareTerrainPoints(200, 2));
    std::uint32_t vertex = kNoIndex;
    // The wide search distance of 100 accepts whatever vertex is found around the middle; the test
    // only needs an existing one.
    ASSERT_EQ(parent->findPointAtXY(50.0, 50.0, &vertex, 100.0), VelkSurfaceStatus::kOk);
    const KoGePoint3d corner = parent->getPoint3d(vertex);
    // The child's first post is exactly its box corner, so it coincides with the parent vertex bit
    // for bit.
    auto child = makeChild(corner.x, corner.y, 20.0, 5);
    ASSERT_EQ(pasteWithRetry(*parent, *child), VelkSurfaceStatus::kOk);
    ASSERT_TRUE(parent->validate(nullptr));
    int found = 0;
    for (const KoGePoint3d& p : livePoints(*parent))
        if (p.x == corner.x && p.y == corner.y) {
            ++found;
            EXPECT_EQ(p.z, childElevation(corner.x, corner.y));
        }
    // Exactly one point may remain at the spot: two would mean the border point was added beside
    // the parent's vertex instead of replacing its elevation.
    EXPECT_EQ(found, 1);
}

TEST(TinPaste, EdgeCasesLeaveOrReplaceTheParentAsTheyShould)
{
    auto parent = buildDelaunayTin(squareTerrainPoints(100, 4));
    const std::vector<unsigned char> before = tinStreamBytes(*parent);
    // A child of two range triangles has nothing to paste.
    VelkSurfaceTinImp bare(true);
    ASSERT_EQ(bare.createFirstRangeTriangles(), VelkSurfaceStatus::kOk);
    EXPECT_EQ(parent->paste(&bare, false, true), VelkSurfaceStatus::kNoTriangles);
    EXPECT_EQ(tinStreamBytes(*parent), before);
    // Into an empty TIN the child is copied whole.
    VelkSurfaceTinImp empty(true);
    auto child = makeChild(10.0, 10.0, 10.0, 8);
    ASSERT_EQ(empty.paste(child.get(), false, false), VelkSurfaceStatus::kOk);
    // The target started with range points of its own, so equal streams show that these gave way
    // to the child's.
    EXPECT_EQ(tinStreamBytes(empty), tinStreamBytes(*child));
}

TEST(TinPaste, ABorderPointThatLoadingSkipsFailsThePasteUnchanged)
{
    auto parent = buildDelaunayTin(squareTerrainPoints(200, 6));
    auto child = makeChild(30.3, 30.7, 20.0, 9);
    std::uint32_t corner = kNoIndex;
    ASSERT_EQ(child->findPointAtXY(30.3, 30.7, &corner, 1e-9), VelkSurfaceStatus::kOk);
    // Writes the elevation straight into the record of a border corner, which the paste cannot do
    // without.
    child->pointRecord(corner)->m_z = std::nan("");
    const std::vector<unsigned char> before = tinStreamBytes(*parent);
    EXPECT_NE(pasteWithRetry(*parent, *child), VelkSurfaceStatus::kOk);
    // Covers both attempts of the retry: neither may leave a trace in the parent.
    EXPECT_EQ(tinStreamBytes(*parent), before);
}

TEST(TinPaste, HiddenChildTrianglesStayHiddenOnlyWhenAsked)
{
    for (const bool copyHidden : {true, false}) {
        SCOPED_TRACE(copyHidden);
        auto parent = buildDelaunayTin(squareTerrainPoints(300, 12));
        auto child = makeChild(30.3, 30.7, 40.0, 13);
        // The hidden box surrounds (50, 50), where the elevation is queried below, and stays well
        // inside the child.
        hideTrianglesInBox(*child, 45.0, 45.0, 55.0, 55.0);
        ASSERT_EQ(parent->paste(child.get(), false, copyHidden), VelkSurfaceStatus::kOk);
        ASSERT_TRUE(parent->validate(nullptr));
        double z = 0.0;
        // With the hidden state copied, the query must find no surface; otherwise the child's
        // triangles there are visible and it succeeds.
        EXPECT_EQ(parent->findElevationAtXY(50.0, 50.0, &z, false) == VelkSurfaceStatus::kOk, !copyHidden);
    }
}

} // namespace
