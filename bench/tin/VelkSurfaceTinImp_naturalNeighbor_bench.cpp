#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "VelkSurfaceTin.h"
#include "bench/support/VelkTinBenchPoints.h"

namespace {

constexpr std::uint32_t kTinPoints = 1000000;
constexpr std::uint32_t kQueries = 100000;

// The million-point TIN as loaded (point records in input order), or renumbered so that its records
// follow the quadtree order.
const VelkSurfaceTin& millionPointTin(bool renumbered)
{
    static const auto build = [](bool renumber) {
        auto made = std::make_unique<VelkSurfaceTin>(nullptr, nullptr, true);
        (void)made->addPointArray(uniformSurveyPoints(kTinPoints, 1), VelkSurfacePoint::kAddedPoint, nullptr);
        if (renumber) made->renumberFile();
        return made;
    };
    static const std::unique_ptr<VelkSurfaceTin> loaded = build(false);
    if (!renumbered) return *loaded;
    static const std::unique_ptr<VelkSurfaceTin> sorted = build(true);
    return *sorted;
}

// Natural-neighbour elevations at 100,000 positions: row by row or shuffled, on the TIN as loaded
// or renumbered.
void BM_TinNaturalNeighborElevation(benchmark::State& state)
{
    const KoArray<KoGePoint3d> points = uniformSurveyPoints(kTinPoints, 1);
    // 316 x 316 positions row by row, or 100,000 of the 1000 x 1000 grid in a shuffled order.
    const std::vector<KoGePoint3d> positions =
        state.range(0) != 0 ? shuffledGridPositionsOver(points, kQueries, 7) : gridPositionsOver(points, 316);
    VelkSurfaceTin tin(millionPointTin(state.range(1) != 0));
    for (auto _ : state) {
        double sum = 0.0;
        for (const KoGePoint3d& p : positions) {
            double z = 0.0;
            if (tin.findElevationAtXYByNaturalNeighbor(p.x, p.y, z) == VelkSurfaceStatus::kOk) sum += z;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * positions.size());
}
BENCHMARK(BM_TinNaturalNeighborElevation)
    ->ArgNames({"shuffled", "renumbered"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond);

// The indices of every tenth input point in the TIN as loaded or renumbered, found by position once.
const std::vector<std::uint32_t>& everyTenthPoint(bool renumbered)
{
    static std::vector<std::uint32_t> found[2];
    std::vector<std::uint32_t>& doomed = found[renumbered ? 1 : 0];
    if (!doomed.empty()) return doomed;
    const KoArray<KoGePoint3d> input = uniformSurveyPoints(kTinPoints, 1);
    VelkSurfaceTin finder(millionPointTin(renumbered));
    for (std::uint32_t k = 0; k < kTinPoints; k += 10) {
        std::uint32_t point = kNoIndex;
        if (finder.findPointAtXY(input[k].x, input[k].y, &point) == VelkSurfaceStatus::kOk) doomed.push_back(point);
    }
    return doomed;
}

// Deleting every tenth input point (so at random places) of the million-point TIN, as loaded or
// renumbered.
void BM_TinDeleteTenthOfPoints(benchmark::State& state)
{
    const VelkSurfaceTin& base = millionPointTin(state.range(0) != 0);
    const std::vector<std::uint32_t>& doomed = everyTenthPoint(state.range(0) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        auto tin = std::make_unique<VelkSurfaceTin>(base);
        state.ResumeTiming();
        for (const std::uint32_t point : doomed)
            if (tin->deletePoint(point) != VelkSurfaceStatus::kOk) state.SkipWithError("deletion failed");
        state.PauseTiming();
        tin.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * doomed.size());
}
BENCHMARK(BM_TinDeleteTenthOfPoints)->ArgName("renumbered")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
