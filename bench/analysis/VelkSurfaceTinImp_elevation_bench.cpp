#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "VelkSurfaceTin.h"
#include "bench/support/VelkTinBenchPoints.h"

namespace {

constexpr std::uint32_t kTinPoints = 1000000;
constexpr std::uint32_t kQueries = 1000000;

VelkSurfaceTin& millionPointTin()
{
    static const std::unique_ptr<VelkSurfaceTin> tin = [] {
        auto made = std::make_unique<VelkSurfaceTin>(nullptr, nullptr, true);
        (void)made->addPointArray(uniformSurveyPoints(kTinPoints, 1), VelkSurfacePoint::kAddedPoint, nullptr);
        return made;
    }();
    return *tin;
}

// A 1000 by 1000 grid of positions over the data, row by row.
std::vector<KoGePoint3d> rowOrderPositions()
{
    KoGePoint3d lo, hi;
    millionPointTin().getUserDataRange(&lo, &hi);
    std::vector<KoGePoint3d> out;
    out.reserve(kQueries);
    for (std::uint32_t row = 0; row < 1000; ++row)
        for (std::uint32_t col = 0; col < 1000; ++col)
            out.emplace_back(lo.x + (col + 0.5) * (hi.x - lo.x) / 1000.0, lo.y + (row + 0.5) * (hi.y - lo.y) / 1000.0,
                             0.0);
    return out;
}

void queryElevations(benchmark::State& state, const std::vector<KoGePoint3d>& positions)
{
    VelkSurfaceTin& tin = millionPointTin();
    for (auto _ : state) {
        double sum = 0.0;
        for (const KoGePoint3d& p : positions) {
            double z = 0.0;
            if (tin.findElevationAtXY(p.x, p.y, &z, false) == VelkSurfaceStatus::kOk) sum += z;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * positions.size());
}

void BM_TinElevationRowOrder(benchmark::State& state)
{
    queryElevations(state, rowOrderPositions());
}
BENCHMARK(BM_TinElevationRowOrder)->Unit(benchmark::kMillisecond);

void BM_TinElevationRandomOrder(benchmark::State& state)
{
    std::vector<KoGePoint3d> positions = rowOrderPositions();
    std::shuffle(positions.begin(), positions.end(), std::mt19937_64(3));
    positions.resize(static_cast<std::size_t>(state.range(0)));
    queryElevations(state, positions);
}
BENCHMARK(BM_TinElevationRandomOrder)->Arg(10000)->Arg(kQueries)->Unit(benchmark::kMillisecond);

} // namespace
