/*
 * Times GDAL's viewshed on the site of the visibility benchmarks, as a yardstick for them. The
 * heights are written once into an in-memory raster, which every iteration then reads; each
 * viewshed is closed in the iteration that made it, so results do not pile up in memory.
 */
#include <benchmark/benchmark.h>

#include <gdal.h>
#include <gdal_alg.h>

#include <vector>

#include "bench/support/VelkVisibilityBenchSite.h"

namespace {

using Site = VelkVisibilityBenchSite;

// The visibility benchmarks' lattice as an in-memory raster: one cell per post, centred on it.
GDALRasterBandH latticeRaster()
{
    static GDALDatasetH dataset = [] {
        GDALAllRegister();
        GDALDatasetH made =
            GDALCreate(GDALGetDriverByName("MEM"), "", Site::kPosts, Site::kPosts, 1, GDT_Float64, nullptr);
        // The half-cell shift puts cell centres on the posts: column 0 is centred at kOriginX -
        // 0.5 + 0.5 = kOriginX. The negative last step makes rows run down from the highest y,
        // which is why the loop below takes y from kPosts - 1 - row.
        double transform[6] = {Site::kOriginX - 0.5, 1.0, 0.0, Site::kOriginY + Site::kPosts - 0.5, 0.0, -1.0};
        (void)GDALSetGeoTransform(made, transform);
        std::vector<double> rows(static_cast<std::size_t>(Site::kPosts) * Site::kPosts);
        for (int row = 0; row < Site::kPosts; ++row)
            for (int column = 0; column < Site::kPosts; ++column)
                rows[static_cast<std::size_t>(row) * Site::kPosts + column] =
                    Site::height(Site::kOriginX + column, Site::kOriginY + Site::kPosts - 1 - row);
        if (GDALRasterIO(GDALGetRasterBand(made, 1), GF_Write, 0, 0, Site::kPosts, Site::kPosts, rows.data(),
                         Site::kPosts, Site::kPosts, GDT_Float64, 0, 0) != CE_None)
            made = nullptr;
        return made;
    }();
    return dataset ? GDALGetRasterBand(dataset, 1) : nullptr;
}

// The outside library's viewshed of every cell within the radius for one observer: eye 2 above
// the ground, target 0, no curvature.
void BM_GdalViewshed_Lattice(benchmark::State& state)
{
    GDALRasterBandH band = latticeRaster();
    if (!band) {
        state.SkipWithError("the raster could not be made");
        return;
    }
    const KoGePoint2d c = Site::centre();
    for (auto _ : state) {
        // Visible cells get 255, hidden cells and those out of range 0.
        GDALDatasetH shed =
            GDALViewshedGenerate(band, "MEM", "", nullptr, c.x, c.y, Site::kEyeHeight, 0.0, 255.0, 0.0, 0.0, -1.0, 0.0,
                                 GVM_Edge, Site::kRadius, nullptr, nullptr, GVOT_NORMAL, nullptr);
        if (!shed) state.SkipWithError("the viewshed failed");
        GDALClose(shed);
    }
}
BENCHMARK(BM_GdalViewshed_Lattice)->Unit(benchmark::kMillisecond);

} // namespace
