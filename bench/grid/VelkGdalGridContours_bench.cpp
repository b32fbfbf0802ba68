// Reference figures: the outside raster library's contour generation on the nodes of the 4000 x 4000
// contour grid (the same values, the same interval and base), into an in-memory vector layer as its
// users run it, and through its bare line generator with a writer that only counts; built only where
// that library is installed.
#include <benchmark/benchmark.h>

#include <gdal_alg.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <vector>

#include "bench/support/VelkGridBenchGrids.h"

namespace {

// Row-major from the top row down, as a raster holds it: row r is grid row kContourSide - 1 - r.
const std::vector<double>& rasterElevations()
{
    // Filled once and shared by both benchmarks, which ask for it before their timed loops.
    static const std::vector<double> z = [] {
        std::vector<double> values(std::size_t(kContourSide) * kContourSide);
        for (int r = 0; r < kContourSide; ++r)
            for (int c = 0; c < kContourSide; ++c)
                values[std::size_t(r) * kContourSide + c] = contourBenchElevation(c, kContourSide - 1 - r);
        return values;
    }();
    return z;
}

double intervalOf(benchmark::State& state)
{
    return state.range(0) == 0 ? 1.0 : 0.1;
}

// Pixel centres on the grid's nodes.
GDALDataset* memoryRaster()
{
    // Drivers can be looked up by name only after registration; the vector driver fetched later by
    // the memory layer benchmark relies on this call too.
    GDALAllRegister();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("MEM");
    GDALDataset* raster = driver->Create("", kContourSide, kContourSide, 1, GDT_Float64, nullptr);
    // The transform places the outer corner of the top left pixel, half a pixel away from its
    // centre. Pixel (0, 0) is therefore centred on x = kContourOriginX and y = kContourOriginY +
    // kContourSide - 1, the top grid row, matching the order of rasterElevations(). The step of -1
    // makes y fall as rows advance.
    double transform[6] = {kContourOriginX - 0.5, 1.0, 0.0, kContourOriginY + kContourSide - 0.5, 0.0, -1.0};
    raster->SetGeoTransform(transform);
    // RasterIO takes one non-const buffer type for both directions; with GF_Write it only reads
    // from it, so the shared const values stay unchanged.
    if (raster->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, kContourSide, kContourSide,
                                           const_cast<double*>(rasterElevations().data()), kContourSide, kContourSide,
                                           GDT_Float64, 0, 0) != CE_None) {
        GDALClose(raster);
        return nullptr;
    }
    // The caller owns the dataset and has to close it.
    return raster;
}

void BM_GdalContours_MemoryLayer(benchmark::State& state)
{
    GDALDataset* raster = memoryRaster();
    if (!raster) {
        state.SkipWithError("cannot fill the raster");
        return;
    }
    GDALDriver* vectors = GetGDALDriverManager()->GetDriverByName("Memory");
    std::int64_t lines = 0, vertices = 0;
    for (auto _ : state) {
        // A new dataset per iteration keeps lines of earlier runs out of the layer; creating it
        // and its two fields is part of the measured time.
        GDALDataset* out = vectors->Create("", 0, 0, 0, GDT_Unknown, nullptr);
        OGRLayer* layer = out->CreateLayer("contours", nullptr, wkbLineString, nullptr);
        OGRFieldDefn id("ID", OFTInteger), elevation("ELEV", OFTReal);
        layer->CreateField(&id);
        layer->CreateField(&elevation);
        // Base 0, no fixed levels and no no-data value. The last 0 and 1 are the indexes of the ID
        // and ELEV fields, so they depend on the order of the CreateField calls above.
        if (GDALContourGenerate(raster->GetRasterBand(1), intervalOf(state), 0.0, 0, nullptr, FALSE, 0.0, layer, 0, 1,
                                nullptr, nullptr) != CE_None)
            state.SkipWithError("contour generation failed");
        // Counting and closing stay outside the measured time. Both totals are set anew here, so
        // the counters describe the last iteration and not a sum over all.
        state.PauseTiming();
        lines = layer->GetFeatureCount();
        vertices = 0;
        layer->ResetReading();
        while (OGRFeature* feature = layer->GetNextFeature()) {
            vertices += feature->GetGeometryRef()->toLineString()->getNumPoints();
            // GetNextFeature passes ownership of each feature to the caller.
            OGRFeature::DestroyFeature(feature);
        }
        GDALClose(out);
        state.ResumeTiming();
    }
    state.counters["polylines"] = static_cast<double>(lines);
    state.counters["vertices"] = static_cast<double>(vertices);
    GDALClose(raster);
}
BENCHMARK(BM_GdalContours_MemoryLayer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

struct Counts {
    std::int64_t lines = 0, vertices = 0;
};

// Called by the generator once per finished line; any result other than CE_None would report an
// error to it.
CPLErr countLine(double, int points, double*, double*, void* counts)
{
    static_cast<Counts*>(counts)->lines += 1;
    static_cast<Counts*>(counts)->vertices += points;
    return CE_None;
}

void BM_GdalContours_LineGenerator(benchmark::State& state)
{
    std::vector<double> row(kContourSide);
    const std::vector<double>& z = rasterElevations();
    Counts counts;
    for (auto _ : state) {
        counts = Counts();
        GDALContourGeneratorH generator =
            GDAL_CG_Create(kContourSide, kContourSide, FALSE, 0.0, intervalOf(state), 0.0, countLine, &counts);
        for (int r = 0; r < kContourSide; ++r) {
            // GDAL_CG_FeedLine takes a non-const row, so each row is copied out of the shared
            // values first. This copy is inside the measured time.
            std::copy_n(z.begin() + std::ptrdiff_t(r) * kContourSide, kContourSide, row.begin());
            GDAL_CG_FeedLine(generator, row.data());
        }
        GDAL_CG_Destroy(generator);
    }
    state.counters["polylines"] = static_cast<double>(counts.lines);
    state.counters["vertices"] = static_cast<double>(counts.vertices);
}
BENCHMARK(BM_GdalContours_LineGenerator)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
