#include <gtest/gtest.h>

#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkTinPointQuadTree.h"

namespace {

TEST(PointQuadTree, CoincidentPointsStayInOneLeafAndExtremesSkipDeletedPoints)
{
    VelkSurfaceTinImp tin(true);
    const std::uint32_t first = tin.addPoint(VelkSurfacePoint::kAddedPoint, 100003);
    for (std::uint32_t k = 0; k < 100000; ++k) tin.setCoordinates(first + k, 5, 5, 1);
    tin.setCoordinates(first + 100000, 1, 9, 1);
    tin.setCoordinates(first + 100001, 1, 2, 1);
    tin.setCoordinates(first + 100002, 9, 1, 1);
    VelkBlockPool* pool = nullptr;
    VelkTinPointQuadTree* root = VelkTinPointQuadTree::create(&tin, 0, 0, 10, 10, &pool, true);
    ASSERT_NE(root, nullptr);
    for (std::uint32_t k = 0; k < 100003; ++k) VelkTinPointQuadTree::insertPoint(root, first + k, false);
    // A leaf of one position grows instead of splitting once per extra point.
    EXPECT_EQ(VelkTinPointQuadTree::findExtremePoint(root, 2), first + 100001);
    EXPECT_EQ(VelkTinPointQuadTree::findPointAtXY(root, 9.00005, 1), first + 100002);
    tin.setPointDeletedFlag(first + 100001, true);
    EXPECT_EQ(VelkTinPointQuadTree::findExtremePoint(root, 2), first + 100000);
    VelkTinPointQuadTree::destroy(root, pool);
}

} // namespace
