/*
 * Checks clipSurface against results worked out without it: intersection areas, winding numbers
 * and elevations read from an unclipped twin. Triangles are compared by key, so the sets hold
 * whatever record index a triangle has after the clip. Where a clip must fail or change nothing,
 * the serialized stream before and after is compared byte by byte. The polygon case with a
 * boundary looks at area and elevation, because cut triangles have no counterpart in the source,
 * while the case without a boundary looks at whole triangles.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "support/VelkGeometryOracles.h"
#include "support/VelkTinBuiltFixtures.h"
#include "support/VelkTinFixtures.h"
#include "support/VelkTinLatticeSet.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

// Half the cross product of two sides, so the result is signed: positive for counterclockwise
// corners. Corners (0,0), (4,0), (0,3) give 0.5 * (4 * 3 - 0 * 0) = 6.
double triangleArea(VelkSurfaceTinImp& tin, std::uint32_t tri)
{
    KoGePoint3d c[3];
    tin.getPoints(tri, c);
    return 0.5 * ((c[1].x - c[0].x) * (c[2].y - c[0].y) - (c[1].y - c[0].y) * (c[2].x - c[0].x));
}

// Scans every record slot and keeps those in the network that touch no range point. With
// visibleOnly false the hidden data triangles are returned as well.
std::vector<std::uint32_t> dataTriangles(VelkSurfaceTinImp& tin, bool visibleOnly)
{
    std::vector<std::uint32_t> out;
    for (std::uint32_t tri = 0; tri < tin.records().triangleCount(); ++tri)
        if (tin.isInNetwork(tri) && !tin.triangleHasRangePoint(tri) && !(visibleOnly && tin.getDeletedFlag(tri)))
            out.push_back(tri);
    return out;
}

// The source triangles wholly inside the polygon, by the independent intersection area.
std::set<VelkTriangleKey> wholeTrianglesInside(VelkSurfaceTinImp& tin, const KoArray<KoGePoint3d>& polygon)
{
    std::set<VelkTriangleKey> inside;
    for (const std::uint32_t tri : dataTriangles(tin, false)) {
        KoGePoint3d c[3];
        tin.getPoints(tri, c);
        const double area = triangleArea(tin, tri);
        // The intersection area is a rounded sum, so a triangle counts as whole when at most a
        // billionth of its area is missing. The bound scales with the triangle, so small ones are
        // judged as strictly as large ones.
        if (velktest::triangleIntersectionArea(c[0], c[1], c[2], polygon) >= area * (1.0 - 1e-9))
            inside.insert(triangleKey(tin, tri));
    }
    return inside;
}

// Turns record indices into keys, which can be compared across a clip when the indices cannot.
std::set<VelkTriangleKey> keysOf(VelkSurfaceTinImp& tin, const std::vector<std::uint32_t>& tris)
{
    std::set<VelkTriangleKey> keys;
    for (const std::uint32_t tri : tris) keys.insert(triangleKey(tin, tri));
    return keys;
}

TEST(TinClip, WithBoundaryTheVisibleAreaIsTheSourceInsideThePolygon)
{
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        // The same seed builds two equal TINs: one is clipped in place, the other stays whole to
        // supply the expected area and elevations.
        auto source = buildDelaunayTin(squareTerrainPoints(400, seed));
        auto tin = buildDelaunayTin(squareTerrainPoints(400, seed));
        const KoArray<KoGePoint3d> polygon = velktest::makeStarPolygon(rng, 9 + static_cast<int>(seed), {50.3, 49.7, 0}, 40);
        double expected = 0.0;
        for (const std::uint32_t tri : dataTriangles(*source, true)) {
            KoGePoint3d c[3];
            source->getPoints(tri, c);
            expected += velktest::triangleIntersectionArea(c[0], c[1], c[2], polygon);
        }
        ASSERT_EQ(tin->clipSurface(polygon, true), VelkSurfaceStatus::kOk);
        ASSERT_TRUE(tin->validate(nullptr));
        double area = 0.0;
        tin->getArea(&area, nullptr, nullptr, nullptr);
        // The visible area must equal the summed overlap of the visible source triangles with the
        // polygon, to a relative 1e-9.
        EXPECT_NEAR(area, expected, 1e-9 * expected);
        std::uniform_real_distribution<double> at(0.0, 100.0);
        for (int k = 0; k < 200; ++k) {
            const double x = at(rng), y = at(rng);
            // Rounding can put a sample this close to the border on either side, so it proves
            // nothing.
            if (velktest::distanceToBorder(x, y, polygon) < 1e-3) continue;
            double z = 0.0, want = 0.0;
            const bool inside = velktest::windingNumber(x, y, polygon) != 0;
            const VelkSurfaceStatus::Status found = tin->findElevationAtXY(x, y, &z, false);
            // Outside the polygon the lookup must fail, since only visible ground is left inside.
            if (!inside) {
                EXPECT_NE(found, VelkSurfaceStatus::kOk) << x << " " << y;
                continue;
            }
            ASSERT_EQ(found, VelkSurfaceStatus::kOk) << x << " " << y;
            // Cut triangles must stay on the planes of the triangles they came from, so the
            // elevation matches the source and not merely the position.
            ASSERT_EQ(source->findElevationAtXY(x, y, &want, false), VelkSurfaceStatus::kOk);
            EXPECT_NEAR(z, want, 1e-9) << x << " " << y;
        }
    }
}

TEST(TinClip, WithoutBoundaryKeepsTheTrianglesWhollyInsideOrFailsUnchanged)
{
    int clipped = 0, failed = 0;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        auto tin = buildDelaunayTin(squareTerrainPoints(300, seed));
        // The hidden box lies near the middle of the polygon, so some expected triangles are
        // hidden and the clip has to keep them hidden.
        hideTrianglesInBox(*tin, 40.0, 40.0, 45.0, 45.0);
        const KoArray<KoGePoint3d> polygon = velktest::makeStarPolygon(rng, 14, {50.3, 49.7, 0}, 40);
        // Worked out before the clip, because this test has no second TIN to read the original
        // triangles from.
        const std::set<VelkTriangleKey> expected = wholeTrianglesInside(*tin, polygon);
        std::set<VelkTriangleKey> expectedVisible;
        for (const std::uint32_t tri : dataTriangles(*tin, true))
            if (expected.count(triangleKey(*tin, tri))) expectedVisible.insert(triangleKey(*tin, tri));
        const std::vector<unsigned char> before = tinStreamBytes(*tin);
        const VelkSurfaceStatus::Status status = tin->clipSurface(polygon, false);
        if (status == VelkSurfaceStatus::kFailed) {
            // Pieces joined only at a vertex: the exterior cannot close them.
            ++failed;
            // A failed clip must leave no trace: the stream has to equal the one taken before the
            // call.
            EXPECT_EQ(tinStreamBytes(*tin), before);
            continue;
        }
        ASSERT_EQ(status, VelkSurfaceStatus::kOk);
        ++clipped;
        ASSERT_TRUE(tin->validate(nullptr));
        // The exterior fill may add hidden triangles in the pockets; every source triangle stays.
        const std::set<VelkTriangleKey> all = keysOf(*tin, dataTriangles(*tin, false));
        for (const VelkTriangleKey& key : expected) EXPECT_TRUE(all.count(key));
        // Equality, unlike the loop above, also catches triangles that become visible without
        // lying wholly inside.
        EXPECT_EQ(keysOf(*tin, dataTriangles(*tin, true)), expectedVisible);
    }
    // Without this the test would pass even if every seed took the failure branch.
    EXPECT_GT(clipped, 0);
}

TEST(TinClip, EdgeCasesOfThePolygon)
{
    auto tin = buildDelaunayTin(squareTerrainPoints(100, 3));
    // One snapshot serves the first two cases because both must leave the TIN as it was. The case
    // that empties it has to come after them.
    const std::vector<unsigned char> before = tinStreamBytes(*tin);
    // Around every point, range points included: nothing to cut.
    EXPECT_EQ(tin->clipSurface(velktest::makePolygon({{-500, -500, 0}, {600, -500, 0}, {600, 600, 0}, {-500, 600, 0}}), true),
              VelkSurfaceStatus::kOk);
    EXPECT_EQ(tinStreamBytes(*tin), before);
    // Crossing itself.
    EXPECT_EQ(tin->clipSurface(velktest::makePolygon({{10, 10, 0}, {90, 90, 0}, {90, 10, 0}, {10, 90, 0}}), false),
              VelkSurfaceStatus::kInvalidBoundary);
    EXPECT_EQ(tinStreamBytes(*tin), before);
    // Holding no whole triangle: the TIN is emptied.
    const std::uint32_t tri = findVisibleTriangleBruteForce(*tin, 50.0, 50.0);
    // A triangle 0.002 wide round the centroid of a visible triangle lies within it or cuts it, so
    // no whole triangle can fit inside the polygon.
    const KoGePoint3d centroid = tin->getCentroid(tri);
    const double r = 1e-3;
    EXPECT_EQ(tin->clipSurface(velktest::makePolygon({{centroid.x - r, centroid.y - r, 0},
                                                      {centroid.x + r, centroid.y - r, 0},
                                                      {centroid.x, centroid.y + r, 0}}),
                               false),
              VelkSurfaceStatus::kOk);
    EXPECT_EQ(tin->getNumberOfTriangles(), 0u);
    // Relies on the clip above having emptied the TIN: an otherwise usable polygon now reports
    // that there is nothing to clip.
    EXPECT_EQ(tin->clipSurface(velktest::makePolygon({{10, 10, 0}, {90, 10, 0}, {50, 90, 0}}), false),
              VelkSurfaceStatus::kNoTriangles);
}

TEST(TinClip, RefusesATinWithoutRangePoints)
{
    // The polygon walk finds nothing outside a range box: the TIN must not be emptied under kOk.
    LatticeSet set{4, std::vector<bool>(32, true), nullptr};
    buildLatticeSet(set);
    const std::vector<unsigned char> before = tinStreamBytes(*set.tin);
    EXPECT_EQ(set.tin->clipSurface(velktest::makePolygon({{0.5, 0.5, 0}, {3.5, 0.5, 0}, {3.5, 3.5, 0}, {0.5, 3.5, 0}}),
                                   false),
              VelkSurfaceStatus::kNoRangePoints);
    // The status alone would not show whether something was cut before the refusal.
    EXPECT_EQ(tinStreamBytes(*set.tin), before);
}

} // namespace
