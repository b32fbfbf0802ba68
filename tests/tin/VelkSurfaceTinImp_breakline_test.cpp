/*
 * Exercises breakline insertion on triangulated networks, both the full insertion that can split
 * crossings and the simple one that refuses them. A small hand-built network with one locked edge
 * serves the cases whose results can be worked out by hand, while random and lattice networks are
 * checked against independent geometric oracles. The tests share a pattern: snapshot the
 * triangles, insert a segment, then compare the snapshot or test the network's soundness and its
 * locked edges. Refused insertions must leave the snapshot unchanged. Points are looked up by
 * position, so no test relies on the order in which the builder numbers them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "support/VelkTinBreaklineOracle.h"
#include "support/VelkTinBuiltFixtures.h"
#include "support/VelkTinFixtures.h"
#include "tin/VelkSurfaceFindPointsAlongLineCallback.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkTinEdgeRecord.h"

namespace {

using Status = VelkSurfaceStatus::Status;

std::uint32_t pointAt(VelkSurfaceTinImp& tin, double x, double y)
{
    std::uint32_t point = kNoIndex;
    // A failed lookup is recorded with the coordinates but does not stop the caller, since a
    // function that returns a value cannot use the fatal ASSERT macros.
    EXPECT_EQ(tin.findPointAtXY(x, y, &point), VelkSurfaceStatus::kOk) << x << ", " << y;
    return point;
}

bool isLocked(VelkSurfaceTinImp& tin, std::uint32_t a, std::uint32_t b)
{
    // The pair is put in ascending order before the lookup, so callers may name the two ends
    // either way round.
    return velktest::lockedEdges(tin).count({std::min(a, b), std::max(a, b)}) != 0;
}

void expectSoundTin(VelkSurfaceTinImp& tin)
{
    // The oracle reports faults as text; comparing with the empty string makes a failure print the
    // fault itself.
    EXPECT_EQ(velktest::findBreaklineTinFaults(tin), "");
}

// The segment L-R runs through the vertex P and across the edge S-N (locked first):
//
//        (2.5,7) N        .
//   L (0,5) ----X-------- P (5,5) -------- R (10,5)
//        (2.5,3) S        .
// with corners (0,0), (10,0), (0,10), (10,10) and two more points at (7.5, 3) and (7.5, 7).
// L's z is 0 and R's 20, so the line's elevation is 5 at X and 10 at P; the edge's is 6 at X, P's 30.
struct CrossingFixture {
    std::unique_ptr<VelkSurfaceTinImp> tin;
    std::uint32_t l, r, p, s, n;
};

// Builds the network of the sketch and locks S-N, so each caller starts with exactly that
// breakline in place. The zeros in the initializer are placeholders until the lookups by position
// fill in the indices.
CrossingFixture makeCrossingFixture()
{
    CrossingFixture f{buildDelaunayTin({{0, 0, 1},
                                        {10, 0, 1},
                                        {0, 10, 1},
                                        {10, 10, 1},
                                        {0, 5, 0},
                                        {10, 5, 20},
                                        {5, 5, 30},
                                        {2.5, 3, 4},
                                        {2.5, 7, 8},
                                        {7.5, 3, 1},
                                        {7.5, 7, 1}}),
                      0,
                      0,
                      0,
                      0,
                      0};
    VelkSurfaceTinImp& tin = *f.tin;
    f.l = pointAt(tin, 0, 5), f.r = pointAt(tin, 10, 5), f.p = pointAt(tin, 5, 5);
    f.s = pointAt(tin, 2.5, 3), f.n = pointAt(tin, 2.5, 7);
    EXPECT_EQ(tin.insertBreaklineEdge(f.s, f.n, true, nullptr, true, false, nullptr, false), VelkSurfaceStatus::kOk);
    EXPECT_TRUE(isLocked(tin, f.s, f.n));
    return f;
}

// One row of expected results for inserting L-R. When inserted is false no point arises at X, so
// crossingZ is not read; vertexZ is checked in both cases.
struct OptionCase {
    const char* name;
    std::uint32_t options;
    bool inserted;
    double crossingZ, vertexZ;
};
const OptionCase kOptionCases[] = {
    {"0x700 clear: left out", 0x0, false, 0, 30},  {"0x100: existing elevations", 0x100, true, 6, 30},
    {"0x200: the new line's", 0x200, true, 5, 10}, {"0x400: their mean", 0x400, true, 5.5, 20},
    {"0x100 wins over 0x600", 0x700, true, 6, 30},
};

TEST(VelkSurfaceTinImpBreakline, CrossingsFollowTheOptionWord)
{
    for (const OptionCase& c : kOptionCases) {
        SCOPED_TRACE(c.name);
        // A fresh network per row, because a successful insertion splits S-N and may change P's
        // elevation.
        CrossingFixture f = makeCrossingFixture();
        VelkSurfaceTinImp& tin = *f.tin;
        // The row's bits are added to the defaults, so the first row tests a clear 0x700 only as
        // long as the defaults have none of those bits set.
        tin.setGeneralOptions(VelkSurfaceTin::kDefaultGeneralOptions | c.options);
        const auto before = velktest::triangleTriples(tin);
        const std::uint32_t points = tin.records().pointCount();
        std::vector<std::uint32_t> newPoints;

        EXPECT_EQ(tin.insertBreaklineEdge(f.l, f.r, true, &newPoints, true, false, nullptr, false),
                  VelkSurfaceStatus::kOk);
        expectSoundTin(tin);
        EXPECT_DOUBLE_EQ(tin.getPoint3d(f.p).z, c.vertexZ);
        // Leaving the segment out still counts as kOk, so the status alone cannot tell the
        // outcomes apart; the triangles, the point count and the empty list do.
        if (!c.inserted) {
            EXPECT_EQ(velktest::triangleTriples(tin), before);
            EXPECT_EQ(tin.records().pointCount(), points);
            EXPECT_TRUE(newPoints.empty());
            continue;
        }
        // The list runs along the segment from L: first the point made at X, then P, which is
        // listed although it already existed. The check is fatal because both entries are indexed
        // below.
        ASSERT_EQ(newPoints.size(), 2u);
        const std::uint32_t x = newPoints[0];
        EXPECT_EQ(newPoints[1], f.p);
        EXPECT_EQ(tin.getPoint3d(x), KoGePoint3d(2.5, 5, c.crossingZ));
        EXPECT_EQ(tin.getPointType(x), VelkSurfacePoint::kAddedPoint);
        // Both lines must survive the crossing: L-R becomes the chain L-X-P-R, and the older S-N
        // becomes S-X-N.
        for (const auto& [a, b] : {std::pair{f.l, x}, {x, f.p}, {f.p, f.r}, {f.s, x}, {x, f.n}})
            EXPECT_TRUE(isLocked(tin, a, b)) << a << "-" << b;
    }
}

bool refuseCrossing(unsigned, unsigned, unsigned, VelkSurfaceTin::VelkSurfaceTinTriangleEdge, double, double, void*)
{
    return false;
}

// Refuses the vertex and records which segment and point it was asked about. Each call overwrites
// the record, so the last question is what remains.
bool refusePoint(unsigned first, unsigned second, unsigned point, void* data)
{
    auto& asked = *static_cast<std::vector<unsigned>*>(data);
    asked = {first, second, point};
    return false;
}

TEST(VelkSurfaceTinImpBreakline, AVetoChangesNothing)
{
    for (const bool vetoPoint : {false, true}) {
        SCOPED_TRACE(vetoPoint ? "crosses point" : "crosses breakline");
        CrossingFixture f = makeCrossingFixture();
        VelkSurfaceTinImp& tin = *f.tin;
        // With 0x100 the crossings would be accepted, so the failure below comes from the callback
        // and not from the option word.
        tin.setGeneralOptions(VelkSurfaceTin::kDefaultGeneralOptions | 0x100);
        std::vector<unsigned> asked;
        VelkSurfaceTin::VelkSurfaceTinTriangulateCallbacks cb;
        if (vetoPoint) {
            cb.breaklineCrossesPoint = refusePoint;
            cb.breaklineCrossesPointData = &asked;
        } else {
            cb.breaklineCrossesBreakline = refuseCrossing;
        }
        tin.setTriangulateCallbacks(cb);
        const auto before = velktest::triangleTriples(tin);
        const std::uint32_t points = tin.records().pointCount();

        EXPECT_EQ(tin.insertBreaklineEdge(f.l, f.r, true, nullptr, true, false, nullptr, false),
                  VelkSurfaceStatus::kFailed);
        EXPECT_EQ(velktest::triangleTriples(tin), before);
        // P lies beyond X on the way from L, so a veto at P must not leave behind a point for the
        // crossing already passed.
        EXPECT_EQ(tin.records().pointCount(), points);
        EXPECT_EQ(tin.getPoint3d(f.p).z, 30);
        if (vetoPoint) {
            EXPECT_EQ(asked, (std::vector<unsigned>{f.l, f.r, f.p}));
        }
    }
}

// Stops every walk at its start.
class StopAtOnce : public VelkSurfaceFindPointsAlongLineCallback {
public:
    // Returning true at the first question ends the walk before it can reach the far end.
    bool stopToSearch(const VelkSurfaceTinTriangleLoc&) override { return true; }
};

TEST(VelkSurfaceTinImpBreakline, AWalkStoppedByTheCallerInsertsNothingAndFails)
{
    CrossingFixture f = makeCrossingFixture();
    VelkSurfaceTinImp& tin = *f.tin;
    const auto before = velktest::triangleTriples(tin);
    StopAtOnce stop;
    // A segment merely left out because of the option word returns kOk, as in the option table;
    // kFailed therefore marks the caller's stop.
    EXPECT_EQ(tin.insertBreaklineEdge(f.l, f.p, true, nullptr, true, false, &stop, false), VelkSurfaceStatus::kFailed);
    EXPECT_EQ(velktest::triangleTriples(tin), before);
}

TEST(VelkSurfaceTinImpBreakline, AnExistingEdgeIsLockedAndShown)
{
    CrossingFixture f = makeCrossingFixture();
    VelkSurfaceTinImp& tin = *f.tin;
    std::uint32_t tri = tin.ownerTriangle(f.p);
    // Edge i runs from corner i to corner (i + 1) % 3, so P's corner number also names an edge
    // that starts at P. If P is corner 2, the edge is 2 and its far end is corner 0.
    const auto edge = static_cast<VelkSurfaceTinImp::Edge>(tin.findPointIndexFromPoint(tri, f.p));
    const std::uint32_t q = tin.findPointFromPointIndex(tri, (edge + 1) % 3);
    const std::uint32_t nb = tin.getNeighborTriangleFromEdge(tri, edge);
    // Both triangles beside the edge are hidden first, so that the checks below can see the
    // insertion clear the flag on each side.
    tin.setDeletedFlag(tri, true);
    tin.setDeletedFlag(nb, true);
    const auto before = velktest::triangleTriples(tin);

    EXPECT_EQ(tin.insertBreaklineEdge(f.p, q, true, nullptr, true, false, nullptr, false), VelkSurfaceStatus::kOk);
    EXPECT_EQ(velktest::triangleTriples(tin), before);
    EXPECT_TRUE(tin.getEdgeLockedFlag(tri, edge));
    // The neighbour numbers its edges on its own, so the shared edge has to be looked up there;
    // the lock must be set in both triangles.
    EXPECT_TRUE(tin.getEdgeLockedFlag(nb, tin.findEdgeFacingNeighbor(nb, tri)));
    EXPECT_FALSE(tin.getDeletedFlag(tri));
    EXPECT_FALSE(tin.getDeletedFlag(nb));
}

TEST(VelkSurfaceTinImpBreakline, FillsOfHiddenTrianglesStayHidden)
{
    CrossingFixture f = makeCrossingFixture();
    VelkSurfaceTinImp& tin = *f.tin;
    // Hiding the whole network beforehand means that whichever triangles the insertion replaces,
    // they were hidden ones.
    for (std::uint32_t t = 0; t < tin.records().triangleCount(); ++t)
        if (tin.isInNetwork(t)) tin.setDeletedFlag(t, true);
    const std::uint32_t corner = pointAt(tin, 0, 0), far = pointAt(tin, 7.5, 7);

    // The segment has y = 2.33 at x = 2.5 and y = 4.67 at x = 5, so it passes below S and P and
    // meets neither a vertex nor the locked edge. One edge can then join the ends, and the third
    // argument, false, asks for it unlocked.
    ASSERT_EQ(tin.insertBreaklineEdge(corner, far, false, nullptr, true, false, nullptr, false),
              VelkSurfaceStatus::kOk);
    std::uint32_t tri;
    VelkSurfaceTinImp::Edge edge;
    ASSERT_TRUE(tin.findConnectingEdge(corner, far, &tri, &edge));
    EXPECT_FALSE(tin.getEdgeLockedFlag(tri, edge));
    for (std::uint32_t t = 0; t < tin.records().triangleCount(); ++t) {
        if (tin.isInNetwork(t)) {
            // A triangle without the flag here would be a new fill that failed to take over the
            // hidden state.
            EXPECT_TRUE(tin.getDeletedFlag(t)) << t;
        }
    }
}

// Random segments between points of random and lattice TINs, crossings given points (0x100): after
// each one the network is sound and keeps every triangle the segment does not cross; in the end
// every segment is a chain of locked edges along it.
TEST(VelkSurfaceTinImpBreakline, RandomSegmentsBecomeLockedChains)
{
    struct Input {
        const char* name;
        std::vector<KoGePoint3d> points;
    };
    const Input inputs[] = {{"random", squareTerrainPoints(250, 5)}, {"lattice", latticeTerrainPoints(14)}};
    for (const Input& input : inputs) {
        SCOPED_TRACE(input.name);
        auto tin = buildDelaunayTin(input.points);
        tin->setGeneralOptions(VelkSurfaceTin::kDefaultGeneralOptions | 0x100);
        // Candidate ends are collected once, before any insertion, so points added at crossings
        // are not picked later. Points without a triangle and range points are left out.
        std::vector<std::uint32_t> live;
        for (std::uint32_t p = 0; p < tin->records().pointCount(); ++p)
            if (tin->ownerTriangle(p) != kNoIndex && !tin->isRangePoint(p)) live.push_back(p);
        // The fixed seed repeats the same engine output on each run, though the mapping done by
        // uniform_int_distribution is up to the standard library, so the pairs may differ between
        // toolchains.
        std::mt19937 rng(11);
        std::uniform_int_distribution<std::size_t> pick(0, live.size() - 1);
        std::vector<std::pair<KoGePoint3d, KoGePoint3d>> segments;
        for (int k = 0; k < 40; ++k) {
            const std::uint32_t a = live[pick(rng)], b = live[pick(rng)];
            if (a == b) continue;
            SCOPED_TRACE(k);
            const KoGePoint3d pa = tin->getPoint3d(a), pb = tin->getPoint3d(b);
            // Triangles are remembered by their corner coordinates rather than by index, so the
            // later comparison does not depend on how triangle records are numbered after the
            // insertion.
            std::vector<std::array<KoGePoint3d, 3>> uncrossed;
            for (std::uint32_t t = 0; t < tin->records().triangleCount(); ++t) {
                if (!tin->isInNetwork(t)) continue;
                KoGePoint3d c[3];
                tin->getPoints(t, c);
                if (!velktest::segmentCrossesTriangle(pa, pb, c[0], c[1], c[2]))
                    uncrossed.push_back({c[0], c[1], c[2]});
            }
            ASSERT_EQ(tin->insertBreaklineEdge(a, b, true, nullptr, true, false, nullptr, false),
                      VelkSurfaceStatus::kOk);
            expectSoundTin(*tin);
            std::set<std::array<double, 6>> after;
            for (std::uint32_t t = 0; t < tin->records().triangleCount(); ++t) {
                if (!tin->isInNetwork(t)) continue;
                KoGePoint3d c[3];
                tin->getPoints(t, c);
                // All three rotations go in, because a kept triangle may start at another corner.
                // The mirrored order is not added, so a flipped triangle would count as lost.
                // Elevations are not compared.
                for (int r = 0; r < 3; ++r)
                    after.insert(
                        {c[r].x, c[r].y, c[(r + 1) % 3].x, c[(r + 1) % 3].y, c[(r + 2) % 3].x, c[(r + 2) % 3].y});
            }
            for (const auto& c : uncrossed)
                EXPECT_TRUE(after.count({c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y}))
                    << "lost (" << c[0].x << " " << c[0].y << ") (" << c[1].x << " " << c[1].y << ") (" << c[2].x << " "
                    << c[2].y << ")";
            // Chains are checked after the last insertion, since later segments can cross earlier
            // ones and split their edges.
            segments.emplace_back(pa, pb);
        }
        const velktest::LockedChainOracle chains(*tin, 3e-4);
        for (const auto& [a, b] : segments)
            EXPECT_EQ(chains.faultOf(a, b), "") << a.x << " " << a.y << " - " << b.x << " " << b.y;
    }
}

} // namespace

namespace {

// Exact for the small integers of a lattice.
double orient(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// What the simple insertion must refuse on a lattice: a vertex strictly inside the segment, or a
// locked edge that the open segment crosses.
bool meetsVertexOrLockedEdge(VelkSurfaceTinImp& tin, const KoGePoint3d& a, const KoGePoint3d& b)
{
    for (std::uint32_t p = 0; p < tin.records().pointCount(); ++p) {
        if (tin.ownerTriangle(p) == kNoIndex) continue;
        const KoGePoint3d q = tin.getPoint3d(p);
        // The dot product places q along the segment, with 0 at a and length2 at b, so strict
        // bounds exclude the ends. For a (0,0), b (4,2), q (2,1): along is 10, length2 is 20 and
        // orient is 0, so q blocks the segment.
        const double along = (q.x - a.x) * (b.x - a.x) + (q.y - a.y) * (b.y - a.y);
        const double length2 = (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y);
        if (orient(a, b, q) == 0 && along > 0 && along < length2) return true;
    }
    for (const auto& [p, q] : velktest::lockedEdges(tin)) {
        const KoGePoint3d c = tin.getPoint3d(p), d = tin.getPoint3d(q);
        // Each pair of ends must lie strictly on opposite sides of the other line. An edge that
        // shares an end with the segment yields a zero product and does not count; one that ends
        // inside it is found by the vertex loop above.
        if (orient(a, b, c) * orient(a, b, d) < 0 && orient(c, d, a) * orient(c, d, b) < 0) return true;
    }
    return false;
}

TEST(VelkSurfaceTinImpBreakline, SimpleInsertionFillsOrRefusesBeforeAnyChange)
{
    auto tin = buildDelaunayTin(latticeTerrainPoints(12));
    std::vector<std::uint32_t> live;
    for (std::uint32_t p = 0; p < tin->records().pointCount(); ++p)
        if (tin->ownerTriangle(p) != kNoIndex && !tin->isRangePoint(p)) live.push_back(p);
    std::mt19937 rng(3);
    std::uniform_int_distribution<std::size_t> pick(0, live.size() - 1);
    int inserted = 0, refused = 0;
    for (int k = 0; k < 60; ++k) {
        const std::uint32_t a = live[pick(rng)], b = live[pick(rng)];
        // Pairs already joined by an edge are skipped, as they need no fill and would count
        // towards neither outcome.
        if (a == b || tin->findConnectingEdge(a, b, nullptr, nullptr)) continue;
        SCOPED_TRACE(k);
        const KoGePoint3d pa = tin->getPoint3d(a), pb = tin->getPoint3d(b);
        // The oracle has to run before the insertion, which changes the locked edges it reads.
        // Breaklines locked in earlier rounds stay in the network and can cause refusals in later
        // ones.
        const bool refuse = meetsVertexOrLockedEdge(*tin, pa, pb);
        const auto before = velktest::triangleTriples(*tin);
        const Status st = tin->insertSimpleBreaklineEdge(a, b, true);
        if (refuse) {
            ++refused;
            EXPECT_EQ(st, VelkSurfaceStatus::kFailed);
            EXPECT_EQ(velktest::triangleTriples(*tin), before);
            continue;
        }
        ++inserted;
        ASSERT_EQ(st, VelkSurfaceStatus::kOk);
        expectSoundTin(*tin);
        EXPECT_TRUE(isLocked(*tin, a, b));
    }
    // Guards against a run that hardly reaches one of the branches: each outcome must occur at
    // least six times.
    EXPECT_GT(inserted, 5);
    EXPECT_GT(refused, 5);
}

TEST(VelkSurfaceTinImpBreakline, SimpleInsertionAcrossOneEdgeIsOneSwap)
{
    CrossingFixture f = makeCrossingFixture();
    VelkSurfaceTinImp& tin = *f.tin;
    // L and P see each other across the locked S-N only; unlocked, one swap joins them.
    for (std::uint32_t t = 0; t < tin.records().triangleCount(); ++t)
        if (tin.isInNetwork(t))
            for (std::uint32_t e = 0; e < 3; ++e) tin.setEdgeLockedFlag(t, e, false);
    // A swap turns two triangles into two others, so the number of triangle records must not grow.
    const std::uint32_t records = tin.records().triangleCount();
    ASSERT_EQ(tin.insertSimpleBreaklineEdge(f.l, f.p, true), VelkSurfaceStatus::kOk);
    EXPECT_EQ(tin.records().triangleCount(), records);
    EXPECT_TRUE(isLocked(tin, f.l, f.p));
    expectSoundTin(tin);
}

TEST(VelkSurfaceTinImpBreakline, SimpleInsertionThatLeavesTheNetworkChangesNothing)
{
    auto tin = buildDelaunayTin(latticeTerrainPoints(8));
    // The segment from (0,1) to (7,3) has y = 2 at x = 3.5, so the triangle found at (3.5, 2.05)
    // lies just above that spot. As 7 and 2 share no factor, no point with whole coordinates lies
    // inside the segment, and the test locks no edge, which leaves the hole as the reason to fail.
    const std::uint32_t a = pointAt(*tin, 0, 1), b = pointAt(*tin, 7, 3);
    // Cut a triangle out of the segment's way: the walk finds no neighbour across an edge.
    std::uint32_t hole = findNetworkTriangleBruteForce(*tin, 3.5, 2.05);
    ASSERT_NE(hole, kNoIndex);
    ASSERT_TRUE(tin->removeTriangle(hole));
    // Taken after the removal, so the baseline already contains the hole and the comparison shows
    // the effect of the insertion alone.
    const auto before = velktest::triangleTriples(*tin);
    EXPECT_EQ(tin->insertSimpleBreaklineEdge(a, b, true), VelkSurfaceStatus::kFailed);
    EXPECT_EQ(velktest::triangleTriples(*tin), before);
}

} // namespace
