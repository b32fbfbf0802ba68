/*
 * Checks matrix inversion, determinants and arithmetic, mostly on small matrices whose results can
 * be worked out by hand. Inverses are verified by multiplying back to the identity. Calls that
 * cannot succeed, for a singular matrix or sizes that do not fit, must leave their target
 * unchanged.
 */
#include "platform/math/VelkMatrix.h"

#include <gtest/gtest.h>

#include <random>

TEST(VelkMatrix, InverseTimesMatrixIsTheIdentityForWellConditionedMatrices)
{
    std::mt19937 rng(41);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    for (int n = 1; n <= 30; n += 3) {
        VelkMatrix m(n, n);
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) m(r, c) = value(rng) + (r == c ? n : 0.0); // diagonally dominant
        VelkMatrix inv;
        ASSERT_TRUE(m.inverse(inv));
        const VelkMatrix product = inv * m;
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) EXPECT_NEAR(product(r, c), r == c ? 1.0 : 0.0, 1e-9) << n;
        VelkMatrix copy = m;
        ASSERT_TRUE(copy.invert());
        EXPECT_NEAR(copy(0, 0), inv(0, 0), 1e-15);
    }
}

TEST(VelkMatrix, DeterminantAndSingularMatrices)
{
    VelkMatrix m(3, 3);
    // The first pivot is 0, so elimination cannot start without exchanging rows. By the first row
    // the determinant is -2 * (1*1 - 0*3) + 1 * (1*1 - 0*3) = -1.
    const double values[3][3] = {{0, 2, 1}, {1, 0, 0}, {3, 1, 1}}; // needs a row swap
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m(r, c) = values[r][c];
    EXPECT_NEAR(m.determinant(), -1.0, 1e-14);

    VelkMatrix singular(3, 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) singular(r, c) = r + c; // rows in arithmetic progression
    // A 2 x 2 matrix as target shows whether a failed inverse of a 3 x 3 one resized it.
    VelkMatrix untouched = VelkMatrix::identity(2);
    EXPECT_FALSE(singular.inverse(untouched));
    EXPECT_EQ(untouched.rows(), 2);
    VelkMatrix copy = singular;
    EXPECT_FALSE(copy.invert());
    EXPECT_EQ(copy(2, 2), 4.0);
    EXPECT_EQ(singular.determinant(), 0.0);
    EXPECT_FALSE(VelkMatrix(3, 3).inverse(untouched));
    EXPECT_FALSE(VelkMatrix(2, 3).inverse(untouched));
}

TEST(VelkMatrix, ProductsAndArithmetic)
{
    VelkMatrix m(4, 4);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m(r, c) = r * 4 + c;
    // Only the upper left 3 x 3 part is used: each row gives 4r - (4r + 2) = -2. Adding the fourth
    // column would give 1, 5 and 9.
    EXPECT_EQ(m * KoGeVector3d(1, 0, -1), KoGeVector3d(-2, -2, -2));
    const std::vector<double> v = m * std::vector<double>{1, 1, 1, 1};
    EXPECT_EQ(v, (std::vector<double>{6, 22, 38, 54}));
    EXPECT_TRUE((m * std::vector<double>{1, 2}).empty());
    VelkMatrix sum = m;
    sum += m;
    sum -= m;
    sum *= 2.0;
    EXPECT_EQ(sum(3, 2), 28.0);
    // Storage runs row by row: row 3, column 2 is at 3 * 4 + 2 = 14.
    EXPECT_EQ(sum.data()[14], 28.0);
    sum += VelkMatrix(2, 2); // unfitting: unchanged
    EXPECT_EQ(sum(3, 2), 28.0);
}
