#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "VelkSurfaceTolerances.h"
#include "foundation/VelkBitArray.h"
#include "platform/utility/VelkProgress.h"
#include "support/VelkContourFixtures.h"
#include "support/VelkFakeSurface.h"
#include "support/VelkTinBuiltFixtures.h"

namespace {

// Every level of the trace against the oracle, and the storing pass against the counting pass.
void expectLevelsMatchTheOracle(VelkSurfaceTinImp& tin, const VelkSurfaceImpEnumContoursData& data)
{
    for (const VelkSurfaceContourLevel& level : data.levels) {
        SCOPED_TRACE("level " + std::to_string(level.elevation));
        EXPECT_EQ(static_cast<std::size_t>(level.segmentCount), level.segments.size());
        EXPECT_EQ(compareSegmentSets(segmentsOfLevel(level), expectedContourSegments(tin, level.elevation), 1e-9), "");
    }
}

TEST(TinContours, RandomTerrainSegmentsAreTheCrossingsOfEveryTriangle)
{
    for (const unsigned seed : {1u, 2u, 3u}) {
        auto tin = buildDelaunayTin(squareTerrainPoints(400, seed));
        // Specific elevations make the list uneven, one of them far below the data.
        const std::vector<double> specific =
            seed == 2 ? std::vector<double>{45.123, 50.0001, 52.25, -1e9} : std::vector<double>{};
        const auto data = traceTinContours(*tin, 0.37, 0.5, specific);
        ASSERT_TRUE(data);
        EXPECT_GT(data->levels.size(), 30u);
        expectLevelsMatchTheOracle(*tin, *data);
        // The storing pass over the triangles the counting pass found levels in stores what a pass
        // over every triangle stores, segment for segment.
        const auto everyTriangle = traceTinContours(*tin, 0.37, 0.5, specific, 0, 0.0, VelkTracePasses::kStoreOverAll);
        ASSERT_EQ(everyTriangle->levels.size(), data->levels.size());
        for (std::size_t k = 0; k < data->levels.size(); ++k) {
            const auto& a = data->levels[k].segments;
            const auto& b = everyTriangle->levels[k].segments;
            ASSERT_EQ(a.size(), b.size());
            for (std::size_t j = 0; j < a.size(); ++j) EXPECT_TRUE(a[j].start == b[j].start && a[j].end == b[j].end);
        }
    }
}

// Integer lattices with integer heights: levels run through vertices, along edges and over flats.
struct LatticeCase {
    const char* name;
    int n;
    double (*z)(double x, double y);
};
const LatticeCase kLattices[] = {
    {"pyramid", 12, [](double x, double y) { return std::max(0.0, 5.0 - std::max(std::fabs(x - 6), std::fabs(y - 6))); }},
    {"diamond ridge", 12, [](double x, double y) { return std::max(0.0, 6.0 - std::fabs(x - 6) - std::fabs(y - 6)); }},
    {"terraced pyramid",
     14,
     [](double x, double y) { return std::floor(std::max(0.0, 6.0 - std::max(std::fabs(x - 7), std::fabs(y - 7))) / 2); }},
    {"valley and ridge", 10, [](double x, double y) { return std::fabs(x - 5) + (y > 4 ? 1.0 : 0.0); }},
    {"pit", 10, [](double x, double y) { return std::min(4.0, std::max(std::fabs(x - 5), std::fabs(y - 5))); }},
};

TEST(TinContours, IntegerLatticesGiveEachSegmentOnceAndOutlineTerraces)
{
    for (const LatticeCase& c : kLattices) {
        SCOPED_TRACE(c.name);
        const VelkFakeMesh mesh(c.n, c.n, 0.0, 0.0, 1.0, c.z);
        auto tin = buildTinFromMesh(mesh);
        const auto data = traceTinContours(*tin, 0.0, 1.0);
        ASSERT_TRUE(data);
        expectLevelsMatchTheOracle(*tin, *data);
        expectLevelsMatchTheOracle(*tin, *traceTinContours(*tin, 0.0, 1.0, {}, 0, 0.0, VelkTracePasses::kStoreOverAll));
        for (const VelkSurfaceContourLevel& level : data->levels) {
            const auto segments = segmentsOfLevel(level);
            for (std::size_t i = 0; i < segments.size(); ++i)
                for (std::size_t j = i + 1; j < segments.size(); ++j)
                    EXPECT_NE(compareSegmentSets({segments[i]}, {segments[j]}, 0.0), "") << "a segment twice";
        }
    }
}

// The counting pass over the spans reads fewer triangles than the full pass: it must leave the same
// counts and the same marks, so that the storing pass stores the same segments in the same order.
void expectTheSameTrace(const VelkSurfaceImpEnumContoursData& got, const VelkSurfaceImpEnumContoursData& want)
{
    EXPECT_EQ(got.spannedTriangles.words(), want.spannedTriangles.words());
    ASSERT_EQ(got.levels.size(), want.levels.size());
    for (std::size_t k = 0; k < want.levels.size(); ++k) {
        const VelkSurfaceContourLevel &a = got.levels[k], &b = want.levels[k];
        EXPECT_EQ(a.segmentCount, b.segmentCount) << "level " << b.elevation;
        ASSERT_EQ(a.segments.size(), b.segments.size()) << "level " << b.elevation;
        for (std::size_t j = 0; j < a.segments.size(); ++j)
            EXPECT_TRUE(a.segments[j].start == b.segments[j].start && a.segments[j].end == b.segments[j].end);
    }
}

TEST(TinContours, ACountingPassOverTheSpansFindsWhatTheFullPassFinds)
{
    // Levels at base 0.1 and interval 1 run exactly through the lattices' vertices, raised by 0.1 the
    // way the levels are made (repeated addition): 0.1 + k has no float of its own, so a span not
    // rounded outward loses the triangles whose lowest or highest vertex lies on a level.
    for (const LatticeCase& c : kLattices) {
        SCOPED_TRACE(c.name);
        const VelkFakeMesh mesh(c.n, c.n, 0.0, 0.0, 1.0, [&c](double x, double y) {
            double z = 0.1;
            for (int k = 0; k < static_cast<int>(c.z(x, y)); ++k) z += 1.0;
            return z;
        });
        auto tin = buildTinFromMesh(mesh);
        for (std::uint32_t t = 0; t < tin->records().triangleCount(); t += 7) tin->setDeletedFlag(t, true);
        const auto want = traceTinContours(*tin, 0.1, 1.0);
        const auto got = traceTinContours(*tin, 0.1, 1.0, {}, 0, 0.0, VelkTracePasses::kCountOverSpans);
        ASSERT_TRUE(want && got);
        expectTheSameTrace(*got, *want);
    }
    // A triangulation with range points, uneven levels and the slope filter.
    auto tin = buildDelaunayTin(squareTerrainPoints(400, 5));
    const std::vector<double> specific{45.123, 50.0001, -1e9};
    const auto slope = VelkSurface::kContourSlopeFilter;
    const auto want = traceTinContours(*tin, 0.37, 0.5, specific, slope, 60.0);
    const auto got = traceTinContours(*tin, 0.37, 0.5, specific, slope, 60.0, VelkTracePasses::kCountOverSpans);
    ASSERT_TRUE(want && got);
    expectTheSameTrace(*got, *want);
}

TEST(TinContours, TheSpansHoldTheTrianglesThatTraceLevelsOfTheirOwn)
{
    //   3 --- 2 --- 5   6 --- 7    triangle 0 (0, 1, 2) rises, 1 (0, 2, 3) is hidden, 2 (1, 4, 5)
    //   |   / | \   |   |   /      has a vertex beyond the guard, 3 (1, 5, 2) is out of the network,
    //   | /   |   \ |   | /        4 (6, 8, 7) is flat
    //   0 --- 1 --- 4   8
    auto tin = buildTinFromTriangles({{0, 0, 0.1}, {1, 0, 0.7}, {1, 1, 0.3}, {0, 1, 0.2}, {2, 0, 200000},
                                      {2, 1, 0.4}, {3, 1, 0.5}, {4, 1, 0.5}, {3, 0, 0.5}},
                                     {{0, 1, 2}, {0, 2, 3}, {1, 4, 5}, {1, 5, 2}, {6, 8, 7}});
    tin->setDeletedFlag(1, true);
    tin->triangleRecord(3)->m_flags |= VelkSurfaceTinTriangle::kNotInNetwork;
    double zMin = 0.0, zMax = 0.0, rangeMin = 0.0, rangeMax = 0.0;
    VelkTriangleElevationSpans spans;
    EXPECT_TRUE(tin->getElevationRangeAndSpans(false, zMin, zMax, spans, 1));
    EXPECT_TRUE(tin->getElevationRange(false, rangeMin, rangeMax));
    EXPECT_EQ(zMin, rangeMin);
    EXPECT_EQ(zMax, rangeMax);
    EXPECT_EQ(zMin, 0.1);
    EXPECT_EQ(zMax, 0.7);
    ASSERT_EQ(spans.size(), 5u);
    EXPECT_LE(spans[0].low, 0.1);
    EXPECT_GE(spans[0].high, 0.7);
    for (const std::uint32_t t : {1u, 2u, 3u, 4u}) EXPECT_TRUE(spans[t].isEmpty()) << "triangle " << t;
}

TEST(TinContours, TheSpansScannedOnSeveralThreadsAreThoseOfOne)
{
    // Enough triangles for four parts, some hidden and one beyond the guard.
    std::vector<KoGePoint3d> points = squareTerrainPoints(40000, 13);
    points[123].z = 150000.0;
    auto tin = buildDelaunayTin(points);
    for (std::uint32_t t = 0; t < tin->records().triangleCount(); t += 11) tin->setDeletedFlag(t, true);
    double zMin = 0.0, zMax = 0.0;
    VelkTriangleElevationSpans want;
    ASSERT_TRUE(tin->getElevationRangeAndSpans(false, zMin, zMax, want, 1));
    ASSERT_GT(want.size(), 4u * 16384u);
    std::uint32_t counted = 0;
    for (std::uint32_t t = 0; t < want.size(); ++t) {
        KoGePoint3d c[3];
        tin->getPoints(t, c);
        counted += tin->isInNetwork(t) && !tin->getDeletedFlag(t) && c[0].z < 1e5 && c[1].z < 1e5 && c[2].z < 1e5;
    }
    VelkProgress::Listener listener;
    VelkProgress::setListener(&listener);
    VelkProgress::setProgressStart(L"contours", 1);
    for (const std::uint32_t tasks : {2u, 4u, 10u}) {
        SCOPED_TRACE(std::to_string(tasks) + " tasks");
        VelkProgress::setProgressTaskStart(L"range", 1);
        double low = 0.0, high = 0.0;
        VelkTriangleElevationSpans got;
        ASSERT_TRUE(tin->getElevationRangeAndSpans(true, low, high, got, tasks));
        const std::uint32_t ticks = VelkProgress::data().taskCounter.load();
        VelkProgress::setProgressEnd();
        EXPECT_EQ(low, zMin);
        EXPECT_EQ(high, zMax);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t t = 0; t < want.size(); ++t) {
            ASSERT_TRUE(got[t].low == want[t].low && got[t].high == want[t].high) << "triangle " << t;
        }
        // A tick for every visible triangle within the guard, all from this thread.
        EXPECT_EQ(ticks, counted);
    }
    VelkProgress::setProgressEnd();
    VelkProgress::setListener(nullptr);
}

//   3 ----- 2      two triangles (0, 1, 2) and (0, 2, 3); the level runs along a shared or a border
//   |     / |      edge of triangles whose third vertex lies above or below it
//   |   /   |
//   0 ----- 1
struct EdgeCase {
    const char* name;
    double z[4];
    double level;
    std::size_t segments;
};
const EdgeCase kEdgeCases[] = {
    {"shared edge, one side up, one down", {0, -1, 0, 1}, 0.0, 1},
    {"shared valley edge", {0, 1, 0, 1}, 0.0, 1},
    {"shared ridge edge", {0, -1, 0, -1}, 0.0, 1},
    {"border edge at the level", {0, 0, 1, 1}, 0.0, 1},
    {"level only at a vertex", {0, 0, 10, 0}, 10.0, 0},
    {"border edge of a single rise", {0, 0, 10, 5}, 0.0, 1},
};

TEST(TinContours, ALevelAlongAnEdgeIsTracedOnceAndATouchedVertexNotAtAll)
{
    for (const EdgeCase& c : kEdgeCases) {
        SCOPED_TRACE(c.name);
        // No range points: the border edges have no neighbour at all.
        auto tin = buildTinFromTriangles({{0, 0, c.z[0]}, {1, 0, c.z[1]}, {1, 1, c.z[2]}, {0, 1, c.z[3]}},
                                         {{0, 1, 2}, {0, 2, 3}});
        const auto data = traceTinContours(*tin, c.level, 1000.0, {c.level});
        ASSERT_TRUE(data);
        std::size_t total = 0;
        for (const VelkSurfaceContourLevel& level : data->levels)
            if (level.elevation == c.level) total = level.segments.size();
        EXPECT_EQ(total, c.segments);
        expectLevelsMatchTheOracle(*tin, *data);
    }
}

//  12--13--14--15      a horizontal square (5, 6, 10, 9) at z 1 in a 3 x 3 lattice; the ring
//   |   |   |   |      around it either rises everywhere or falls on the west side only
//   8---9--10--11
//   |   |   |   |
//   4---5---6---7
//   |   |   |   |
//   0---1---2---3
TEST(TinContours, TerracesAreOutlinedWholeOrWhereTheGroundFallsAway)
{
    const auto terrace = [](bool westFalls) {
        return VelkFakeMesh(3, 3, 0.0, 0.0, 1.0, [westFalls](double x, double y) {
            const bool inner = x >= 1 && x <= 2 && y >= 1 && y <= 2;
            if (inner) return 1.0;
            return westFalls && x == 0 ? 0.0 : 2.0;
        });
    };
    for (const bool westFalls : {false, true}) {
        SCOPED_TRACE(westFalls ? "ground below to the west" : "ground above all round");
        auto tin = buildTinFromMesh(terrace(westFalls));
        const auto data = traceTinContours(*tin, 0.0, 1.0);
        ASSERT_TRUE(data);
        const VelkSurfaceContourLevel* one = nullptr;
        for (const VelkSurfaceContourLevel& level : data->levels)
            if (level.elevation == 1.0) one = &level;
        ASSERT_NE(one, nullptr);
        std::vector<VelkPlanSegment> want;
        if (westFalls) {
            want = {canonicalSegment({1, 1, 1}, {1, 2, 1})};
        } else {
            want = {canonicalSegment({1, 1, 1}, {2, 1, 1}), canonicalSegment({2, 1, 1}, {2, 2, 1}),
                    canonicalSegment({2, 2, 1}, {1, 2, 1}), canonicalSegment({1, 2, 1}, {1, 1, 1})};
        }
        // On the west side the slope down crosses level 1 again only at the square's edge itself.
        const auto got = segmentsOfLevel(*one);
        std::vector<VelkPlanSegment> onSquare;
        for (const VelkPlanSegment& s : got)
            if (s.a.x >= 1 && s.b.x >= 1) onSquare.push_back(s);
        EXPECT_EQ(compareSegmentSets(onSquare, want, 0.0), "");
        expectLevelsMatchTheOracle(*tin, *data);
    }
}

TEST(TinContours, AFlatRegionOnTheBorderOfATinWithoutRangePointsIsOutlined)
{
    // The terrace touches the border: the turn round its corner meets edges without neighbour.
    const VelkFakeMesh mesh(3, 2, 0.0, 0.0, 1.0, [](double x, double) { return x <= 1 ? 1.0 : 3.0; });
    auto tin = buildTinFromMesh(mesh);
    const auto data = traceTinContours(*tin, 0.0, 1.0);
    ASSERT_TRUE(data);
    expectLevelsMatchTheOracle(*tin, *data);
    // The region's whole outline: two edges on the border, one on each of its open sides, two inside.
    for (const VelkSurfaceContourLevel& level : data->levels) {
        if (level.elevation == 1.0) {
            EXPECT_EQ(level.segments.size(), 6u);
        }
    }
}

TEST(TinContours, StepAroundAFlatVertexStopsAtTheFirstEdgeThatLeavesTheFlat)
{
    // Terrace at z 1 for x <= 1 in a 2 x 1 lattice: from the lower-left triangle's bottom edge the
    // turn round (1, 0) goes on through the flat to the edge (1, 0)-(1, 1), whose neighbour rises.
    const VelkFakeMesh mesh(2, 1, 0.0, 0.0, 1.0, [](double x, double) { return x <= 1 ? 1.0 : 3.0; });
    auto tin = buildTinFromMesh(mesh);
    std::uint32_t tri = kNoIndex, edge = 3;
    bool higher = true, visible = false;
    // Triangle 0 = (0,0)-(1,0)-(1,1), edge 0 runs (0,0) to (1,0); its edge from (1,0) is edge 1.
    EXPECT_FALSE(tin->stepAroundPointAcrossFlatEdges(0, 0, &tri, &edge, &higher, &visible, tin.get()));
    EXPECT_EQ(tri, 0u);
    EXPECT_EQ(edge, 1u);
    EXPECT_TRUE(visible);
    EXPECT_FALSE(higher);
    // From edge 2 of triangle 1 ((0,1) to (0,0)) round (0,0): the bottom edge has no neighbour.
    tin->stepAroundPointAcrossFlatEdges(1, 2, &tri, &edge, &higher, &visible, tin.get());
    EXPECT_EQ(tri, 0u);
    EXPECT_EQ(edge, 0u);
    EXPECT_FALSE(visible);
}

TEST(TinContours, GuardsAndFiltersKeepTrianglesOut)
{
    //   3 ----- 2    triangle (0, 1, 2) rises 1 per unit (slope 1), (0, 2, 3) carries a vertex at
    //   |     / |    200000 (outside the elevation guard)
    //   0 ----- 1
    auto tin = buildTinFromTriangles({{0, 0, 0}, {1, 0, 1}, {1, 1, 1}, {0, 1, 200000}}, {{0, 1, 2}, {0, 2, 3}});
    double zMin = 0.0, zMax = 0.0;
    EXPECT_TRUE(tin->getElevationRange(false, zMin, zMax));
    EXPECT_EQ(zMin, 0.0);
    EXPECT_EQ(zMax, 1.0);
    const auto plain = traceTinContours(*tin, 0.5, 1.0);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->levels[0].segments.size(), 1u);
    // The slope filter: 1.0 x 100 is at least 100, so the only triangle left is skipped.
    const auto filtered = traceTinContours(*tin, 0.5, 1.0, {}, VelkSurface::kContourSlopeFilter, 100.0);
    ASSERT_TRUE(filtered);
    for (const VelkSurfaceContourLevel& level : filtered->levels) EXPECT_TRUE(level.segments.empty());
    const auto steeper = traceTinContours(*tin, 0.5, 1.0, {}, VelkSurface::kContourSlopeFilter, 100.5);
    ASSERT_TRUE(steeper);
    EXPECT_EQ(steeper->levels[0].segments.size(), 1u);

    // Nothing of an all-hidden TIN, and the range stays empty.
    tin->setDeletedFlag(0, true);
    EXPECT_TRUE(tin->getElevationRange(false, zMin, zMax));
    EXPECT_EQ(zMin, INFINITY);
    EXPECT_EQ(zMax, -INFINITY);
}

TEST(TinContours, ACollectionWithoutLevelsOrOnAnotherSurfaceFails)
{
    auto tin = buildTinFromTriangles({{0, 0, 0}, {1, 0, 1}, {1, 1, 2}}, {{0, 1, 2}});
    VelkSurfaceImpEnumContoursData data;
    data.surface = tin.get();
    data.interval = 1.0;
    data.phase = VelkSurfaceImpEnumContoursData::kCountingPhase;
    EXPECT_FALSE(tin->collectContourSegments(&data));
    EXPECT_EQ(data.visited, nullptr);
    EXPECT_FALSE(tin->collectContourSegmentsInLevelSpan(&data));
    VelkFakeSurfaceImp other;
    data.surface = &other;
    data.levels.emplace_back().elevation = 0.5;
    EXPECT_FALSE(tin->collectContourSegments(&data));
    EXPECT_EQ(tin->getContourProgressTotal(), 1u);
    EXPECT_EQ(tin->getTriangleIdCount(), 1u);
}

class CountingListener : public VelkProgress::Listener {
public:
    void taskStatusChanged(std::uint32_t) override { ++reports; }
    int reports = 0;
};

TEST(TinContours, ProgressTicksOnceForEveryTracedTriangle)
{
    CountingListener listener;
    VelkProgress::setListener(&listener);
    auto tin = buildTinFromTriangles({{0, 0, 0}, {1, 0, 1}, {1, 1, 1}, {0, 1, 200000}}, {{0, 1, 2}, {0, 2, 3}});
    VelkProgress::setProgressStart(L"contours", 1);
    VelkProgress::setProgressTaskStart(L"trace", 2);
    const std::uint32_t before = VelkProgress::data().taskCounter.load();
    const auto data = traceTinContours(*tin, 0.5, 1.0);
    ASSERT_TRUE(data);
    VelkSurfaceImpEnumContoursData counting;
    counting.surface = tin.get();
    counting.interval = 1.0;
    counting.levels = {VelkSurfaceContourLevel{0.5, 0, {}}};
    counting.progress = true;
    counting.phase = VelkSurfaceImpEnumContoursData::kCountingPhase;
    EXPECT_TRUE(tin->collectContourSegments(&counting));
    // The triangle beyond the guard gets no tick; the traced one gets one.
    EXPECT_EQ(VelkProgress::data().taskCounter.load(), before + 1);
    VelkProgress::setProgressEnd();
    VelkProgress::setProgressEnd();
    VelkProgress::setListener(nullptr);
}

class CancellingListener : public VelkProgress::Listener {
public:
    bool cancelRequested() override { return true; }
};

TEST(TinContours, CancellationShortensOnlyTheLevelLoopOfATriangleSpanningManyLevels)
{
    // (0, 1, 2) rises through 2000 levels; (0, 2, 3) through 2. A host that cancels cuts the first
    // triangle's loop after one level; the second is still traced whole.
    auto tin = buildTinFromTriangles({{0, 0, 0}, {1, 0, 2000}, {1, 1, 1.8}, {0, 1, 1.2}}, {{0, 1, 2}, {0, 2, 3}});
    CancellingListener listener;
    VelkProgress::setListener(&listener);
    VelkSurfaceImpEnumContoursData data;
    data.surface = tin.get();
    data.interval = 1.0;
    for (int k = 0; k <= 2001; ++k) data.levels.emplace_back().elevation = k + 0.5;
    data.phase = VelkSurfaceImpEnumContoursData::kCountingPhase;
    EXPECT_TRUE(tin->collectContourSegments(&data));
    VelkProgress::setListener(nullptr);
    int total = 0;
    for (const VelkSurfaceContourLevel& level : data.levels) total += level.segmentCount;
    // Levels 0.5 and 1.5 cross the second triangle; the first gives its first level only.
    EXPECT_EQ(data.levels[0].segmentCount, 2);
    EXPECT_EQ(data.levels[1].segmentCount, 1);
    EXPECT_EQ(total, 3);
}

} // namespace
