/*
 * Builds grids and a grid byte stream for tests, and reads grid state back in comparable form.
 * Grids are filled node by node through addPoint, after which cell flags are changed through cells
 * or point handles. recordFlags and gridInternals turn the state into plain vectors, while
 * subdividedCellFile goes the other way and writes a stream by hand, field by field. Failures
 * inside the helpers are reported with non-fatal expectations, so a helper still returns its
 * result and the test goes on.
 */
#include "support/VelkGridFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "support/VelkGridMemoryStream.h"

namespace velktest {

std::unique_ptr<VelkSurfaceGridImp> makeFilledGrid(const VelkSurfaceGridGeometry& geometry, std::int32_t i0,
                                                   std::int32_t j0, std::int32_t columns, std::int32_t rows,
                                                   const std::function<double(std::int32_t, std::int32_t)>& z)
{
    auto grid = std::make_unique<VelkSurfaceGridImp>(geometry);
    // The bounds are inclusive because cells need nodes on both sides: 2 columns by 3 rows of
    // cells take 3 * 4 = 12 nodes.
    for (std::int32_t i = i0; i <= i0 + columns; ++i)
        for (std::int32_t j = j0; j <= j0 + rows; ++j)
            EXPECT_EQ(grid->addPoint(i, j, z(i, j)), VelkSurfaceGridStatus::kOk) << i << ", " << j;
    return grid;
}

std::unique_ptr<VelkSurfaceGridImp> makeIslandGrid(const VelkSurfaceGridGeometry& geometry, std::mt19937_64& rng)
{
    const auto hasNode = [](std::int32_t i, std::int32_t j) {
        // Leaves out a square ring of nodes 7 steps from (12, 12), which separates the inner
        // block, nodes 6 to 18 each way, from the rest. Node (5, 12) is missing, while (6, 12) and
        // (4, 12) are present.
        return std::max(std::abs(i - 12), std::abs(j - 12)) != 7;
    };
    auto grid = std::make_unique<VelkSurfaceGridImp>(geometry);
    for (std::int32_t i = 0; i <= kIslandGridSide; ++i)
        for (std::int32_t j = 0; j <= kIslandGridSide; ++j)
            if (hasNode(i, j)) {
                EXPECT_EQ(grid->addPoint(i, j, 0.1 * i + j), VelkSurfaceGridStatus::kOk);
            }
    std::bernoulli_distribution hide(0.3), mark(0.1);
    for (std::int32_t i = 0; i < kIslandGridSide; ++i)
        for (std::int32_t j = 0; j < kIslandGridSide; ++j) {
            // Both distributions are sampled for every cell, whatever the outcome, so a given
            // generator state reproduces the same pattern. Changing the order of the loops or of
            // these two draws changes the grid for existing seeds.
            if (hide(rng)) setCellVisible(*grid, i, j, false);
            if (mark(rng))
                grid->handleOf(i, j).setFlags(VelkSurfaceGridPointRecord::kCellProcessed |
                                              VelkSurfaceGridPointRecord::kCellProcessed2);
        }
    return grid;
}

std::vector<std::uint32_t> recordFlags(VelkSurfaceGridImp& grid, std::int32_t i0, std::int32_t j0, std::int32_t i1,
                                       std::int32_t j1)
{
    std::vector<std::uint32_t> flags;
    // Both ends are included and j runs fastest, so node (i, j) is at (i - i0) * (j1 - j0 + 1) +
    // (j - j0).
    for (std::int32_t i = i0; i <= i1; ++i)
        for (std::int32_t j = j0; j <= j1; ++j) {
            const VelkSurfaceGridPointRecord* r = grid.getPointRecord(i, j, false);
            // A node without a record still takes a slot, which keeps positions aligned between
            // two calls over the same range.
            flags.push_back(r ? r->flags : 0xFFFFFFFFu);
        }
    return flags;
}

void setCellVisible(VelkSurfaceGridImp& grid, std::int32_t i, std::int32_t j, bool visible)
{
    VelkSurfaceGridCell cell;
    grid.cellAtIJ(cell, i, j);
    cell.setVisibility(visible);
}

void setCellMethod(VelkSurfaceGridImp& grid, std::int32_t i, std::int32_t j, int method)
{
    // The table is indexed directly, so method must be 0, 1 or 2.
    static constexpr std::uint32_t kBits[3] = {VelkSurfaceGridPointRecord::kMethod0,
                                               VelkSurfaceGridPointRecord::kMethod1,
                                               VelkSurfaceGridPointRecord::kMethod2};
    grid.handleOf(i, j).setTriangulationMethod(kBits[method]);
}

std::vector<unsigned char> gridInternals(const VelkSurfaceGridImp& grid, short version)
{
    VelkGridMemoryStream out;
    // The three callbacks receive the address of out as their user pointer and append to the same
    // buffer, so the bytes are in writing order.
    EXPECT_TRUE(grid.writeGridInternals(VelkGridMemoryStream::writeDouble, VelkGridMemoryStream::writeInt,
                                        VelkGridMemoryStream::writeBytes, &out, version));
    return out.bytes;
}

// One cell with a midpoint and four side points, written in reading order. There are no field
// tags, so adding, dropping or reordering a write shifts everything after it.
std::vector<unsigned char> subdividedCellFile()
{
    using Record = VelkSurfaceGridPointRecord;
    constexpr std::uint32_t kNone = Record::kNoLink;
    constexpr std::uint32_t kVisibleMethod2 = Record::kActualCell | Record::kVisibleCell | Record::kMethod2;
    VelkGridStreamBytes s;
    for (const double v : {0.0, 0.0, 1.0, 1.0, 0.0}) s.f64(v); // current geometry
    s.raw("GRS01", 5);
    for (const double v : {0.0, 0.0, 1.0, 1.0, 0.0}) s.f64(v); // construction geometry
    s.i32(0);                                                  // options
    s.f64(0.0), s.f64(0.0);                                    // exclusion limits
    s.i32(2), s.i32(0), s.i32(2), s.i32(0);                    // numCols, colBase, numRows, rowBase
    // Spans the four corner heights below, 0, 3, 1 and 2; the side points' heights are outside it.
    s.f64(0.0), s.f64(3.0);                                    // z range
    s.i32(4), s.i32(1);                                        // numPoints, numCells
    s.i32(0), s.i32(0);                                        // first rows
    // Running totals of nodes per column: column 0 holds nodes 0 and 1, column 1 holds nodes 2 and
    // 3.
    s.i32(0), s.i32(2), s.i32(4);                              // cumulative counts
    // Only node (0, 0) carries cell flags and a link, since it stands for the single cell; its
    // link 0 is the index of the one midpoint record.
    const Record nodes[4] = {{0.0, Record::kRegularPoint | Record::kHasElevation | kVisibleMethod2, 0},
                             {3.0, Record::kRegularPoint | Record::kHasElevation | Record::kMethod2, kNone},
                             {1.0, Record::kRegularPoint | Record::kHasElevation | Record::kMethod2, kNone},
                             {2.0, Record::kRegularPoint | Record::kHasElevation | Record::kMethod2, kNone}};
    // Records are copied as they lie in memory, so the stream follows the struct layout and byte
    // order of the machine running the test.
    for (const Record& r : nodes) s.raw(&r, sizeof r); // (0, 0), (0, 1), (1, 0), (1, 1)
    s.i32(1);
    // The height is the mean of the corners, (0 + 3 + 1 + 2) / 4 = 1.5. The entries 0 to 3 are the
    // indices of the four side points that follow.
    const VelkSurfaceGridSubdivisionRecord midpoint{1.5,
                                                    Record::kSubdivisionPoint | Record::kHasElevation | kVisibleMethod2,
                                                    {kNone, kNone, kNone, kNone, 0, 1, 2, 3, 0xDEADBEEFu}};
    s.raw(&midpoint, sizeof midpoint);
    s.i32(4);
    for (int k = 0; k < 4; ++k) {
        // The bottom side point is corner 0 of the lower right sub-cell, which is visible; the left
        // one that of the upper left sub-cell, which is not actual.
        const std::uint32_t cellFlags = k == 1 ? kVisibleMethod2 : 0;
        // Heights 10 to 13 differ from each other and from every corner, so a mixed-up side point
        // shows in its elevation.
        const Record side{10.0 + k, Record::kSidePoint | Record::kHasElevation | cellFlags, kNone};
        s.raw(&side, sizeof side);
    }
    return s.bytes;
}

} // namespace velktest
