/*
 * Checks the curve and plane classes against results small enough to work out by hand:
 * intersections of lines and segments in 2D and 3D, circular arcs, planes and a polyline.
 * Intersection tests reuse one output point, which is read only after a call that returned true.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "platform/geometry/KoGeCircArc2d.h"
#include "platform/geometry/KoGeLine3d.h"
#include "platform/geometry/KoGeLineSeg3d.h"
#include "platform/geometry/KoGeLinearEnt2d.h"
#include "platform/geometry/KoGePlane.h"
#include "platform/geometry/KoGePolyline3d.h"

constexpr double kPi = std::numbers::pi;

TEST(KoGeLinearEnt2d, IntersectionRespectsEachEntitysRange)
{
    const KoGeLine2d line({0, 0}, KoGePoint2d(1, 1));
    const KoGeLineSeg2d crossing({0, 4}, {4, 0});
    const KoGeLineSeg2d short_({0, 4}, {1, 3});
    KoGePoint2d at;
    ASSERT_TRUE(line.intersectWith(crossing, at));
    EXPECT_TRUE(at.isEqualTo({2, 2}));
    EXPECT_FALSE(line.intersectWith(short_, at));                                 // the segment stops short
    EXPECT_TRUE(KoGeLine2d({0, 0}, KoGePoint2d(1, 3)).intersectWith(short_, at)); // meets its end
    EXPECT_FALSE(line.intersectWith(KoGeLine2d({0, 1}, KoGeVector2d(2, 2)), at)); // parallel
    EXPECT_FALSE(line.intersectWith(KoGeLine2d({5, 5}, KoGeVector2d(1, 1)), at)); // the same line
    EXPECT_EQ(crossing.type(), KoGeEntity2d::kLineSeg2d);

    KoGeLineSeg2d reversed = crossing;
    reversed.reverseParam();
    EXPECT_EQ(reversed.startPoint(), crossing.endPoint());
    EXPECT_EQ(reversed.endPoint(), crossing.startPoint());
}

TEST(KoGeCircArc2d, EvaluatesAnglesAndReversesOntoTheSamePoints)
{
    // A quarter circle about (1, 1): angle 0 gives (1 + 2, 1) and a right angle gives (1, 1 + 2).
    KoGeCircArc2d arc({1, 1}, 2.0, 0.0, kPi / 2);
    EXPECT_EQ(arc.type(), KoGeEntity2d::kCircArc2d);
    EXPECT_TRUE(arc.evalPoint(0.0).isEqualTo({3, 1}));
    EXPECT_TRUE(arc.evalPoint(kPi / 2).isEqualTo({1, 3}));
    // Clockwise angles turn the other way from the same reference axis, so a right angle lands
    // below the centre, at 1 - 2 = -1.
    KoGeCircArc2d clockwise({1, 1}, 2.0, 0.0, kPi / 2, KoGeVector2d::kXAxis, true);
    EXPECT_TRUE(clockwise.evalPoint(kPi / 2).isEqualTo({1, -1}));

    KoGeCircArc2d reversed = arc;
    reversed.reverseParam();
    EXPECT_NE(reversed.isClockWise(), arc.isClockWise());
    KoGeInterval forward, backward;
    arc.getInterval(forward);
    reversed.getInterval(backward);
    EXPECT_NEAR(backward.length(), forward.length(), 1e-15);
    // Reversal swaps the ends of the interval, so a step from the lower bound of one arc matches
    // the same step back from the upper bound of the other. The bounds are read from both arcs
    // because the reversed one need not start at 0.
    for (const double f : {0.0, 0.25, 0.5, 1.0}) {
        const KoGePoint2d p = arc.evalPoint(forward.lowerBound() + f * forward.length());
        const KoGePoint2d q = reversed.evalPoint(backward.upperBound() - f * backward.length());
        EXPECT_TRUE(p.isEqualTo(q, KoGeTol(1e-12, 1e-12))) << f;
    }
    EXPECT_TRUE(KoGeCircArc2d({0, 0}, 1.0, 0.0, 2 * kPi).isClosed());
}

TEST(KoGeLinearEnt3d, IntersectionOfLinesAndSegmentsInSpace)
{
    const KoGeLineSeg3d a({0, 0, 0}, {2, 2, 2});
    const KoGeLineSeg3d b({0, 2, 0}, {2, 0, 2});
    KoGePoint3d at;
    ASSERT_TRUE(a.intersectWith(b, at));
    EXPECT_TRUE(at.isEqualTo({1, 1, 1}));
    EXPECT_FALSE(a.intersectWith(KoGeLineSeg3d({0, 2, 1}, {2, 0, 3}), at)); // skew: passes 1 above
    // The two lines come within 1/sqrt(2), about 0.71, of each other, so a point tolerance of 2
    // accepts as a meeting what the default one rejects.
    const KoGeTol loose(2.0, 1e-12);
    EXPECT_TRUE(a.intersectWith(KoGeLineSeg3d({0, 2, 1}, {2, 0, 3}), at, loose));
    EXPECT_FALSE(a.intersectWith(KoGeLineSeg3d({3, 5, 3}, {5, 3, 5}), at)); // beyond the ends
    // The same crossing at (4, 4, 4) lies past a's end at (2, 2, 2), but an unbounded line reaches
    // it.
    EXPECT_TRUE(KoGeLine3d({0, 0, 0}, {1, 1, 1}).intersectWith(KoGeLineSeg3d({3, 5, 3}, {5, 3, 5}), at));
    EXPECT_TRUE(at.isEqualTo({4, 4, 4}));
    EXPECT_FALSE(a.intersectWith(KoGeLineSeg3d({1, 0, 0}, {3, 2, 2}), at)); // parallel
    EXPECT_DOUBLE_EQ(a.midPoint().x, 1.0);
}

TEST(KoGePlane, CoefficientsAndAnglesOnPlanes)
{
    KoGePlane plane;
    // The normal is given with length 3 and must come back as a unit vector; d is then -(0 * 0 + 0
    // * 0 + 1 * 5) = -5, not -15.
    plane.set({0, 0, 5}, {0, 0, 3});
    double a, b, c, d;
    plane.getCoefficients(a, b, c, d);
    EXPECT_EQ(KoGeVector3d(a, b, c), KoGeVector3d(0, 0, 1));
    EXPECT_DOUBLE_EQ(d, -5.0);
    // The coefficients are scaled to a unit normal too: 2y - 4 = 0 becomes y - 2 = 0, so y = 5 is
    // 3 away, where the raw numbers would give 6.
    plane.set(0.0, 2.0, 0.0, -4.0); // y = 2
    EXPECT_NEAR(plane.signedDistanceTo({7, 5, 1}), 3.0, 1e-15);

    EXPECT_NEAR(KoGeVector3d(0, 1, 7).angleOnPlane(KoGePlane::kXYPlane), kPi / 2, 1e-15);
    // Angles run from 0 up to a full turn, so 45 degrees below the x axis is 315 degrees, not -45.
    EXPECT_NEAR(KoGeVector3d(1, -1, 0).angleOnPlane(KoGePlane::kXYPlane), 1.75 * kPi, 1e-15);
    // A vector along the normal has no direction on the plane, and the answer is then exactly 0.
    EXPECT_EQ(KoGeVector3d(0, 0, 1).angleOnPlane(KoGePlane::kXYPlane), 0.0);

    KoArray<KoGePoint3d> points;
    points.append({0, 0, 0});
    points.append({3, 4, 0});
    const KoGePolyline3d polyline(points);
    EXPECT_EQ(polyline.numFitPoints(), 2);
    EXPECT_DOUBLE_EQ(polyline.length(), 5.0);
}
