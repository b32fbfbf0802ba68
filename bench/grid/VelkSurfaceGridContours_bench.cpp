// Contours of the 4000 x 4000 contour grid: the whole serial and parallel generation (both passes,
// joining, storing in a manager) for methods 2 and 0 at intervals 1 and 0.1, and its steps apart. The outside generator's
// figures on the same nodes are in the Gdal benchmark beside this one.
#include <benchmark/benchmark.h>

#include <cmath>

#include "VelkSurfaceGrid.h"
#include "analysis/VelkSurfaceContoursJoin.h"
#include "analysis/VelkSurfaceContoursManagerImp.h"
#include "analysis/VelkSurfaceContoursParams.h"
#include "analysis/VelkSurfaceImpEnumContoursData.h"
#include "bench/support/VelkGridBenchGrids.h"
#include "grid/VelkSurfaceGridImp.h"

namespace {

// The grid's implementation behind the handle, for the counting pass.
class GridAccess : public VelkSurfaceGrid {
public:
    static VelkSurfaceGridImp& gridImp(VelkSurfaceGrid& grid)
    {
        return static_cast<VelkSurfaceGridImp&>(*(grid.*(&GridAccess::imp))());
    }
};

double intervalOf(benchmark::State& state)
{
    return state.range(1) == 0 ? 1.0 : 0.1;
}

void reportContours(benchmark::State& state, const VelkSurfaceContoursManager& manager)
{
    const auto& imp = static_cast<const VelkSurfaceContoursManagerImp&>(manager);
    std::uint64_t vertices = 0;
    for (const VelkSurfaceContour& c : imp.contours()) vertices += static_cast<std::uint64_t>(c.points.length());
    state.counters["polylines"] = static_cast<double>(imp.contours().size());
    state.counters["vertices"] = static_cast<double>(vertices);
}

// First argument the method, second 0 for interval 1, 1 for interval 0.1.
void generate(benchmark::State& state, bool parallel)
{
    VelkSurfaceGrid& grid = contourBenchGrid(static_cast<int>(state.range(0)));
    const double interval = intervalOf(state);
    for (auto _ : state) {
        auto manager = VelkSurfaceContoursManager::create(parallel);
        if (!grid.saveContours(manager.get(), 0.0, interval, 4, VelkSurface::kContourNoOptions, 0, 0, 0, nullptr))
            state.SkipWithError("generation failed");
        state.PauseTiming();
        reportContours(state, *manager);
        manager.reset();
        state.ResumeTiming();
    }
    if (parallel) {
        double zMin = 0.0, zMax = 0.0;
        GridAccess::gridImp(grid).getElevationRange(false, zMin, zMax);
        const auto levels = static_cast<std::uint32_t>((zMax - zMin) / interval + 0.5) + 2;
        state.counters["tasks"] = VelkSurfaceContoursManagerImpParallel::taskCount(
            levels, VelkSurfaceContoursManagerImpParallel::hardwareThreads());
    }
}

void BM_GridContoursSerial(benchmark::State& state)
{
    generate(state, false);
}
BENCHMARK(BM_GridContoursSerial)->ArgsProduct({{2, 0}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GridContoursParallel(benchmark::State& state)
{
    generate(state, true);
}
BENCHMARK(BM_GridContoursParallel)->ArgsProduct({{2, 0}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

// The steps of one serial generation apart: the elevation range, the counting pass, the storing
// pass and the joining of the stored segments into polylines. Third argument: 0 range, 1 counting,
// 2 storing, 3 joining.
void BM_GridContoursStep(benchmark::State& state)
{
    VelkSurfaceGrid& grid = contourBenchGrid(static_cast<int>(state.range(0)));
    VelkSurfaceGridImp& imp = GridAccess::gridImp(grid);
    double zMin = 0.0, zMax = 0.0;
    imp.getElevationRange(false, zMin, zMax);
    const VelkSurfaceContoursParams request(&imp, 0.0, intervalOf(state), 4, 0, 0, 0, 0, nullptr, {}, nullptr,
                                            nullptr, {}, nullptr, nullptr);
    const auto counted = [&] {
        auto data = buildEnumContoursData(request, zMin, zMax);
        data->phase = VelkSurfaceImpEnumContoursData::kCountingPhase;
        imp.collectContourSegments(data.get());
        reserveContourSegments(data->levels);
        data->phase = VelkSurfaceImpEnumContoursData::kStoringPhase;
        return data;
    };
    for (auto _ : state) {
        state.PauseTiming();
        auto data = state.range(2) >= 2 ? counted() : buildEnumContoursData(request, zMin, zMax);
        if (state.range(2) == 3) imp.collectContourSegmentsInLevelSpan(data.get());
        state.ResumeTiming();
        switch (state.range(2)) {
        case 0:
            benchmark::DoNotOptimize(imp.getElevationRange(false, zMin, zMax));
            break;
        case 1:
            data->phase = VelkSurfaceImpEnumContoursData::kCountingPhase;
            benchmark::DoNotOptimize(imp.collectContourSegments(data.get()));
            break;
        case 2:
            benchmark::DoNotOptimize(imp.collectContourSegmentsInLevelSpan(data.get()));
            break;
        default:
            benchmark::DoNotOptimize(joinContourSegments(data->levels, request));
        }
        state.PauseTiming();
        data.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GridContoursStep)->ArgsProduct({{2, 0}, {0}, {0, 1, 2, 3}})->Unit(benchmark::kMillisecond);

} // namespace
