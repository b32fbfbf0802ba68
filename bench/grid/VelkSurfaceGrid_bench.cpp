// The grid on 500 x 500 and 4000 x 4000 nodes: building by addPoint against a plain pass writing the
// same records, the grid file written and read, elevations at random and row-ordered positions
// against reading the cell's four corners from a plain array (and interpolating between them), the
// volume and the borders.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "VelkSurfaceGrid.h"
#include "bench/support/VelkGridBenchGrids.h"

namespace {

constexpr std::int32_t kLargeSide = 4000;
constexpr std::int32_t kSmallSide = 500;
constexpr std::size_t kQueries = 1 << 20;

// The node elevations column by column, computed once, so that both builds time the records only.
const std::vector<double>& columnElevations(std::int32_t side)
{
    static std::vector<double> z;
    if (z.size() != std::size_t(side) * side) {
        z.resize(std::size_t(side) * side);
        for (std::int32_t i = 0; i < side; ++i)
            for (std::int32_t j = 0; j < side; ++j) z[std::size_t(i) * side + j] = benchNodeElevation(i, j);
    }
    return z;
}

// With structured set first, the grid knows its rectangle and makes room for its blocks at once.
void buildByAddPoint(benchmark::State& state, bool structured)
{
    const auto side = static_cast<std::int32_t>(state.range(0));
    const std::vector<double>& z = columnElevations(side);
    double bytesPerNode = 0;
    for (auto _ : state) {
        const std::uint64_t before = residentBytes();
        resetPeakResidentBytes();
        auto grid = std::make_unique<VelkSurfaceGrid>();
        if (structured) grid->setGridStructure(0, 0, 1, 1, 0, KoGePoint3d(0, 0, 0), KoGePoint3d(side - 1, side - 1, 0));
        for (std::int32_t i = 0; i < side; ++i)
            for (std::int32_t j = 0; j < side; ++j) (void)grid->addPoint(i, j, z[std::size_t(i) * side + j]);
        benchmark::DoNotOptimize(grid->numCells());
        bytesPerNode = double(peakResidentBytes() - before) / (double(side) * side);
        state.PauseTiming();
        grid.reset();
        state.ResumeTiming();
    }
    state.counters["peakBytesPerNode"] = bytesPerNode;
    state.SetItemsProcessed(state.iterations() * side * side);
}

void BM_GridBuild_AddPoint(benchmark::State& state)
{
    buildByAddPoint(state, false);
}
BENCHMARK(BM_GridBuild_AddPoint)->Arg(kLargeSide)->Unit(benchmark::kMillisecond);

void BM_GridBuild_StructureThenAddPoint(benchmark::State& state)
{
    buildByAddPoint(state, true);
}
BENCHMARK(BM_GridBuild_StructureThenAddPoint)->Arg(kLargeSide)->Unit(benchmark::kMillisecond);

// The reference: fresh storage for the same 16-byte records, each written once in node order.
void BM_GridBuild_PlainRecordPass(benchmark::State& state)
{
    const auto side = static_cast<std::int32_t>(state.range(0));
    const std::size_t nodes = std::size_t(side) * side;
    const std::vector<double>& z = columnElevations(side);
    for (auto _ : state) {
        std::unique_ptr<VelkSurfaceGridPointRecord[]> records(new VelkSurfaceGridPointRecord[nodes]);
        for (std::size_t k = 0; k < nodes; ++k) records[k] = {z[k], 0x1401u, 0xFFFFFFFFu};
        benchmark::DoNotOptimize(records.get());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * nodes);
}
BENCHMARK(BM_GridBuild_PlainRecordPass)->Arg(kLargeSide)->Unit(benchmark::kMillisecond);

void BM_GridFile_Write(benchmark::State& state)
{
    VelkSurfaceGrid& grid = benchGrid(static_cast<std::int32_t>(state.range(0)));
    const std::string path = benchScratchPath("write.grs");
    const VelkSurfaceFilename name(std::wstring(path.begin(), path.end()).c_str());
    for (auto _ : state) benchmark::DoNotOptimize(grid.writeGRSFile(name, 701).empty());
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}
BENCHMARK(BM_GridFile_Write)->Arg(kLargeSide)->Unit(benchmark::kMillisecond);

void BM_GridFile_Read(benchmark::State& state)
{
    const std::string path = benchScratchPath("read.grs");
    const VelkSurfaceFilename name(std::wstring(path.begin(), path.end()).c_str());
    if (benchGrid(static_cast<std::int32_t>(state.range(0))).writeGRSFile(name, 701).empty()) {
        state.SkipWithError("cannot write the grid file");
        return;
    }
    for (auto _ : state) {
        auto grid = std::make_unique<VelkSurfaceGrid>();
        benchmark::DoNotOptimize(grid->readGRSFile(name, 701));
        state.PauseTiming(); // the grid's release is not part of the read
        grid.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}
BENCHMARK(BM_GridFile_Read)->Arg(kLargeSide)->Unit(benchmark::kMillisecond);

// Positions strictly inside the data, in no particular order or row by row.
std::vector<std::pair<double, double>> randomPositions(std::int32_t side)
{
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> u(0.0, side - 1.0);
    std::vector<std::pair<double, double>> positions(kQueries);
    for (auto& p : positions) p = {u(rng), u(rng)};
    return positions;
}

std::vector<std::pair<double, double>> rowOrderPositions(std::int32_t side)
{
    std::vector<std::pair<double, double>> positions;
    positions.reserve(kQueries);
    const std::size_t perRow = 1024;
    for (std::size_t r = 0; r < kQueries / perRow; ++r)
        for (std::size_t c = 0; c < perRow; ++c)
            positions.push_back({(c + 0.37) * (side - 1.0) / perRow, (r + 0.61) * (side - 1.0) / (kQueries / perRow)});
    return positions;
}

void queryElevations(benchmark::State& state, const std::vector<std::pair<double, double>>& positions)
{
    VelkSurfaceGrid& grid = benchGrid(static_cast<std::int32_t>(state.range(0)));
    std::size_t next = 0;
    double sum = 0;
    for (auto _ : state) {
        const auto& [x, y] = positions[next];
        double z = 0;
        (void)grid.findElevationAtXY(x, y, z);
        sum += z;
        next = (next + 1) & (kQueries - 1);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}

void BM_GridElevation_Random(benchmark::State& state)
{
    queryElevations(state, randomPositions(static_cast<std::int32_t>(state.range(0))));
}
BENCHMARK(BM_GridElevation_Random)->Arg(kSmallSide)->Arg(kLargeSide);

void BM_GridElevation_RowOrder(benchmark::State& state)
{
    queryElevations(state, rowOrderPositions(static_cast<std::int32_t>(state.range(0))));
}
BENCHMARK(BM_GridElevation_RowOrder)->Arg(kSmallSide)->Arg(kLargeSide);

// The nodes' elevations in a plain row-major array, as the references read them.
std::vector<double> plainElevations(std::int32_t side)
{
    std::vector<double> z(std::size_t(side) * side);
    for (std::int32_t i = 0; i < side; ++i)
        for (std::int32_t j = 0; j < side; ++j) z[std::size_t(j) * side + i] = benchNodeElevation(i, j);
    return z;
}

// The reference: the same cell's four corner elevations read from a plain row-major array.
void BM_PlainArray_FourCorners_Random(benchmark::State& state)
{
    const auto side = static_cast<std::int32_t>(state.range(0));
    const std::vector<double> z = plainElevations(side);
    const auto positions = randomPositions(side);
    std::size_t next = 0;
    double sum = 0;
    for (auto _ : state) {
        const auto& [x, y] = positions[next];
        const std::size_t at = std::size_t(std::floor(y)) * side + std::size_t(std::floor(x));
        sum += z[at] + z[at + 1] + z[at + side] + z[at + side + 1];
        next = (next + 1) & (kQueries - 1);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainArray_FourCorners_Random)->Arg(kSmallSide)->Arg(kLargeSide);

// The same, with the elevation interpolated as in the grid's cells (four triangles around the
// midpoint): the rest of the query's work without its lattice, checks and records.
void BM_PlainArray_FourCornersInterpolated_Random(benchmark::State& state)
{
    const auto side = static_cast<std::int32_t>(state.range(0));
    const std::vector<double> z = plainElevations(side);
    const auto positions = randomPositions(side);
    std::size_t next = 0;
    double sum = 0;
    for (auto _ : state) {
        const auto& [x, y] = positions[next];
        const double column = std::floor(x), row = std::floor(y);
        const std::size_t at = std::size_t(row) * side + std::size_t(column);
        const double c0 = z[at], c1 = z[at + 1], c2 = z[at + side + 1], c3 = z[at + side];
        const double s = x - column, t = y - row;
        const double m2 = 0.5 * (c0 + c1 + c2 + c3);
        if (t <= s)
            sum += t <= 1.0 - s ? c0 + s * (c1 - c0) + t * (m2 - c0 - c1)
                                : c1 + t * (c2 - c1) + (1.0 - s) * (m2 - c1 - c2);
        else
            sum += t >= 1.0 - s ? c3 + s * (c2 - c3) + (1.0 - t) * (m2 - c2 - c3)
                                : c0 + t * (c3 - c0) + s * (m2 - c0 - c3);
        next = (next + 1) & (kQueries - 1);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainArray_FourCornersInterpolated_Random)->Arg(kSmallSide)->Arg(kLargeSide);

void BM_GridVolume(benchmark::State& state)
{
    VelkSurfaceGrid& grid = benchGrid(static_cast<std::int32_t>(state.range(0)));
    for (auto _ : state) {
        double net, below, above;
        benchmark::DoNotOptimize(grid.volume(net, below, above, 110.0));
        benchmark::DoNotOptimize(net);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(grid.numCells()));
}
BENCHMARK(BM_GridVolume)->Arg(kLargeSide)->Unit(benchmark::kMillisecond);

// Borders of the whole grid with a hole every 100 cells in both directions.
void BM_GridBorders(benchmark::State& state)
{
    const auto side = static_cast<std::int32_t>(state.range(0));
    VelkSurfaceGrid grid(benchGrid(side));
    for (std::int32_t i = 50; i < side - 1; i += 100)
        for (std::int32_t j = 50; j < side - 1; j += 100) {
            VelkSurfaceGridCell cell;
            if (grid.cellAtIJ(i, j, cell)) grid.setVisibility(cell, false);
        }
    std::size_t borders = 0;
    for (auto _ : state) {
        borders = 0;
        grid.enumBorders([](const KoArray<KoGePoint3d>&, void* n) { return ++*static_cast<std::size_t*>(n) > 0; },
                         &borders, static_cast<VelkSurface::VelkSurfaceBorderType>(3), false, false);
    }
    state.counters["borders"] = double(borders);
    state.SetItemsProcessed(state.iterations() * std::int64_t(grid.numCells()));
}
BENCHMARK(BM_GridBorders)->Arg(kLargeSide)->Unit(benchmark::kMillisecond);

} // namespace
