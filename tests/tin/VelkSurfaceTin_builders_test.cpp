/*
 * Runs the bulk builders of the handle on small inputs: a grid, points with triangles, points with
 * faces, a face list, and points with edges. The grid is built first, and its live mesh then feeds
 * the two mesh readers, so a grid that fails to build ends the test at once.
 */
#include <gtest/gtest.h>

#include <vector>

#include "VelkSurfaceReaders.h"
#include "VelkSurfaceTin.h"
#include "support/VelkTinHandleProbe.h"
#include "support/VelkTinMeshReaders.h"

namespace {

using namespace velktest;

TEST(TinBuilderExports, EachBuilderReachesTheLiveImplementation)
{
    VelkTinHandleProbe grid(nullptr, nullptr, true);
    VelkTestGridReader rows =
        makeGridReader(5, 4, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, [](double x, double y) { return x + y; },
                       [](auto, auto) { return false; });
    ASSERT_EQ(grid.createFromGrid(&rows), VelkSurfaceStatus::kOk);
    // The count seen through the handle must match the records of the live implementation behind
    // it.
    EXPECT_EQ(grid.getNumberOfSurfaceTriangles(), grid.live().records().triangleCount());
    EXPECT_TRUE(grid.validate(nullptr, nullptr, nullptr, nullptr));

    VelkTinHandleProbe fed(nullptr, nullptr, true);
    VelkTestIndexedReader triangles(meshOf(grid.live(), true));
    EXPECT_EQ(fed.createFromPointsAndTriangles(&triangles), VelkSurfaceStatus::kOk);
    VelkTinHandleProbe faced(nullptr, nullptr, false);
    // The same grid mesh is read again, this time through the face interface into a separate
    // handle.
    VelkTestPointAndFaceReader faces(meshOf(grid.live(), false));
    EXPECT_EQ(faced.addPointsAndFaces(&faces), VelkSurfaceStatus::kOk);
    EXPECT_TRUE(faced.validate(nullptr, nullptr, nullptr, nullptr));

    VelkTinHandleProbe listed(nullptr, nullptr, true);
    KoArray<KoGePoint3d> corners;
    for (const KoGePoint3d& p : {KoGePoint3d(0, 0, 0), KoGePoint3d(4, 0, 1), KoGePoint3d(0, 4, 2)}) corners.append(p);
    VelkMultiTriFaceReader triangle(corners);
    EXPECT_EQ(listed.addFaceList(&triangle, false, true), VelkSurfaceStatus::kOk);
    // The three corners have indices 0 to 2, so an edge ending at 3 names a missing point and the
    // call must fail.
    std::vector<VelkEdgeCollectionItem> edges{{0, 3}};
    EXPECT_EQ(listed.addPointsAndEdges(corners, edges), VelkSurfaceStatus::kFailed);
}

} // namespace
