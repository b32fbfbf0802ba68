// The grid's contours beside the outside raster library's contour generator on the same node values:
// both interpolate linearly, the grid along the sides of its cell triangles and the library across
// whole cells, so the total length of each level agrees within what that difference makes on smooth
// ground. Built only where the library is installed.
#include <gtest/gtest.h>

#include <gdal_alg.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "support/VelkContourFixtures.h"
#include "support/VelkGridFixtures.h"

namespace {

// The contour benchmark's ground on a smaller square: nodes 1 apart at survey coordinates.
constexpr int kSide = 400;
constexpr double kOriginX = 500000.5, kOriginY = 4000000.5;

double groundAt(int i, int j)
{
    const double x = kOriginX + i, y = kOriginY + j;
    return 100.0 + 20.0 * std::sin(x / 300.0) * std::cos(y / 170.0) + 0.01 * x;
}

// Length of the part of segment (u0, v0)-(u1, v1) inside [0, kSide - 1]^2 (Liang-Barsky).
double clippedLength(double u0, double v0, double u1, double v1)
{
    const double du = u1 - u0, dv = v1 - v0, high = kSide - 1;
    double t0 = 0.0, t1 = 1.0;
    const double p[4] = {-du, du, -dv, dv}, q[4] = {u0, high - u0, v0, high - v0};
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0.0) {
            if (q[k] < 0.0) return 0.0;
            continue;
        }
        const double t = q[k] / p[k];
        if (p[k] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
    }
    return t1 > t0 ? (t1 - t0) * std::hypot(du, dv) : 0.0;
}

// The library's lines per level, in node units of the grid (its pixel centres sit at +0.5, rows
// from the top), cut to the nodes' square: its lines run on half a cell to the raster's edge.
std::map<double, double> libraryLengths(double interval)
{
    std::map<double, double> lengths;
    const auto writer = [](double level, int count, double* x, double* y, void* data) {
        auto& byLevel = *static_cast<std::map<double, double>*>(data);
        for (int k = 1; k < count; ++k)
            byLevel[level] += clippedLength(x[k - 1] - 0.5, kSide - 0.5 - y[k - 1], x[k] - 0.5, kSide - 0.5 - y[k]);
        return CE_None;
    };
    GDALContourGeneratorH generator = GDAL_CG_Create(kSide, kSide, FALSE, 0.0, interval, 0.0, writer, &lengths);
    std::vector<double> row(kSide);
    for (int r = 0; r < kSide; ++r) {
        for (int c = 0; c < kSide; ++c) row[std::size_t(c)] = groundAt(c, kSide - 1 - r);
        GDAL_CG_FeedLine(generator, row.data());
    }
    GDAL_CG_Destroy(generator);
    return lengths;
}

std::map<double, double> gridLengths(int method, double interval)
{
    auto imp = velktest::makeFilledGrid({kOriginX, kOriginY, 1.0, 1.0, 0.0}, 0, 0, kSide - 1, kSide - 1, groundAt);
    for (int i = 0; i + 1 < kSide; ++i)
        for (int j = 0; j + 1 < kSide; ++j) velktest::setCellMethod(*imp, i, j, method);
    velktest::VelkTestGridSurface surface(std::move(imp));
    VelkContourSink sink;
    EXPECT_TRUE(surface.enumContours(VelkContourSink::collect, &sink, 0.0, interval, 4, VelkSurface::kContourNoOptions,
                                     0, 0, 0, nullptr));
    std::map<double, double> lengths;
    for (const VelkCollectedPolyline& line : sink.polylines) lengths[line.points.front().z] += polylineLength(line.points);
    return lengths;
}

TEST(GridContoursBesideTheRasterLibrary, EveryLevelHasTheSameTotalLength)
{
    // Both lines pass through the same crossings of the cell sides and differ only inside cells,
    // by a second-order term of ground this smooth: the totals differ by 5e-5 at most here (on
    // the shortest level, two cells long), 2e-4 is allowed. A piece of a cell lost or doubled
    // would change a level by at least 1e-3 of its length (the longest is under 600 cells).
    constexpr double kRelative = 2e-4;
    for (const double interval : {1.0, 0.25}) {
        const std::map<double, double> library = libraryLengths(interval);
        for (const int method : {0, 1, 2}) {
            SCOPED_TRACE("method " + std::to_string(method) + " interval " + std::to_string(interval));
            const std::map<double, double> grid = gridLengths(method, interval);
            ASSERT_EQ(grid.size(), library.size());
            ASSERT_GT(grid.size(), 10u);
            for (const auto& [level, length] : grid) {
                SCOPED_TRACE("level " + std::to_string(level));
                ASSERT_EQ(library.count(level), 1u);
                EXPECT_NEAR(length, library.at(level), kRelative * library.at(level) + 1e-9);
            }
        }
    }
}

} // namespace
