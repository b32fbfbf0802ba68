/*
 * Exercises breakline insertion through the VelkSurfaceTin handle, first as single edges between
 * stored points and then as whole polylines. Each test loads terrain points, looks up vertices by
 * their x and y, inserts, and then asks for the connecting edge and its locked flag. The refusal
 * cases also compare the number of point records, because a rejected call must leave nothing
 * behind.
 */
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
    // Records are numbered from 0, so the count is also the first index without a record, the
    // tightest bad value to try.
    const std::uint32_t records = tin.getNumberOfPoints(kNoIndex, nullptr, nullptr, nullptr);
    for (const std::uint32_t bad : {records, 1u << 30, kNoIndex}) {
        // The bad index is tried at both ends, since a check on one end alone would let the other
        // through.
        EXPECT_EQ(tin.insertBreaklineEdge(a, bad, true, nullptr), VelkSurfaceStatus::kFailed);
        EXPECT_EQ(tin.insertBreaklineEdge(bad, a, true, nullptr), VelkSurfaceStatus::kFailed);
        EXPECT_EQ(tin.insertSimpleBreaklineEdge(bad, b, true), VelkSurfaceStatus::kFailed);
        EXPECT_EQ(tin.insertSimpleBreaklineEdge(b, bad, true), VelkSurfaceStatus::kFailed);
    }
    EXPECT_EQ(tin.getNumberOfPoints(kNoIndex, nullptr, nullptr, nullptr), records);
    std::vector<std::uint32_t> newPoints;
    EXPECT_EQ(tin.insertBreaklineEdge(a, b, true, &newPoints), VelkSurfaceStatus::kOk);
    // 5 and 2 share no factor, so the segment meets no whole-number position between its ends, and
    // no breakline exists yet that it could cross.
    EXPECT_TRUE(newPoints.empty());
    EXPECT_EQ(tin.insertSimpleBreaklineEdge(a, c, true), VelkSurfaceStatus::kOk);
    for (const std::uint32_t end : {b, c}) {
        std::uint32_t tri;
        VelkSurfaceTin::VelkSurfaceTinTriangleEdge edge;
        // The connecting edge must exist as a real triangle side; tri and edge are filled by the
        // lookup and then name it for the flag query.
        ASSERT_TRUE(tin.findConnectingEdge(a, end, &tri, &edge));
        EXPECT_TRUE(tin.getEdgeLockedFlag(tri, edge));
    }
    EXPECT_TRUE(tin.validate(nullptr, nullptr, nullptr, nullptr));
}

// A point stored but not in the network is refused before anything changes, though the segment
// from it crosses a locked edge and crossings would get points.
TEST(VelkSurfaceTinBreaklines, AnEndOutsideTheNetworkChangesNothing)
{
    VelkSurfaceTin tin(L"edges", nullptr, true);
    ASSERT_EQ(tin.addPointArray(asArray(latticeTerrainPoints(6)), VelkSurfacePoint::kAddedPoint, nullptr),
              VelkSurfaceStatus::kOk);
    std::uint32_t a = kNoIndex, b = kNoIndex, d = kNoIndex;
    ASSERT_EQ(tin.findPointAtXY(0, 0, &a), VelkSurfaceStatus::kOk);
    ASSERT_EQ(tin.findPointAtXY(5, 2, &b), VelkSurfaceStatus::kOk);
    ASSERT_EQ(tin.findPointAtXY(3, 0, &d), VelkSurfaceStatus::kOk);
    // Locks the line y = 0.4 x. The later segment from (2.5, 2.5) to (3, 0) starts above it, where
    // the line is at 1, and ends below it, where it is at 1.2, so the two cross.
    ASSERT_EQ(tin.insertBreaklineEdge(a, b, true, nullptr), VelkSurfaceStatus::kOk);
    tin.setGeneralOptions(static_cast<VelkSurfaceTin::VelkSurfaceTinGeneralOptions>(
        VelkSurfaceTin::kDefaultGeneralOptions | VelkSurfaceTin::kCrossingBreaklinesUseExistingElevation));
    // Taken before addPoint, so the count becomes the index of the point added next.
    const std::uint32_t stored = tin.getNumberOfPoints(kNoIndex, nullptr, nullptr, nullptr);
    // addPoint stores a record without triangulating it, which is what gives an end outside the
    // network.
    ASSERT_EQ(tin.addPoint(2.5, 2.5, 1.0, VelkSurfacePoint::kAddedPoint), VelkSurfaceStatus::kOk);
    EXPECT_EQ(tin.insertBreaklineEdge(stored, d, true, nullptr), VelkSurfaceStatus::kFailed);
    // The one extra record is the point added above; a crossing point made before the refusal
    // would give stored + 2.
    EXPECT_EQ(tin.getNumberOfPoints(kNoIndex, nullptr, nullptr, nullptr), stored + 1);
}

TEST(VelkSurfaceTinBreaklines, TheHandleLoadsBreaklinesOfEitherForm)
{
    VelkSurfaceTin tin(L"lines", nullptr, true);
    ASSERT_EQ(tin.addPointArray(asArray(squareTerrainPoints(80, 3)), VelkSurfacePoint::kAddedPoint, nullptr),
              VelkSurfaceStatus::kOk);
    // The two lines lie apart, so neither insertion has to deal with a crossing of the other.
    const velktest::Polyline first{{10, 10, 5}, {30, 12, 5}}, second{{50, 60, 7}, {70, 61, 7}};
    ASSERT_EQ(tin.addBreakline(asArray(first), false, true), VelkSurfaceStatus::kOk);
    // The second line goes through the reader interface, while the first was handed over directly
    // as an array.
    velktest::ListBreaklines reader({second});
    ASSERT_EQ(tin.addBreakline(&reader, false, true), VelkSurfaceStatus::kOk);
    for (const velktest::Polyline* line : {&first, &second}) {
        std::uint32_t a = kNoIndex, b = kNoIndex, tri;
        VelkSurfaceTin::VelkSurfaceTinTriangleEdge edge;
        ASSERT_EQ(tin.findPointAtXY((*line)[0].x, (*line)[0].y, &a), VelkSurfaceStatus::kOk);
        ASSERT_EQ(tin.findPointAtXY((*line)[1].x, (*line)[1].y, &b), VelkSurfaceStatus::kOk);
        ASSERT_TRUE(tin.findConnectingEdge(a, b, &tri, &edge));
        EXPECT_TRUE(tin.getEdgeLockedFlag(tri, edge));
    }
    EXPECT_TRUE(tin.validate(nullptr, nullptr, nullptr, nullptr));
}

} // namespace
