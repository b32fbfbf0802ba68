/*
 * Measures growing a record array one 32-byte record at a time, from 1,024 to 4,194,304 records in
 * steps of four.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "foundation/VelkManagedRecordArray.h"

namespace {

// Appending 32-byte records as the TIN store does (index = count), from its 128 reserved chunks.
void BM_RecordArrayAppend_32ByteRecords(benchmark::State& state)
{
    const auto count = static_cast<std::uint32_t>(state.range(0));
    const unsigned char record[32] = {1, 2, 3, 4};
    for (auto _ : state) {
        VelkManagedRecordArray records;
        records.init(32, 0x10000, 128);
        // Nothing else here extends the array, so at() must raise the count when given the index
        // count(); otherwise each copy would land on record 0.
        for (std::uint32_t k = 0; k < count; ++k)
            std::memcpy(records.at(static_cast<std::uint32_t>(records.count())), record, sizeof record);
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_RecordArrayAppend_32ByteRecords)->RangeMultiplier(4)->Range(1 << 10, 1 << 22);

} // namespace
