#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "grid/VelkSurfaceGridImp.h"
#include "platform/utility/VelkProgress.h"
#include "support/VelkGridFixtures.h"
#include "support/VelkScopedTempDir.h"

namespace {

using Record = VelkSurfaceGridPointRecord;
using Cell = VelkSurfaceGridCell;

// The subdivided cell of the fixture, read into an implementation.
std::unique_ptr<VelkSurfaceGridImp> subdividedCell(VelkScopedTempDir& dir)
{
    const auto bytes = velktest::subdividedCellFile();
    const auto path = dir.path() / "cell.grs";
    writeFileBytes(path, std::string(bytes.begin(), bytes.end()));
    auto grid = std::make_unique<VelkSurfaceGridImp>();
    EXPECT_TRUE(grid->readGRSFile(surfaceFilename(path), 701));
    return grid;
}

std::vector<KoGePoint3d> cornersOf(const Cell& cell)
{
    std::vector<KoGePoint3d> corners;
    for (int k = 0; k < 4; ++k) {
        KoGePoint3d p;
        VelkSurfaceGridImp::cornerPoint(cell, k, p);
        corners.push_back(p);
    }
    return corners;
}

TEST(GridWalks, SubdividedCellsAreWalkedByTheirLeafSubCells)
{
    VelkScopedTempDir dir;
    auto grid = subdividedCell(dir);
    std::vector<std::vector<KoGePoint3d>> cells;
    EXPECT_TRUE(grid->enumCells(
        [](Cell& cell, void* data) {
            static_cast<std::vector<std::vector<KoGePoint3d>>*>(data)->push_back(cornersOf(cell));
            return true;
        },
        &cells));
    // Upper right, upper left, lower left, lower right; side points z 10 right, 11 bottom, 12 left, 13 top.
    const std::vector<std::vector<KoGePoint3d>> expected = {
        {{0.5, 0.5, 1.5}, {1, 0.5, 10}, {1, 1, 2}, {0.5, 1, 13}},
        {{0, 0.5, 12}, {0.5, 0.5, 1.5}, {0.5, 1, 13}, {0, 1, 3}},
        {{0, 0, 0}, {0.5, 0, 11}, {0.5, 0.5, 1.5}, {0, 0.5, 12}},
        {{0.5, 0, 11}, {1, 0, 1}, {1, 0.5, 10}, {0.5, 0.5, 1.5}},
    };
    EXPECT_EQ(cells, expected);

    // Location descends into the sub-cell, whose own triangles give the elevation.
    Cell cell;
    ASSERT_TRUE(grid->cellContainingXY(0.75, 0.25, cell));
    EXPECT_EQ(cornersOf(cell), expected[3]);
    double z = 0;
    ASSERT_EQ(grid->findElevationAtXY(0.75, 0.25, z), VelkSurfaceStatus::kOk);
    EXPECT_DOUBLE_EQ(z, 0.25 * (11 + 1 + 10 + 1.5));
    // The upper left sub-cell (corner 0 the left side point) is not actual.
    EXPECT_EQ(grid->findElevationAtXY(0.25, 0.75, z), VelkSurfaceStatus::kOutsideSurface);
    // The three visible sub-cells give four triangles each, which cover three quarters of the cell.
    int triangles = 0;
    EXPECT_TRUE(grid->enumVisibleCellTriangles(
        [](KoArray<KoGePoint3d>&, void* n) { return ++*static_cast<int*>(n) > 0; }, &triangles));
    EXPECT_EQ(triangles, 12);
    double net, below, above, area;
    KoArray<KoGePoint3d> all;
    for (const KoGePoint3d& p :
         {KoGePoint3d(-1, -1, 0), KoGePoint3d(2, -1, 0), KoGePoint3d(2, 2, 0), KoGePoint3d(-1, 2, 0)})
        all.append(p);
    ASSERT_TRUE(grid->boundedVolume(all, net, below, above, area, -100.0));
    EXPECT_DOUBLE_EQ(area, 0.75);
}

TEST(GridWalks, PointWalkReportsNodesMidpointsAndSharedSidePointsOnce)
{
    VelkScopedTempDir dir;
    auto grid = subdividedCell(dir);
    struct Seen {
        VelkSurfaceGridImp* grid;
        std::vector<KoGePoint3d> points;
        std::vector<std::uint32_t> numbers;
    } seen{grid.get(), {}, {}};
    EXPECT_TRUE(grid->enumGridPoints(
        [](VelkSurfaceGridPoint& point, void* data) {
            auto& s = *static_cast<Seen*>(data);
            s.points.push_back(point);
            s.numbers.push_back(s.grid->getPointNumber(point));
            return true;
        },
        &seen, false));
    ASSERT_EQ(seen.points.size(), 9u);
    EXPECT_EQ(seen.points[0], KoGePoint3d(0, 0, 0));
    EXPECT_EQ(seen.points[1], KoGePoint3d(0.5, 0.5, 1.5)); // the midpoint right after its cell's node
    EXPECT_EQ(seen.points[2], KoGePoint3d(0.5, 1, 13));    // then the sides top, bottom, left, right
    EXPECT_EQ(seen.points[5], KoGePoint3d(1, 0.5, 10));
    EXPECT_EQ(std::set<std::uint32_t>(seen.numbers.begin(), seen.numbers.end()),
              (std::set<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(grid->maxPointNumber(), 9u);
    for (const Record& side : grid->sidePoints()) EXPECT_EQ(side.flags & Record::kPointProcessed, 0u);

    // Stopped at once, the walk still clears its marks.
    EXPECT_FALSE(grid->enumGridPoints([](VelkSurfaceGridPoint&, void*) { return false; }, nullptr, false));
    int calls = 0;
    EXPECT_FALSE(grid->enumGridPoints([](VelkSurfaceGridPoint&, void* n) { return ++*static_cast<int*>(n) < 4; },
                                      &calls, false));
    EXPECT_EQ(calls, 4);
    for (const Record& side : grid->sidePoints()) EXPECT_EQ(side.flags & Record::kPointProcessed, 0u);
}

TEST(GridWalks, ColumnOrderCrossesBlocksBeforeTheNextColumn)
{
    VelkSurfaceGridImp grid;
    for (const auto& [i, j] : {std::pair{0, 0}, {1, 0}, {0, 64}, {1, 64}, {0, 70}}) grid.addPoint(i, j, 0.0);
    std::vector<std::pair<int, int>> order;
    grid.enumGridPoints(
        [](VelkSurfaceGridPoint& point, void* data) {
            std::int32_t i, j;
            point.gridIndices(i, j);
            static_cast<std::vector<std::pair<int, int>>*>(data)->push_back({i, j});
            return true;
        },
        &order, true);
    EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{0, 0}, {0, 64}, {0, 70}, {1, 0}, {1, 64}}));
}

class CountingListener : public VelkProgress::Listener {
public:
    bool cancelRequested() override
    {
        ++polls;
        return cancel;
    }
    int polls = 0;
    bool cancel = false;
};

TEST(GridWalks, ThePointWalkPollsForCancellationAtMostEveryHalfSecond)
{
    auto grid = velktest::makeFilledGrid({}, 0, 0, 299, 299, [](int, int) { return 0.0; });
    CountingListener listener;
    VelkProgress::setListener(&listener);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(grid->enumGridPoints([](VelkSurfaceGridPoint&, void*) { return true; }, nullptr, false));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(listener.polls, 1);
    EXPECT_LE(listener.polls, 1 + static_cast<int>(seconds / 0.5) + 1) << seconds;
    listener.cancel = true;
    listener.polls = 0;
    VelkProgress::data().lastCancelPollNs.store(0);
    EXPECT_FALSE(grid->enumGridPoints([](VelkSurfaceGridPoint&, void*) { return true; }, nullptr, false));
    EXPECT_EQ(listener.polls, 1);
    VelkProgress::setListener(nullptr);
}

TEST(GridWalks, PolygonSplitsThePointsIntoInsideAndOutside)
{
    auto grid = velktest::makeFilledGrid({}, 0, 0, 4, 4, [](int i, int j) { return double(i + j); });
    KoArray<KoGePoint3d> polygon;
    for (const KoGePoint3d& p :
         {KoGePoint3d(0.5, 0.5, 0), KoGePoint3d(2.5, 0.5, 0), KoGePoint3d(2.5, 2.5, 0), KoGePoint3d(0.5, 2.5, 0)})
        polygon.append(p);
    std::pair<int, int> counts{0, 0};
    EXPECT_TRUE(grid->enumPointsPolygon(
        polygon, [](VelkSurfaceGridPoint&, void* d) { return ++static_cast<std::pair<int, int>*>(d)->first, true; },
        &counts, [](VelkSurfaceGridPoint&, void* d) { return ++static_cast<std::pair<int, int>*>(d)->second, true; },
        &counts));
    EXPECT_EQ(counts, (std::pair<int, int>{4, 21}));
    // Without callbacks every point is accepted; a surface-point walk hands out grid points.
    EXPECT_TRUE(grid->enumPointsPolygon(polygon, nullptr, nullptr, nullptr, nullptr));
    int gridPoints = 0;
    EXPECT_TRUE(grid->enumSurfacePoints(
        [](VelkSurfacePoint& p, void* n) { return p.isGridPoint() && !p.getDeletedFlag() && ++*static_cast<int*>(n); },
        &gridPoints));
    EXPECT_EQ(gridPoints, 25);
    EXPECT_TRUE(grid->enumSurfacePoints(nullptr, nullptr));
}

} // namespace
