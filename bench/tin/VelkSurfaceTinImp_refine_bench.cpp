// Refinement of uniform survey TINs with 300 contour-like breaklines (10, 100 and 1,000 thousand
// points): with the default options (off-centres, natural-neighbour elevations) and at a minimum
// angle of 20 degrees. Only refine is timed; each iteration refines a copy of the same TIN.
// time_per_point is the time per inserted point, which should grow no faster than log n.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/support/VelkTinBenchBreaklines.h"
#include "bench/support/VelkTinBenchCopies.h"
#include "bench/support/VelkTinBenchPoints.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkTinRefiner.h"

namespace {

constexpr std::uint32_t kBreaklines = 300;
constexpr std::uint32_t kBreaklineVertices = 20;

std::unique_ptr<VelkSurfaceTinImp> buildTinWithBreaklines(std::uint32_t points)
{
    auto tin = std::make_unique<VelkSurfaceTinImp>(true);
    tin->setProgressInLoading(false);
    (void)tin->addPointArray(uniformSurveyPoints(points, 1), VelkSurfacePoint::kAddedPoint, nullptr, nullptr);
    for (const VelkBenchPolyline& line : contourLikeBreaklines(points, kBreaklines, kBreaklineVertices)) {
        KoArray<KoGePoint3d> array;
        for (const KoGePoint3d& p : line) array.append(p);
        (void)tin->addBreakline(array, false, true);
    }
    return tin;
}

// One holder per size, made once the TIN is built: it goes at exit before the storage its records
// use (a holder made before the first TIN would go after it).
template <std::uint32_t Points>
const VelkSurfaceTinImp& tinWithBreaklines()
{
    static const std::unique_ptr<VelkSurfaceTinImp> tin = buildTinWithBreaklines(Points);
    return *tin;
}

const VelkSurfaceTinImp& tinWithBreaklines(std::int64_t points)
{
    switch (points) {
    case 10000:
        return tinWithBreaklines<10000>();
    case 100000:
        return tinWithBreaklines<100000>();
    default:
        return tinWithBreaklines<1000000>();
    }
}

void refineCopies(benchmark::State& state, const VelkSurfaceTin::RefineOption& option)
{
    const VelkSurfaceTinImp& source = tinWithBreaklines(state.range(0));
    double inserted = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<VelkSurfaceTinImp> tin = editableCopy(source);
        std::uint32_t before = 0, after = 0;
        (void)tin->getNumberOfPoints(0xFFFFFFFFu, nullptr, &before, nullptr);
        state.ResumeTiming();
        VelkTinRefiner refiner(tin.get(), option);
        benchmark::DoNotOptimize(refiner.refine());
        state.PauseTiming();
        (void)tin->getNumberOfPoints(0xFFFFFFFFu, nullptr, &after, nullptr);
        inserted = static_cast<double>(after) - static_cast<double>(before);
        tin.reset();
        state.ResumeTiming();
    }
    state.counters["inserted"] = inserted;
    state.counters["time_per_point"] =
        benchmark::Counter(inserted, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_TinRefine_Default(benchmark::State& state) { refineCopies(state, VelkSurfaceTin::RefineOption{}); }
BENCHMARK(BM_TinRefine_Default)
    ->Unit(benchmark::kMillisecond)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1);

void BM_TinRefine_MinAngle20(benchmark::State& state)
{
    VelkSurfaceTin::RefineOption option;
    option.minAngle = 20.0;
    refineCopies(state, option);
}
BENCHMARK(BM_TinRefine_MinAngle20)
    ->Unit(benchmark::kMillisecond)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1);

} // namespace
