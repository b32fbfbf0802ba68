/*
 * Times building the start index over a finished TIN, for uniform and clustered points, and
 * reports its memory and bucket load as counters. The TIN is built once per benchmark and kept, so
 * the timed loop covers the index alone. The loop calls VelkTinStartIndex::build directly, which
 * gives a new index to build and drop in each iteration.
 */
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/support/VelkTinBenchPoints.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

std::unique_ptr<VelkSurfaceTinImp> builtTin(const KoArray<KoGePoint3d>& points)
{
    auto tin = std::make_unique<VelkSurfaceTinImp>(true);
    (void)tin->addPointArray(points, VelkSurfacePoint::kAddedPoint, nullptr, nullptr);
    return tin;
}

// What the first scattered query pays; compare with BM_TinBuildUniform of the same points.
void buildIndex(benchmark::State& state, VelkSurfaceTinImp& tin)
{
    // Declared outside the loop because the index is gone at the end of each iteration, while the
    // counters need its sizes afterwards.
    std::size_t bytes = 0, buckets = 0;
    for (auto _ : state) {
        const std::unique_ptr<VelkTinStartIndex> index = VelkTinStartIndex::build(tin);
        bytes = index->memoryBytes();
        buckets = index->bucketCount();
        benchmark::DoNotOptimize(bytes);
    }
    const double triangles = tin.getNumberOfTriangles();
    state.counters["bytes_per_triangle"] = static_cast<double>(bytes) / triangles;
    state.counters["triangles_per_bucket"] = triangles / static_cast<double>(buckets);
}

void BM_TinStartIndexBuildUniform(benchmark::State& state)
{
    // Static because the library may call this function several times to settle the iteration
    // count. The TIN keeps the size of the first call, which suits a single Arg.
    static const std::unique_ptr<VelkSurfaceTinImp> tin =
        builtTin(uniformSurveyPoints(static_cast<std::uint32_t>(state.range(0)), 1));
    buildIndex(state, *tin);
}
BENCHMARK(BM_TinStartIndexBuildUniform)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_TinStartIndexBuildClustered(benchmark::State& state)
{
    static const std::unique_ptr<VelkSurfaceTinImp> tin =
        builtTin(clusteredSurveyPoints(static_cast<std::uint32_t>(state.range(0)), 7, 1));
    buildIndex(state, *tin);
}
BENCHMARK(BM_TinStartIndexBuildClustered)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace
