/*
 * Checks copyTin against a selection made independently, by the area each source triangle shares
 * with the polygon. Triangles are matched by key and carry their hidden state along, since a copy
 * has to keep both. The copy may hold extra hidden triangles, but a visible one has to come from
 * the source. Further cases cover the hull and boundary options, a cavity that must be refilled,
 * selections that give no copy, and an elevation that is not a number. The source's stream is
 * compared before and after to show that copying only reads.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "support/VelkGeometryOracles.h"
#include "support/VelkTinBuiltFixtures.h"
#include "support/VelkTinFixtures.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

// Data triangles of the network by key, with their hidden state.
std::map<VelkTriangleKey, bool> dataTriangles(VelkSurfaceTinImp& tin)
{
    // The mapped value is true for a hidden triangle and false for a visible one.
    std::map<VelkTriangleKey, bool> out;
    for (std::uint32_t tri = 0; tri < tin.records().triangleCount(); ++tri)
        if (tin.isInNetwork(tri) && !tin.triangleHasRangePoint(tri)) out[triangleKey(tin, tri)] = tin.getDeletedFlag(tri);
    return out;
}

// The source triangles that share area with the polygon, by the independent intersection.
std::map<VelkTriangleKey, bool> trianglesInOrOn(VelkSurfaceTinImp& tin, const KoArray<KoGePoint3d>& polygon)
{
    std::map<VelkTriangleKey, bool> out;
    for (std::uint32_t tri = 0; tri < tin.records().triangleCount(); ++tri) {
        if (!tin.isInNetwork(tri) || tin.triangleHasRangePoint(tri)) continue;
        KoGePoint3d c[3];
        tin.getPoints(tri, c);
        // A triangle that merely touches the polygon shares no area, but rounding may leave a tiny
        // remainder. The threshold keeps such triangles out of the selection.
        if (velktest::triangleIntersectionArea(c[0], c[1], c[2], polygon) > 1e-12)
            out[triangleKey(tin, tri)] = tin.getDeletedFlag(tri);
    }
    return out;
}

// Every triangle of want is in the copy with its hidden state; every visible copy is a source triangle.
void expectCopyHolds(VelkSurfaceTinImp& copy, const std::map<VelkTriangleKey, bool>& want,
                     const std::map<VelkTriangleKey, bool>& source)
{
    const std::map<VelkTriangleKey, bool> got = dataTriangles(copy);
    for (const auto& [key, hidden] : want) {
        const auto it = got.find(key);
        // Has to be fatal, as the next line dereferences the iterator. It leaves only this helper,
        // and the calling test goes on.
        ASSERT_NE(it, got.end());
        EXPECT_EQ(it->second, hidden);
    }
    // Additional hidden triangles are accepted, because they may fill the space between the copied
    // part and the range. A visible triangle unknown to the source would be invented ground.
    for (const auto& [key, hidden] : got)
        EXPECT_TRUE(hidden || source.count(key));
}

TEST(TinCopy, CopiesTheTrianglesInOrOnThePolygonAndLeavesTheSource)
{
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        auto tin = buildDelaunayTin(squareTerrainPoints(300, seed));
        // The box surrounds the middle of the polygon, so hidden triangles are part of the
        // selection and their flags must be copied.
        hideTrianglesInBox(*tin, 45.0, 45.0, 52.0, 52.0);
        const KoArray<KoGePoint3d> polygon = velktest::makeStarPolygon(rng, 12, {50.3, 49.7, 0}, 30);
        const std::vector<unsigned char> before = tinStreamBytes(*tin);
        const std::unique_ptr<VelkSurfaceTinImp> copy = tin->copyTin(polygon, false, false);
        // Checked before the copy is looked at, so a changed source is reported even when no copy
        // comes back.
        EXPECT_EQ(tinStreamBytes(*tin), before);
        ASSERT_TRUE(copy);
        ASSERT_TRUE(copy->validate(nullptr));
        expectCopyHolds(*copy, trianglesInOrOn(*tin, polygon), dataTriangles(*tin));
    }
}

TEST(TinCopy, WithTheHullCopiesEverythingInTheHull)
{
    auto tin = buildDelaunayTin(squareTerrainPoints(300, 4));
    // A square with a deep notch: its hull is the square.
    const KoArray<KoGePoint3d> notched =
        velktest::makePolygon({{20.5, 20.5, 0}, {80.5, 20.5, 0}, {80.5, 80.5, 0}, {50.5, 30.5, 0}, {20.5, 80.5, 0}});
    const KoArray<KoGePoint3d> hull =
        velktest::makePolygon({{20.5, 20.5, 0}, {80.5, 20.5, 0}, {80.5, 80.5, 0}, {20.5, 80.5, 0}});
    const std::unique_ptr<VelkSurfaceTinImp> copy = tin->copyTin(notched, true, false);
    ASSERT_TRUE(copy);
    ASSERT_TRUE(copy->validate(nullptr));
    // The notch corner (50.5, 30.5) lies inside the square and drops out of the hull. Triangles
    // lying only in the notch would be missing if the polygon itself were used.
    expectCopyHolds(*copy, trianglesInOrOn(*tin, hull), dataTriangles(*tin));
}

TEST(TinCopy, WithTheBoundaryHidesWhatLiesOutsideThePolygon)
{
    std::mt19937 rng(9);
    auto tin = buildDelaunayTin(squareTerrainPoints(300, 9));
    const KoArray<KoGePoint3d> polygon = velktest::makeStarPolygon(rng, 10, {50.3, 49.7, 0}, 35);
    const std::unique_ptr<VelkSurfaceTinImp> copy = tin->copyTin(polygon, false, true);
    ASSERT_TRUE(copy);
    ASSERT_TRUE(copy->validate(nullptr));
    int visible = 0;
    for (std::uint32_t tri = 0; tri < copy->records().triangleCount(); ++tri) {
        if (!copy->isInNetwork(tri) || copy->triangleHasRangePoint(tri)) continue;
        const KoGePoint3d c = copy->getCentroid(tri);
        // The centroid can speak for a whole triangle only because the boundary is worked into the
        // copy, so that no triangle should straddle the polygon.
        const bool inside = velktest::windingNumber(c.x, c.y, polygon) != 0;
        const double distance = velktest::distanceToBorder(c.x, c.y, polygon);
        // A centroid almost on the border, as in a sliver, could fall on either side through
        // rounding.
        if (distance < 1e-3) continue;
        EXPECT_EQ(copy->getDeletedFlag(tri), !inside) << c.x << " " << c.y;
        visible += inside ? 1 : 0;
    }
    // Guards against a copy with nothing visible, which would satisfy the loop without testing the
    // inside.
    EXPECT_GT(visible, 0);
}

TEST(TinCopy, RefillsAHoleThePolygonLeavesFromTheSource)
{
    // Posts at 0, 10, ... 100 on both axes give 121 points and 100 square cells of two triangles
    // each.
    std::vector<double> posts;
    for (int k = 0; k <= 10; ++k) posts.push_back(10.0 * k);
    auto tin = buildDelaunayTin(rectilinearPoints(posts, posts, [](double x, double y) { return 0.1 * x + 0.2 * y; }));
    // The square [5, 95] without the cavity [31, 69], reached from below by a slit: the cells inside
    // the cavity meet no part of the polygon, but the cells around them all do.
    const KoArray<KoGePoint3d> polygon = velktest::makePolygon(
        {{5, 5, 0}, {49.5, 5, 0}, {49.5, 31, 0}, {31, 31, 0}, {31, 69, 0}, {69, 69, 0}, {69, 31, 0}, {50.5, 31, 0},
         {50.5, 5, 0}, {95, 5, 0}, {95, 95, 0}, {5, 95, 0}});
    // Makes sure the case is real: the four cells between 40 and 60 lie wholly in the cavity, so
    // their eight triangles are not selected by the polygon and must come from the refill.
    ASSERT_LT(trianglesInOrOn(*tin, polygon).size(), dataTriangles(*tin).size());
    const std::unique_ptr<VelkSurfaceTinImp> copy = tin->copyTin(polygon, false, false);
    ASSERT_TRUE(copy);
    ASSERT_TRUE(copy->validate(nullptr));
    std::map<VelkTriangleKey, bool> visible;
    // Only visible triangles are compared, as the copy may add hidden ones outside the selection.
    for (const auto& [key, hidden] : dataTriangles(*copy))
        if (!hidden) visible[key] = hidden;
    // Everything the outer square meets, the cavity's cells included.
    EXPECT_EQ(visible, trianglesInOrOn(*tin, velktest::makePolygon({{5, 5, 0}, {95, 5, 0}, {95, 95, 0}, {5, 95, 0}})));
}

TEST(TinCopy, GivesNullWithoutACopyableSelection)
{
    auto tin = buildDelaunayTin(squareTerrainPoints(100, 2));
    const std::vector<unsigned char> before = tinStreamBytes(*tin);
    struct NullCase {
        const char* name;
        KoArray<KoGePoint3d> polygon;
        bool hull;
    };
    // The first polygon has two sides that cross at (50, 50). The second has all its points on the
    // line y = x, so its hull encloses nothing. The third starts at 300, beyond data that ends at
    // 100.
    const NullCase cases[] = {
        {"crossing itself", velktest::makePolygon({{10, 10, 0}, {90, 90, 0}, {90, 10, 0}, {10, 90, 0}}), false},
        {"a hull without area", velktest::makePolygon({{10, 10, 0}, {20, 20, 0}, {30, 30, 0}}), true},
        {"beyond the surface", velktest::makePolygon({{300, 300, 0}, {310, 300, 0}, {305, 310, 0}}), false},
    };
    for (const NullCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(tin->copyTin(c.polygon, c.hull, false));
        EXPECT_EQ(tinStreamBytes(*tin), before);
    }
}

TEST(TinCopy, AnElevationThatIsNotANumberBecomesZero)
{
    auto tin = buildDelaunayTin(squareTerrainPoints(100, 6));
    std::uint32_t point = kNoIndex;
    // The wide tolerance accepts whichever vertex is found near the middle, since the exact
    // positions depend on the seed.
    ASSERT_EQ(tin->findPointAtXY(50.0, 50.0, &point, 100.0), VelkSurfaceStatus::kOk);
    const KoGePoint3d at = tin->getPoint3d(point);
    // Written straight into the record, past the checks an insertion might make. Only z is spoilt,
    // so the point can still be found by its position.
    tin->pointRecord(point)->m_z = std::numeric_limits<double>::quiet_NaN();
    const std::unique_ptr<VelkSurfaceTinImp> copy = tin->copyTin(
        velktest::makePolygon({{at.x - 5, at.y - 5, 0}, {at.x + 5, at.y - 5, 0}, {at.x + 5, at.y + 5, 0}, {at.x - 5, at.y + 5, 0}}),
        false, false);
    ASSERT_TRUE(copy);
    std::uint32_t copied = kNoIndex;
    // The copy has its own point indices, so the vertex is looked up again by position.
    ASSERT_EQ(copy->findPointAtXY(at.x, at.y, &copied, 1e-9), VelkSurfaceStatus::kOk);
    EXPECT_EQ(copy->getPoint3d(copied).z, 0.0);
}

} // namespace
