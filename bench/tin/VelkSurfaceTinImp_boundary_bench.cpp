#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>

#include "bench/support/VelkTinBenchCopies.h"
#include "bench/support/VelkTinBenchPoints.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

constexpr std::uint32_t kTinPoints = 1000000;

VelkSurfaceTinImp& millionPointTin()
{
    static const std::unique_ptr<VelkSurfaceTinImp> tin = [] {
        auto made = std::make_unique<VelkSurfaceTinImp>(true);
        (void)made->addPointArray(uniformSurveyPoints(kTinPoints, 1), VelkSurfacePoint::kAddedPoint, nullptr, nullptr);
        return made;
    }();
    return *tin;
}

// A wavy, non-convex ring of `vertices` vertices around the middle of the data covering about
// `share` of it.
KoArray<KoGePoint3d> wavyBoundary(double share, int vertices)
{
    KoGePoint3d lo, hi;
    millionPointTin().getUserDataRange(&lo, &hi);
    const double cx = 0.5 * (lo.x + hi.x), cy = 0.5 * (lo.y + hi.y);
    // The waves add 0.15^2 / 2 of the circle's area.
    const double radius = std::sqrt(share * (hi.x - lo.x) * (hi.y - lo.y) / std::numbers::pi) / std::sqrt(1.01125);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> jitter(-0.002, 0.002);
    KoArray<KoGePoint3d> ring;
    for (int k = 0; k < vertices; ++k) {
        const double angle = 2.0 * std::numbers::pi * k / vertices;
        const double r = radius * (1.0 + 0.15 * std::sin(7.0 * angle) + jitter(rng));
        ring.append({cx + r * std::cos(angle), cy + r * std::sin(angle), 0.0});
    }
    return ring;
}

std::uint32_t trianglesInside(VelkSurfaceTinImp& tin, const KoArray<KoGePoint3d>& boundary)
{
    KoArray<KoGePoint3d> prepared;
    bool small = false;
    (void)tin.preparePolygon(boundary, prepared, &small, true);
    std::uint32_t count = 0;
    (void)tin.enumTrianglesInOrOnPolygon(
        prepared, [](std::uint32_t, void* user) { return ++*static_cast<std::uint32_t*>(user), true; }, &count, false,
        small, false);
    return count;
}

void setBoundaryCounters(benchmark::State& state, std::uint32_t inside, int vertices)
{
    state.SetItemsProcessed(state.iterations() * inside);
    state.counters["inside_triangles"] = inside;
    state.counters["polygon_vertices"] = vertices;
    state.counters["time_per_inside_triangle"] = benchmark::Counter(
        inside, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}

// A hide boundary over a share (in percent, the first argument) of the million-point TIN, with a
// polygon of the second argument's vertices. The same triangles are hidden again in every round.
void BM_TinBoundary_HideInside(benchmark::State& state)
{
    VelkSurfaceTinImp& tin = millionPointTin();
    const int vertices = static_cast<int>(state.range(1));
    KoArray<KoGePoint3d> boundary = wavyBoundary(state.range(0) / 100.0, vertices);
    const std::uint32_t inside = trianglesInside(tin, boundary);
    for (auto _ : state) {
        const VelkSurfaceStatus::Status status = tin.addBoundary(boundary, VelkSurface::kHideInside, false);
        if (status != VelkSurfaceStatus::kOk) state.SkipWithError("boundary failed");
        benchmark::DoNotOptimize(status);
    }
    setBoundaryCounters(state, inside, vertices);
}
BENCHMARK(BM_TinBoundary_HideInside)
    ->Args({1, 1000})
    ->Args({25, 1000})
    ->Args({25, 250})
    ->Args({25, 4000})
    ->Unit(benchmark::kMillisecond);

// The same inserted through the network first, on a fresh copy of the TIN each round (the copy is
// not timed).
void BM_TinBoundary_HideInsideInserted(benchmark::State& state)
{
    const int vertices = static_cast<int>(state.range(1));
    KoArray<KoGePoint3d> boundary = wavyBoundary(state.range(0) / 100.0, vertices);
    const std::uint32_t inside = trianglesInside(millionPointTin(), boundary);
    std::uint32_t added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto tin = editableCopy(millionPointTin());
        const std::uint32_t before = tin->records().pointCount();
        state.ResumeTiming();
        const VelkSurfaceStatus::Status status = tin->addBoundary(boundary, VelkSurface::kHideInside, true);
        if (status != VelkSurfaceStatus::kOk) state.SkipWithError("boundary failed");
        state.PauseTiming();
        added = tin->records().pointCount() - before;
        tin.reset();
        state.ResumeTiming();
    }
    setBoundaryCounters(state, inside, vertices);
    state.counters["points_inserted"] = added;
}
BENCHMARK(BM_TinBoundary_HideInsideInserted)->Args({1, 1000})->Args({25, 1000})->Unit(benchmark::kMillisecond);

// Only the walk along the polygon and the flood inside it, without the boundary's changes.
void BM_TinBoundary_WalkAndFlood(benchmark::State& state)
{
    VelkSurfaceTinImp& tin = millionPointTin();
    const int vertices = static_cast<int>(state.range(1));
    KoArray<KoGePoint3d> boundary = wavyBoundary(state.range(0) / 100.0, vertices);
    std::uint32_t inside = 0;
    for (auto _ : state) inside = trianglesInside(tin, boundary);
    setBoundaryCounters(state, inside, vertices);
}
BENCHMARK(BM_TinBoundary_WalkAndFlood)->Args({1, 1000})->Args({25, 1000})->Unit(benchmark::kMillisecond);

} // namespace
