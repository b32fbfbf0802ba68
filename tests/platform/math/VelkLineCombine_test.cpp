/*
 * Checks the joining of loose segments into polylines. Segments are fed in with go, and flush
 * hands each finished polyline to a callback, which here copies it into a Delivered record for the
 * test to inspect. The flush argument decides whether open polylines come out too or stay for a
 * later flush. The order in which segments arrive can matter, because an end joins the first
 * earlier end within the tolerance.
 */
#include "platform/math/VelkLineCombine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

struct Delivered {
    std::vector<std::vector<KoGePoint3d>> polylines;
    std::vector<bool> closed;
    // Number of polylines after which collect asks to stop; -1 is no possible size, so by default
    // it does not stop.
    int stopAt = -1;
};

// Callback for flush: data is the Delivered record that was registered with the function. The
// points are copied out, so the record does not depend on the array after the call. A return other
// than 0 ends the flush.
std::int32_t collect(KoArray<KoGePoint3d>& polyline, bool closed, void* data)
{
    auto* out = static_cast<Delivered*>(data);
    out->polylines.emplace_back(polyline.begin(), polyline.end());
    out->closed.push_back(closed);
    return static_cast<int>(out->polylines.size()) == out->stopAt ? 1 : 0;
}

// The polyline read either way round (and, when closed, from any start) equals want.
bool samePolyline(std::vector<KoGePoint3d> got, const std::vector<KoGePoint3d>& want, bool closed)
{
    if (got.size() != want.size()) return false;
    for (int pass = 0; pass < 2; ++pass) {
        if (!closed) {
            if (got == want) return true;
        } else {
            // The closing repeat is taken off before rotating, or it would travel into the middle.
            // A B C A becomes A B C, then B C A, and gets its new first point appended: B C A B.
            // The last of the rotations restores the starting order.
            std::vector<KoGePoint3d> ring(got.begin(), got.end() - 1);
            for (std::size_t shift = 0; shift < ring.size(); ++shift) {
                std::rotate(ring.begin(), ring.begin() + 1, ring.end());
                std::vector<KoGePoint3d> candidate = ring;
                candidate.push_back(ring.front());
                if (candidate == want) return true;
            }
        }
        std::reverse(got.begin(), got.end());
    }
    return false;
}

} // namespace

TEST(VelkLineCombine, ReassemblesShuffledReversedSegmentsOfKnownPolylines)
{
    std::mt19937 rng(17);
    for (int round = 0; round < 20; ++round) {
        // Disjoint polylines: open ones on rows y = 10 k, closed squares further up.
        std::vector<std::vector<KoGePoint3d>> known;
        std::vector<bool> knownClosed;
        for (int k = 0; k < 5; ++k) {
            std::vector<KoGePoint3d> line;
            // Zigzag rows 10 apart, and squares 100 apart well above them, keep ends of different
            // polylines from meeting, so there is just one right way to join the segments.
            for (int i = 0; i < 3 + k; ++i) line.push_back({1e6 + i, 1e6 + 10.0 * k + (i % 2), 50.0 + k});
            known.push_back(line);
            knownClosed.push_back(false);
            const double x0 = 1e6 + 100.0 * k, y0 = 1e6 + 500.0;
            known.push_back({{x0, y0, 7}, {x0 + 5, y0, 7}, {x0 + 5, y0 + 5, 7}, {x0, y0 + 5, 7}, {x0, y0, 7}});
            knownClosed.push_back(true);
        }
        std::vector<std::pair<KoGePoint3d, KoGePoint3d>> segments;
        for (const auto& line : known)
            for (std::size_t i = 0; i + 1 < line.size(); ++i) {
                auto seg = std::make_pair(line[i], line[i + 1]);
                // Random reversal means that the direction of a segment says nothing about its
                // place in the polyline.
                if (rng() % 2) std::swap(seg.first, seg.second);
                segments.push_back(seg);
            }
        std::shuffle(segments.begin(), segments.end(), rng);
        Delivered out;
        VelkLineCombine combine(&collect, &out, 47);
        for (const auto& [a, b] : segments) combine.go(a, b);
        combine.go(segments[0].second, segments[0].first); // a duplicate, dropped
        combine.go(segments[1].first, segments[1].first);  // zero length, dropped
        ASSERT_EQ(combine.flush(true), 0);
        ASSERT_EQ(out.polylines.size(), known.size());
        for (std::size_t k = 0; k < known.size(); ++k) {
            // Exactly one match for each known polyline, together with the equal totals, rules out
            // missing, split and doubled results.
            int matches = 0;
            for (std::size_t j = 0; j < out.polylines.size(); ++j)
                if (out.closed[j] == knownClosed[k] && samePolyline(out.polylines[j], known[k], knownClosed[k]))
                    ++matches;
            EXPECT_EQ(matches, 1) << "polyline " << k << " round " << round;
        }
    }
}

TEST(VelkLineCombine, OptionsFlushModesAndStopping)
{
    const KoGePoint3d a(0, 0, 0), b(1, 0, 0), c(1, 1, 0), d(5, 5, 0), e(6, 5, 0);
    {
        Delivered out;
        VelkLineCombine combine(nullptr, nullptr, 0);
        combine.setCallbackFunction(&collect);
        combine.setCallbackData(&out);
        combine.setAllowDuplicateSegments(true);
        combine.go(a, b);
        combine.go(b, a); // allowed: closes a two-segment loop
        combine.go(d, e);
        EXPECT_EQ(combine.flush(false), 0); // only the loop
        ASSERT_EQ(out.polylines.size(), 1u);
        EXPECT_TRUE(out.closed[0]);
        // The loop is a, b, a: a closed polyline repeats its first point.
        EXPECT_EQ(out.polylines[0].size(), 3u);
        EXPECT_EQ(combine.flush(true), 0); // the kept open segment
        ASSERT_EQ(out.polylines.size(), 2u);
        EXPECT_FALSE(out.closed[1]);
    }
    {
        Delivered out;
        VelkLineCombine combine(&collect, &out, 8);
        // The open path a, b, c is delivered as closed, with a added at the end.
        combine.setCloseOpenPolylines(true);
        combine.go(a, b);
        combine.go(b, c);
        EXPECT_EQ(combine.flush(true), 0);
        ASSERT_EQ(out.polylines.size(), 1u);
        EXPECT_TRUE(out.closed[0]);
        EXPECT_EQ(out.polylines[0].front(), out.polylines[0].back());
    }
    {
        Delivered out;
        out.stopAt = 1;
        VelkLineCombine combine(&collect, &out, 8);
        combine.go(a, b);
        combine.go(d, e);
        // The callback stops after the first polyline and flush reports this by a result other
        // than 0. The second polyline is discarded, not kept: the next flush finds nothing.
        EXPECT_NE(combine.flush(true), 0);
        EXPECT_EQ(out.polylines.size(), 1u);
        EXPECT_EQ(combine.flush(true), 0); // nothing left
        EXPECT_EQ(out.polylines.size(), 1u);
    }
}

TEST(VelkLineCombine, EndsWithinTheToleranceJoin)
{
    Delivered out;
    VelkLineCombine combine(&collect, &out, 8);
    combine.go({0, 0, 0}, {1, 0, 0});
    // The gap of 5e-11 is within the tolerance of 1e-10, so this continues the first segment.
    combine.go({1 + 5e-11, 0, 0}, {2, 0, 0});
    combine.go({2, 0, 0}, {3, 1e-6, 0}); // 1e-6 apart from the next: a separate end
    combine.go({3, 0, 0}, {4, 0, 0});
    EXPECT_EQ(combine.flush(true), 0);
    ASSERT_EQ(out.polylines.size(), 2u);
    // The first three segments form one polyline of 4 points and the last stays alone with 2.
    EXPECT_EQ(out.polylines[0].size() + out.polylines[1].size(), 6u);
}

TEST(VelkLineCombine, AnEndNearTwoEndsJoinsTheOneSeenFirst)
{
    // Ends at x = 0 and x = 1.5e-10 are apart (beyond the 1e-10 tolerance); one at 0.8e-10 is within
    // it of both and joins the first.
    Delivered out;
    VelkLineCombine combine(&collect, &out, 8);
    // The order of these calls decides the result. Nearness does not carry over: fed first, the
    // end at 0.8e-10 would be within reach of both others, at 0.8e-10 and 0.7e-10.
    combine.go({0, 0, 0}, {0, 5, 0});
    combine.go({1.5e-10, 0, 0}, {3, -5, 0});
    combine.go({0.8e-10, 0, 0}, {-4, 0, 0});
    EXPECT_EQ(combine.flush(true), 0);
    ASSERT_EQ(out.polylines.size(), 2u);
    const auto joined = out.polylines[0].size() == 3 ? out.polylines[0] : out.polylines[1];
    ASSERT_EQ(joined.size(), 3u);
    // The joint takes the position of the end seen first.
    EXPECT_EQ(joined[1], KoGePoint3d(0, 0, 0));
}
