/*
 * Checks that a LOD manager leaves a leaf update to its data source, passing itself along and
 * returning the source's answer. With no source the answer is false.
 */
#include <gtest/gtest.h>

#include "platform/lod/VelkLODDataSource.h"
#include "platform/lod/VelkLODManager.h"

namespace {

class UpdatingSource : public VelkLODDataSource {
public:
    bool updateLeafClusters(VelkLODManager* manager) override
    {
        asked = manager;
        // The base source answers false, so a true result shows that this override was reached.
        return true;
    }
    VelkLODManager* asked = nullptr;
};

TEST(LODManager, LeafUpdateIsTheDataSourcesOwn)
{
    auto* source = new UpdatingSource;
    VelkLODManager manager(source);
    EXPECT_TRUE(manager.updateLeafClusters());
    EXPECT_EQ(source->asked, &manager);

    VelkLODManager plain(new VelkLODDataSource);
    EXPECT_FALSE(plain.updateLeafClusters());
    VelkLODManager empty(nullptr);
    EXPECT_FALSE(empty.updateLeafClusters());
}

} // namespace
