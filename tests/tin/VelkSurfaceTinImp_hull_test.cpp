/*
 * Checks the outside of the TIN, the hidden triangles that join the data hull to the range points,
 * after batches of points and after recomputeExteriorTriangles(). Random integer points build the
 * network, and expectSoundExterior() then looks at topology, visibility and the Delaunay property
 * together. Triangles are compared by corner coordinates, so a rebuild may renumber them freely.
 * The last test takes the extreme points alone and pins down how ties between them are settled.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/VelkTinBuiltFixtures.h"
#include "support/VelkTinDelaunayCheck.h"
#include "support/VelkTinEditedFixture.h"
#include "support/VelkTinFixtures.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

// Both ends of the range are included, and the same place can come up twice. The small ranges are
// useful because they bring points in straight lines and several points on one circle.
KoArray<KoGePoint3d> integerPoints(int count, int lo, int hi, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> coord(lo, hi);
    KoArray<KoGePoint3d> pts;
    for (int k = 0; k < count; ++k) pts.append(KoGePoint3d(coord(rng), coord(rng), coord(rng)));
    return pts;
}

// Range triangles hidden, every other network triangle visible.
std::string visibilityFaults(VelkSurfaceTinImp& tin)
{
    std::string faults;
    for (std::uint32_t tri = 0; tri < tin.records().triangleCount(); ++tri) {
        // Records no longer in the network are passed over, as their flags say nothing about the
        // surface.
        if (!tin.isInNetwork(tri)) continue;
        if (tin.triangleHasRangePoint(tri) != tin.getDeletedFlag(tri))
            faults += "triangle " + std::to_string(tri) + (tin.getDeletedFlag(tri) ? " hidden\n" : " visible\n");
    }
    return faults;
}

// Collects the triangles free of range points. The multiset keeps repeats, so a triangle present
// twice would not compare equal to a single one.
std::multiset<VelkTinCorners> dataTriangles(VelkSurfaceTinImp& tin)
{
    std::multiset<VelkTinCorners> out;
    for (std::uint32_t tri = 0; tri < tin.records().triangleCount(); ++tri) {
        if (!tin.isInNetwork(tri) || tin.triangleHasRangePoint(tri)) continue;
        VelkTinCorners corners;
        for (const std::uint32_t v : tin.triangleRecord(tri)->m_points)
            corners.insert({tin.pointRecord(v)->m_x, tin.pointRecord(v)->m_y});
        out.insert(corners);
    }
    return out;
}

// The three checkers return text, empty when they find nothing, so a failure prints the faults
// themselves.
void expectSoundExterior(VelkSurfaceTinImp& tin)
{
    EXPECT_EQ(checkTinTopology(tin), "");
    EXPECT_EQ(visibilityFaults(tin), "");
    EXPECT_EQ(findNonDelaunayEdges(tin, 0, true), "");
}

// The second batch lies around the first, overlaps it on one side, or is wholly apart from it. The
// exterior is also checked after the first batch, so a failure shows which batch caused it.
TEST(VelkSurfaceTinImpHull, ASecondBatchBeyondTheFirstsExtentRebuildsTheExteriorRing)
{
    struct Case {
        const char* name;
        int lo, hi;
    };
    const Case kCases[] = {
        {"around the first batch", -40, 60},
        {"to the upper right only", 15, 90},
        {"far to the lower left", -500, -100},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        VelkSurfaceTinImp tin(true);
        ASSERT_EQ(tin.addPointArray(integerPoints(80, 0, 20, 1), VelkSurfacePoint::kAddedPoint, nullptr, nullptr),
                  VelkSurfaceStatus::kOk);
        expectSoundExterior(tin);
        ASSERT_EQ(tin.addPointArray(integerPoints(80, c.lo, c.hi, 2), VelkSurfacePoint::kAddedPoint, nullptr, nullptr),
                  VelkSurfaceStatus::kOk);
        expectSoundExterior(tin);
    }
}

// Integer data on [0, 100]^2 puts several points on each side of the hull, so extremes lie inside
// straight runs of it, where a corner's chain can begin in the neighbouring range point's fan.
TEST(VelkSurfaceTinImpHull, ASoundRingIsLeftAloneUnlessTheCheckIsSkipped)
{
    const KoArray<KoGePoint3d> points = integerPoints(200, 0, 100, 4);
    auto tin = buildDelaunayTin(std::vector<KoGePoint3d>(points.begin(), points.end()));
    const std::multiset<VelkTinCorners> before = networkTriangleCorners(*tin);
    const std::multiset<VelkTinCorners> data = dataTriangles(*tin);

    // Here the network must stay exactly as it was. With the third argument true, as below, the
    // ring may change, and just its soundness and the data triangles are compared.
    ASSERT_TRUE(tin->recomputeExteriorTriangles(false, true, false));
    EXPECT_EQ(networkTriangleCorners(*tin), before);

    for (const bool updateAll : {false, true}) {
        SCOPED_TRACE(updateAll);
        EXPECT_TRUE(tin->recomputeExteriorTriangles(updateAll, true, true));
        expectSoundExterior(*tin);
        EXPECT_EQ(dataTriangles(*tin), data);
    }
}

TEST(VelkSurfaceTinImpHull, ExtremePointsFollowTheirTieRules)
{
    // 0 (0, 0)  1 (0, -1)  2 (5, -1)  3 (5, 4)  4 (5, 6)  5 (0, 6)
    VelkSurfaceTinImp tin;
    const double xy[][2] = {{0, 0}, {0, -1}, {5, -1}, {5, 4}, {5, 6}, {0, 6}};
    const std::uint32_t first = tin.addPoint(VelkSurfacePoint::kAddedPoint, 6);
    for (std::uint32_t k = 0; k < 6; ++k) tin.setCoordinates(first + k, xy[k][0], xy[k][1], 0);
    std::uint32_t ext[5] = {first, first, first, first, first};
    // Point 2 at (5, -1) ties with point 1 for the smallest y and takes the bottom entry by its
    // larger x; point 4 later takes the right entry from it by its larger y.
    for (std::uint32_t k = 1; k < 6; ++k) tin.updateExtremePoints(ext, first + k);
    // Left: smallest x, then smaller y. Bottom: smallest y, then larger x. Right: largest x, then
    // larger y. Top: largest y, then smaller x.
    const std::uint32_t want[5] = {first + 1, first + 2, first + 4, first + 5, first + 1};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(ext[k], want[k]) << "entry " << k;

    // Entry 4 stands for entry 0 and keeps the two equal.
    std::uint32_t one[5] = {first + 3, first, first, first, first + 3};
    // The point (0, 0) lies left of the current (5, 4), so it wins, and the call through entry 4
    // has to write entry 0 too.
    tin.updateExtremePoint(one, 4, first);
    EXPECT_EQ(one[0], first);
    EXPECT_EQ(one[4], first);
}

} // namespace
