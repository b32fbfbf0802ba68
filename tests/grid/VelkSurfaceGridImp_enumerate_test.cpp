/*
 * Tests the enumerations over a whole grid surface: triangles, points and contour bands, first on
 * the implementation and then through the surface handle. Small helpers fill the request
 * structures, and plain callbacks count or collect through a user pointer. Expected numbers come
 * from counting cells and nodes or from exact areas on a plane. The last test makes the records
 * read-only, goes through the reading calls, and then compares the grid's internal state with a
 * copy taken before.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "analysis/VelkSurfaceContoursManagerImp.h"
#include "foundation/VelkSurfaceTriangleLoc.h"
#include "grid/VelkSurfaceGridImp.h"
#include "platform/math/VelkGeUtils.h"
#include "support/VelkContourFixtures.h"
#include "support/VelkGeometryOracles.h"
#include "support/VelkGridFixtures.h"

namespace {

using velktest::makeFilledGrid;

struct Count {
    int calls = 0;
    int stopAt = -1; // the callback returns false on this call; -1 never
    // stopAt counts from 0. With stopAt 0 the first call raises calls to 1, which equals stopAt +
    // 1, and false is returned; with stopAt 2 it would be the third call. With -1 the second
    // condition holds every time.
    bool next() { return ++calls != stopAt + 1 || stopAt < 0; }
};

bool countTriangle(KoArray<KoGePoint3d>&, void* count)
{
    return static_cast<Count*>(count)->next();
}

bool countBand(const KoArray<KoGePoint3d>&, void* count, int)
{
    return static_cast<Count*>(count)->next();
}

bool enumBands(VelkSurfaceGridImp& grid, VelkSurface::ContourBandCallback callback, void* data,
               std::vector<std::pair<double, double>> bands)
{
    VelkSurfaceImpEnumContourBandsData request;
    request.callback = callback;
    request.data = data;
    // Points at the parameter, which is this function's own copy, so a caller can pass a braced
    // list and it lives until the enumeration is done.
    request.bands = &bands;
    request.imp = &grid;
    return grid.enumContourBands(&request);
}

bool enumTriangles(VelkSurfaceGridImp& grid, VelkSurface::TriangleCallback callback, void* data)
{
    // The implementation pointer is left null on purpose: the grid has to enter itself in the
    // request, which is checked after the call. For bands the helper above sets it.
    VelkSurfaceImpEnumTrianglesData request{callback, data, nullptr};
    const bool result = grid.enumTriangles(&request);
    EXPECT_EQ(request.imp, &grid);
    return result;
}

TEST(GridEnumerations, HiddenCellsGiveNothingAndAStopEndsAtOnce)
{
    auto grid = makeFilledGrid({0, 0, 1, 1, 0}, 0, 0, 2, 2, [](int i, int j) { return i + j; });
    Count triangles, bands;
    EXPECT_TRUE(enumTriangles(*grid, countTriangle, &triangles));
    EXPECT_TRUE(enumBands(*grid, countBand, &bands, {{0.0, 10.0}}));
    EXPECT_EQ(triangles.calls, 16); // four cells of method 2
    // Heights run from 0 to 4, all within the band 0 to 10, so each of the 16 triangles comes
    // through uncut as one polygon.
    EXPECT_EQ(bands.calls, 16);
    Count stopped{0, 0}, stoppedBands{0, 0};
    EXPECT_FALSE(enumTriangles(*grid, countTriangle, &stopped));
    EXPECT_FALSE(enumBands(*grid, countBand, &stoppedBands, {{0.0, 10.0}}));
    EXPECT_EQ(stopped.calls, 1);
    EXPECT_EQ(stoppedBands.calls, 1);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) velktest::setCellVisible(*grid, i, j, false);
    Count none;
    // Finding nothing to report is still a completed enumeration, so the result is true with no
    // calls.
    EXPECT_TRUE(enumTriangles(*grid, countTriangle, &none));
    EXPECT_TRUE(enumBands(*grid, countBand, &none, {{0.0, 10.0}}));
    EXPECT_EQ(none.calls, 0);
}

TEST(GridEnumerations, BandsOfAPlaneCoverTheAnalyticAreas)
{
    // z = 1.5 i over 10 x 4 cells of 1.5 x 1 on a rotated lattice: band [a, b) is the strip of width
    // b - a across the grid's height 4, whatever the cells' methods.
    const VelkSurfaceGridGeometry g{250000.5, 100.25, 1.5, 1.0, 1.1};
    // Height rises by 1.5 per cell and a cell is 1.5 wide, so it rises by 1 per unit of length and
    // runs from 0 to 15.
    auto grid = makeFilledGrid(g, 0, 0, 10, 4, [](int i, int) { return 1.5 * i; });
    // Other triangulations, placed where the bands lie: column 3 has heights 4.5 to 6 and is cut
    // by the limit at 5, column 4 has 6 to 7.5 and lies wholly in the second band.
    velktest::setCellMethod(*grid, 3, 1, 0);
    velktest::setCellMethod(*grid, 4, 2, 1);
    std::map<int, double> area;
    // Adds up polygon areas under the index of their band. Taking the absolute value keeps
    // polygons of opposite winding from cancelling out.
    ASSERT_TRUE(enumBands(*grid,
                          [](const KoArray<KoGePoint3d>& polygon, void* user, int band) {
                              (*static_cast<std::map<int, double>*>(user))[band] +=
                                  std::fabs(VelkGeUtils::polygonArea(polygon, true));
                              return true;
                          },
                          &area, {{2.0, 5.0}, {5.0, 12.5}, {20.0, 30.0}}));
    EXPECT_NEAR(area[0], 3.0 * 4.0, 1e-9);
    EXPECT_NEAR(area[1], 7.5 * 4.0, 1e-9);
    // The band from 20 to 30 lies above the highest point, 15. Asking for the key rather than the
    // area shows that no polygon was reported for it at all.
    EXPECT_EQ(area.count(2), 0u);
}

TEST(GridEnumerations, PointsAsPositionsAndTheVisibleOnlyFilter)
{
    // Node (3, 0) belongs only to the hidden cell (2, 0).
    auto grid = makeFilledGrid({0, 0, 1, 1, 0}, 0, 0, 3, 1, [](int i, int j) { return 2.0 * i + j; });
    velktest::setCellVisible(*grid, 2, 0, false);
    for (const bool visibleOnly : {false, true}) {
        std::vector<KoGePoint3d> points;
        VelkSurfaceImpEnumPointsData request{grid.get(),
                                             [](KoGePoint3d* p, void* user) {
                                                 static_cast<std::vector<KoGePoint3d>*>(user)->push_back(*p);
                                                 return true;
                                             },
                                             &points, visibleOnly};
        ASSERT_TRUE(grid->enumPoints(&request));
        // Three cells in a row have 4 x 2 = 8 nodes. The two at i = 3 touch only the hidden cell,
        // which leaves 6.
        EXPECT_EQ(points.size(), visibleOnly ? 6u : 8u);
        for (const KoGePoint3d& p : points) {
            // Exact equality is possible because origin and rotation are zero and the spacings are
            // 1, so every coordinate is a small whole number.
            EXPECT_EQ(p.z, 2.0 * p.x + p.y);
            if (visibleOnly) {
                EXPECT_LT(p.x, 3.0);
            }
        }
    }
    // A request that names another surface's implementation must be refused by the grid.
    VelkSurfaceTinImp tin(false);
    VelkSurfaceImpEnumPointsData foreign{&tin, [](KoGePoint3d*, void*) { return true; }, nullptr, false};
    EXPECT_FALSE(grid->enumPoints(&foreign));
}

TEST(GridEnumerations, AMethodTwoCellGivesFourTrianglesThroughTheHandle)
{
    velktest::VelkTestGridSurface surface(makeFilledGrid({0, 0, 1, 1, 0}, 0, 0, 1, 1, [](int, int) { return 3.0; }));
    Count count;
    EXPECT_TRUE(surface.enumTriangles(countTriangle, &count));
    EXPECT_EQ(count.calls, 4);
    Count viaBase;
    // Calls through the base class to show that it gets the same four triangles as the handle's
    // own type.
    EXPECT_TRUE(static_cast<VelkSurface&>(surface).enumTriangles(countTriangle, &viaBase));
    EXPECT_EQ(viaBase.calls, 4);
}

// Every read the surface offers, on a grid whose records are read-only: a write would fault.
TEST(GridEnumerations, EveryReadWorksOnReadOnlyRecordsAndChangesNoFlag)
{
    // Node (4, 4) leaves out the term j and drops to about 11.0 while its neighbours lie higher,
    // the nearest in height at about 12. This pit gives the depression test of enumContours
    // something to find.
    auto imp = makeFilledGrid({1000, 2000, 1, 1, 0.3}, 0, 0, 8, 8,
                              [](int i, int j) { return 10.0 + std::sin(0.7 * i) * 3 + (i == 4 && j == 4 ? 0 : j); });
    // Gives cells (2, 3), (3, 3) and (4, 3) the methods 2, 0 and 1, so that the reads below meet
    // each of the three.
    for (int i = 2; i < 5; ++i) velktest::setCellMethod(*imp, i, 3, i % 3);
    velktest::setCellVisible(*imp, 5, 5, false);
    velktest::VelkTestGridSurface surface(std::move(imp));
    // The implementation was moved into the surface, so from here on it is reached only through
    // this reference.
    VelkSurfaceGridImp& grid = surface.grid();
    const std::vector<unsigned char> before = velktest::gridInternals(grid, 701);
    ASSERT_TRUE(surface.enableWrite(false));

    double x, y, z;
    // World position of node (3, 3), the base for the queries below. With a rotation of 0.3, the
    // offset (0.3, 0.2) used there lands inside cell (3, 3).
    grid.nodePosition(3, 3, x, y);
    Count count;
    const auto anyBorder = [](const KoArray<KoGePoint3d>&, void* n) { return ++*static_cast<int*>(n), true; };
    int borders = 0;
    EXPECT_TRUE(surface.enumBorders(anyBorder, &borders, VelkSurface::VelkSurfaceBorderType(3), false, true));
    EXPECT_TRUE(surface.enumBorders(anyBorder, &borders, VelkSurface::VelkSurfaceBorderType(3), false, false));
    // Each of the two calls reports two borders, the outer one and the one round the hidden cell
    // (5, 5).
    EXPECT_EQ(borders, 4);
    EXPECT_TRUE(surface.enumTriangles(countTriangle, &count));
    EXPECT_TRUE(surface.enumPoints([](KoGePoint3d*, void*) { return true; }, nullptr, true));
    EXPECT_TRUE(surface.enumCells([](VelkSurfaceGridCell&, void*) { return true; }, nullptr));
    EXPECT_TRUE(enumBands(grid, countBand, &count, {{10.0, 12.0}}));
    VelkContourSink sink;
    EXPECT_TRUE(surface.enumContours(VelkContourSink::collect, &sink, 0.0, 0.5, 4, VelkSurface::kContourDepressionTest,
                                     0, 0, 0, nullptr));
    EXPECT_FALSE(sink.polylines.empty());
    auto manager = VelkSurfaceContoursManager::create(true);
    EXPECT_TRUE(surface.saveContours(manager.get(), 0.0, 0.25, 4, VelkSurface::kContourNoOptions, 0, 0, 0, nullptr));
    EXPECT_EQ(surface.findElevationAtXY(x + 0.3, y + 0.2, z), VelkSurfaceStatus::kOk);
    double slope, direction;
    EXPECT_EQ(surface.findSlopeAndDirectionAtXY(x + 0.3, y + 0.2, slope, direction), VelkSurfaceStatus::kOk);
    for (const auto& [dx, dy] : {std::pair{0.0, 0.0}, {0.5, 0.0}, {0.3, 0.2}}) {
        KoArray<void*> paths;
        surface.waterdropPaths(x + dx, y + dy, paths);
        EXPECT_GE(paths.length(), 1);
        // The caller owns the paths. They arrive as void pointers and must be cast back before
        // deletion, since deleting through a void pointer is undefined.
        for (void* path : paths) delete static_cast<KoArray<KoGePoint3d>*>(path);
    }
    double net, below, above, planArea;
    EXPECT_TRUE(surface.volume(net, below, above, 0.0));
    KoArray<KoGePoint3d> box = velktest::makePolygon({{x, y, 0}, {x + 3, y, 0}, {x + 3, y + 3, 0}, {x, y + 3, 0}});
    EXPECT_TRUE(surface.boundedVolume(box, net, below, above, planArea, 0.0));
    EXPECT_TRUE(surface.isVisiblePoint(x, y));
    std::vector<KoGePoint3d> hits;
    // The start at z = 30 is above the whole surface, which cannot exceed 10 + 3 + 8 = 21, and the
    // direction points steeply down.
    EXPECT_EQ(surface.findIntersectionsWithSurface({x, y, 30.0}, {0.05, 0.02, -1.0}, hits, 0), VelkSurfaceStatus::kOk);
    EXPECT_FALSE(velktest::gridInternals(grid, 701).empty());

    ASSERT_TRUE(surface.enableWrite(true));
    EXPECT_EQ(velktest::gridInternals(grid, 701), before);
    // Has to come after the comparison, because it adds a node far outside the 8 x 8 cells and so
    // changes the grid.
    EXPECT_EQ(surface.addPoint(20, 20, 1.0), VelkSurfaceGridStatus::kOk); // writable again
}

} // namespace
