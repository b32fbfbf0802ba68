/*
 * Times a full TIN build through addPointArray, for uniform, jittered-lattice and clustered
 * points. Each benchmark generates its points from a fixed seed and passes them to one shared
 * loop, so generating them is not timed. The loop makes a fresh TIN per iteration, and because
 * that TIN is local to the loop body, its teardown counts in the time too.
 */
#include <benchmark/benchmark.h>

#include "VelkSurfaceTin.h"
#include "bench/support/VelkTinBenchPoints.h"

namespace {

void buildTin(benchmark::State& state, const KoArray<KoGePoint3d>& points)
{
    for (auto _ : state) {
        VelkSurfaceTin tin(nullptr, nullptr, true);
        if (tin.addPointArray(points, VelkSurfacePoint::kAddedPoint, nullptr) != VelkSurfaceStatus::kOk)
            state.SkipWithError("building the TIN failed");
        benchmark::DoNotOptimize(tin.getNumberOfSurfaceTriangles());
    }
    state.SetItemsProcessed(state.iterations() * points.length());
    // The rate is points per second over the whole run; inverting it gives seconds per point. A
    // build of 1,000,000 points in 2 s shows as 2 us.
    state.counters["time_per_point"] = benchmark::Counter(
        static_cast<double>(points.length()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}

void BM_TinBuildUniform(benchmark::State& state)
{
    const KoArray<KoGePoint3d> points = uniformSurveyPoints(static_cast<std::uint32_t>(state.range(0)), 1);
    buildTin(state, points);
}
BENCHMARK(BM_TinBuildUniform)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_TinBuildJitteredLattice(benchmark::State& state)
{
    const KoArray<KoGePoint3d> points = jitteredLatticePoints(static_cast<std::uint32_t>(state.range(0)), 2);
    buildTin(state, points);
}
BENCHMARK(BM_TinBuildJitteredLattice)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_TinBuildClustered(benchmark::State& state)
{
    const KoArray<KoGePoint3d> points = clusteredSurveyPoints(static_cast<std::uint32_t>(state.range(0)), 7, 1);
    buildTin(state, points);
}
BENCHMARK(BM_TinBuildClustered)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace
