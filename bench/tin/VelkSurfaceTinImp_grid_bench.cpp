/*
 * Times building a TIN from square grids of 250, 1000 and 4000 nodes a side, and reports nodes per
 * second and memory per node. Each pass makes its own reader and TIN inside the timed region.
 */
#include <benchmark/benchmark.h>

#include "bench/support/VelkGridBenchGrids.h"
#include "bench/support/VelkTinBenchGridReader.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

// Nodes per second; the counter bytesPerNode is the peak resident memory the build added.
void BM_TinFromGrid_HolesAndStrips(benchmark::State& state)
{
    const auto side = static_cast<std::uint32_t>(state.range(0));
    double peakPerNode = 0.0;
    for (auto _ : state) {
        VelkTinBenchGridReader reader(side);
        // The peak is reset and the baseline read after the reader exists, so memory it already
        // holds is not charged to the build.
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
BENCHMARK(BM_TinFromGrid_HolesAndStrips)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
