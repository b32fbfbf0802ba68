/*
 * Checks the place of a pair of 16-bit coordinates on a Hilbert curve, and the sort that orders
 * points by such keys. The index is compared with a slow version that takes one bit at a time, and
 * then tested by its geometry, as cells that follow each other on the curve must touch. The sort
 * is compared with std::stable_sort, including the order of equal keys.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

#include "tin/VelkTinHilbertOrder.h"

namespace {

// The curve's definition, a bit of x and of y at a time, turning the cells still to come.
std::uint32_t hilbertIndexBitByBit(std::uint32_t x, std::uint32_t y)
{
    std::uint32_t d = 0;
    for (std::uint32_t s = 1u << 15; s > 0; s >>= 1) {
        const std::uint32_t rx = (x & s) ? 1 : 0, ry = (y & s) ? 1 : 0;
        // The quadrants come in the order lower left 0, upper left 1, upper right 2, lower right
        // 3, and each holds s * s cells. In the first step s * s is 2 to the power 30, so even
        // three quadrants fit in 32 bits.
        d += s * s * ((3 * rx) ^ ry);
        // In the two lower quadrants the curve runs with x and y swapped, and in the right one it
        // is also mirrored first.
        if (ry == 0) {
            if (rx == 1) {
                x = s - 1 - (x & (s - 1));
                y = s - 1 - (y & (s - 1));
            }
            std::swap(x, y);
        }
        // Drops the bit just used, so the next round sees coordinates within the quadrant.
        x &= s - 1;
        y &= s - 1;
    }
    return d;
}

TEST(HilbertOrder, IndexFollowsTheBitByBitDefinition)
{
    std::mt19937 rng(3);
    for (int k = 0; k < 200000; ++k) {
        const std::uint32_t x = rng() & 0xFFFF, y = rng() & 0xFFFF;
        ASSERT_EQ(VelkTinHilbertOrder::index(x, y), hilbertIndexBitByBit(x, y)) << x << ", " << y;
    }
    EXPECT_EQ(VelkTinHilbertOrder::index(0, 0), 0u);
    // The top two bits of an index name the quadrant, here the upper left one.
    EXPECT_EQ(VelkTinHilbertOrder::index(0, 65535) >> 30, 1u);
    EXPECT_EQ(VelkTinHilbertOrder::index(65535, 65535) >> 30, 2u);
    EXPECT_EQ(VelkTinHilbertOrder::index(65535, 0), 0xFFFFFFFFu);
}

TEST(HilbertOrder, CurveWalksEachAlignedBlockInUnitSteps)
{
    // A 256 by 256 block on a multiple of 256 is one stretch of the curve, taken a neighbour at a time.
    for (const auto& [x0, y0] : {std::pair<std::uint32_t, std::uint32_t>{0, 0}, {0x3700, 0xA100}, {0xFF00, 0x0100}}) {
        SCOPED_TRACE(testing::Message() << x0 << ", " << y0);
        std::vector<std::pair<std::uint32_t, std::uint32_t>> byIndex;
        for (std::uint32_t x = x0; x < x0 + 256; ++x)
            for (std::uint32_t y = y0; y < y0 + 256; ++y)
                byIndex.push_back({VelkTinHilbertOrder::index(x, y), x << 16 | y});
        std::sort(byIndex.begin(), byIndex.end());
        // The block has 256 * 256 = 65536 cells, so a span of 65535 between distinct indices
        // leaves no gap.
        ASSERT_EQ(byIndex.back().first - byIndex.front().first, 65535u);
        for (std::size_t k = 1; k < byIndex.size(); ++k) {
            // Converted to signed before subtracting, since a step to the left would wrap around
            // in unsigned arithmetic.
            const int dx = static_cast<int>(byIndex[k].second >> 16) - static_cast<int>(byIndex[k - 1].second >> 16);
            const int dy =
                static_cast<int>(byIndex[k].second & 0xFFFF) - static_cast<int>(byIndex[k - 1].second & 0xFFFF);
            ASSERT_EQ(std::abs(dx) + std::abs(dy), 1) << "step " << k;
        }
    }
}

// The mask decides how many keys coincide: 0 makes them all equal, and 0x70000007 leaves six bits,
// so 3000 points share at most 64 keys.
struct SortCase {
    const char* name;
    std::uint32_t count;
    std::uint32_t keyMask;
};

TEST(HilbertOrder, SortByKeyKeepsTheOrderOfEqualKeys)
{
    const SortCase cases[] = {
        {"no points", 0, 0xFFFFFFFF},
        {"one point", 1, 0xFFFFFFFF},
        {"distinct keys", 3000, 0xFFFFFFFF},
        {"one key", 500, 0},
        {"keys of one high byte", 3000, 0x00FF00FF},
        {"many ties", 3000, 0x70000007},
    };
    std::mt19937 rng(17);
    for (const SortCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<VelkTinHilbertOrder::KeyedPoint> keyed(c.count);
        // The point number is the starting position, so among equal keys it must still be rising
        // after the sort.
        for (std::uint32_t k = 0; k < c.count; ++k) keyed[k] = {static_cast<std::uint32_t>(rng()) & c.keyMask, k};
        auto expected = keyed;
        std::stable_sort(expected.begin(), expected.end(), [](auto& a, auto& b) { return a.key < b.key; });
        std::vector<VelkTinHilbertOrder::KeyedPoint> scratch;
        VelkTinHilbertOrder::sortByKey(keyed, scratch);
        ASSERT_EQ(keyed.size(), expected.size());
        for (std::uint32_t k = 0; k < c.count; ++k) {
            ASSERT_EQ(keyed[k].key, expected[k].key) << k;
            ASSERT_EQ(keyed[k].point, expected[k].point) << k;
        }
    }
}

} // namespace
