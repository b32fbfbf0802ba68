#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "foundation/KoArray.h"
#include "foundation/VelkManagedRecordArray.h"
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

// Appending 32-byte records as the TIN store does (index = count), from its 128 reserved chunks.
void BM_RecordArrayAppend_32ByteRecords(benchmark::State& state)
{
    const auto count = static_cast<std::uint32_t>(state.range(0));
    const unsigned char record[32] = {1, 2, 3, 4};
    for (auto _ : state) {
        VelkManagedRecordArray records;
        records.init(32, 0x10000, 128);
        for (std::uint32_t k = 0; k < count; ++k)
            std::memcpy(records.at(static_cast<std::uint32_t>(records.count())), record, sizeof record);
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_RecordArrayAppend_32ByteRecords)->RangeMultiplier(4)->Range(1 << 10, 1 << 22);

} // namespace
