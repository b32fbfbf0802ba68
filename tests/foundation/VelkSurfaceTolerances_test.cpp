/*
 * Checks the process-wide geometric tolerances, each reachable through a getter, a setter and an
 * exported static variable that share one value. A table pairs these three with the default, and
 * the tests loop over it. The values outlive a test, so a test that changes them must put the
 * defaults back.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "VelkSurfaceTolerances.h"

namespace {

using T = VelkSurfaceTolerances;

struct ToleranceCase {
    const char* name;
    double (*get)();
    void (*set)(double);
    double* exported;
    double defaultValue;
};

// The contour elevation tolerance is left out because its setter takes any value; it has a test of
// its own.
const ToleranceCase kTolerances[] = {
    {"pointLiesOnPoint", T::getPointLiesOnPoint, T::setPointLiesOnPoint, &T::m_pointLiesOnPoint, 1e-4},
    {"pointLiesOnTriangleEdge", T::getPointLiesOnTriangleEdge, T::setPointLiesOnTriangleEdge,
     &T::m_pointLiesOnTriangleEdge, 1e-4},
    {"pointLiesToLeftOfEdge", T::getPointLiesToLeftOfEdge, T::setPointLiesToLeftOfEdge, &T::m_pointLiesToLeftOfEdge,
     1e-10},
    {"contourBandingScaleIsZero", T::getContourBandingScaleIsZero, T::setContourBandingScaleIsZero,
     &T::m_contourBandingScaleIsZero, 1e-8},
    {"contourBandingPointsAreEqual", T::getContourBandingPointsAreEqual, T::setContourBandingPointsAreEqual,
     &T::m_contourBandingPointsAreEqual, 1e-6},
    {"contourIsMajorContour", T::getContourIsMajorContour, T::setContourIsMajorContour, &T::m_contourIsMajorContour,
     1e-4},
    {"quadrilateralIsFlat", T::getQuadrilateralIsFlat, T::setQuadrilateralIsFlat, &T::m_quadrilateralIsFlat, 1e-4},
    {"triangleFaceIsVertical", T::getTriangleFaceIsVertical, T::setTriangleFaceIsVertical, &T::m_triangleFaceIsVertical,
     0.0},
    {"triangleFaceIsHorizontal", T::getTriangleFaceIsHorizontal, T::setTriangleFaceIsHorizontal,
     &T::m_triangleFaceIsHorizontal, 0.0},
    {"trianglePointsHaveCommonElevation", T::getTrianglePointsHaveCommonElevation,
     T::setTrianglePointsHaveCommonElevation, &T::m_trianglePointsHaveCommonElevation, 0.0},
    {"triangleIsDegenerate", T::getTriangleIsDegenerate, T::setTriangleIsDegenerate, &T::m_triangleIsDegenerate, 0.0},
    {"rayLiesOnPlane", T::getRayLiesOnPlane, T::setRayLiesOnPlane, &T::m_rayLiesOnPlane, 0.0},
    {"rayIsParallelToPlane", T::getRayIsParallelToPlane, T::setRayIsParallelToPlane, &T::m_rayIsParallelToPlane, 0.0},
};

// Depends on nothing having changed the values earlier in the process, which is why the other
// tests restore them.
TEST(SurfaceTolerances, FreshProcessHoldsTheDefaults)
{
    for (const auto& c : kTolerances) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.get(), c.defaultValue);
        EXPECT_EQ(*c.exported, c.defaultValue);
    }
    EXPECT_EQ(T::getContourElevation(), 1e-10);
}

TEST(SurfaceTolerances, SettersIgnoreNegativeAndNaNButStoreZeroAndNegativeZero)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const auto& c : kTolerances) {
        SCOPED_TRACE(c.name);
        c.set(0.5);
        EXPECT_EQ(c.get(), 0.5);
        // A refused value leaves the former 0.5 in place.
        c.set(-1.0);
        EXPECT_EQ(c.get(), 0.5);
        // NaN compares false with everything, so a plain test for a value below zero would let it
        // through.
        c.set(nan);
        EXPECT_EQ(c.get(), 0.5);
        c.set(0.0);
        EXPECT_EQ(*c.exported, 0.0);
        // Moves the value off zero first, so that storing the negative zero can be seen.
        c.set(0.5);
        c.set(-0.0);
        EXPECT_EQ(c.get(), 0.0);
        // -0.0 equals 0.0 in the comparison above; only the sign bit shows that it was stored as
        // given.
        EXPECT_TRUE(std::signbit(c.get()));
        *c.exported = 2.0; // the host may write the exported static directly
        EXPECT_EQ(c.get(), 2.0);
        // The defaults again, for the tests that run after this one in the same process.
        c.set(c.defaultValue);
    }
}

TEST(SurfaceTolerances, ContourElevationStoresAnyValue)
{
    T::setContourElevation(-1.0);
    EXPECT_EQ(T::getContourElevation(), -1.0);
    EXPECT_EQ(T::m_contourElevation, -1.0);
    T::setContourElevation(std::numeric_limits<double>::quiet_NaN());
    // NaN is unequal to itself, so equality cannot be used here.
    EXPECT_TRUE(std::isnan(T::getContourElevation()));
    T::setContourElevation(1e-10);
}

} // namespace
