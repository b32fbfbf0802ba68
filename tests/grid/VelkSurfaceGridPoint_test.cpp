#include <gtest/gtest.h>

#include "VelkSurfaceGridPoint.h"
#include "grid/VelkSurfaceGridImp.h"

namespace {

using Record = VelkSurfaceGridPointRecord;
using Locator = VelkSurfaceGridPointLocator;
using Link = Locator::VelkSurfaceGridPointLinkIdentifier;

TEST(GridPointHandle, ResolvesKnownPointersFirstThenThroughItsOwner)
{
    VelkSurfaceGridImp grid;
    ASSERT_EQ(grid.addPoint(2, 3, 7.5), VelkSurfaceGridStatus::kOk);

    VelkSurfaceGridPointDataEx unset;
    unset.owner = &grid;
    EXPECT_EQ(unset.getRecord(), nullptr); // indices unset
    EXPECT_EQ(unset.getZ(), 0.0);
    unset.setFlags(Record::kPointProcessed); // nothing to change

    VelkSurfaceGridPointDataEx noOwner;
    noOwner.i = 2, noOwner.j = 3;
    EXPECT_EQ(noOwner.getRecord(), nullptr);

    VelkSurfaceGridPointDataEx byIndex = grid.handleOf(2, 3);
    EXPECT_EQ(byIndex.getZ(), 7.5);
    byIndex.setFlags(Record::kPointProcessed);
    EXPECT_TRUE(grid.getPointProcessedFlag(2, 3));

    Record own{1.25, Record::kSidePoint, Record::kNoLink};
    Record second{2.5, Record::kSidePoint, Record::kNoLink};
    VelkSurfaceGridPointDataEx known;
    known.secondRecord = &second;
    EXPECT_EQ(known.getZ(), 2.5);
    known.record = &own;
    EXPECT_EQ(known.getZ(), 1.25);
    known.setTriangulationMethod(Record::kMethod1);
    EXPECT_EQ(own.flags, Record::kSidePoint | Record::kMethod1);
}

TEST(GridPointValue, SetResetAndIndices)
{
    Record stored{3.0, Record::kRegularPoint, Record::kNoLink};
    VelkSurfaceGridPointDataEx data;
    data.record = &stored;
    VelkSurfaceGridPoint point;
    EXPECT_FALSE(point.isSet());
    point.set(10.0, 20.0, Locator(4, 5), data);
    EXPECT_TRUE(point.isSet());
    EXPECT_FALSE(point.isInGrid()); // no elevation flag
    EXPECT_TRUE(point.getDeletedFlag());
    std::int32_t i, j;
    point.gridIndices(i, j);
    EXPECT_EQ(i, 4);
    EXPECT_EQ(j, 5);
    point.reset();
    point.gridIndices(i, j);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(j, 0);
    EXPECT_EQ(KoGePoint3d(point), KoGePoint3d(10.0, 20.0, 3.0)); // reset keeps position and handle
    EXPECT_FALSE(point.isASubdivisionPoint());
    const VelkSurfacePoint& view = point;
    EXPECT_TRUE(view.isGridPoint());
}

TEST(GridPointLocator, LinkAlgebra)
{
    struct Mirror {
        int link, side, mirrored;
    } const mirrors[] = {{4, 6, 6}, {4, 5, 4}, {2, 7, 3}, {9, 4, 9}, {0, 4, 3}, {1, 6, 2}, {5, 7, 7}, {0, 5, 1}};
    for (const Mirror& m : mirrors)
        EXPECT_EQ(Locator::mirrorWithRespectToSide(Link(m.link), Link(m.side)), m.mirrored) << m.link << " " << m.side;

    struct SameSide {
        int link, side;
        bool same;
    } const sides[] = {{3, 7, true}, {1, 9, true},  {0, 4, true}, {2, 4, false},
                       {2, 6, true}, {4, 4, false}, {0, 5, false}};
    for (const SameSide& s : sides)
        EXPECT_EQ(Locator::linkIsToSameSide(Link(s.link), Link(s.side)), s.same) << s.link << " " << s.side;

    struct Sublinks {
        int side, first, second;
    } const sublinks[] = {{4, 0, 1}, {5, 1, 2}, {6, 3, 2}, {7, 0, 3}, {11, 1, 2}};
    for (const Sublinks& s : sublinks) {
        Link first, second;
        Locator::sublinksToSide(Link(s.side), first, second);
        EXPECT_EQ(first, s.first) << s.side;
        EXPECT_EQ(second, s.second) << s.side;
    }
    EXPECT_TRUE(Locator::isASideLink(Locator::kTopSide));
    EXPECT_FALSE(Locator::isASideLink(Locator::kUpperLeft));
    Locator locator(7, 8), other;
    locator.otherPathToSidePoint(other);
    EXPECT_EQ(other.i(), 7);
    EXPECT_EQ(other.j(), 8);
    Link popped = Locator::kLowerLeft;
    EXPECT_FALSE(locator.pop(popped));
    EXPECT_EQ(locator.numDownLinks(), 0);
}

} // namespace
