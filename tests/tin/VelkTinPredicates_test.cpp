#include "tin/VelkTinPredicates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "VelkSurfaceTinRecords.h"
#include "support/VelkTinExactInteger.h"

namespace {

int sign(double v)
{
    return v > 0.0 ? 1 : (v < 0.0 ? -1 : 0);
}

TEST(TinPredicates, ExactinitFindsTheIeeeDoubleConstants)
{
    VelkSurfaceTinTriangle::exactinit();
    const auto& k = VelkTinPredicates::constants();
    EXPECT_EQ(k.epsilon, 0x1p-53);
    EXPECT_EQ(k.splitter, 0x1p27 + 1.0);
    EXPECT_EQ(k.iccerrboundA, (10.0 + 96.0 * k.epsilon) * k.epsilon);
    EXPECT_EQ(k.iccerrboundC, (44.0 + 576.0 * k.epsilon) * k.epsilon * k.epsilon);
}

TEST(TinPredicates, ProductsAreRoundedOnTheirOwn)
{
    // (1 + 2^-30)(1 - 2^-30) = 1 - 2^-60 rounds to 1; a fused multiply-add would give -2^-60.
    EXPECT_EQ(VelkTinPredicates::roundedMultiplyAdd(1.0 + 0x1p-30, 1.0 - 0x1p-30, -1.0), 0.0);
}

// Points on circles of every size around offsets up to 1e7, rounded to a binary grid fine enough
// that the coordinates use the whole mantissa; a quarter of them are then pushed off the circle by
// one grid step. The grid positions are integers, which the oracle evaluates exactly.
TEST(TinPredicates, InCircleSignMatchesExactOracleOnNearCocircularPoints)
{
    std::mt19937_64 rng(20240611);
    std::uniform_real_distribution<double> angle(0.0, 2.0 * M_PI);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double offsets[] = {0.0, 1e3, 1e6, 1e7};
    int undecidedByFilter = 0;
    for (int n = 0; n < 120000; ++n) {
        const double offset = offsets[n % 4];
        const double radius = std::pow(10.0, 7.0 - 9.0 * unit(rng));
        const int gridBits = 52 - static_cast<int>(std::ceil(std::log2(offset + 2.0 * radius + 1.0)));
        const double scale = std::ldexp(1.0, gridBits);
        std::int64_t g[4][2];
        double p[4][2];
        for (int k = 0; k < 4; ++k) {
            const double t = angle(rng);
            g[k][0] = std::llround((offset + radius * std::cos(t)) * scale);
            g[k][1] = std::llround((offset + radius * std::sin(t)) * scale);
        }
        if (n % 4 == 1) g[3][n % 8 < 4 ? 0 : 1] += (n % 3) - 1;
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < 2; ++i) p[k][i] = std::ldexp(static_cast<double>(g[k][i]), -gridBits);
        const double det = VelkTinPredicates::incircle(p[0], p[1], p[2], p[3]);
        if (VelkTinPredicates::incircleFilterOnly(p[0], p[1], p[2], p[3]) == 0.0) ++undecidedByFilter;
        const int want = velkTinExactInCircleSign(g[0], g[1], g[2], g[3]);
        // The oracle for any doubles agrees with the one on the integer grid.
        if (n % 16 == 0) {
            ASSERT_EQ(velkTinExactInCircleSign(KoGePoint3d(p[0][0], p[0][1], 0.0), KoGePoint3d(p[1][0], p[1][1], 0.0),
                                               KoGePoint3d(p[2][0], p[2][1], 0.0), KoGePoint3d(p[3][0], p[3][1], 0.0)),
                      want)
                << "quadruple " << n;
        }
        ASSERT_EQ(sign(VelkTinPredicates::incircleExact(p[0], p[1], p[2], p[3])), want)
            << "exact stage, quadruple " << n;
        ASSERT_EQ(sign(det), want) << "quadruple " << n << std::hexfloat << ": (" << p[0][0] << ", " << p[0][1] << ") ("
                                   << p[1][0] << ", " << p[1][1] << ") (" << p[2][0] << ", " << p[2][1] << ") ("
                                   << p[3][0] << ", " << p[3][1] << ")";
    }
    // The set must exercise the exact stages, not only the filter.
    EXPECT_GT(undecidedByFilter, 1000);
}

TEST(TinPredicates, CocircularIntegerPointsGiveExactlyZero)
{
    // Points of the circle x^2 + y^2 = 25 (and of 65^2), moved by large integer offsets.
    const double circle5[][2] = {{5, 0}, {3, 4}, {0, 5}, {-4, 3}, {-5, 0}, {-3, -4}, {4, -3}};
    const double circle65[][2] = {{65, 0}, {63, 16}, {60, 25}, {56, 33}, {52, 39}, {39, -52}, {-33, 56}};
    for (const double offset : {0.0, 1e3, 1e6, 1e7, -1e7}) {
        for (const auto* circle : {circle5, circle65}) {
            for (int k = 0; k + 3 < 7; ++k) {
                double q[4][3];
                for (int i = 0; i < 4; ++i) {
                    q[i][0] = circle[k + i][0] + offset;
                    q[i][1] = circle[k + i][1] + offset;
                    q[i][2] = 99.0 * i; // z plays no part
                }
                SCOPED_TRACE(testing::Message() << "offset " << offset << " start " << k);
                EXPECT_EQ(VelkTinPredicates::incircle(q[0], q[1], q[2], q[3]), 0.0);
                EXPECT_EQ(pointsInCircle(&q[0][0]), 0.0);
            }
        }
    }
}

TEST(TinPredicates, InCircleSignFollowsOrientationAndSide)
{
    const double a[2] = {0, 0}, b[2] = {1, 0}, c[2] = {0, 1};
    const double inside[2] = {0.5, 0.5 - 1e-12}, outside[2] = {1, 1 + 1e-12};
    EXPECT_GT(VelkTinPredicates::incircle(a, b, c, inside), 0.0);
    EXPECT_LT(VelkTinPredicates::incircle(a, b, c, outside), 0.0);
    EXPECT_LT(VelkTinPredicates::incircle(a, c, b, inside), 0.0);
    const double onCircle[2] = {1, 1};
    EXPECT_EQ(VelkTinPredicates::incircle(a, b, c, onCircle), 0.0);
}

TEST(TinPredicates, PointInTriangleCountsTheBorderAsInside)
{
    const double tri[9] = {0, 0, 0, 2, 0, 0, 0, 2, 0};
    double c0, c1, c2;
    EXPECT_TRUE(isPointInTriangle(tri, 1.0, 0.0, &c0, &c1, &c2));
    EXPECT_EQ(c0, 0.0);
    EXPECT_TRUE(isPointInTriangle(tri, 0.0, 0.0, nullptr, nullptr, nullptr));
    EXPECT_FALSE(isPointInTriangle(tri, 1.5, 1.5, &c0, &c1, &c2));
    EXPECT_LT(c1, 0.0);
    // The three products are twice the sub-areas: their sum is twice the triangle's area.
    isPointInTriangle(tri, 0.5, 0.5, &c0, &c1, &c2);
    EXPECT_DOUBLE_EQ(c0 + c1 + c2, 4.0);

    const double p[2] = {0, 0}, q[2] = {1, 0}, r[2] = {2, 0}, s[2] = {1, 1};
    EXPECT_TRUE(isCounterClockwise(p, q, s));
    EXPECT_FALSE(isCounterClockwise(p, s, q));
    EXPECT_FALSE(isCounterClockwise(p, q, r));
}

} // namespace
