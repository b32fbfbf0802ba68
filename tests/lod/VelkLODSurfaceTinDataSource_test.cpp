/*
 * Checks that a TIN surface makes its triangle LOD manager only when asked to create one, then
 * hands out the same manager again. The manager's data source must point back at the surface that
 * made it, and a leaf update is false both before there is a manager and before clusters are
 * built.
 */
#include <gtest/gtest.h>

#include "VelkSurfaceTin.h"
#include "lod/VelkLODSurfaceTinDataSource.h"
#include "platform/lod/VelkLODManager.h"

namespace {

TEST(TinLODManager, TriangleManagerHoldsADataSourceOfTheTin)
{
    VelkSurfaceTin tin(nullptr, nullptr, true);
    EXPECT_FALSE(tin.updateLeafClusters()) << "no manager yet";
    EXPECT_EQ(tin.LODManager(VelkSurface::kLODTriangles, false), nullptr);

    VelkLODManager* manager = tin.LODManager(VelkSurface::kLODTriangles, true);
    ASSERT_NE(manager, nullptr);
    const auto* source = dynamic_cast<const VelkLODSurfaceTinDataSource*>(manager->dataSource());
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->surface(), &tin);
    EXPECT_EQ(tin.LODManager(VelkSurface::kLODTriangles, true), manager) << "the surface caches it";
    EXPECT_FALSE(tin.updateLeafClusters()) << "no clusters were built to update";

    // The copy must start without a manager and make its own, since one taken over from tin would
    // have a data source that still points at tin.
    VelkSurfaceTin copy(tin);
    EXPECT_EQ(copy.LODManager(VelkSurface::kLODTriangles, false), nullptr);
    const auto* copied = dynamic_cast<const VelkLODSurfaceTinDataSource*>(
        copy.LODManager(VelkSurface::kLODTriangles, true)->dataSource());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->surface(), &copy);
}

} // namespace
