#include "platform/os/VelkOsRandom.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Independent oracle: the generator written out in 64-bit arithmetic.
std::int32_t referenceDraw(std::uint64_t& state)
{
    state = (state * 214013 + 2531011) % (std::uint64_t{1} << 32);
    return static_cast<std::int32_t>((state >> 16) % 32768);
}

} // namespace

TEST(VelkOsRandom, StartsAsIfSeededWithOneAndFollowsTheGenerator)
{
    // The first draws of the unseeded generator, which seeded simplifications reproduce.
    const std::int32_t want[] = {41, 18467, 6334, 26500, 19169};
    for (const std::int32_t value : want) EXPECT_EQ(VelkOs::rand(), value);

    for (const std::uint32_t seed : {0u, 1u, 12345u, 0xFFFFFFFFu}) {
        VelkOs::srand(seed);
        std::uint64_t state = seed;
        for (int draw = 0; draw < 1000; ++draw) {
            const std::int32_t value = VelkOs::rand();
            ASSERT_EQ(value, referenceDraw(state)) << "seed " << seed << " draw " << draw;
            ASSERT_LE(value, VelkOs::kRandMax);
        }
    }
}
