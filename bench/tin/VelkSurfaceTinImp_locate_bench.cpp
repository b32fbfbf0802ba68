#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "bench/support/VelkTinBenchPoints.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

constexpr std::uint32_t kTinPoints = 200000;
constexpr std::uint32_t kWalks = 1000000;

VelkSurfaceTinImp& builtTin()
{
    static const std::unique_ptr<VelkSurfaceTinImp> tin = [] {
        auto made = std::make_unique<VelkSurfaceTinImp>(true);
        (void)made->addPointArray(uniformSurveyPoints(kTinPoints, 5), VelkSurfacePoint::kAddedPoint, nullptr, nullptr);
        (void)made->startIndex().freshIndex(*made); // built here, outside the timed loops
        return made;
    }();
    return *tin;
}

// Positions over the data extent, in random order so that each walk starts far from its answer.
std::vector<KoGePoint3d> randomPositions()
{
    KoGePoint3d lo, hi;
    builtTin().getUserDataRange(&lo, &hi);
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> ux(lo.x, hi.x), uy(lo.y, hi.y);
    std::vector<KoGePoint3d> out(kWalks);
    for (auto& p : out) p = {ux(rng), uy(rng), 0.0};
    return out;
}

void walkTo(benchmark::State& state, const std::vector<KoGePoint3d>& positions)
{
    VelkSurfaceTinImp& tin = builtTin();
    for (auto _ : state) {
        std::uint32_t found = 0;
        for (const KoGePoint3d& p : positions) {
            std::uint32_t tri = kNoIndex;
            VelkSurfaceTinImp::Position vertex;
            VelkSurfaceTinImp::Edge edge;
            if (tin.findTriangleAtXY(p.x, p.y, &tri, &vertex, &edge) == VelkSurfaceStatus::kOk) ++found;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * positions.size());
}

// Every walk starts from the last triangle found, far away.
void BM_TinLocate_RandomPositions(benchmark::State& state)
{
    walkTo(state, randomPositions());
}
BENCHMARK(BM_TinLocate_RandomPositions)->Unit(benchmark::kMillisecond);

// The same positions in bands of rows: consecutive walks are short, as in a row-by-row query.
std::vector<KoGePoint3d> rowBandPositions()
{
    std::vector<KoGePoint3d> positions = randomPositions();
    KoGePoint3d lo, hi;
    builtTin().getUserDataRange(&lo, &hi);
    const double bandHeight = (hi.y - lo.y) / 300.0;
    const auto band = [&](const KoGePoint3d& p) { return static_cast<int>((p.y - lo.y) / bandHeight); };
    std::sort(positions.begin(), positions.end(), [&](const KoGePoint3d& a, const KoGePoint3d& b) {
        return band(a) != band(b) ? band(a) < band(b) : a.x < b.x;
    });
    return positions;
}

void BM_TinLocate_RowBandPositions(benchmark::State& state)
{
    walkTo(state, rowBandPositions());
}
BENCHMARK(BM_TinLocate_RowBandPositions)->Unit(benchmark::kMillisecond);

// The walks from the last answer alone: what row order cost before the start index.
void BM_TinLocate_RowBandPositionsWithoutStartIndex(benchmark::State& state)
{
    const std::vector<KoGePoint3d> positions = rowBandPositions();
    builtTin().startIndex().setEnabled(false);
    walkTo(state, positions);
    builtTin().startIndex().setEnabled(true);
}
BENCHMARK(BM_TinLocate_RowBandPositionsWithoutStartIndex)->Unit(benchmark::kMillisecond);

} // namespace
