/*
 * Times three ways of loading a finished mesh into an empty TIN: indexed triangles, points with
 * faces, and a plain list of triangle corners. One source TIN is built on first use, and each
 * benchmark wraps it in a reader before handing a loading call to the shared timing loop. Items
 * are source points in all three, so their rates compare directly.
 */
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/support/VelkTinBenchMeshReaders.h"
#include "bench/support/VelkTinBenchPoints.h"
#include "tin/VelkSurfaceTinImp.h"

// The 1,000,000-point benchmark TIN fed back through the loaders of host-made meshes; compare with
// BM_TinBuildUniform/1000000, the build of the same points, in the same run.

namespace {

constexpr std::uint32_t kPoints = 1000000;

VelkSurfaceTinImp& benchTin()
{
    static const std::unique_ptr<VelkSurfaceTinImp> tin = [] {
        auto built = std::make_unique<VelkSurfaceTinImp>(true);
        (void)built->addPointArray(uniformSurveyPoints(kPoints, 1), VelkSurfacePoint::kAddedPoint, nullptr, nullptr);
        return built;
    }();
    return *tin;
}

template <typename Load>
void timeLoad(benchmark::State& state, Load load)
{
    for (auto _ : state) {
        // Declared inside the loop, so every pass loads into an empty TIN; its construction and
        // destruction are part of the measured time.
        VelkSurfaceTinImp tin(true);
        if (load(tin) != VelkSurfaceStatus::kOk) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(tin.records().triangleCount());
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_TinIndexedTriangles_BenchTin(benchmark::State& state)
{
    VelkTinBenchIndexedReader reader(benchTin());
    timeLoad(state, [&](VelkSurfaceTinImp& tin) { return tin.createFromPointsAndTriangles(&reader); });
}
BENCHMARK(BM_TinIndexedTriangles_BenchTin)->Unit(benchmark::kMillisecond);

void BM_TinIndexedFaces_BenchTin(benchmark::State& state)
{
    VelkTinBenchFaceReader reader(benchTin());
    timeLoad(state, [&](VelkSurfaceTinImp& tin) { return tin.addPointsAndFaces(&reader); });
}
BENCHMARK(BM_TinIndexedFaces_BenchTin)->Unit(benchmark::kMillisecond);

void BM_TinFaceListDirect_BenchTin(benchmark::State& state)
{
    // Static because the framework may call this function several times while choosing an
    // iteration count; the corners are extracted only once.
    static const KoArray<KoGePoint3d> corners = benchTriangleCorners(benchTin());
    VelkMultiTriFaceReader reader(corners);
    timeLoad(state, [&](VelkSurfaceTinImp& tin) { return tin.addFaceList(&reader, false, false); });
}
BENCHMARK(BM_TinFaceListDirect_BenchTin)->Unit(benchmark::kMillisecond);

} // namespace
