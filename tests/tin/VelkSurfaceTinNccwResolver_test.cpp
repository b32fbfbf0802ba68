/*
 * Tests the repair of triangles that do not turn counter-clockwise: finding the rim of the region
 * to rebuild, choosing a strategy by problem kind, classifying the problems, and the repaired
 * network itself. A typical repair test damages the live TIN of a terrain handle, records in
 * keptFeatures what must survive, repairs, and asks findLostFeatures what is missing. Some tests
 * call a strategy directly through Resolver::create, others go through
 * VelkSurfaceTinTopologyResolver, which works on the handle. Repairs can put new point records in
 * place of old ones, so positions are noted beforehand and vertices looked up again by position.
 * The last two tests expect the repair to fail.
 */
#include "tin/VelkSurfaceTinNccwResolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>

#include "VelkSurfaceTinTopologyResolver.h"
#include "VelkSurfaceTolerances.h"
#include "support/VelkDebuggerCapture.h"
#include "support/VelkTinBuiltFixtures.h"
#include "support/VelkTinCraftedDamage.h"
#include "support/VelkTinFixtures.h"
#include "support/VelkTinMemoryStream.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

using Resolver = VelkSurfaceTinNonCcwResolverImp;

// The union of the stars of the region's vertices, and its rim as outer half-edges (start, end),
// by scanning every triangle.
struct BruteRim {
    // Filled in ascending triangle number; the test compares it with the resolver's list in that
    // order.
    std::vector<std::uint32_t> enlarged;
    std::set<std::pair<std::uint32_t, std::uint32_t>> rim;
};
BruteRim bruteRim(VelkSurfaceTinImp& tin, const std::vector<std::uint32_t>& region)
{
    std::set<std::uint32_t> points;
    for (const std::uint32_t tri : region)
        for (const std::uint32_t v : tin.triangleRecord(tri)->m_points) points.insert(v);
    BruteRim out;
    for (std::uint32_t tri = 0; tri < tin.records().triangleCount(); ++tri) {
        if (!tin.isInNetwork(tri)) continue;
        const auto& v = tin.triangleRecord(tri)->m_points;
        if (std::any_of(v, v + 3, [&](std::uint32_t p) { return points.count(p) != 0; })) out.enlarged.push_back(tri);
    }
    const std::set<std::uint32_t> inside(out.enlarged.begin(), out.enlarged.end());
    // An edge is on the rim when the triangle across it is not in the set. Seen from inside it
    // runs from v[e] to v[e + 1], and the outer triangle sees it reversed: triangle (4, 7, 9) with
    // edge 2 on the rim gives (4, 9).
    for (const std::uint32_t tri : out.enlarged)
        for (std::uint32_t e = 0; e < 3; ++e)
            if (!inside.count(tin.getNeighborTriangleFromEdge(tri, e))) {
                const auto& v = tin.triangleRecord(tri)->m_points;
                out.rim.emplace(v[(e + 1) % 3], v[e]);
            }
    return out;
}

// True when every rim point starts exactly one rim edge: the rim is one or more simple cycles.
bool rimIsSimple(const BruteRim& rim)
{
    // Where two stretches of the rim touch at a vertex, two edges start there and its count
    // becomes 2.
    std::map<std::uint32_t, int> starts;
    for (const auto& edge : rim.rim) ++starts[edge.first];
    return std::all_of(starts.begin(), starts.end(), [](const auto& s) { return s.second == 1; });
}

TEST(TinNonCcwResolver, TheRegionBoundaryIsTheRimOfTheStarsOfItsVertices)
{
    const auto tin = buildDelaunayTin(squareTerrainPoints(300, 7));
    std::mt19937 rng(11);
    int checked = 0;
    for (int trial = 0; trial < 60; ++trial) {
        // A random interior triangle and up to two triangles in a row beyond it.
        std::uniform_real_distribution<double> at(20.0, 80.0);
        std::vector<std::uint32_t> region{findVisibleTriangleBruteForce(*tin, at(rng), at(rng))};
        // The remainder asks for 0, 1 or 2 extra triangles, twenty trials of each. A step may lead
        // back to a triangle already taken, which is why repeats are removed below.
        for (int extra = trial % 3; extra > 0; --extra)
            region.push_back(tin->getNeighborTriangleFromEdge(region.back(), static_cast<std::uint32_t>(rng() % 3)));
        std::sort(region.begin(), region.end());
        region.erase(std::unique(region.begin(), region.end()), region.end());
        SCOPED_TRACE(testing::Message() << "trial " << trial << ", first triangle " << region[0]);

        const BruteRim expected = bruteRim(*tin, region);
        auto resolver = Resolver::create(0, tin.get(), region, nullptr);
        std::deque<VelkTinEdgeRecord> loop;
        std::vector<std::uint32_t> enlarged;
        const bool found = resolver->collectRegionBoundary(loop, region, enlarged);
        // The scan decides what to expect: on a pinched rim the resolver has to refuse, and the
        // trial ends without being counted in checked.
        if (!rimIsSimple(expected)) {
            EXPECT_FALSE(found) << "a pinched rim is no loop";
            continue;
        }
        ASSERT_TRUE(found);
        ++checked;
        EXPECT_EQ(enlarged, expected.enlarged);
        std::set<std::pair<std::uint32_t, std::uint32_t>> got;
        for (std::size_t k = 0; k < loop.size(); ++k) {
            const VelkTinEdgeRecord& rec = loop[k];
            got.emplace(rec.start, rec.end);
            // The records run backwards along the chain: a record that starts at 4 is followed by
            // one that ends at 4. The modulo pairs the last record with the first, so the loop
            // must also close.
            EXPECT_EQ(rec.start, loop[(k + 1) % loop.size()].end) << "record " << k << " does not chain";
            // The record names the outer triangle's half-edge with its lock.
            std::uint32_t a = kNoIndex, b = kNoIndex;
            tin->endPointsOfEdge(rec.triangle, rec.edge, a, b);
            EXPECT_EQ(std::make_pair(a, b), std::make_pair(rec.start, rec.end));
        }
        EXPECT_EQ(got, expected.rim);
    }
    // More than 40 of the 60 trials must reach the full comparison, or the pinched ones would
    // leave too little tested.
    EXPECT_GT(checked, 40);
}

TEST(TinNonCcwResolver, TheFactoryPicksTheStrategyOfTheKind)
{
    const auto tin = makeRangeSquareTin();
    const VelkTinNonCcwProblemMap problems;
    const std::vector<std::uint32_t> one{0};
    struct Case {
        const char* name;
        std::uint32_t kind;
        // A pointer, so that the table can hold a case without a TIN.
        VelkSurfaceTinImp* tin;
        const std::vector<std::uint32_t>* triangles;
        const char* type;
    };
    const std::vector<std::uint32_t> none;
    // The related bit decides the strategy only when it stands alone: together with the range bit
    // the result is range, and together with the beside-range bit it is noop.
    const Case cases[] = {
        {"isolated", 0, tin.get(), &one, "isolated"},
        {"related", kNonCcwRelated, tin.get(), &one, "grouped"},
        {"range", kNonCcwRangeTriangle, tin.get(), &one, "range"},
        {"range and related", kNonCcwRangeTriangle | kNonCcwRelated, tin.get(), &one, "range"},
        {"visible beside the range", kNonCcwBesideRange, tin.get(), &one, "noop"},
        {"beside the range and related", kNonCcwBesideRange | kNonCcwRelated, tin.get(), &one, "noop"},
        {"no triangles", 0, tin.get(), &none, "noop"},
        {"no TIN", 0, nullptr, &one, "noop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto resolver = Resolver::create(c.kind, c.tin, *c.triangles, &problems);
        // A resolver of none of these classes, or a null one, ends as "?" and so matches no case.
        const std::string type = dynamic_cast<VelkSurfaceTinNonCcwResolverImpIsolated*>(resolver.get())    ? "isolated"
                                 : dynamic_cast<VelkSurfaceTinNonCcwResolverImpGrouped*>(resolver.get())   ? "grouped"
                                 : dynamic_cast<VelkSurfaceTinNonCcwResolverImpRangeOnly*>(resolver.get()) ? "range"
                                 : dynamic_cast<VelkSurfaceTinNonCcwResolverImpNoop*>(resolver.get())      ? "noop"
                                                                                                           : "?";
        EXPECT_EQ(type, c.type);
        if (type == "noop") {
            EXPECT_FALSE(resolver->resolve());
        }
    }
}

TEST(TinNonCcwResolver, ClassifiesProblemsByTheirSurroundings)
{
    struct Case {
        const char* name;
        std::vector<std::uint32_t> (*damage)(VelkSurfaceTinImp&);
        // A set, because one group can spread over several kinds: at the hull some members lie
        // beside the range and others do not.
        std::set<std::uint32_t> kinds;
    };
    const Case cases[] = {
        {"one flipped triangle", [](VelkSurfaceTinImp& t) { return flipOneTriangle(t, 50, 50); }, {0}},
        {"a folded group", [](VelkSurfaceTinImp& t) { return foldGroup(t, 50, 50); }, {kNonCcwRelated}},
        {"a folded exterior fan", foldExteriorFan, {kNonCcwRangeTriangle}},
        {"a visible triangle at the hull", foldBesideRange, {kNonCcwBesideRange}},
        {"a group reaching the hull", foldGroupAtHull, {kNonCcwRelated, kNonCcwRelated | kNonCcwBesideRange}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto handle = makeSquareTerrainHandle(200, 5);
        VelkSurfaceTinImp& tin = handle->live();
        const std::vector<std::uint32_t> folded = c.damage(tin);
        ASSERT_FALSE(folded.empty());
        // The finder must report exactly the triangles the damage folded, and in the same order,
        // before their classification is judged.
        ASSERT_EQ(collectNonCcwTriangles(tin), folded);
        const VelkTinNonCcwClassification classes = classifyNonCcwTriangles(tin, folded);
        std::set<std::uint32_t> kinds;
        // Each listed triangle must carry the kind of its list, so it cannot stand in two lists.
        // Comparing the total with the number of folded triangles then shows whether one was left
        // out.
        std::size_t listed = 0;
        for (const auto& [kind, tris] : classes.byKind) {
            kinds.insert(kind);
            listed += tris.size();
            for (const std::uint32_t tri : tris) EXPECT_EQ(classes.problems.at(tri).kind, kind);
        }
        EXPECT_EQ(kinds, c.kinds);
        EXPECT_EQ(listed, folded.size());
        // Related is mutual, and holds exactly the problems of kind bit 1.
        for (const auto& [tri, problem] : classes.problems) {
            EXPECT_EQ((problem.kind & kNonCcwRelated) != 0, !problem.related.empty());
            for (const std::uint32_t other : problem.related)
                EXPECT_TRUE(classes.problems.at(other).related.count(tri));
        }
    }
}

// The live network vertices within the point tolerance of (x, y).
std::vector<std::uint32_t> liveVerticesAt(VelkSurfaceTinImp& tin, const KoGePoint3d& at)
{
    const double tol = VelkSurfaceTolerances::m_pointLiesOnPoint;
    std::vector<std::uint32_t> found;
    for (std::uint32_t p = 0; p < tin.records().pointCount(); ++p) {
        // x and y are compared separately, so a match lies in a small square around the position,
        // and elevation plays no part. A record without an owner triangle is passed over.
        const KoGePoint3d q = tin.getPoint3d(p);
        if (tin.ownerTriangle(p) != kNoIndex && std::fabs(q.x - at.x) <= tol && std::fabs(q.y - at.y) <= tol)
            found.push_back(p);
    }
    return found;
}

void setPointType(VelkSurfaceTinImp& tin, std::uint32_t point, std::uint32_t code)
{
    VelkSurfaceTinPoint& p = *tin.pointRecord(point);
    // The old type bits are cleared first, since a plain OR would mix the two codes; the other
    // flags stay as they are.
    p.m_flags = (p.m_flags & ~VelkSurfaceTinPoint::kTypeMask) | (code << VelkSurfaceTinPoint::kTypeShift);
}

TEST(TinNonCcwResolver, CoincidingVerticesComeBackAsOnePoint)
{
    struct Case {
        const char* name;
        int coinciding;
        // The vertex whose elevation and type the shared position keeps.
        std::uint32_t keeper;
    };
    const Case cases[] = {{"all three", 3, 0}, {"vertices 0 and 1", 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto handle = makeSquareTerrainHandle(200, 5);
        VelkSurfaceTinImp& tin = handle->live();
        std::uint32_t tri = kNoIndex;
        ASSERT_FALSE(makeCoincidentVertices(tin, 40, 60, c.coinciding, &tri).empty());
        // A copy, not a reference: the repair changes the records, and the old point numbers are
        // needed again at the end.
        const VelkSurfaceTinTriangle t = *tin.triangleRecord(tri);
        // Marks the keeper: after the repair, code 3 must read back as kPointType4 at the shared
        // position.
        setPointType(tin, t.m_points[c.keeper], 3);
        const KoGePoint3d shared = tin.getPoint3d(t.m_points[c.keeper]);
        const KoGePoint3d other = tin.getPoint3d(t.m_points[2]);
        const VelkTinKeptFeatures kept = keptFeatures(tin);

        // The isolated strategy on that triangle alone: its surroundings hold every fold.
        ASSERT_TRUE(Resolver::create(0, &tin, {tri}, nullptr)->resolve());
        EXPECT_TRUE(tin.validate(nullptr));
        EXPECT_EQ(findLostFeatures(tin, kept), "");
        const std::vector<std::uint32_t> at = liveVerticesAt(tin, shared);
        ASSERT_EQ(at.size(), 1u);
        // Compared exactly, because the keeper's elevation must be carried over unchanged, not
        // averaged with those of the other vertices.
        EXPECT_EQ(tin.getPoint3d(at[0]).z, shared.z);
        EXPECT_EQ(tin.getPointType(at[0]), VelkSurfacePoint::kPointType4);
        for (const std::uint32_t old : t.m_points) EXPECT_TRUE(tin.getPointDeletedFlag(old)) << "old record " << old;
        if (c.coinciding == 2) {
            // The two positions left are joined by a locked edge.
            const std::vector<std::uint32_t> second = liveVerticesAt(tin, other);
            ASSERT_EQ(second.size(), 1u);
            std::uint32_t joint = kNoIndex;
            VelkSurfaceTin::VelkSurfaceTinTriangleEdge edge = VelkSurfaceTin::kNoTriangleEdge;
            // The edge may be found from either end, so the second lookup runs when the first
            // finds nothing. Whichever succeeds supplies the triangle and edge for the lock check.
            ASSERT_TRUE(tin.findConnectingEdge(at[0], second[0], &joint, &edge) ||
                        tin.findConnectingEdge(second[0], at[0], &joint, &edge));
            EXPECT_TRUE(tin.getEdgeLockedFlag(joint, edge));
        }
    }
}

TEST(TinNonCcwResolver, ASliverVertexMovesOntoItsOppositeEdgeWhichKeepsItsLock)
{
    const auto handle = makeSquareTerrainHandle(200, 5);
    VelkSurfaceTinImp& tin = handle->live();
    std::uint32_t moved = kNoIndex;
    const std::vector<std::uint32_t> folded = makeSliver(tin, 50, 50, 5e-5, &moved);
    ASSERT_EQ(folded.size(), 1u);
    const std::uint32_t tri = folded[0];
    // With the moved vertex at position i, the opposite edge runs from j to h and has the number i
    // + 1. For i = 2 these are points 0 and 1 and edge 0.
    const std::uint32_t i = tin.findPointIndexFromPoint(tri, moved);
    const std::uint32_t j = tin.triangleRecord(tri)->m_points[(i + 1) % 3];
    const std::uint32_t h = tin.triangleRecord(tri)->m_points[(i + 2) % 3];
    tin.setEdgeLockedFlagBothSides(tri, (i + 1) % 3, true);
    // Read before the repair, as the point numbers may afterwards belong to retired records.
    const KoGePoint3d pi = tin.getPoint3d(moved), pj = tin.getPoint3d(j), ph = tin.getPoint3d(h);
    ASSERT_NE(pj.z, ph.z) << "the edge must slope to tell plan from space";
    const VelkTinKeptFeatures kept = keptFeatures(tin);

    VelkDebuggerCapture capture;
    ASSERT_TRUE(VelkSurfaceTinTopologyResolver(handle.get()).resolve(true));
    EXPECT_EQ(findLostFeatures(tin, kept), "");
    const std::vector<std::uint32_t> at = liveVerticesAt(tin, pi);
    ASSERT_EQ(at.size(), 1u);
    // The foot point in plan, its elevation on the edge's line.
    const KoGePoint3d q = tin.getPoint3d(at[0]);
    // f is the share of the way from j to h at which the foot point lies, measured in x and y
    // alone. With j at (0, 0, 0), h at (10, 0, 5) and the vertex at x = 4, f is 40 / 100 = 0.4 and
    // the expected point (4, 0, 2).
    const double dx = ph.x - pj.x, dy = ph.y - pj.y;
    const double f = ((pi.x - pj.x) * dx + (pi.y - pj.y) * dy) / (dx * dx + dy * dy);
    EXPECT_NEAR(q.x, pj.x + f * dx, 1e-9);
    EXPECT_NEAR(q.y, pj.y + f * dy, 1e-9);
    EXPECT_NEAR(q.z, pj.z + f * (ph.z - pj.z), 1e-9);
    // The lock runs on both halves of the split edge.
    const std::uint32_t nj = liveVerticesAt(tin, pj).at(0), nh = liveVerticesAt(tin, ph).at(0);
    for (const std::uint32_t end : {nj, nh}) {
        std::uint32_t half = kNoIndex;
        VelkSurfaceTin::VelkSurfaceTinTriangleEdge edge = VelkSurfaceTin::kNoTriangleEdge;
        ASSERT_TRUE(tin.findConnectingEdge(at[0], end, &half, &edge));
        EXPECT_TRUE(tin.getEdgeLockedFlag(half, edge));
    }
    // The moved vertex now lies between the two ends, so a direct edge would run over both halves.
    EXPECT_FALSE(tin.findConnectingEdge(nj, nh, nullptr, nullptr));
}

TEST(TinNonCcwResolver, AWhollyHiddenRegionIsRefilledHidden)
{
    const auto handle = makeSquareTerrainHandle(200, 5);
    VelkSurfaceTinImp& tin = handle->live();
    const auto near = [&](std::uint32_t tri, double radius) {
        const KoGePoint3d c = tin.getCentroid(tri);
        return std::hypot(c.x - 50, c.y - 50) < radius;
    };
    // Triangles are hidden out to 30 units but checked only out to 20, so the border between
    // hidden and visible ones is not judged.
    for (std::uint32_t tri = 0; tri < tin.records().triangleCount(); ++tri)
        if (tin.isInNetwork(tri) && near(tri, 30)) tin.setDeletedFlag(tri, true);
    ASSERT_FALSE(flipOneTriangle(tin, 50, 50).empty());
    VelkDebuggerCapture capture;
    ASSERT_TRUE(VelkSurfaceTinTopologyResolver(handle.get()).resolve(true));
    // The count is read again after the repair, so triangles it may have appended are checked too.
    for (std::uint32_t tri = 0; tri < tin.records().triangleCount(); ++tri)
        if (tin.isInNetwork(tri) && near(tri, 20)) {
            EXPECT_TRUE(tin.getDeletedFlag(tri)) << "triangle " << tri;
        }
}

// A point inside the neighbour across the flipped triangle's far edge, close to that edge, lies on
// no triangle without a vertex of the flipped one: the isolated repair cuts it out with them and
// must put it back too.
TEST(TinNonCcwResolver, TheIsolatedRepairPutsBackEveryPointItCutOut)
{
    const auto handle = makeSquareTerrainHandle(200, 5);
    VelkSurfaceTinImp& tin = handle->live();
    const std::uint32_t tri = findVisibleTriangleBruteForce(tin, 50, 50);
    const VelkSurfaceTinTriangle t = *tin.triangleRecord(tri);
    const KoGePoint3d v = tin.getPoint3d(t.m_points[0]), a = tin.getPoint3d(t.m_points[1]),
                      b = tin.getPoint3d(t.m_points[2]);
    // Edge 1 runs from a to b and lies opposite vertex 0, so this link leads to the triangle that
    // the vertex will be pushed into.
    const std::uint32_t beyond = t.m_neighbors[1];
    const KoGePoint3d x = tin.getPoint3d(tin.findOppositePointFromNeighbor(beyond, tri));
    // Both new positions are measured from this midpoint: the inserted point goes 0.4 of the way
    // to x, and vertex 0 goes 0.05 of its own distance past the edge. With v at (0, 10), m at (0,
    // 0) and x at (0, -10) they land at (0, -4) and (0, -0.5), so the fold stops short of the
    // point.
    const KoGePoint3d m((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2);
    std::uint32_t inner = kNoIndex;
    // Not legalised, so that the far edge stays.
    ASSERT_EQ(tin.insertPoint(m.x + 0.4 * (x.x - m.x), m.y + 0.4 * (x.y - m.y), m.z, VelkSurfacePoint::kAddedPoint,
                              &inner, true, false, true),
              VelkSurfaceStatus::kOk);
    // Crossing the edge turns the triangle clockwise. The step past it is small so that no other
    // triangle folds, which the next check confirms.
    tin.setCoordinates(t.m_points[0], m.x + 0.05 * (m.x - v.x), m.y + 0.05 * (m.y - v.y), v.z);
    ASSERT_EQ(foldedTrianglesBruteForce(tin), std::vector<std::uint32_t>{tri});
    // Kind 0 is the one the factory answers with the isolated strategy, so this makes sure the
    // intended repair is tested.
    ASSERT_EQ(classifyNonCcwTriangles(tin, {tri}).problems.at(tri).kind, 0u);
    const VelkTinKeptFeatures kept = keptFeatures(tin);

    VelkDebuggerCapture capture;
    ASSERT_TRUE(VelkSurfaceTinTopologyResolver(handle.get()).resolve(true));
    EXPECT_EQ(findLostFeatures(tin, kept), "");
    EXPECT_TRUE(tin.getPointDeletedFlag(inner)) << "the old record gave way to the re-inserted point";
}

// A triangle around point that has none of the triangle tri's other vertices, and the point's
// position in it.
std::pair<std::uint32_t, std::uint32_t> starTriangleAwayFrom(VelkSurfaceTinImp& tin, std::uint32_t point,
                                                             std::uint32_t tri)
{
    std::vector<std::uint32_t> star;
    tin.findTrianglesAtPoint(point, star);
    for (const std::uint32_t t : star) {
        const auto& v = tin.triangleRecord(t)->m_points;
        const auto& w = tin.triangleRecord(tri)->m_points;
        // A count of 1 means that point itself is the one shared vertex; the triangles next to tri
        // around the point share two. Around an interior vertex such a triangle exists once the
        // star has at least four.
        if (std::count_if(v, v + 3, [&](std::uint32_t p) { return std::find(w, w + 3, p) != w + 3; }) == 1)
            return {t, tin.findPointIndexFromPoint(t, point)};
    }
    // 3 is no vertex position, so it cannot be mistaken for one; findPointIndexFromPoint also
    // gives 3 for a point the triangle does not have.
    return {kNoIndex, 3};
}

// A triangle near the centre whose vertex 0 has moved 25 units in x, far beyond its star, after one
// of its edges was locked and a wall of locked edges was laid across the way (every edge across the
// line 12 units on): the lock's segment from the new position crosses it, so it cannot come back.
TEST(TinNonCcwResolver, ALockThatCannotComeBackFailsTheRepair)
{
    struct Case {
        const char* name;
        // The locked edge, by the triangle's vertices: 0-1 is its own, 0-x one to its surroundings.
        bool ownEdge;
    };
    const Case cases[] = {{"the triangle's own edge", true}, {"an edge to its surroundings", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto handle = makeSquareTerrainHandle(200, 5);
        VelkSurfaceTinImp& tin = handle->live();
        const std::uint32_t tri = findVisibleTriangleBruteForce(tin, 50, 50);
        const std::uint32_t v = tin.triangleRecord(tri)->m_points[0];
        if (c.ownEdge) {
            tin.setEdgeLockedFlagBothSides(tri, 0, true);
        } else {
            // Edge k of t leaves v towards a vertex that tri does not have, so the lock lies
            // outside the folded triangle.
            const auto [t, k] = starTriangleAwayFrom(tin, v, tri);
            tin.setEdgeLockedFlagBothSides(t, k, true);
        }
        const KoGePoint3d p = tin.getPoint3d(v);
        // An edge belongs to the wall when its ends lie on different sides of the line and both
        // are within 15 units of the vertex in y. For a vertex at x = 50 the wall stands at 62,
        // and the vertex goes to 75.
        const auto acrossTheWay = [&](std::uint32_t a, std::uint32_t b) {
            const KoGePoint3d qa = tin.getPoint3d(a), qb = tin.getPoint3d(b);
            return (qa.x < p.x + 12) != (qb.x < p.x + 12) && std::fabs(qa.y - p.y) < 15 && std::fabs(qb.y - p.y) < 15;
        };
        // Has to run before the move, since the test reads current positions. Fewer than three
        // locked edges would make too thin a wall to prove anything.
        ASSERT_GT(lockEdgesWhere(tin, acrossTheWay), 2);
        tin.setCoordinates(v, p.x + 25, p.y, p.z);
        EXPECT_FALSE(Resolver::create(0, &tin, {tri}, nullptr)->resolve());
    }
}

std::vector<unsigned char> streamOf(VelkSurfaceTinImp& tin)
{
    // The written bytes stand for the whole TIN, so a failed repair can be compared with the state
    // before it in one step.
    VelkTinMemoryStream out;
    // EXPECT and not ASSERT, because a failing ASSERT returns without a value, which this function
    // cannot do.
    EXPECT_TRUE(tin.writeTin(VelkTinMemoryStream::writeUInt, VelkTinMemoryStream::writeBytes, &out));
    return out.bytes;
}

// Links that no longer close a star, which a repair without a check first walks into: every turn
// ends within the triangle count, and the repair fails with the TIN as it was.
TEST(TinNonCcwResolver, BrokenStarsFailTheRepair)
{
    struct Case {
        const char* name;
        void (*breakStar)(VelkSurfaceTinImp&, std::uint32_t tri);
    };
    const Case cases[] = {
        {"two triangles around a vertex name each other for ever",
         [](VelkSurfaceTinImp& tin, std::uint32_t tri) {
             const std::uint32_t v = tin.triangleRecord(tri)->m_points[0];
             const auto [t, k] = starTriangleAwayFrom(tin, v, tri);
             const std::uint32_t next = tin.nextTriangleAtPoint(v, t, VelkSurfaceTin::kCounterClockwise);
             const std::uint32_t kn = tin.findPointIndexFromPoint(next, v);
             // Edge kn + 2 ends at v, and across it lies the next triangle counter-clockwise.
             // Linking it back to t makes the turn go t, next, t, next without ever closing the
             // star.
             tin.triangleRecord(next)->m_neighbors[(kn + 2) % 3] = t;
         }},
        {"a clockwise turn around a locked vertex leaves its star",
         [](VelkSurfaceTinImp& tin, std::uint32_t tri) {
             const std::uint32_t v = tin.triangleRecord(tri)->m_points[0];
             const auto [t, k] = starTriangleAwayFrom(tin, v, tri);
             // Edge k + 2 ends at v, so this puts a locked edge at the folded triangle's vertex,
             // away from the triangle itself.
             tin.setEdgeLockedFlagBothSides(t, (k + 2) % 3, true);
             const std::uint32_t w = tin.triangleRecord(tri)->m_points[1];
             const auto away = starTriangleAwayFrom(tin, w, tri);
             ASSERT_EQ(tin.findPointIndexFromPoint(away.first, v), 3u);
             // Across edge k lies the next triangle clockwise around v. The one put there comes
             // from the star of w and lacks v, so the turn loses its centre.
             tin.triangleRecord(t)->m_neighbors[k] = away.first;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto handle = makeSquareTerrainHandle(200, 5);
        VelkSurfaceTinImp& tin = handle->live();
        // The fold comes first, while the stars are still whole for the helper; it also gives the
        // resolver something to repair.
        const std::vector<std::uint32_t> folded = flipOneTriangle(tin, 50, 50);
        ASSERT_EQ(folded.size(), 1u);
        c.breakStar(tin, folded[0]);
        // Taken after both the fold and the broken link: the failed repair has to leave this
        // damaged state, not the terrain as it was built.
        const std::vector<unsigned char> before = streamOf(tin);
        EXPECT_FALSE(VelkSurfaceTinTopologyResolver(handle.get()).resolve(false));
        EXPECT_EQ(streamOf(tin), before);
    }
}

} // namespace
