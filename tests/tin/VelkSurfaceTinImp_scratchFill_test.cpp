/*
 * Tests how gaps in a triangle network are closed: holes filled through a scratch TIN or by ear
 * clipping, and an open outer border joined to the four range points. A hole is described by a
 * loop of edge records seen from the triangles that remain, or by open records where there are
 * none. The filling tests cut or lay out such a loop, fill it, and check the links and the n - 2
 * triangles that a simple loop of n edges takes. Refused fills matter as much, since a caller then
 * goes on to another method with the same loop.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "platform/math/VelkGeUtils.h"
#include "support/VelkGeometryOracles.h"
#include "support/VelkTinBuiltFixtures.h"
#include "support/VelkTinFixtures.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkTinEdgeRecord.h"
#include "tin/VelkTinEdgeTable.h"

namespace {

using EdgeKey = std::pair<std::uint32_t, std::uint32_t>;

// The smaller number comes first, so an edge recorded from either of its sides gives the same key.
EdgeKey undirected(std::uint32_t a, std::uint32_t b)
{
    return {std::min(a, b), std::max(a, b)};
}

// The star of a point cut out as deletion cuts it: its loop, the star's triangles removed.
std::deque<VelkTinEdgeRecord> cutStar(VelkSurfaceTinImp& tin, std::uint32_t point)
{
    std::vector<std::uint32_t> star;
    // The loop is read off the star's triangles, so it has to be taken before they are removed.
    // The point is flagged last, when no triangle uses it any more.
    std::deque<VelkTinEdgeRecord> loop = starLoop(tin, point, star);
    tin.removeTriangles(star);
    tin.setPointDeletedFlag(point, true);
    return loop;
}

TEST(TinScratchFill, TriplesThatTriangulateTheLoopBuildLinkedTriangles)
{
    auto tin = buildDelaunayTin(squareTerrainPoints(200, 3));
    const std::uint32_t point = tin->triangleRecord(findVisibleTriangleBruteForce(*tin, 50.0, 50.0))->m_points[0];
    std::deque<VelkTinEdgeRecord> loop = cutStar(*tin, point);
    const std::vector<std::uint32_t> points = tin->edgeLoopToPointLoop(loop);
    std::vector<std::uint32_t> triples;
    ASSERT_TRUE(tin->earClipPolygon(points, triples));
    const std::uint32_t before = tin->getNumberOfTriangles();
    ASSERT_TRUE(tin->buildTrianglesFromTriples(loop, triples, nullptr, nullptr, false));
    // Success uses the loop up. A star with six rim points is closed by four triangles.
    EXPECT_TRUE(loop.empty());
    EXPECT_EQ(tin->getNumberOfTriangles(), before + points.size() - 2);
    EXPECT_EQ(checkTinTopology(*tin), "");
}

// A TIN over [0, 100]^2 whose inside of a random star polygon has been cut out after the polygon
// was forced in as breaklines: loop receives the polygon's rim as seen from outside.
struct PolygonHole {
    // Held by pointer, so the TIN that the loop's records were built with keeps its address when
    // the hole is returned by value.
    std::unique_ptr<VelkSurfaceTinImp> tin;
    std::deque<VelkTinEdgeRecord> loop;
    double area = 0.0;
};

PolygonHole cutPolygonHole(unsigned seed, int vertices)
{
    PolygonHole hole;
    std::mt19937 rng(seed);
    const KoArray<KoGePoint3d> star = velktest::makeStarPolygon(rng, vertices, {50.3, 49.6, 0}, 35);
    hole.area = VelkGeUtils::polygonArea(star, false);
    std::vector<KoGePoint3d> outside;
    // No other point may lie inside the polygon or within 0.5 of it. The hole then has only the
    // polygon's corners, and each side can stand as a single edge between two of them.
    for (const KoGePoint3d& p : squareTerrainPoints(300, seed))
        if (velktest::windingNumber(p.x, p.y, star) == 0 && velktest::distanceToBorder(p.x, p.y, star) > 0.5)
            outside.push_back(p);
    hole.tin = buildDelaunayTin(outside);
    VelkSurfaceTinImp& tin = *hole.tin;
    std::vector<std::uint32_t> corners;
    // EXPECT is used throughout because a fatal assertion cannot return from a function that
    // yields a value.
    EXPECT_EQ(tin.addPointArray(star, VelkSurfacePoint::kAddedPoint, nullptr, &corners), VelkSurfaceStatus::kOk);
    // The breakline is an open chain, so the first corner is repeated to force in the closing side
    // as well.
    KoArray<KoGePoint3d> ring = star;
    ring.append(KoGePoint3d(star.first()));
    EXPECT_EQ(tin.addBreakline(ring, false, true), VelkSurfaceStatus::kOk);
    const std::size_t n = corners.size();
    for (std::size_t k = 0; k < n; ++k) {
        std::uint32_t tri = kNoIndex;
        VelkSurfaceTinImp::Edge edge = VelkSurfaceTin::kNoTriangleEdge;
        // The corners are given in reverse: the forward direction belongs to the triangle inside,
        // which is about to go, and the reverse one to the triangle outside, which stays.
        EXPECT_TRUE(tin.findConnectingEdge(corners[(k + 1) % n], corners[k], &tri, &edge));
        hole.loop.emplace_back(tri, edge, &tin);
    }
    std::vector<std::uint32_t> inside;
    for (std::uint32_t tri = 0; tri < tin.records().triangleCount(); ++tri) {
        // One point per triangle is enough, because the forced sides keep triangles from crossing
        // the polygon. They are collected first and removed together, so the scan never runs over
        // a changing network.
        const KoGePoint3d m = tin.getCentroid(tri);
        if (tin.isInNetwork(tri) && velktest::windingNumber(m.x, m.y, star) != 0) inside.push_back(tri);
    }
    tin.removeTriangles(inside);
    return hole;
}

TEST(TinScratchFill, RandomSimpleLoopsFillWithLinkedTrianglesFromTheirScratchTin)
{
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        // Seeds 1 to 6 give polygons with 11 to 31 corners.
        PolygonHole hole = cutPolygonHole(seed, 7 + 4 * static_cast<int>(seed));
        VelkSurfaceTinImp& tin = *hole.tin;
        const std::size_t n = hole.loop.size();
        const std::uint32_t before = tin.getNumberOfTriangles(), records = tin.records().triangleCount();
        ASSERT_EQ(tin.fillPolygonByScratchTin(hole.loop, nullptr, nullptr, false), 0);
        EXPECT_EQ(tin.getNumberOfTriangles(), before + n - 2);
        EXPECT_EQ(checkTinTopology(tin), "");
        EXPECT_TRUE(tin.validate(nullptr));
        double area = 0.0;
        // The new triangles are expected behind the old record count, not in the records the cut
        // gave up. Their areas must add up to the polygon, so a missing or misplaced triangle
        // shows.
        for (std::uint32_t tri = records; tri < tin.records().triangleCount(); ++tri) {
            KoGePoint3d c[3];
            tin.getPoints(tri, c);
            area += VelkGeUtils::triangleArea(c[0], c[1], c[2]);
            EXPECT_FALSE(tin.getDeletedFlag(tri));
        }
        EXPECT_NEAR(area, hole.area, 1e-9 * hole.area);
    }
}

TEST(TinScratchFill, ALoopTheScratchTinCannotTakeWholeFallsBackWithTheLoopUntouched)
{
    // The vertex (5, 1e-5) lies within the snap distance of the far edge (0, 0)-(10, 0): the scratch
    // TIN snaps that edge's walk onto it and leaves the edge out.
    VelkSurfaceTinImp tin;
    // A square whose upper side is pulled down to a notch almost touching the bottom side.
    const std::vector<KoGePoint3d> corners = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {5, 1e-5, 0}, {0, 10, 0}};
    const std::uint32_t first = tin.addPoint(VelkSurfacePoint::kAddedPoint, std::uint32_t(corners.size()));
    std::vector<std::uint32_t> points;
    std::deque<VelkTinEdgeRecord> loop;
    for (std::uint32_t k = 0; k < corners.size(); ++k) {
        tin.setCoordinates(first + k, corners[k].x, corners[k].y, 0.0);
        points.push_back(first + k);
    }
    // No triangle exists around this loop, so the records are open. They run backwards, from
    // corner k + 1 to corner k, like a rim seen from outside; the last one goes from corner 0 to
    // corner 4.
    for (std::uint32_t k = 0; k < corners.size(); ++k)
        loop.push_back(VelkTinEdgeRecord::open(first + (k + 1) % corners.size(), first + k));
    // Filled with junk to show that a failed call clears the list.
    std::vector<std::uint32_t> triples = {9, 9, 9};
    EXPECT_FALSE(tin.triangulateLoopInScratchTin(points, triples));
    EXPECT_TRUE(triples.empty());
    const std::deque<VelkTinEdgeRecord> kept = loop;
    // 1 asks the caller to try another way, and 0 means filled. Loop and triangle records are
    // unchanged, so ear clipping can take over and make the three triangles of a five-cornered
    // loop.
    EXPECT_EQ(tin.fillPolygonByScratchTin(loop, nullptr, nullptr, true), 1);
    ASSERT_EQ(loop.size(), kept.size());
    EXPECT_EQ(tin.records().triangleCount(), 0u);
    EXPECT_EQ(tin.fillPolygonByEarClipping(loop, nullptr, nullptr, true, false), 0);
    EXPECT_EQ(tin.records().triangleCount(), corners.size() - 2);
}

TEST(TinScratchFill, TriplesLeavingAnInnerEdgeUnmatchedAreRefused)
{
    auto tin = buildDelaunayTin(squareTerrainPoints(200, 4));
    const std::uint32_t point = tin->triangleRecord(findVisibleTriangleBruteForce(*tin, 40.0, 60.0))->m_points[1];
    std::deque<VelkTinEdgeRecord> loop = cutStar(*tin, point);
    std::vector<std::uint32_t> triples;
    ASSERT_TRUE(tin->earClipPolygon(tin->edgeLoopToPointLoop(loop), triples));
    // At least two triples are needed, so that dropping the last one leaves an inner edge with a
    // triangle on one side only. Six rim points give 12 entries, cut here to 9.
    ASSERT_GE(triples.size(), 6u);
    triples.resize(triples.size() - 3);
    EXPECT_FALSE(tin->buildTrianglesFromTriples(loop, triples, nullptr, nullptr, true));
}

TEST(TinScratchFill, ARecordAndItsTwinAreOpenedAndAStrayNeighbourIsRefused)
{
    auto tin = buildDelaunayTin(squareTerrainPoints(100, 5));
    // Two neighbours a and b across a's edge 0, and c beyond another edge of b.
    const std::uint32_t a = findVisibleTriangleBruteForce(*tin, 50.0, 50.0);
    const std::uint32_t b = tin->getNeighborTriangleFromEdge(a, 0);
    const std::uint32_t eb = tin->findEdgeFacingNeighbor(b, a);
    const std::uint32_t fb = (eb + 1) % 3;
    const std::uint32_t c = tin->getNeighborTriangleFromEdge(b, fb);
    const std::uint32_t ec = tin->findEdgeFacingNeighbor(c, b);
    const std::uint32_t other = (ec + 1) % 3, otherTri = tin->getNeighborTriangleFromEdge(c, other);
    ASSERT_NE(otherTri, kNoIndex);

    // The edge between a and b appears from both sides, with an unrelated record in between. The
    // two are twins although they are not adjacent in the loop.
    std::deque<VelkTinEdgeRecord> slit = {VelkTinEdgeRecord(a, 0, tin.get()), VelkTinEdgeRecord(c, other, tin.get()),
                                          VelkTinEdgeRecord(b, eb, tin.get())};
    ASSERT_TRUE(tin->splitSelfTouchingBoundary(slit));
    EXPECT_EQ(slit[0].triangle, kNoIndex);
    // Edges are numbered 0 to 2, so 3 stands for no edge.
    EXPECT_EQ(slit[0].edge, 3u);
    EXPECT_EQ(slit[1].triangle, c);
    EXPECT_EQ(slit[2].triangle, kNoIndex);
    // Twins run in opposite directions, and opening them must keep their end points.
    EXPECT_EQ(slit[2].start, slit[0].end);

    // c's record faces b, but b's record faces a. The neighbour is in the loop without the
    // matching edge, so there is no twin to pair with.
    std::deque<VelkTinEdgeRecord> stray = {VelkTinEdgeRecord(c, ec, tin.get()), VelkTinEdgeRecord(b, eb, tin.get())};
    EXPECT_FALSE(tin->splitSelfTouchingBoundary(stray));
}

TEST(TinScratchFill, TheOuterBorderIsSeenFromTheVisibleSideAndLeavesInnerHolesOut)
{
    VelkHoleTin fixture = makeHoleTin();
    VelkSurfaceTinImp& tin = *fixture.tin;
    std::deque<VelkTinEdgeRecord> border;
    VelkBitArray visited;
    tin.collectOuterBorderEdges(border, visited);
    std::set<EdgeKey> got;
    for (const VelkTinEdgeRecord& rec : border) {
        ASSERT_NE(rec.triangle, kNoIndex);
        EXPECT_FALSE(tin.getDeletedFlag(rec.triangle));
        // A border record belongs to the visible triangle, and the triangle across its edge is
        // hidden.
        EXPECT_TRUE(tin.getDeletedFlag(tin.getNeighborTriangleFromEdge(rec.triangle, rec.edge)));
        got.insert(undirected(rec.start, rec.end));
    }
    const std::set<EdgeKey> want = {undirected(fixture.p, fixture.q), undirected(fixture.q, fixture.s),
                                    undirected(fixture.s, fixture.p)};
    EXPECT_EQ(got, want);
    // The hole is hidden as well but enclosed by visible triangles, so a walk from the outside
    // must not reach it.
    EXPECT_FALSE(visited[fixture.hole]);
}

// The left, bottom, right and top points of the open border by the tie rules of the extremes.
void findExtremes(VelkSurfaceTinImp& tin, std::uint32_t out[4])
{
    std::fill(out, out + 4, kNoIndex);
    const auto beats = [&](std::uint32_t p, std::uint32_t holder, int which) {
        if (holder == kNoIndex) return true;
        const KoGePoint3d a = tin.getPoint3d(p), h = tin.getPoint3d(holder);
        // The ties turn the same way round. On a square lattice left takes the lower-left corner,
        // bottom the lower-right, right the upper-right and top the upper-left. With the opposite
        // tie for bottom, one corner would serve twice.
        switch (which) {
        case 0: return a.x < h.x || (a.x == h.x && a.y < h.y);
        case 1: return a.y < h.y || (a.y == h.y && a.x > h.x);
        case 2: return a.x > h.x || (a.x == h.x && a.y > h.y);
        default: return a.y > h.y || (a.y == h.y && a.x < h.x);
        }
    };
    for (std::uint32_t p = 0; p < tin.records().pointCount(); ++p) {
        // Points without an owner are taken as outside the network, so openTheBorder must have
        // restored the owners first.
        if (tin.isRangePoint(p) || tin.ownerTriangle(p) == kNoIndex) continue;
        for (int which = 0; which < 4; ++which)
            if (beats(p, out[which], which)) out[which] = p;
    }
}

// Removes the range triangles and, on the lattice, a bottom cell and the cell above-left of it,
// which touches the outside only at a corner: the border then passes twice through that corner.
void openTheBorder(VelkSurfaceTinImp& tin, bool pinch)
{
    std::vector<std::uint32_t> removed;
    for (std::uint32_t tri = 0; tri < tin.records().triangleCount(); ++tri) {
        if (!tin.isInNetwork(tri)) continue;
        const KoGePoint3d m = tin.getCentroid(tri);
        // The cells [5, 6] x [0, 1] and [4, 5] x [1, 2] share only the corner (5, 1), which is
        // where the border passes twice.
        const bool inCell = (m.x > 5 && m.x < 6 && m.y > 0 && m.y < 1) || (m.x > 4 && m.x < 5 && m.y > 1 && m.y < 2);
        if (tin.triangleHasRangePoint(tri) || (pinch && inCell)) removed.push_back(tri);
    }
    tin.removeTriangles(removed);
    // Removal leaves the points it passed without an owner: they get one of their triangles back.
    for (std::uint32_t tri = 0; tri < tin.records().triangleCount(); ++tri) {
        if (!tin.isInNetwork(tri)) continue;
        // The first triangle found becomes the owner. A point in no triangle, such as a range
        // point here, stays without one.
        for (const std::uint32_t v : tin.triangleRecord(tri)->m_points)
            if (tin.ownerTriangle(v) == kNoIndex) tin.pointRecord(v)->m_owner = tri;
    }
}

TEST(TinExteriorRegion, CornersCloseAnOpenBorderToTheFourRangeEdges)
{
    struct Case {
        const char* name;
        std::vector<KoGePoint3d> points;
        bool pinch;
    } cases[] = {
        {"random", squareTerrainPoints(150, 7), false},
        {"lattice", latticeTerrainPoints(11), false},
        {"lattice with a pinched border", latticeTerrainPoints(11), true},
    };
    for (const Case& c : cases)
    for (const bool tryScratch : {false, true}) {
        SCOPED_TRACE(testing::Message() << c.name << (tryScratch ? ", scratch TIN first" : ", ear clipping"));
        auto tin = buildDelaunayTin(c.points);
        openTheBorder(*tin, c.pinch);
        // The old flags are noted before the fill, because old triangles must keep theirs while
        // the new ones must all be hidden.
        std::vector<bool> wasHidden(tin->records().triangleCount());
        for (std::uint32_t tri = 0; tri < wasHidden.size(); ++tri) wasHidden[tri] = tin->getDeletedFlag(tri);
        std::uint32_t ext[4];
        findExtremes(*tin, ext);
        ASSERT_TRUE(tin->triangulateExteriorRegion(ext[0], ext[1], ext[2], ext[3], tryScratch));
        EXPECT_EQ(checkTinTopology(*tin), "");
        EXPECT_TRUE(tin->validate(nullptr));
        for (std::uint32_t tri = 0; tri < tin->records().triangleCount(); ++tri) {
            if (!tin->isInNetwork(tri)) continue;
            // Opening the border removed the triangles at range points, so one that has a range
            // point now is new, even in a reused record.
            if (tri < wasHidden.size() && !tin->triangleHasRangePoint(tri)) {
                EXPECT_EQ(tin->getDeletedFlag(tri), wasHidden[tri]) << tri;
            } else {
                EXPECT_TRUE(tin->getDeletedFlag(tri)) << tri;
            }
        }
    }
}

TEST(TinExteriorRegion, AWalkMeetingTheWrongExtremeOrAnExtremeOffTheNetworkFails)
{
    auto tin = buildDelaunayTin(latticeTerrainPoints(6));
    openTheBorder(*tin, false);
    std::uint32_t ext[4];
    findExtremes(*tin, ext);
    const std::uint32_t records = tin->records().triangleCount();
    // Extremes given in the wrong order: the walk back from "bottom" meets another extreme first.
    EXPECT_FALSE(tin->triangulateExteriorRegion(ext[1], ext[0], ext[2], ext[3], false));
    // The failed walk must take back its marks, or they would mislead the next operation that
    // relies on them.
    for (std::uint32_t p = 0; p < tin->records().pointCount(); ++p)
        EXPECT_FALSE(tin->pointRecord(p)->m_flags & VelkSurfaceTinPoint::kProcessed) << p;
    // The same input gives the same numbering, so the extremes and the record count of the first
    // TIN hold for this one too.
    auto other = buildDelaunayTin(latticeTerrainPoints(6));
    openTheBorder(*other, false);
    std::uint32_t range[4];
    other->getRangePoints(&range[0], &range[1], &range[2], &range[3]);
    // The range point lost its triangles when the border was opened, so no walk can start from it.
    // The failure must come before any triangle is added.
    EXPECT_FALSE(other->triangulateExteriorRegion(range[0], ext[1], ext[2], ext[3], false));
    EXPECT_EQ(other->records().triangleCount(), records);
}

} // namespace
