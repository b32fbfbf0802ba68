/*
 * Runs whole contour generations over small triangulated terrains and checks what reaches the
 * manager, a callback sink or the progress listener. The usual course is to build a surface, put a
 * marker contour into a manager, trace, then read the result, the status and the stored contours.
 * The serial kind is the reference: its contours, read in key order, must equal those of the
 * parallel kind. Thread count, memory budget and progress listener are set through static
 * functions, so a test that changes one has to put it back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "analysis/VelkSurfaceContoursManagerImp.h"
#include "analysis/VelkSurfaceContoursParams.h"
#include "platform/lod/VelkLODUtils.h"
#include "platform/utility/VelkProgress.h"
#include "support/VelkContourFixtures.h"
#include "support/VelkGeometryOracles.h"
#include "support/VelkTinBuiltFixtures.h"

namespace {

constexpr auto kNoOptions = VelkSurface::kContourNoOptions;

// Ownership passes through release() because a unique_ptr to the base does not convert to one of
// the derived type. The static_cast is unchecked and needs create to make a
// VelkSurfaceContoursManagerImp for both kinds.
std::unique_ptr<VelkSurfaceContoursManagerImp> makeManager(bool parallel)
{
    auto manager = VelkSurfaceContoursManager::create(parallel);
    return std::unique_ptr<VelkSurfaceContoursManagerImp>(static_cast<VelkSurfaceContoursManagerImp*>(manager.release()));
}

// The marker is a single point at elevation -7 with id 1, from which a test can tell whether a run
// left the manager alone.
void addMarker(VelkSurfaceContoursManagerImp& manager)
{
    KoArray<KoGePoint3d> points;
    points.append({0, 0, -7});
    manager.addContour(points, -7, 1, false, false, false, {}, {}, false, false, false);
}

// The stored contours in key order.
std::vector<VelkSurfaceContour> inKeyOrder(const VelkSurfaceContoursManager& manager)
{
    auto it = VelkSurfaceContoursIterator::create(
        &manager, VelkSurfaceContourQueryType(kContourQueryNotOutside | kContourQueryOutside));
    std::vector<VelkSurfaceContour> out;
    for (it->begin(); !it->isDone(); it->next()) out.push_back(manager.getContour(*it));
    return out;
}

// Returns an empty string when the lists agree, else a text naming the first difference, which
// EXPECT_EQ against "" then prints.
std::string compareContours(const std::vector<VelkSurfaceContour>& a, const std::vector<VelkSurfaceContour>& b)
{
    if (a.size() != b.size()) return "counts " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
        const VelkSurfaceContour &x = a[k], &y = b[k];
        const std::string at = "contour " + std::to_string(k) + " at " + std::to_string(x.elevation) + ": ";
        // Elevations are compared without a tolerance, so a parallel task must arrive at the very
        // same double for a level as the serial run.
        if (x.elevation != y.elevation || x.major != y.major || x.closed != y.closed || x.depression != y.depression ||
            x.specific != y.specific || x.outside != y.outside || x.spare != y.spare || x.id != y.id)
            return at + "flags differ";
        if (x.points.length() != y.points.length()) return at + "point counts differ";
        for (int p = 0; p < x.points.length(); ++p)
            if (!(x.points[p] == y.points[p])) return at + "point " + std::to_string(p) + " differs";
    }
    return "";
}

// Overrides the hardware thread count for one scope. The destructor sets it to 0 again even when a
// failed ASSERT returns early, so the override does not carry over into the next test.
class HardwareThreads {
public:
    explicit HardwareThreads(std::uint32_t n) { VelkSurfaceContoursManagerImpParallel::setHardwareThreads(n); }
    ~HardwareThreads() { VelkSurfaceContoursManagerImpParallel::setHardwareThreads(0); }
};

TEST(ContourGeneration, TaskCountFollowsLevelsAndHardwareThreads)
{
    struct Case {
        std::uint32_t threads, levels, tasks;
    };
    // Three limits show in these numbers. Threads less two bound the count (5 threads with 400
    // levels give 3), ten is the ceiling (64 threads with 1000 levels), and few levels hold it
    // down: 15 threads would allow 13 by the first limit, yet 100 levels give only 4.
    const Case kCases[] = {
        {4, 100, 2}, {16, 100, 4}, {16, 7, 1}, {64, 1000, 10}, {2, 100, 1}, {3, 100, 1}, {15, 100, 4},
        {15, 500, 10}, {15, 8, 2}, {15, 31, 2}, {15, 64, 3}, {12, 400, 10}, {5, 400, 3}, {15, 9, 2},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(VelkSurfaceContoursManagerImpParallel::taskCount(c.levels, c.threads), c.tasks)
            << c.threads << " threads, " << c.levels << " levels";
}

// One request with the outcome expected of both manager kinds, which may differ in result and
// status but must agree on what is stored. With untouched and traced both false, the marker must
// be gone and nothing stored.
struct StatusCase {
    const char* name;
    double base, interval;
    bool flatSurface;
    std::uint64_t budget; // 0: the machine's
    bool serialResult;
    // In the table 1 goes with an exceeded memory budget and 3 with levels that the parallel kind
    // refuses; for those same levels the serial kind returns true with status 0.
    std::uint32_t serialStatus;
    bool parallelResult;
    std::uint32_t parallelStatus;
    bool untouched; // the marker contour stays
    bool traced;    // contours of the terrain replace it
};
const StatusCase kStatusCases[] = {
    {"ordinary", 0.0, 2.0, false, 0, true, 0, true, 0, false, true},
    {"interval within the equal-point tolerance", 0.0, 1e-11, false, 0, true, 0, true, 0, true, false},
    {"flat surface", 0.0, 1.0, true, 0, true, 0, true, 0, false, false},
    {"more than a million levels", 0.0, 1e-5, false, 0, true, 0, false, 3, false, false},
    {"negative interval", 0.0, -1.0, false, 0, true, 0, false, 3, false, false},
    {"NaN interval", 0.0, std::nan(""), false, 0, true, 0, false, 3, false, false},
    {"infinite base", INFINITY, 1.0, false, 0, true, 0, false, 3, false, false},
    {"over the memory budget", 0.0, 2.0, false, 100, false, 1, false, 1, false, false},
};

TEST(ContourGeneration, OutcomesAndStatusesOfBothKinds)
{
    auto terrain = std::make_unique<VelkTestTinSurface>(buildDelaunayTin(squareTerrainPoints(200, 4)));
    std::vector<KoGePoint3d> flatPoints = squareTerrainPoints(50, 4);
    for (KoGePoint3d& p : flatPoints) p.z = 3.0;
    auto flat = std::make_unique<VelkTestTinSurface>(buildDelaunayTin(flatPoints));
    for (const StatusCase& c : kStatusCases) {
        SCOPED_TRACE(c.name);
        if (c.budget) VelkLODUtils::setAvailableMemoryOverride(c.budget);
        VelkTestTinSurface& surface = c.flatSurface ? *flat : *terrain;
        for (const bool parallel : {false, true}) {
            SCOPED_TRACE(parallel ? "parallel" : "serial");
            auto manager = makeManager(parallel);
            addMarker(*manager);
            const bool result = surface.saveContours(manager.get(), c.base, c.interval, 4, kNoOptions, 0, 0, 0, nullptr);
            EXPECT_EQ(result, parallel ? c.parallelResult : c.serialResult);
            EXPECT_EQ(manager->getStatus(), parallel ? c.parallelStatus : c.serialStatus);
            const std::size_t stored = manager->contours().size();
            const bool markerThere = stored > 0 && manager->contours().front().id == 1;
            EXPECT_EQ(markerThere, c.untouched);
            EXPECT_EQ(stored > 10, c.traced);
            EXPECT_EQ(stored == 0, !c.untouched && !c.traced);
        }
        // The override outlives the call, so it is cleared before the next case. The checks above
        // are EXPECTs, which do not leave the function, so a failed one cannot skip this line.
        VelkLODUtils::clearAvailableMemoryOverride();
    }
}

TEST(ContourGeneration, EarlyReturnsLeaveTheManagerAlone)
{
    VelkTestTinSurface surface(buildDelaunayTin(squareTerrainPoints(50, 4)));
    auto parallel = makeManager(true);
    auto serial = makeManager(false);
    addMarker(*parallel);
    addMarker(*serial);
    VelkContourSink sink;
    VelkSurfaceContoursParams withCallback(&surface.tin(), 0.0, 1.0, 4, 0, 0, 0, 0, nullptr, {},
                                           VelkContourSink::collect, &sink, {}, nullptr, nullptr);
    EXPECT_FALSE(parallel->generateContours(withCallback));
    EXPECT_EQ(parallel->getStatus(), 2u);
    EXPECT_TRUE(parallel->hasContours());
    // The serial kind runs such a request: the contours go to the callback, none is stored.
    EXPECT_TRUE(serial->generateContours(withCallback));
    EXPECT_GT(sink.polylines.size(), 0u);
    // The marker added above is gone as well: a run that stores nothing still clears the manager,
    // which is why the marker is added again below.
    EXPECT_FALSE(serial->hasContours());

    addMarker(*serial);
    const VelkSurfaceContoursParams noSurface(nullptr, 0.0, 1.0, 4, 0, 0, 0, 0, nullptr, {}, nullptr, nullptr, {},
                                              nullptr, nullptr);
    EXPECT_TRUE(parallel->generateContours(noSurface));
    EXPECT_TRUE(parallel->hasContours());
    // With a surface and a polygon but no callback to receive anything, the serial kind also
    // returns true and leaves the marker.
    VelkSurfaceContoursParams noCallback = noSurface;
    noCallback.surface = &surface.tin();
    noCallback.insidePolygons.push_back(velktest::makePolygon({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    EXPECT_TRUE(serial->generateContours(noCallback));
    EXPECT_TRUE(serial->hasContours());
}

// Both kinds of start add one and share the single ended() call. A path that skips its closing
// leaves open positive, and one that closes twice leaves it negative.
class ProgressBalance : public VelkProgress::Listener {
public:
    void progressStarted(const wchar_t*, std::uint32_t) override { ++open; }
    void taskStarted(const wchar_t*, std::uint32_t) override { ++open; }
    void ended() override { --open; }
    int open = 0;
};

TEST(ContourGeneration, SerialGenerationClosesWhatItOpensOnEveryPath)
{
    ProgressBalance listener;
    // The listener is a stack object registered by its address, so it has to be taken off again
    // before this test returns.
    VelkProgress::setListener(&listener);
    VelkTestTinSurface terrain(buildDelaunayTin(squareTerrainPoints(100, 8)));
    std::vector<KoGePoint3d> flatPoints = squareTerrainPoints(30, 8);
    for (KoGePoint3d& p : flatPoints) p.z = 1.0;
    VelkTestTinSurface flat(buildDelaunayTin(flatPoints));
    VelkContourSink stopping;
    // With 0 the sink asks to stop at its first polyline, which sends the generation down its
    // aborted path and makes enumContours return false.
    stopping.stopAfter = 0;
    VelkContourSink all;
    EXPECT_TRUE(terrain.enumContours(VelkContourSink::collect, &all, 0, 1, 4, kNoOptions, 0, 0, 0, nullptr));
    EXPECT_EQ(listener.open, 0);
    EXPECT_FALSE(terrain.enumContours(VelkContourSink::collect, &stopping, 0, 1, 4, kNoOptions, 0, 0, 0, nullptr));
    EXPECT_EQ(listener.open, 0);
    EXPECT_TRUE(flat.enumContours(VelkContourSink::collect, &all, 0, 1, 4, kNoOptions, 0, 0, 0, nullptr));
    EXPECT_EQ(listener.open, 0);
    EXPECT_TRUE(terrain.enumContours(VelkContourSink::collect, &all, 0, 1e-6, 4, kNoOptions, 0, 0, 0, nullptr));
    EXPECT_EQ(listener.open, 0);
    VelkLODUtils::setAvailableMemoryOverride(10);
    EXPECT_FALSE(terrain.enumContours(VelkContourSink::collect, &all, 0, 1, 4, kNoOptions, 0, 0, 0, nullptr));
    EXPECT_EQ(listener.open, 0);
    VelkLODUtils::clearAvailableMemoryOverride();
    VelkProgress::setListener(nullptr);
}

// A gentle slope rising to z 1 at x = 50, then a cliff up to z 100: with the slope filter only the
// first levels get segments, and with 16 hardware threads (4 tasks at 102 levels) some tasks get none.
std::vector<KoGePoint3d> cliffPoints()
{
    std::vector<KoGePoint3d> points;
    for (int i = 0; i <= 20; ++i)
        for (int j = 0; j <= 10; ++j) {
            const double x = i * 5.0, y = j * 10.0;
            // The point x = 25 gets z 0.5, x = 50 gets 1, and x = 55 with y = 100 gets 1 + 10 + 1
            // = 12. The grade changes from 0.02 to 2 at x = 50.
            points.push_back({x, y, x <= 50 ? x / 50.0 : 1.0 + (x - 50) * 2.0 + 0.01 * y});
        }
    return points;
}

TEST(ContourGeneration, ATaskWhoseLevelsGetNoSegmentAddsNothingAndTheRunGoesOn)
{
    const HardwareThreads threads(16);
    VelkTestTinSurface surface(buildDelaunayTin(cliffPoints()));
    auto serial = makeManager(false);
    auto parallel = makeManager(true);
    const auto slopeFilter = VelkSurface::kContourSlopeFilter;
    // From base 0.25 in steps of 1 the levels below 102 run from 0.25 to 101.25, which makes 102.
    // Level 0.25 crosses the gentle part at x = 12.5, while 1.25 already lies on the cliff, where
    // the slope filter removes its segments.
    ASSERT_TRUE(surface.saveContours(serial.get(), 0.25, 1.0, 4, slopeFilter, 0, 50.0, 0, nullptr));
    ASSERT_TRUE(surface.saveContours(parallel.get(), 0.25, 1.0, 4, slopeFilter, 0, 50.0, 0, nullptr));
    EXPECT_EQ(parallel->getStatus(), 0u);
    EXPECT_EQ(serial->contours().size(), 1u); // only level 0.25 lies on the gentle slope
    EXPECT_EQ(compareContours(inKeyOrder(*serial), inKeyOrder(*parallel)), "");
}

TEST(ContourGeneration, SerialAndParallelStoreTheSameContoursForOneToTenTasks)
{
    // 300 levels (T = 10 needs at least 288); the hardware thread count sets T = threads - 2.
    auto tin = buildDelaunayTin(squareTerrainPoints(300, 12));
    VelkTestTinSurface surface(std::move(tin));
    KoArray<KoGePoint3d> inner = velktest::makePolygon({{20, 20, 0}, {80, 25, 0}, {70, 80, 0}, {25, 70, 0}});
    KoArray<KoGePoint3d> hole = velktest::makePolygon({{40, 40, 0}, {60, 40, 0}, {60, 60, 0}, {40, 60, 0}});
    KoArray<KoArray<KoGePoint3d>*> insides, outsides;
    insides.append(&inner);
    outsides.append(&hole);
    // None of the three is a regular level: from base 40 in steps of 0.07 the neighbours of 50.05
    // are 50.01 and 50.08. They are not in ascending order either.
    double specific[] = {50.05, 47.123, 58.0};
    const auto options = VelkSurface::VelkSurfaceContourOptions(VelkSurface::kContourAreaFilter |
                                                                 VelkSurface::kContourSlopeFilter |
                                                                 VelkSurface::kContourDepressionTest);
    auto serial = makeManager(false);
    ASSERT_TRUE(surface.saveContoursPolygons(serial.get(), insides, outsides, 40.0, 0.07, 4, options, 0.5, 80.0, 3,
                                             specific));
    const auto want = inKeyOrder(*serial);
    ASSERT_GT(want.size(), 300u);
    // Comparing a flag proves something only if a contour in the reference carries it, so each of
    // these four kinds has to occur there.
    bool outside = false, depression = false, major = false, spec = false;
    for (const VelkSurfaceContour& c : want) {
        outside |= c.outside;
        depression |= c.depression;
        major |= c.major;
        spec |= c.specific;
    }
    EXPECT_TRUE(outside && depression && major && spec);
    for (std::uint32_t tasks = 1; tasks <= 10; ++tasks) {
        SCOPED_TRACE(std::to_string(tasks) + " tasks");
        const HardwareThreads threads(tasks + 2);
        auto parallel = makeManager(true);
        ASSERT_TRUE(surface.saveContoursPolygons(parallel.get(), insides, outsides, 40.0, 0.07, 4, options, 0.5, 80.0,
                                                 3, specific));
        EXPECT_EQ(compareContours(want, inKeyOrder(*parallel)), "");
        // Indices follow the merge, however the levels were shared out among the threads: inside
        // then outside, each task by task, each task's levels ascending.
        std::uint32_t descents = 0;
        // A drop in elevation marks the start of a new ascending run. Inside and outside parts
        // give at most 2 * tasks runs and so one drop fewer: 1 for one task, 19 for ten.
        for (std::size_t k = 1; k < parallel->contours().size(); ++k)
            descents += parallel->contours()[k].elevation < parallel->contours()[k - 1].elevation;
        EXPECT_LE(descents, 2 * tasks - 1);
    }
}

TEST(ContourGeneration, ParallelIndicesFollowTheTasksAndMajorsTheCallersBase)
{
    const HardwareThreads threads(16);
    VelkTestTinSurface surface(buildDelaunayTin(squareTerrainPoints(200, 2)));
    auto parallel = makeManager(true);
    // 2 tasks: task 1 traces the odd levels 41, 43, ... with its own base shifted by one interval.
    ASSERT_TRUE(surface.saveContours(parallel.get(), 0.0, 1.0, 4, kNoOptions, 0, 0, 0, nullptr));
    bool indicesSorted = true, sawOddMajor = false;
    double previous = -INFINITY;
    for (const VelkSurfaceContour& c : parallel->contours()) {
        indicesSorted &= c.elevation >= previous;
        previous = c.elevation;
        // With base 0 and 4 minors per major, the levels divisible by 5 are major. Level 45 would
        // come out minor if it were counted from task 1's shifted base of 1, as it lies 44 above
        // that.
        const long level = std::lround(c.elevation);
        EXPECT_EQ(c.major, level % 5 == 0) << c.elevation;
        sawOddMajor |= c.major && level % 2 == 1;
    }
    // Task 1 starts again near the bottom after task 0 has reached its top level, so a sorted
    // sequence would mean that the work was not split.
    EXPECT_FALSE(indicesSorted);
    EXPECT_TRUE(sawOddMajor);
    previous = -INFINITY;
    for (const VelkSurfaceContour& c : inKeyOrder(*parallel)) {
        EXPECT_GE(c.elevation, previous);
        previous = c.elevation;
    }
}

} // namespace
