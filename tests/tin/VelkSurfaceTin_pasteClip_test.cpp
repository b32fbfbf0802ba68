/*
 * Runs copy, clip, paste and point replacement through the public TIN handle, one after another on
 * the same parent, and validates the result after the steps that change it. The order matters: the
 * child is clipped to the square before it is pasted, and the replacement then works on the pasted
 * surface.
 */
#include <gtest/gtest.h>

#include <cwchar>
#include <random>

#include "support/VelkGeometryOracles.h"
#include "support/VelkTinBuiltFixtures.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

TEST(TinHandlePasteAndClip, ForwardToTheLiveImplementation)
{
    auto parent = buildTinHandle(squareTerrainPoints(300, 1));
    const KoArray<KoGePoint3d> square = velktest::makePolygon({{30.5, 30.5, 0}, {60.5, 30.5, 0}, {60.5, 60.5, 0}, {30.5, 60.5, 0}});

    const std::unique_ptr<VelkSurfaceTin> copy = parent->copyTin(square, false, false);
    ASSERT_TRUE(copy);
    EXPECT_STREQ(copy->getName(nullptr), L"");
    EXPECT_TRUE(copy->validate(nullptr, nullptr, nullptr, nullptr));
    // Where the polygon encloses no surface the result is null, not an empty TIN.
    EXPECT_FALSE(parent->copyTin(velktest::makePolygon({{300, 300, 0}, {310, 300, 0}, {305, 310, 0}}), false, false));

    auto child = buildTinHandle(squareTerrainPoints(100, 2));
    ASSERT_EQ(child->clipSurface(square, true), VelkSurfaceStatus::kOk);
    // A null child is reported as a failure, and the parent stays usable for the real paste.
    EXPECT_EQ(parent->paste(nullptr), VelkSurfaceStatus::kFailed);
    ASSERT_EQ(parent->paste(child.get(), false), VelkSurfaceStatus::kOk);
    EXPECT_TRUE(parent->validate(nullptr, nullptr, nullptr, nullptr));

    std::mt19937 rng(5);
    KoArray<KoGePoint3d> fresh;
    // Gives x and y from 40 to 50, inside the region below.
    for (int k = 0; k < 20; ++k) fresh.append({40.0 + 10.0 * std::generate_canonical<double, 32>(rng),
                                               40.0 + 10.0 * std::generate_canonical<double, 32>(rng), 1.0});
    const KoArray<KoGePoint3d> region = velktest::makePolygon({{38.3, 38.1, 2}, {52.2, 38.4, 2}, {52.7, 52.9, 2}, {38.6, 52.4, 2}});
    EXPECT_EQ(parent->replacePoints(fresh, region, true), VelkSurfaceStatus::kOk);
    EXPECT_TRUE(parent->validate(nullptr, nullptr, nullptr, nullptr));
}

} // namespace
