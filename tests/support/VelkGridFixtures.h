#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "grid/VelkSurfaceGridImp.h"

// Grids built for the tests, and the bytes of their streams.
namespace velktest {

// A grid with an elevation at every node (i0 .. i0 + columns) x (j0 .. j0 + rows), so that every
// cell of the rectangle is actual and visible (method 2).
std::unique_ptr<VelkSurfaceGridImp> makeFilledGrid(const VelkSurfaceGridGeometry& geometry, std::int32_t i0,
                                                   std::int32_t j0, std::int32_t columns, std::int32_t rows,
                                                   const std::function<double(std::int32_t, std::int32_t)>& z);

// Cells (0, 0) to (23, 23) around an island: every node has an elevation (z = 0.1 i + j) but those on
// the square ring at Chebyshev distance 7 from node (12, 12), so the cells touching the ring are
// missing, a gap two cells wide (lattice 4 to 6 and 18 to 20) between the island of cells (6, 6) to
// (17, 17) and the rest. A tenth of the cells carry the two processed marks of other operations and
// three in ten are hidden, at random.
constexpr std::int32_t kIslandGridSide = 24;
std::unique_ptr<VelkSurfaceGridImp> makeIslandGrid(const VelkSurfaceGridGeometry& geometry, std::mt19937_64& rng);

// The flag words of the records of nodes (i0 .. i1) x (j0 .. j1), 0xFFFFFFFF where a node has none.
std::vector<std::uint32_t> recordFlags(VelkSurfaceGridImp& grid, std::int32_t i0, std::int32_t j0, std::int32_t i1,
                                       std::int32_t j1);

// Flags of the corner-0 record of cell (i, j): visibility and triangulation method (0, 1 or 2).
void setCellVisible(VelkSurfaceGridImp& grid, std::int32_t i, std::int32_t j, bool visible);
void setCellMethod(VelkSurfaceGridImp& grid, std::int32_t i, std::int32_t j, int method);

// A grid surface handle over a given implementation, for the members that VelkSurface implements.
class VelkTestGridSurface : public VelkSurfaceGrid {
public:
    explicit VelkTestGridSurface(std::unique_ptr<VelkSurfaceGridImp> grid) { setImp(grid.release()); }
    VelkSurfaceGridImp& grid() const { return static_cast<VelkSurfaceGridImp&>(*imp()); }
};

// The callback-form stream of one grid implementation at a version.
std::vector<unsigned char> gridInternals(const VelkSurfaceGridImp& grid, short version);

// Grid-stream bytes put together field by field, for streams no grid operation writes.
struct VelkGridStreamBytes {
    std::vector<unsigned char> bytes;

    VelkGridStreamBytes() { bytes.reserve(4096); }

    void f64(double value) { raw(&value, sizeof value); }
    void i32(std::int32_t value) { raw(&value, sizeof value); }
    void raw(const void* data, std::size_t size)
    {
        const std::size_t at = bytes.size();
        bytes.resize(at + size);
        std::memcpy(bytes.data() + at, data, size);
    }
};

// The file (version 701) of one cell (0, 0) on unit spacings, subdivided once: corners z 0, 1, 2, 3
// (corners 0 to 3), its midpoint (z 1.5, link 8 holding 0xDEADBEEF) and four side points (z 10, 11,
// 12, 13 for right, bottom, left, top). Its upper left sub-cell is not actual, the other three are
// visible. Offsets of the parts are those of the grid file layout.
std::vector<unsigned char> subdividedCellFile();

} // namespace velktest
