/*
 * Checks the small helpers of VelkSurfaceUtils on inputs whose results can be worked out by hand:
 * sorting three points by elevation, averages, slopes, the progress text and the file callbacks.
 * The tests are independent of each other, but the callbacks are shared by the whole process, so
 * the test that sets them also clears them.
 */
#include <gtest/gtest.h>

#include <string>

#include "VelkSurfaceTin.h"
#include "VelkSurfaceUtils.h"
#include "foundation/VelkSurfaceFileCallbacks.h"

namespace {

// Gives each point its position in the list as x, so after sorting the x of a result tells which
// input it was, even among equal elevations.
KoArray<KoGePoint3d> pointsAt(std::initializer_list<double> zs)
{
    KoArray<KoGePoint3d> points;
    double x = 0.0;
    for (const double z : zs) points.append({x++, 0.0, z});
    return points;
}

TEST(SurfaceUtils, LowMidHighPointsSortStablyByElevation)
{
    struct Case {
        const char* name;
        // The list does not own its numbers. Initialising the rows directly with braces keeps them
        // alive as long as kCases, which a list assigned later would not.
        std::initializer_list<double> zs;
        double lowX, midX, highX;
    };
    // Equal elevations keep their input order. For 5, 5, 1 the low point is input 2, and the two
    // fives follow as inputs 0 and 1.
    const Case kCases[] = {
        {"5, 5, 1", {5, 5, 1}, 2, 0, 1}, {"2, 1, 1", {2, 1, 1}, 1, 2, 0}, {"all equal", {3, 3, 3}, 0, 1, 2},
        {"ascending", {1, 2, 3}, 0, 1, 2}, {"descending", {3, 2, 1}, 2, 1, 0}, {"1, 3, 2", {1, 3, 2}, 0, 2, 1},
        {"2, 3, 1", {2, 3, 1}, 2, 0, 1},  {"3, 1, 2", {3, 1, 2}, 1, 2, 0}, {"1, 2, 1", {1, 2, 1}, 0, 2, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        KoGePoint3d low, mid, high;
        VelkSurfaceUtils::getLowMidHighPoints(pointsAt(c.zs), low, mid, high);
        EXPECT_EQ(low.x, c.lowX);
        EXPECT_EQ(mid.x, c.midX);
        EXPECT_EQ(high.x, c.highX);
    }
}

TEST(SurfaceUtils, LowMidHighPointsLeaveTheOutputsAloneWithFewerThanThreePoints)
{
    const KoGePoint3d marker(7, 7, 7);
    KoGePoint3d low = marker, mid = marker, high = marker;
    VelkSurfaceUtils::getLowMidHighPoints(pointsAt({1, 2}), low, mid, high);
    EXPECT_EQ(low, marker);
    EXPECT_EQ(mid, marker);
    EXPECT_EQ(high, marker);
}

TEST(SurfaceUtils, AverageCentroidAndSlope)
{
    const KoGePoint3d a(0, 0, 1), b(0, 0, 2), c(0, 0, 3);
    // Exact equality, so the expected value is written as the sum times the rounded third and not
    // as a division by 3.
    EXPECT_EQ(VelkSurfaceUtils::getAverageElevation(a, b, c), 6.0 * 0.3333333333333333);
    EXPECT_EQ(VelkSurfaceTin::getAverageElevation(a, b, c), VelkSurfaceUtils::getAverageElevation(a, b, c));
    const KoGePoint3d centroid = VelkSurfaceUtils::getTriangleCentroid({0, 0, 0}, {3, 0, 3}, {0, 3, 6});
    EXPECT_EQ(centroid, KoGePoint3d(1, 1, 9 * 0.3333333333333333));

    // This triangle stands upright and has no area in plan, so a fixed large number takes the
    // place of an infinite slope.
    EXPECT_EQ(VelkSurfaceUtils::getTriangleSlope({0, 0, 0}, {1, 0, 0}, {0, 0, 1}), 999999.0);
    EXPECT_EQ(VelkSurfaceUtils::getTriangleSlope({0, 0, 4}, {1, 0, 4}, {0, 1, 4}), 0.0);
    EXPECT_DOUBLE_EQ(VelkSurfaceUtils::getTriangleSlope({0, 0, 0}, {1, 0, 0}, {0, 1, 1}), 1.0);
    // The same three points as in the line above in reverse order, which turns the sign of the
    // slope.
    EXPECT_DOUBLE_EQ(VelkSurfaceUtils::getTriangleSlope({0, 1, 1}, {1, 0, 0}, {0, 0, 0}), -1.0);
}

TEST(SurfaceUtils, ProgressStepTextNamesTheTaskAndTheStep)
{
    EXPECT_EQ(VelkSurfaceUtils::makeProgressStepIofJString(1014, 2, 4).text(), L"Generating contours (step 2 of 4)");
}

// This callback and the next are never called here. Only their addresses are compared.
bool zipCallback(const wchar_t*, const wchar_t*, int)
{
    return true;
}

bool extractCallback(const wchar_t*, const wchar_t*)
{
    return true;
}

TEST(SurfaceUtils, ZipAndExtractSettersInstallTheProcessWideCallbacks)
{
    VelkSurfaceUtils::setZipOneFileCallback(zipCallback);
    VelkSurfaceUtils::setExtractOneFileCallback(extractCallback);
    EXPECT_EQ(VelkSurfaceFileCallbacks::zipOneFile(), &zipCallback);
    EXPECT_EQ(VelkSurfaceFileCallbacks::extractOneFile(), &extractCallback);
    // Passing null removes a callback, and doing so keeps later tests in the same process from
    // inheriting these two.
    VelkSurfaceUtils::setZipOneFileCallback(nullptr);
    VelkSurfaceUtils::setExtractOneFileCallback(nullptr);
    EXPECT_EQ(VelkSurfaceFileCallbacks::zipOneFile(), nullptr);
    EXPECT_EQ(VelkSurfaceFileCallbacks::extractOneFile(), nullptr);
}

} // namespace
