/*
 * Checks how a surface enumerates and saves contours and how it lays grid lines along a bearing. A
 * probe implementation behind the surface counts contour queries and records each sampled segment,
 * while recording managers keep the request they are handed, so the tests see what the surface
 * passes on without real contouring. Grid lines are compared with a separately computed family,
 * then clipped to regions and sampled, at the end on a real TIN. Callbacks are plain functions, so
 * their state travels through the data pointer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <random>
#include <vector>

#include "VelkSurfaceRegionData.h"
#include "analysis/VelkSurfaceContoursManagerImp.h"
#include "analysis/VelkSurfaceContoursParams.h"
#include "platform/geometry/KoGeLineSeg3d.h"
#include "support/VelkContourFixtures.h"
#include "support/VelkFakeSurface.h"
#include "support/VelkGeometryOracles.h"
#include "support/VelkTinBuiltFixtures.h"

namespace {

constexpr double kPi = std::numbers::pi;

// A fake implementation that counts the contour slots it is asked, has a settable range, and
// samples a line (slot 16) as the run of its two ends, recording each sampled segment.
class ProbeImp : public VelkFakeSurfaceImp {
public:
    std::uint64_t getContourProgressTotal() override
    {
        ++contourCalls;
        return 0;
    }
    bool getElevationRange(bool, double&, double&) override
    {
        ++contourCalls;
        return true;
    }
    void getRange(KoGePoint3d* min, KoGePoint3d* max) override
    {
        *min = rangeMin;
        *max = rangeMax;
    }
    bool enumPointsAlongLine(const KoGeLineSeg3d& line, VelkSurface::PointsAlongSegmentCallback callback,
                             void* data) override
    {
        // Recorded before the failure check, so a failing call counts as sampled too.
        sampled.push_back(line);
        if (failAt && sampled.size() == *failAt) return false;
        KoArray<KoGePoint3d> run;
        run.append(line.startPoint());
        run.append(line.endPoint());
        // Passing on the callback's answer lets a false stop the enumeration.
        return callback(run, line, data);
    }
    using VelkSurfaceImp::enumPointsAlongLine;

    int contourCalls = 0;
    KoGePoint3d rangeMin{0, 0, 0}, rangeMax{10, 10, 0};
    std::vector<KoGeLineSeg3d> sampled;
    std::optional<std::size_t> failAt; // the sampling of this segment (counting from 1) fails
};

class ProbeSurface : public VelkFakeSurface {
public:
    ProbeImp probe;

protected:
    // The base class wants a non-const pointer from a const method; the cast is well defined
    // because the tests create their surfaces non-const.
    VelkSurfaceImp* imp() const override { return const_cast<ProbeImp*>(&probe); }
};

// Records the request it is handed and answers with result.
template <class Kind>
class RecordingManager : public Kind {
public:
    bool generateContours(const VelkSurfaceContoursParams& request) override
    {
        // The request is only a reference, so a copy is kept for the checks after the call;
        // emplace replaces an earlier one.
        recorded.emplace(request);
        return result;
    }
    std::optional<VelkSurfaceContoursParams> recorded;
    bool result = true;
};
using RecordingSerial = RecordingManager<VelkSurfaceContoursManagerImpSerial>;
using RecordingParallel = RecordingManager<VelkSurfaceContoursManagerImpParallel>;

KoArray<KoGePoint3d> squareAt(double x)
{
    return velktest::makePolygon({{x, 0, 0}, {x + 1, 0, 0}, {x + 1, 1, 0}, {x, 1, 0}});
}

TEST(SurfaceContours, EnumerationsWithoutCallbacksDoNothing)
{
    ProbeSurface surface;
    KoArray<KoArray<KoGePoint3d>*> none;
    const KoArray<KoGePoint3d> square = squareAt(0);
    const auto options = VelkSurface::kContourNoOptions;
    EXPECT_TRUE(surface.enumContours(nullptr, nullptr, 0, 1, 4, options, 0, 0, 0, nullptr));
    EXPECT_TRUE(surface.enumContoursPolygon(square, nullptr, nullptr, nullptr, nullptr, 0, 1, 4, options, 0, 0, 0,
                                            nullptr));
    EXPECT_TRUE(surface.enumContoursPolygons(none, nullptr, nullptr, none, nullptr, nullptr, 0, 1, 4, options, 0, 0, 0,
                                             nullptr));
    // Without a callback the implementation is not even asked for its range or progress.
    EXPECT_EQ(surface.probe.contourCalls, 0);
    VelkContourSink sink;
    // The same call with a callback does raise the counter, which gives the zero above its
    // meaning.
    EXPECT_TRUE(surface.enumContours(VelkContourSink::collect, &sink, 0, 1, 4, options, 0, 0, 0, nullptr));
    EXPECT_GT(surface.probe.contourCalls, 0);
}

TEST(SurfaceContours, NullPolygonEntriesAreRefused)
{
    ProbeSurface surface;
    KoArray<KoGePoint3d> square = squareAt(0);
    KoArray<KoArray<KoGePoint3d>*> withNull, good;
    // A valid polygon comes first, so the whole list must be refused for one null entry.
    withNull.append(&square);
    withNull.append(nullptr);
    good.append(&square);
    VelkContourSink sink;
    const auto options = VelkSurface::kContourNoOptions;
    EXPECT_FALSE(surface.enumContoursPolygons(withNull, VelkContourSink::collect, &sink, good, nullptr, nullptr, 0, 1,
                                              4, options, 0, 0, 0, nullptr));
    EXPECT_FALSE(surface.enumContoursPolygons(good, nullptr, nullptr, withNull, VelkContourSink::collect, &sink, 0, 1,
                                              4, options, 0, 0, 0, nullptr));
    // A list whose callback is not given is not read.
    EXPECT_TRUE(surface.enumContoursPolygons(good, VelkContourSink::collect, &sink, withNull, nullptr, nullptr, 0, 1, 4,
                                             options, 0, 0, 0, nullptr));
    RecordingSerial manager;
    EXPECT_FALSE(surface.saveContoursPolygons(&manager, withNull, good, 0, 1, 4, options, 0, 0, 0, nullptr));
    // The refusal comes before the manager is called.
    EXPECT_FALSE(manager.recorded);
}

TEST(SurfaceContours, SavesHandTheirRequestToTheManagerByItsKind)
{
    ProbeSurface surface;
    KoArray<KoGePoint3d> a = squareAt(0), b = squareAt(5);
    KoArray<KoArray<KoGePoint3d>*> insides, outsides;
    insides.append(&a);
    outsides.append(&b);
    double elevations[] = {1.5, 2.5};
    const auto options = VelkSurface::VelkSurfaceContourOptions(5);
    enum class Save { kPlain, kPolygon, kPolygons };
    struct Case {
        const char* name;
        Save save;
        // The expected number of inside and outside polygons in the request.
        std::size_t inside, outside;
        bool outsideCallback, clipPerPolygon;
    };
    // The single-polygon save fills just the inside list, yet it sets both callbacks and is the
    // one that does not clip per polygon.
    const Case kCases[] = {
        {"saveContours", Save::kPlain, 0, 0, false, true},
        {"saveContoursPolygon", Save::kPolygon, 1, 0, true, false},
        {"saveContoursPolygons", Save::kPolygons, 1, 1, true, true},
    };
    const auto run = [&](VelkSurfaceContoursManager* manager, Save save) {
        switch (save) {
        case Save::kPlain: return surface.saveContours(manager, 3, 2, 4, options, 7, 8, 2, elevations);
        case Save::kPolygon: return surface.saveContoursPolygon(manager, b, 3, 2, 4, options, 7, 8, 2, elevations);
        case Save::kPolygons:
            return surface.saveContoursPolygons(manager, insides, outsides, 3, 2, 4, options, 7, 8, 2, elevations);
        }
        // Not reached for the three enumerators; it gives every path a return value.
        return false;
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RecordingSerial serial;
        RecordingParallel parallel;
        // The two managers answer differently, so a save that ignored its manager's answer would
        // fail one of the next two checks.
        serial.result = false;
        EXPECT_FALSE(run(&serial, c.save));
        EXPECT_TRUE(run(&parallel, c.save));
        for (const VelkSurfaceContoursParams* r : {&*serial.recorded, &*parallel.recorded}) {
            EXPECT_EQ(r->surface, &surface.probe);
            EXPECT_EQ(r->base, 3);
            EXPECT_EQ(r->interval, 2);
            EXPECT_EQ(r->minorsPerMajor, 4u);
            EXPECT_EQ(r->options, 5u);
            EXPECT_EQ(r->minimumArea, 7);
            EXPECT_EQ(r->maximumSlope, 8);
            EXPECT_EQ(r->specificCount, 2u);
            // Compared by address: the request refers to the caller's array, which must therefore
            // stay alive while the manager works.
            EXPECT_EQ(r->specificElevations, elevations);
            EXPECT_EQ(r->insidePolygons.size(), c.inside);
            EXPECT_EQ(r->outsidePolygons.size(), c.outside);
            EXPECT_EQ(r->clipPerPolygon, c.clipPerPolygon);
        }
        if (c.save == Save::kPolygon) {
            // b starts at x = 5 and a at x = 0, so this tells which polygon arrived.
            EXPECT_EQ(serial.recorded->insidePolygons[0][0], b[0]);
        }
        // The serial manager collects through the add callbacks with itself as their data; the
        // parallel one gets none.
        EXPECT_EQ(serial.recorded->insideCallback, &addInsideContourCallback);
        EXPECT_EQ(serial.recorded->insideData, &serial);
        EXPECT_EQ(serial.recorded->outsideCallback, c.outsideCallback ? &addOutsideContourCallback : nullptr);
        EXPECT_EQ(serial.recorded->outsideData, c.outsideCallback ? &serial : nullptr);
        EXPECT_EQ(parallel.recorded->insideCallback, nullptr);
        EXPECT_EQ(parallel.recorded->outsideCallback, nullptr);
    }
    // Any other manager, or none, gets nothing.
    class Other : public VelkSurfaceContoursManagerImp {
        // Answers true, so the false from the save below shows that this method was not called.
        bool generateContours(const VelkSurfaceContoursParams&) override { return true; }
    } other;
    EXPECT_FALSE(surface.saveContours(&other, 3, 2, 4, options, 7, 8, 2, elevations));
    EXPECT_FALSE(surface.saveContours(nullptr, 3, 2, 4, options, 7, 8, 2, elevations));
}

TEST(SurfaceContours, AddCallbacksStoreTheFlagsInTheirPlaces)
{
    RecordingSerial manager;
    for (const bool outside : {false, true}) {
        KoArray<KoGePoint3d> polyline;
        polyline.append({0, 0, 4.5});
        polyline.append({1, 0, 4.5});
        const auto callback = outside ? addOutsideContourCallback : addInsideContourCallback;
        // major, closed, depression, specific
        EXPECT_TRUE(callback(polyline, true, false, true, false, &manager));
        // The callback takes the points over and leaves the caller's polyline empty.
        EXPECT_EQ(polyline.length(), 0);
        // Each call appends to the same list, so the contour just added is the last one.
        const VelkSurfaceContour& c = manager.contours().back();
        // The flags alternate between true and false, so swapping two neighbours would show.
        EXPECT_TRUE(c.major);
        EXPECT_FALSE(c.closed);
        EXPECT_TRUE(c.depression);
        EXPECT_FALSE(c.specific);
        EXPECT_FALSE(c.spare);
        EXPECT_EQ(c.outside, outside);
        // The elevation is no argument of the callback; it comes from the z of the points.
        EXPECT_EQ(c.elevation, 4.5);
        EXPECT_EQ(c.id, 0xFFFFFFFFu);
        EXPECT_EQ(c.points.length(), 2);
        EXPECT_EQ(c.firstPoint, KoGePoint3d());
    }
}

// The lines of the family a brute-force way: every line of direction (sin t, cos t) at a multiple
// of the spacing from the sweep's starting corner (upper-left for rising lines, else lower-left),
// cut to the box by parameter clipping; lines that only touch the box are left out.
std::vector<VelkPlanSegment> bruteForceFamily(double bearing, double spacing, const KoGePoint3d& min,
                                              const KoGePoint3d& max)
{
    // Bearings run clockwise from north: 0 gives (0, 1) and pi / 2 gives (1, 0).
    const double dx = std::sin(bearing), dy = std::cos(bearing);
    const double nx = dy, ny = -dx; // unit normal
    // The small threshold keeps axis bearings out of the rising case: at pi / 2 the cosine is
    // about 6e-17 rather than 0, so the product is slightly positive.
    const bool rising = dx * dy > 1e-15;
    const KoGePoint3d corner = rising ? KoGePoint3d(min.x, max.y, 0) : KoGePoint3d(min.x, min.y, 0);
    // Every point of a line has the same product with the normal, so one number names the line;
    // the line with k = 0 passes through the starting corner.
    const double c0 = nx * corner.x + ny * corner.y;
    const KoGePoint3d box[4] = {{min.x, min.y, 0}, {max.x, min.y, 0}, {max.x, max.y, 0}, {min.x, max.y, 0}};
    double cLow = INFINITY, cHigh = -INFINITY;
    for (const KoGePoint3d& p : box) {
        cLow = std::min(cLow, nx * p.x + ny * p.y);
        cHigh = std::max(cHigh, nx * p.x + ny * p.y);
    }
    std::vector<VelkPlanSegment> out;
    // One index more on each side guards against rounding; lines beyond the box fall out in the
    // clipping. For bearing pi / 2, y from 0 to 7 and spacing 2 the offsets run from -7 to 0, k
    // runs from -5 to 1, and k = -3 to 0 remain, at y = 6, 4, 2 and 0.
    const long first = std::lround(std::floor((cLow - c0) / spacing)) - 1;
    const long last = std::lround(std::ceil((cHigh - c0) / spacing)) + 1;
    for (long k = first; k <= last; ++k) {
        const double c = c0 + k * spacing;
        // Points c * n + s * d inside the box.
        double sLow = -INFINITY, sHigh = INFINITY;
        const auto clip = [&](double base, double d, double lo, double hi) {
            // A line parallel to this pair of sides gets no limit from them: it is either dropped
            // by an infinite lower end or kept whole, and the margin of 1e-9 keeps lines lying on
            // the border.
            if (std::fabs(d) < 1e-15) {
                if (base < lo - 1e-9 || base > hi + 1e-9) sLow = INFINITY;
                return;
            }
            double a = (lo - base) / d, b = (hi - base) / d;
            // A negative direction meets the high side first, so the two ends are put in order.
            if (a > b) std::swap(a, b);
            sLow = std::max(sLow, a);
            sHigh = std::min(sHigh, b);
        };
        clip(c * nx, dx, min.x, max.x);
        clip(c * ny, dy, min.y, max.y);
        // A mere corner touch has a length near 0, and a line dropped above has a negative one;
        // both go here.
        if (!(sHigh - sLow > 1e-7)) continue;
        out.push_back(canonicalSegment({c * nx + sLow * dx, c * ny + sLow * dy, min.z},
                                       {c * nx + sHigh * dx, c * ny + sHigh * dy, min.z}));
    }
    return out;
}

TEST(SurfaceGridLines, LinesAreTheBruteForceFamilyForAnyBearing)
{
    ProbeSurface surface;
    // The fixed seed repeats the same boxes in every run, so a failing trial can be reproduced.
    std::mt19937 gen(31);
    std::uniform_real_distribution<double> u(-50.0, 50.0), width(5.0, 40.0), turn(0.0, 2 * kPi), gap(0.7, 6.0);
    // Trials 0 to 7 take the multiples of 45 degrees, four along the axes and four diagonal; the
    // rest are random.
    for (int trial = 0; trial < 300; ++trial) {
        const double x = u(gen), y = u(gen);
        KoArray<KoGePoint3d> box;
        box.append({x, y, 2.0});
        box.append({x + width(gen), y + width(gen), 9.0});
        // Axis-parallel bearings, and random ones.
        const double bearing = trial < 8 ? trial * kPi / 4 : turn(gen);
        const double spacing = gap(gen);
        std::vector<KoGeLineSeg3d> lines;
        surface.generateGridsAlongGivenOrientation(bearing, spacing, lines, &box);
        std::vector<VelkPlanSegment> got;
        for (const KoGeLineSeg3d& l : lines) got.push_back(canonicalSegment(l.startPoint(), l.endPoint()));
        const auto want = bruteForceFamily(bearing, spacing, box[0], box[1]);
        ASSERT_EQ(compareSegmentSets(got, want, 1e-6), "") << "bearing " << bearing << " spacing " << spacing;
        // The same lines a turn either way, and far outside the first turn. (An ulp off an axis
        // bearing, as the shifted sum may be, turns the lines by as much and may move their phase.)
        if (trial < 8) continue;
        for (const double shifted : {bearing + 2 * kPi, bearing - 2 * kPi, bearing + 40 * kPi, bearing - 40 * kPi}) {
            std::vector<KoGeLineSeg3d> again;
            surface.generateGridsAlongGivenOrientation(shifted, spacing, again, &box);
            std::vector<VelkPlanSegment> alike;
            for (const KoGeLineSeg3d& l : again) alike.push_back(canonicalSegment(l.startPoint(), l.endPoint()));
            ASSERT_EQ(compareSegmentSets(alike, want, 1e-6), "") << "bearing " << shifted;
        }
    }
}

TEST(SurfaceGridLines, EastWestLinesStartOnTheSouthEdgeAndTheRangeStandsInForABadBox)
{
    ProbeSurface surface;
    surface.probe.rangeMin = {0, 0, 0};
    surface.probe.rangeMax = {10, 7, 0};
    // No box, one point and three points are all no valid box of two corners, so the surface's
    // range of 10 by 7 must be used.
    for (const int points : {0, 1, 3}) {
        KoArray<KoGePoint3d> box;
        // These points lie far outside the range, so lines made from them could not pass for the
        // expected ones.
        for (int k = 0; k < points; ++k) box.append({100.0 + k, 100.0, 0});
        std::vector<KoGeLineSeg3d> lines;
        // 5 pi / 2 is the same bearing, taken as it is.
        surface.generateGridsAlongGivenOrientation(points == 1 ? 5 * kPi / 2 : kPi / 2, 2.0, lines,
                                                   points ? &box : nullptr);
        // Spacing 2 over a height of 7 gives y = 0, 2, 4 and 6; the next line, at 8, is outside.
        ASSERT_EQ(lines.size(), 4u) << points << " box points";
        for (std::size_t k = 0; k < lines.size(); ++k) {
            // Exact comparison: the tiny cosine of pi / 2 must not tilt the lines or shift them by
            // a rounding error.
            EXPECT_EQ(lines[k].startPoint().y, 2.0 * k);
            EXPECT_EQ(lines[k].endPoint().y, 2.0 * k);
            EXPECT_EQ(lines[k].startPoint().x, 0.0);
            EXPECT_EQ(lines[k].endPoint().x, 10.0);
        }
    }
}

TEST(SurfaceGridLines, ASpacingOrAngleThatMakesNoSweepGivesNoLines)
{
    ProbeSurface surface;
    struct Case {
        const char* name;
        double angle, spacing;
    };
    const Case kCases[] = {
        {"zero spacing", 0.3, 0.0}, {"negative spacing", 0.3, -1.0}, {"NaN spacing", 0.3, std::nan("")},
        {"NaN angle", std::nan(""), 1.0}, {"infinite angle", INFINITY, 1.0},
    };
    const auto keep = [](const KoArray<KoGePoint3d>&, const KoGeLineSeg3d&, void*) { return true; };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // One entry is already in the list, so the size check shows that a refused call neither
        // adds to it nor clears it.
        std::vector<KoGeLineSeg3d> lines(1);
        surface.generateGridsAlongGivenOrientation(c.angle, c.spacing, lines, nullptr);
        EXPECT_EQ(lines.size(), 1u);
        std::vector<VelkSurfaceRegionData> regions;
        // With a callback given, bad input is reported as false.
        EXPECT_FALSE(surface.enumGridLinesAlongOrientation(c.angle, c.spacing, keep, nullptr, regions, nullptr));
    }
    std::vector<VelkSurfaceRegionData> regions;
    // Without a callback the answer is true even for zero spacing, as there is nothing to deliver.
    EXPECT_TRUE(surface.enumGridLinesAlongOrientation(0.3, 0.0, nullptr, nullptr, regions, nullptr));
    EXPECT_TRUE(surface.probe.sampled.empty());

    // A step too small to move the offset ends the sweep: here at the first line, a corner touch.
    std::vector<KoGeLineSeg3d> lines;
    // Adding 1e-300 to an offset of ordinary size leaves it unchanged, so a sweep without this
    // stop would not end.
    surface.generateGridsAlongGivenOrientation(kPi / 4, 1e-300, lines, nullptr);
    EXPECT_TRUE(lines.empty());
}

TEST(SurfaceGridLines, RegionsSampleTheWantedPartsAndTheFirstFalseStops)
{
    ProbeSurface surface;
    surface.probe.rangeMax = {10, 10, 0};
    std::vector<VelkSurfaceRegionData> regions(2);
    // Inside the strip 1 < x < 5 and outside the square [-1, 11] x [5, 20]: north-south lines
    // at x = 0, 2, ..., 10 are sampled from y 0 to 5 everywhere and from 5 to 10 only for 2 <= x <= 4.
    regions[0].polygon = velktest::makePolygon({{1, -1, 0}, {5, -1, 0}, {5, 11, 0}, {1, 11, 0}});
    regions[0].inside = true;
    regions[1].polygon = velktest::makePolygon({{-1, 5, 0}, {11, 5, 0}, {11, 20, 0}, {-1, 20, 0}});
    regions[1].inside = false;
    struct Sink {
        double length = 0.0;
        static bool add(const KoArray<KoGePoint3d>& run, const KoGeLineSeg3d&, void* sink)
        {
            static_cast<Sink*>(sink)->length += std::hypot(run.last().x - run.first().x, run.last().y - run.first().y);
            return true;
        }
    } sink;
    EXPECT_TRUE(surface.enumGridLinesAlongOrientation(0.0, 2.0, Sink::add, &sink, regions, nullptr));
    // Each region adds its own pieces: outside the square all six lines give 5 each, and inside
    // the strip the lines at x = 2 and 4 give their full 10, so 30 + 20 = 50 in 8 pieces. The
    // stretch from y 0 to 5 on those two lines is wanted by both regions and counts twice.
    EXPECT_NEAR(sink.length, 6 * 5.0 + 2 * 10.0, 1e-9);
    EXPECT_EQ(surface.probe.sampled.size(), 8u);

    // A line wholly outside the wanted parts is not sampled; the next one still is.
    surface.probe.sampled.clear();
    std::vector<VelkSurfaceRegionData> band(1);
    band[0].polygon = velktest::makePolygon({{1, -1, 0}, {3, -1, 0}, {3, 11, 0}, {1, 11, 0}});
    EXPECT_TRUE(surface.enumGridLinesAlongOrientation(0.0, 2.0, Sink::add, &sink, band, nullptr));
    // Of the lines at x = 0, 2, ..., 10 only x = 2 lies between 1 and 3; the line at 0 before it
    // must not end the sweep.
    ASSERT_EQ(surface.probe.sampled.size(), 1u);
    EXPECT_EQ(surface.probe.sampled[0].startPoint().x, 2.0);

    // The first failing piece ends the enumeration.
    surface.probe.sampled.clear();
    // The probe compares this with the number of recorded segments, so the record has to be
    // cleared before each use.
    surface.probe.failAt = 1;
    EXPECT_FALSE(surface.enumGridLinesAlongOrientation(0.0, 2.0, Sink::add, &sink, regions, nullptr));
    EXPECT_EQ(surface.probe.sampled.size(), 1u);
    surface.probe.sampled.clear();
    std::vector<VelkSurfaceRegionData> noRegions;
    // With no regions the lines are sampled whole; the first again fails in the probe, and the
    // count of 1 shows that it got there.
    EXPECT_FALSE(surface.enumGridLinesAlongOrientation(0.0, 2.0, Sink::add, &sink, noRegions, nullptr));
    EXPECT_EQ(surface.probe.sampled.size(), 1u);
}

TEST(SurfaceGridLines, OnAPlaneTinSamplesLieOnThePlaneAndOnTheWantedSideOfTheirRegion)
{
    std::vector<KoGePoint3d> points = squareTerrainPoints(400, 13);
    // Linear interpolation within a triangle reproduces a plane, so the expected z does not depend
    // on how the points were triangulated.
    for (KoGePoint3d& p : points) p.z = 0.25 * p.x - 0.5 * p.y + 40;
    VelkTestTinSurface surface(buildDelaunayTin(points));
    KoArray<KoGePoint3d> box;
    box.append({10, 10, 0});
    box.append({90, 90, 0});
    const KoArray<KoGePoint3d> square = velktest::makePolygon({{30, 30, 0}, {70, 30, 0}, {70, 70, 0}, {30, 70, 0}});
    struct Samples {
        std::vector<KoGePoint3d> points;
        int runs = 0;
        static bool add(const KoArray<KoGePoint3d>& run, const KoGeLineSeg3d&, void* data)
        {
            auto& s = *static_cast<Samples*>(data);
            ++s.runs;
            s.points.insert(s.points.end(), run.begin(), run.end());
            return true;
        }
    };
    for (const int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode == 0 ? "no regions" : mode == 1 ? "inside the square" : "outside the square");
        std::vector<VelkSurfaceRegionData> regions;
        if (mode != 0) regions.push_back({square, mode == 1});
        Samples samples;
        EXPECT_TRUE(surface.enumGridLinesAlongOrientation(0.3, 7.0, Samples::add, &samples, regions, &box));
        // Guards the loop below, which would pass without checking anything if no samples came.
        EXPECT_GT(samples.runs, 5);
        for (const KoGePoint3d& p : samples.points) {
            EXPECT_NEAR(p.z, 0.25 * p.x - 0.5 * p.y + 40, 1e-9);
            // A winding number other than 0 means inside, whichever way round the square is given.
            const bool inside = velktest::windingNumber(p.x, p.y, square) != 0;
            // Clipped pieces end on the square's border, where rounding may put a sample on either
            // side, so points within 1e-9 of it are accepted in each mode.
            const bool border = velktest::distanceToBorder(p.x, p.y, square) < 1e-9;
            const bool wantedSide = mode == 0 || (mode == 1 ? inside : !inside);
            EXPECT_TRUE(wantedSide || border) << p.x << " " << p.y;
        }
    }
}

} // namespace
