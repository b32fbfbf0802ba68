/*
 * Times volume computation against the horizontal datum 120 on one TIN of a million points in four
 * ways: a hand-written loop over the triangle records, the TIN's own volume, its volume inside a
 * boundary, and a clipper run on each visible triangle. The benchmarks share the TIN, which is
 * built on first use, before a timed loop starts. Both bounded ones work on the same generated
 * ring. Each reports its time per triangle record, so the figures compare directly.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>

#include "analysis/VelkVolumeAccumulator.h"
#include "bench/support/VelkTinBenchPoints.h"
#include "platform/math/VelkClipTriangleToPolygons.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

constexpr std::uint32_t kTinPoints = 1000000;
constexpr double kDatum = 120.0; // the middle of the ground's elevations: most triangles whole on one side

VelkSurfaceTinImp& millionPointTin()
{
    static const std::unique_ptr<VelkSurfaceTinImp> tin = [] {
        auto made = std::make_unique<VelkSurfaceTinImp>(true);
        (void)made->addPointArray(uniformSurveyPoints(kTinPoints, 1), VelkSurfacePoint::kAddedPoint, nullptr, nullptr);
        return made;
    }();
    return *tin;
}

// A wavy, non-convex ring of 1000 vertices around the middle of the data, covering about half of it.
KoArray<KoGePoint3d> halfCoveringBoundary()
{
    KoGePoint3d lo, hi;
    millionPointTin().getUserDataRange(&lo, &hi);
    const double cx = 0.5 * (lo.x + hi.x), cy = 0.5 * (lo.y + hi.y);
    // Without the division the base circle would cover half the bounding box. The wave raises the
    // mean squared radius by 0.15² / 2, about 1.1 percent, so after dividing by 1.012 the ring
    // covers about 49 percent. In a square box of side 1 the radius is 0.394 and peaks below 0.394
    // * 1.16 = 0.457, which stays inside.
    const double radius = std::sqrt(0.5 * (hi.x - lo.x) * (hi.y - lo.y) / std::numbers::pi) / 1.012;
    // The fixed seed gives both bounded benchmarks the same ring.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> jitter(-0.01, 0.01);
    KoArray<KoGePoint3d> ring;
    for (int k = 0; k < 1000; ++k) {
        const double angle = 2.0 * std::numbers::pi * k / 1000.0;
        const double r = radius * (1.0 + 0.15 * std::sin(7.0 * angle) + jitter(rng));
        ring.append({cx + r * std::cos(angle), cy + r * std::sin(angle), 0.0});
    }
    return ring;
}

void setTriangleCounters(benchmark::State& state)
{
    // Counts all records, including the deleted and out-of-network ones the loops skip.
    const std::uint32_t triangles = millionPointTin().records().triangleCount();
    state.SetItemsProcessed(state.iterations() * triangles);
    // The inverted rate is seconds per triangle: 2,000,000 triangles in 10 ms per iteration show
    // as 5 ns.
    state.counters["time_per_triangle"] =
        benchmark::Counter(triangles, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
                           benchmark::Counter::kIs1000);
}

// The physical limit: one pass over the triangle records, each visible one adding its prism, with
// the vertices of the triangle 16 records ahead fetched early (the vertices lie anywhere in memory).
void BM_TinVolume_BarePrismPass(benchmark::State& state)
{
    VelkSurfaceTinImp& tin = millionPointTin();
    VelkSurfaceTinFile& records = tin.records();
    for (auto _ : state) {
        double sum = 0.0;
        const std::uint32_t count = records.triangleCount();
        for (std::uint32_t tri = 0; tri < count; ++tri) {
            // The bound keeps the look-ahead inside the records, so the last 16 triangles go
            // without a prefetch. The triangle ahead has not had its flags tested yet, hence the
            // null check on its points.
            if (tri + 16 < count)
                for (const std::uint32_t v : records.triangle(tri + 16)->m_points)
                    if (const VelkSurfaceTinPoint* p = records.pointInUse(v)) __builtin_prefetch(p);
            const VelkSurfaceTinTriangle& t = *records.triangle(tri);
            if (t.m_flags & (VelkSurfaceTinTriangle::kDeleted | VelkSurfaceTinTriangle::kNotInNetwork)) continue;
            const VelkSurfaceTinPoint& a = *records.pointInUse(t.m_points[0]);
            const VelkSurfaceTinPoint& b = *records.pointInUse(t.m_points[1]);
            const VelkSurfaceTinPoint& c = *records.pointInUse(t.m_points[2]);
            const double twiceArea = (b.m_x - a.m_x) * (c.m_y - a.m_y) - (b.m_y - a.m_y) * (c.m_x - a.m_x);
            // Mean height times area is this product divided by 6, a constant factor left out of
            // the sum. A triangle (0,0), (1,0), (0,1) at elevation 126 adds 18 * 1 = 18 for a
            // volume of 3.
            sum += (a.m_z + b.m_z + c.m_z - 3.0 * kDatum) * twiceArea;
        }
        benchmark::DoNotOptimize(sum);
    }
    setTriangleCounters(state);
}
BENCHMARK(BM_TinVolume_BarePrismPass)->Unit(benchmark::kMillisecond);

void BM_TinVolume_Volume(benchmark::State& state)
{
    VelkSurfaceTinImp& tin = millionPointTin();
    for (auto _ : state) {
        double net = 0.0, below = 0.0, above = 0.0;
        if (!tin.volume(net, below, above, kDatum)) state.SkipWithError("volume failed");
        benchmark::DoNotOptimize(net + below + above);
    }
    setTriangleCounters(state);
}
BENCHMARK(BM_TinVolume_Volume)->Unit(benchmark::kMillisecond);

void BM_TinVolume_BoundedVolume(benchmark::State& state)
{
    VelkSurfaceTinImp& tin = millionPointTin();
    const KoArray<KoGePoint3d> boundary = halfCoveringBoundary();
    for (auto _ : state) {
        double net = 0.0, below = 0.0, above = 0.0, area = 0.0;
        if (!tin.boundedVolume(boundary, net, below, above, area, kDatum)) state.SkipWithError("bounded volume failed");
        benchmark::DoNotOptimize(net + below + above + area);
    }
    setTriangleCounters(state);
}
BENCHMARK(BM_TinVolume_BoundedVolume)->Unit(benchmark::kMillisecond);

// The bounded volume as it would be without sorting out the triangles the boundary misses: every
// visible triangle through the clipper.
void BM_TinVolume_BoundedVolumeClipperOnly(benchmark::State& state)
{
    VelkSurfaceTinImp& tin = millionPointTin();
    const KoArray<KoGePoint3d> boundary = halfCoveringBoundary();
    for (auto _ : state) {
        auto sums = VelkVolumeAccumulator::create();
        sums->setDatum(kDatum);
        // The clipper hands its pieces to the accumulator through a raw pointer, so the
        // accumulator is declared first and destroyed last. Both are made anew in each iteration,
        // which puts their setup into the measured time and starts the sums afresh.
        const VelkClipTriangleToPolygons clipper(boundary, &VelkVolumeAccumulator::addClippedPiece, sums.get(), true);
        const std::uint32_t count = tin.records().triangleCount();
        for (std::uint32_t tri = 0; tri < count; ++tri) {
            if (!tin.isInNetwork(tri) || tin.getDeletedFlag(tri)) continue;
            KoGePoint3d p[3];
            tin.getPoints(tri, p);
            (void)clipper.clipTriangle(p[0], p[1], p[2]);
        }
        benchmark::DoNotOptimize(sums->sums().net);
    }
    setTriangleCounters(state);
}
BENCHMARK(BM_TinVolume_BoundedVolumeClipperOnly)->Unit(benchmark::kMillisecond);

} // namespace
