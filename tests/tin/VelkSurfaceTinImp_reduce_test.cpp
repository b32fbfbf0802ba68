#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "VelkSurfaceTin.h"
#include "support/VelkTinBuiltFixtures.h"
#include "support/VelkTinFixtures.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

// The point at (x, y) in the network, kNoIndex when none.
std::uint32_t vertexAt(VelkSurfaceTinImp& tin, const KoGePoint3d& p)
{
    std::uint32_t point = kNoIndex;
    return tin.findPointAtXY(p.x, p.y, &point) == VelkSurfaceStatus::kOk ? point : kNoIndex;
}

// Locks the edge between two positions, in whichever direction the network holds it.
bool lockBetween(VelkSurfaceTinImp& tin, const KoGePoint3d& a, const KoGePoint3d& b)
{
    const std::uint32_t pa = vertexAt(tin, a), pb = vertexAt(tin, b);
    std::uint32_t tri = kNoIndex;
    VelkSurfaceTin::VelkSurfaceTinTriangleEdge edge;
    if (!tin.findConnectingEdge(pa, pb, &tri, &edge) && !tin.findConnectingEdge(pb, pa, &tri, &edge)) return false;
    tin.setEdgeLockedFlagBothSides(tri, edge, true);
    return true;
}

// A cone elongated along x, sampled as four contour rings (elevations 90, 80, 70, 60 from the
// inside out) whose edges are locked like breaklines. The rings are narrow at their tips, so the
// Delaunay triangles there join points of one ring: fingers of flat triangles.
std::unique_ptr<VelkSurfaceTinImp> makeContourCone()
{
    std::vector<std::vector<KoGePoint3d>> rings;
    std::vector<KoGePoint3d> all;
    for (int k = 1; k <= 4; ++k) {
        std::vector<KoGePoint3d> ring;
        const int n = 36 * k;
        for (int i = 0; i < n; ++i) {
            const double t = 2.0 * M_PI * i / n + 0.1 + 0.037 * k;
            ring.emplace_back(15.0 * k * std::cos(t), 4.0 * k * std::sin(t), 100.0 - 10.0 * k);
        }
        all.insert(all.end(), ring.begin(), ring.end());
        rings.push_back(ring);
    }
    auto tin = buildDelaunayTin(all);
    for (const auto& ring : rings)
        for (std::size_t i = 0; i < ring.size(); ++i) lockBetween(*tin, ring[i], ring[(i + 1) % ring.size()]);
    return tin;
}

int flatVisibleTriangles(VelkSurfaceTinImp& tin)
{
    int flat = 0;
    for (std::uint32_t t = 0; t < tin.records().triangleCount(); ++t)
        if (tin.isInNetwork(t) && !tin.getDeletedFlag(t) && tin.isHorizontal(t, 0.0)) ++flat;
    return flat;
}

// Every point of type 4 lies within the elevations of the points joined to it.
void expectNewPointsWithinTheirNeighbours(VelkSurfaceTinImp& tin)
{
    for (std::uint32_t p = 0; p < tin.records().pointCount(); ++p) {
        if (tin.getPointType(p) != VelkSurfacePoint::kPointType4 || tin.ownerTriangle(p) == kNoIndex) continue;
        std::vector<std::uint32_t> around;
        tin.enumPointsAtPoint(
            p,
            [](std::uint32_t q, void* user) {
                static_cast<std::vector<std::uint32_t>*>(user)->push_back(q);
                return true;
            },
            &around, VelkSurfaceTin::kCounterClockwise);
        double lo = INFINITY, hi = -INFINITY;
        for (const std::uint32_t q : around) {
            lo = std::min(lo, tin.getPoint3d(q).z);
            hi = std::max(hi, tin.getPoint3d(q).z);
        }
        const double z = tin.getPoint3d(p).z;
        EXPECT_GE(z, lo) << "point " << p;
        EXPECT_LE(z, hi) << "point " << p;
    }
}

std::uint32_t pointsOfType4(VelkSurfaceTinImp& tin)
{
    return tin.getNumberOfPoints(VelkSurfacePoint::kPointType4, nullptr, nullptr, nullptr);
}

} // namespace

TEST(VelkSurfaceTinImpReduce, MinimizeFlatFacesSwapsFlatTrianglesAwayOneForEachSwap)
{
    auto tin = makeContourCone();
    const int before = flatVisibleTriangles(*tin);
    ASSERT_GT(before, 0);
    std::int32_t swapped = -1;
    ASSERT_EQ(tin->minimizeFlatFaces(swapped), VelkSurfaceStatus::kOk);
    EXPECT_GT(swapped, 0);
    // A swap turns one flat triangle and a sloping one into two sloping ones.
    EXPECT_EQ(flatVisibleTriangles(*tin), before - swapped);
    EXPECT_TRUE(tin->validate(nullptr));
    EXPECT_EQ(checkTinTopology(*tin), "");
    // A second run finds nothing more to do.
    ASSERT_EQ(tin->minimizeFlatFaces(swapped), VelkSurfaceStatus::kOk);
    EXPECT_EQ(swapped, 0);
}

TEST(VelkSurfaceTinImpReduce, MinimizeFlatFacesAtPointsWorksOnTheirStarsOnly)
{
    auto tin = makeContourCone();
    const int before = flatVisibleTriangles(*tin);
    std::int32_t swapped = -1;
    EXPECT_EQ(tin->minimizeFlatFacesAtPoints({}, &swapped), VelkSurfaceStatus::kOk);
    EXPECT_EQ(swapped, 0);
    std::vector<std::uint32_t> all;
    for (std::uint32_t p = 0; p < tin->records().pointCount(); ++p)
        if (tin->getPointType(p) == VelkSurfacePoint::kAddedPoint) all.push_back(p);
    EXPECT_EQ(tin->minimizeFlatFacesAtPoints(all, &swapped), VelkSurfaceStatus::kOk);
    EXPECT_GT(swapped, 0);
    EXPECT_EQ(flatVisibleTriangles(*tin), before - swapped);
    EXPECT_TRUE(tin->validate(nullptr));
}

TEST(VelkSurfaceTinImpReduce, SmoothingFlatFacesFillsTheFingersWithInterpolatedPoints)
{
    auto tin = makeContourCone();
    const int before = flatVisibleTriangles(*tin);
    std::int32_t inserted = -1;
    ASSERT_EQ(tin->minimizeFlatFacesBySmoothing(inserted), VelkSurfaceStatus::kOk);
    EXPECT_GT(inserted, 0);
    EXPECT_EQ(static_cast<std::uint32_t>(inserted), pointsOfType4(*tin));
    EXPECT_LT(flatVisibleTriangles(*tin), before);
    EXPECT_TRUE(tin->validate(nullptr));
    EXPECT_EQ(checkTinTopology(*tin), "");
    expectNewPointsWithinTheirNeighbours(*tin);
}

TEST(VelkSurfaceTinImpReduce, AFingerGetsAPointPerCrossedEdgeOnAStraightLineInElevation)
{
    // A hairpin contour at z 0, open to the left, whose two arms (y = -1 and y = 1, the upper one
    // shifted by half a step) meet at the tip (11.5, 0); the zigzag of flat triangles between them is
    // entered from the sloping ground at the mouth. The other points rise from z 10 to the right.
    std::vector<KoGePoint3d> hairpin, points;
    for (int i = 0; i <= 10; ++i) hairpin.emplace_back(i, -1, 0);
    hairpin.emplace_back(11.5, 0, 0);
    for (int i = 10; i >= 0; --i) hairpin.emplace_back(i + 0.5, 1, 0);
    points = hairpin;
    for (double x = -4.3; x < 16; x += 1.0) {
        points.emplace_back(x, 4, 12 + 0.1 * x);
        points.emplace_back(x + 0.4, -4, 12 + 0.1 * x);
    }
    for (double y = -3.1; y < 4; y += 1.0) points.emplace_back(-4.5, y, 11 + 0.01 * y);
    auto tin = buildDelaunayTin(points);
    for (std::size_t i = 0; i + 1 < hairpin.size(); ++i) ASSERT_TRUE(lockBetween(*tin, hairpin[i], hairpin[i + 1]));
    ASSERT_EQ(flatVisibleTriangles(*tin), 21);

    std::int32_t inserted = -1;
    ASSERT_EQ(tin->minimizeFlatFacesBySmoothing(inserted), VelkSurfaceStatus::kOk);
    EXPECT_EQ(inserted, 21);
    EXPECT_EQ(flatVisibleTriangles(*tin), 0);
    EXPECT_TRUE(tin->validate(nullptr));
    // The midpoints of the crossed edges lie on y = 0 from x = 0.25 to 10.25; the first takes the
    // natural-neighbour elevation, the rest fall linearly to the tip's 0 at x = 11.5.
    const std::uint32_t mouth = vertexAt(*tin, {0.25, 0, 0});
    ASSERT_NE(mouth, kNoIndex);
    const double z0 = tin->getPoint3d(mouth).z;
    EXPECT_GT(z0, 0.0);
    EXPECT_LT(z0, 12.0);
    for (int k = 0; k <= 20; ++k) {
        const double x = 0.25 + 0.5 * k;
        const std::uint32_t p = vertexAt(*tin, {x, 0, 0});
        ASSERT_NE(p, kNoIndex) << x;
        EXPECT_EQ(tin->getPointType(p), VelkSurfacePoint::kPointType4);
        EXPECT_NEAR(tin->getPoint3d(p).z, z0 * (11.5 - x) / 11.25, 1e-12) << x;
    }
}

TEST(VelkSurfaceTinImpReduce, SmoothingFlatEdgesSplitsEdgesBetweenTwoContourPointsAcrossASaddle)
{
    // A contour along the x axis at z 0 with its middle edge A-B unlocked; the points off the axis
    // lie above it on both sides, so A-B is a flat edge between two locked lines.
    //           C (5, 6, 5)
    //   E -- A ---------- B -- F
    //           D (5, -6, 5)
    const KoGePoint3d e(-10, 0, 0), a(0, 0, 0), b(10, 0, 0), f(20, 0, 0), c(5, 6, 5), d(5, -6, 5);
    auto tin = buildDelaunayTin({e, a, b, f, c, d, {-10, 8, 5}, {20, 8, 5}, {-10, -8, 5}, {20, -8, 5}});
    ASSERT_TRUE(lockBetween(*tin, e, a));
    ASSERT_TRUE(lockBetween(*tin, b, f));
    std::int32_t inserted = -1;
    ASSERT_EQ(tin->minimizeFlatEdgesBySmoothing(inserted), VelkSurfaceStatus::kOk);
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(pointsOfType4(*tin), 1u);
    const std::uint32_t middle = vertexAt(*tin, {5, 0, 0});
    ASSERT_NE(middle, kNoIndex);
    EXPECT_GT(tin->getPoint3d(middle).z, 0.0);
    EXPECT_LT(tin->getPoint3d(middle).z, 5.0);
    EXPECT_TRUE(tin->validate(nullptr));
    expectNewPointsWithinTheirNeighbours(*tin);

    // On the cone no flat edge has both opposite vertices strictly on one side: nothing is split.
    auto cone = makeContourCone();
    ASSERT_EQ(cone->minimizeFlatEdgesBySmoothing(inserted), VelkSurfaceStatus::kOk);
    EXPECT_EQ(static_cast<std::uint32_t>(inserted), pointsOfType4(*cone));
    EXPECT_TRUE(cone->validate(nullptr));
}

TEST(VelkSurfaceTinImpReduce, ElevationsOneUlpApartAreNotFlat)
{
    // A-B-C is flat unless C lies one ulp higher; across A-C lies the sloping A-C-D, and the
    // quadrilateral is convex, so a flat A-B-C swaps its diagonal towards D.
    //   D ----- C
    //   |     / |
    //   |   /   |
    //   A ----- B
    const double up = std::nextafter(10.0, 20.0);
    for (const double zc : {10.0, up}) {
        SCOPED_TRACE(zc == up ? "one ulp apart" : "exactly flat");
        auto tin = buildDelaunayTin({{0, 0, 10}, {10, 0, 10}, {10, 10, zc}, {-1, 9, 30}});
        const int expected = zc == up ? 0 : 1;
        EXPECT_EQ(flatVisibleTriangles(*tin), expected);
        std::int32_t swapped = -1;
        ASSERT_EQ(tin->minimizeFlatFaces(swapped), VelkSurfaceStatus::kOk);
        EXPECT_EQ(swapped, expected);
        EXPECT_EQ(flatVisibleTriangles(*tin), 0);
    }
}

TEST(VelkSurfaceTinImpReduce, LooseContourEndsOfOneElevationAreJoined)
{
    // Two locked runs along the x axis at z 0, A-B-C and D-E-F, with C-D flat and unlocked:
    // C and D are loose ends and get joined; B and E, in the middle of their runs, are not ends.
    const std::vector<KoGePoint3d> line = {{-20, 0, 0}, {-10, 0, 0}, {0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}};
    std::vector<KoGePoint3d> points = line;
    for (double x = -25; x <= 35; x += 10) {
        points.emplace_back(x, 12, 5);
        points.emplace_back(x, -12, -5);
    }
    auto tin = buildDelaunayTin(points);
    for (const int k : {0, 1, 3, 4}) ASSERT_TRUE(lockBetween(*tin, line[k], line[k + 1]));
    std::int32_t connected = -1;
    ASSERT_EQ(tin->connectNeighboringSameElevationLockedEdges(connected), VelkSurfaceStatus::kOk);
    EXPECT_EQ(connected, 1);
    std::uint32_t tri = kNoIndex;
    VelkSurfaceTin::VelkSurfaceTinTriangleEdge edge;
    const std::uint32_t c = vertexAt(*tin, line[2]), d = vertexAt(*tin, line[3]);
    ASSERT_TRUE(tin->findConnectingEdge(c, d, &tri, &edge));
    EXPECT_TRUE(tin->getEdgeLockedFlag(tri, edge));
    const std::uint32_t across = tin->getNeighborTriangleFromEdge(tri, edge);
    EXPECT_TRUE(tin->getEdgeLockedFlag(across, tin->findEdgeFacingNeighbor(across, tri)));
    // No processed marks are left behind, and a second run has nothing to join.
    for (std::uint32_t p = 0; p < tin->records().pointCount(); ++p)
        EXPECT_EQ(tin->pointRecord(p)->m_flags & VelkSurfaceTinPoint::kProcessed, 0u);
    ASSERT_EQ(tin->connectNeighboringSameElevationLockedEdges(connected), VelkSurfaceStatus::kOk);
    EXPECT_EQ(connected, 0);
}

TEST(VelkSurfaceTinReduce, TheHandleRunsTheReducersOnItsSurface)
{
    VelkSurfaceTin tin(L"flat", nullptr, true);
    KoArray<KoGePoint3d> points;
    for (const KoGePoint3d& p : squareTerrainPoints(50, 3)) points.append(p);
    ASSERT_EQ(tin.addPointArray(points, VelkSurfacePoint::kAddedPoint, nullptr), VelkSurfaceStatus::kOk);
    std::int32_t count = -1;
    EXPECT_EQ(tin.connectNeighboringSameElevationLockedEdges(count), VelkSurfaceStatus::kOk);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(tin.minimizeFlatFaces(count), VelkSurfaceStatus::kOk);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(tin.minimizeFlatFacesBySmoothing(count), VelkSurfaceStatus::kOk);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(tin.minimizeFlatEdgesBySmoothing(count), VelkSurfaceStatus::kOk);
    EXPECT_EQ(count, 0);
}
