/*
 * Checks the array's growth rule and its behaviour at the edges of its index range. The capacity
 * tests append until storage has grown several times and compare each step with the rule
 * recomputed in expectGrowthRule. Others pass an array its own elements, whose storage changes
 * during the call, or indices out of range. A last group replays random operations on a
 * std::vector, which must agree after each step.
 */
#include "foundation/KoArray.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/geometry/KoGePoint3d.h"

namespace {

// Appends one element at a time and records the capacity after every growth.
template <typename T>
std::vector<std::int32_t> capacitiesWhileAppending(std::int32_t count)
{
    KoArray<T> array;
    std::vector<std::int32_t> seen;
    for (std::int32_t k = 0; k < count; ++k) {
        array.append(T{});
        if (seen.empty() || seen.back() != array.physicalLength()) seen.push_back(array.physicalLength());
    }
    return seen;
}

template <typename T>
void expectGrowthRule(const std::vector<std::int32_t>& capacities)
{
    // Doubling while the storage is under 1 MiB, then 1 MiB worth of elements at a time.
    const std::int32_t perMiB = 0x100000 / static_cast<std::int32_t>(sizeof(T));
    // The first append to an empty array takes the default grow length of 8. ASSERT leaves just
    // this helper when it fails, not the calling test.
    ASSERT_EQ(capacities.front(), 8);
    for (std::size_t k = 1; k < capacities.size(); ++k) {
        const std::int64_t previous = capacities[k - 1];
        // The capacity before the step decides, not the one after it: 32,768 points of 24 bytes
        // are under 1 MiB and still double to 65,536, although that is already 1.5 MiB. The
        // product is taken in 64 bits so that it cannot overflow.
        const std::int64_t want =
            previous * static_cast<std::int64_t>(sizeof(T)) < 0x100000 ? 2 * previous : previous + perMiB;
        EXPECT_EQ(capacities[k], want) << "growth step " << k;
    }
}

} // namespace

TEST(KoArray, CapacityDoublesUnderOneMebibyteThenGrowsByOneMebibyte)
{
    const auto points = capacitiesWhileAppending<KoGePoint3d>(200'000);
    expectGrowthRule<KoGePoint3d>(points);
    // 65,536 points take 1.5 MiB, so the next step adds 1,048,576 / 24 = 43,690 whole points.
    EXPECT_NE(std::find(points.begin(), points.end(), 65536 + 43690), points.end());

    const auto words = capacitiesWhileAppending<std::uint32_t>(1'200'000);
    expectGrowthRule<std::uint32_t>(words);
    // 262,144 words are exactly 1 MiB, which is no longer under the limit. Adding 0x40000 equals
    // doubling here; the two rules part at the next step, 786,432 against 1,048,576.
    EXPECT_NE(std::find(words.begin(), words.end(), 262144 + 0x40000), words.end());
}

TEST(KoArray, GrowthCases)
{
    struct Case {
        const char* name;
        std::int32_t fullLength;
        std::int32_t wantCapacity;
    };
    const Case cases[] = {
        {"empty array takes the grow length", 0, 8},
        {"1,000 points double", 1000, 2000},
        {"43,691 points (over 1 MiB) grow by 43,690", 43691, 43691 + 43690},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KoArray<KoGePoint3d> array;
        // Capacity and length are set equal so that the single append has to grow. 43,691 points
        // are the first count past 1 MiB: 43,690 take 1,048,560 bytes, 16 short of it.
        array.setCapacity(c.fullLength);
        array.setLength(c.fullLength);
        array.append(KoGePoint3d(1, 2, 3));
        EXPECT_EQ(array.physicalLength(), c.wantCapacity);
        EXPECT_EQ(array.length(), c.fullLength + 1);
        EXPECT_EQ(array.last(), KoGePoint3d(1, 2, 3));
    }
}

TEST(KoArray, AppendingItsOwnElementWhenFullKeepsTheValueBeforeGrowth)
{
    KoArray<KoGePoint3d> array;
    for (int k = 0; k < 8; ++k) array.append(KoGePoint3d(k, k, k));
    ASSERT_EQ(array.length(), array.physicalLength());
    // The argument lies in the storage that this append replaces, so its value has to be taken
    // before the old storage goes.
    array.append(array[3]);
    EXPECT_EQ(array.last(), KoGePoint3d(3, 3, 3));
    // There is room now, but the elements shift up by one. Read after the shift, slot 8 would hold
    // 7 instead of the 3 it held at the call.
    array.insertAt(0, array[8]);
    EXPECT_EQ(array.first(), KoGePoint3d(3, 3, 3));
}

TEST(KoArray, AppendingAnArrayToItselfDoublesIt)
{
    KoArray<std::uint32_t> array;
    for (std::uint32_t k = 0; k < 5; ++k) array.append(k);
    // 5 + 5 elements do not fit the capacity of 8, so the source is also the storage being
    // regrown, and its length must be taken before it changes.
    array.append(array);
    ASSERT_EQ(array.length(), 10);
    for (std::int32_t k = 0; k < 10; ++k) EXPECT_EQ(array[k], static_cast<std::uint32_t>(k % 5));
}

TEST(KoArray, EdgeRulesOfInsertRemoveAndLength)
{
    const auto tenElements = [] {
        KoArray<std::uint32_t> array;
        for (std::uint32_t k = 0; k < 10; ++k) array.append(k);
        return array;
    };
    auto array = tenElements();
    // Indices out of range are ignored, not clamped: with 10 elements an insert accepts 0 to 10
    // and a removal 0 to 9.
    array.insertAt(11, 99).insertAt(-1, 99).removeAt(10).removeAt(-1);
    EXPECT_EQ(array.length(), 10);
    array.insertAt(10, 99);
    EXPECT_EQ(array.last(), 99u);

    array = tenElements();
    // The end index is included, so 2 to 9 removes eight elements and leaves two.
    array.removeRange(2, 9);
    EXPECT_EQ(array.length(), 2);

    array = tenElements();
    array.removeRange(2, 4);
    ASSERT_EQ(array.length(), 7);
    for (std::int32_t k = 2; k < 7; ++k) EXPECT_EQ(array[k], static_cast<std::uint32_t>(k + 3));

    const std::int32_t capacity = array.physicalLength();
    // A negative length counts as zero, and the storage is kept for reuse.
    array.setLength(-5);
    EXPECT_EQ(array.length(), 0);
    EXPECT_EQ(array.physicalLength(), capacity);
}

TEST(KoArray, CopyTakesTheSourceGrowLengthAssignmentKeepsItsOwn)
{
    KoArray<std::uint32_t> source;
    for (std::uint32_t k = 0; k < 3; ++k) source.append(k);
    const KoArray<std::uint32_t> copy(source);
    EXPECT_EQ(copy.physicalLength(), 8);
    EXPECT_EQ(copy.growLength(), 8);
    EXPECT_EQ(copy[2], 2u);

    KoArray<std::uint32_t> target(0, 100);
    // Three elements need storage, and the target sizes it by its own grow length of 100, not by
    // the source's 8.
    target = source;
    EXPECT_EQ(target.growLength(), 100);
    EXPECT_EQ(target.physicalLength(), 100);
    EXPECT_EQ(target.length(), 3);
}

TEST(KoArray, AgreesWithAVectorModelOnRandomOperations)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 50; ++round) {
        KoArray<std::uint32_t> array;
        std::vector<std::uint32_t> model;
        for (int step = 0; step < 400; ++step) {
            const std::uint32_t value = rng();
            const auto length = static_cast<std::int32_t>(model.size());
            // Runs from -1 to size + 1, so both neighbours of the valid range come up and the
            // model has to skip them.
            const std::int32_t index = static_cast<std::int32_t>(rng() % (model.size() + 3)) - 1;
            switch (rng() % 5) {
            case 0:
            case 1:
                array.append(value);
                model.push_back(value);
                break;
            case 2:
                array.insertAt(index, value);
                if (index >= 0 && index <= length) model.insert(model.begin() + index, value);
                break;
            case 3:
                array.removeAt(index);
                if (index >= 0 && index < length) model.erase(model.begin() + index);
                break;
            case 4:
                if (length > 0) {
                    const std::int32_t start = static_cast<std::int32_t>(rng() % length);
                    // The end can pass the last index by up to two. removeRange is expected to
                    // stop at the last element, as the min() does for the model.
                    const std::int32_t end = start + static_cast<std::int32_t>(rng() % (length - start + 2));
                    array.removeRange(start, end);
                    model.erase(model.begin() + start, model.begin() + std::min(end + 1, length));
                }
                break;
            }
            ASSERT_EQ(array.length(), static_cast<std::int32_t>(model.size()));
            ASSERT_LE(array.length(), array.physicalLength());
        }
        EXPECT_TRUE(std::equal(model.begin(), model.end(), array.begin()));
    }
}

TEST(KoArray, GrowthBeyondTheIndexRangeThrowsTheAllocationFailure)
{
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    // For char the step is 0x100000 elements, so this request lands exactly on the largest index
    // and is still granted. Five below the maximum the same step would pass it, which has to throw
    // rather than wrap to a negative capacity.
    EXPECT_EQ(KoArray<char>::grownCapacity(kMax - 0x100000, kMax - 0x100000 + 1, 8), kMax);
    EXPECT_THROW(KoArray<char>::grownCapacity(kMax - 5, kMax - 4, 8), std::bad_alloc);
    EXPECT_THROW(KoArray<KoGePoint3d>::grownCapacity(2, 5, kMax), std::bad_alloc);
}
