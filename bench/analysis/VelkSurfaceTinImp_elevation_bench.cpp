#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "VelkSurfaceTin.h"
#include "bench/support/VelkTinBenchPoints.h"

namespace {

constexpr std::uint32_t kTinPoints = 1000000;
constexpr std::uint32_t kQueries = 1000000;

const KoArray<KoGePoint3d>& uniformPoints()
{
    static const KoArray<KoGePoint3d> points = uniformSurveyPoints(kTinPoints, 1);
    return points;
}

const KoArray<KoGePoint3d>& clusteredPoints()
{
    static const KoArray<KoGePoint3d> points = clusteredSurveyPoints(kTinPoints, 7, 1);
    return points;
}

// The first query builds the TIN's start index; it is made here, outside the timed loops.
std::unique_ptr<VelkSurfaceTin> queriedTin(const KoArray<KoGePoint3d>& points)
{
    auto tin = std::make_unique<VelkSurfaceTin>(nullptr, nullptr, true);
    (void)tin->addPointArray(points, VelkSurfacePoint::kAddedPoint, nullptr);
    double z = 0.0;
    (void)tin->findElevationAtXY(points[0].x, points[0].y, &z, false);
    return tin;
}

VelkSurfaceTin& uniformTin()
{
    static const std::unique_ptr<VelkSurfaceTin> tin = queriedTin(uniformPoints());
    return *tin;
}

VelkSurfaceTin& clusteredTin()
{
    static const std::unique_ptr<VelkSurfaceTin> tin = queriedTin(clusteredPoints());
    return *tin;
}

void queryElevations(benchmark::State& state, VelkSurfaceTin& tin, const std::vector<KoGePoint3d>& positions)
{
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

// A 1000 by 1000 grid of positions over the data, row by row.
void BM_TinElevationRowOrder(benchmark::State& state)
{
    queryElevations(state, uniformTin(), gridPositionsOver(uniformPoints(), 1000));
}
BENCHMARK(BM_TinElevationRowOrder)->Unit(benchmark::kMillisecond);

// The same grid shuffled: each query lands far from the previous answer.
void BM_TinElevationRandomOrder(benchmark::State& state)
{
    queryElevations(state, uniformTin(),
                    shuffledGridPositionsOver(uniformPoints(), static_cast<std::uint32_t>(state.range(0)), 3));
}
BENCHMARK(BM_TinElevationRandomOrder)->Arg(10000)->Arg(kQueries)->Unit(benchmark::kMillisecond);

// Dense clusters in a sparse background, queried at positions drawn like the points.
void BM_TinElevationRandomOrderClustered(benchmark::State& state)
{
    const KoArray<KoGePoint3d> drawn = clusteredSurveyPoints(kQueries, 7, 2);
    queryElevations(state, clusteredTin(), std::vector<KoGePoint3d>(drawn.begin(), drawn.end()));
}
BENCHMARK(BM_TinElevationRandomOrderClustered)->Unit(benchmark::kMillisecond);

} // namespace
