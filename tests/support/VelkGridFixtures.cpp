#include "support/VelkGridFixtures.h"

#include <gtest/gtest.h>

#include "support/VelkGridMemoryStream.h"

namespace velktest {

std::unique_ptr<VelkSurfaceGridImp> makeFilledGrid(const VelkSurfaceGridGeometry& geometry, std::int32_t i0,
                                                   std::int32_t j0, std::int32_t columns, std::int32_t rows,
                                                   const std::function<double(std::int32_t, std::int32_t)>& z)
{
    auto grid = std::make_unique<VelkSurfaceGridImp>(geometry);
    for (std::int32_t i = i0; i <= i0 + columns; ++i)
        for (std::int32_t j = j0; j <= j0 + rows; ++j)
            EXPECT_EQ(grid->addPoint(i, j, z(i, j)), VelkSurfaceGridStatus::kOk) << i << ", " << j;
    return grid;
}

void setCellVisible(VelkSurfaceGridImp& grid, std::int32_t i, std::int32_t j, bool visible)
{
    VelkSurfaceGridCell cell;
    grid.cellAtIJ(cell, i, j);
    cell.setVisibility(visible);
}

void setCellMethod(VelkSurfaceGridImp& grid, std::int32_t i, std::int32_t j, int method)
{
    static constexpr std::uint32_t kBits[3] = {VelkSurfaceGridPointRecord::kMethod0, VelkSurfaceGridPointRecord::kMethod1,
                                               VelkSurfaceGridPointRecord::kMethod2};
    grid.handleOf(i, j).setTriangulationMethod(kBits[method]);
}

std::vector<unsigned char> gridInternals(const VelkSurfaceGridImp& grid, short version)
{
    VelkGridMemoryStream out;
    EXPECT_TRUE(grid.writeGridInternals(VelkGridMemoryStream::writeDouble, VelkGridMemoryStream::writeInt,
                                        VelkGridMemoryStream::writeBytes, &out, version));
    return out.bytes;
}

} // namespace velktest
