/*
 * Checks how the volume between a triangle and a level datum splits into parts above and below it,
 * and how signed plan areas add up. Expected numbers come from hand-worked cases or from the prism
 * oracles in velktest. The datum is set before any triangle is measured, since the volumes are
 * taken against it. triangleVolumes returns one triangle's numbers, while addTriangle adds them to
 * the totals in sums(). With a boundary, just the part of a triangle inside it counts, and
 * addClippedPiece turns a polygon into such additions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "analysis/VelkVolumeAccumulator.h"
#include "platform/math/VelkClipTriangleToPolygons.h"
#include "support/VelkGeometryOracles.h"

namespace {

// The caller states the size of the numbers compared: a scale of 1.0 allows an error of 1e-9, a
// scale of 200 allows 2e-7. Dividing by the expected value instead would break down on the rows
// that expect zero.
void expectRelativelyNear(double got, double want, double scale, const char* what)
{
    EXPECT_NEAR(got, want, 1e-9 * scale) << what;
}

// The unit right triangle (0, 0), (1, 0), (0, 1) (plan area 1/2) with the given elevations; the
// expected numbers are worked by hand from the wedge at the lone vertex.
struct TriangleCase {
    const char* name;
    double z1, z2, z3, datum;
    double net, below, above;
};
// Where the datum cuts a triangle, the lone vertex gives one side and net gives the other. For 0,
// 4, 1 over datum 2 the heights are -2, 2, -1, so the cuts lie 1/2 and 2/3 along the edges from
// P2. The wedge has area 1/2 * 1/3 = 1/6 and mean height 2/3, hence volume 1/9 above. Net is 1/2 *
// -1/3 = -1/6, so below is 1/9 + 1/6 = 5/18.
const TriangleCase kTriangleCases[] = {
    {"all above", 2, 3, 4, 1, 1.0, 0.0, 1.0},
    {"all below", -1, -2, -3, 0, -1.0, 1.0, 0.0},
    {"one vertex on the datum, the rest above", 0, 1, 2, 0, 0.5, 0.0, 0.5},
    {"all on the datum", 5, 5, 5, 5, 0.0, 0.0, 0.0},
    {"0, 0, 3 over datum 0: mean 1 times the area", 0, 0, 3, 0, 0.5, 0.0, 0.5},
    {"0, 0, 3 over datum 1: 8A/27 each side", 0, 0, 3, 1, 0.0, 4.0 / 27.0, 4.0 / 27.0},
    {"P1-P2 and P2-P3 cross: apex P2", 0, 4, 1, 2, -1.0 / 6.0, 5.0 / 18.0, 1.0 / 9.0},
    {"P1-P2 crosses, P2-P3 not: apex P1", 3, 0, 1, 2, -1.0 / 3.0, 13.0 / 36.0, 1.0 / 36.0},
    {"P2-P3 crosses, P1 beside P2: apex P3", 1, 0, 5, 2, 0.0, 9.0 / 40.0, 9.0 / 40.0},
    {"P2-P3 crosses, P1 on the datum: apex P2", 2, 0, 5, 2, 1.0 / 6.0, 2.0 / 15.0, 3.0 / 10.0},
    {"only P1-P3 crosses, P2 on the datum: apex P3", 0, 2, 5, 2, 1.0 / 6.0, 2.0 / 15.0, 3.0 / 10.0},
};

TEST(VolumeAccumulator, TriangleVolumesMatchTheWedgeAtEachSplitApex)
{
    // Also far from the origin and high above it, where the coordinates carry large offsets.
    const KoGeVector3d offsets[] = {{0.0, 0.0, 0.0}, {500000.0, 4000000.0, 250.0}};
    for (const KoGeVector3d& off : offsets)
        for (const TriangleCase& c : kTriangleCases) {
            SCOPED_TRACE(c.name);
            auto acc = VelkVolumeAccumulator::create();
            // The datum is raised with the elevations, so heights over it, and with them the
            // expected volumes, are the same for both offsets.
            acc->setDatum(c.datum + off.z);
            const KoGePoint3d p1 = KoGePoint3d(0, 0, c.z1) + off, p2 = KoGePoint3d(1, 0, c.z2) + off,
                              p3 = KoGePoint3d(0, 1, c.z3) + off;
            const VelkVolumeSums ccw = acc->triangleVolumes(p1, p2, p3);
            expectRelativelyNear(ccw.net, c.net, 1.0, "net");
            expectRelativelyNear(ccw.below, c.below, 1.0, "below");
            expectRelativelyNear(ccw.above, c.above, 1.0, "above");
            // Corners and offsets are whole numbers that a double holds exactly, so the area is
            // compared without a tolerance.
            EXPECT_EQ(ccw.planArea, 0.5);
            // The same triangle clockwise gives every number negated.
            const VelkVolumeSums cw = acc->triangleVolumes(p1, p3, p2);
            expectRelativelyNear(cw.net, -c.net, 1.0, "clockwise net");
            expectRelativelyNear(cw.below, -c.below, 1.0, "clockwise below");
            expectRelativelyNear(cw.above, -c.above, 1.0, "clockwise above");
            EXPECT_EQ(cw.planArea, -0.5);
            acc->addTriangle(p1, p2, p3);
            EXPECT_EQ(acc->sums().above, ccw.above);
        }
}

TEST(VolumeAccumulator, RandomTrianglesMatchTheIntegralOfTheHeight)
{
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> u(-10.0, 10.0);
    std::uniform_int_distribution<int> level(-3, 3);
    auto acc = VelkVolumeAccumulator::create();
    for (int k = 0; k < 2000; ++k) {
        // Integer elevations and datum often put vertices exactly on the datum.
        const KoGePoint3d a(u(rng), u(rng), level(rng)), b(u(rng), u(rng), level(rng)), c(u(rng), u(rng), u(rng));
        // Odd rounds take a whole datum from -3 to 3, the same levels a and b draw from; even
        // rounds take a fractional one within 10/3 of zero.
        const double datum = k % 2 ? level(rng) : u(rng) / 3.0;
        acc->setDatum(datum);
        const VelkVolumeSums got = acc->triangleVolumes(a, b, c);
        const velktest::PrismVolumes want = velktest::prismVolumes(a, b, c, datum);
        // No height over the datum exceeds 10 + 10/3, so 20 times the area bounds the volumes. The
        // added 1e-3 keeps the tolerance above zero for slivers with almost no area.
        const double scale = std::fabs(want.planArea) * 20.0 + 1e-3;
        ASSERT_NEAR(got.above, want.above, 1e-9 * scale) << k;
        ASSERT_NEAR(got.below, want.below, 1e-9 * scale) << k;
        ASSERT_NEAR(got.planArea, want.planArea, 1e-12 * scale) << k;
        ASSERT_NEAR(got.above - got.below, got.net, 1e-13 * scale) << k;
    }
}

TEST(VolumeAccumulator, ClippedPiecesAreFannedFromTheirFirstPoint)
{
    // The deduced return type is a value, so the sums are copied out before fresh is destroyed.
    // EXPECT is used since ASSERT would need a lambda that returns nothing.
    const auto sumsOf = [&](std::vector<KoGePoint3d> points) {
        auto piece = velktest::makePolygon(points);
        auto fresh = VelkVolumeAccumulator::create();
        EXPECT_TRUE(VelkVolumeAccumulator::addClippedPiece(piece, fresh.get()));
        return fresh->sums();
    };
    // A unit square rising along x: volume 1/2 and area 1, open or closed.
    const std::vector<KoGePoint3d> open = {{0, 0, 0}, {1, 0, 1}, {1, 1, 1}, {0, 1, 0}};
    // Fanned from the first point, the open ring gives triangles of mean height 2/3 and 1/3, each
    // of area 1/2: 1/3 + 1/6 = 1/2 over the starting datum of 0. Repeating the first point can
    // only add a triangle without area.
    std::vector<KoGePoint3d> closed = open;
    closed.push_back(open[0]);
    for (const auto& ring : {open, closed}) {
        const VelkVolumeSums s = sumsOf(ring);
        EXPECT_DOUBLE_EQ(s.net, 0.5);
        EXPECT_DOUBLE_EQ(s.above, 0.5);
        EXPECT_DOUBLE_EQ(s.planArea, 1.0);
    }
    // A closed pair and a single point add nothing.
    EXPECT_EQ(sumsOf({{0, 0, 1}, {1, 0, 1}, {0, 0, 1}}).planArea, 0.0);
    EXPECT_EQ(sumsOf({{0, 0, 1}}).planArea, 0.0);
    EXPECT_EQ(sumsOf({}).planArea, 0.0);
}

TEST(VolumeAccumulator, ClippedTrianglesMatchTheBruteForceOverTheBoundary)
{
    std::mt19937 rng(5);
    const KoArray<KoGePoint3d> star = velktest::makeStarPolygon(rng, 40, {50, 50, 0}, 45);
    std::uniform_real_distribution<double> u(0.0, 100.0), z(-5.0, 5.0);
    auto acc = VelkVolumeAccumulator::createClipped(star);
    ASSERT_NE(acc->clipper(), nullptr);
    ASSERT_TRUE(acc->clipper()->isValid());
    acc->setDatum(0.5);
    velktest::PrismVolumes want;
    for (int k = 0; k < 300; ++k) {
        const KoGePoint3d a(u(rng), u(rng), z(rng));
        // The edges reach at most 20 units, so triangles are small against the 100 by 100 field
        // they start in. Either winding can occur, so the totals may mix positive and negative
        // amounts, which the oracle must sign the same way.
        const KoGePoint3d b = a + KoGeVector3d(u(rng) / 5.0, u(rng) / 10.0, z(rng));
        const KoGePoint3d c = a + KoGeVector3d(u(rng) / 10.0, u(rng) / 5.0, z(rng));
        acc->addTriangle(a, b, c);
        const velktest::PrismVolumes one = velktest::clippedPrismVolumes(a, b, c, star, 0.5);
        want.above += one.above;
        want.below += one.below;
        want.planArea += one.planArea;
    }
    const VelkVolumeSums& got = acc->sums();
    const double scale = std::fabs(want.planArea) * 10.0;
    EXPECT_NEAR(got.above, want.above, 1e-9 * scale);
    EXPECT_NEAR(got.below, want.below, 1e-9 * scale);
    EXPECT_NEAR(got.planArea, want.planArea, 1e-9 * scale);
    EXPECT_NEAR(got.net, got.above - got.below, 1e-12 * scale);
}

TEST(VolumeAccumulator, EmptyAndInvalidBoundaries)
{
    const KoGePoint3d a(0, 0, 1), b(4, 0, 1), c(0, 4, 1);
    // No boundary means no clipping, shown by a null clipper: the full area 4 * 4 / 2 = 8 at
    // height 1 over datum 0 counts as volume 8.
    auto whole = VelkVolumeAccumulator::createClipped(KoArray<KoGePoint3d>());
    EXPECT_EQ(whole->clipper(), nullptr);
    whole->addTriangle(a, b, c);
    EXPECT_EQ(whole->sums().above, 8.0);

    const KoArray<KoGePoint3d> invalid[] = {
        velktest::makePolygon({{0, 0, 0}, {1, 1, 0}}),
        velktest::makePolygon({{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}}), // crosses itself
        velktest::makePolygon({{0, 0, 0}, {NAN, 1, 0}, {1, 1, 0}}),
    };
    // A boundary that was given but cannot be used must not be taken for no boundary. The clipper
    // exists and reports itself invalid, and triangles then add nothing instead of counting whole.
    for (const auto& boundary : invalid) {
        auto acc = VelkVolumeAccumulator::createClipped(boundary);
        ASSERT_NE(acc->clipper(), nullptr);
        EXPECT_FALSE(acc->clipper()->isValid());
        acc->addTriangle(a, b, c);
        EXPECT_EQ(acc->sums().planArea, 0.0);
    }
}

} // namespace
