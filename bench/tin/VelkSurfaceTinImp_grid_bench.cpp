#include <benchmark/benchmark.h>

#include <malloc.h>

#include "bench/support/VelkGridBenchGrids.h"
#include "bench/support/VelkTinBenchGridReader.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

// Nodes per second; the counter bytesPerNode is the peak resident memory the build added. With
// freshHeap, the heap hands its free memory back to the system before each build, so that every
// size builds in memory the kernel maps anew: otherwise a small build reuses the pages the previous
// one left in the heap, while a large one's arrays are mapped afresh whatever the loop does.
void BM_TinFromGrid_HolesAndStrips(benchmark::State& state)
{
    const auto side = static_cast<std::uint32_t>(state.range(0));
    const bool freshHeap = state.range(1) != 0;
    double peakPerNode = 0.0;
    for (auto _ : state) {
        if (freshHeap) {
            state.PauseTiming();
            malloc_trim(0);
            state.ResumeTiming();
        }
        VelkTinBenchGridReader reader(side);
        resetPeakResidentBytes();
        const std::uint64_t before = residentBytes();
        VelkSurfaceTinImp tin(true);
        if (tin.createFromGrid(&reader) != VelkSurfaceStatus::kOk) state.SkipWithError("build failed");
        peakPerNode = double(peakResidentBytes() - before) / (double(side) * side);
        benchmark::DoNotOptimize(tin.records().triangleCount());
    }
    state.counters["bytesPerNode"] = peakPerNode;
    state.SetItemsProcessed(state.iterations() * std::int64_t{side} * side);
}
BENCHMARK(BM_TinFromGrid_HolesAndStrips)
    ->ArgNames({"side", "freshHeap"})
    ->ArgsProduct({{250, 1000, 4000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
