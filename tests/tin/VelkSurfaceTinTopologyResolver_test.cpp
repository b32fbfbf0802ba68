/*
 * Exercises the topology resolver by building a TIN, damaging its records directly and checking
 * what validation and repair make of it. Most repair tests share one path: a damage function folds
 * triangles, the TIN's kept features or its serialized stream are captured, the resolver runs, and
 * the result is compared with that capture. A repair that succeeds must give a valid network with
 * its points and locks intact, and one that fails must leave the stream byte for byte as it was.
 * The capture has to come after the damage and before the resolver, since it is the damaged state
 * that both outcomes are measured against.
 */
#include "VelkSurfaceTinTopologyResolver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>

#include "VelkSurfaceTin.h"
#include "support/VelkDebuggerCapture.h"
#include "support/VelkTinBuiltFixtures.h"
#include "support/VelkTinCraftedDamage.h"
#include "support/VelkTinFixtures.h"
#include "support/VelkTinMemoryStream.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

// A handle that lets the test damage its records.
class DamageableTin : public VelkSurfaceTin {
public:
    DamageableTin() : VelkSurfaceTin(nullptr, nullptr, true) {}
    // Gives the test the live records, so it can write states that the handle's own insertion
    // would not produce.
    VelkSurfaceTinImp& records() { return *tinImp(); }
};

// Returns void because a gtest ASSERT needs that. A failed ASSERT leaves only this helper, and the
// calling test runs on, marked as failed.
void loadRandomPoints(VelkSurfaceTin& tin, int count)
{
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> u(0.0, 100.0);
    KoArray<KoGePoint3d> points;
    for (int k = 0; k < count; ++k) points.append(KoGePoint3d(u(rng), u(rng), u(rng)));
    ASSERT_EQ(tin.addPointArray(points, VelkSurfacePoint::kAddedPoint, nullptr), VelkSurfaceStatus::kOk);
}

} // namespace

TEST(TinTopologyResolver, ReportsTheCountersOfTheLiveTin)
{
    // Must exist before the failing validation below, whose debugger output is read back from it
    // at the end of the test.
    VelkDebuggerCapture capture;
    DamageableTin tin;
    loadRandomPoints(tin, 200);
    // Starting at -1 tells a counter that was written as 0 from one that was never written.
    int nonCcw = -1, boundary = -1, badNeighbors = -1, nonShared = -1;
    EXPECT_TRUE(VelkSurfaceTinTopologyResolver(&tin).validate(&nonCcw, &boundary, &badNeighbors, &nonShared));
    EXPECT_EQ(nonCcw, 0);
    // A sound TIN still has a border, so this counter is expected to be 4 and not 0 like the
    // others.
    EXPECT_EQ(boundary, 4);
    EXPECT_EQ(badNeighbors, 0);
    EXPECT_EQ(nonShared, 0);
    // Each counter pointer is optional; the result alone can be asked for.
    EXPECT_TRUE(VelkSurfaceTinTopologyResolver(&tin).validate(nullptr, nullptr, nullptr, nullptr));

    // Turning one interior triangle clockwise is damage the resolver's validation sees.
    std::uint32_t tri = kNoIndex;
    VelkSurfaceTin::VelkSurfaceTinTrianglePoint vertex;
    VelkSurfaceTin::VelkSurfaceTinTriangleEdge edge;
    ASSERT_EQ(tin.findTriangleAtXY(50.0, 50.0, &tri, &vertex, &edge, kNoIndex), VelkSurfaceStatus::kOk);
    VelkSurfaceTinTriangle* record = tin.records().triangleRecord(tri);
    // Swapping two vertices reverses the winding: (a, b, c) becomes (a, c, b). The neighbour links
    // are not reordered to match, so only the winding counter is checked afterwards.
    std::swap(record->m_points[1], record->m_points[2]);
    EXPECT_FALSE(VelkSurfaceTinTopologyResolver(&tin).validate(&nonCcw, nullptr, nullptr, nullptr));
    EXPECT_GE(nonCcw, 1);
    EXPECT_NE(capture.text().find(L"TIN validation failed.\n"), std::wstring::npos);
}

TEST(TinTopologyResolver, WithoutATinValidationFails)
{
    int nonCcw = -1;
    EXPECT_FALSE(VelkSurfaceTinTopologyResolver(nullptr).validate(&nonCcw, nullptr, nullptr, nullptr));
    // Without a TIN the output is not even reset, so a caller can't take the counter for a result.
    EXPECT_EQ(nonCcw, -1);
}

namespace {

// The bytes stand for the whole written state of the TIN, so two equal streams mean that nothing
// which gets written has changed.
std::vector<unsigned char> streamOf(VelkSurfaceTinImp& tin)
{
    VelkTinMemoryStream out;
    EXPECT_TRUE(tin.writeTin(VelkTinMemoryStream::writeUInt, VelkTinMemoryStream::writeBytes, &out));
    return out.bytes;
}

// Finds points that no triangle owns although they aren't flagged as removed. A repair that cuts
// points out and doesn't put them all back would leave such records.
std::vector<std::uint32_t> livePointsOutsideTheNetwork(VelkSurfaceTinImp& tin)
{
    std::vector<std::uint32_t> outside;
    for (std::uint32_t p = 0; p < tin.records().pointCount(); ++p) {
        const VelkSurfaceTinPoint& record = *tin.pointRecord(p);
        if (!(record.m_flags & VelkSurfaceTinPoint::kRemovedMask) && tin.ownerTriangle(p) == kNoIndex)
            outside.push_back(p);
    }
    return outside;
}

// The damage function returns the folded triangles. An empty result means that no damage was made,
// and the tests assert against it so that a case can't pass on a sound TIN.
struct DamageCase {
    const char* name;
    std::vector<std::uint32_t> (*damage)(VelkSurfaceTinImp&);
};

const DamageCase kRepairableDamage[] = {
    {"a flipped triangle", [](VelkSurfaceTinImp& t) { return flipOneTriangle(t, 50, 50); }},
    {"a sliver", [](VelkSurfaceTinImp& t) { return makeSliver(t, 50, 50, 1e-6, nullptr); }},
    {"three coincident vertices", [](VelkSurfaceTinImp& t) { return makeCoincidentVertices(t, 40, 60, 3, nullptr); }},
    {"two coincident vertices", [](VelkSurfaceTinImp& t) { return makeCoincidentVertices(t, 60, 40, 2, nullptr); }},
    {"a folded group", [](VelkSurfaceTinImp& t) { return foldGroup(t, 50, 50); }},
    {"a clockwise exterior fan", foldExteriorFan},
    // Re-inserted beyond the cut region, in a triangle outside its rim.
    {"a vertex moved far beyond its star",
     [](VelkSurfaceTinImp& t) {
         const std::uint32_t v = t.triangleRecord(findVisibleTriangleBruteForce(t, 50, 50))->m_points[0];
         const KoGePoint3d p = t.getPoint3d(v);
         // Only the coordinates change; the triangles around the vertex keep their records and are
         // stretched over their neighbours, which folds some of them.
         t.setCoordinates(v, p.x + 25, p.y, p.z);
         return foldedTrianglesBruteForce(t);
     }},
    {"two flipped triangles apart",
     [](VelkSurfaceTinImp& t) {
         std::vector<std::uint32_t> folded = flipOneTriangle(t, 30, 30);
         const std::vector<std::uint32_t> second = flipOneTriangle(t, 70, 70);
         folded.insert(folded.end(), second.begin(), second.end());
         // A second flip that failed is reported as empty instead of being hidden behind the
         // triangles of the first.
         return second.empty() ? second : folded;
     }},
    {"a flipped triangle, a folded group and an exterior fan",
     [](VelkSurfaceTinImp& t) {
         // Elements of a braced list are evaluated from left to right, so the three damages are
         // applied in this order.
         const std::vector<std::uint32_t> parts[] = {flipOneTriangle(t, 30, 70), foldGroup(t, 70, 30, nullptr),
                                                     foldExteriorFan(t)};
         std::vector<std::uint32_t> folded;
         for (const auto& part : parts) {
             if (part.empty()) return part;
             folded.insert(folded.end(), part.begin(), part.end());
         }
         return folded;
     }},
};

} // namespace

TEST(TinTopologyResolver, RepairsFoldedTrianglesKeepingEveryPoint)
{
    for (const DamageCase& c : kRepairableDamage) {
        SCOPED_TRACE(c.name);
        const auto tin = makeSquareTerrainHandle(200, 5);
        VelkSurfaceTinImp& live = tin->live();
        ASSERT_FALSE(c.damage(live).empty());
        // Taken after the damage, so a moved vertex is expected to stay at its new position, not
        // to return to the old one.
        const VelkTinKeptFeatures kept = keptFeatures(live);
        VelkDebuggerCapture capture;
        VelkSurfaceTinTopologyResolver resolver(tin.get());
        EXPECT_TRUE(resolver.resolve(true));
        // Repaired in place: the resolver's TIN is still the handle's.
        EXPECT_EQ(&tin->live(), &live);
        EXPECT_TRUE(resolver.validate(nullptr, nullptr, nullptr, nullptr));
        EXPECT_EQ(checkTinTopology(live), "");
        EXPECT_EQ(findLostFeatures(live, kept), "");
        EXPECT_EQ(foldedTrianglesBruteForce(live), std::vector<std::uint32_t>());
        // Nothing left locked by the repair, no point record left outside the network unless removed.
        EXPECT_TRUE(keptFeatures(live).lockedEdges.empty());
        EXPECT_EQ(livePointsOutsideTheNetwork(live), std::vector<std::uint32_t>());
    }
}

TEST(TinTopologyResolver, ASoundTinOrOtherDamageIsLeftAlone)
{
    VelkDebuggerCapture capture;
    const auto tin = makeSquareTerrainHandle(100, 2);
    const std::vector<unsigned char> before = streamOf(tin->live());
    EXPECT_TRUE(VelkSurfaceTinTopologyResolver(tin.get()).resolve(true));
    // The flag decides what a sound TIN means: with the check first it is a success at once,
    // without it the lack of anything to repair is a failure.
    EXPECT_FALSE(VelkSurfaceTinTopologyResolver(tin.get()).resolve(false)) << "nothing to repair";
    EXPECT_EQ(streamOf(tin->live()), before);

    // A broken link is damage no resolver mends, even beside a flipped triangle.
    ASSERT_FALSE(flipOneTriangle(tin->live(), 50, 50).empty());
    // Taken before the link is cut. The link is put back before the comparison, so the streams
    // match only if the resolver left the flipped triangle alone too.
    const std::vector<unsigned char> damaged = streamOf(tin->live());
    VelkSurfaceTinTriangle* record = tin->live().triangleRecord(findVisibleTriangleBruteForce(tin->live(), 20, 20));
    const std::uint32_t link = record->m_neighbors[0];
    // Cuts one side only; the triangle across the edge is not touched, so the two no longer agree.
    record->m_neighbors[0] = kNoIndex;
    EXPECT_FALSE(VelkSurfaceTinTopologyResolver(tin.get()).resolve(true));
    record->m_neighbors[0] = link;
    EXPECT_EQ(streamOf(tin->live()), damaged);
    EXPECT_FALSE(VelkSurfaceTinTopologyResolver(nullptr).resolve(true));
}

TEST(TinTopologyResolver, AFailedRepairLeavesTheTinAsItWas)
{
    struct Case {
        const char* name;
        void (*damage)(VelkSurfaceTinImp&);
    };
    const Case cases[] = {
        {"a visible triangle beside the range", [](VelkSurfaceTinImp& t) { ASSERT_FALSE(foldBesideRange(t).empty()); }},
        // The flipped triangle is repaired first, then the one beside the range has no strategy.
        {"a flipped triangle and one beside the range",
         [](VelkSurfaceTinImp& t) {
             ASSERT_FALSE(flipOneTriangle(t, 50, 50).empty());
             ASSERT_FALSE(foldBesideRange(t).empty());
         }},
        {"a group reaching the range", [](VelkSurfaceTinImp& t) { ASSERT_FALSE(foldGroupAtHull(t).empty()); }},
        // Cut out, refilled and given its points back before the lock fails.
        {"a lock that cannot come back",
         [](VelkSurfaceTinImp& t) {
             const std::uint32_t tri = findVisibleTriangleBruteForce(t, 50, 50);
             const std::uint32_t v = t.triangleRecord(tri)->m_points[0];
             // Edge 0 starts at vertex 0, so this locks an edge of the very vertex that is moved
             // below.
             t.setEdgeLockedFlagBothSides(tri, 0, true);
             const KoGePoint3d p = t.getPoint3d(v);
             ASSERT_GT(lockEdgesWhere(t,
                                      [&](std::uint32_t a, std::uint32_t b) {
                                          const KoGePoint3d qa = t.getPoint3d(a), qb = t.getPoint3d(b);
                                          // Locks a fence of edges across x = p.x + 12. With v at
                                          // (50, 50), these have one end on each side of x = 62
                                          // and both ends at y between 35 and 65. Once v is at x =
                                          // 75, its own locked edge would have to cross that fence
                                          // to reach its other end.
                                          return (qa.x < p.x + 12) != (qb.x < p.x + 12) && std::fabs(qa.y - p.y) < 15 &&
                                                 std::fabs(qb.y - p.y) < 15;
                                      }),
                       2);
             // Moved last, because the fence is chosen from the positions before the move.
             t.setCoordinates(v, p.x + 25, p.y, p.z);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VelkDebuggerCapture capture;
        const auto tin = makeSquareTerrainHandle(200, 5);
        c.damage(tin->live());
        const std::vector<unsigned char> before = streamOf(tin->live());
        // The second pass runs on the TIN that the first one left, so both modes have to restore
        // it.
        for (const bool checkFirst : {true, false}) {
            EXPECT_FALSE(VelkSurfaceTinTopologyResolver(tin.get()).resolve(checkFirst));
            EXPECT_EQ(streamOf(tin->live()), before);
        }
    }
}

TEST(TinTopologyResolver, RepairsKeepEveryLockedEdge)
{
    struct Case {
        const char* name;
        std::vector<std::uint32_t> (*damage)(VelkSurfaceTinImp&, std::uint32_t* moved);
        double x, y;
    };
    // Every edge within 25 of the damage at (x, y) is locked but those of the moved vertex, whose
    // new position would make them cross: locks inside the cut region (between inner points, from
    // inner points to its rim, chords between rim points), on the rim and beyond it; for the
    // exterior, the border of the data.
    const Case cases[] = {
        {"a flipped triangle", [](VelkSurfaceTinImp& t, std::uint32_t* m) { return flipOneTriangle(t, 50, 50, m); }, 50,
         50},
        {"a sliver", [](VelkSurfaceTinImp& t, std::uint32_t* m) { return makeSliver(t, 50, 50, 1e-6, m); }, 50, 50},
        {"a folded group", [](VelkSurfaceTinImp& t, std::uint32_t* m) { return foldGroup(t, 50, 50, m); }, 50, 50},
        {"a clockwise exterior fan", [](VelkSurfaceTinImp& t, std::uint32_t*) { return foldExteriorFan(t); }, 50, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto tin = makeSquareTerrainHandle(200, 5);
        VelkSurfaceTinImp& live = tin->live();
        // Stays kNoIndex for the exterior fan, which moves no reported vertex; then no point is
        // left out of the locking.
        std::uint32_t moved = kNoIndex;
        ASSERT_FALSE(c.damage(live, &moved).empty());
        const auto nearTheDamage = [&](std::uint32_t a, std::uint32_t b) {
            const auto near = [&](std::uint32_t p) {
                const KoGePoint3d q = live.getPoint3d(p);
                // Both ends of an edge must pass. Around (50, 50), a point at (65, 70) is exactly
                // 25 away and still counts.
                return p != moved && std::hypot(q.x - c.x, q.y - c.y) <= 25;
            };
            return near(a) && near(b);
        };
        ASSERT_GT(lockEdgesWhere(live, nearTheDamage), 30);
        // Taken after the locking, so that the new locks are among the features to be kept.
        const VelkTinKeptFeatures kept = keptFeatures(live);
        VelkDebuggerCapture capture;
        EXPECT_TRUE(VelkSurfaceTinTopologyResolver(tin.get()).resolve(true));
        EXPECT_EQ(checkTinTopology(live), "");
        EXPECT_EQ(findLostFeatures(live, kept), "");
    }
}

// Random folds with random locks about: each repair either succeeds, keeping every point and lock in
// a valid TIN, or fails with the TIN's stream unchanged.
TEST(TinTopologyResolver, RandomFoldsAreRepairedOrLeftAsTheyWere)
{
    int repaired = 0;
    // The seed sets both the terrain and the random choices, so the traced number is enough to
    // repeat a failing round.
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 rng(seed);
        const auto tin = makeSquareTerrainHandle(150, seed);
        VelkSurfaceTinImp& live = tin->live();
        std::uniform_real_distribution<double> at(15.0, 85.0), unit(0.0, 1.0);
        const std::uint32_t tri = findVisibleTriangleBruteForce(live, at(rng), at(rng));
        const std::uint32_t v = live.triangleRecord(tri)->m_points[rng() % 3];
        // Locks about a fifth of the edges, but none at v, whose edges are about to move.
        lockEdgesWhere(live, [&](std::uint32_t a, std::uint32_t b) { return a != v && b != v && unit(rng) < 0.2; });
        const KoGePoint3d p = live.getPoint3d(v);
        // A full turn of directions and a shift of 3 to 15. Draws of 0.25 and 0.5 give a quarter
        // turn and 9, which moves v by 9 along y.
        const double angle = 6.283185307179586 * unit(rng), distance = 3.0 + 12.0 * unit(rng);
        live.setCoordinates(v, p.x + distance * std::cos(angle), p.y + distance * std::sin(angle), p.z);
        // A short move may fold nothing; such a seed is skipped and doesn't count as repaired.
        if (foldedTrianglesBruteForce(live).empty()) continue;
        const VelkTinKeptFeatures kept = keptFeatures(live);
        const std::vector<unsigned char> before = streamOf(live);
        VelkDebuggerCapture capture;
        if (VelkSurfaceTinTopologyResolver(tin.get()).resolve(true)) {
            ++repaired;
            EXPECT_EQ(checkTinTopology(live), "");
            EXPECT_EQ(findLostFeatures(live, kept), "");
        } else {
            EXPECT_EQ(streamOf(live), before);
        }
    }
    // Keeps the test from passing on failures alone: at least 20 of the 40 seeds must end in a
    // repair, with skipped seeds counting against it.
    EXPECT_GE(repaired, 20);
}
