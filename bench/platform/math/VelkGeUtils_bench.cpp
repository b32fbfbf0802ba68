/*
 * Times the simple-polygon test on wavy rings, whose radius stays positive while the angle rises,
 * so that no edges cross and the whole ring is a valid polygon.
 */
#include "platform/math/VelkGeUtils.h"

#include <benchmark/benchmark.h>

#include "bench/platform/math/VelkBenchPolygons.h"

namespace {

void BM_VelkGeUtils_IsSimplePolygon(benchmark::State& state)
{
    const auto polygon = velkbench::makeWavyRing(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(VelkGeUtils::isSimplePolygon(polygon));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_VelkGeUtils_IsSimplePolygon)->RangeMultiplier(8)->Range(64, 1 << 18)->Unit(benchmark::kMillisecond);
