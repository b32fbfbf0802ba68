#include <gtest/gtest.h>

#include <vector>

#include "VelkSurfaceTin.h"
#include "support/VelkBreaklineFixtures.h"
#include "support/VelkTinBuiltFixtures.h"

namespace {

using velktest::asArray;

TEST(VelkSurfaceTinBreaklines, EdgeExportsCheckTheHostsIndices)
{
    VelkSurfaceTin tin(L"edges", nullptr, true);
    ASSERT_EQ(tin.addPointArray(asArray(latticeTerrainPoints(6)), VelkSurfacePoint::kAddedPoint, nullptr),
              VelkSurfaceStatus::kOk);
    std::uint32_t a = kNoIndex, b = kNoIndex, c = kNoIndex;
    ASSERT_EQ(tin.findPointAtXY(0, 0, &a), VelkSurfaceStatus::kOk);
    ASSERT_EQ(tin.findPointAtXY(5, 2, &b), VelkSurfaceStatus::kOk);
    ASSERT_EQ(tin.findPointAtXY(2, 5, &c), VelkSurfaceStatus::kOk);
    const std::uint32_t records = tin.getNumberOfPoints(kNoIndex, nullptr, nullptr, nullptr);
    for (const std::uint32_t bad : {records, 1u << 30, kNoIndex}) {
        EXPECT_EQ(tin.insertBreaklineEdge(a, bad, true, nullptr), VelkSurfaceStatus::kFailed);
        EXPECT_EQ(tin.insertBreaklineEdge(bad, a, true, nullptr), VelkSurfaceStatus::kFailed);
        EXPECT_EQ(tin.insertSimpleBreaklineEdge(bad, b, true), VelkSurfaceStatus::kFailed);
        EXPECT_EQ(tin.insertSimpleBreaklineEdge(b, bad, true), VelkSurfaceStatus::kFailed);
    }
    EXPECT_EQ(tin.getNumberOfPoints(kNoIndex, nullptr, nullptr, nullptr), records);

    std::vector<std::uint32_t> newPoints;
    EXPECT_EQ(tin.insertBreaklineEdge(a, b, true, &newPoints), VelkSurfaceStatus::kOk);
    EXPECT_TRUE(newPoints.empty());
    EXPECT_EQ(tin.insertSimpleBreaklineEdge(a, c, true), VelkSurfaceStatus::kOk);
    for (const std::uint32_t end : {b, c}) {
        std::uint32_t tri;
        VelkSurfaceTin::VelkSurfaceTinTriangleEdge edge;
        ASSERT_TRUE(tin.findConnectingEdge(a, end, &tri, &edge));
        EXPECT_TRUE(tin.getEdgeLockedFlag(tri, edge));
    }
    EXPECT_TRUE(tin.validate(nullptr, nullptr, nullptr, nullptr));
}

} // namespace
