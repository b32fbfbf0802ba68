#include "VelkSurfaceTinTopologyResolver.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>

#include "VelkSurfaceTin.h"
#include "support/VelkDebuggerCapture.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

// A handle that lets the test damage its records.
class DamageableTin : public VelkSurfaceTin {
public:
    DamageableTin() : VelkSurfaceTin(nullptr, nullptr, true) {}
    VelkSurfaceTinImp& records() { return *tinImp(); }
};

void loadRandomPoints(VelkSurfaceTin& tin, int count)
{
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> u(0.0, 100.0);
    KoArray<KoGePoint3d> points;
    for (int k = 0; k < count; ++k) points.append(KoGePoint3d(u(rng), u(rng), u(rng)));
    ASSERT_EQ(tin.addPointArray(points, VelkSurfacePoint::kAddedPoint, nullptr), VelkSurfaceStatus::kOk);
}

} // namespace

TEST(TinTopologyResolver, ReportsTheCountersOfTheLiveTin)
{
    VelkDebuggerCapture capture;
    DamageableTin tin;
    loadRandomPoints(tin, 200);
    int nonCcw = -1, boundary = -1, badNeighbors = -1, nonShared = -1;
    EXPECT_TRUE(VelkSurfaceTinTopologyResolver(&tin).validate(&nonCcw, &boundary, &badNeighbors, &nonShared));
    EXPECT_EQ(nonCcw, 0);
    EXPECT_EQ(boundary, 4);
    EXPECT_EQ(badNeighbors, 0);
    EXPECT_EQ(nonShared, 0);
    EXPECT_TRUE(VelkSurfaceTinTopologyResolver(&tin).validate(nullptr, nullptr, nullptr, nullptr));

    // Turning one interior triangle clockwise is damage the resolver's validation sees.
    std::uint32_t tri = kNoIndex;
    VelkSurfaceTin::VelkSurfaceTinTrianglePoint vertex;
    VelkSurfaceTin::VelkSurfaceTinTriangleEdge edge;
    ASSERT_EQ(tin.findTriangleAtXY(50.0, 50.0, &tri, &vertex, &edge, kNoIndex), VelkSurfaceStatus::kOk);
    VelkSurfaceTinTriangle* record = tin.records().triangleRecord(tri);
    std::swap(record->m_points[1], record->m_points[2]);
    EXPECT_FALSE(VelkSurfaceTinTopologyResolver(&tin).validate(&nonCcw, nullptr, nullptr, nullptr));
    EXPECT_GE(nonCcw, 1);
    EXPECT_NE(capture.text().find(L"TIN validation failed.\n"), std::wstring::npos);
}

TEST(TinTopologyResolver, WithoutATinValidationFails)
{
    int nonCcw = -1;
    EXPECT_FALSE(VelkSurfaceTinTopologyResolver(nullptr).validate(&nonCcw, nullptr, nullptr, nullptr));
    EXPECT_EQ(nonCcw, -1);
}
