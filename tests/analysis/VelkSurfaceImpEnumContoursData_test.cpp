/*
 * Checks the list of contour levels that a trace works from, without any surface: how it is built
 * from a request and an elevation range, how the first level for a triangle is looked up, and how
 * segments are counted and then stored. Further tests cover the rounded elevation spans of
 * triangles and the marks that tell each task which triangles concern it. Lookups and marks are
 * held against plain loops over the list. Records come either from buildEnumContoursData or, where
 * a test needs an uneven or empty list, directly from recordWith.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "VelkSurfaceTolerances.h"
#include "analysis/VelkSurfaceContoursParams.h"
#include "analysis/VelkSurfaceImpEnumContoursData.h"

namespace {

// Without a specific list the request carries a count of zero and a null pointer, leaving the
// regular levels alone.
VelkSurfaceContoursParams request(double base, double interval, std::vector<double>* specific = nullptr)
{
    return VelkSurfaceContoursParams(nullptr, base, interval, 4, 0, 0.0, 0.0,
                                     specific ? static_cast<std::uint32_t>(specific->size()) : 0,
                                     specific ? specific->data() : nullptr, {}, nullptr, nullptr, {}, nullptr, nullptr);
}

// Keeps the order of the list, so comparing the result also checks that the levels ascend.
std::vector<double> elevationsOf(const VelkSurfaceImpEnumContoursData& data)
{
    std::vector<double> out;
    for (const VelkSurfaceContourLevel& level : data.levels) out.push_back(level.elevation);
    return out;
}

// Bypasses the builder and its checks; the tests pass the elevations in ascending order.
VelkSurfaceImpEnumContoursData recordWith(const std::vector<double>& elevations, double interval)
{
    VelkSurfaceImpEnumContoursData data;
    data.interval = interval;
    for (const double e : elevations) data.levels.emplace_back().elevation = e;
    return data;
}

TEST(ContourLevels, RegularLevelsCoverTheRangeFromTheFirstLevelAtOrAboveItsLowEnd)
{
    struct Case {
        const char* name;
        double base, interval, zMin, zMax;
        std::vector<double> want;
    };
    // The wanted counts fit the range divided by the interval, rounded, plus two, so the lists run
    // past the high end: 9.4 gives 9 + 2 = 11 levels, 2.5 gives 3 + 2 = 5 and 2.2 gives 2 + 2 = 4.
    // A low end that is itself a level starts the list.
    const Case kCases[] = {
        {"0.3 to 9.7 by 1", 0.0, 1.0, 0.3, 9.7, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"low end on a level", 0.0, 1.0, 2.0, 4.0, {2, 3, 4, 5}},
        {"base off the grid", 0.25, 2.0, 1.0, 6.0, {2.25, 4.25, 6.25, 8.25, 10.25}},
        {"below zero", 0.0, 5.0, -12.0, -1.0, {-10, -5, 0, 5}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto data = buildEnumContoursData(request(c.base, c.interval), c.zMin, c.zMax);
        ASSERT_TRUE(data);
        EXPECT_EQ(elevationsOf(*data), c.want);
        // A new record has counted nothing and has begun no pass.
        for (const VelkSurfaceContourLevel& level : data->levels) EXPECT_EQ(level.segmentCount, 0);
        EXPECT_EQ(data->phase, 0u);
        EXPECT_EQ(data->visited, nullptr);
        EXPECT_FALSE(data->clamp || data->flatTraced || data->progress);
    }
}

TEST(ContourLevels, SpecificElevationsJoinTheListUnlessTheyRepeatALevel)
{
    // The values are unsorted and 2.5 occurs twice, yet the result ascends and holds it once. The
    // regular part starts at 2, the first level above 1.2, and its 2.6 intervals round to 3, plus
    // two: the five levels 2 to 6.
    std::vector<double> specific = {3.00000000001, 2.5, -40.0, 99.0, std::nan(""), INFINITY, 2.5};
    const auto data = buildEnumContoursData(request(0.0, 1.0, &specific), 1.2, 3.8);
    ASSERT_TRUE(data);
    // 3.00000000001 lies within the contour-elevation tolerance of 3 and adds nothing; the
    // non-finite ones are ignored; those outside the range stay as levels.
    EXPECT_EQ(elevationsOf(*data), (std::vector<double>{-40.0, 2.0, 2.5, 3.0, 4.0, 5.0, 6.0, 99.0}));
}

TEST(ContourLevels, RequestsThatMakeNoLevelsGiveNoRecord)
{
    struct Case {
        const char* name;
        double base, interval, zMin, zMax;
    };
    // The count and the builder have to agree: zero levels goes with no record. The tiny interval
    // yields about 1e301 intervals, a finite number that no integer count can hold.
    const Case kCases[] = {
        {"2,000,001 intervals", 0.0, 1.0, 0.0, 2000001.0},
        {"NaN interval", 0.0, std::nan(""), 0.0, 10.0},
        {"infinite interval", 0.0, INFINITY, 0.0, 10.0},
        {"tiny interval", 0.0, 1e-300, 0.0, 10.0},
        {"negative interval", 0.0, -1.0, 0.0, 10.0},
        {"infinite base", INFINITY, 1.0, 0.0, 10.0},
        {"NaN base", std::nan(""), 1.0, 0.0, 10.0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(countRegularContourLevels(request(c.base, c.interval), c.zMin, c.zMax), 0u);
        EXPECT_FALSE(buildEnumContoursData(request(c.base, c.interval), c.zMin, c.zMax));
    }
    // The limit itself: 999,998 intervals round to 1,000,000 levels, one more interval is too many.
    EXPECT_EQ(countRegularContourLevels(request(0.0, 1.0), 0.0, 999998.0), 1000000u);
    EXPECT_EQ(countRegularContourLevels(request(0.0, 1.0), 0.0, 999999.0), 0u);
}

TEST(ContourLevels, FirstLevelInASpanMatchesAScanOfTheList)
{
    // Uneven lists (regular levels plus specific ones, one far below the data) against a linear scan.
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> u(-5.0, 25.0);
    for (int trial = 0; trial < 200; ++trial) {
        // The level at -1e9 makes the list very uneven: an index worked out from the first
        // elevation and the interval alone would be off by billions.
        std::vector<double> specific = {u(gen), u(gen), -1e9};
        const auto data = buildEnumContoursData(request(0.0, 0.01 * (1 + trial % 7), &specific), 0.0, 20.0);
        ASSERT_TRUE(data);
        for (int k = 0; k < 50; ++k) {
            // The low end runs from -5 to 25 while the regular levels start at 0 and stop shortly
            // after 20, so lookups fall before, inside and beyond them.
            const double zLow = u(gen), zHigh = zLow + 1.0;
            double high = 0.0, elevation = 0.0;
            unsigned index = 0;
            ASSERT_TRUE(findFirstContourLevel(*data, zLow, zHigh, &high, &elevation, &index));
            // The first level not below zLow, one equal to it included. When all lie below, the
            // index is the list's size and the elevation DBL_MAX.
            unsigned want = 0;
            while (want < data->levels.size() && data->levels[want].elevation < zLow) ++want;
            ASSERT_EQ(index, want) << "zLow " << zLow;
            EXPECT_EQ(elevation, want < data->levels.size() ? data->levels[want].elevation : DBL_MAX);
            EXPECT_EQ(high, zHigh);
        }
    }
}

TEST(ContourLevels, FirstLevelCases)
{
    auto uneven = recordWith({1.0, 1.5, 2.0, 3.0}, 1.0);
    double high = 0.0, elevation = 0.0;
    unsigned index = 0;
    // The level found, 3, lies above the high end of 2.9: the lookup does not test that end, so
    // its caller has to compare the elevation with the returned high value.
    ASSERT_TRUE(findFirstContourLevel(uneven, 2.2, 2.9, &high, &elevation, &index));
    EXPECT_EQ(index, 3u);
    EXPECT_EQ(elevation, 3.0);
    // Running past the last level is still a success, told by the index and DBL_MAX; only the
    // empty list below returns false.
    ASSERT_TRUE(findFirstContourLevel(uneven, 3.5, 4.0, &high, &elevation, &index));
    EXPECT_EQ(index, 4u);
    EXPECT_EQ(elevation, DBL_MAX);

    // Clamped to the span [1.5, 2]: the low end rises to the span and the high end falls to it.
    uneven.clamp = true;
    uneven.spanLow = 1.5;
    uneven.spanHigh = 2.0;
    ASSERT_TRUE(findFirstContourLevel(uneven, 0.0, 2.7, &high, &elevation, &index));
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(high, 2.0);

    auto empty = recordWith({}, 1.0);
    EXPECT_FALSE(findFirstContourLevel(empty, 0.0, 1.0, &high, &elevation, &index));
}

TEST(ContourLevels, ElevationSpanSegmentsAndEstimate)
{
    auto data = recordWith({1.0, 2.0, 3.0, 4.0}, 1.0);
    EXPECT_EQ(getContourLevelElevation(data.levels, -1), DBL_MAX);
    EXPECT_EQ(getContourLevelElevation(data.levels, 4), DBL_MAX);
    EXPECT_EQ(getContourLevelElevation(data.levels, 2), 3.0);
    double first = 0.0, last = 0.0;
    // The span reaches from the first to the last level with counted segments, so there is none
    // before the counting pass.
    EXPECT_FALSE(getContourLevelSpan(data.levels, &first, &last));

    data.phase = VelkSurfaceImpEnumContoursData::kCountingPhase;
    // Counting raises segmentCount and stores nothing. Levels 1 and 3 get segments and level 2
    // none, yet the span runs across it from 1 to 3.
    for (int k = 0; k < 3; ++k) addContourSegment(data, 2, {0, 0, 3}, {1, 0, 3});
    addContourSegment(data, 0, {0, 0, 1}, {1, 0, 1});
    EXPECT_EQ(data.levels[2].segmentCount, 3);
    EXPECT_TRUE(data.levels[2].segments.empty());
    ASSERT_TRUE(getContourLevelSpan(data.levels, &first, &last));
    EXPECT_EQ(first, 1.0);
    EXPECT_EQ(last, 3.0);
    // Four levels and 3 + 1 counted segments give 2 x (160 + 192) = 704.
    EXPECT_EQ(estimateContourMemory(data.levels), 2u * (40u * 4u + 48u * 4u));

    // Belongs between the passes: it takes the capacity from the counts, so storing that many
    // segments needs no reallocation.
    reserveContourSegments(data.levels);
    EXPECT_EQ(data.levels[2].segments.capacity(), 3u);
    data.phase = VelkSurfaceImpEnumContoursData::kStoringPhase;
    // Storing appends the segment but leaves the count at 3, so the stored number can still be
    // checked against the counted one.
    addContourSegment(data, 2, {0, 0, 3}, {1, 0, 3});
    EXPECT_EQ(data.levels[2].segments.size(), 1u);
    EXPECT_EQ(data.levels[2].segmentCount, 3);
}

TEST(ContourLevels, TriangleSpansHoldTheirElevationsAndAFewFloatStepsMore)
{
    // Values with no float of their own, floats themselves, the guard's ends and values near zero.
    std::vector<double> values{0.1, -0.1, 1.0 / 3.0, 0.5, -2.0, 99999.99, 100000.0, -100000.0, 0.0, 1e-30, -1e-42};
    std::mt19937 random(7);
    std::uniform_real_distribution<double> anywhere(-100000.0, 100000.0);
    for (int k = 0; k < 1000; ++k) values.push_back(anywhere(random));
    for (const double z : values) {
        // A span of no extent is the hardest case for rounding: the float nearest to 0.1 is about
        // 0.1000000015, which as a low end would already exclude 0.1.
        const VelkTriangleElevationSpan span = makeTriangleElevationSpan(z, z);
        EXPECT_FALSE(span.isEmpty()) << z;
        EXPECT_LE(span.low, z);
        EXPECT_GE(span.high, z);
        // Wider by at most a few float steps: the pass over the spans stays selective.
        const double few = std::fabs(z) * 0x1p-21 + 0x1p-147;
        // The relative part of the allowance amounts to 4 to 8 float steps; the constant, four
        // times the smallest float, takes over near zero, where the relative part vanishes.
        EXPECT_GE(span.low, z - few) << z;
        EXPECT_LE(span.high, z + few) << z;
    }
    EXPECT_TRUE(kNoElevationSpan.isEmpty());
}

TEST(ContourLevels, TriangleMarksHoldEveryTaskWithALevelInTheSpan)
{
    std::mt19937 random(11);
    // Regular lists by repeated addition, uneven ones with specific elevations (one far off), a
    // single level and none.
    std::vector<std::vector<double>> lists;
    for (const int count : {1, 7, 100, 5000}) {
        std::vector<double> levels;
        double z = 12.3;
        for (int k = 0; k < count; ++k, z += 0.25) levels.push_back(z);
        lists.push_back(levels);
        // 13.01 and 13.02 both fall between the regular levels 12.8 and 13.05, so one interval
        // holds several levels.
        levels.insert(levels.end(), {-1e9, 13.01, 13.02, 40.0});
        std::sort(levels.begin(), levels.end());
        lists.push_back(levels);
    }
    lists.push_back({});
    std::uniform_real_distribution<double> where(0.0, 1.0), extent(0.0, 0.6);
    for (const std::vector<double>& list : lists) {
        const auto data = recordWith(list, 0.25);
        const VelkContourLevelSieve sieve(data.levels);
        // Cutting the low end at zero keeps the level at -1e9 from stretching the range, which
        // would leave hardly any random span near the other levels.
        const double from = list.empty() ? 0.0 : std::max(list.front(), 0.0) - 1.0;
        const double to = list.empty() ? 1.0 : list.back() + 1.0;
        // Spans on a level exactly, anywhere, and one empty.
        constexpr std::uint32_t kSpans = 4000;
        VelkTriangleElevationSpans spans;
        spans.allocate(kSpans + 1);
        for (std::uint32_t k = 0; k < kSpans; ++k) {
            // Every fourth span starts exactly on a level, walking through the list: k = 8 takes
            // list[2] where the list is that long.
            const double low = k % 4 == 0 && !list.empty() ? list[k / 4 % list.size()] : from + (to - from) * where(random);
            spans.data()[k] = makeTriangleElevationSpan(low, low + extent(random));
        }
        spans.data()[kSpans] = kNoElevationSpan;
        for (const std::uint32_t tasks : {1u, 3u, 4u, 10u}) {
            SCOPED_TRACE(std::to_string(list.size()) + " levels, " + std::to_string(tasks) + " tasks");
            // Filled with ones to show that marking overwrites an entry instead of adding bits to
            // it.
            std::vector<std::uint16_t> marks(spans.size(), 0xFFFF);
            // In two parts, as the driver's threads mark them.
            markContourTasks(sieve, spans, tasks, 0, kSpans / 2, marks);
            markContourTasks(sieve, spans, tasks, kSpans / 2, spans.size(), marks);
            int extra = 0;
            for (std::uint32_t k = 0; k < kSpans; ++k) {
                const VelkTriangleElevationSpan& span = spans[k];
                std::uint32_t want = 0;
                // Levels are dealt to the tasks in turn: with 3 tasks, level 4 belongs to task 1
                // and sets bit 1.
                for (std::size_t level = 0; level < list.size(); ++level)
                    if (span.low <= list[level] && list[level] <= span.high) want |= 1u << (level % tasks);
                // Extra bits cost only needless work and are allowed, but a missing one would make
                // a task pass over a triangle that crosses its level.
                ASSERT_EQ(marks[k] & want, want) << "[" << span.low << ", " << span.high << "]";
                EXPECT_EQ(marks[k] >> tasks, 0);
                extra += marks[k] != want;
            }
            EXPECT_EQ(marks[kSpans], 0);
            // Selective on a regular list: few marks hold a task without a level in the span.
            if (list.size() == 100) {
                // The size of 100 picks out one regular list; at most 199 of its 4000 spans may
                // carry a needless mark.
                EXPECT_LT(extra, static_cast<int>(kSpans / 20));
            }
        }
    }
}

TEST(ContourLevels, InsertionKeepsTheLevelAlreadyPresent)
{
    std::set<double> levels{5.0};
    // Both values lie within the tolerance of 5, one on each side, and the older value stays;
    // 2e-10 is far enough away to count as a new level.
    insertContourLevel(levels, 5.0 + 5e-11);
    insertContourLevel(levels, 5.0 - 5e-11);
    EXPECT_EQ(levels, (std::set<double>{5.0}));
    insertContourLevel(levels, 5.0 + 2e-10);
    EXPECT_EQ(levels.size(), 2u);
    // A negative tolerance makes no value near another: only exact repeats are merged by the set.
    VelkSurfaceTolerances::setContourElevation(-1.0);
    insertContourLevel(levels, 5.0 + 5e-11);
    EXPECT_EQ(levels.size(), 3u);
}

} // namespace
