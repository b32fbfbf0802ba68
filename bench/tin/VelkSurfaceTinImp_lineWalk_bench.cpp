/*
 * Times walks through the TIN's triangles: long segments across the data, chains of short ones,
 * and horizontal rays searched against the surface. The two segment benchmarks share one loop and
 * run on both numberings of the TIN, which shows the effect of memory order on the same geometry.
 * TINs are cached by size and numbering, so only the first use of a combination pays for the
 * build. Rates are per crossing rather than per segment or ray.
 */
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

#include "bench/support/VelkTinBenchPoints.h"
#include "bench/support/VelkTinBenchSegments.h"
#include "platform/geometry/KoGeLineSeg3d.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkSurfaceTinTriangleLoc.h"

namespace {

constexpr std::uint32_t kAcrossSegments = 64;
constexpr std::uint32_t kChainedSegments = 100000;
constexpr double kChainedLength = 3.0;

// The TIN as loaded (point records in input order), or renumbered so that records near in space
// are near in memory, as a TIN read from a file is.
VelkSurfaceTinImp& uniformTin(std::uint32_t points, bool renumbered = false)
{
    // The numbering is part of the key because renumberFile changes the TIN in place; the two
    // variants have to be separate objects.
    static std::map<std::pair<std::uint32_t, bool>, std::unique_ptr<VelkSurfaceTinImp>> tins;
    // A new key yields an empty pointer, which the test below takes as the sign to build.
    auto& tin = tins[{points, renumbered}];
    if (!tin) {
        tin = std::make_unique<VelkSurfaceTinImp>(true);
        (void)tin->addPointArray(uniformSurveyPoints(points, 1), VelkSurfacePoint::kAddedPoint, nullptr, nullptr);
        if (renumbered) tin->renumberFile();
    }
    return *tin;
}

// Walks every segment into one reused record vector; items are the records (start, every vertex
// and crossing, end), so the rate reads as time per crossing.
void walkSegments(benchmark::State& state, const std::vector<VelkBenchSegment>& segments)
{
    VelkSurfaceTinImp& tin = uniformTin(static_cast<std::uint32_t>(state.range(0)), state.range(1) != 0);
    std::vector<VelkSurfaceTinTriangleLoc> records;
    std::uint64_t crossings = 0;
    for (auto _ : state) {
        for (const auto& [a, b] : segments) {
            const auto st = tin.findPointsAlongLine(KoGeLineSeg3d(a, b), &records, nullptr, kNoIndex, kNoIndex, nullptr,
                                                    true, false);
            if (st != VelkSurfaceStatus::kOk) state.SkipWithError("a walk failed");
            // Nothing here empties the vector between walks, so this total relies on each walk
            // leaving only its own records in it.
            crossings += records.size();
        }
        benchmark::DoNotOptimize(records.data());
    }
    // The total already covers all iterations, so it is not multiplied by their number as the ray
    // benchmark does with its count for one pass.
    state.SetItemsProcessed(static_cast<std::int64_t>(crossings));
    // With 64 segments and 10 iterations, 640,000 records come to 1,000 per segment.
    state.counters["crossings/segment"] = static_cast<double>(crossings) / (state.iterations() * segments.size());
}

void BM_TinLineWalk_AcrossTheTin(benchmark::State& state)
{
    walkSegments(state, acrossTheSquareSegments(static_cast<std::uint32_t>(state.range(0)), kAcrossSegments, 7));
}
BENCHMARK(BM_TinLineWalk_AcrossTheTin)
    ->ArgNames({"points", "renumbered"})
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_TinLineWalk_ChainedShort(benchmark::State& state)
{
    walkSegments(state,
                 chainedShortSegments(static_cast<std::uint32_t>(state.range(0)), kChainedSegments, kChainedLength, 9));
}
BENCHMARK(BM_TinLineWalk_ChainedShort)
    ->ArgNames({"points", "renumbered"})
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// Horizontal rays high above the ground: each search walks its whole probe across the TIN.
void BM_TinRay_AcrossTheTin(benchmark::State& state)
{
    const auto points = static_cast<std::uint32_t>(state.range(0));
    VelkSurfaceTinImp& tin = uniformTin(points);
    std::vector<KoGeVector3d> directions;
    std::vector<KoGePoint3d> origins;
    std::uint64_t crossingsPerPass = 0;
    std::vector<VelkSurfaceTinTriangleLoc> records;
    for (const auto& [a, b] : acrossTheSquareSegments(points, kAcrossSegments, 11)) {
        // The origin is lifted to 1000 and the direction has no vertical part, so the ray keeps
        // that height all the way.
        origins.emplace_back(a.x, a.y, 1000.0);
        directions.emplace_back(b.x - a.x, b.y - a.y, 0.0);
        // The probe is ten times the segment's length in the same direction, to carry it past the
        // far side of the data: from x = 0 towards x = 100 it ends at x = 1000.
        const KoGePoint3d far = a + directions.back() * 10.0;
        (void)tin.findPointsAlongLine(KoGeLineSeg3d(a, far), &records, nullptr, kNoIndex, kNoIndex, nullptr, true,
                                      false);
        // Counted ahead of the timed loop with a plain line walk, because the ray search returns
        // hits and not the triangles it passed. The count stands for one pass over all rays.
        crossingsPerPass += records.size();
    }
    std::vector<KoGePoint3d> hits;
    for (auto _ : state) {
        for (std::size_t k = 0; k < origins.size(); ++k) {
            // Hits of the previous ray are dropped so the vector does not grow over the run; its
            // storage is reused.
            hits.clear();
            benchmark::DoNotOptimize(tin.findIntersectionsWithSurface(origins[k], directions[k], hits, 0));
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * crossingsPerPass));
    // The number of rays over all iterations, which the rate flag divides by the elapsed time.
    state.counters["rays/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * origins.size()), benchmark::Counter::kIsRate);
    state.counters["crossings/ray"] = static_cast<double>(crossingsPerPass) / origins.size();
}
BENCHMARK(BM_TinRay_AcrossTheTin)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace
