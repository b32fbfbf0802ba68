/*
 * Feeds queries, rays and insertions with coordinates at the edge of what doubles and the TIN can
 * hold: not a number, infinite, overflowing, or around the limit of 1e15. Failing calls must
 * return the right status and leave results and records as they were, which the tests see from
 * values planted beforehand. Insertions also report refused points through a callback that counts
 * them. Input that is extreme but valid, such as rays with a tiny direction or points exactly at
 * the limit, must still give correct answers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "support/VelkTinBuiltFixtures.h"
#include "support/VelkTinFixtures.h"
#include "foundation/VelkSurfaceTriangleLoc.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Serves both as a query position and as a point to insert.
struct PositionCase {
    const char* name;
    double x, y;
};

// Positions that lie on no triangle of a TIN over [0, 100]^2 whose range box ends 100 beyond it.
const PositionCase kOffSurface[] = {
    {"x not a number", kNaN, 50.0},
    {"both not a number", kNaN, kNaN},
    {"y infinite", 50.0, kInf},
    {"x minus infinity", -kInf, 50.0},
    {"far, where cross products overflow", 1e308, 1e308},
    {"far below the limit", -1e14, 50.0},
    {"just outside the range box", 200.5, 50.0},
};

TEST(TinPositions, QueriesAtPositionsOffTheSurfaceFailBeforeAnyWalk)
{
    auto tin = buildDelaunayTin(squareTerrainPoints(60, 4));
    for (const PositionCase& c : kOffSurface) {
        SCOPED_TRACE(c.name);
        // The 77 here and the 12345 below are markers: they show whether a failing call wrote to
        // its output.
        std::uint32_t tri = 77, point = 77;
        VelkSurfaceTinImp::Position vertex;
        VelkSurfaceTinImp::Edge edge;
        EXPECT_EQ(tin->findTriangleAtXY(c.x, c.y, &tri, &vertex, &edge), VelkSurfaceStatus::kOutsideSurface);
        EXPECT_EQ(tri, 77u);
        double z = 12345.0;
        EXPECT_EQ(tin->findElevationAtXY(c.x, c.y, &z, true), VelkSurfaceStatus::kOutsideSurface);
        EXPECT_EQ(tin->findElevationAtXY(c.x, c.y, z), VelkSurfaceStatus::kOutsideSurface);
        EXPECT_EQ(z, 12345.0);
        EXPECT_EQ(tin->findPointAtXY(c.x, c.y, &point), VelkSurfaceStatus::kOutsideSurface);
        // The outputs differ on failure: without a search distance the point index is set to
        // kNoIndex, with one it keeps its old value.
        EXPECT_EQ(point, kNoIndex);
        point = 77;
        EXPECT_EQ(tin->findPointAtXY(c.x, c.y, &point, 1e300), VelkSurfaceStatus::kOutsideSurface);
        EXPECT_EQ(point, 77u);
        // A search distance of 1e300 must not bring an edge into reach; unlike the triangle search
        // above, this call resets the index.
        EXPECT_EQ(tin->findEdgeAtXY(c.x, c.y, &tri, &edge, 1e300), VelkSurfaceStatus::kNoEdgeFound);
        EXPECT_EQ(tri, kNoIndex);
        EXPECT_FALSE(tin->getTriangleLocAtXY(c.x, c.y));
        EXPECT_FALSE(tin->isVisiblePoint(c.x, c.y));
    }
}

TEST(TinPositions, WithoutRangePointsTheCoordinateLimitBoundsTheData)
{
    auto tin = buildDelaunayTin(squareTerrainPoints(60, 4));
    // Without corners there is no range box to reject a position, which leaves only the coordinate
    // limit.
    tin->setRangePoints(kNoIndex, kNoIndex, kNoIndex, kNoIndex, true);
    for (const PositionCase& c : kOffSurface) {
        SCOPED_TRACE(c.name);
        double z = 12345.0;
        const auto st = tin->findElevationAtXY(c.x, c.y, &z, true);
        // Only failure is required, not a certain status: -1e14 and 200.5 are within the limit and
        // have to fail in some other way.
        EXPECT_NE(st, VelkSurfaceStatus::kOk);
        EXPECT_EQ(z, 12345.0);
    }
    // 2e15 is beyond the limit of 1e15, so the status is definite; the null output shows that the
    // elevation is optional.
    EXPECT_EQ(tin->findElevationAtXY(2e15, 50.0, nullptr, true), VelkSurfaceStatus::kOutsideSurface);
    EXPECT_EQ(tin->findElevationAtXY(50.0, 50.0, nullptr, true), VelkSurfaceStatus::kOk);
}

TEST(TinPositions, ElevationsThatOverflowThePlaneGiveNoAnswer)
{
    // Going from 1e308 to -1e308 is a difference of 2e308, above the largest double of about
    // 1.8e308, so slopes computed from these corners become infinite.
    auto tin = buildDelaunayTin({{0, 0, 1e308}, {10, 0, -1e308}, {0, 10, 1e308}, {10, 10, -1e308}});
    int answered = 0;
    for (const PositionCase& c : {PositionCase{"inside", 3.0, 4.0}, {"on the diagonal", 5.0, 5.0},
                                  {"at a vertex", 0.0, 0.0}, {"on the border", 10.0, 4.0}}) {
        SCOPED_TRACE(c.name);
        double z = 12345.0;
        if (tin->findElevationAtXY(c.x, c.y, &z, false) == VelkSurfaceStatus::kOk) {
            EXPECT_TRUE(std::isfinite(z)) << z;
            ++answered;
        } else {
            EXPECT_EQ(z, 12345.0);
        }
    }
    // Each position may give a finite value or none, but at least one must have failed, or the
    // overflow was not reached.
    EXPECT_LT(answered, 4);
}

TEST(TinRayInput, RaysWithoutAFiniteOriginOrDirectionFail)
{
    auto tin = buildDelaunayTin(squareTerrainPoints(60, 4));
    struct Case {
        const char* name;
        KoGePoint3d origin;
        KoGeVector3d direction;
    };
    // Two of these are finite throughout and must fail all the same: the origin at 2e15, past the
    // coordinate limit, and the zero direction.
    const Case kCases[] = {
        {"origin not a number", {kNaN, 50.0, 100.0}, {1.0, 0.0, -1.0}},
        {"origin height not a number", {50.0, 50.0, kNaN}, {1.0, 0.0, -1.0}},
        {"origin infinite", {kInf, 50.0, 100.0}, {-1.0, 0.0, -0.01}},
        {"origin beyond the coordinate limit", {2e15, 50.0, 100.0}, {-1.0, 0.0, 0.0}},
        {"direction infinite", {50.0, 50.0, 100.0}, {kInf, 0.0, -1.0}},
        {"direction not a number", {50.0, 50.0, 100.0}, {0.0, kNaN, -1.0}},
        {"vertical, not a number", {50.0, 50.0, 100.0}, {0.0, 0.0, kNaN}},
        {"zero direction", {50.0, 50.0, 100.0}, {0.0, 0.0, 0.0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<KoGePoint3d> hits;
        EXPECT_EQ(tin->findRayIntersections(c.origin, c.direction, hits, 0), VelkSurfaceStatus::kFailed);
        EXPECT_TRUE(hits.empty());
        KoGePoint3d hit(7.0, 7.0, 7.0);
        EXPECT_EQ(tin->findIntersectionWithSurface(c.origin, c.direction, hit), VelkSurfaceStatus::kFailed);
        // The marker point must survive the failed call.
        EXPECT_EQ(hit, KoGePoint3d(7.0, 7.0, 7.0));
        // The brute-force search only has to fail; its status may differ.
        EXPECT_NE(tin->findIntersectionWithSurfaceBruteForce(c.origin, c.direction, hit), VelkSurfaceStatus::kOk);
    }
}

TEST(TinRayInput, TheScaleOfTheDirectionDoesNotChangeTheHits)
{
    auto tin = buildDelaunayTin(squareTerrainPoints(200, 9));
    const KoGePoint3d origin(-20.0, 37.0, 80.0);
    // The reference direction for the scaled ones; its length is about 1.14, not 1.
    const KoGeVector3d unit(1.0, 0.3, -0.45);
    std::vector<KoGePoint3d> want;
    ASSERT_EQ(tin->findRayIntersections(origin, unit, want, 0), VelkSurfaceStatus::kOk);
    // Squaring 1e300 overflows and squaring 1e-300 underflows to zero, so a plain length
    // computation breaks on both. 1e-310 is already subnormal and carries fewer digits, which the
    // tolerance of 1e-9 allows for.
    for (const double scale : {1e300, 1e-300, 1e-310}) {
        SCOPED_TRACE(scale);
        std::vector<KoGePoint3d> hits;
        ASSERT_EQ(tin->findRayIntersections(origin, unit * scale, hits, 0), VelkSurfaceStatus::kOk);
        ASSERT_EQ(hits.size(), want.size());
        for (std::size_t k = 0; k < hits.size(); ++k) EXPECT_LT(hits[k].distanceTo(want[k]), 1e-9);
        KoGePoint3d hit;
        EXPECT_EQ(tin->findIntersectionWithSurfaceBruteForce(origin, unit * scale, hit), VelkSurfaceStatus::kOk);
        EXPECT_TRUE(std::isfinite(hit.x) && std::isfinite(hit.y) && std::isfinite(hit.z));
    }
}

TEST(TinRayInput, AVerticalRayGivesTheSurfacePointFromAnyFiniteHeight)
{
    auto tin = buildDelaunayTin(squareTerrainPoints(60, 4));
    double z = 0.0;
    ASSERT_EQ(tin->findElevationAtXY(40.0, 60.0, &z, false), VelkSurfaceStatus::kOk);
    // From -1e300 the ray points down and the surface lies above its origin, yet the hit is still
    // expected: for a vertical ray the starting height does not matter.
    for (const double height : {-1e300, 0.0, 1e300}) {
        std::vector<KoGePoint3d> hits;
        ASSERT_EQ(tin->findRayIntersections({40.0, 60.0, height}, {0.0, 0.0, -1e-310}, hits, 0),
                  VelkSurfaceStatus::kOk);
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0], KoGePoint3d(40.0, 60.0, z));
    }
}

// The callback is a plain function pointer, so the counter travels as the void pointer and is cast
// back here.
struct NoElevationLog {
    int calls = 0;
    static void record(double, double, void* data) { ++static_cast<NoElevationLog*>(data)->calls; }
};

// The callbacks keep the address of log, so log must live as long as points are inserted with
// them.
VelkSurface::VelkSurfaceBuildCallbacks noElevationCallbacks(NoElevationLog& log)
{
    VelkSurface::VelkSurfaceBuildCallbacks cb;
    cb.pointExcludedNoZ = &NoElevationLog::record;
    cb.pointExcludedNoZData = &log;
    return cb;
}

TEST(TinInputCoordinates, PointsBeyondTheLimitAreRefusedAndTheTinStaysAsItWas)
{
    // Near 1e19 neighbouring doubles are 2048 apart, so adding the margin of 100 changes nothing.
    // Near 1e15 they are 0.125 apart, and the last case is stored as 1e15 + 0.25, two steps over
    // the limit.
    const PositionCase kRefused[] = {
        {"x not a number", kNaN, 10.0},
        {"y infinite", 10.0, kInf},
        {"far below the origin", -1e308, -1e308},
        {"where the range margin vanishes", 1e19, 10.0},
        {"just beyond the limit", 1.0000000000000002e15, 10.0},
    };
    // The empty TIN has range points but no triangles, so a refusal must hold both before and
    // after a network exists.
    for (const bool empty : {true, false}) {
        for (const PositionCase& c : kRefused) {
            SCOPED_TRACE(std::string(c.name) + (empty ? ", empty TIN" : ", built TIN"));
            auto tin = empty ? std::make_unique<VelkSurfaceTinImp>(true) : buildDelaunayTin(squareTerrainPoints(30, 2));
            NoElevationLog log;
            tin->setBuildCallbacks(noElevationCallbacks(log));
            const std::uint32_t points = tin->records().pointCount(), tris = tin->records().triangleCount();
            KoGePoint3d lo, hi;
            tin->getRange(&lo, &hi);
            std::uint32_t index = 5;
            EXPECT_EQ(tin->insertPoint(c.x, c.y, 1.0, VelkSurfacePoint::kAddedPoint, &index, true, true, true),
                      VelkSurfaceStatus::kInvalidPoint);
            EXPECT_EQ(index, kNoIndex);
            // A refused position is reported through the same callback as a point without an
            // elevation, once per point.
            EXPECT_EQ(log.calls, 1);
            EXPECT_EQ(tin->records().pointCount(), points);
            EXPECT_EQ(tin->records().triangleCount(), tris);
            KoGePoint3d lo2, hi2;
            tin->getRange(&lo2, &hi2);
            // The range is compared as well, because a refused coordinate that had already widened
            // it would distort later work even with the counts unchanged.
            EXPECT_EQ(lo2, lo);
            EXPECT_EQ(hi2, hi);
            if (!empty) {
                EXPECT_EQ(checkTinTopology(*tin), "");
            }
        }
    }
}

TEST(TinInputCoordinates, PointsAtTheLimitJoinTheNetwork)
{
    VelkSurfaceTinImp tin(true);
    // The limit itself is allowed. At this size the step of 0.125 still represents the offsets of
    // 1 and 3 in the last corner exactly.
    const double kLimit = 1e15;
    const KoGePoint3d corners[] = {{-kLimit, -kLimit, 1}, {kLimit, -kLimit, 2}, {kLimit, kLimit, 3},
                                   {-kLimit, kLimit, 4}, {0.5, -0.25, 5}, {kLimit - 1, kLimit - 3, 6}};
    for (const KoGePoint3d& p : corners) {
        std::uint32_t index = kNoIndex;
        ASSERT_EQ(tin.insertPoint(p.x, p.y, p.z, VelkSurfacePoint::kAddedPoint, &index, true, true, true),
                  VelkSurfaceStatus::kOk);
        // Having an owner triangle shows that the point is joined to the network and not merely
        // stored.
        EXPECT_NE(tin.ownerTriangle(index), kNoIndex) << p.x << " " << p.y;
    }
    // Runs after all insertions, so a later point that spoiled an earlier one is noticed.
    for (const KoGePoint3d& p : corners) {
        double z = 0.0;
        EXPECT_EQ(tin.findElevationAtXY(p.x, p.y, &z, false), VelkSurfaceStatus::kOk) << p.x << " " << p.y;
        EXPECT_NEAR(z, p.z, 1e-6);
    }
    EXPECT_EQ(checkTinTopology(tin), "");
    EXPECT_TRUE(tin.validate(nullptr));
}

TEST(TinInputCoordinates, ABatchSkipsItsRefusedPointsAndInfiniteElevations)
{
    auto pts = squareTerrainPoints(40, 6);
    // The refused points go at the end, so from this index on each entry of indices must be
    // kNoIndex.
    const std::size_t good = pts.size();
    pts.emplace_back(1e308, 50.0, 1.0);
    // The position is valid here and in the next line; only the infinite elevation rules the
    // points out.
    pts.emplace_back(30.5, 30.5, kInf);
    pts.emplace_back(60.5, 60.5, -kInf);
    KoArray<KoGePoint3d> array;
    for (const KoGePoint3d& p : pts) array.append(p);
    VelkSurfaceTinImp tin(true);
    NoElevationLog log;
    tin.setBuildCallbacks(noElevationCallbacks(log));
    std::vector<std::uint32_t> indices;
    // Skipped points do not fail the batch: the status stays kOk, and indices still has one entry
    // per input point.
    ASSERT_EQ(tin.addPointArray(array, VelkSurfacePoint::kAddedPoint, nullptr, &indices), VelkSurfaceStatus::kOk);
    EXPECT_EQ(log.calls, 3);
    ASSERT_EQ(indices.size(), pts.size());
    for (std::size_t k = good; k < pts.size(); ++k) EXPECT_EQ(indices[k], kNoIndex);
    EXPECT_EQ(checkTinTopology(tin), "");
    EXPECT_TRUE(tin.validate(nullptr));
    double plan = 0.0, surface = 0.0;
    tin.getArea(&plan, &surface, nullptr, nullptr);
    // The full square of 10,000 shows that the data still fills [0, 100] both ways and that the
    // point at 1e308 did not stretch it.
    EXPECT_NEAR(plan, 100.0 * 100.0, 1e-6);
    EXPECT_TRUE(std::isfinite(surface));
    double z = 0.0;
    // Queried where the point with infinite elevation was skipped, so the value has to come from
    // the accepted points around it.
    ASSERT_EQ(tin.findElevationAtXY(30.5, 30.5, &z, false), VelkSurfaceStatus::kOk);
    EXPECT_TRUE(std::isfinite(z));
}

} // namespace
