/*
 * Checks the readers that feed points and faces one at a time. A reader keeps a position: next
 * calls advance it, a drained reader stays at its end, and startOver rewinds it. The counts and
 * limits cover the whole input wherever the position stands. The last test covers what the
 * combined point and face reader answers when a subclass supplies just the required methods.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "VelkSurfaceReaders.h"

namespace {

// Coordinates k, 10k and 100k differ for every k above 0, so swapped axes or a wrong index show up
// in a comparison.
KoArray<KoGePoint3d> pointsUpTo(int count)
{
    KoArray<KoGePoint3d> points;
    for (int k = 0; k < count; ++k) points.append({double(k), 10.0 * k, 100.0 * k});
    return points;
}

// Drains a point reader; checks that atEnd always mirrors the result.
std::vector<KoGePoint3d> drain(VelkPointReader& reader)
{
    std::vector<KoGePoint3d> out;
    double x, y, z;
    bool atEnd = false;
    while (reader.nextPoint(x, y, z, &atEnd)) {
        EXPECT_FALSE(atEnd);
        out.push_back({x, y, z});
    }
    // The call that ends the loop must set the flag itself, also when the reader was drained
    // before and delivers nothing.
    EXPECT_TRUE(atEnd);
    return out;
}

} // namespace

TEST(PointReaders, DeliverTheirPointsOnceAndAgainAfterStartOver)
{
    VelkSinglePointReader single(1.0, 2.0, 3.0);
    KoArray<KoGePoint3d> array = pointsUpTo(3);
    VelkArrayPointReader fromArray(array);
    struct Case {
        const char* name;
        VelkPointReader& reader;
        std::vector<KoGePoint3d> want;
    } cases[] = {
        {"single point", single, {{1.0, 2.0, 3.0}}},
        {"array", fromArray, {{0, 0, 0}, {1, 10, 100}, {2, 20, 200}}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.reader.query());
        EXPECT_EQ(c.reader.numPoints(), std::int32_t(c.want.size()));
        EXPECT_EQ(drain(c.reader), c.want);
        // A drained reader yields nothing more until startOver.
        EXPECT_TRUE(drain(c.reader).empty());
        c.reader.startOver();
        EXPECT_EQ(drain(c.reader), c.want);
        double x, y, z;
        // The end flag is optional; the reader is drained here, so the call with null simply
        // returns false.
        EXPECT_FALSE(c.reader.nextPoint(x, y, z, nullptr));
    }
}

TEST(PointReaders, ArrayReaderSeesPointsAppendedAfterConstruction)
{
    KoArray<KoGePoint3d> array = pointsUpTo(1);
    VelkArrayPointReader reader(array);
    EXPECT_EQ(drain(reader).size(), 1u);
    array.append({5, 5, 5});
    EXPECT_EQ(reader.numPoints(), 2);
    // The reader refers to the caller's array and keeps its position: the count is 2, yet only the
    // new point is still due.
    EXPECT_EQ(drain(reader), (std::vector<KoGePoint3d>{{5, 5, 5}}));
}

TEST(FaceReaders, DeliverWholeFacesAndTheirLimits)
{
    // With no points the limits come out inverted, minimum above maximum.
    constexpr double kMax = std::numeric_limits<double>::max();
    // Seven points give 7 / 3 = 2 faces; the seventh, (6, 60, 600), is left over but sets the
    // maxima 6 and 60.
    const KoArray<KoGePoint3d> seven = pointsUpTo(7);
    const KoArray<KoGePoint3d> none;
    std::vector<KoArray<KoGePoint3d>> polygons(2);
    polygons[0].append({-1, 4, 0});
    polygons[0].append({3, -2, 0});
    polygons[1].append({0, 0, 0});
    const std::vector<KoArray<KoGePoint3d>> noPolygons;

    VelkMultiTriFaceReader triSeven(seven), triNone(none);
    VelkMultiPolyFaceReader polyTwo(polygons), polyNone(noPolygons);
    struct Case {
        const char* name;
        VelkFaceReader& reader;
        std::vector<int> faceLengths;
        double minX, minY, maxX, maxY;
    } cases[] = {
        // The trailing incomplete triple is no face but counts for the limits.
        {"7 points as triangles", triSeven, {3, 3}, 0, 0, 6, 60},
        {"no points", triNone, {}, kMax, kMax, -kMax, -kMax},
        {"two polygons", polyTwo, {2, 1}, -1, -2, 3, 4},
        {"no polygons", polyNone, {}, kMax, kMax, -kMax, -kMax},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.reader.numFaces(), c.faceLengths.size());
        for (int pass = 0; pass < 2; ++pass) {
            // Nine points are already in the array, so a reader that appended instead of replacing
            // would report 12 rather than 3.
            KoArray<KoGePoint3d> face = pointsUpTo(9);
            std::vector<int> lengths;
            while (c.reader.nextFace(face)) lengths.push_back(face.length());
            EXPECT_EQ(lengths, c.faceLengths);
            // Rewinding after the second pass too leaves the readers at their start for the checks
            // after the loop.
            c.reader.startOver();
        }
        double minX, minY, maxX, maxY;
        c.reader.getXYLimits(minX, minY, maxX, maxY);
        EXPECT_EQ(minX, c.minX);
        EXPECT_EQ(minY, c.minY);
        EXPECT_EQ(maxX, c.maxX);
        EXPECT_EQ(maxY, c.maxY);
    }
    KoArray<KoGePoint3d> face;
    ASSERT_TRUE(triSeven.nextFace(face));
    ASSERT_TRUE(triSeven.nextFace(face));
    // The second triangle takes points 3 to 5 of the array.
    EXPECT_EQ(face[0], seven[3]);
    EXPECT_EQ(face[2], seven[5]);
}

TEST(PointAndFaceReaders, DefaultsReportUnlockedEdgesAndNoIndexBounds)
{
    struct OneFace : VelkPointAndFaceReader {
        bool visibleAnswer = true;
        bool nextPoint(bool*) override { return false; }
        bool currentPoint(double&, double&, double&, std::uint32_t&) override { return false; }
        bool nextFace(std::uint32_t&) override { return false; }
        bool currentFaceVisible(std::uint32_t& index, bool& visible) override
        {
            index = 0;
            visible = true;
            return visibleAnswer;
        }
        bool currentFacePoints(std::uint32_t&, std::uint32_t&, std::uint32_t&) override { return false; }
        bool currentFaceNeighbors(std::uint32_t&, std::uint32_t&, std::uint32_t&) override { return false; }
        void startOverPoints() override {}
        void startOverFaces() override {}
        std::uint32_t numPoints() override { return 3; }
        std::uint32_t numFaces() override { return 1; }
    } reader;
    for (bool answer : {true, false}) {
        reader.visibleAnswer = answer;
        // The flags start as true, so the default must clear them even when the visibility query
        // it relies on answers false.
        bool e0 = true, e1 = true, e2 = true;
        EXPECT_EQ(reader.currentFaceLockedEdges(e0, e1, e2), answer);
        EXPECT_FALSE(e0 || e1 || e2);
    }
    // The bounds stay 0 although this reader reports three points and one face.
    EXPECT_EQ(reader.maxPointIndex(), 0u);
    EXPECT_EQ(reader.maxFaceIndex(), 0u);
}
