/*
 * Checks which triangles a boundary polygon hides or shows, for each boundary type, with and
 * without inserting its edges into the network. The tests build a TIN, often hide some triangles,
 * record the state, call addBoundary and compare each triangle with a rule written out separately
 * in expectedHidden. The side of a triangle comes from brute-force geometry rather than from the
 * TIN's own search. The recorded state must be taken after the hiding and before the boundary.
 * Random input uses fixed seeds, so a failure can be repeated.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/math/VelkGeUtils.h"
#include "support/VelkGeometryOracles.h"
#include "support/VelkPolygonSideOracle.h"
#include "support/VelkTinBuiltFixtures.h"
#include "support/VelkTinFixtures.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

using velktest::PolygonSide;
using Type = VelkSurface::VelkSurfaceBoundaryType;

// The result is a snapshot indexed by triangle record, and later changes to the TIN do not reach
// it. It also covers records outside the network, which callers skip with isInNetwork.
std::vector<bool> hiddenStates(VelkSurfaceTinImp& tin)
{
    std::vector<bool> hidden(tin.records().triangleCount());
    for (std::uint32_t tri = 0; tri < hidden.size(); ++tri) hidden[tri] = tin.getDeletedFlag(tri);
    return hidden;
}

// Hides about a third of the data triangles, so that kept and changed states can be told apart.
void hideSomeTriangles(VelkSurfaceTinImp& tin, unsigned seed)
{
    // The draw happens only for data triangles in the network, since the condition is tested
    // first. The flag is written either way, so a triangle for which the draw says no is made
    // visible even if it was hidden before.
    std::mt19937 rng(seed);
    std::bernoulli_distribution hide(0.3);
    for (std::uint32_t tri = 0; tri < tin.records().triangleCount(); ++tri)
        if (tin.isInNetwork(tri) && !tin.triangleHasRangePoint(tri)) tin.setDeletedFlag(tri, hide(rng));
}

// What a boundary must leave, by the brute-force side of each triangle: inside triangles change by
// type, crossed ones keep their state, and type 4 hides everything else. retained: the centroid lies
// in a retained border (types 1 and 4).
bool expectedHidden(Type type, PolygonSide side, bool wasHidden, bool rangeTriangle, bool retained)
{
    // Crossed, outside and ambiguous sides all count as not inside from here on.
    const bool inside = side == PolygonSide::kInside;
    switch (type) {
    case VelkSurface::kHideInside:
        // Range triangles get no exemption when hiding, unlike in the cases that show triangles.
        return inside || wasHidden;
    case VelkSurface::kHideAllShowInside:
        // The earlier state plays no part. A visible triangle that the polygon crosses ends
        // hidden, and so does a range triangle inside it.
        return !(inside && !rangeTriangle && retained);
    case VelkSurface::kShowInside:
        // Showing never hides: a triangle that fails one of the three conditions keeps the state
        // it had.
        return (inside && !rangeTriangle && retained) ? false : wasHidden;
    // Takes kShowInsideIgnoringBorders and also values outside the enumeration, such as the 7 in
    // the case table. The retained argument is not consulted.
    default:
        return (inside && !rangeTriangle) ? false : wasHidden;
    }
}

struct BoundaryCase {
    const char* name;
    // Selects both the TIN and the polygon, so that lattice polygons are used only on lattice
    // TINs.
    bool lattice;
    Type type;
};

const BoundaryCase kBoundaryCases[] = {
    {"random, show inside", false, VelkSurface::kShowInside},
    {"random, hide inside", false, VelkSurface::kHideInside},
    {"random, show ignoring borders", false, VelkSurface::kShowInsideIgnoringBorders},
    {"random, hide all, show inside", false, VelkSurface::kHideAllShowInside},
    {"lattice, show inside", true, VelkSurface::kShowInside},
    {"lattice, hide inside", true, VelkSurface::kHideInside},
    {"lattice, hide all, show inside", true, VelkSurface::kHideAllShowInside},
    {"lattice, another value acts as 3", true, static_cast<Type>(7)},
};

// Concave star polygons, random ones at fractional positions; on the lattice at lattice points, so
// that their edges run through vertices and along edges of the network.
KoArray<KoGePoint3d> testPolygon(std::mt19937& rng, bool lattice, int round)
{
    // Rounds 0, 1 and 2 move the centre by one unit in x each time and pass 9, 11 and 13 as the
    // count, so the rounds do not repeat one shape.
    const KoGePoint3d centre = lattice ? KoGePoint3d(20.0 + round, 19.0, 0.0) : KoGePoint3d(50.37 + round, 49.81, 0.0);
    return velktest::makeStarPolygon(rng, 9 + 2 * round, centre, lattice ? 15 : 40);
}

TEST(TinBoundary, EachTypeChangesWhatTheCentroidsInsideSayAndKeepsCrossedTriangles)
{
    for (const BoundaryCase& c : kBoundaryCases) {
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(testing::Message() << c.name << ", round " << round);
            // On the lattice the points are the same in each round; there the rounds differ by the
            // hidden triangles and the polygon. The random TINs also change their points with the
            // seed.
            auto tin = c.lattice ? buildDelaunayTin(latticeTerrainPoints(41))
                                 : buildDelaunayTin(squareTerrainPoints(600, 11 + round));
            hideSomeTriangles(*tin, 5 + round);
            std::mt19937 rng(17 + round);
            KoArray<KoGePoint3d> polygon = testPolygon(rng, c.lattice, round);
            const std::vector<bool> before = hiddenStates(*tin);
            // The boundary is applied without inserting edges, so sides found beforehand can be
            // matched by triangle index afterwards.
            const auto sides = velktest::classifyTinTriangles(*tin, polygon, 1e-3);
            ASSERT_EQ(tin->addBoundary(polygon, c.type, false), VelkSurfaceStatus::kOk);
            int inside = 0, crossed = 0;
            for (std::uint32_t tri = 0; tri < before.size(); ++tri) {
                // Triangles the oracle cannot place clearly are left out, since either outcome
                // could be right for them.
                if (!tin->isInNetwork(tri) || sides[tri] == PolygonSide::kAmbiguous) continue;
                inside += sides[tri] == PolygonSide::kInside;
                crossed += sides[tri] == PolygonSide::kCrossed;
                EXPECT_EQ(tin->getDeletedFlag(tri),
                          expectedHidden(c.type, sides[tri], before[tri], tin->triangleHasRangePoint(tri), true))
                    << "triangle " << tri << " side " << static_cast<int>(sides[tri]);
            }
            // The lower limits keep the loop from passing on a polygon that hardly touches the
            // network: enough triangles must really have been inside and crossed.
            EXPECT_GT(inside, 50);
            EXPECT_GT(crossed, 30);
            EXPECT_EQ(checkTinTopology(*tin), "");
            EXPECT_TRUE(tin->validate(nullptr));
        }
    }
}

// Inserted as breaklines, the polygon's edges become TIN edges: every triangle lies on one side
// (its corners on the border or on its centroid's side), those inside change by type, and those
// outside keep the state of the triangle they were cut from.
TEST(TinBoundary, InsertedBoundariesLeaveNoTriangleCrossedAndChangeExactlyTheInsideOnes)
{
    for (const BoundaryCase& c : kBoundaryCases) {
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(testing::Message() << c.name << ", round " << round);
            auto tin = c.lattice ? buildDelaunayTin(latticeTerrainPoints(41))
                                 : buildDelaunayTin(squareTerrainPoints(600, 31 + round));
            hideSomeTriangles(*tin, 7 + round);
            std::mt19937 rng(27 + round);
            KoArray<KoGePoint3d> polygon = testPolygon(rng, c.lattice, round);
            // Inserting the edges splits and renumbers triangles, so an index no longer leads to
            // the earlier state. This copy keeps the old network, in which that state is looked up
            // by position.
            VelkSurfaceTinImp before(*tin);
            ASSERT_EQ(tin->addBoundary(polygon, c.type, true), VelkSurfaceStatus::kOk);
            EXPECT_EQ(checkTinTopology(*tin), "");
            EXPECT_TRUE(tin->validate(nullptr));
            int inside = 0, outside = 0;
            for (std::uint32_t tri = 0; tri < tin->records().triangleCount(); ++tri) {
                if (!tin->isInNetwork(tri)) continue;
                KoGePoint3d corner[3];
                tin->getPoints(tri, corner);
                const KoGePoint3d m = tin->getCentroid(tri);
                // A nonzero winding number means inside whichever way the polygon turns.
                const bool in = velktest::windingNumber(m.x, m.y, polygon) != 0;
                for (const KoGePoint3d& p : corner) {
                    // A corner on the border belongs to both sides, and its winding number could
                    // come out either way through rounding. It is therefore accepted before the
                    // side is compared with that of the centroid.
                    const bool onBorder = velktest::distanceToBorder(p.x, p.y, polygon) <= 1e-9;
                    EXPECT_TRUE(onBorder || (velktest::windingNumber(p.x, p.y, polygon) != 0) == in)
                        << "triangle " << tri << " is crossed";
                }
                const bool range = tin->triangleHasRangePoint(tri);
                std::uint32_t from = kNoIndex;
                // The centroid of a new triangle lies in the old triangle it was cut from. The
                // assertion ensures that from holds a valid index before it is used below.
                ASSERT_EQ(before.findTriangleAtXY(m.x, m.y, &from, nullptr, nullptr), VelkSurfaceStatus::kOk);
                const bool wasHidden = before.getDeletedFlag(from);
                EXPECT_EQ(tin->getDeletedFlag(tri),
                          expectedHidden(c.type, in ? PolygonSide::kInside : PolygonSide::kOutside, wasHidden, range,
                                         true))
                    << "triangle " << tri;
                (in ? inside : outside)++;
            }
            EXPECT_GT(inside, 100);
            EXPECT_GT(outside, 100);
        }
    }
}

TEST(TinBoundary, ClockwiseAndUnclosedPolygonsChangeTheSameTriangles)
{
    std::mt19937 rng(3);
    const KoArray<KoGePoint3d> open = velktest::makeStarPolygon(rng, 13, {48.3, 51.1, 0.0}, 35);
    KoArray<KoGePoint3d> closed = open;
    // Repeating the first vertex gives the explicitly closed form, which must act like the open
    // one.
    closed.append(KoGePoint3d(open.first()));
    KoArray<KoGePoint3d> clockwise = closed;
    // Reversal swaps the turning sense, while the equal first and last vertices leave the polygon
    // closed.
    VelkGeUtils::reversePolygon(clockwise);
    std::vector<std::vector<bool>> results;
    for (KoArray<KoGePoint3d> polygon : {open, closed, clockwise}) {
        // A fresh TIN from the same points and seed gives the same triangle numbering each time,
        // which lets the state vectors be compared element by element.
        auto tin = buildDelaunayTin(squareTerrainPoints(400, 2));
        ASSERT_EQ(tin->addBoundary(polygon, VelkSurface::kHideInside, false), VelkSurfaceStatus::kOk);
        results.push_back(hiddenStates(*tin));
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0], results[2]);
}

TEST(TinBoundary, RetainedBordersLimitWhatTypesOneAndFourShow)
{
    // The retained border covers the left half; the boundary a square across the middle.
    const KoArray<KoGePoint3d> border = velktest::makePolygon({{-1, -1, 0}, {50, -1, 0}, {50, 101, 0}, {-1, 101, 0}});
    // The polygon spans x from 20.5 to 80.5 and the retained border ends at x = 50. A triangle
    // inside the polygon near x = 30 is thus shown by all three types, but one near x = 65 only by
    // the type that ignores borders.
    KoArray<KoGePoint3d> polygon = velktest::makePolygon({{20.5, 20.5, 0}, {80.5, 20.5, 0}, {80.5, 80.5, 0}, {20.5, 80.5, 0}});
    for (const Type type : {VelkSurface::kShowInside, VelkSurface::kHideAllShowInside, VelkSurface::kShowInsideIgnoringBorders}) {
        SCOPED_TRACE(static_cast<int>(type));
        auto tin = buildDelaunayTin(squareTerrainPoints(500, 4));
        // Starting with everything hidden means that a visible triangle afterwards was shown by
        // the boundary. It is also why the expectation below passes true as the earlier state.
        for (std::uint32_t tri = 0; tri < tin->records().triangleCount(); ++tri)
            if (tin->isInNetwork(tri)) tin->setDeletedFlag(tri, true);
        // An empty entry placed ahead of the real border must neither retain anything nor keep the
        // border after it from being used.
        tin->retainedBorderPolygons().push_back(KoArray<KoGePoint3d>());
        tin->retainedBorderPolygons().push_back(border);
        const auto sides = velktest::classifyTinTriangles(*tin, polygon, 1e-3);
        const auto retainedSides = velktest::classifyTinTriangles(*tin, border, 1e-3);
        ASSERT_EQ(tin->addBoundary(polygon, type, false), VelkSurfaceStatus::kOk);
        for (std::uint32_t tri = 0; tri < sides.size(); ++tri) {
            if (!tin->isInNetwork(tri) || sides[tri] == PolygonSide::kAmbiguous) continue;
            // Triangles that straddle the retained border, or lie too near to it to tell, are
            // skipped, because their centroid may fall on either side.
            if (retainedSides[tri] != PolygonSide::kInside && retainedSides[tri] != PolygonSide::kOutside) continue;
            const bool retained =
                type == VelkSurface::kShowInsideIgnoringBorders || retainedSides[tri] == PolygonSide::kInside;
            EXPECT_EQ(tin->getDeletedFlag(tri),
                      expectedHidden(type, sides[tri], true, tin->triangleHasRangePoint(tri), retained))
                << "triangle " << tri;
        }
    }
}

TEST(TinBoundary, PolygonEnclosingTheTinChangesEveryDataTriangle)
{
    auto tin = buildDelaunayTin(squareTerrainPoints(300, 8));
    // The square reaches beyond the range box as well, so no triangle is crossed and the range
    // triangles count as inside too.
    KoArray<KoGePoint3d> around = velktest::makePolygon({{-500, -500, 0}, {500, -500, 0}, {500, 500, 0}, {-500, 500, 0}});
    ASSERT_EQ(tin->addBoundary(around, VelkSurface::kHideInside, false), VelkSurfaceStatus::kOk);
    for (std::uint32_t tri = 0; tri < tin->records().triangleCount(); ++tri) {
        if (!tin->isInNetwork(tri)) continue;
        EXPECT_TRUE(tin->getDeletedFlag(tri)) << tri;
    }
    ASSERT_EQ(tin->addBoundary(around, VelkSurface::kShowInside, false), VelkSurfaceStatus::kOk);
    for (std::uint32_t tri = 0; tri < tin->records().triangleCount(); ++tri) {
        if (!tin->isInNetwork(tri)) continue;
        // Hiding took the range triangles along, but showing does not bring them back, so hidden
        // and having a range point must now coincide.
        EXPECT_EQ(tin->getDeletedFlag(tri), tin->triangleHasRangePoint(tri)) << tri;
    }
}

TEST(TinBoundary, RefusedAndEmptyBoundariesReportWhyAndChangeOnlyWhatTheyMust)
{
    // The edge from (10,10) to (60,60) and the edge from (60,10) to (10,60) meet at (35,35), which
    // makes the polygon cross itself.
    const KoArray<KoGePoint3d> bowTie = velktest::makePolygon({{10, 10, 0}, {60, 60, 0}, {60, 10, 0}, {10, 60, 0}});
    const KoArray<KoGePoint3d> twoVertices = velktest::makePolygon({{10, 10, 0}, {60, 60, 0}});
    // Beyond the data but inside the range box: it meets only range triangles, none inside.
    const KoArray<KoGePoint3d> offData = velktest::makePolygon({{-12, 40, 0}, {-8, 40, 0}, {-8, 44, 0}});
    // The legs are 0.001 long, so no triangle of this TIN fits inside and the polygon shows
    // nothing.
    const KoArray<KoGePoint3d> inOneTriangle =
        velktest::makePolygon({{50.001, 50.001, 0}, {50.002, 50.001, 0}, {50.001, 50.002, 0}});
    struct Case {
        const char* name;
        KoArray<KoGePoint3d> polygon;
        Type type;
        VelkSurfaceStatus::Status want;
        // Needed besides the status because kInvalidPoint does not tell whether the TIN changed.
        // With no triangle inside, kHideInside leaves it alone, while type 4 has still hidden
        // everything. A polygon that is refused or too short changes nothing, even with type 4.
        bool allHidden; // else unchanged
    } cases[] = {
        {"self-crossing", bowTie, VelkSurface::kHideAllShowInside, VelkSurfaceStatus::kInvalidBoundary, false},
        {"two vertices", twoVertices, VelkSurface::kHideAllShowInside, VelkSurfaceStatus::kOk, false},
        {"off the data, hide", offData, VelkSurface::kHideInside, VelkSurfaceStatus::kInvalidPoint, false},
        {"off the data, type 4", offData, VelkSurface::kHideAllShowInside, VelkSurfaceStatus::kInvalidPoint, true},
        {"inside one triangle", inOneTriangle, VelkSurface::kHideAllShowInside, VelkSurfaceStatus::kInvalidPoint,
         true},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tin = buildDelaunayTin(squareTerrainPoints(200, 9));
        const std::vector<bool> before = hiddenStates(*tin);
        EXPECT_EQ(tin->addBoundary(c.polygon, c.type, false), c.want);
        const std::vector<bool> after = hiddenStates(*tin);
        for (std::uint32_t tri = 0; tri < after.size(); ++tri) {
            if (!tin->isInNetwork(tri)) continue;
        // For an unchanged case this reduces to before[tri]; for the others it demands a hidden
        // triangle whatever the state was.
        EXPECT_EQ(after[tri], c.allHidden || before[tri]) << tri;
        }
    }
    // A TIN without triangles reports its own status, even though the polygon itself is valid.
    VelkSurfaceTinImp empty(true);
    KoArray<KoGePoint3d> square = velktest::makePolygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    EXPECT_EQ(empty.addBoundary(square, VelkSurface::kShowInside, false), VelkSurfaceStatus::kNoTriangles);
}

} // namespace
