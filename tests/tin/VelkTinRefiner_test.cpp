/*
 * Refines small tins and judges the outcome by its own measurements on the coordinates. The usual
 * path is to build a fixture, note its live vertices and locked edges, run the refiner, and then
 * compare: input points and locks kept, no new non-Delaunay edge, and each poor triangle excused
 * by a rule. Smaller tests drive the ratio bound, the candidate queue and set-up alone. Subclassed
 * tins and a scripted listener force a failure or a cancel part way, after which the locks made by
 * set-up must be gone. The flatness tolerance and the progress listener are process-wide, so tests
 * that change them put them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "VelkSurfaceTolerances.h"
#include "platform/utility/VelkProgress.h"
#include "support/VelkBreaklineFixtures.h"
#include "support/VelkGeometryOracles.h"
#include "support/VelkTinBuiltFixtures.h"
#include "support/VelkTinExactInteger.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkTinRefiner.h"

namespace {

using Option = VelkSurfaceTin::RefineOption;
using Segment = std::pair<KoGePoint3d, KoGePoint3d>;

double planLength(const KoGePoint3d& a, const KoGePoint3d& b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Circumcentre in long double, by the textbook formula.
KoGePoint3d circumcentre(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c)
{
    // Coordinates are taken relative to a, which keeps the squares small, and a is added back at
    // the end. d is four times the signed area, so the corners must not be collinear. For (0, 0),
    // (4, 0), (0, 2): d = 16, ux = 2 * 16 / 16 = 2, uy = 4 * 4 / 16 = 1.
    const long double bx = b.x - a.x, by = b.y - a.y, cx = c.x - a.x, cy = c.y - a.y;
    const long double d = 2.0L * (bx * cy - by * cx);
    const long double ux = (cy * (bx * bx + by * by) - by * (cx * cx + cy * cy)) / d;
    const long double uy = (bx * (cx * cx + cy * cy) - cx * (bx * bx + by * by)) / d;
    return KoGePoint3d(double(a.x + ux), double(a.y + uy), 0.0);
}

KoArray<KoGePoint3d> ring(std::initializer_list<std::pair<double, double>> corners)
{
    KoArray<KoGePoint3d> out;
    for (const auto& [x, y] : corners) out.append(KoGePoint3d(x, y, 0.0));
    return out;
}

// The locked edges of the network, hidden triangles included, each listed once. Two triangles meet
// at an inner edge and both can report it, so the sorted pair of point indices decides whether it
// is new.
std::vector<Segment> lockedEdges(VelkSurfaceTinImp& tin)
{
    std::set<std::pair<std::uint32_t, std::uint32_t>> seen;
    std::vector<Segment> out;
    for (std::uint32_t tri = 0; tri < tin.records().triangleCount(); ++tri) {
        if (!tin.isInNetwork(tri)) continue;
        const VelkSurfaceTinTriangle t = *tin.triangleRecord(tri);
        for (std::uint32_t e = 0; e < 3; ++e) {
            if (!tin.getEdgeLockedFlag(tri, e)) continue;
            const std::uint32_t a = t.m_points[e], b = t.m_points[(e + 1) % 3];
            if (seen.insert({std::min(a, b), std::max(a, b)}).second)
                out.emplace_back(tin.getPoint3d(a), tin.getPoint3d(b));
        }
    }
    return out;
}

std::vector<KoGePoint3d> liveVertices(VelkSurfaceTinImp& tin)
{
    std::vector<KoGePoint3d> out;
    for (std::uint32_t p = 0; p < tin.records().pointCount(); ++p)
        if (tin.ownerTriangle(p) != kNoIndex && !tin.getPointDeletedFlag(p) && !tin.isRangePoint(p))
            out.push_back(tin.getPoint3d(p));
    return out;
}

double distanceToSegment(const KoGePoint3d& p, const Segment& s)
{
    const double dx = s.second.x - s.first.x, dy = s.second.y - s.first.y, l2 = dx * dx + dy * dy;
    // t is the place of the foot of the perpendicular along the segment, clamped to the ends. For
    // p = (12, 3) and the segment (0, 0) to (10, 0), t = 1.2 becomes 1 and the distance is that to
    // (10, 0), about 3.61. A segment without length takes t = 0 and so measures to its first end.
    double t = l2 > 0.0 ? ((p.x - s.first.x) * dx + (p.y - s.first.y) * dy) / l2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(s.first.x + t * dx - p.x, s.first.y + t * dy - p.y);
}

// Random points on the terrain over [0, 100]^2, a corner of two breaklines meeting at 15 degrees
// at (30, 30), and three wavy breaklines that cross neither it nor each other.
std::unique_ptr<VelkSurfaceTinImp> buildRefineFixture(unsigned seed, int count)
{
    auto tin = buildDelaunayTin(squareTerrainPoints(count, seed));
    const double a = 15.0 * 3.14159265358979323846 / 180.0;
    // The middle vertex is the corner. Both arms are 40 long, a length the set-up test relies on.
    const std::vector<velktest::Polyline> corner = {{KoGePoint3d(70, 30, 52), KoGePoint3d(30, 30, 50),
                                                     KoGePoint3d(30 + 40 * std::cos(a), 30 + 40 * std::sin(a), 52)}};
    EXPECT_EQ(tin->addBreakline(velktest::asArray(corner[0]), false, true), VelkSurfaceStatus::kOk);
    for (const auto& line : velktest::wavyLines(3, 9, 5.0, 95.0))
        EXPECT_EQ(tin->addBreakline(velktest::asArray(line), false, true), VelkSurfaceStatus::kOk);
    return tin;
}

// The state before refinement, plus the region polygons. An empty inputPoints or polygons list
// turns off the checks that use it; an empty inputLocked does not, for then any locked edge found
// later is a failure.
struct RefinedCheck {
    std::vector<KoGePoint3d> inputPoints;
    std::vector<Segment> inputLocked;
    std::vector<KoArray<KoGePoint3d>> polygons;
};

bool onPolygon(const KoGePoint3d& p, const std::vector<KoArray<KoGePoint3d>>& polygons)
{
    for (const auto& polygon : polygons)
        if (velktest::distanceToBorder(p.x, p.y, polygon) < 1e-7) return true;
    return false;
}

// Whether the edge of tri constrains refinement: locked, open, beside hidden or range ground, or
// along a region polygon.
bool isConstrained(VelkSurfaceTinImp& tin, std::uint32_t tri, std::uint32_t e, const RefinedCheck& check)
{
    if (tin.getEdgeLockedFlag(tri, e)) return true;
    const std::uint32_t nb = tin.getNeighborTriangleFromEdge(tri, e);
    if (nb == kNoIndex || tin.getDeletedFlag(nb) || tin.triangleHasRangePoint(nb)) return true;
    KoGePoint3d p[3];
    tin.getPoints(tri, p);
    // Border edges of a region are recognised by their two ends, because refine takes their locks
    // off again before it returns.
    return onPolygon(p[e], check.polygons) && onPolygon(p[(e + 1) % 3], check.polygons);
}

// Compares the tin with the state noted before the run. Points are looked up by exact x and y, so
// an input point that moved by a rounding step counts as lost. Locks may be cut into pieces by new
// points, so they are compared by place and total length and not edge by edge.
void expectInputKept(VelkSurfaceTinImp& tin, const RefinedCheck& check)
{
    std::set<std::pair<double, double>> live;
    for (const KoGePoint3d& p : liveVertices(tin)) live.insert({p.x, p.y});
    for (const KoGePoint3d& p : check.inputPoints) EXPECT_TRUE(live.count({p.x, p.y})) << p.x << " " << p.y;
    // Every locked edge lies on an input locked edge, and those on one cover it exactly.
    const std::vector<Segment> locked = lockedEdges(tin);
    std::vector<double> covered(check.inputLocked.size(), 0.0);
    for (const Segment& s : locked) {
        bool onInput = false;
        // The loop stops at the first input edge within 1e-9 of both ends, so each piece is
        // counted once. An input edge of 40 split at 16 gives 16 + 24 = 40; had the first piece
        // lost its lock, the sum would be 24 and the length check below would fail.
        for (std::size_t k = 0; k < check.inputLocked.size() && !onInput; ++k) {
            if (distanceToSegment(s.first, check.inputLocked[k]) > 1e-9 ||
                distanceToSegment(s.second, check.inputLocked[k]) > 1e-9)
                continue;
            covered[k] += planLength(s.first, s.second);
            onInput = true;
        }
        EXPECT_TRUE(onInput) << "locked edge " << s.first.x << "," << s.first.y << " - " << s.second.x << ","
                             << s.second.y << " was not locked before";
    }
    for (std::size_t k = 0; k < covered.size(); ++k)
        EXPECT_NEAR(covered[k], planLength(check.inputLocked[k].first, check.inputLocked[k].second), 1e-9);
}

using EdgeKey = std::pair<std::pair<double, double>, std::pair<double, double>>;

// The unlocked edges between visible triangles that touch no region polygon and fail the exact
// in-circle test, by their ends' coordinates.
std::set<EdgeKey> nonDelaunayEdgesOffPolygons(VelkSurfaceTinImp& tin, const RefinedCheck& check)
{
    const auto touchesPolygon = [&](std::uint32_t tri) {
        KoGePoint3d p[3];
        tin.getPoints(tri, p);
        return onPolygon(p[0], check.polygons) || onPolygon(p[1], check.polygons) || onPolygon(p[2], check.polygons);
    };
    std::set<EdgeKey> out;
    for (std::uint32_t tri = 0; tri < tin.records().triangleCount(); ++tri) {
        if (!tin.isInNetwork(tri) || tin.getDeletedFlag(tri) || touchesPolygon(tri)) continue;
        const VelkSurfaceTinTriangle t = *tin.triangleRecord(tri);
        for (std::uint32_t e = 0; e < 3; ++e) {
            const std::uint32_t nb = t.m_neighbors[e];
            if (nb == kNoIndex || tin.getDeletedFlag(nb) || tin.getEdgeLockedFlag(tri, e) || touchesPolygon(nb))
                continue;
            const KoGePoint3d d = tin.getPoint3d(tin.findOppositePointFromNeighbor(nb, tri));
            // A positive sign means that d lies inside the circumcircle of the counter-clockwise
            // triangle. Zero is a cocircular tie, in which either diagonal is Delaunay.
            if (velkTinExactInCircleSign(tin.getPoint3d(t.m_points[0]), tin.getPoint3d(t.m_points[1]),
                                         tin.getPoint3d(t.m_points[2]), d) <= 0)
                continue;
            const KoGePoint3d a = tin.getPoint3d(t.m_points[e]), b = tin.getPoint3d(t.m_points[(e + 1) % 3]);
            // Seen from the neighbour, the ends come in reverse order; minmax gives both sightings
            // the same key, so the sets taken before and after the run can be compared.
            out.insert(std::minmax(std::make_pair(a.x, a.y), std::make_pair(b.x, b.y)));
        }
    }
    return out;
}

// Every visible triangle of the region meets the bound, or the rules let it stay.
void expectBoundMet(VelkSurfaceTinImp& tin, VelkTinRefiner& refiner, const RefinedCheck& check)
{
    const double f = refiner.splitFloor(), bound = refiner.ratioBound();
    const bool floorOn = refiner.option().limitToSplitFloor;
    // Half of a constrained edge shorter than 2f would be shorter than f. These edges are gathered
    // over all visible triangles, because a short one outside the region can still be within reach
    // of a circumcircle inside it.
    std::vector<Segment> shortConstrained;
    for (std::uint32_t tri = 0; tri < tin.records().triangleCount(); ++tri) {
        if (!tin.isInNetwork(tri) || tin.getDeletedFlag(tri)) continue;
        KoGePoint3d p[3];
        tin.getPoints(tri, p);
        for (std::uint32_t e = 0; e < 3; ++e)
            if (isConstrained(tin, tri, e, check) && planLength(p[e], p[(e + 1) % 3]) < 2.0 * f)
                shortConstrained.emplace_back(p[e], p[(e + 1) % 3]);
    }
    int bad = 0;
    for (std::uint32_t tri = 0; tri < tin.records().triangleCount(); ++tri) {
        if (!tin.isInNetwork(tri) || tin.getDeletedFlag(tri) || !refiner.isInRegion(tri)) continue;
        KoGePoint3d p[3];
        tin.getPoints(tri, p);
        const double length[3] = {planLength(p[0], p[1]), planLength(p[1], p[2]), planLength(p[2], p[0])};
        // For circumradius r and shortest edge s, r / s = 1 / (2 sin(smallest angle)), so the
        // ratio falls as the smallest angle grows: 30 degrees give 1, 10 degrees about 2.88.
        const std::uint32_t k = std::min_element(length, length + 3) - length;
        const KoGePoint3d c = circumcentre(p[0], p[1], p[2]);
        const double r = planLength(p[0], c);
        if (r <= length[k] * bound * (1.0 + 1e-12)) continue;
        if (floorOn && r <= f) continue;
        // Edges k + 1 and k + 2 meet at the corner opposite the shortest edge, which holds the
        // smallest angle. With both constrained that angle is fixed, and no new point can widen
        // it.
        if (isConstrained(tin, tri, (k + 1) % 3, check) && isConstrained(tin, tri, (k + 2) % 3, check)) continue;
        const bool nearShortEdge =
            floorOn && std::any_of(shortConstrained.begin(), shortConstrained.end(),
                                   [&](const Segment& s) { return distanceToSegment(c, s) <= r; });
        if (nearShortEdge) continue;
        ++bad;
        ADD_FAILURE() << "triangle " << tri << " ratio " << r / length[k] << " radius " << r << " floor " << f;
        if (bad > 5) return;
    }
}

struct RegionCase {
    const char* name;
    Option option;
};

Option withPolygons()
{
    Option o;
    o.includePolygons = {ring({{20, 20}, {80, 20}, {80, 80}, {20, 80}})};
    o.excludePolygons = {ring({{45, 45}, {60, 45}, {60, 60}, {45, 60}})};
    return o;
}

} // namespace

TEST(TinRefineBound, DependsOnTheOptionsAndTellsGoodFromBad)
{
    // limitGiven goes in with the option, and limitAfter is what the refiner holds once
    // constructed. The two differ for 30 degrees with off-centres, where the refiner turns the
    // limit on by itself.
    struct BoundCase {
        const char* name;
        bool circumcentres;
        double minAngle;
        bool limitGiven;
        double bound;
        bool limitAfter;
    };
    // With a minimum angle the bound is 0.5 / sin(angle): 20 degrees give about 1.462 and 30
    // degrees give 1. Without one it is a fixed number that depends on useCircumcenters.
    const BoundCase cases[] = {
        {"default", false, 0.0, false, 1.04451327447, false},
        {"circumcentres", true, 0.0, false, 1.0, false},
        {"minAngle 20", false, 20.0, false, 0.5 / std::sin(20.0 * 0.017453292519943295), false},
        {"minAngle 30, off-centres", false, 30.0, false, 1.0, true},
        {"minAngle 30, circumcentres", true, 30.0, false, 1.0, false},
    };
    // An equilateral triangle (ratio 1 / sqrt 3) and one of 10, 20 and 150 degrees over a side of 20.
    const double h = std::sqrt(3.0) / 2.0, deg10 = 0.17453292519943295, side = 40.0 * std::sin(2.0 * deg10);
    const std::vector<std::vector<KoGePoint3d>> shapes = {
        {{40, 40, 0}, {50, 40, 0}, {45, 40 + 10 * h, 0}},
        {{40, 40, 0}, {60, 40, 0}, {40 + side * std::cos(deg10), 40 + side * std::sin(deg10), 0}}};
    for (const BoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t s = 0; s < shapes.size(); ++s) {
            auto tin = buildDelaunayTin(shapes[s]);
            Option option;
            option.useCircumcenters = c.circumcentres;
            option.minAngle = c.minAngle;
            option.limitToSplitFloor = c.limitGiven;
            VelkTinRefiner refiner(tin.get(), option);
            EXPECT_DOUBLE_EQ(refiner.ratioBound(), c.bound);
            EXPECT_EQ(refiner.option().limitToSplitFloor, c.limitAfter);
            const KoGePoint3d& a = shapes[s][0];
            const KoGePoint3d& b = shapes[s][1];
            const KoGePoint3d& d = shapes[s][2];
            const std::uint32_t tri = findNetworkTriangleBruteForce(*tin, (a.x + b.x + d.x) / 3, (a.y + b.y + d.y) / 3);
            ASSERT_NE(tri, kNoIndex);
            ASSERT_FALSE(tin->triangleHasRangePoint(tri));
            // The result is true for both shapes, so it does not tell good from bad; the queue
            // does. The ratios are about 0.577 and 2.88, one below and one above all the bounds in
            // the table, which run from 1 to 1.462.
            EXPECT_TRUE(refiner.evaluateTriangle(tri, false, false));
            EXPECT_EQ(refiner.queue().currentPassSize(), s == 0 ? 0u : 1u) << "shape " << s;
        }
    }
}

TEST(TinRefineBound, LeavesHiddenTrianglesAndThoseBetweenTwoLockedEdges)
{
    // The 10-20-150 triangle, its two longer edges locked.
    const std::vector<KoGePoint3d> shape = {{40, 40, 0}, {60, 40, 0}, {58.1, 43.4, 0}};
    auto tin = buildDelaunayTin(shape);
    const std::uint32_t tri = findNetworkTriangleBruteForce(*tin, 55.0, 40.5);
    ASSERT_NE(tri, kNoIndex);
    KoGePoint3d p[3];
    tin->getPoints(tri, p);
    VelkTinRefiner refiner(tin.get(), Option{});
    // The edges are about 20, 18.4 and 3.9 long, so the limit of 5 picks the two longer ones in
    // whatever order the triangle stores its points. They are locked after the refiner was made,
    // so it has to read the locks when it evaluates.
    for (std::uint32_t e = 0; e < 3; ++e)
        if (planLength(p[e], p[(e + 1) % 3]) > 5.0) tin->setEdgeLockedFlagBothSides(tri, e, true);
    EXPECT_TRUE(refiner.evaluateTriangle(tri, false, false));
    EXPECT_TRUE(refiner.queue().currentPassEmpty());
    tin->setDeletedFlag(tri, true);
    // A hidden triangle is refused with false, whereas the one between locked edges was accepted
    // and merely not queued.
    EXPECT_FALSE(refiner.evaluateTriangle(tri, false, false));
}

TEST(TinRefineQueue, HandsOutTheHighestPriorityFirstAndRemovesFromEitherPass)
{
    VelkTinRefineQueue queue;
    const auto candidate = [](std::uint32_t tri, double priority) {
        return VelkTinRefineCandidate{tri, priority, 0.0, 0.0, 0.0};
    };
    queue.push(candidate(1, 2.0), false);
    queue.push(candidate(2, 5.0), false);
    queue.push(candidate(3, 2.0), false);
    queue.push(candidate(4, 7.0), true);
    // While the current pass is empty a next-pass candidate is still removed, and the flag says so.
    VelkTinRefineQueue onlyNext;
    onlyNext.push(candidate(9, 1.0), true);
    bool wasInNext = false;
    onlyNext.remove(9, &wasInNext);
    EXPECT_TRUE(wasInNext);
    EXPECT_EQ(onlyNext.nextPassSize(), 0u);
    // Set to true first, so that the call has to write false for a triangle it does not find; a
    // flag left untouched would fail.
    wasInNext = true;
    onlyNext.remove(9, &wasInNext);
    EXPECT_FALSE(wasInNext);

    queue.remove(4, &wasInNext);
    EXPECT_TRUE(wasInNext);
    queue.remove(3, &wasInNext);
    EXPECT_FALSE(wasInNext);
    // Triangle 4 had the highest priority, 7, and 3 tied with 1 at 2. With both removed, 2 comes
    // out at priority 5, then 1, and then nothing.
    EXPECT_EQ(queue.pop()->triangle, 2u);
    EXPECT_EQ(queue.pop()->triangle, 1u);
    EXPECT_FALSE(queue.pop().has_value());
    // Equal priorities leave in the order pushed.
    queue.push(candidate(5, 1.0), false);
    queue.push(candidate(6, 1.0), false);
    EXPECT_EQ(queue.pop()->triangle, 5u);
    EXPECT_EQ(queue.pop()->triangle, 6u);
}

TEST(TinRefineSetUp, PutsShellPointsOnTheLockedEdgesOfASharpCorner)
{
    auto tin = buildRefineFixture(2, 80);
    const Segment side(KoGePoint3d(30, 30, 0), KoGePoint3d(70, 30, 0));
    const auto onSide = [&](VelkSurfaceTinImp& t) {
        std::vector<double> offsets;
        for (const KoGePoint3d& p : liveVertices(t))
            if (distanceToSegment(p, side) < 1e-9 && p.x > 30.0 && p.x < 70.0) offsets.push_back(p.x - 30.0);
        std::sort(offsets.begin(), offsets.end());
        return offsets;
    };
    const std::vector<double> before = onSide(*tin);
    VelkTinRefiner refiner(tin.get(), Option{});
    // setUp runs here without the refinement loop, so the new points on the side come from set-up
    // alone.
    ASSERT_EQ(refiner.setUp(), VelkSurfaceStatus::kOk);
    const std::vector<double> after = onSide(*tin);
    // The corner at (30, 30) gets a point within 0.4 of its edge's length, on the locked edge.
    ASSERT_GT(after.size(), before.size());
    // That is 16 from the corner. The size check before it has to be an ASSERT, since front() on
    // an empty vector is undefined.
    EXPECT_LE(after.front(), 0.4 * 40.0 + 1e-9);
    EXPECT_FALSE(refiner.queue().currentPassEmpty());
    EXPECT_GE(refiner.splitFloor(), 0.1);
    EXPECT_TRUE(tin->validate(nullptr));
}

TEST(TinRefine, RandomTinsWithBreaklinesEndWellShapedAndConstrained)
{
    const RegionCase cases[] = {
        {"default", Option{}},
        {"minAngle 20",
         [] {
             Option o;
             o.minAngle = 20.0;
             return o;
         }()},
        {"circumcentres",
         [] {
             Option o;
             o.useCircumcenters = true;
             return o;
         }()},
        {"include and exclude polygons", withPolygons()},
        {"without the split floor",
         [] {
             Option o;
             o.limitToSplitFloor = false;
             return o;
         }()},
    };
    // This is process-wide state: whatever refine does to it while working, the value has to be
    // the same afterwards.
    const double tolerance = VelkSurfaceTolerances::getQuadrilateralIsFlat();
    for (const RegionCase& c : cases) {
        for (unsigned seed : {3u, 11u}) {
            SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
            auto tin = buildRefineFixture(seed, 120);
            RefinedCheck check{liveVertices(*tin), lockedEdges(*tin), {}};
            for (const auto& p : c.option.includePolygons) check.polygons.push_back(p);
            for (const auto& p : c.option.excludePolygons) check.polygons.push_back(p);
            const std::size_t before = check.inputPoints.size();
            // Breakline loading may leave an unlocked edge that is not Delaunay; refinement adds none.
            const std::set<EdgeKey> notDelaunayBefore = nonDelaunayEdgesOffPolygons(*tin, check);
            VelkTinRefiner refiner(tin.get(), c.option);
            ASSERT_EQ(refiner.refine(), VelkSurfaceStatus::kOk);
            EXPECT_EQ(VelkSurfaceTolerances::getQuadrilateralIsFlat(), tolerance);
            EXPECT_TRUE(tin->validate(nullptr));
            const std::vector<KoGePoint3d> after = liveVertices(*tin);
            EXPECT_GT(after.size(), before);
            expectInputKept(*tin, check);
            for (const EdgeKey& edge : nonDelaunayEdgesOffPolygons(*tin, check))
                EXPECT_TRUE(notDelaunayBefore.count(edge)) << "edge " << edge.first.first << "," << edge.first.second
                                                          << " - " << edge.second.first << "," << edge.second.second
                                                          << " is not Delaunay";
            expectBoundMet(*tin, refiner, check);
            if (check.polygons.empty()) continue;
            std::set<std::pair<double, double>> input;
            for (const KoGePoint3d& p : check.inputPoints) input.insert({p.x, p.y});
            for (const KoGePoint3d& p : after) {
                // Input points may lie anywhere, and the winding number is unreliable for a point
                // on the border itself, so both are skipped. The rest must be inside the outer
                // square and outside the hole: (30, 70) passes, (50, 50) does not.
                if (input.count({p.x, p.y}) || onPolygon(p, check.polygons)) continue;
                EXPECT_EQ(velktest::windingNumber(p.x, p.y, c.option.includePolygons[0]) != 0, true)
                    << p.x << " " << p.y;
                EXPECT_EQ(velktest::windingNumber(p.x, p.y, c.option.excludePolygons[0]), 0) << p.x << " " << p.y;
            }
        }
    }
}

TEST(TinRefine, NewPointsTakeTheirElevationByMode)
{
    // Linear interpolation reproduces a plane in any triangle and along any edge, so the expected
    // elevation of a new point is known wherever it falls.
    const auto plane = [](double x, double y) { return 3.0 + 0.25 * x - 0.125 * y; };
    std::vector<KoGePoint3d> points = squareTerrainPoints(80, 5);
    for (KoGePoint3d& p : points) p.z = plane(p.x, p.y);
    for (int mode = 0; mode < 4; ++mode) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        auto tin = buildDelaunayTin(points);
        const std::uint32_t before = tin->records().pointCount();
        std::set<double> zs;
        // In mode 1 a new point takes an elevation that some earlier point already has. The set
        // starts with the points present before the run and grows in index order, so repeating the
        // elevation of a point inserted earlier in the run is accepted too.
        for (std::uint32_t p = 0; p < before; ++p) zs.insert(tin->getPoint3d(p).z);
        Option option;
        option.elevationMode = mode;
        option.constantElevation = -7.5;
        VelkTinRefiner refiner(tin.get(), option);
        ASSERT_EQ(refiner.refine(), VelkSurfaceStatus::kOk);
        int inserted = 0;
        for (std::uint32_t p = before; p < tin->records().pointCount(); ++p) {
            const KoGePoint3d q = tin->getPoint3d(p);
            // Points that split an edge are told apart from those the mode applies to; they take
            // their elevation from the edge and do not count as inserted.
            if (!refiner.isRefinePoint(p)) {
                // Split points lie on their edge, here on the plane.
                if (tin->ownerTriangle(p) != kNoIndex) {
                    EXPECT_NEAR(q.z, plane(q.x, q.y), 1e-9);
                }
                zs.insert(q.z);
                continue;
            }
            ++inserted;
            if (mode == 0) {
                EXPECT_EQ(q.z, -7.5);
            } else if (mode == 1) {
                EXPECT_TRUE(zs.count(q.z)) << q.x << " " << q.y;
            } else {
                EXPECT_NEAR(q.z, plane(q.x, q.y), 1e-9);
            }
            zs.insert(q.z);
        }
        EXPECT_GT(inserted, 0);
    }
}

namespace {

// Records each reported position and gives the same answer to each cancel question, so a run is
// either never cancelled or cancelled at its first poll.
class ScriptedListener : public VelkProgress::Listener {
public:
    explicit ScriptedListener(bool cancel) : m_cancel(cancel) {}
    void statusChanged(std::uint32_t position) override { positions.push_back(position); }
    bool cancelRequested() override
    {
        ++polls;
        return m_cancel;
    }
    std::vector<std::uint32_t> positions;
    int polls = 0;

private:
    bool m_cancel;
};

// Installs a listener for one scope and puts the previous one back on leaving it, also after a
// failed ASSERT. It holds bare pointers, so the listener has to outlive the scope.
class ListenerScope {
public:
    explicit ListenerScope(VelkProgress::Listener* l) : m_previous(VelkProgress::setListener(l))
    {
        // This is shared state that outlives a listener; it is zeroed so that a value from an
        // earlier run has no effect on when this one polls.
        VelkProgress::data().lastCancelPollNs.store(0);
    }
    ~ListenerScope() { VelkProgress::setListener(m_previous); }

private:
    VelkProgress::Listener* m_previous;
};

} // namespace

TEST(TinRefine, ProgressStaysWithinAHundredAndCancelKeepsTheWorkWithoutSetUpLocks)
{
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "run to the end");
        auto tin = buildRefineFixture(7, 100);
        const std::vector<Segment> lockedBefore = lockedEdges(*tin);
        const std::size_t pointsBefore = liveVertices(*tin).size();
        ScriptedListener listener(cancel);
        Option option = withPolygons();
        VelkTinRefiner refiner(tin.get(), option);
        {
            const ListenerScope scope(&listener);
            // Cancelling is no failure: the status is kOk in both runs, and the work done so far
            // stays in the tin.
            EXPECT_EQ(refiner.refine(), VelkSurfaceStatus::kOk);
        }
        EXPECT_TRUE(tin->validate(nullptr));
        EXPECT_GE(listener.polls, 1);
        ASSERT_FALSE(listener.positions.empty());
        EXPECT_TRUE(std::is_sorted(listener.positions.begin(), listener.positions.end()));
        EXPECT_LE(listener.positions.back(), 100u);
        if (cancel) {
            EXPECT_EQ(listener.positions.size(), 1u);
        }
        // The region polygons' points stay; their edges and those beside hidden ground are unlocked.
        EXPECT_GT(liveVertices(*tin).size(), pointsBefore);
        // The run locks region borders for itself. Comparing with the locks noted before it shows
        // that those came off and that the breaklines kept theirs. The point check is off, as
        // inputPoints is empty.
        RefinedCheck check{{}, lockedBefore, {}};
        expectInputKept(*tin, check);
    }
}

namespace {

// Stops the second enumeration of triangles half way: set-up then fails after locking edges.
class StoppingTin : public VelkSurfaceTinImp {
public:
    explicit StoppingTin(const VelkSurfaceTinImp& other) : VelkSurfaceTinImp(other) {}
    bool enumTriangles(TriangleCallback callback, void* user, bool includeRange) override
    {
        // The first call passes through untouched; each later one goes through the wrapper with a
        // fresh count of 40.
        if (++m_calls < 2) return VelkSurfaceTinImp::enumTriangles(callback, user, includeRange);
        struct Wrap {
            TriangleCallback callback;
            void* user;
            int left;
        } wrap{callback, user, 40};
        return VelkSurfaceTinImp::enumTriangles(
            [](std::uint32_t tri, void* w) {
                auto& s = *static_cast<Wrap*>(w);
                // The count falls before it is tested, so 39 triangles reach the real callback and
                // the fortieth returns false, which ends the enumeration. A false from the
                // callback itself still gets through.
                return --s.left > 0 && s.callback(tri, s.user);
            },
            &wrap, includeRange);
    }

private:
    int m_calls = 0;
};

} // namespace

TEST(TinRefine, FailedSetUpUndoesItsLocksAndKeepsItsPoints)
{
    const double tolerance = VelkSurfaceTolerances::getQuadrilateralIsFlat();
    auto built = buildRefineFixture(9, 100);
    StoppingTin tin(*built);
    const std::vector<Segment> lockedBefore = lockedEdges(tin);
    const std::size_t pointsBefore = liveVertices(tin).size();
    VelkTinRefiner refiner(&tin, withPolygons());
    EXPECT_EQ(refiner.refine(), VelkSurfaceStatus::kFailed);
    // The list still names the locks after they were undone, which proves that set-up got as far
    // as locking and that the lock check below has something to show.
    EXPECT_FALSE(refiner.setUpLocks().empty());
    EXPECT_EQ(VelkSurfaceTolerances::getQuadrilateralIsFlat(), tolerance);
    EXPECT_TRUE(tin.validate(nullptr));
    EXPECT_GT(liveVertices(tin).size(), pointsBefore);
    RefinedCheck check{{}, lockedBefore, {}};
    expectInputKept(tin, check);
}

TEST(TinRefine, ATinWithoutRangePointsLocksItsOpenBorderOnlyWhileRefining)
{
    auto tin = std::make_unique<VelkSurfaceTinImp>(false);
    KoArray<KoGePoint3d> input;
    for (const KoGePoint3d& p : squareTerrainPoints(60, 13)) input.append(p);
    ASSERT_EQ(tin->addPointArray(input, VelkSurfacePoint::kAddedPoint, nullptr, nullptr), VelkSurfaceStatus::kOk);
    const std::size_t before = liveVertices(*tin).size();
    VelkTinRefiner refiner(tin.get(), Option{});
    EXPECT_EQ(refiner.refine(), VelkSurfaceStatus::kOk);
    EXPECT_FALSE(refiner.setUpLocks().empty());
    // The input has no breaklines, so a lock found here would be one that the refiner made and
    // left behind.
    EXPECT_TRUE(lockedEdges(*tin).empty());
    EXPECT_TRUE(tin->validate(nullptr));
    EXPECT_GT(liveVertices(*tin).size(), before);
}

namespace {

// Every walk of the loop starts at a centroid that is not finite, so the first one fails.
class UnwalkableTin : public VelkSurfaceTinImp {
public:
    explicit UnwalkableTin(const VelkSurfaceTinImp& other) : VelkSurfaceTinImp(other) {}
    KoGePoint3d getCentroid(std::uint32_t) override
    {
        // Ordered comparisons with NaN are false, so a walk that starts here has no side to turn
        // to.
        return KoGePoint3d(std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0);
    }
};

} // namespace

TEST(TinRefine, AFailedWalkIsTheResultAndTheSetUpLocksStillComeOff)
{
    auto built = buildRefineFixture(5, 80);
    UnwalkableTin tin(*built);
    const std::vector<Segment> lockedBefore = lockedEdges(tin);
    VelkTinRefiner refiner(&tin, Option{});
    const VelkSurfaceStatus::Status status = refiner.refine();
    // Which error comes back is left open; what counts is that it is not swallowed, and that the
    // locks come off on this path as well.
    EXPECT_NE(status, VelkSurfaceStatus::kOk);
    EXPECT_FALSE(refiner.setUpLocks().empty());
    EXPECT_TRUE(tin.validate(nullptr));
    RefinedCheck check{{}, lockedBefore, {}};
    expectInputKept(tin, check);
}

TEST(TinRefine, AZeroLengthLockedEdgeAndANegativeToleranceFinish)
{
    const double tolerance = VelkSurfaceTolerances::getQuadrilateralIsFlat();
    VelkSurfaceTolerances::m_quadrilateralIsFlat = -1.0;
    auto tin = buildRefineFixture(17, 60);
    // One end of a locked edge moved onto the other: the shortest locked edge has no length.
    const std::vector<Segment> locked = lockedEdges(*tin);
    ASSERT_FALSE(locked.empty());
    std::uint32_t a = kNoIndex, b = kNoIndex;
    (void)tin->findPointAtXY(locked[0].first.x, locked[0].first.y, &a);
    (void)tin->findPointAtXY(locked[0].second.x, locked[0].second.y, &b);
    ASSERT_NE(a, kNoIndex);
    ASSERT_NE(b, kNoIndex);
    const KoGePoint3d pa = tin->getPoint3d(a);
    // The triangles stay connected as they were, so the edge from a to b is still locked but now
    // has length 0, and a fraction taken of its length would divide by zero.
    tin->setCoordinates(b, pa.x, pa.y, pa.z);
    VelkTinRefiner refiner(tin.get(), Option{});
    (void)refiner.refine();
    // The result of refine is dropped and the tin is not validated, since a point was moved
    // without mending its triangles. The test asks that the call ends and leaves the tolerance as
    // it found it.
    EXPECT_EQ(VelkSurfaceTolerances::getQuadrilateralIsFlat(), -1.0);
    VelkSurfaceTolerances::setQuadrilateralIsFlat(tolerance);
}

TEST(TinRefine, TheHandleRefinesItsLiveTin)
{
    auto handle = buildTinHandle(squareTerrainPoints(60, 21));
    const std::uint32_t before = handle->getNumberOfSurfacePoints();
    VelkSurfaceTin::RefineOption option;
    option.elevationMode = 2;
    // This goes through the handle instead of a refiner object. The handle's own point count has
    // to grow, which shows that its tin was refined and not a copy.
    EXPECT_EQ(handle->refine(option), VelkSurfaceStatus::kOk);
    EXPECT_GT(handle->getNumberOfSurfacePoints(), before);
    int nonCcw = 0, boundary = 0, badNeighbors = 0, nonShared = 0;
    EXPECT_TRUE(handle->validate(&nonCcw, &boundary, &badNeighbors, &nonShared));
}
