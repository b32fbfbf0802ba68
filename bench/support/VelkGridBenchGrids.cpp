/*
 * Supplies the grid benchmarks with shared input and process measurements. Grids are built on
 * first request, kept in maps by side or by triangulation method, and handed out by reference, so
 * a caller that changes one changes it for later callers too; copy it first. Scratch files go to
 * one folder made on first use and removed at exit, and memory figures are read from Linux's
 * /proc.
 */
#include "bench/support/VelkGridBenchGrids.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <unistd.h>

#include "VelkSurfaceGrid.h"

double benchNodeElevation(std::int32_t i, std::int32_t j)
{
    return 100.0 + 20.0 * std::sin(i * 0.01) * std::cos(j * 0.013) + 0.001 * i;
}

VelkSurfaceGrid& benchGrid(std::int32_t side)
{
    // Kept to the end of the process: released at exit, a grid would return its storage after the
    // process-wide reservation table that was made during its first growth is already gone.
    static auto* grids = new std::map<std::int32_t, std::unique_ptr<VelkSurfaceGrid>>;
    // Indexing the map inserts a null pointer for a new side, which the test below takes as not
    // yet built.
    std::unique_ptr<VelkSurfaceGrid>& grid = (*grids)[side];
    if (!grid) {
        grid = std::make_unique<VelkSurfaceGrid>();
        for (std::int32_t i = 0; i < side; ++i)
            for (std::int32_t j = 0; j < side; ++j) (void)grid->addPoint(i, j, benchNodeElevation(i, j));
    }
    return *grid;
}

double contourBenchElevation(std::int32_t i, std::int32_t j)
{
    const double x = kContourOriginX + i, y = kContourOriginY + j;
    return 100.0 + 20.0 * std::sin(x / 300.0) * std::cos(y / 170.0) + 0.01 * x;
}

VelkSurfaceGrid& contourBenchGrid(int method)
{
    static auto* grids = new std::map<int, std::unique_ptr<VelkSurfaceGrid>>;
    std::unique_ptr<VelkSurfaceGrid>& grid = (*grids)[method];
    if (!grid) {
        grid = std::make_unique<VelkSurfaceGrid>(kContourOriginX, kContourOriginY, 1.0, 1.0, 0.0);
        grid->setGridStructure(kContourOriginX, kContourOriginY, 1.0, 1.0, 0.0,
                               KoGePoint3d(kContourOriginX, kContourOriginY, 0),
                               KoGePoint3d(kContourOriginX + kContourSide - 1, kContourOriginY + kContourSide - 1, 0));
        for (std::int32_t i = 0; i < kContourSide; ++i)
            for (std::int32_t j = 0; j < kContourSide; ++j) (void)grid->addPoint(i, j, contourBenchElevation(i, j));
        // Cells lie between nodes, so the last row and column of nodes start none. Method 2 leaves
        // the cells as addPoint made them.
        if (method != 2)
            for (std::int32_t i = 0; i + 1 < kContourSide; ++i)
                for (std::int32_t j = 0; j + 1 < kContourSide; ++j) {
                    VelkSurfaceGridCell cell;
                    grid->cellAtIJ(i, j, cell);
                    grid->setTriangulationMethod(cell, static_cast<VelkSurfaceGrid::GridCellTriangulation>(method));
                }
    }
    return *grid;
}

namespace {

// Must be a writable array: mkdtemp replaces the six X's in place, and the functions below read
// the finished name from here.
char gFolder[] = "/tmp/velk-grid-bench-XXXXXX";

void removeFolder()
{
    // With an error code, a failed removal does not throw while the process exits.
    std::error_code ignored;
    std::filesystem::remove_all(gFolder, ignored);
}

// The key includes its colon, because names are read up to the next white space. Gives 0 if the
// file cannot be read or has no such key.
std::uint64_t statusKilobytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string name;
    while (status >> name) {
        std::uint64_t value = 0;
        if (name == key && status >> value) return value;
        // Skips the rest of the line; the text put in name is overwritten by the next read.
        std::getline(status, name);
    }
    return 0;
}

} // namespace

std::string benchScratchPath(const char* name)
{
    static const bool made = [] {
        if (!mkdtemp(gFolder)) std::abort();
        std::atexit(removeFolder);
        return true;
    }();
    (void)made;
    return std::string(gFolder) + "/" + name;
}

std::uint64_t residentBytes()
{
    return statusKilobytes("VmRSS:") * 1024;
}

std::uint64_t peakResidentBytes()
{
    return statusKilobytes("VmHWM:") * 1024;
}

void resetPeakResidentBytes()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}
