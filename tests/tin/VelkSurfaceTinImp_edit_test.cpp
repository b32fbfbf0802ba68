/*
 * Tests the operations that edit a finished TIN: deleting and moving points, swapping and
 * collapsing edges, hiding lines, and shifting or transforming the whole surface. Most cases build
 * a Delaunay TIN from integer positions, apply an edit, and then check topology, counts and the
 * plan corners of the triangles. Small hand-linked networks supply what a built TIN does not
 * offer, such as open borders and a star that cannot be refilled. Refused edits are compared with
 * a state taken beforehand, since they must change nothing. The last test goes through the public
 * handle, which has to reject bad indices itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "VelkSurfaceTin.h"
#include "platform/geometry/KoGeMatrix3d.h"
#include "support/VelkTinBuiltFixtures.h"
#include "support/VelkTinDelaunayCheck.h"
#include "support/VelkTinEditedFixture.h"
#include "support/VelkTinFixtures.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

// Distinct integer positions over [0, 4000]^2 on a smooth surface, so that the exact Delaunay check
// reads them as they are.
std::vector<KoGePoint3d> integerTerrain(int count, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> u(0, 4000);
    std::set<std::pair<int, int>> seen;
    std::vector<KoGePoint3d> points;
    while (static_cast<int>(points.size()) < count) {
        const int x = u(rng), y = u(rng);
        // A repeated position is drawn again, so the result has exactly count points. The set
        // looks only at x and y, as two points at one position would clash whatever their
        // elevations.
        if (!seen.insert({x, y}).second) continue;
        // For example, x = 0 and y = 200 give 100 + 0 + 2 = 102.
        points.emplace_back(x, y, 100.0 + std::sin(x / 500.0) * 20.0 + y / 100.0);
    }
    return points;
}

// The point at (x, y) in the network, kNoIndex when none.
std::uint32_t vertexAt(VelkSurfaceTinImp& tin, double x, double y)
{
    std::uint32_t point = kNoIndex;
    return tin.findPointAtXY(x, y, &point) == VelkSurfaceStatus::kOk ? point : kNoIndex;
}

// Network triangles with every corner inside the box, as plan corner sets.
std::multiset<VelkTinCorners> trianglesInside(VelkSurfaceTinImp& tin, double lo, double hi)
{
    // A multiset, so that a triangle present twice in one network does not match a single one in
    // the other.
    std::multiset<VelkTinCorners> inside;
    for (const VelkTinCorners& t : networkTriangleCorners(tin))
        if (std::all_of(t.begin(), t.end(), [&](const auto& c) {
                return c.first >= lo && c.first <= hi && c.second >= lo && c.second <= hi;
            }))
            inside.insert(t);
    return inside;
}

// Freed records stay in storage, so counting needs the network test as well as the hidden flag.
std::uint32_t visibleTriangles(VelkSurfaceTinImp& tin)
{
    std::uint32_t count = 0;
    for (std::uint32_t t = 0; t < tin.records().triangleCount(); ++t)
        if (tin.isInNetwork(t) && !tin.getDeletedFlag(t)) ++count;
    return count;
}

// An interior edge of a random TIN: the triangle, its edge and the two end points.
struct InteriorEdge {
    std::uint32_t tri, edge, from, to;
};
// The huge tolerance means that the nearest edge is accepted at any distance. The ends come back
// in the order the triangle holds them, so from is the corner at which the edge starts. EXPECT is
// used because ASSERT cannot be used in a function that returns a value.
InteriorEdge interiorEdgeNear(VelkSurfaceTinImp& tin, double x, double y)
{
    std::uint32_t tri = kNoIndex;
    VelkSurfaceTin::VelkSurfaceTinTriangleEdge edge = VelkSurfaceTin::kNoTriangleEdge;
    EXPECT_EQ(tin.findEdgeAtXY(x, y, &tri, &edge, 1e9), VelkSurfaceStatus::kOk);
    std::uint32_t a = kNoIndex, b = kNoIndex;
    tin.endPointsOfEdge(tri, edge, a, b);
    return {tri, edge, a, b};
}

// A network without range points: six triangles (c, r(k), r(k+1)) around a centre c (z 5) at
// (cx, cy), inside a regular hexagon r0 ... r5 of radius 10 (z 1), r0 on the x axis. Returns c; the
// rim points follow it.
std::uint32_t makeHexagonFan(VelkSurfaceTinImp& tin, double cx, double cy)
{
    // Reserves seven consecutive records, the centre and six rim points, so a rim point's index is
    // centre + 1 + k.
    const std::uint32_t centre = tin.addPoint(VelkSurfacePoint::kAddedPoint, 7);
    tin.setCoordinates(centre, cx, cy, 5);
    // The rim is placed round the origin whatever cx and cy are; these move only the centre. r0 is
    // (10, 0) and r1 about (5, 8.66).
    for (std::uint32_t k = 0; k < 6; ++k)
        tin.setCoordinates(centre + 1 + k, 10 * std::cos(k * M_PI / 3), 10 * std::sin(k * M_PI / 3), 1);
    const std::uint32_t fan = tin.addTriangle(6);
    // The remainder closes the ring: triangle 5 is (c, r5, r0). The outer edges get no neighbour,
    // which makes the rim an open border.
    for (std::uint32_t k = 0; k < 6; ++k) tin.setPoints(fan + k, centre, centre + 1 + k, centre + 1 + (k + 1) % 6);
    // Triangle k's edge from r(k+1) to the centre is triangle k+1's edge from the centre to r(k+1).
    for (std::uint32_t k = 0; k < 6; ++k) tin.setNeighborPair(fan + k, 2, fan + (k + 1) % 6, 0);
    return centre;
}

} // namespace

TEST(VelkSurfaceTinImpEdit, DeletingATenthOfTheInteriorPointsKeepsTheNetworkDelaunay)
{
    const std::vector<KoGePoint3d> points = integerTerrain(700, 3);
    auto tin = buildDelaunayTin(points);
    std::vector<KoGePoint3d> kept;
    std::mt19937 rng(9);
    int deleted = 0;
    for (const KoGePoint3d& p : points) {
        const bool interior = p.x > 400 && p.x < 3600 && p.y > 400 && p.y < 3600;
        // Takes about one in six interior points until 70 are gone. Points not taken go to kept,
        // from which the comparison TIN is built.
        if (!interior || deleted >= 70 || rng() % 6 != 0) {
            kept.push_back(p);
            continue;
        }
        const std::uint32_t point = vertexAt(*tin, p.x, p.y);
        ASSERT_NE(point, kNoIndex);
        ASSERT_EQ(tin->deletePoint(point, nullptr, false), VelkSurfaceStatus::kOk);
        ++deleted;
        // Checked after every deletion, so a failure names the point that broke the network.
        ASSERT_EQ(checkTinTopology(*tin), "") << "after deleting " << p.x << ", " << p.y;
        ASSERT_TRUE(tin->validate(nullptr));
        // The record stays in storage and is only flagged, which is why the index may still be
        // read.
        EXPECT_TRUE(tin->getPointDeletedFlag(point));
    }
    // Makes sure that the seed really yields 70 deletions; fewer would weaken the checks below.
    ASSERT_EQ(deleted, 70);
    EXPECT_EQ(findNonDelaunayEdges(*tin, 0, true), "");
    auto rebuilt = buildDelaunayTin(kept);
    // Barring four points on one circle, a point set has one Delaunay triangulation, so the edited
    // and the rebuilt TIN must agree. Only triangles well inside are compared, away from the hull
    // where range points take part.
    EXPECT_EQ(trianglesInside(*tin, 800, 3200), trianglesInside(*rebuilt, 800, 3200));
}

TEST(VelkSurfaceTinImpEdit, TheRandomizedRefillKeepsTheNetworkDelaunayToo)
{
    const std::vector<KoGePoint3d> points = integerTerrain(300, 5);
    auto tin = buildDelaunayTin(points);
    for (int k = 0; k < 30; ++k) {
        // Takes every seventh point, up to index 203 of 300, wherever it lies, so points near the
        // hull can be included.
        const KoGePoint3d p = points[static_cast<std::size_t>(k) * 7];
        const std::uint32_t point = vertexAt(*tin, p.x, p.y);
        ASSERT_NE(point, kNoIndex);
        std::vector<std::uint32_t> refill;
        // The last argument selects the randomized refill. Both ways of refilling have to keep the
        // network Delaunay.
        ASSERT_EQ(tin->deletePoint(point, &refill, true), VelkSurfaceStatus::kOk);
        EXPECT_FALSE(refill.empty());
        ASSERT_EQ(checkTinTopology(*tin), "");
    }
    EXPECT_EQ(findNonDelaunayEdges(*tin, 0, true), "");
}

TEST(VelkSurfaceTinImpEdit, DeletePointCases)
{
    auto tin = buildDelaunayTin(integerTerrain(200, 7));
    // An interior point of a visible region: its fan is replaced by two triangles fewer, all visible.
    const std::uint32_t centre = interiorEdgeNear(*tin, 2000, 2000).from;
    std::vector<std::uint32_t> fan, refill;
    // Must be read before the deletion, which takes the star apart.
    tin->findTrianglesAtPoint(centre, fan);
    const std::uint32_t visibleBefore = visibleTriangles(*tin);
    const std::uint32_t recordsBefore = tin->records().triangleCount();
    ASSERT_EQ(tin->deletePoint(centre, &refill, false), VelkSurfaceStatus::kOk);
    // A closed star of n triangles leaves a polygon with n corners, which n - 2 triangles fill: a
    // star of six is replaced by four.
    EXPECT_EQ(refill.size(), fan.size() - 2);
    EXPECT_EQ(visibleTriangles(*tin), visibleBefore - 2);
    for (const std::uint32_t t : refill) EXPECT_FALSE(tin->getDeletedFlag(t));
    // The refill is written into the fan's records: deleting grows no storage.
    EXPECT_EQ(tin->records().triangleCount(), recordsBefore);
    for (const std::uint32_t t : refill) EXPECT_NE(std::find(fan.begin(), fan.end(), t), fan.end());
    // A point that is not in the network only joins the removed points.
    const std::uint32_t stored = tin->addPoint(VelkSurfacePoint::kAddedPoint, 1);
    // The new record belongs to no triangle, so deleting it needs no refill and shows only in the
    // count of removed points.
    const std::uint32_t removedBefore = tin->removedPointCount();
    EXPECT_EQ(tin->deletePoint(stored, nullptr, false), VelkSurfaceStatus::kOk);
    EXPECT_EQ(tin->removedPointCount(), removedBefore + 1);
    // A range point is refused and nothing changes.
    std::uint32_t ll = kNoIndex;
    tin->getRangePoints(&ll, nullptr, nullptr, nullptr);
    const auto before = networkTriangleCorners(*tin);
    EXPECT_EQ(tin->deletePoint(ll, nullptr, false), VelkSurfaceStatus::kFailed);
    EXPECT_EQ(networkTriangleCorners(*tin), before);
    // A refused deletion must not leave the flag set either.
    EXPECT_FALSE(tin->getPointDeletedFlag(ll));
}

TEST(VelkSurfaceTinImpEdit, ARefillBesideHiddenGroundIsHidden)
{
    VelkHoleTin h = makeHoleTin();
    VelkSurfaceTinImp& tin = *h.tin;
    std::vector<std::uint32_t> refill;
    // w is a corner of the hidden hole (q, w, a).
    ASSERT_EQ(tin.deletePoint(h.w, &refill, false), VelkSurfaceStatus::kOk);
    ASSERT_FALSE(refill.empty());
    // One hidden triangle in the star is enough to hide the whole refill. Showing it would turn
    // part of the hole into visible ground.
    for (const std::uint32_t t : refill) EXPECT_TRUE(tin.getDeletedFlag(t));
    EXPECT_EQ(checkTinTopology(tin), "");
}

TEST(VelkSurfaceTinImpEdit, APointOnAnOpenBorderIsNotDeleted)
{
    // Its rim points have open stars.
    VelkSurfaceTinImp tin;
    // Returns the centre's index, so first + 1 is the rim point r0.
    const std::uint32_t first = makeHexagonFan(tin, 0.0, 0.0);
    const auto before = networkTriangleCorners(tin);
    EXPECT_EQ(tin.deletePoint(first + 1, nullptr, false), VelkSurfaceStatus::kFailed);
    EXPECT_EQ(networkTriangleCorners(tin), before);
    // The centre's star is closed: it goes, and the hexagon is filled with four triangles.
    EXPECT_EQ(tin.deletePoint(first, nullptr, false), VelkSurfaceStatus::kOk);
    EXPECT_EQ(networkTriangleCorners(tin).size(), 4u);
}

TEST(VelkSurfaceTinImpEdit, AStarNoRefillCanTakeIsPutBackAsItWas)
{
    // A star that winds twice round its centre, its rim passing A twice: A B C A D E. Neither the ear
    // clipping (every ear holds a copy of A) nor the Delaunay refill (a repeated point) can fill it.
    VelkSurfaceTinImp tin;
    const std::uint32_t centre = tin.addPoint(VelkSurfacePoint::kAddedPoint, 6);
    tin.setCoordinates(centre, 0, 0, 5);
    // The steps from rim point to rim point are 120, 120, 120, 130, 120 and 110 degrees, together
    // 720, which makes two turns. The smaller radius keeps D and E apart from B and C.
    const double angle[5] = {0, 120, 240, 130, 250}, radius[5] = {10, 10, 10, 5, 5};
    for (std::uint32_t k = 0; k < 5; ++k)
        tin.setCoordinates(centre + 1 + k, radius[k] * std::cos(angle[k] * M_PI / 180),
                           radius[k] * std::sin(angle[k] * M_PI / 180), 1);
    // centre + 1 stands in the list twice, so six triangles share only five rim points.
    const std::uint32_t rim[6] = {centre + 1, centre + 2, centre + 3, centre + 1, centre + 4, centre + 5};
    const std::uint32_t fan = tin.addTriangle(6);
    for (std::uint32_t k = 0; k < 6; ++k) tin.setPoints(fan + k, centre, rim[k], rim[(k + 1) % 6]);
    for (std::uint32_t k = 0; k < 6; ++k) tin.setNeighborPair(fan + k, 2, fan + (k + 1) % 6, 0);
    const auto before = networkTriangleCorners(tin);
    EXPECT_EQ(tin.deletePoint(centre, nullptr, false), VelkSurfaceStatus::kFailed);
    EXPECT_EQ(networkTriangleCorners(tin), before);
    EXPECT_FALSE(tin.getPointDeletedFlag(centre));
    std::vector<std::uint32_t> star;
    tin.findTrianglesAtPoint(centre, star);
    // Finding all six again by walking the star shows that the links between the triangles were
    // restored, not just their corners.
    EXPECT_EQ(star.size(), 6u);
    // The same star is tried with the randomized refill, which is possible only because the first
    // failure put everything back.
    EXPECT_EQ(tin.deletePoint(centre, nullptr, true), VelkSurfaceStatus::kFailed);
    EXPECT_EQ(networkTriangleCorners(tin), before);
}

TEST(VelkSurfaceTinImpEdit, SwapsFlipWhateverTheLockAndTwoSwapsRestore)
{
    auto tin = buildDelaunayTin(integerTerrain(200, 11));
    const auto original = networkTriangleCorners(*tin);
    const InteriorEdge e = interiorEdgeNear(*tin, 2000, 2000);
    const std::uint32_t nb = tin->getNeighborTriangleFromEdge(e.tri, e.edge);
    // A precondition of the test: if the two triangles formed a reflex quadrilateral, the swap
    // below would rightly be refused.
    ASSERT_TRUE(tin->canSwapSharedEdge(e.tri, nb));
    // Each of the two triangles holds its own flag for the shared edge, so both have to be set.
    tin->setEdgeLockedFlagBothSides(e.tri, e.edge, true);
    ASSERT_EQ(tin->swapTriangleEdge(e.tri, static_cast<VelkSurfaceTin::VelkSurfaceTinTriangleEdge>(e.edge)),
              VelkSurfaceStatus::kOk);
    // The old diagonal must be gone, although it was locked.
    EXPECT_FALSE(tin->findConnectingEdge(e.from, e.to, nullptr, nullptr));
    // The new diagonal is edge 2 of the first triangle, unlocked.
    EXPECT_FALSE(tin->getEdgeLockedFlag(e.tri, 2));
    // Swapping the new diagonal brings back the old one, so the corner sets must match the
    // originals. Which record holds which triangle does not matter.
    ASSERT_EQ(tin->swapTriangleEdge(e.tri, VelkSurfaceTin::kTriangleEdge2), VelkSurfaceStatus::kOk);
    EXPECT_EQ(networkTriangleCorners(*tin), original);
    EXPECT_EQ(checkTinTopology(*tin), "");

    // A hull edge of the range has no triangle beyond it, and the range triangle is hidden.
    std::uint32_t ll, lr;
    tin->getRangePoints(&ll, &lr, nullptr, nullptr);
    std::uint32_t hull = kNoIndex;
    VelkSurfaceTin::VelkSurfaceTinTriangleEdge hullEdge;
    ASSERT_TRUE(tin->findConnectingEdge(ll, lr, &hull, &hullEdge));
    EXPECT_EQ(tin->swapTriangleEdge(hull, hullEdge), VelkSurfaceStatus::kTriangleNotVisible);
    // The next edge of the same triangle is tried too: the hidden triangle is reason enough to
    // refuse, whichever edge is named.
    EXPECT_EQ(tin->swapTriangleEdge(hull, static_cast<VelkSurfaceTin::VelkSurfaceTinTriangleEdge>((hullEdge + 1) % 3)),
              VelkSurfaceStatus::kTriangleNotVisible);
}

TEST(VelkSurfaceTinImpEdit, AReflexQuadrilateralIsNotSwappable)
{
    // t0 = (a, b, c), t1 = (b, a, d) with d far to the side: the quadrilateral a, d, b, c is reflex at b.
    auto tin = makeRangeSquareTin();
    const std::uint32_t first = tin->addPoint(VelkSurfacePoint::kAddedPoint, 4);
    // Going round a, d, b, c, the step into b is (-4, 1) and the step out is (-2, 3). Their cross
    // product is -4 * 3 - 1 * -2 = -10, a right turn in a counterclockwise ring, so the diagonal
    // c-d would run outside the quadrilateral.
    const double xy[4][2] = {{0, 0}, {4, 0}, {2, 3}, {8, -1}};
    for (std::uint32_t k = 0; k < 4; ++k) tin->setCoordinates(first + k, xy[k][0], xy[k][1], 0);
    const std::uint32_t t0 = tin->addTriangle(2), t1 = t0 + 1;
    tin->setPoints(t0, first, first + 1, first + 2);
    tin->setPoints(t1, first + 1, first, first + 3);
    tin->setNeighborPair(t0, 0, t1, 0);
    EXPECT_EQ(tin->swapTriangleEdge(t0, VelkSurfaceTin::kTriangleEdge0), VelkSurfaceStatus::kNotSwappable);
    // With one side hidden, the same edge gives another status, so visibility is judged before
    // shape.
    tin->setDeletedFlag(t1, true);
    EXPECT_EQ(tin->swapTriangleEdge(t0, VelkSurfaceTin::kTriangleEdge0), VelkSurfaceStatus::kTriangleNotVisible);
}

TEST(VelkSurfaceTinImpEdit, DeleteLineHidesBothSidesOrTheOneOfAnOpenEdge)
{
    auto tin = buildDelaunayTin(integerTerrain(100, 13));
    const InteriorEdge e = interiorEdgeNear(*tin, 2000, 2000);
    // Read up front so that the neighbour's index does not depend on what deleteLine does to the
    // edge.
    const std::uint32_t nb = tin->getNeighborTriangleFromEdge(e.tri, e.edge);
    EXPECT_EQ(tin->deleteLine(e.tri, static_cast<VelkSurfaceTin::VelkSurfaceTinTriangleEdge>(e.edge)),
              VelkSurfaceStatus::kOk);
    EXPECT_TRUE(tin->getDeletedFlag(e.tri));
    EXPECT_TRUE(tin->getDeletedFlag(nb));
    // Lies far from the first edge, so its triangles are still visible when the second part
    // begins.
    const InteriorEdge other = interiorEdgeNear(*tin, 1000, 3000);
    const std::uint32_t beside = tin->getNeighborTriangleFromEdge(other.tri, other.edge);
    // Without an edge code there is no second side, so only the named triangle is hidden.
    EXPECT_EQ(tin->deleteLine(other.tri, VelkSurfaceTin::kNoTriangleEdge), VelkSurfaceStatus::kOk);
    EXPECT_TRUE(tin->getDeletedFlag(other.tri));
    EXPECT_FALSE(tin->getDeletedFlag(beside));
    // At a position inside the data: the nearest edge goes; far beyond the range nothing is found.
    const KoGePoint3d a = tin->getPoint3d(other.from), b = tin->getPoint3d(other.to);
    // The midpoint leads to the same edge as before. One of its sides is hidden already, so the
    // check is on the neighbour, which was still visible.
    EXPECT_EQ(tin->deleteLineAtXY(0.5 * (a.x + b.x), 0.5 * (a.y + b.y)), VelkSurfaceStatus::kOk);
    EXPECT_TRUE(tin->getDeletedFlag(beside));
    EXPECT_EQ(tin->deleteLineAtXY(1e7, 1e7), VelkSurfaceStatus::kNoEdgeFound);
}

TEST(VelkSurfaceTinImpEdit, RaiseLowerShiftsEveryElevation)
{
    auto tin = buildDelaunayTin(integerTerrain(100, 17));
    // The copy is shifted while the original keeps the old elevations. The loop covers every point
    // record, range points included.
    auto moved = std::make_unique<VelkSurfaceTinImp>(*tin);
    ASSERT_EQ(moved->raiseLower(-12.5), VelkSurfaceStatus::kOk);
    for (std::uint32_t p = 0; p < tin->records().pointCount(); ++p) {
        const KoGePoint3d was = tin->getPoint3d(p), now = moved->getPoint3d(p);
        EXPECT_EQ(now.x, was.x);
        EXPECT_EQ(now.z, was.z - 12.5);
    }
    EXPECT_EQ(networkTriangleCorners(*moved), networkTriangleCorners(*tin));
}

TEST(VelkSurfaceTinImpEdit, TransformByRotatesAndShiftsTheDataAndRebuildsTheRange)
{
    const std::vector<KoGePoint3d> points = integerTerrain(200, 19);
    auto tin = buildDelaunayTin(points);
    // The rotation is about a vertical axis and the shift has no z part, so elevations must come
    // through unchanged.
    const KoGeMatrix3d matrix = KoGeMatrix3d::translation(KoGeVector3d(5000.0, -300.0, 0.0)) *
                                KoGeMatrix3d::rotation(0.5, KoGeVector3d(0, 0, 1), KoGePoint3d(2000, 2000, 0));
    ASSERT_EQ(tin->transformBy(matrix), VelkSurfaceStatus::kOk);
    EXPECT_EQ(checkTinTopology(*tin), "");
    EXPECT_TRUE(tin->validate(nullptr));
    // The box starts inside out, so the first point sets both corners.
    KoGePoint3d lo(1e300, 1e300, 1e300), hi(-1e300, -1e300, -1e300);
    for (const KoGePoint3d& p : points) {
        const KoGePoint3d to = matrix.apply(p);
        const std::uint32_t point = vertexAt(*tin, to.x, to.y);
        // Each point must be found at its transformed position, which shows that lookups work in
        // the moved network.
        ASSERT_NE(point, kNoIndex);
        EXPECT_EQ(tin->getPoint3d(point).z, p.z);
        lo.set(std::min(lo.x, to.x), std::min(lo.y, to.y), std::min(lo.z, to.z));
        hi.set(std::max(hi.x, to.x), std::max(hi.y, to.y), std::max(hi.z, to.z));
    }
    KoGePoint3d rangeLo, rangeHi;
    tin->getRange(&rangeLo, &rangeHi);
    // The rebuilt range extends 100 units beyond the data on each side in plan. In z it has no
    // margin, so those two limits must match exactly.
    EXPECT_NEAR(rangeLo.x, lo.x - 100.0, 1e-9);
    EXPECT_NEAR(rangeLo.y, lo.y - 100.0, 1e-9);
    EXPECT_NEAR(rangeHi.x, hi.x + 100.0, 1e-9);
    EXPECT_NEAR(rangeHi.y, hi.y + 100.0, 1e-9);
    EXPECT_EQ(rangeLo.z, lo.z);
    EXPECT_EQ(rangeHi.z, hi.z);
}

TEST(VelkSurfaceTinImpEdit, TransformByRefusesMirrorsAndCollapsesAndLeavesAnEmptyTinAlone)
{
    auto tin = buildDelaunayTin(integerTerrain(100, 23));
    const auto before = networkTriangleCorners(*tin);
    KoGeMatrix3d mirror;
    // A mirror reverses the turn of every triangle, and a y scale of zero flattens them all to no
    // area. Neither leaves a usable network.
    mirror(0, 0) = -1.0;
    KoGeMatrix3d flatten;
    flatten(1, 1) = 0.0;
    for (const KoGeMatrix3d& m : {mirror, flatten}) {
        EXPECT_EQ(tin->transformBy(m), VelkSurfaceStatus::kFailed);
        EXPECT_EQ(networkTriangleCorners(*tin), before);
    }
    VelkSurfaceTinImp empty(true);
    const KoGePoint3d llBefore = empty.getPoint3d(0);
    // Without data the call succeeds but moves nothing, so point 0 keeps its x although the matrix
    // shifts by 1.
    EXPECT_EQ(empty.transformBy(KoGeMatrix3d::translation(KoGeVector3d(1, 2, 3))), VelkSurfaceStatus::kOk);
    EXPECT_EQ(empty.getPoint3d(0).x, llBefore.x);
}

TEST(VelkSurfaceTinImpEdit, MovePointMovesItOrRefusesBeforeChangingAnything)
{
    auto tin = buildDelaunayTin(integerTerrain(150, 29));
    const std::uint32_t point = interiorEdgeNear(*tin, 2000, 2000).from;
    const KoGePoint3d at = tin->getPoint3d(point);
    struct Refused {
        const char* name;
        KoGePoint3d to;
    };
    // Turns on the rules that the refused cases break. The limit is -50, so -60 is below it, while
    // the terrain itself lies far above.
    tin->setGeneralOptions(tin->generalOptions() | VelkSurfaceTin::kExcludeElevationsLessThan);
    tin->setExcludeLessThan(-50.0);
    tin->setTestPointElevationInRange(true);
    const Refused refused[] = {{"no elevation", {at.x + 3, at.y, -1e20}},
                               {"below the exclusion limit", {at.x + 3, at.y, -60.0}},
                               {"no finite position", {NAN, at.y, 1.0}}};
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(tin->movePoint(point, r.to), VelkSurfaceStatus::kInvalidPoint);
        // The flag and the lookup together show that the checks run before the old point is taken
        // out.
        EXPECT_FALSE(tin->getPointDeletedFlag(point));
        EXPECT_EQ(vertexAt(*tin, at.x, at.y), point);
    }
    KoArray<KoGePoint3d> clip;
    for (const auto& c :
         {KoGePoint3d(0, 0, 0), KoGePoint3d(3000, 0, 0), KoGePoint3d(3000, 3000, 0), KoGePoint3d(0, 3000, 0)})
        clip.append(c);
    // The target (3500, 3500) lies outside the 3000-unit square, though its elevation is
    // acceptable, so only the clip can refuse it.
    ASSERT_EQ(tin->setDataClip(clip), VelkSurfaceStatus::kOk);
    EXPECT_EQ(tin->movePoint(point, {3500, 3500, 1.0}), VelkSurfaceStatus::kInvalidPoint);
    EXPECT_EQ(vertexAt(*tin, at.x, at.y), point);
    // The clip has to go first, so that the successful move is judged by the elevation rules
    // alone.
    tin->removeDataClip();

    // The fractions .25 and .5 keep the target off every other vertex, as all of those have
    // integer coordinates.
    const KoGePoint3d to(at.x + 3.25, at.y - 1.5, at.z + 2.0);
    ASSERT_EQ(tin->movePoint(point, to), VelkSurfaceStatus::kOk);
    // A move deletes the old record and inserts a new one, so the index changes. Callers must look
    // the point up again instead of using the old one.
    EXPECT_TRUE(tin->getPointDeletedFlag(point));
    const std::uint32_t moved = vertexAt(*tin, to.x, to.y);
    ASSERT_NE(moved, kNoIndex);
    EXPECT_EQ(tin->getPoint3d(moved).z, to.z);
    EXPECT_EQ(tin->getPointType(moved), tin->getPointType(point));
    EXPECT_EQ(vertexAt(*tin, at.x, at.y), kNoIndex);
    EXPECT_EQ(checkTinTopology(*tin), "");
}

TEST(VelkSurfaceTinImpEdit, AMoveWhoseInsertionFailsPutsThePointBack)
{
    // Without range points a position beyond the rim cannot be located.
    VelkSurfaceTinImp tin;
    // The centre is set slightly off the origin, so finding it again at (0.5, 0.25) is a real
    // check of the position.
    const std::uint32_t first = makeHexagonFan(tin, 0.5, 0.25);
    // The insertion's own status comes back.
    EXPECT_EQ(tin.movePoint(first, {50, 50, 2}), VelkSurfaceStatus::kFailed);
    // The old record stays flagged even though the point is back, so the test finds it by position
    // and elevation and not by index.
    EXPECT_TRUE(tin.getPointDeletedFlag(first));
    const std::uint32_t back = vertexAt(tin, 0.5, 0.25);
    ASSERT_NE(back, kNoIndex);
    EXPECT_EQ(tin.getPoint3d(back).z, 5.0);
    // Six triangles again: the hexagon filled without its centre would have only four.
    EXPECT_EQ(networkTriangleCorners(tin).size(), 6u);
}

TEST(VelkSurfaceTinImpEdit, CollapseEdgeMergesTheOuterEdgesAndItsTestSeesFolds)
{
    auto tin = buildDelaunayTin(integerTerrain(200, 31));
    const InteriorEdge e = interiorEdgeNear(*tin, 2000, 2000);
    // The order matters in the calls below: q disappears, and p stays and is moved to the given
    // position.
    const std::uint32_t q = e.from, p = e.to;
    const KoGePoint3d pq = tin->getPoint3d(q), pp = tin->getPoint3d(p);
    const KoGePoint3d middle(0.5 * (pq.x + pp.x), 0.5 * (pq.y + pp.y), 0.5 * (pq.z + pp.z));
    // Far beyond the star the triangles around the ends would fold.
    EXPECT_FALSE(tin->isEdgeCollapseValid(q, p, KoGePoint3d(pp.x + 5000, pp.y + 5000, 0)));
    ASSERT_TRUE(tin->isEdgeCollapseValid(q, p, middle));
    // Lock the edge opposite p in the first triangle (it starts at the vertex after p).
    const std::uint32_t apex = tin->triangleRecord(e.tri)->m_points[(e.edge + 2) % 3];
    // Edge k runs from corner k to the next, so this one runs from apex to q. With e.edge = 1, q
    // is corner 1, p corner 2 and apex corner 0, and edge 0 gets locked.
    tin->setEdgeLockedFlagBothSides(e.tri, (e.edge + 2) % 3, true);
    const std::uint32_t trianglesBefore = static_cast<std::uint32_t>(networkTriangleCorners(*tin).size());
    ASSERT_EQ(tin->collapseEdge(q, p, middle), VelkSurfaceStatus::kOk);
    // The two triangles on the collapsed edge vanish, and the rest of both stars stays.
    EXPECT_EQ(networkTriangleCorners(*tin).size(), trianglesBefore - 2);
    EXPECT_EQ(checkTinTopology(*tin), "");
    EXPECT_TRUE(tin->getPointDeletedFlag(q));
    EXPECT_EQ(tin->getPoint3d(p).x, middle.x);
    // The merged edge p-apex carries the lock of the edge q-apex it absorbed, on both sides.
    std::uint32_t tri = kNoIndex;
    VelkSurfaceTin::VelkSurfaceTinTriangleEdge edge;
    // The edge is tried in both directions, because either triangle beside it may be the one that
    // is found.
    ASSERT_TRUE(tin->findConnectingEdge(p, apex, &tri, &edge) || tin->findConnectingEdge(apex, p, &tri, &edge));
    EXPECT_TRUE(tin->getEdgeLockedFlag(tri, edge));
    // The lock is read from the far side as well, since one flag set without the other would leave
    // the two triangles in disagreement.
    const std::uint32_t across = tin->getNeighborTriangleFromEdge(tri, edge);
    EXPECT_TRUE(tin->getEdgeLockedFlag(across, tin->findEdgeFacingNeighbor(across, tri)));

    // A range point end or a missing edge is refused.
    std::uint32_t ll;
    tin->getRangePoints(&ll, nullptr, nullptr, nullptr);
    const std::uint32_t owner = tin->ownerTriangle(ll);
    // Picks a corner that shares an edge with the range point, so the refusal is due to the range
    // point and not to a missing edge.
    const std::uint32_t nextToLl =
        tin->triangleRecord(owner)->m_points[(tin->findPointIndexFromPoint(owner, ll) + 1) % 3];
    EXPECT_EQ(tin->collapseEdge(ll, nextToLl, tin->getPoint3d(nextToLl)), VelkSurfaceStatus::kFailed);
    EXPECT_FALSE(tin->isEdgeCollapseValid(ll, nextToLl, tin->getPoint3d(nextToLl)));
    // A point has no edge to itself, which stands for the missing edge.
    EXPECT_EQ(tin->collapseEdge(p, p, middle), VelkSurfaceStatus::kFailed);
}

TEST(VelkSurfaceTinEdits, TheHandleChecksIndicesAndEdgeCodes)
{
    VelkSurfaceTin tin(L"edits", nullptr, true);
    KoArray<KoGePoint3d> points;
    for (const KoGePoint3d& p : integerTerrain(60, 37)) points.append(p);
    ASSERT_EQ(tin.addPointArray(points, VelkSurfacePoint::kAddedPoint, nullptr), VelkSurfaceStatus::kOk);
    // About a billion, far beyond the records a TIN of 60 points can have.
    const std::uint32_t huge = 1u << 30;
    EXPECT_EQ(tin.deletePoint(huge), VelkSurfaceStatus::kFailed);
    // The target position is harmless, so the status can only come from the index.
    EXPECT_EQ(tin.movePoint(huge, KoGePoint3d(1, 1, 1)), VelkSurfaceStatus::kInvalidPoint);
    EXPECT_EQ(tin.swapTriangleEdge(huge, VelkSurfaceTin::kTriangleEdge0), VelkSurfaceStatus::kTriangleNotVisible);
    // Here the triangle index is valid and the edge code is not, as edges are numbered 0 to 2.
    EXPECT_EQ(tin.swapTriangleEdge(0, static_cast<VelkSurfaceTin::VelkSurfaceTinTriangleEdge>(7)),
              VelkSurfaceStatus::kTriangleNotVisible);
    EXPECT_EQ(tin.deleteLine(huge, VelkSurfaceTin::kTriangleEdge0), VelkSurfaceStatus::kFailed);
    EXPECT_EQ(tin.deleteLine(0, static_cast<VelkSurfaceTin::VelkSurfaceTinTriangleEdge>(4)),
              VelkSurfaceStatus::kFailed);
    // deletePointAtXY takes the vertex within 1.0, else reports the search.
    EXPECT_EQ(tin.deletePointAtXY(points[5].x + 0.5, points[5].y + 0.5), VelkSurfaceStatus::kOk);
    std::uint32_t found = kNoIndex;
    // The search at the exact old position must now fail, which shows that the vertex 0.71 units
    // away was the one deleted.
    EXPECT_EQ(tin.findPointAtXY(points[5].x, points[5].y, &found), VelkSurfaceStatus::kNoPointFound);
    // An offset of 3 on both axes is 4.24 units away, beyond the limit of 1.0, so the search
    // status is passed on and nothing is deleted.
    EXPECT_EQ(tin.deletePointAtXY(points[6].x + 3.0, points[6].y + 3.0), VelkSurfaceStatus::kNoPointFound);
    // After all the refused calls and one deletion, the network still has to be consistent.
    EXPECT_TRUE(tin.validate(nullptr, nullptr, nullptr, nullptr));
}
