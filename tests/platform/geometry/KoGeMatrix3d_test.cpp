/*
 * Checks how matrices built for rotation, scaling and translation act on points and vectors, and
 * in which order a product applies them.
 */
#include "platform/geometry/KoGeMatrix3d.h"

#include <gtest/gtest.h>

#include <numbers>

TEST(KoGeMatrix3d, RotationAboutACentreKeepsTheCentreAndTurnsCounterClockwise)
{
    const KoGePoint3d centre(10.0, 20.0, 5.0);
    const auto m = KoGeMatrix3d::rotation(std::numbers::pi / 2, KoGeVector3d::kZAxis, centre);
    EXPECT_TRUE(KoGePoint3d(centre).transformBy(m).isEqualTo(centre));
    EXPECT_TRUE(KoGePoint3d(11.0, 20.0, 5.0).transformBy(m).isEqualTo({10.0, 21.0, 5.0}));
    // A vector ignores the translation part.
    EXPECT_TRUE(KoGeVector3d(1.0, 0.0, 0.0).transformBy(m).isEqualTo({0.0, 1.0, 0.0}));
}

TEST(KoGeMatrix3d, ScalingAndTranslationCompose)
{
    // The right-hand factor acts first: (2, 1, 0) scaled by 2 about (1, 1, 1) is (3, 1, -1), and
    // the translation makes it (4, 3, 2). The other order would give (5, 5, 5).
    const auto m = KoGeMatrix3d::translation({1.0, 2.0, 3.0}) * KoGeMatrix3d::scaling(2.0, {1.0, 1.0, 1.0});
    EXPECT_TRUE(KoGePoint3d(2.0, 1.0, 0.0).transformBy(m).isEqualTo({4.0, 3.0, 2.0}));
}
