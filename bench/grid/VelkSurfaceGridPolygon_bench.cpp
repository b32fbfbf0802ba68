// Boundaries and the line walk on the 4000 x 4000 grid moved to survey coordinates (nodes 1 apart from
// (500000.5, 4000000.5)): a boundary around most of the grid, the triangles inside it, and walks
// along long random segments.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "VelkSurfaceGrid.h"
#include "bench/support/VelkGridBenchGrids.h"
#include "bench/support/VelkHeapCounter.h"
#include "platform/geometry/KoGePoint3d.h"

namespace {

constexpr std::int32_t kSide = 4000;
constexpr double kOriginX = 500000.5, kOriginY = 4000000.5;

VelkSurfaceGrid& surveyGrid()
{
    static VelkSurfaceGrid* grid = [] {
        auto* copy = new VelkSurfaceGrid(benchGrid(kSide));
        copy->setOrigin(kOriginX, kOriginY);
        return copy;
    }();
    return *grid;
}

// A ring of 720 vertices around the grid's middle, its radius wavering between 0.45 and 0.49 of the
// side: about 70 % of the cells lie inside, the rest outside or crossed.
KoArray<KoGePoint3d> aroundMostOfTheGrid()
{
    KoArray<KoGePoint3d> polygon;
    const double centre = 0.5 * (kSide - 1);
    for (int k = 0; k < 720; ++k) {
        const double angle = 2.0 * std::numbers::pi * k / 720.0;
        const double radius = kSide * (0.47 + 0.02 * std::sin(7.0 * angle));
        polygon.append(KoGePoint3d(kOriginX + centre + radius * std::cos(angle),
                                   kOriginY + centre + radius * std::sin(angle), 0.0));
    }
    return polygon;
}

void BM_GridAddBoundary_AroundMost(benchmark::State& state)
{
    VelkSurfaceGrid& grid = surveyGrid();
    KoArray<KoGePoint3d> polygon = aroundMostOfTheGrid();
    double peakHeapMiB = 0;
    for (auto _ : state) {
        const VelkHeapCounter heap;
        benchmark::DoNotOptimize(grid.addBoundary(polygon, VelkSurface::kHideAllShowInside, false));
        peakHeapMiB = double(heap.peak()) / (1024.0 * 1024.0);
    }
    // The heap the boundary takes above what the grid holds (256 MiB of records).
    state.counters["peakHeapMiB"] = peakHeapMiB;
    state.SetItemsProcessed(state.iterations() * std::int64_t(grid.numCells()));
}
BENCHMARK(BM_GridAddBoundary_AroundMost)->Unit(benchmark::kMillisecond);

void BM_GridTrianglesInOrOnPolygon_AroundMost(benchmark::State& state)
{
    VelkSurfaceGrid& grid = surveyGrid();
    const KoArray<KoGePoint3d> polygon = aroundMostOfTheGrid();
    std::uint64_t triangles = 0;
    for (auto _ : state) {
        triangles = 0;
        benchmark::DoNotOptimize(grid.enumTrianglesInOrOnPolygon(
            polygon,
            [](KoArray<KoGePoint3d>&, bool, bool, bool, void* n) { return ++*static_cast<std::uint64_t*>(n) > 0; },
            &triangles, true));
    }
    state.counters["triangles"] = double(triangles);
    state.SetItemsProcessed(state.iterations() * std::int64_t(triangles));
}
BENCHMARK(BM_GridTrianglesInOrOnPolygon_AroundMost)->Unit(benchmark::kMillisecond);

// Segments of about 1000 cells in any direction; items are the walk's reports.
void BM_GridLineWalk_LongSegments(benchmark::State& state)
{
    VelkSurfaceGrid& grid = surveyGrid();
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> at(500.0, kSide - 500.0), turn(0.0, 2 * std::numbers::pi);
    std::vector<std::array<double, 4>> segments(256);
    for (auto& s : segments) {
        const double x = kOriginX + at(rng), y = kOriginY + at(rng), a = turn(rng);
        s = {x, y, x + 500.0 * std::cos(a), y + 500.0 * std::sin(a)};
    }
    std::uint64_t reports = 0;
    std::size_t next = 0;
    for (auto _ : state) {
        const auto& s = segments[next++ % segments.size()];
        benchmark::DoNotOptimize(grid.enumPointsAlongLine(
            s[0], s[1], s[2], s[3],
            [](VelkSurfaceGridCell&, VelkSurfaceGrid::VelkSurfaceGridCellEdge,
               VelkSurfaceGrid::VelkSurfaceGridCellPoint, double, double, double,
               void* n) { return ++*static_cast<std::uint64_t*>(n) > 0; },
            &reports));
    }
    state.SetItemsProcessed(std::int64_t(reports));
}
BENCHMARK(BM_GridLineWalk_LongSegments);

} // namespace
