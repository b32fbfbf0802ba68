/*
 * Checks that two readers narrow a stream of points or breaklines to the part within a square
 * clip. Each test wraps an in-memory source, drains the reader until its next call returns false,
 * then rewinds with startOver to show that the stream can be read again. The breakline test also
 * calls the static cutting function directly, for a single vertex and for a clip without vertices.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/math/VelkClip.h"
#include "platform/math/VelkClippedBreaklineReader.h"
#include "platform/math/VelkClippedPointReader.h"
#include "support/VelkBreaklineFixtures.h"
#include "support/VelkGeometryOracles.h"

namespace {

// 10 x 10 square; the data clip counts its border as inside.
const auto kSquare = velktest::makePolygon({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});

using velktest::ListBreaklines;

} // namespace

TEST(VelkClippedPointReader, PassesInsideBorderAndNonFinitePoints)
{
    KoArray<KoGePoint3d> points;
    // The z values are tags that tell which points came through. Tags 2 and 5 lie outside and are
    // dropped; tag 4 has a NaN x and is still delivered.
    for (const auto& p : {KoGePoint3d{5, 5, 1}, {15, 5, 2}, {10, 5, 3}, {NAN, 5, 4}, {-1, -1, 5}, {1, 9, 6}})
        points.append(p);
    VelkArrayPointReader source(points);
    const VelkClip clip(kSquare, true);
    VelkClippedPointReader reader(source, clip);
    // The count is that of the source, 6, although 4 points get through, so it is only an upper
    // bound.
    EXPECT_EQ(reader.numPoints(), 6);
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<double> zs;
        double x, y, z;
        bool atEnd = true;
        while (reader.nextPoint(x, y, z, &atEnd)) {
            EXPECT_FALSE(atEnd);
            zs.push_back(z);
        }
        EXPECT_TRUE(atEnd);
        EXPECT_EQ(zs, (std::vector<double>{1, 3, 4, 6}));
        reader.startOver();
    }
}

TEST(VelkClippedBreaklineReader, DeliversTheInsidePiecesOfEachBreakline)
{
    const VelkClip clip(kSquare, true);
    // In, out and back in: two pieces; wholly outside: none; along the border: kept whole.
    ListBreaklines source({{{2, 5, 0}, {14, 5, 12}, {14, 8, 12}, {8, 8, 6}},
                           {{20, 20, 0}, {30, 20, 0}},
                           {{0, 0, 1}, {10, 0, 1}, {10, 10, 1}}});
    VelkClippedBreaklineReader reader(source, clip);
    std::vector<std::vector<KoGePoint3d>> got;
    KoArray<KoGePoint3d> line;
    while (reader.nextBreakline(line)) got.emplace_back(line.begin(), line.end());
    ASSERT_EQ(got.size(), 3u);
    ASSERT_EQ(got[0].size(), 2u);
    // z rises from 0 to 12 over x = 2 to 14, so the cut at x = 10 gets 12 * 8 / 12 = 8.
    EXPECT_TRUE(got[0][1].isEqualTo({10, 5, 8})); // z interpolated along the segment
    ASSERT_EQ(got[1].size(), 2u);
    EXPECT_TRUE(got[1][0].isEqualTo({10, 8, 8}));
    EXPECT_EQ(got[1][1], KoGePoint3d(8, 8, 6));
    EXPECT_EQ(got[2].size(), 3u);
    reader.startOver();
    EXPECT_TRUE(reader.nextBreakline(line));

    std::vector<KoArray<KoGePoint3d>> pieces;
    EXPECT_TRUE(
        VelkClippedBreaklineReader::getClippedSegmentsInPolygon(clip, velktest::makePolygon({{3, 3, 0}}), pieces));
    EXPECT_EQ(pieces.size(), 1u);
    // A clip without vertices yields nothing, and the piece left by the call before is cleared.
    EXPECT_FALSE(VelkClippedBreaklineReader::getClippedSegmentsInPolygon(
        VelkClip(velktest::makePolygon({}), true), velktest::makePolygon({{3, 3, 0}, {4, 4, 0}}), pieces));
    EXPECT_TRUE(pieces.empty());
}
