#include <benchmark/benchmark.h>

#include <cstdint>

#include "foundation/KoArray.h"
#include "platform/geometry/KoGePoint3d.h"

namespace {

// Appending points one by one: geometric growth below 1 MiB of storage, 1 MiB steps above.
void BM_KoArrayAppend_Points(benchmark::State& state)
{
    const auto count = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        KoArray<KoGePoint3d> points;
        for (std::int32_t k = 0; k < count; ++k) points.append(KoGePoint3d(k, 2.0 * k, 0.5));
        benchmark::DoNotOptimize(points.asArrayPtr());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_KoArrayAppend_Points)->RangeMultiplier(4)->Range(1 << 10, 1 << 20);

} // namespace
