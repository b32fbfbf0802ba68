// Clipping, copying, paste and point replacement on the million-point TIN, each beside the build of
// the same points in the same run: the targets are ratios to that build.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>

#include "bench/support/VelkTinBenchPoints.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

constexpr std::uint32_t kTinPoints = 1000000;
constexpr std::uint32_t kPatchPoints = 10000;

const KoArray<KoGePoint3d>& millionPoints()
{
    static const KoArray<KoGePoint3d> points = uniformSurveyPoints(kTinPoints, 1);
    return points;
}

std::unique_ptr<VelkSurfaceTinImp> buildTin(const KoArray<KoGePoint3d>& points)
{
    auto tin = std::make_unique<VelkSurfaceTinImp>(true);
    (void)tin->addPointArray(points, VelkSurfacePoint::kAddedPoint, nullptr, nullptr);
    return tin;
}

VelkSurfaceTinImp& millionPointTin()
{
    static const std::unique_ptr<VelkSurfaceTinImp> tin = buildTin(millionPoints());
    return *tin;
}

void dataBox(KoGePoint3d& lo, KoGePoint3d& hi)
{
    millionPointTin().getUserDataRange(&lo, &hi);
}

// A star-shaped ring of `vertices` vertices around the middle of the data, its radius waving by
// 15 %, scaled so that it covers `share` of the data.
KoArray<KoGePoint3d> starPolygon(double share, int vertices)
{
    KoGePoint3d lo, hi;
    dataBox(lo, hi);
    // The waves add 0.15^2 / 2 of the circle's area.
    const double radius = std::sqrt(share * (hi.x - lo.x) * (hi.y - lo.y) / std::numbers::pi / 1.01125);
    const double cx = 0.5 * (lo.x + hi.x), cy = 0.5 * (lo.y + hi.y);
    KoArray<KoGePoint3d> star;
    for (int k = 0; k < vertices; ++k) {
        const double angle = 2.0 * std::numbers::pi * (k + 0.5) / vertices;
        const double r = radius * (1.0 + 0.15 * std::sin(7.0 * angle));
        star.append({cx + r * std::cos(angle), cy + r * std::sin(angle), 0.0});
    }
    return star;
}

// kPatchPoints random points over a square of about that many points' area near the data's middle.
KoArray<KoGePoint3d> patchPoints(double& x0, double& y0, double& side)
{
    KoGePoint3d lo, hi;
    dataBox(lo, hi);
    side = (hi.x - lo.x) * std::sqrt(double(kPatchPoints) / kTinPoints);
    x0 = 0.5 * (lo.x + hi.x) - 0.37 * side;
    y0 = 0.5 * (lo.y + hi.y) - 0.41 * side;
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> at(0.0, 1.0);
    KoArray<KoGePoint3d> points;
    for (std::uint32_t k = 0; k < kPatchPoints; ++k) {
        const double x = x0 + side * at(rng), y = y0 + side * at(rng);
        points.append({x, y, 100.0 + 0.01 * (x - x0)});
    }
    return points;
}

void setPerSourcePoint(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * kTinPoints);
}

// The reference: the million points built into a TIN.
void BM_TinClipPaste_BuildReference(benchmark::State& state)
{
    const KoArray<KoGePoint3d>& points = millionPoints();
    for (auto _ : state) {
        auto tin = buildTin(points);
        benchmark::DoNotOptimize(tin.get());
    }
    setPerSourcePoint(state);
}

// Clipping a copy of the TIN to a 1,000-vertex star over half of it; argument 1 inserts the
// boundary first. The copy is made outside the timing.
void BM_TinClip_StarOverHalf(benchmark::State& state)
{
    const KoArray<KoGePoint3d> star = starPolygon(0.5, 1000);
    for (auto _ : state) {
        state.PauseTiming();
        auto tin = std::make_unique<VelkSurfaceTinImp>(millionPointTin());
        state.ResumeTiming();
        const VelkSurfaceStatus::Status status = tin->clipSurface(star, state.range(0) != 0);
        if (status != VelkSurfaceStatus::kOk) {
            state.SkipWithError("clip failed");
            break;
        }
        state.PauseTiming();
        tin.reset();
        state.ResumeTiming();
    }
    setPerSourcePoint(state);
}

void BM_TinCopy_StarOverHalf(benchmark::State& state)
{
    const KoArray<KoGePoint3d> star = starPolygon(0.5, 1000);
    for (auto _ : state) {
        std::unique_ptr<VelkSurfaceTinImp> copy = millionPointTin().copyTin(star, false, false);
        if (!copy) {
            state.SkipWithError("copy failed");
            break;
        }
        state.PauseTiming();
        copy.reset();
        state.ResumeTiming();
    }
    setPerSourcePoint(state);
}

// Pasting a 10,000-point child into a copy of the TIN (the copy outside the timing).
void BM_TinPaste_Child10k(benchmark::State& state)
{
    double x0 = 0.0, y0 = 0.0, side = 0.0;
    const std::unique_ptr<VelkSurfaceTinImp> child = buildTin(patchPoints(x0, y0, side));
    for (auto _ : state) {
        state.PauseTiming();
        auto tin = std::make_unique<VelkSurfaceTinImp>(millionPointTin());
        state.ResumeTiming();
        const VelkSurfaceStatus::Status status = tin->paste(child.get(), false, true);
        if (status != VelkSurfaceStatus::kOk) {
            state.SkipWithError("paste failed");
            break;
        }
        state.PauseTiming();
        tin.reset();
        state.ResumeTiming();
    }
    setPerSourcePoint(state);
}

// Replacing the points of a square region by 10,000 new ones.
void BM_TinReplacePoints_10k(benchmark::State& state)
{
    double x0 = 0.0, y0 = 0.0, side = 0.0;
    const KoArray<KoGePoint3d> fresh = patchPoints(x0, y0, side);
    KoArray<KoGePoint3d> region;
    const double m = 1e-3 * side;
    region.append({x0 - m, y0 - m, 100.0});
    region.append({x0 + side + m, y0 - m, 100.0});
    region.append({x0 + side + m, y0 + side + m, 100.0});
    region.append({x0 - m, y0 + side + m, 100.0});
    for (auto _ : state) {
        state.PauseTiming();
        auto tin = std::make_unique<VelkSurfaceTinImp>(millionPointTin());
        state.ResumeTiming();
        const VelkSurfaceStatus::Status status = tin->replacePoints(fresh, region, true);
        if (status != VelkSurfaceStatus::kOk) {
            state.SkipWithError("replacement failed");
            break;
        }
        state.PauseTiming();
        tin.reset();
        state.ResumeTiming();
    }
    setPerSourcePoint(state);
}

BENCHMARK(BM_TinClipPaste_BuildReference)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TinClip_StarOverHalf)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TinCopy_StarOverHalf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TinPaste_Child10k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TinReplacePoints_10k)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
