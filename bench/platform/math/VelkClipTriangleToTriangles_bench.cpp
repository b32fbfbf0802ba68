/*
 * Times clipping against a polygon in two stages: building a clipper on a wavy ring, and sending
 * 100,000 triangles through a clipper built on a star before the timed loop. Each clipper takes
 * the callback and the counter's address at construction, so the counter is declared first and
 * outlives it. Rates are per polygon vertex for the build and per input triangle for the clipping.
 */
#include "platform/math/VelkClipTriangleToTriangles.h"

#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <vector>

#include "bench/platform/math/VelkBenchPolygons.h"

namespace {

constexpr int kTriangles = 100000;

// The data pointer must be the address of a std::int64_t, as both benchmarks pass it.
bool countTriangle(KoArray<KoGePoint3d>&, void* data)
{
    ++*static_cast<std::int64_t*>(data);
    return true;
}

// Preparing a clipper on a boundary-like polygon of n vertices (its triangulation).
void BM_VelkClipTriangleToTriangles_Build(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const auto polygon = velkbench::makeWavyRing(n);
    std::int64_t pieces = 0;
    for (auto _ : state) {
        VelkClipTriangleToTriangles clip(polygon, &countTriangle, &pieces, true);
        benchmark::DoNotOptimize(clip.isValid());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// 100,000 small triangles, as a TIN's, clipped to a jagged star of n vertices; the second
// argument keeps the inside (1) or the outside (0).
void BM_VelkClipTriangleToTriangles_SmallTriangles(benchmark::State& state)
{
    std::mt19937 rng(4321);
    const auto polygon = velkbench::makeStar(static_cast<int>(state.range(0)), rng);
    // The star reaches at most 1000 from (2e6, 5e6), so first corners drawn up to 1100 away on
    // each axis also give triangles wholly outside it.
    std::uniform_real_distribution<double> coord(-1100.0, 1100.0);
    std::uniform_real_distribution<double> offset(-3.0, 3.0);
    std::vector<std::array<KoGePoint3d, 3>> triangles;
    for (int k = 0; k < kTriangles; ++k) {
        const KoGePoint3d a(2e6 + coord(rng), 5e6 + coord(rng), 10.0);
        triangles.push_back(
            {a, a + KoGeVector3d(offset(rng), offset(rng), 1.0), a + KoGeVector3d(offset(rng), offset(rng), 2.0)});
    }
    std::int64_t pieces = 0;
    const VelkClipTriangleToTriangles clip(polygon, &countTriangle, &pieces, state.range(1) != 0);
    for (auto _ : state)
        for (const auto& t : triangles) benchmark::DoNotOptimize(clip.clipTriangle(t[0], t[1], t[2]));
    benchmark::DoNotOptimize(pieces);
    state.SetItemsProcessed(state.iterations() * kTriangles);
}

} // namespace

// Runs with 64, 512, 4096 and 32768 vertices.
BENCHMARK(BM_VelkClipTriangleToTriangles_Build)->RangeMultiplier(8)->Range(64, 1 << 15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VelkClipTriangleToTriangles_SmallTriangles)
    ->ArgsProduct({{16, 256, 1000, 4096}, {1, 0}})
    ->Unit(benchmark::kMillisecond);
