/*
 * Loads random points into a TIN with an interrupt callback installed, then checks how often it
 * was polled and that a false answer ends the load with a sound network. At each poll a log
 * records how many points the network holds, and the checks afterwards compare those counts with
 * the final one. The log points at the TIN and the callbacks carry a pointer to the log, so both
 * must outlive the load. A second test takes the callbacks off after a stop and inserts one more
 * point.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "VelkSurfaceReaders.h"
#include "support/VelkTinBuiltFixtures.h"
#include "support/VelkTinFixtures.h"

namespace {

// A point counts once it has an owner triangle; range points are left out, so a full load gives
// exactly the number of points passed in. Scans all point records on each call.
std::uint32_t pointsInNetwork(VelkSurfaceTinImp& tin)
{
    std::uint32_t count = 0;
    for (std::uint32_t p = 0; p < tin.records().pointCount(); ++p)
        if (tin.ownerTriangle(p) != kNoIndex && !tin.isRangePoint(p)) ++count;
    return count;
}

// Counts the polls and the points in the network at each; answers false from the stopAt-th on.
struct InterruptLog {
    VelkSurfaceTinImp* tin;
    int stopAt;
    std::vector<std::uint32_t> inNetworkAtPoll;
    static bool poll(void* data)
    {
        auto& log = *static_cast<InterruptLog*>(data);
        log.inNetworkAtPoll.push_back(pointsInNetwork(*log.tin));
        // The size already includes this poll: with stopAt 3 the first two answer true (1 < 3, 2 <
        // 3) and the third false.
        return static_cast<int>(log.inNetworkAtPoll.size()) < log.stopAt;
    }
};

KoArray<KoGePoint3d> randomPoints(int count, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(0.0, 1000.0);
    KoArray<KoGePoint3d> points;
    for (int k = 0; k < count; ++k) points.append(KoGePoint3d(u(gen), u(gen), u(gen) / 10.0));
    return points;
}

struct LoadCase {
    const char* name;
    int count;      // 10,000 and more go in quadtree order, fewer in input order
    int stopAt;     // the poll that answers false; 0 never
    bool viaReader; // addPointList over a reader, else addPointArray
};

const LoadCase kLoads[] = {
    {"quadtree order, stopped while triangulating", 30000, 10, false},
    {"quadtree order, stopped while reading", 30000, 3, true},
    {"input order, stopped while triangulating", 9000, 4, true},
    {"quadtree order, never stopped", 30000, 0, false},
    {"input order, never stopped", 9000, 0, false},
};

TEST(TinBuildInterrupt, IsPolledEveryFewThousandPointsAndStopsTheLoadAtOnce)
{
    for (const LoadCase& c : kLoads) {
        SCOPED_TRACE(c.name);
        VelkSurfaceTinImp tin(true);
        // A stopAt of 0 becomes 1 << 30, a count no load here reaches, so the answer stays true.
        InterruptLog log{&tin, c.stopAt > 0 ? c.stopAt : 1 << 30, {}};
        VelkSurface::VelkSurfaceBuildCallbacks cb;
        cb.interrupt = &InterruptLog::poll;
        cb.interruptData = &log;
        tin.setBuildCallbacks(cb);
        const KoArray<KoGePoint3d> points = randomPoints(c.count, 17);
        VelkArrayPointReader reader(points);
        const auto st = c.viaReader ? tin.addPointList(&reader, VelkSurfacePoint::kAddedPoint, true, true, nullptr,
                                                       nullptr, true)
                                    : tin.addPointArray(points, VelkSurfacePoint::kAddedPoint, nullptr, nullptr);
        const std::uint32_t inserted = pointsInNetwork(tin);
        if (c.stopAt > 0) {
            EXPECT_EQ(st, VelkSurfaceStatus::kInterrupted);
            ASSERT_EQ(static_cast<int>(log.inNetworkAtPoll.size()), c.stopAt) << "polled too little, or after the stop";
            EXPECT_EQ(inserted, log.inNetworkAtPoll.back()) << "points went in after the stop";
            EXPECT_LT(inserted, static_cast<std::uint32_t>(c.count));
        } else {
            EXPECT_EQ(st, VelkSurfaceStatus::kOk);
            EXPECT_EQ(inserted, static_cast<std::uint32_t>(c.count));
        }
        // Never more than once per point read or inserted, never fewer than once per 4096 of either.
        EXPECT_LE(log.inNetworkAtPoll.size(), 2u * c.count);
        std::uint32_t before = 0;
        for (const std::uint32_t atPoll : log.inNetworkAtPoll) {
            // The difference is unsigned, so a count that fell between polls would wrap to a huge
            // value and fail here too.
            EXPECT_LE(atPoll - before, 4096u);
            before = atPoll;
        }
        ASSERT_FALSE(log.inNetworkAtPoll.empty());
        // A last count of 0 means the load was stopped before any point went in, so only one poll
        // can be demanded; otherwise 30000 points need at least 30000 / 4096 = 7, and 9000 need 2.
        const bool triangulating = c.stopAt == 0 || log.inNetworkAtPoll.back() > 0;
        EXPECT_GE(log.inNetworkAtPoll.size(), static_cast<std::size_t>(triangulating ? c.count / 4096 : 1));
        if (tin.getNumberOfTriangles() > 0) {
            EXPECT_EQ(checkTinTopology(tin), "");
        }
        EXPECT_TRUE(tin.validate(nullptr));
        if (inserted > 0) {
            // What went in before the stop is a surface to query.
            for (std::uint32_t p = 0; p < tin.records().pointCount(); ++p) {
                // Takes the first inserted point that is not a range point; one successful lookup
                // is enough.
                if (tin.ownerTriangle(p) == kNoIndex || tin.isRangePoint(p)) continue;
                const KoGePoint3d at = tin.getPoint3d(p);
                std::uint32_t found = kNoIndex;
                ASSERT_EQ(tin.findPointAtXY(at.x, at.y, &found), VelkSurfaceStatus::kOk);
                EXPECT_EQ(found, p);
                break;
            }
        }
    }
}

TEST(TinBuildInterrupt, InsertPointAfterAnInterruptedLoadCarriesOn)
{
    VelkSurfaceTinImp tin(true);
    InterruptLog log{&tin, 8, {}};
    VelkSurface::VelkSurfaceBuildCallbacks cb;
    cb.interrupt = &InterruptLog::poll;
    cb.interruptData = &log;
    tin.setBuildCallbacks(cb);
    ASSERT_EQ(tin.addPointArray(randomPoints(20000, 5), VelkSurfacePoint::kAddedPoint, nullptr, nullptr),
              VelkSurfaceStatus::kInterrupted);
    // The log already holds 8 polls, so if it stayed installed any further poll would answer false
    // again.
    tin.setBuildCallbacks(VelkSurface::VelkSurfaceBuildCallbacks());
    std::uint32_t index = kNoIndex;
    ASSERT_EQ(tin.insertPoint(500.25, 500.5, 3.0, VelkSurfacePoint::kAddedPoint, &index, true, true, true),
              VelkSurfaceStatus::kOk);
    EXPECT_NE(tin.ownerTriangle(index), kNoIndex);
    EXPECT_EQ(checkTinTopology(tin), "");
}

} // namespace
