/*
 * Checks banded contouring of a TIN by plan area. The surface is the plane z = x over [0, 10]^2,
 * so a band between two levels is a vertical strip whose area can be worked out by hand. The
 * enumeration hands its polygons to BandAreas::add, which sums area per band in the sink passed
 * through the user pointer, and its return value decides whether the enumeration goes on. The
 * tests compare those sums for the whole surface and for either side of a square, then check an
 * early stop.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "support/VelkTinBuiltFixtures.h"

namespace {

using Bands = std::vector<std::pair<double, double>>;

// Plan area per band index, and how many pieces arrived; false once `stopAfter` pieces have.
struct BandAreas {
    std::vector<double> area = std::vector<double>(3, 0.0);
    int pieces = 0;
    // Pieces are counted from 1, so -1 is never reached and the sink accepts all of them.
    int stopAfter = -1;
    static bool add(const KoArray<KoGePoint3d>& polygon, void* user, int band)
    {
        auto& s = *static_cast<BandAreas*>(user);
        // Shoelace sum, twice the signed area; the modulo closes the ring and fabs at the end
        // makes the winding irrelevant.
        double twice = 0.0;
        for (int k = 0; k < polygon.length(); ++k) {
            const KoGePoint3d &p = polygon[k], &q = polygon[(k + 1) % polygon.length()];
            twice += p.x * q.y - q.x * p.y;
        }
        // at() throws on a band index outside 0 to 2 instead of writing past the vector.
        s.area.at(static_cast<std::size_t>(band)) += std::fabs(twice) / 2.0;
        return ++s.pieces != s.stopAfter;
    }
};

// z = x on the unit lattice of [0, 10]^2: the band between two levels covers 10 x their difference.
std::unique_ptr<VelkTinHandleProbe> makePlaneTin()
{
    std::vector<double> steps;
    for (int k = 0; k <= 10; ++k) steps.push_back(k);
    return buildTinHandle(rectilinearPoints(steps, steps, [](double x, double) { return x; }));
}

const Bands kBands = {{0.0, 2.5}, {2.5, 5.0}, {5.0, 10.0}};

TEST(TinBands, EachBandCoversTheAnalyticAreaBetweenItsLevels)
{
    auto tin = makePlaneTin();
    Bands bands = kBands;
    BandAreas whole;
    ASSERT_TRUE(tin->enumContourBands(BandAreas::add, &whole, bands, false));
    BandAreas split;
    ASSERT_TRUE(tin->enumContourBands(BandAreas::add, &split, bands, true));
    for (const BandAreas* sink : {&whole, &split}) {
        EXPECT_NEAR(sink->area[0], 25.0, 1e-9);
        EXPECT_NEAR(sink->area[1], 25.0, 1e-9);
        EXPECT_NEAR(sink->area[2], 50.0, 1e-9);
    }
}

// The square [2, 8]^2 runs along lattice lines, so whole triangles fall on either side of it.
TEST(TinBands, ThePolygonFormBandsTheTrianglesOfOneSide)
{
    auto tin = makePlaneTin();
    KoArray<KoGePoint3d> square;
    for (const auto& [x, y] : {std::pair{2.0, 2.0}, {8.0, 2.0}, {8.0, 8.0}, {2.0, 8.0}}) square.append({x, y, 0.0});
    Bands bands = kBands;
    BandAreas inside;
    ASSERT_TRUE(tin->enumContourBandsPolygon(square, BandAreas::add, &inside, nullptr, nullptr, bands, false));
    // Band 0 ends at x = 2.5 and the square starts at x = 2, so a strip 0.5 wide and 6 high
    // remains.
    EXPECT_NEAR(inside.area[0], 0.5 * 6, 1e-9);
    EXPECT_NEAR(inside.area[1], 2.5 * 6, 1e-9);
    EXPECT_NEAR(inside.area[2], 3.0 * 6, 1e-9);
    BandAreas unused, outside;
    ASSERT_TRUE(tin->enumContourBandsPolygon(square, BandAreas::add, &unused, BandAreas::add, &outside, bands, false));
    // With a second callback given, the pieces outside the square go there and the first callback
    // gets none.
    EXPECT_EQ(unused.pieces, 0);
    // The outside areas are the full bands less the inside ones: 0.5 * 6 = 3, 2.5 * 6 = 15 and 3 *
    // 6 = 18.
    EXPECT_NEAR(outside.area[0], 25.0 - 3, 1e-9);
    EXPECT_NEAR(outside.area[1], 25.0 - 15, 1e-9);
    EXPECT_NEAR(outside.area[2], 50.0 - 18, 1e-9);
}

TEST(TinBands, AFalseStopsAtOnce)
{
    auto tin = makePlaneTin();
    KoArray<KoGePoint3d> square;
    for (const auto& [x, y] : {std::pair{2.0, 2.0}, {8.0, 2.0}, {8.0, 8.0}, {2.0, 8.0}}) square.append({x, y, 0.0});
    Bands bands = kBands;
    BandAreas whole, inside;
    // The first piece already returns false, so a second piece in either sink would mean the stop
    // was ignored.
    whole.stopAfter = inside.stopAfter = 1;
    EXPECT_FALSE(tin->enumContourBands(BandAreas::add, &whole, bands, false));
    EXPECT_FALSE(tin->enumContourBandsPolygon(square, BandAreas::add, &inside, nullptr, nullptr, bands, false));
    EXPECT_EQ(whole.pieces, 1);
    EXPECT_EQ(inside.pieces, 1);
}

} // namespace
