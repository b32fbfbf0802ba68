// Reference figures: the nodes of the 4000 x 4000 benchmark grid as an uncompressed Float64 GeoTIFF,
// written and read by an outside raster library; built only where that library is installed.
#include <benchmark/benchmark.h>

#include <gdal_priv.h>

#include <vector>

#include "bench/support/VelkGridBenchGrids.h"

namespace {

constexpr int kSide = 4000;

const std::vector<double>& nodeElevations()
{
    // Row j starts at index j * 4000, so node (2, 1) is at 4002. The 16 million doubles take 128
    // MB and are computed once for both benchmarks.
    static const std::vector<double> z = [] {
        std::vector<double> values(std::size_t(kSide) * kSide);
        for (int j = 0; j < kSide; ++j)
            for (int i = 0; i < kSide; ++i) values[std::size_t(j) * kSide + i] = benchNodeElevation(i, j);
        return values;
    }();
    return z;
}

// Returns false if the driver is absent, the file cannot be created or the pixels cannot be
// written. Closing the dataset flushes what is still cached, so the write figure includes it.
bool writeTiff(const std::string& path, const std::vector<double>& z)
{
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    GDALDataset* dataset = driver ? driver->Create(path.c_str(), kSide, kSide, 1, GDT_Float64, nullptr) : nullptr;
    if (!dataset) return false;
    const CPLErr error = dataset->GetRasterBand(1)->RasterIO(
        GF_Write, 0, 0, kSide, kSide, const_cast<double*>(z.data()), kSide, kSide, GDT_Float64, 0, 0);
    GDALClose(dataset);
    return error == CE_None;
}

void BM_GdalGTiff_WriteFloat64(benchmark::State& state)
{
    GDALAllRegister();
    // Fetched before the loop so that filling the values is not timed.
    const std::vector<double>& z = nodeElevations();
    const std::string path = benchScratchPath("write.tif");
    for (auto _ : state) benchmark::DoNotOptimize(writeTiff(path, z));
    state.SetItemsProcessed(state.iterations() * std::int64_t(kSide) * kSide);
}
BENCHMARK(BM_GdalGTiff_WriteFloat64)->Unit(benchmark::kMillisecond);

void BM_GdalGTiff_ReadFloat64(benchmark::State& state)
{
    GDALAllRegister();
    const std::string path = benchScratchPath("read.tif");
    // Writes its own input file, so this benchmark can run without the writing one.
    if (!writeTiff(path, nodeElevations())) {
        state.SkipWithError("cannot write the GeoTIFF");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        // Allocating and zeroing the 128 MB buffer happens while the timer is paused, leaving only
        // open, read and close in the figure.
        std::vector<double> z(std::size_t(kSide) * kSide);
        state.ResumeTiming();
        // Opening the file afresh each time keeps blocks cached by the previous dataset from
        // serving the read; the operating system's file cache may still do so.
        auto* dataset = static_cast<GDALDataset*>(GDALOpen(path.c_str(), GA_ReadOnly));
        const CPLErr error =
            dataset->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, kSide, kSide, z.data(), kSide, kSide, GDT_Float64, 0, 0);
        GDALClose(dataset);
        benchmark::DoNotOptimize(error);
        benchmark::DoNotOptimize(z.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(kSide) * kSide);
}
BENCHMARK(BM_GdalGTiff_ReadFloat64)->Unit(benchmark::kMillisecond);

} // namespace
