/*
 * Tests replacing the points of a TIN inside a region by new ones, with or without a border along
 * the region. Results are read back as coordinates and compared with a winding number and a border
 * distance computed apart from the TIN. New points lie between z = -20 and -10 and region vertices
 * at z = 5, so an elevation tells where a point came from. Further tests cover refused input,
 * which must leave the saved bytes equal, a new point on an existing vertex, and an empty TIN.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

#include "support/VelkGeometryOracles.h"
#include "support/VelkTinBuiltFixtures.h"
#include "support/VelkTinFixtures.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

// A regular polygon around (cx, cy), counter-clockwise, its vertices on the terrain plane z = 5.
KoArray<KoGePoint3d> regularRegion(double cx, double cy, double radius, int vertices)
{
    KoArray<KoGePoint3d> region;
    for (int k = 0; k < vertices; ++k) {
        // The shift of 0.37 turns the polygon so that no vertex lies at angle 0: with six vertices
        // they start at 22.2 degrees and follow every 60.
        const double angle = 2.0 * std::numbers::pi * (k + 0.37) / vertices;
        region.append({cx + radius * std::cos(angle), cy + radius * std::sin(angle), 5.0});
    }
    return region;
}

KoArray<KoGePoint3d> randomPoints(std::mt19937& rng, int count, double x0, double y0, double size)
{
    std::uniform_real_distribution<double> at(0.0, size), z(-20.0, -10.0);
    KoArray<KoGePoint3d> points;
    // Values in braces are evaluated left to right, so x, y and z are drawn in a fixed order and a
    // seed gives the same points again.
    for (int k = 0; k < count; ++k) points.append({x0 + at(rng), y0 + at(rng), z(rng)});
    return points;
}

// Maps the exact position of a point to its elevation, leaving out range points and removed ones.
// Exact keys work because the tests look for coordinates they passed in themselves.
std::map<std::pair<double, double>, double> livePoints(VelkSurfaceTinImp& tin)
{
    std::map<std::pair<double, double>, double> out;
    for (std::uint32_t p = 0; p < tin.records().pointCount(); ++p)
        if (!tin.isRangePoint(p) && !(tin.pointRecord(p)->m_flags & VelkSurfaceTinPoint::kRemovedMask)) {
            const KoGePoint3d at = tin.getPoint3d(p);
            out[{at.x, at.y}] = at.z;
        }
    return out;
}

// Length of the locked edges whose ends and middle lie on the region's border, each edge once.
double lockedLengthOnRegion(VelkSurfaceTinImp& tin, const KoArray<KoGePoint3d>& region)
{
    double length = 0.0;
    for (std::uint32_t tri = 0; tri < tin.records().triangleCount(); ++tri) {
        if (!tin.isInNetwork(tri)) continue;
        for (std::uint32_t edge = 0; edge < 3; ++edge) {
            const std::uint32_t nb = tin.getNeighborTriangleFromEdge(tri, edge);
            // An edge shared by triangles 4 and 9 is counted from 4 and skipped from 9; an edge
            // without a neighbour is counted from its only triangle.
            if (!tin.getEdgeLockedFlag(tri, edge) || (nb != kNoIndex && nb < tri)) continue;
            KoGePoint3d a, b;
            tin.endPointsOfEdge(tri, edge, a, b);
            // Both ends of a chord across the region also lie on the border; only the middle tells
            // it from a border edge.
            const double mx = 0.5 * (a.x + b.x), my = 0.5 * (a.y + b.y);
            if (velktest::distanceToBorder(a.x, a.y, region) < 1e-9 && velktest::distanceToBorder(b.x, b.y, region) < 1e-9 &&
                velktest::distanceToBorder(mx, my, region) < 1e-9)
                length += std::hypot(b.x - a.x, b.y - a.y);
        }
    }
    return length;
}

double perimeter(const KoArray<KoGePoint3d>& region)
{
    double length = 0.0;
    for (std::int32_t k = 0; k < region.length(); ++k) {
        const KoGePoint3d& a = region[k];
        // The region does not repeat its first vertex, so the modulo supplies the closing side,
        // from vertex 5 back to 0 for a hexagon.
        const KoGePoint3d& b = region[(k + 1) % region.length()];
        length += std::hypot(b.x - a.x, b.y - a.y);
    }
    return length;
}

struct ReplaceCase {
    const char* name;
    int tinPoints;
    double radius;
    int vertices;
};
const ReplaceCase kReplaceCases[] = {
    {"many small triangles: refilled at once", 2000, 20.0, 6},
    {"few triangles: points deleted one by one", 60, 25.0, 48},
};

TEST(TinReplacePoints, InsideTheRegionOnlyTheKeptNewPointsRemain)
{
    for (const ReplaceCase& c : kReplaceCases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(17);
        auto tin = buildDelaunayTin(squareTerrainPoints(c.tinPoints, 21));
        const KoArray<KoGePoint3d> region = regularRegion(50.3, 49.6, c.radius, c.vertices);
        // These points spread over [20, 80]^2, wider than either region, so some fall outside and
        // must be dropped.
        const KoArray<KoGePoint3d> fresh = randomPoints(rng, 80, 20.0, 20.0, 60.0);
        ASSERT_EQ(tin->replacePoints(fresh, region, true), VelkSurfaceStatus::kOk);
        ASSERT_TRUE(tin->validate(nullptr));
        std::map<std::pair<double, double>, double> kept;
        for (const KoGePoint3d& p : fresh)
            if (velktest::windingNumber(p.x, p.y, region) != 0) kept[{p.x, p.y}] = p.z;
        std::map<std::pair<double, double>, double> inside;
        // The region's own vertices are live points too. The distance test takes them out, leaving
        // only true inner points to compare.
        for (const auto& [xy, z] : livePoints(*tin))
            if (velktest::windingNumber(xy.first, xy.second, region) != 0 &&
                velktest::distanceToBorder(xy.first, xy.second, region) > 1e-9)
                inside[xy] = z;
        EXPECT_EQ(inside, kept);
        // Comparing lengths instead of edge counts allows a side to be split into several locked
        // edges.
        EXPECT_NEAR(lockedLengthOnRegion(*tin, region), perimeter(region), 1e-9);
    }
}

TEST(TinReplacePoints, RefusedRegionsAndPointsLeaveTheTinUnchanged)
{
    auto tin = buildDelaunayTin(squareTerrainPoints(200, 3));
    const std::vector<unsigned char> before = tinStreamBytes(*tin);
    std::mt19937 rng(2);
    const KoArray<KoGePoint3d> fresh = randomPoints(rng, 10, 0.0, 0.0, 10.0);
    // The sides (10, 10)-(90, 90) and (90, 10)-(10, 90) cross at (50, 50), so this is no simple
    // polygon.
    EXPECT_EQ(tin->replacePoints(fresh, velktest::makePolygon({{10, 10, 0}, {90, 90, 0}, {90, 10, 0}, {10, 90, 0}}), false),
              VelkSurfaceStatus::kInvalidBoundary);
    // The region is valid, but the new points all lie in [0, 10]^2, far outside it.
    EXPECT_EQ(tin->replacePoints(fresh, regularRegion(60.0, 60.0, 10.0, 5), true), VelkSurfaceStatus::kNoPointFound);
    // A region vertex without elevation would leave the border open.
    KoArray<KoGePoint3d> region = regularRegion(50.3, 49.6, 10.0, 5);
    region[2].z = -1e20;
    // New points do lie around this region, so the refusal comes from the vertex and not from a
    // lack of points.
    EXPECT_NE(tin->replacePoints(randomPoints(rng, 10, 45.0, 45.0, 10.0), region, true), VelkSurfaceStatus::kOk);
    EXPECT_EQ(tinStreamBytes(*tin), before);
}

TEST(TinReplacePoints, ANewPointOnAVertexOutsideGivesItTheNewElevation)
{
    auto tin = buildDelaunayTin(squareTerrainPoints(200, 8));
    std::uint32_t vertex = kNoIndex;
    ASSERT_EQ(tin->findPointAtXY(10.0, 90.0, &vertex, 100.0), VelkSurfaceStatus::kOk);
    const KoGePoint3d at = tin->getPoint3d(vertex);
    KoArray<KoGePoint3d> fresh;
    // The exact coordinates are reused, so the point falls on the vertex although it is far from
    // the region. Its elevation must still be taken over.
    fresh.append({at.x, at.y, -7.0});
    fresh.append({50.1, 50.2, -8.0});
    // Without elevation: left out, the rest goes in.
    fresh.append({51.1, 50.7, -1e20});
    ASSERT_EQ(tin->replacePoints(fresh, regularRegion(50.3, 49.6, 10.0, 6), false), VelkSurfaceStatus::kOk);
    ASSERT_TRUE(tin->validate(nullptr));
    const auto points = livePoints(*tin);
    ASSERT_TRUE(points.count({at.x, at.y}));
    EXPECT_EQ(points.at({at.x, at.y}), -7.0);
    EXPECT_EQ(points.at({50.1, 50.2}), -8.0);
    EXPECT_FALSE(points.count({51.1, 50.7}));
}

TEST(TinReplacePoints, OnAnEmptyTinAddsPointsAndABoundary)
{
    VelkSurfaceTinImp tin(true);
    std::mt19937 rng(4);
    const KoArray<KoGePoint3d> region = regularRegion(50.0, 50.0, 20.0, 8);
    ASSERT_EQ(tin.replacePoints(randomPoints(rng, 30, 35.0, 35.0, 30.0), region, true), VelkSurfaceStatus::kOk);
    ASSERT_TRUE(tin.validate(nullptr));
    double z = 0.0;
    // The centre has an elevation, but (50, 75) is 25 away from it, beyond the radius of 20, so
    // the boundary must shut it out.
    EXPECT_EQ(tin.findElevationAtXY(50.0, 50.0, &z, false), VelkSurfaceStatus::kOk);
    EXPECT_NE(tin.findElevationAtXY(50.0, 75.0, &z, false), VelkSurfaceStatus::kOk);
}

} // namespace
