/*
 * Compares the areas, slope range and perimeter of a TIN with values known in closed form for a
 * tilted plane over a 100 by 100 square, then checks that a TIN whose triangles are all hidden
 * yields zeros.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "support/VelkTinBuiltFixtures.h"
#include "support/VelkTinFixtures.h"

namespace {

TEST(TinArea, PlaneGivesAnalyticAreasAndSlope)
{
    // z = 0.3 x + 0.4 y: slope 0.5 everywhere, surface area = plan area * sqrt(1.25).
    auto pts = squareTerrainPoints(200, 9);
    for (KoGePoint3d& p : pts) p.z = 0.3 * p.x + 0.4 * p.y;
    auto tin = buildDelaunayTin(pts);
    double a = 0, b = 0, c = 0, d = 0;
    tin->getArea(&a, &b, &c, &d);
    EXPECT_NEAR(a, 10000.0, 1e-7);
    EXPECT_NEAR(b, 10000.0 * std::sqrt(1.25), 1e-7);
    EXPECT_EQ(a, c);
    EXPECT_EQ(b, d);
    double lo = -1, hi = -1;
    tin->getSlopeRange(&lo, &hi);
    EXPECT_NEAR(lo, 0.5, 1e-9);
    EXPECT_NEAR(hi, 0.5, 1e-9);
    double perimeter = -1.0;
    tin->getPerimeterLength(&perimeter);
    EXPECT_NEAR(perimeter, 400.0, 1e-9);
    tin->getPerimeterLength(nullptr);
}

TEST(TinArea, OnlyHiddenTrianglesGiveZeros)
{
    auto tin = makeRangeSquareTin();
    tin->setDeletedFlag(0, true);
    tin->setDeletedFlag(1, true);
    // Starting from 1 shows that the outputs are really written, since one left alone would spoil
    // the zero sum.
    double a = 1, b = 1, c = 1, d = 1, lo = 1, hi = 1;
    tin->getArea(&a, &b, &c, &d);
    tin->getSlopeRange(&lo, &hi);
    EXPECT_EQ(a + b + c + d + lo + hi, 0.0);
}

} // namespace
