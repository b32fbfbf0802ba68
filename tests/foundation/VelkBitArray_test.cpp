/*
 * Checks that a bit array grows on writes past its end, clears what a shrink cuts off and sets
 * runs like single bits. Size, step and the 32-bit words are compared together, because the step
 * carries over from one growth to the next.
 */
#include "foundation/VelkBitArray.h"

#include <gtest/gtest.h>

TEST(VelkBitArray, SetPastTheEndGrowsByADoublingStep)
{
    struct Case {
        std::uint64_t index;
        std::uint64_t wantSize;
        std::uint64_t wantStep;
    };
    // A write past the end makes the size index + step and then doubles the step, which starts at
    // 1. So 11 gives 11 + 2 = 13, 12 fits without a change, and 100 gives 100 + 8 = 108.
    const Case cases[] = {{10, 11, 2}, {11, 13, 4}, {12, 13, 4}, {13, 17, 8}, {100, 108, 16}};
    VelkBitArray bits(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        bits.set(c.index, true);
        EXPECT_EQ(bits.size(), c.wantSize);
        EXPECT_EQ(bits.step(), c.wantStep);
        EXPECT_TRUE(bits[c.index]);
        EXPECT_EQ(bits.words().size(), (c.wantSize + 31) / 32);
    }
    EXPECT_FALSE(bits[99]);
}

TEST(VelkBitArray, ResizeClearsTheBitsPastTheNewSize)
{
    VelkBitArray bits(64);
    for (std::uint64_t k = 0; k < 64; ++k) bits.set(k, true);
    // Bit 32 is the lowest of the second word, so that word must drop to 1. Bits left set there
    // would show up again when the size returns to 64.
    bits.resize(33);
    ASSERT_EQ(bits.words().size(), 2u);
    EXPECT_EQ(bits.words()[1], 1u);
    bits.resize(64);
    EXPECT_TRUE(bits[32]);
    EXPECT_FALSE(bits[33]);
    // set returns the word after the write: bits 32 and 33 give 3.
    EXPECT_EQ(bits.set(33, true), 3u);
}

// A run of bits is what the same bits set one by one in index order leave: size, step and words.
TEST(VelkBitArray, SetRunMatchesSettingEachBitInTurn)
{
    struct Case {
        std::uint64_t size, first, count;
        bool value;
    };
    // Growth must replay the single steps: 100 bits from an empty array pass sizes 1, 3, 7, 15,
    // 31, 63 and end at 127 with step 128.
    const Case cases[] = {{0, 0, 1, true},     {0, 0, 100, true},   {0, 5, 70, true},   {64, 3, 29, true},
                          {64, 32, 32, true},  {40, 7, 200, false}, {0, 300, 1000, true}, {96, 10, 0, true},
                          {1000, 1, 998, true}, {1000, 0, 1000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " bits, " << c.count << " from " << c.first);
        VelkBitArray run(c.size), single(c.size);
        // Every third bit is set beforehand, so runs of false have something to clear and damage
        // outside the run shows.
        for (std::uint64_t k = 0; k < c.size; k += 3) run.set(k, true), single.set(k, true);
        run.setRun(c.first, c.count, c.value);
        for (std::uint64_t k = c.first; k < c.first + c.count; ++k) single.set(k, c.value);
        EXPECT_EQ(run.size(), single.size());
        EXPECT_EQ(run.step(), single.step());
        EXPECT_EQ(run.words(), single.words());
    }
}

TEST(VelkBitArray, SetVectorBitGrowsAPlainVector)
{
    std::vector<bool> bits;
    setVectorBit(bits, 5, true);
    EXPECT_EQ(bits.size(), 6u);
    EXPECT_TRUE(bits[5]);
    setVectorBit(bits, 2, true);
    setVectorBit(bits, 5, false);
    EXPECT_EQ(bits.size(), 6u);
    EXPECT_TRUE(bits[2]);
    EXPECT_FALSE(bits[5]);
}
