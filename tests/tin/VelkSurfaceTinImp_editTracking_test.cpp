#include <gtest/gtest.h>

#include "support/VelkTinBuiltFixtures.h"
#include "support/VelkTinFixtures.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkSurfaceTinTriangleServices.h"

namespace {

TEST(TinServices, EnableCountsAndResetsStartsOnlyOnTheFirstEnable)
{
    VelkSurfaceTinImp tin(true);
    EXPECT_FALSE(tin.enableServices(true, 2));
    EXPECT_EQ(tin.triangleServices(), nullptr);
    EXPECT_TRUE(tin.enableServices(false, 1));
    ASSERT_NE(tin.triangleServices(), nullptr);
    VelkSurfaceTinTriangleServices& services = *tin.triangleServices();
    EXPECT_EQ(services.enableCount(), 0);
    services.startTriangles()[0] = 7;
    EXPECT_EQ(services.enable(), 1);
    EXPECT_EQ(services.startTriangles()[0], kNoIndex);
    services.startTriangles()[0] = 7;
    EXPECT_EQ(services.enable(), 2);
    EXPECT_EQ(services.startTriangles()[0], 7u);
    EXPECT_EQ(services.disable(), 1);
    EXPECT_EQ(services.disable(), 0);
    EXPECT_EQ(services.disable(), 0);
    VelkSurfaceTinTriangleServices unbound(nullptr);
    EXPECT_EQ(unbound.enable(), 0);
}

TEST(TinServices, LocationRemembersTheTriangleFound)
{
    auto tin = makeRangeSquareTin();
    splitTriangle(*tin, 0, 2, -2, 5);
    tin->enableServices(true, 1);
    std::uint32_t* start = tin->triangleServices()->startTriangles();
    std::uint32_t tri = kNoIndex;
    ASSERT_EQ(tin->triangleServices()->findTriangleAtXY(-5, 5, &tri, nullptr, nullptr, start), VelkSurfaceStatus::kOk);
    EXPECT_EQ(tri, 1u);
    EXPECT_EQ(*start, 1u);
}

TEST(TinEditTracking, SwapsRecordTrianglesAndGrowTheBoxOnlyWhileTracking)
{
    auto tin = makeRangeSquareTin();
    tin->swapSharedEdge(0, 1);
    std::unordered_set<std::uint32_t> edited;
    tin->getEffectedTrianglesInEdit(edited);
    EXPECT_EQ(edited, (std::unordered_set<std::uint32_t>{0, 1}));
    EXPECT_FALSE(tin->isTrackingBoundingBox());

    tin->startNewBoundingBoxTracking();
    tin->getEffectedTrianglesInEdit(edited);
    EXPECT_TRUE(edited.empty());
    tin->addEffectedTriangle(0);
    tin->addEffectedTriangle(kNoIndex);
    EXPECT_EQ(tin->effectedMin(), KoGePoint3d(-10, -10, 0));
    EXPECT_EQ(tin->effectedMax().x, 10);

    // Restoring brings the sets from before the start back.
    tin->restoreBoundingBoxTrackingStatus();
    tin->getEffectedTrianglesInEdit(edited);
    EXPECT_EQ(edited, (std::unordered_set<std::uint32_t>{0, 1}));
    EXPECT_FALSE(tin->isTrackingBoundingBox());
}

TEST(TinEditTracking, SignificantChangeIsATenthOfTheZRange)
{
    // z range 10 (LL at 0, UR at 10); w at z 5, its four neighbours at the case's two heights.
    struct Case {
        double low, high;
        bool significant;
    };
    for (const Case c : {Case{5.5, 6.2, true}, Case{5.5, 5.9, false}}) {
        VelkHoleTin h = makeHoleTin();
        VelkSurfaceTinImp& tin = *h.tin;
        std::uint32_t r[4];
        tin.getRangePoints(&r[0], &r[1], &r[2], &r[3]);
        tin.setCoordinates(r[0], -10, -10, 0);
        tin.setCoordinates(r[2], 10, 10, 10);
        const auto setZ = [&](std::uint32_t v, double z) {
            const KoGePoint3d at = tin.getPoint3d(v);
            tin.setCoordinates(v, at.x, at.y, z);
        };
        setZ(h.w, 5);
        setZ(h.p, c.low);
        setZ(h.q, c.high);
        setZ(h.s, c.low);
        setZ(h.a, c.high);
        EXPECT_FALSE(tin.hasSignificantEditChange()); // nothing edited yet
        tin.addEffectedPoint(h.w);
        EXPECT_EQ(tin.hasSignificantEditChange(), c.significant);
    }
}

TEST(TinEditTracking, FlatSurfaceNeverChangesSignificantly)
{
    auto tin = makeRangeSquareTin();
    const std::uint32_t p = splitTriangle(*tin, 0, 2, -2, 0);
    tin->addEffectedPoint(p);
    EXPECT_FALSE(tin->hasSignificantEditChange());
}

TEST(TinEditTracking, BorderChangesOnlyWhenAnEditReachesTheBorderOfTheVisibleSurface)
{
    // The hull of the data is the square [0, 100]^2 with a point every 5 units on its sides. Taking
    // out a point near the centre frees and refills triangles among visible ones only; taking out
    // one on a side refills next to the hidden exterior. The freed triangles stay in the edited set
    // with their links cut, and must not count as border.
    const std::vector<KoGePoint3d> points = squareTerrainPoints(60, 5);
    struct Case {
        const char* name;
        double x, y;
        bool changed;
    };
    for (const Case c : {Case{"an interior point", 50, 50, false}, Case{"a point on the hull", 0, 50, true}}) {
        SCOPED_TRACE(c.name);
        auto tin = buildDelaunayTin(points);
        std::uint32_t point = kNoIndex;
        ASSERT_EQ(tin->findPointAtXY(c.x, c.y, &point, 100.0), VelkSurfaceStatus::kOk);
        tin->startNewBoundingBoxTracking();
        EXPECT_FALSE(tin->isBorderChanged());
        ASSERT_TRUE(removePointByRefill(*tin, point));
        ASSERT_EQ(checkTinTopology(*tin), "");
        EXPECT_EQ(tin->isBorderChanged(), c.changed);

        // Emptied triangles leave indices past the records in the set: they name nothing.
        const std::uint32_t pointCount = tin->records().pointCount();
        tin->emptyTriangles(true);
        EXPECT_FALSE(tin->isBorderChanged());
        EXPECT_EQ(tin->records().triangleCount(), 0u);
        EXPECT_EQ(tin->records().pointCount(), pointCount);
    }
    VelkSurfaceTinImp untracked(true);
    EXPECT_FALSE(untracked.isBorderChanged());
}

} // namespace
