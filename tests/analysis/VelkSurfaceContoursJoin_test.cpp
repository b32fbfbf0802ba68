/*
 * Checks the joining and the filtering of contour lines on hand-made input, without tracing a
 * triangulation. Joining takes segments grouped by level, clips them to the polygons of the
 * request, links the pieces into polylines and hands these to the inside or outside callback.
 * Filtering judges one finished polyline: it may drop it for its area, and otherwise reports it
 * with its flags. Sinks collect what arrives, so the tests look at delivered polylines and return
 * values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "VelkSurfaceTolerances.h"
#include "analysis/VelkSurfaceContoursJoin.h"
#include "analysis/VelkSurfaceContoursParams.h"
#include "support/VelkContourFixtures.h"
#include "support/VelkFakeSurface.h"
#include "support/VelkGeometryOracles.h"

namespace {

// Sets only what the major test needs; the other fields keep their defaults until a test fills
// them in.
VelkContourFilterContext majorContext(double base, double interval, std::uint32_t minors)
{
    VelkContourFilterContext context;
    context.base = base;
    context.interval = interval;
    context.minorsPerMajor = minors;
    return context;
}

TEST(ContourFilter, MajorContoursLieOnEveryMinorsPlusOneIntervalsFromTheBase)
{
    struct Case {
        const char* name;
        double base, z;
        bool major;
    };
    // With interval 1 and 4 minors a major level comes every 5 from the base. The tolerance holds
    // on both sides of it: 9.99997 falls 3e-5 short of 10, and 94.99997 is 5.00003 away from base
    // 100, 3e-5 past 5. Level 96 is 4 away and stays minor.
    const Case kCases[] = {
        {"on a major level", 0.0, 10.0, true},
        {"just below one", 0.0, 9.99997, true},
        {"a negative major level", 0.0, -5.0, true},
        {"between", 0.0, 10.2, false},
        // The offset follows the side of the base, not the sign of z.
        {"95 below base 100", 100.0, 95.0, true},
        {"90 below base 100", 100.0, 90.0, true},
        {"just below 95", 100.0, 94.99997, true},
        {"105 above base 100", 100.0, 105.0, true},
        {"96 below base 100", 100.0, 96.0, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isMajorContour(majorContext(c.base, 1.0, 4), c.z), c.major);
    }
    // With a tighter tolerance an exact multiple no longer counts (its remainder is the offset) but a
    // value 4.5e-5 below it does.
    VelkSurfaceTolerances::setContourIsMajorContour(1e-5);
    EXPECT_FALSE(isMajorContour(majorContext(0.0, 1.0, 4), 10.0));
    EXPECT_TRUE(isMajorContour(majorContext(0.0, 1.0, 4), 10.0 - 4.5e-5));
}

// A fake surface answering one elevation everywhere.
class LevelGroundImp : public VelkFakeSurfaceImp {
public:
    explicit LevelGroundImp(double z) : m_z(z) {}
    VelkSurfaceStatus::Status findElevationAtXY(double, double, double& z) override
    {
        z = m_z;
        return VelkSurfaceStatus::kOk;
    }

private:
    double m_z;
};

// The first corner is repeated at the end to close the ring. The area is the side squared, so side
// 2 gives exactly the 4.0 that the first filter case sets as its minimum.
KoArray<KoGePoint3d> squareRing(double side, double z)
{
    return velktest::makePolygon({{0, 0, z}, {side, 0, z}, {side, side, z}, {0, side, z}, {0, 0, z}});
}

TEST(ContourFilter, AreaDepressionAndSpecificFlags)
{
    struct Case {
        const char* name;
        double ground;
        std::uint32_t options;
        bool closed;
        double minimumArea;
        bool reported, depression;
    };
    // A closed ring must be larger than the minimum: 4.0 against 4.0 drops it, 3.99 keeps it. The
    // tolerance of the depression test lies between 1e-9 and 1e-7.
    const Case kCases[] = {
        {"area equal to the minimum is dropped", 0.0, VelkSurface::kContourAreaFilter, true, 4.0, false, false},
        {"area above the minimum stays", 0.0, VelkSurface::kContourAreaFilter, true, 3.99, true, false},
        {"open polylines are never dropped", 0.0, VelkSurface::kContourAreaFilter, false, 4.0, true, false},
        {"ground 1e-9 below is no depression", 12.0 - 1e-9, VelkSurface::kContourDepressionTest, true, 0, true,
         false},
        {"ground 1e-7 below is a depression", 12.0 - 1e-7, VelkSurface::kContourDepressionTest, true, 0, true, true},
        {"open polylines are never depressions", 0.0, VelkSurface::kContourDepressionTest, false, 0, true, false},
        {"without the option no test", 0.0, 0, true, 0, true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        LevelGroundImp ground(c.ground);
        VelkContourFilterContext context = majorContext(0.0, 1.0, 4);
        context.surface = &ground;
        context.options = c.options;
        context.minimumArea = c.minimumArea;
        context.specificElevations = {12.0};
        VelkContourSink sink;
        // z is 12.0000000000001: within the contour-elevation tolerance of the specific 12.
        const KoArray<KoGePoint3d> ring = squareRing(2.0, 12.0000000000001);
        // The result is 0 for a dropped ring too, so dropping one does not look like a request to
        // stop.
        EXPECT_EQ(filterContour(ring, c.closed, context, VelkContourSink::collect, &sink), 0);
        ASSERT_EQ(sink.polylines.size(), c.reported ? 1u : 0u);
        if (!c.reported) continue;
        EXPECT_EQ(sink.polylines[0].depression, c.depression);
        EXPECT_TRUE(sink.polylines[0].specific);
        EXPECT_EQ(sink.polylines[0].closed, c.closed);
    }
}

// Levels 1, 2, 3, each one horizontal segment crossing the square [0, 4] x [0, 4]
// from x = -2 to x = 6 at y = level.
std::vector<VelkSurfaceContourLevel> stripedLevels()
{
    std::vector<VelkSurfaceContourLevel> levels(3);
    for (int k = 0; k < 3; ++k) {
        const double y = k + 1.0;
        levels[k].elevation = y;
        // The two segments share the point at x = 2, so an unclipped level joins into one polyline
        // of length 8, of which 4 lie within the square.
        levels[k].segments = {{{-2, y, y}, {2, y, y}}, {{2, y, y}, {6, y, y}}};
    }
    return levels;
}

// A null sink leaves the callback of its side null. The request holds only the address of a sink,
// which therefore has to outlive the joining.
VelkSurfaceContoursParams joinRequest(std::vector<KoArray<KoGePoint3d>> inside, VelkContourSink* insideSink,
                                      std::vector<KoArray<KoGePoint3d>> outside, VelkContourSink* outsideSink)
{
    return VelkSurfaceContoursParams(nullptr, 0.0, 1.0, 4, 0, 0.0, 0.0, 0, nullptr, std::move(inside),
                                     insideSink ? VelkContourSink::collect : nullptr, insideSink, std::move(outside),
                                     outsideSink ? VelkContourSink::collect : nullptr, outsideSink);
}

double totalLength(const VelkContourSink& sink)
{
    double length = 0.0;
    for (const VelkCollectedPolyline& p : sink.polylines) length += polylineLength(p.points);
    return length;
}

TEST(ContourJoin, ClippersSplitEachLevelBetweenTheCallbacks)
{
    const KoArray<KoGePoint3d> square = squareRing(4.0, 0.0);
    const KoArray<KoGePoint3d> degenerate = velktest::makePolygon({{0, 0, 0}, {1, 1, 0}, {2, 2, 0}});
    // The lengths are sums over three levels: 3 * 8 = 24 unclipped and 3 * 4 = 12 within the
    // square. The ends from -2 to 0 and from 4 to 6 also make 4 a level, so the single clipper
    // gives 12 to each side.
    struct Case {
        const char* name;
        std::vector<KoArray<KoGePoint3d>> inside, outside;
        bool clipPerPolygon, withInside, withOutside;
        double insideLength, outsideLength;
        std::size_t insideCount;
    };
    // Twice delivered pieces join as there-and-back loops, whatever the polygons' overlap.
    const Case kCases[] = {
        {"no polygons: every segment joined", {}, {}, true, true, false, 24.0, 0.0, 3},
        {"one inside polygon", {square}, {}, true, true, false, 12.0, 0.0, 3},
        {"inside twice: delivered twice", {square, square}, {}, true, true, false, 24.0, 0.0, 6},
        {"an outside polygon", {}, {square}, true, false, true, 0.0, 12.0, 0},
        {"the single clipper feeds both sides", {square}, {}, false, true, true, 12.0, 12.0, 3},
        {"invalid polygons are dropped: unclipped", {degenerate}, {}, true, true, false, 24.0, 0.0, 3},
        {"no valid clipper and only an outside callback", {}, {degenerate}, true, false, true, 0.0, 0.0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        VelkContourSink inside, outside;
        VelkSurfaceContoursParams request =
            joinRequest(c.inside, c.withInside ? &inside : nullptr, c.outside, c.withOutside ? &outside : nullptr);
        request.clipPerPolygon = c.clipPerPolygon;
        EXPECT_TRUE(joinContourSegments(stripedLevels(), request));
        EXPECT_NEAR(totalLength(inside), c.insideLength, 1e-12);
        EXPECT_NEAR(totalLength(outside), c.outsideLength, 1e-12);
        EXPECT_EQ(inside.polylines.size(), c.insideCount);
        // Two equal inside polygons deliver the pieces from 0 to 2 and from 2 to 4 twice each. A
        // piece and its double join into a closed loop of length 4, which makes two loops a level,
        // 6 in all, with a total length of 24.
        for (const VelkCollectedPolyline& p : inside.polylines) EXPECT_EQ(p.closed, c.inside.size() == 2);
    }
}

TEST(ContourJoin, ACallbackThatStopsEndsTheJoiningAfterItsLevel)
{
    VelkContourSink sink;
    // With 1 the sink lets the first polyline pass and asks to stop at the second.
    sink.stopAfter = 1;
    auto levels = stripedLevels();
    // Level 2 holds two disjoint polylines, so the stop comes inside it.
    levels[1].segments.push_back({{10, 2, 2}, {11, 2, 2}});
    EXPECT_FALSE(joinContourSegments(levels, joinRequest({}, &sink, {}, nullptr)));
    // After the stop neither the other polyline of level 2 nor the one of level 3 is delivered.
    ASSERT_EQ(sink.polylines.size(), 2u);
    EXPECT_EQ(sink.polylines[0].points[0].z, 1.0);
    EXPECT_EQ(sink.polylines[1].points[0].z, 2.0);
}

} // namespace
