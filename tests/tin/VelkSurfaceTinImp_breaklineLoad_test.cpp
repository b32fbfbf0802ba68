#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "VelkSurfaceTin.h"
#include "support/VelkBreaklineFixtures.h"
#include "support/VelkGeometryOracles.h"
#include "support/VelkTinBreaklineOracle.h"
#include "support/VelkTinBuiltFixtures.h"
#include "support/VelkTinHandleProbe.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

using Status = VelkSurfaceStatus::Status;
using velktest::asArray;
using velktest::Polyline;

constexpr double kChainTolerance = 3e-4;

std::uint32_t pointAt(VelkSurfaceTinImp& tin, double x, double y)
{
    std::uint32_t point = kNoIndex;
    EXPECT_EQ(tin.findPointAtXY(x, y, &point), VelkSurfaceStatus::kOk) << x << ", " << y;
    return point;
}

bool joinedByLockedEdge(VelkSurfaceTinImp& tin, std::uint32_t a, std::uint32_t b)
{
    return velktest::lockedEdges(tin).count({std::min(a, b), std::max(a, b)}) != 0;
}

Status loadLines(VelkSurfaceTinImp& tin, const std::vector<Polyline>& lines, bool throughReader)
{
    if (throughReader) {
        velktest::ListBreaklines reader(lines);
        return tin.addBreakline(&reader, false, true);
    }
    for (const Polyline& line : lines)
        if (const Status st = tin.addBreakline(asArray(line), false, true); st != VelkSurfaceStatus::kOk) return st;
    return VelkSurfaceStatus::kOk;
}

void expectEverySegmentLocked(VelkSurfaceTinImp& tin, const std::vector<Polyline>& lines)
{
    const velktest::LockedChainOracle chains(tin, kChainTolerance);
    for (const Polyline& line : lines)
        for (std::size_t k = 1; k < line.size(); ++k)
            EXPECT_EQ(chains.faultOf(line[k - 1], line[k]), "")
                << line[k - 1].x << " " << line[k - 1].y << " - " << line[k].x << " " << line[k].y;
}

// Random polylines that cross each other and themselves, crossings given points (0x100), through
// both loading forms, over random and lattice TINs (lattice lines run through lattice points).
TEST(VelkSurfaceTinImpBreaklineLoad, CrossingPolylinesBecomeLockedChainsThroughBothForms)
{
    struct Input {
        const char* name;
        std::vector<KoGePoint3d> points;
        bool onIntegers;
    };
    const Input inputs[] = {{"random", squareTerrainPoints(300, 8), false},
                            {"lattice", latticeTerrainPoints(16), true}};
    for (const Input& input : inputs) {
        for (const bool reader : {false, true}) {
            SCOPED_TRACE(std::string(input.name) + (reader ? " through the reader" : " as arrays"));
            auto tin = buildDelaunayTin(input.points);
            tin->setGeneralOptions(VelkSurfaceTin::kDefaultGeneralOptions | 0x100);
            const auto lines = velktest::randomPolylines(4, 8, 7, 1, input.onIntegers ? 14 : 99, input.onIntegers);
            ASSERT_EQ(loadLines(*tin, lines, reader), VelkSurfaceStatus::kOk);
            EXPECT_EQ(velktest::findBreaklineTinFaults(*tin), "");
            expectEverySegmentLocked(*tin, lines);
        }
    }
}

// Over 10,000 points the reader form takes them into a quadtree, which also merges repeated
// positions (here five lines given twice); line by line each call stays in the list. Both end
// with the same locked edges.
TEST(VelkSurfaceTinImpBreaklineLoad, ListAndQuadTreePathsGiveTheSameLockedEdges)
{
    std::vector<Polyline> lines = velktest::wavyLines(60, 180, 0, 100);
    for (int k = 0; k < 5; ++k) lines.push_back(lines[k * 11]);
    auto inOneCall = buildDelaunayTin(squareTerrainPoints(400, 2));
    auto lineByLine = buildDelaunayTin(squareTerrainPoints(400, 2));
    velktest::ListBreaklines all(lines);
    ASSERT_EQ(inOneCall->addBreakline(&all, false, true), VelkSurfaceStatus::kOk);
    for (const Polyline& line : lines) {
        velktest::ListBreaklines one({line});
        ASSERT_EQ(lineByLine->addBreakline(&one, false, true), VelkSurfaceStatus::kOk);
    }
    for (VelkSurfaceTinImp* tin : {inOneCall.get(), lineByLine.get()}) {
        EXPECT_EQ(velktest::findBreaklineTinFaults(*tin), "");
        expectEverySegmentLocked(*tin, lines);
    }
    EXPECT_EQ(velktest::lockedEdgeCoordinates(*inOneCall), velktest::lockedEdgeCoordinates(*lineByLine));
    EXPECT_EQ(velktest::dataPointsInNetwork(*inOneCall), velktest::dataPointsInNetwork(*lineByLine));
}

struct FilterCounts {
    int low = 0, high = 0, noZ = 0;
};

void countLow(double, double, double, void* data)
{
    ++static_cast<FilterCounts*>(data)->low;
}
void countHigh(double, double, double, void* data)
{
    ++static_cast<FilterCounts*>(data)->high;
}
void countNoZ(double, double, void* data)
{
    ++static_cast<FilterCounts*>(data)->noZ;
}

// The line A, X, B with X filtered out: X is reported once, its record stays deleted, and A joins B.
TEST(VelkSurfaceTinImpBreaklineLoad, TheReaderReportsAndSkipsFilteredPoints)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        KoGePoint3d x;
        bool testElevations;
        std::uint32_t options;
        FilterCounts want;
    };
    const Case cases[] = {
        {"below the lower limit", {50, 50, -5}, true, 0x10, {1, 0, 0}},
        {"above the upper limit", {50, 50, 500}, true, 0x20, {0, 1, 0}},
        {"no elevation", {50, 50, -1e20}, false, 0, {0, 0, 1}},
        {"NaN z without a filter", {50, 50, nan}, true, 0x20, {0, 0, 1}},
        {"NaN z with the lower filter", {50, 50, nan}, true, 0x10, {1, 0, 0}},
        {"x not finite", {nan, 50, 3}, true, 0x30, {0, 0, 1}},
        {"y infinite", {50, inf, 3}, false, 0, {0, 0, 1}},
        {"beyond the coordinate limit", {2e15, 50, 3}, false, 0, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tin = buildDelaunayTin(squareTerrainPoints(60, 3));
        tin->setTestPointElevationInRange(c.testElevations);
        tin->setGeneralOptions(VelkSurfaceTin::kDefaultGeneralOptions | c.options);
        tin->setExcludeLessThan(0);
        tin->setExcludeGreaterThan(100);
        FilterCounts counts;
        VelkSurface::VelkSurfaceBuildCallbacks cb;
        cb.pointExcludedTooLow = countLow;
        cb.pointExcludedTooLowData = &counts;
        cb.pointExcludedTooHigh = countHigh;
        cb.pointExcludedTooHighData = &counts;
        cb.pointExcludedNoZ = countNoZ;
        cb.pointExcludedNoZData = &counts;
        tin->setBuildCallbacks(cb);
        const std::uint32_t first = tin->records().pointCount();
        velktest::ListBreaklines reader({{{30, 40, 7}, c.x, {70, 60, 9}}});
        ASSERT_EQ(tin->addBreakline(&reader, false, true), VelkSurfaceStatus::kOk);
        EXPECT_EQ(counts.low, c.want.low);
        EXPECT_EQ(counts.high, c.want.high);
        EXPECT_EQ(counts.noZ, c.want.noZ);
        EXPECT_TRUE(tin->getPointDeletedFlag(first + 1));
        EXPECT_TRUE(joinedByLockedEdge(*tin, first, first + 2));
        EXPECT_EQ(velktest::findBreaklineTinFaults(*tin), "");
    }
}

// Lines that keep one point or lose their last one: the line with one point forms no edge, and
// the last stored point of a line ends it.
TEST(VelkSurfaceTinImpBreaklineLoad, LinesAreMarkedByTheirStoredPoints)
{
    auto tin = buildDelaunayTin(squareTerrainPoints(60, 4));
    const std::uint32_t first = tin->records().pointCount();
    velktest::ListBreaklines reader(
        {{{20, 20, 1}, {40, 25, 1}, {45, 30, -1e20}}, {{50, 50, 1}, {60, 50, -1e20}}, {{70, 70, 1}, {80, 75, 1}}});
    ASSERT_EQ(tin->addBreakline(&reader, false, true), VelkSurfaceStatus::kOk);
    const auto flags = [&](std::uint32_t p) { return tin->pointRecord(p)->m_flags & 0xC; };
    EXPECT_EQ(flags(first), VelkSurfaceTinPoint::kFeatureStart);
    EXPECT_EQ(flags(first + 1), VelkSurfaceTinPoint::kFeatureEnd);
    EXPECT_EQ(flags(first + 3), VelkSurfaceTinPoint::kFeatureStart | VelkSurfaceTinPoint::kFeatureEnd);
    EXPECT_EQ(flags(first + 5), VelkSurfaceTinPoint::kFeatureStart);
    EXPECT_EQ(flags(first + 6), VelkSurfaceTinPoint::kFeatureEnd);
    const auto locked = velktest::lockedEdges(*tin);
    EXPECT_EQ(locked.size(), 2u);
    EXPECT_TRUE(joinedByLockedEdge(*tin, first, first + 1));
    EXPECT_TRUE(joinedByLockedEdge(*tin, first + 5, first + 6));
}

// An array breakline along existing vertices adds no point to the network and locks their edges.
TEST(VelkSurfaceTinImpBreaklineLoad, ABreaklineOnExistingVerticesOnlyLocksEdges)
{
    auto tin = buildDelaunayTin(latticeTerrainPoints(8));
    const std::uint32_t inNetwork = velktest::dataPointsInNetwork(*tin);
    const Polyline line{{1, 1, 0}, {2, 1, 0}, {3, 2, 0}, {3, 3, 0}, {3, 4, 0}};
    ASSERT_EQ(tin->addBreakline(asArray(line), false, true), VelkSurfaceStatus::kOk);
    EXPECT_EQ(velktest::dataPointsInNetwork(*tin), inNetwork);
    EXPECT_TRUE(joinedByLockedEdge(*tin, pointAt(*tin, 1, 1), pointAt(*tin, 2, 1)));
    EXPECT_TRUE(joinedByLockedEdge(*tin, pointAt(*tin, 2, 1), pointAt(*tin, 3, 2)));
    EXPECT_TRUE(joinedByLockedEdge(*tin, pointAt(*tin, 3, 2), pointAt(*tin, 3, 3)));
    EXPECT_TRUE(joinedByLockedEdge(*tin, pointAt(*tin, 3, 3), pointAt(*tin, 3, 4)));
    EXPECT_EQ(velktest::lockedEdges(*tin).size(), 4u);
}

// A data clip: a line wholly outside adds nothing; one it cuts goes in piece by piece with no edge
// across the cut, and the clip is in force again afterwards.
TEST(VelkSurfaceTinImpBreaklineLoad, TheArrayFormLoadsThePiecesInsideTheDataClip)
{
    auto tin = buildDelaunayTin(squareTerrainPoints(80, 6));
    // The square 10..90 less a notch from its bottom up to y = 60 over x in 45..55.
    KoArray<KoGePoint3d> clip = velktest::makePolygon(
        {{10, 10, 0}, {45, 10, 0}, {45, 60, 0}, {55, 60, 0}, {55, 10, 0}, {90, 10, 0}, {90, 90, 0}, {10, 90, 0}});
    ASSERT_EQ(tin->setDataClip(clip), VelkSurfaceStatus::kOk);
    const std::uint32_t points = tin->records().pointCount();
    EXPECT_EQ(tin->addBreakline(asArray({{0, 95, 1}, {100, 96, 1}}), false, true), VelkSurfaceStatus::kOk);
    EXPECT_EQ(tin->records().pointCount(), points);
    EXPECT_TRUE(velktest::lockedEdges(*tin).empty());

    ASSERT_EQ(tin->addBreakline(asArray({{20, 30, 1}, {80, 30, 1}}), false, true), VelkSurfaceStatus::kOk);
    EXPECT_NE(tin->getDataClip(), nullptr);
    const velktest::LockedChainOracle chains(*tin, kChainTolerance);
    EXPECT_EQ(chains.faultOf({20, 30, 0}, {45, 30, 0}), "");
    EXPECT_EQ(chains.faultOf({55, 30, 0}, {80, 30, 0}), "");
    EXPECT_NE(chains.faultOf({20, 30, 0}, {80, 30, 0}), "");
    EXPECT_EQ(velktest::findBreaklineTinFaults(*tin), "");
}

std::size_t flatTriangles(VelkSurfaceTinImp& tin)
{
    std::size_t count = 0;
    for (std::uint32_t t = 0; t < tin.records().triangleCount(); ++t) {
        if (!tin.isInNetwork(t) || tin.getDeletedFlag(t)) continue;
        KoGePoint3d c[3];
        tin.getPoints(t, c);
        if (c[0].z == c[1].z && c[1].z == c[2].z) ++count;
    }
    return count;
}

// A contour line zigzagging at one elevation leaves flat triangles between its teeth; the reducer
// at its points swaps them away, also when the line's first point was skipped.
TEST(VelkSurfaceTinImpBreaklineLoad, FlatFacesAtTheLinesPointsAreReducedPastASkippedPoint)
{
    Polyline zigzag{{15, 50, -1e20}};
    for (int k = 0; k <= 10; ++k) zigzag.emplace_back(20 + 6 * k, k % 2 ? 56 : 50, 10);
    auto plain = buildDelaunayTin(squareTerrainPoints(40, 9));
    auto reduced = buildDelaunayTin(squareTerrainPoints(40, 9));
    ASSERT_EQ(plain->addBreakline(asArray(zigzag), false, true), VelkSurfaceStatus::kOk);
    ASSERT_EQ(reduced->addBreakline(asArray(zigzag), true, true), VelkSurfaceStatus::kOk);
    EXPECT_GT(flatTriangles(*plain), 3u);
    EXPECT_EQ(flatTriangles(*reduced), 0u);
    EXPECT_EQ(velktest::findBreaklineTinFaults(*reduced), "");
}

double planeZ(double x, double y)
{
    return 3.0 + 0.5 * x - 0.25 * y;
}

std::vector<std::uint32_t> pointsOfType(VelkSurfaceTinImp& tin, std::uint32_t type)
{
    std::vector<std::uint32_t> out;
    for (std::uint32_t p = 0; p < tin.records().pointCount(); ++p)
        if (tin.ownerTriangle(p) != kNoIndex && tin.getPointType(p) == type) out.push_back(p);
    return out;
}

// On a TIN sampled from a plane every point a line without elevations puts in lies on the plane,
// and the line runs as a chain of locked edges through them.
TEST(VelkSurfaceTinImpBreaklineLoad, NoElevationPointsLieOnTheSurface)
{
    std::vector<KoGePoint3d> samples = squareTerrainPoints(200, 12);
    for (KoGePoint3d& p : samples) p.z = planeZ(p.x, p.y);
    auto tin = buildDelaunayTin(samples);
    KoArray<KoGePoint3d> line = asArray({{5, 7, 0}, {60, 35, 0}, {40, 90, 0}, {95, 60, 0}});
    std::vector<std::uint32_t> added;
    ASSERT_EQ(tin->insertNDBreakline(line, 2, &added, false, true), VelkSurfaceStatus::kOk);
    ASSERT_GT(added.size(), 10u);
    for (const std::uint32_t p : pointsOfType(*tin, VelkSurfacePoint::kPointType8)) {
        const KoGePoint3d q = tin->getPoint3d(p);
        EXPECT_NEAR(q.z, planeZ(q.x, q.y), 1e-9) << q.x << " " << q.y;
    }
    EXPECT_EQ(velktest::findBreaklineTinFaults(*tin), "");
    const velktest::LockedChainOracle chains(*tin, kChainTolerance);
    for (std::int32_t k = 1; k < line.length(); ++k) EXPECT_EQ(chains.faultOf(line[k - 1], line[k]), "") << k;
}

// A data clip cuts the line into pieces; the second ends beyond the range box, with its last
// segments wholly outside it. Every piece still goes in, up to the border of the data.
//   the clip: 0..400 by 40..70, less a notch from the bottom up to y = 65 over x in 40..50 and
//   one from the top down to y = 52 over x in 305..306; the line runs out along y = 50 and back
//   along y = 60.
TEST(VelkSurfaceTinImpBreaklineLoad, EveryPieceOfAClippedLineGoesInThoughOneLeavesTheRangeBox)
{
    VelkTinHandleProbe handle(L"nd", nullptr, true);
    ASSERT_EQ(handle.addPointArray(asArray(squareTerrainPoints(150, 13)), VelkSurfacePoint::kAddedPoint, nullptr),
              VelkSurfaceStatus::kOk);
    KoArray<KoGePoint3d> clip = velktest::makePolygon({{0, 40, 0},
                                                       {40, 40, 0},
                                                       {40, 65, 0},
                                                       {50, 65, 0},
                                                       {50, 40, 0},
                                                       {400, 40, 0},
                                                       {400, 70, 0},
                                                       {306, 70, 0},
                                                       {306, 52, 0},
                                                       {305, 52, 0},
                                                       {305, 70, 0},
                                                       {0, 70, 0}});
    ASSERT_EQ(handle.setDataClip(clip, false), VelkSurfaceStatus::kOk);
    KoArray<KoGePoint3d> line =
        asArray({{10, 50, 0}, {300, 50, 0}, {300, 55, 0}, {310, 55, 0}, {310, 60, 0}, {10, 60, 0}});
    ASSERT_EQ(handle.insertNDBreakline(line, true), VelkSurfaceStatus::kOk);
    VelkSurfaceTinImp& tin = handle.live();
    const velktest::LockedChainOracle chains(tin, kChainTolerance);
    for (const double y : {50.0, 60.0}) {
        EXPECT_EQ(chains.faultOf({10, y, 0}, {40, y, 0}), "") << y;
        EXPECT_EQ(chains.faultOf({50, y, 0}, {100, y, 0}), "") << y;
    }
    EXPECT_EQ(velktest::findBreaklineTinFaults(tin), "");
}

TEST(VelkSurfaceTinImpBreaklineLoad, ALineWhollyOutsideTheRangeBoxAddsNothing)
{
    auto tin = buildDelaunayTin(squareTerrainPoints(50, 14));
    const std::uint32_t points = tin->records().pointCount();
    KoArray<KoGePoint3d> line = asArray({{500, 500, 0}, {600, 520, 0}, {700, 480, 0}});
    EXPECT_EQ(tin->insertNDBreakline(line, 2, nullptr, false, true), VelkSurfaceStatus::kNoOverlap);
    EXPECT_EQ(tin->records().pointCount(), points);
}

// The middle segment crosses a hole cut out of the network, so its walk fails: the call reports
// that failure, and the last segment still goes in.
TEST(VelkSurfaceTinImpBreaklineLoad, AFailedMiddleSegmentIsReportedAndTheRestInserted)
{
    auto tin = buildDelaunayTin(latticeTerrainPoints(8));
    ASSERT_TRUE(tin->removeTriangle(findNetworkTriangleBruteForce(*tin, 3.4, 3.6)));
    const KoGePoint3d end(0.6, 6.6, 0);
    KoArray<KoGePoint3d> line = asArray({{6.2, 6.6, 0}, {6.2, 4.6, 0}, {0.6, 2.6, 0}, end});
    std::vector<std::uint32_t> added;
    // Unlocked, so that no gap in the chain gives the failure away instead.
    EXPECT_EQ(tin->insertNDBreakline(line, 2, &added, false, false), VelkSurfaceStatus::kFailed);
    ASSERT_FALSE(added.empty());
    EXPECT_EQ(tin->getPoint3d(added.back()), KoGePoint3d(end.x, end.y, tin->getPoint3d(added.back()).z));
}

// Over a hidden hole (mode 2) no point goes inside it; the pieces on both sides are locked and the
// pair across the hole is not, which is no failure.
TEST(VelkSurfaceTinImpBreaklineLoad, AHiddenHoleBreaksTheChainWithoutFailure)
{
    auto tin = buildDelaunayTin(latticeTerrainPoints(10));
    std::vector<std::uint32_t> hole;
    for (std::uint32_t t = 0; t < tin->records().triangleCount(); ++t) {
        if (!tin->isInNetwork(t)) continue;
        const KoGePoint3d c = tin->getCentroid(t);
        if (c.x > 4 && c.x < 6 && c.y > 3 && c.y < 6) {
            tin->setDeletedFlag(t, true);
            hole.push_back(t);
        }
    }
    KoArray<KoGePoint3d> line = asArray({{1.5, 4.3, 0}, {8.5, 4.6, 0}});
    std::vector<std::uint32_t> added;
    ASSERT_EQ(tin->insertNDBreakline(line, 2, &added, false, true), VelkSurfaceStatus::kOk);
    for (const std::uint32_t p : added) {
        const KoGePoint3d q = tin->getPoint3d(p);
        EXPECT_FALSE(q.x > 4.01 && q.x < 5.99) << q.x << " " << q.y;
    }
    const velktest::LockedChainOracle chains(*tin, kChainTolerance);
    const auto at = [](double x) { return KoGePoint3d(x, 4.3 + 0.3 * (x - 1.5) / 7.0, 0); };
    EXPECT_EQ(chains.faultOf(at(1.5), at(4)), "");
    EXPECT_EQ(chains.faultOf(at(6), at(8.5)), "");
    EXPECT_NE(chains.faultOf(at(1.5), at(8.5)), "");
}

} // namespace
