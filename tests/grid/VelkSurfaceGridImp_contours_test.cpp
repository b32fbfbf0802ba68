/*
 * Checks contour tracing on grids, from the raw segments of a level up to polylines and contour
 * managers. traceTinContours yields levels with segment counts and stored segments, which are
 * compared with those an oracle computes from the same grid's triangles; the plane, cone and
 * paraboloid tests go through a surface's enumContours and compare polylines with formulas. Others
 * watch the rules underneath: tracing while the grid is closed to writing, counting before
 * storing, 64-bit triangle ids, walks that end on flat ground. Two small guard classes change
 * process-wide settings for the length of a scope.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "VelkSurfaceTolerances.h"
#include "analysis/VelkSurfaceContoursManagerImp.h"
#include "analysis/VelkSurfaceContoursParams.h"
#include "grid/VelkSurfaceGridImp.h"
#include "grid/VelkSurfaceGridTriangleLoc.h"
#include "support/VelkContourFixtures.h"
#include "support/VelkGridFixtures.h"

namespace {

using Loc = VelkSurfaceGridTriangleLoc;
using velktest::makeFilledGrid;
constexpr auto kNoOptions = VelkSurface::kContourNoOptions;
constexpr double kPi = std::numbers::pi;

// Restores the horizontal-face tolerance, which is process-wide.
class HorizontalTolerance {
public:
    // m_saved has its default initialiser run before this body, so it holds the old tolerance by
    // the time the new one is assigned. The object must live as long as the test needs the value,
    // because its destructor puts the old one back.
    explicit HorizontalTolerance(double value) { VelkSurfaceTolerances::m_triangleFaceIsHorizontal = value; }
    ~HorizontalTolerance() { VelkSurfaceTolerances::m_triangleFaceIsHorizontal = m_saved; }

private:
    double m_saved = VelkSurfaceTolerances::m_triangleFaceIsHorizontal;
};

// A grid of small integer elevations on a rotated lattice: levels run through nodes, along edges
// and over terraces; random methods, some cells hidden.
std::unique_ptr<VelkSurfaceGridImp> terracedGrid(unsigned seed, int columns, int rows, int heights)
{
    std::mt19937 gen(seed);
    std::vector<int> z(static_cast<std::size_t>((columns + 1) * (rows + 1)));
    // Takes remainders of the raw generator, whose sequence the standard fixes, so a seed yields
    // the same terrain on any platform; a standard distribution would not promise that.
    for (int& v : z) v = static_cast<int>(gen() % static_cast<unsigned>(heights));
    const VelkSurfaceGridGeometry g{1000.5, -2000.25, 1.5, 1.0, 0.3 * seed};
    // The callback gets lattice indices that start at -3 and 7; the shifts bring them back to 0
    // for the array, which holds the nodes column after column, rows + 1 to a column.
    auto grid = makeFilledGrid(g, -3, 7, columns, rows, [&](int i, int j) {
        return static_cast<double>(z[static_cast<std::size_t>((i + 3) * (rows + 1) + (j - 7))]);
    });
    for (int i = -3; i < columns - 3; ++i)
        for (int j = 7; j < rows + 7; ++j) {
            velktest::setCellMethod(*grid, i, j, static_cast<int>(gen() % 3));
            if (gen() % 10 == 0) velktest::setCellVisible(*grid, i, j, false);
        }
    return grid;
}

// Returns an empty string on agreement, otherwise a message for the first level that differs. The
// count kept with a level is checked against its stored segments before the geometry is, and a
// grid without levels counts as a failure, so that an empty trace cannot pass.
std::string checkLevelsAgainstOracle(VelkSurfaceGridImp& grid, double interval)
{
    auto data = traceTinContours(grid, 0.0, interval);
    if (!data) return "no levels";
    auto tin = buildTinFromGridTriangles(grid);
    for (const VelkSurfaceContourLevel& level : data->levels) {
        const std::string at = "level " + std::to_string(level.elevation) + ": ";
        if (level.segmentCount != static_cast<std::int32_t>(level.segments.size()))
            return at + "counted " + std::to_string(level.segmentCount) + ", stored " +
                   std::to_string(level.segments.size());
        const std::string diff =
            compareSegmentSets(segmentsOfLevel(level), expectedContourSegments(*tin, level.elevation), 1e-9);
        if (!diff.empty()) return at + diff;
    }
    return "";
}

TEST(GridContours, SegmentsOfEveryLevelAreTheTriangleOracleOnes)
{
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        auto grid = terracedGrid(seed, 9, 7, seed % 2 ? 3 : 2);
        EXPECT_EQ(checkLevelsAgainstOracle(*grid, 1.0), "");
    }
    // Levels between the integers cross the cells only.
    auto grid = terracedGrid(9, 9, 7, 4);
    EXPECT_EQ(checkLevelsAgainstOracle(*grid, 0.25), "");
}

TEST(GridContours, ATerraceInRisingGroundIsOutlinedOnceWithItsMarksBesideTheRecords)
{
    // 5 x 5 cells at z 5 rising to 9 on every side over one cell.
    auto grid = makeFilledGrid({0, 0, 1, 1, 0}, 0, 0, 7, 7,
                               [](int i, int j) { return i >= 1 && i <= 6 && j >= 1 && j <= 6 ? 5.0 : 9.0; });
    const auto before = velktest::gridInternals(*grid, 701);
    // With writing switched off, tracing has to keep its marks outside the point records; the dump
    // taken before is compared afterwards to show that nothing reached them.
    ASSERT_TRUE(grid->enableWrite(false));
    auto data = traceTinContours(*grid, 0.0, 1.0);
    ASSERT_TRUE(grid->enableWrite(true));
    ASSERT_TRUE(data);
    const VelkSurfaceContourLevel& five = data->levels[0];
    ASSERT_EQ(five.elevation, 5.0);
    double length = 0.0;
    for (const VelkSurfaceContourSegment& s : five.segments)
        length += std::hypot(s.end.x - s.start.x, s.end.y - s.start.y);
    EXPECT_DOUBLE_EQ(length, 20.0); // the terrace's outline, each edge once
    EXPECT_EQ(velktest::gridInternals(*grid, 701), before);
    EXPECT_EQ(checkLevelsAgainstOracle(*grid, 1.0), "");
}

// The plan length of the chord of the line A u + B v = C across the cells [0, w] x [0, h], cells
// being xs by ys.
double chordLength(double a, double b, double c, double w, double h, double xs, double ys)
{
    std::vector<std::pair<double, double>> ends;
    const auto add = [&](double u, double v) {
        if (u >= -1e-9 && u <= w + 1e-9 && v >= -1e-9 && v <= h + 1e-9) ends.push_back({u, v});
    };
    // Cuts the line with the four sides of the rectangle. A line parallel to a pair of sides has b
    // or a equal to zero and is not cut with them, which avoids the division.
    if (b != 0) add(0, c / b), add(w, (c - a * w) / b);
    if (a != 0) add(c / a, 0), add((c - b * h) / a, h);
    double best = 0;
    for (const auto& p : ends)
        for (const auto& q : ends)
            best = std::max(best, std::hypot(xs * (p.first - q.first), ys * (p.second - q.second)));
    return best;
}

TEST(GridContours, APlaneGivesOneStraightPolylinePerLevelAcrossTheGrid)
{
    const double a = 0.31, b = -0.17, c = 40.0;
    for (int method = 0; method < 3; ++method)
        for (const double theta : {0.0, 0.6, 2.2}) {
            SCOPED_TRACE("method " + std::to_string(method) + " orientation " + std::to_string(theta));
            const VelkSurfaceGridGeometry g{300000.5, 5000000.25, 2.0, 1.5, theta};
            auto imp = makeFilledGrid(g, 0, 0, 30, 20, [&](int i, int j) {
                double x, y;
                VelkSurfaceGridImp probe(g);
                probe.nodePosition(i, j, x, y);
                return a * (x - g.originX) + b * (y - g.originY) + c;
            });
            for (int i = 0; i < 30; ++i)
                for (int j = 0; j < 20; ++j) velktest::setCellMethod(*imp, i, j, method);
            velktest::VelkTestGridSurface surface(std::move(imp));
            VelkContourSink sink;
            ASSERT_TRUE(
                surface.enumContours(VelkContourSink::collect, &sink, 0.5, 1.0, 4, kNoOptions, 0, 0, 0, nullptr));
            double zMin, zMax;
            surface.grid().getElevationRange(false, zMin, zMax);
            // Counts the levels k + 0.5 from zMin to zMax: a range of 3.2 to 6.7 gives floor(6.2)
            // - ceil(2.7) + 1 = 6 - 3 + 1 = 4, the levels 3.5, 4.5, 5.5 and 6.5. With one polyline
            // expected for each, a line broken into pieces fails here.
            const int levels = static_cast<int>(std::floor(zMax - 0.5) - std::ceil(zMin - 0.5)) + 1;
            ASSERT_EQ(static_cast<int>(sink.polylines.size()), levels);
            // The plane in cell units from the origin: z = c + A u + B v.
            const double A = 2.0 * (a * std::cos(theta) + b * std::sin(theta));
            // A row step moves a point by 1.5 along the turned y axis, (-sin, cos), so B is the
            // plane's rise over one row, as A is its rise over one column of width 2.0.
            const double B = 1.5 * (-a * std::sin(theta) + b * std::cos(theta));
            for (const VelkCollectedPolyline& line : sink.polylines) {
                const double level = line.points.front().z;
                EXPECT_FALSE(line.closed);
                for (const KoGePoint3d& p : line.points) {
                    EXPECT_NEAR(p.z, level, 1e-9);
                    EXPECT_NEAR(a * (p.x - g.originX) + b * (p.y - g.originY) + c, level, 1e-9);
                }
                EXPECT_NEAR(polylineLength(line.points), chordLength(A, B, level - c, 30, 20, 2.0, 1.5), 1e-6);
            }
        }
}

// Closed loops round a peak at the grid's centre: each level's loop lies near the analytic circle
// of its radius, and its area shrinks level by level toward the peak.
void checkLoopsRoundAPeak(const std::function<double(double)>& zOfRadius,
                          const std::function<double(double)>& radiusOfZ, double radiusTolerance)
{
    const double cx = 20.0, cy = 20.0;
    for (int method = 0; method < 3; ++method) {
        SCOPED_TRACE("method " + std::to_string(method));
        auto imp = makeFilledGrid({0, 0, 1, 1, 0}, 0, 0, 40, 40,
                                  [&](int i, int j) { return zOfRadius(std::hypot(i - cx, j - cy)); });
        for (int i = 0; i < 40; ++i)
            for (int j = 0; j < 40; ++j) velktest::setCellMethod(*imp, i, j, method);
        velktest::VelkTestGridSurface surface(std::move(imp));
        VelkContourSink sink;
        ASSERT_TRUE(surface.enumContours(VelkContourSink::collect, &sink, 0.0, 2.0, 4, kNoOptions, 0, 0, 0, nullptr));
        std::vector<std::pair<double, double>> areaByLevel;
        for (const VelkCollectedPolyline& loop : sink.polylines) {
            const double level = loop.points.front().z;
            const double r = radiusOfZ(level);
            if (r > 19.0) continue; // the loop would reach the grid's border
            SCOPED_TRACE("level " + std::to_string(level));
            EXPECT_TRUE(loop.closed);
            for (const KoGePoint3d& p : loop.points) EXPECT_NEAR(std::hypot(p.x - cx, p.y - cy), r, radiusTolerance);
            // A radius off by d changes the area of a circle by about 2 pi r d, so the area gets
            // the tolerance of the radius scaled by the circumference.
            EXPECT_NEAR(enclosedArea(loop.points), kPi * r * r, 2 * kPi * r * radiusTolerance);
            areaByLevel.push_back({level, enclosedArea(loop.points)});
        }
        std::sort(areaByLevel.begin(), areaByLevel.end());
        // Both peaks have nine levels below the summit within the radius limit: on the cone z = 48
        // down to 32, radii 2 to 18. Requiring five loops makes sure that the comparison below has
        // something to compare.
        ASSERT_GE(areaByLevel.size(), 5u);
        for (std::size_t k = 1; k < areaByLevel.size(); ++k) {
            EXPECT_GT(areaByLevel[k].first, areaByLevel[k - 1].first); // one loop per level
            EXPECT_LT(areaByLevel[k].second, areaByLevel[k - 1].second);
        }
    }
}

TEST(GridContours, ConesAndParaboloidsGiveOneLoopPerLevelNearTheCircle)
{
    // The linear interpolation of a cone lies within h^2 / (8 r) of it (h the longest triangle
    // side), which the gradient 1 makes the radius error; a paraboloid's curvature 2 / 20 gives
    // h^2 / 80 in z over a gradient of r / 10.
    checkLoopsRoundAPeak([](double r) { return 50.0 - r; }, [](double z) { return 50.0 - z; }, 2.0 / (8 * 3.0));
    // The level next to the summit is z = 98 with r = sqrt(40), about 6.3, so the gradient r / 10
    // taken at r = 5 is a low estimate and the tolerance 0.025 / 0.5 = 0.05 a generous one.
    checkLoopsRoundAPeak([](double r) { return 100.0 - r * r / 20.0; },
                         [](double z) { return std::sqrt(20 * (100 - z)); }, 2.0 / 80.0 / (5.0 / 10.0));
}

TEST(GridContours, TheElevationGuardAndTheSlopeFilterSkipWholeTriangles)
{
    for (const double low : {-100000.0, -100000.5}) {
        auto grid = makeFilledGrid({0, 0, 1, 1, 0}, 0, 0, 2, 1, [&](int i, int) { return i == 0 ? low : 10.0; });
        // Method 0 cuts from corner 0 to corner 2, so both triangles of cell (0, 0) contain the
        // low node. When -100000.5 rules them out, the cell adds nothing and the minimum comes
        // from the level cell beside it, 10.0; -100000.0 itself is still accepted.
        velktest::setCellMethod(*grid, 0, 0, 0);
        velktest::setCellMethod(*grid, 1, 0, 0);
        double zMin, zMax;
        ASSERT_TRUE(grid->getElevationRange(false, zMin, zMax));
        EXPECT_EQ(zMin, low == -100000.0 ? low : 10.0);
        EXPECT_EQ(zMax, 10.0);
    }
    // Slope 0.31 against a maximum of 30 percent: skipped; 0.29: traced.
    for (const double rise : {0.31, 0.29}) {
        auto grid = makeFilledGrid({0, 0, 1, 1, 0}, 0, 0, 4, 4, [&](int i, int) { return rise * i; });
        auto data = traceTinContours(*grid, 0.05, 0.1, {}, VelkSurface::kContourSlopeFilter, 30.0);
        ASSERT_TRUE(data);
        std::int32_t counted = 0;
        for (const VelkSurfaceContourLevel& level : data->levels) counted += level.segmentCount;
        // The ground rises by the same amount per unit of x throughout, so one limit decides for
        // the whole grid: 31 percent leaves no segment, 29 percent leaves some.
        EXPECT_EQ(counted > 0, rise < 0.3) << rise;
    }
}

TEST(GridContours, ARecordWithoutLevelsOrCountsStopsTheCollection)
{
    auto grid = makeFilledGrid({0, 0, 1, 1, 0}, 0, 0, 3, 3, [](int i, int j) { return i + j; });
    VelkSurfaceImpEnumContoursData data;
    data.surface = grid.get();
    data.interval = 1.0;
    data.phase = VelkSurfaceImpEnumContoursData::kCountingPhase;
    EXPECT_FALSE(grid->collectContourSegments(&data));
    data.levels.resize(3);
    data.levels[0].elevation = 1.5;
    data.levels[1].elevation = 2.5;
    data.levels[2].elevation = 3.5;
    EXPECT_TRUE(grid->collectContourSegments(&data));
    EXPECT_FALSE(data.clamp);
    EXPECT_EQ(data.visited, nullptr);
    // Clearing the counts imitates a storing pass without its counting pass. The storing pass
    // relies on them, so it returns false and leaves the segment lists empty.
    for (auto& level : data.levels) level.segmentCount = 0;
    data.phase = VelkSurfaceImpEnumContoursData::kStoringPhase;
    EXPECT_FALSE(grid->collectContourSegmentsInLevelSpan(&data));
    for (const auto& level : data.levels) EXPECT_TRUE(level.segments.empty());
    // A record without a grid is refused.
    data.surface = nullptr;
    EXPECT_FALSE(grid->collectContourSegments(&data));
}

TEST(GridContours, TriangleIdsAreSixtyFourBitSoFarCellsDoNotShareMarks)
{
    // Ids are reckoned per node, eight to each: 2 x 1 cells have 3 x 2 nodes, 6 * 8 = 48.
    EXPECT_EQ(makeFilledGrid({}, 0, 0, 2, 1, [](int, int) { return 0.0; })->getTriangleIdCount(), 48u);
    // Two terraces whose ids differ by exactly 2^32: 2^29 cells apart in rank (rows 0 to 65534).
    VelkSurfaceGridImp grid;
    const auto terrace = [&](std::int32_t i0, std::int32_t j0) {
        for (int i = 0; i <= 4; ++i)
            for (int j = 0; j <= 4; ++j)
                ASSERT_EQ(grid.addPoint(i0 + i, j0 + j, i >= 1 && i <= 3 && j >= 1 && j <= 3 ? 5.0 : 7.0),
                          VelkSurfaceGridStatus::kOk);
    };
    terrace(0, 100);
    // Moves 8192 columns and 8192 rows on. Ranked column by column with 65535 rows, that is 8192 *
    // 65535 + 8192 = 2^29 nodes, and at eight ids a node 2^32, so ids cut to 32 bits would
    // coincide and one terrace would take the other's marks.
    terrace(8192, 100 + 8192);
    ASSERT_EQ(grid.addPoint(0, 0, 7.0), VelkSurfaceGridStatus::kOk);
    ASSERT_EQ(grid.addPoint(0, 65534, 7.0), VelkSurfaceGridStatus::kOk);
    ASSERT_EQ(grid.numRows(), 65535);
    EXPECT_EQ(grid.getTriangleIdCount(), std::uint64_t(grid.numCols()) * 65535u * 8u);
    auto data = traceTinContours(grid, 0.0, 1.0);
    ASSERT_TRUE(data);
    const VelkSurfaceContourLevel& five = data->levels[0];
    ASSERT_EQ(five.elevation, 5.0);
    EXPECT_EQ(five.segments.size(), 2u * 8u); // each terrace of 2 x 2 cells has 8 outline edges
}

TEST(GridContours, AFlatToleranceEndsEveryWalkAndBothPassesCountAlike)
{
    // A plateau near 5 whose elevations differ by less than the tolerance, beside a cliff: with a
    // tolerance above 0 flatness is not transitive, and a turn may find every triangle flat.
    const HorizontalTolerance tolerance(0.01);
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> noise(0.0, 0.009);
    auto grid = makeFilledGrid({0, 0, 1, 1, 0}, 0, 0, 12, 8, [&](int i, int j) {
        return i < 2 ? 0.0 : i == 2 || j == 0 ? 5.0 : 5.0 + noise(gen);
    });
    auto data = traceTinContours(*grid, 0.0, 1.0);
    ASSERT_TRUE(data);
    for (const VelkSurfaceContourLevel& level : data->levels)
        EXPECT_EQ(level.segmentCount, static_cast<std::int32_t>(level.segments.size())) << level.elevation;
    // A turn round an inner node of a flat area ends at its bound.
    auto flat = makeFilledGrid({0, 0, 1, 1, 0}, 0, 0, 4, 4, [](int, int) { return 5.0; });
    VelkSurfaceGridCell cell;
    flat->cellAtIJ(cell, 1, 1);
    const Loc onEdge(1.5, 2.0, 5.0, flat.get(), cell, 6, Loc::Spot::kOnEdge, 2); // ends at node (1, 2)
    Loc next;
    bool visible = false, higher = false;
    // The triangles round the node are flat without exception, so the turn finds no way out across
    // a flat edge; the call has to give up with false instead of circling on.
    EXPECT_FALSE(flat->stepAroundPointAcrossFlatEdges(onEdge, next, visible, higher));
}

std::unique_ptr<VelkSurfaceContoursManagerImp> makeManager(bool parallel)
{
    auto manager = VelkSurfaceContoursManager::create(parallel);
    // Takes over the pointer that create gave up. static_cast checks nothing, so this depends on
    // create making a VelkSurfaceContoursManagerImp, or a class derived from it, for both values
    // of parallel.
    return std::unique_ptr<VelkSurfaceContoursManagerImp>(
        static_cast<VelkSurfaceContoursManagerImp*>(manager.release()));
}

class HardwareThreads {
public:
    explicit HardwareThreads(std::uint32_t n) { VelkSurfaceContoursManagerImpParallel::setHardwareThreads(n); }
    // Goes back to 0, not to the number set before, so two of these objects must not overlap: the
    // inner one would end the outer one's setting.
    ~HardwareThreads() { VelkSurfaceContoursManagerImpParallel::setHardwareThreads(0); }
};

TEST(GridContours, ParallelTasksStoreWhatTheSerialGenerationStores)
{
    // Terraces, edges and nodes at levels, a hidden cell and rough ground between.
    auto imp = terracedGrid(5, 40, 30, 4);
    velktest::VelkTestGridSurface surface(std::move(imp));
    auto serial = makeManager(false);
    ASSERT_TRUE(surface.saveContours(serial.get(), 0.0, 0.05, 4, kNoOptions, 0, 0, 0, nullptr));
    ASSERT_GT(serial->contours().size(), 50u);
    for (const std::uint32_t tasks : {2u, 3u, 7u, 10u}) {
        SCOPED_TRACE(std::to_string(tasks) + " tasks");
        const HardwareThreads threads(tasks + 2);
        auto parallel = makeManager(true);
        ASSERT_TRUE(surface.saveContours(parallel.get(), 0.0, 0.05, 4, kNoOptions, 0, 0, 0, nullptr));
        ASSERT_EQ(parallel->contours().size(), serial->contours().size());
        std::vector<std::vector<KoGePoint3d>> a, b;
        for (const VelkSurfaceContour& c : serial->contours()) a.emplace_back(c.points.begin(), c.points.end());
        for (const VelkSurfaceContour& c : parallel->contours()) b.emplace_back(c.points.begin(), c.points.end());
        // Contours at one level may start at one node: the whole point sequence orders them.
        const auto byPoints = [](const std::vector<KoGePoint3d>& p, const std::vector<KoGePoint3d>& q) {
            return std::lexicographical_compare(
                p.begin(), p.end(), q.begin(), q.end(), [](const KoGePoint3d& u, const KoGePoint3d& v) {
                    return std::make_tuple(u.z, u.x, u.y) < std::make_tuple(v.z, v.x, v.y);
                });
        };
        // Tasks may deliver their contours in another order than the serial run, so both lists are
        // sorted by level and then by points before they are compared.
        std::sort(a.begin(), a.end(), byPoints);
        std::sort(b.begin(), b.end(), byPoints);
        EXPECT_TRUE(a == b);
    }
}

TEST(GridContours, CellTriangleLocationsFollowEachMethod)
{
    auto grid = makeFilledGrid({10, 20, 1, 1, 0}, 0, 0, 3, 1, [](int i, int j) { return 3.0 * i + j; });
    velktest::setCellMethod(*grid, 0, 0, 0);
    velktest::setCellMethod(*grid, 1, 0, 1);
    velktest::setCellVisible(*grid, 2, 0, false);
    std::vector<std::pair<int, std::uint32_t>> seen;
    ASSERT_TRUE(grid->enumCellTriangleLocs(
        [](VelkSurfaceGridTriangleLoc* loc, void* user) {
            static_cast<decltype(seen)*>(user)->push_back({loc->cellI(), loc->triangle()});
            // The location sits on a point every triangle of its cell shares.
            KoGePoint3d p[3];
            loc->getTrianglePoints(&p[0], &p[1], &p[2]);
            bool shared = false;
            for (const KoGePoint3d& v : p) shared |= v.x == loc->getX() && v.y == loc->getY() && v.z == loc->getZ();
            return shared;
        },
        &seen));
    // Eight ids belong to a cell, split by method: 2 and 3 for method 0, 0 and 1 for method 1, 4
    // to 7 for the four triangles round the centre, visited as 7, 5, 6, 4. The pairs are compared
    // in order, so a change in the visiting order fails too.
    const std::vector<std::pair<int, std::uint32_t>> want{{0, 2}, {0, 3}, {1, 0}, {1, 1},
                                                          {2, 7}, {2, 5}, {2, 6}, {2, 4}};
    EXPECT_EQ(seen, want); // the hidden cell too: each consumer tests visibility
}

TEST(GridContours, EmptyingRestoresTheConstructionGeometryAndDropsCachedBorders)
{
    auto grid = makeFilledGrid({5, 6, 2, 3, 0.5}, 0, 0, 2, 2, [](int, int) { return 1.0; });
    grid->setOrigin(100, 200);
    grid->setSpacing(7, 8);
    grid->setOrientation(1.0);
    int reported = 0;
    const auto count = [](const KoArray<KoGePoint3d>&, void* n) { return ++*static_cast<int*>(n), true; };
    // The first enumeration is there to fill the border cache; without it the check after emptyAll
    // could not tell a dropped cache from one that never existed.
    ASSERT_TRUE(grid->enumBorders(count, &reported, VelkSurface::kOuterBorder, false, true));
    ASSERT_EQ(reported, 1);
    grid->emptyAll(true, true);
    const VelkSurfaceGridGeometry& g = grid->geometry();
    EXPECT_EQ(std::tie(g.originX, g.originY, g.xSpacing, g.ySpacing, g.orientation),
              std::make_tuple(5.0, 6.0, 2.0, 3.0, 0.5));
    EXPECT_EQ(grid->numPoints(), 0);
    reported = 0;
    // A border left in the cache would be reported here as 1. An empty grid still makes the
    // enumeration return true.
    ASSERT_TRUE(grid->enumBorders(count, &reported, VelkSurface::kOuterBorder, false, true));
    EXPECT_EQ(reported, 0);
}

} // namespace
