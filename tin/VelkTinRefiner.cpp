/*
 * Readies a TIN for refinement and decides which of its triangles are bad. The constructor turns
 * the options into a ratio bound and polygon checks; setUp then inserts the region polygons, puts
 * points near sharp corners of locked edges, and walks the triangles to lock borders, queue the
 * bad ones and lower the split floor. That order matters: triangles are judged once the set-up
 * points are in, and the floor is settled only when the walk is over. The edges locked on the way
 * are recorded in m_setUpLocks, so that they can be told from locks that were there before.
 */
#include "tin/VelkTinRefiner.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "VelkSurfaceTolerances.h"
#include "platform/geometry/KoGeLineSeg3d.h"
#include "platform/geometry/KoGeTol.h"
#include "platform/math/VelkGeUtils.h"
#include "platform/math/VelkPointInPolygonCheck.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkSurfaceTinTriangleLoc.h"

namespace {

using Status = VelkSurfaceStatus::Status;

// Radians in one degree, for passing minAngle to std::sin.
constexpr double kDegree = 0.017453292519943295;
// 0.5 / sin 28.6 degrees: the largest angle bound off-centres are known to reach.
constexpr double kOffCentreBound = 1.04451327447;
constexpr double kRegionTolerance = 0.0001;
// Two edges running straight on through a point have cosine -1; the small margin keeps rounding
// from making such a point a corner.
constexpr double kStraightThrough = -0.9999999999;

// Raises the flat-quadrilateral tolerance for one scope, so that the region polygons go in
// without swaps that would bend them; restored however the scope ends.
class RaisedQuadrilateralTolerance {
public:
    // The field itself, not its setter: the setter refuses a negative value, which must come back too.
    RaisedQuadrilateralTolerance() : m_saved(VelkSurfaceTolerances::m_quadrilateralIsFlat)
    {
        // The field is static, so whatever reads this tolerance while the scope lasts sees the
        // raised value.
        VelkSurfaceTolerances::m_quadrilateralIsFlat = std::numeric_limits<double>::max();
    }
    ~RaisedQuadrilateralTolerance() { VelkSurfaceTolerances::m_quadrilateralIsFlat = m_saved; }
    // A copy would write the saved value back a second time, at its own end.
    RaisedQuadrilateralTolerance(const RaisedQuadrilateralTolerance&) = delete;
    RaisedQuadrilateralTolerance& operator=(const RaisedQuadrilateralTolerance&) = delete;

private:
    double m_saved;
};

// The locked edges of the region as (lower index, higher index), sorted and unique, and what set-up
// reads off them: which ends are corners, how sharp the sharpest corner is, the shortest edge.
struct LockedEdgeAnalysis {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
    std::vector<std::uint32_t> corners; // sorted
    // Lies below every cosine, so it also stands for no corner found.
    double sharpestCorner = -2.0;       // the largest cosine between consecutive locked edges
    double shortestLength = std::numeric_limits<double>::max();

    // Relies on corners being filled in ascending order, which the ordered map in
    // analyseLockedEdges gives.
    bool isCorner(std::uint32_t point) const { return std::binary_search(corners.begin(), corners.end(), point); }
};

// Expects edges as collected, duplicates included: an edge between two triangles of the region is
// reported by both. Fills in the corners, the sharpest cosine and the shortest plan length.
void analyseLockedEdges(VelkSurfaceTinImp& tin, LockedEdgeAnalysis& out)
{
    std::sort(out.edges.begin(), out.edges.end());
    out.edges.erase(std::unique(out.edges.begin(), out.edges.end()), out.edges.end());
    std::map<std::uint32_t, std::vector<std::uint32_t>> around;
    for (const auto& [a, b] : out.edges) {
        around[a].push_back(b);
        around[b].push_back(a);
        out.shortestLength = std::min(out.shortestLength, VelkTinRefiner::planDistance(tin.getPoint3d(a), tin.getPoint3d(b)));
    }
    for (auto& [point, neighbours] : around) {
        // Neighbours in index order: the corner value does not depend on how the edges were found.
        std::sort(neighbours.begin(), neighbours.end());
        neighbours.erase(std::unique(neighbours.begin(), neighbours.end()), neighbours.end());
        const KoGePoint3d p = tin.getPoint3d(point);
        double corner = -2.0;
        // Pairs are neighbours that follow each other by index, not by direction: 4, 7 and 9 give
        // 4-7 and 7-9. A point with one neighbour gets no pair and is no corner.
        for (std::size_t k = 0; k + 1 < neighbours.size(); ++k) {
            const KoGePoint3d u = tin.getPoint3d(neighbours[k]), v = tin.getPoint3d(neighbours[k + 1]);
            const double lu = VelkTinRefiner::planDistance(p, u), lv = VelkTinRefiner::planDistance(p, v);
            // An end at the same plan position has no direction, and the division below would be
            // by zero.
            if (lu == 0.0 || lv == 0.0) continue;
            // The larger the cosine, the sharper the corner: directions (1, 0) and (1, 1) give
            // about 0.707, a right angle gives 0.
            corner = std::max(corner, ((u.x - p.x) * (v.x - p.x) + (u.y - p.y) * (v.y - p.y)) / (lu * lv));
        }
        if (corner > kStraightThrough) out.corners.push_back(point);
        out.sharpestCorner = std::max(out.sharpestCorner, corner);
    }
}

} // namespace

double VelkTinRefiner::planDistance(const KoGePoint3d& a, const KoGePoint3d& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

bool VelkTinRefiner::findEdgeEitherWay(std::uint32_t a, std::uint32_t b, std::uint32_t* tri,
                                       VelkSurfaceTin::VelkSurfaceTinTriangleEdge* edge)
{
    return m_tin->findConnectingEdge(a, b, tri, edge) || m_tin->findConnectingEdge(b, a, tri, edge);
}

VelkTinRefiner::VelkTinRefiner(VelkSurfaceTinImp* tin, const VelkSurfaceTin::RefineOption& option)
    : m_tin(tin), m_option(option)
{
    m_ratioBound = m_option.useCircumcenters ? 1.0 : kOffCentreBound;
    if (m_option.minAngle > 0.0) {
        // Circumradius over shortest edge is 1 / (2 sin A), A being the smallest angle, so a least
        // angle becomes a largest ratio: 20 degrees give about 1.46.
        m_ratioBound = 0.5 / std::sin(m_option.minAngle * kDegree);
        // Beyond these angles refinement is not known to end: the split floor stops it.
        if (m_option.minAngle > (m_option.useCircumcenters ? 30.0 : 28.6)) m_option.limitToSplitFloor = true;
    }
    for (const KoArray<KoGePoint3d>& polygon : m_option.includePolygons)
        m_includeChecks.push_back(std::make_unique<VelkPointInPolygonCheck>(polygon, kRegionTolerance));
    for (const KoArray<KoGePoint3d>& polygon : m_option.excludePolygons)
        m_excludeChecks.push_back(std::make_unique<VelkPointInPolygonCheck>(polygon, kRegionTolerance));
    m_hasRegion = !m_includeChecks.empty() || !m_excludeChecks.empty();
    // The copy has to be taken before setUp adds points to the TIN.
    m_unrefined = std::make_unique<VelkSurfaceTinImp>(*m_tin);
}

VelkTinRefiner::~VelkTinRefiner() = default;

// Exclude polygons are tested first and so win where both kinds overlap. A triangle that straddles
// a boundary goes by its centroid alone.
bool VelkTinRefiner::isInRegion(std::uint32_t triangle)
{
    if (!m_hasRegion) return true;
    const KoGePoint3d c = m_tin->getCentroid(triangle);
    for (const auto& check : m_excludeChecks)
        if (check->inPolygon(c.x, c.y, true)) return false;
    if (m_includeChecks.empty()) return true;
    for (const auto& check : m_includeChecks)
        if (check->inPolygon(c.x, c.y, true)) return true;
    return false;
}

// True does not mean queued: it is also the answer for good, collinear and skipped triangles. A
// triangle with circumradius 3 and shortest edge 2 is bad under a bound of 1.0, since 3 > 2.
bool VelkTinRefiner::evaluateTriangle(std::uint32_t triangle, bool checkSplitFloor, bool nextPass)
{
    if (m_tin->getDeletedFlag(triangle)) return false;
    KoGePoint3d p[3];
    m_tin->getPoints(triangle, p);
    KoGePoint3d c;
    // Collinear corners have no circumcentre; such a triangle is left alone.
    if (!VelkGeUtils::circumcenter(p[0], p[1], p[2], c, 0.0)) return true;
    const double length[3] = {planDistance(p[0], p[1]), planDistance(p[1], p[2]), planDistance(p[2], p[0])};
    // Edge e runs from corner e to corner (e + 1) % 3, so k also names the first end of the
    // shortest edge, and k + 1 and k + 2 are the other two edges. On a tie the lowest index stays.
    std::uint32_t k = 0;
    for (std::uint32_t e = 1; e < 3; ++e)
        if (length[e] < length[k]) k = e;
    const double radius = planDistance(p[0], c);
    const bool tooLarge = m_option.maxCircumradius > 0.0 && radius > m_option.maxCircumradius;
    if (radius <= length[k] * m_ratioBound && !tooLarge) return true;
    // Between two locked edges no point can improve the angle.
    if (m_tin->getEdgeLockedFlag(triangle, (k + 1) % 3) && m_tin->getEdgeLockedFlag(triangle, (k + 2) % 3))
        return true;
    // The floor is usable only after finishSplitFloor, so the set-up walk passes false here.
    if (checkSplitFloor && m_option.limitToSplitFloor && radius <= m_splitFloor) return true;

    VelkTinRefineCandidate candidate{triangle, radius, c.x, c.y, 0.0};
    if (!m_option.useCircumcenters) {
        // The off-centre: on the bisector of the shortest edge, no farther than the apex of the
        // triangle over that edge whose circumradius is the bound.
        const KoGePoint3d& a = p[k];
        const KoGePoint3d& b = p[(k + 1) % 3];
        const KoGePoint3d m((a.x + b.x) / 2.0, (a.y + b.y) / 2.0, 0.0);
        const double s = length[k], d = s * m_ratioBound;
        KoGePoint3d cc;
        const double toMid = planDistance(c, m);
        // The circumcentre is kept when the triangle it forms with the shortest edge already meets
        // the bound. The second test avoids dividing by a distance near zero, where the bisector's
        // direction is lost too.
        if (VelkGeUtils::circumcenter(a, b, c, cc, 0.0) && planDistance(c, cc) > d &&
            toMid > KoGeContext::gTol.equalPoint()) {
            // An apex over base s with circumradius d stands d + sqrt(d * d - s * s / 4) above the
            // middle. For s = 2 and the default bound, d is about 2.089 and the height about
            // 3.923; with the circumcentre 10 away, the point goes 0.392 of the way. The root is
            // real because the bound is at least 0.5.
            const double reach = (d + std::sqrt(d * d - s * s / 4.0)) / toMid;
            candidate.x = m.x + (c.x - m.x) * reach;
            candidate.y = m.y + (c.y - m.y) * reach;
        }
        // Highest priority comes out first, so off-centres serve the shortest edge first, whereas
        // circumcentres serve the largest radius.
        candidate.priority = -s;
    }
    m_queue.push(candidate, nextPass);
    return true;
}

VelkSurfaceStatus::Status VelkTinRefiner::setUp()
{
    {
        // Covers the polygons only: the tolerance is back to its old value before the corner
        // shells go in, and also on the early return.
        const RaisedQuadrilateralTolerance raised;
        Status st = insertRegionPolygons(m_option.includePolygons);
        if (st == VelkSurfaceStatus::kOk) st = insertRegionPolygons(m_option.excludePolygons);
        if (st != VelkSurfaceStatus::kOk) return st;
    }
    if (const Status st = insertCornerShells(); st != VelkSurfaceStatus::kOk) return st;
    // The callback captures nothing, so the refiner travels as the user pointer. prepareTriangle
    // returns true for every triangle and so never ends the walk itself.
    const bool complete = m_tin->enumTriangles(
        [](std::uint32_t tri, void* self) { return static_cast<VelkTinRefiner*>(self)->prepareTriangle(tri); }, this,
        false);
    if (!complete) return VelkSurfaceStatus::kFailed;
    finishSplitFloor();
    return VelkSurfaceStatus::kOk;
}

// A polygon that is skipped here still takes part in isInRegion, whose checks were built by the
// constructor; it just adds no edges to the TIN.
VelkSurfaceStatus::Status VelkTinRefiner::insertRegionPolygons(const std::vector<KoArray<KoGePoint3d>>& polygons)
{
    for (const KoArray<KoGePoint3d>& polygon : polygons) {
        // A ring may be given open: its closing side constrains the region as much as the others.
        KoArray<KoGePoint3d> copy(polygon);
        // The option's own polygon stays as given. An open ring of 4 points becomes 5; an empty or
        // single-point one is left alone.
        if (copy.length() > 1 && !copy[0].isEqualTo(copy[copy.length() - 1])) copy.append(copy[0]);
        if (!polygonMeetsData(copy)) continue;
        std::vector<std::uint32_t> points;
        const Status st = m_tin->insertNDBreakline(copy, 1, &points, true, false);
        if (st == VelkSurfaceStatus::kNoOverlap) continue;
        if (st != VelkSurfaceStatus::kOk) return st;
        if (const Status locked = lockPointChain(points); locked != VelkSurfaceStatus::kOk) return locked;
    }
    return VelkSurfaceStatus::kOk;
}

// True only if each side of nonzero length can be followed through the TIN without touching a
// triangle that has a range point. One failed side rejects the whole polygon.
bool VelkTinRefiner::polygonMeetsData(const KoArray<KoGePoint3d>& polygon)
{
    std::vector<VelkSurfaceTinTriangleLoc> records;
    for (std::int32_t k = 1; k < polygon.length(); ++k) {
        const KoGePoint3d& a = polygon[k - 1];
        const KoGePoint3d& b = polygon[k];
        if (a.isEqualTo(b)) continue;
        const Status st =
            m_tin->findPointsAlongLine(KoGeLineSeg3d(a, b), &records, nullptr, kNoIndex, kNoIndex, nullptr, false, false);
        if (st != VelkSurfaceStatus::kOk || records.empty()) return false;
        for (const VelkSurfaceTinTriangleLoc& record : records)
            if (m_tin->triangleHasRangePoint(record.m_triangle)) return false;
    }
    return true;
}

// Consecutive points must be joined by an edge; a pair that is not ends in kFailed, with the edges
// before it already locked and recorded.
VelkSurfaceStatus::Status VelkTinRefiner::lockPointChain(const std::vector<std::uint32_t>& points)
{
    for (std::size_t k = 1; k < points.size(); ++k) {
        const std::uint32_t p = points[k - 1], q = points[k];
        if (p == q) continue;
        std::uint32_t tri = kNoIndex;
        VelkSurfaceTinImp::Edge edge = VelkSurfaceTin::kNoTriangleEdge;
        if (!findEdgeEitherWay(p, q, &tri, &edge)) return VelkSurfaceStatus::kFailed;
        // Left out of m_setUpLocks on purpose, as undoing the set-up must not open an edge that
        // was locked before.
        if (m_tin->getEdgeLockedFlag(tri, edge)) continue;
        m_tin->setEdgeLockedFlagBothSides(tri, edge, true);
        m_setUpLocks.emplace_back(p, q);
    }
    return VelkSurfaceStatus::kOk;
}

// Gathers the locked edges of the region, then puts a point on each of them near every end that is
// a corner. The edges meeting at a corner are thereby cut at distances that are one base offset
// times a power of two.
VelkSurfaceStatus::Status VelkTinRefiner::insertCornerShells()
{
    struct Collect {
        VelkTinRefiner* self;
        LockedEdgeAnalysis analysis;
    } collect{this, {}};
    const bool complete = m_tin->enumTriangles(
        [](std::uint32_t tri, void* user) {
            auto& c = *static_cast<Collect*>(user);
            VelkSurfaceTinImp& tin = *c.self->m_tin;
            if (tin.getDeletedFlag(tri) || !c.self->isInRegion(tri)) return true;
            const VelkSurfaceTinTriangle t = *tin.triangleRecord(tri);
            for (std::uint32_t e = 0; e < 3; ++e) {
                if (!tin.getEdgeLockedFlag(tri, e)) continue;
                const std::uint32_t a = t.m_points[e], b = t.m_points[(e + 1) % 3];
                // Ordering the ends makes the two triangles beside an edge yield the same pair,
                // which the later sort and unique can merge.
                c.analysis.edges.emplace_back(std::min(a, b), std::max(a, b));
            }
            return true;
        },
        &collect, false);
    if (!complete) return VelkSurfaceStatus::kFailed;
    LockedEdgeAnalysis& analysis = collect.analysis;
    analyseLockedEdges(*m_tin, analysis);
    // Shells only where locked edges meet at 60 degrees or less; a zero-length locked edge gives no
    // offset to start the shells from.
    const double baseOffset = 0.4 * analysis.shortestLength;
    // A cosine of 0.5 is 60 degrees. The negated comparison also turns away a NaN offset.
    if (analysis.sharpestCorner < 0.5 || !(baseOffset > 0.0) || !std::isfinite(baseOffset))
        return VelkSurfaceStatus::kOk;
    for (const auto& [a, b] : analysis.edges) {
        const KoGePoint3d pa = m_tin->getPoint3d(a), pb = m_tin->getPoint3d(b);
        const KoGeVector3d v = pb - pa;
        const double length = v.length();
        // Doubling ends with the offset between 0.2 and 0.4 of the edge's length, so points from
        // both ends cannot pass each other. With a shortest edge of 10 the base is 4, and an edge
        // of 100 goes 4, 8, 16, 32.
        double offset = baseOffset;
        while (offset < 0.2 * length) offset *= 2.0;
        std::uint32_t inserted = kNoIndex;
        if (analysis.isCorner(a)) {
            if (const Status st = insertShellPoint(a, b, pa + v * (offset / length), &inserted);
                st != VelkSurfaceStatus::kOk)
                return st;
        }
        if (analysis.isCorner(b)) {
            // Once the first shell point is in, b is joined to that point and no longer to a, and
            // the search for the edge would fail with the old end.
            if (const Status st = insertShellPoint(b, inserted != kNoIndex ? inserted : a, pb - v * (offset / length),
                                                   nullptr);
                st != VelkSurfaceStatus::kOk)
                return st;
        }
    }
    return VelkSurfaceStatus::kOk;
}

// The two ends must be joined by an edge at the time of the call. Naming that edge in the location
// puts the point on it rather than inside a triangle.
VelkSurfaceStatus::Status VelkTinRefiner::insertShellPoint(std::uint32_t from, std::uint32_t to, const KoGePoint3d& at,
                                                           std::uint32_t* point)
{
    std::uint32_t tri = kNoIndex;
    VelkSurfaceTinImp::Edge edge = VelkSurfaceTin::kNoTriangleEdge;
    if (!findEdgeEitherWay(from, to, &tri, &edge)) return VelkSurfaceStatus::kFailed;
    const VelkSurfaceTinTriangleLoc location(at.x, at.y, at.z, tri, edge, VelkSurfaceTin::kNoTrianglePoint, m_tin);
    return m_tin->insertPointAtCrossing(location, VelkSurfacePoint::kAddedPoint, point, false, true);
}

bool VelkTinRefiner::prepareTriangle(std::uint32_t triangle)
{
    if (m_tin->getDeletedFlag(triangle) || !isInRegion(triangle)) return true;
    for (std::uint32_t e = 0; e < 3; ++e) {
        const std::uint32_t nb = m_tin->getNeighborTriangleFromEdge(triangle, e);
        // An open border (a TIN without range points) counts as hidden ground.
        const bool hiddenBeyond = nb == kNoIndex || m_tin->getDeletedFlag(nb);
        // Locking comes before the two calls below, since both evaluateTriangle and
        // lowerSplitFloor read the lock flags.
        if (hiddenBeyond && !m_tin->getEdgeLockedFlag(triangle, e)) lockSetUpEdge(triangle, e);
    }
    evaluateTriangle(triangle, false, false);
    lowerSplitFloor(triangle);
    return true;
}

// Call it for an unlocked edge only, or a lock that was there before would be recorded as one of
// set-up's. The ends are kept rather than triangle and edge, because refinement changes the
// triangles.
void VelkTinRefiner::lockSetUpEdge(std::uint32_t triangle, std::uint32_t edge)
{
    m_tin->setEdgeLockedFlagBothSides(triangle, edge, true);
    std::uint32_t a = kNoIndex, b = kNoIndex;
    m_tin->endPointsOfEdge(triangle, edge, a, b);
    m_setUpLocks.emplace_back(a, b);
}

// Takes the smallest length this triangle offers: an open edge counts whole, a locked one as half
// its length and as the triangle's height over it. A 3-4-5 right triangle with the side of 5
// locked offers 3, 4, 2.5 and 12 / 5 = 2.4, so 2.4.
void VelkTinRefiner::lowerSplitFloor(std::uint32_t triangle)
{
    KoGePoint3d p[3];
    m_tin->getPoints(triangle, p);
    const double twiceArea = std::fabs((p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y));
    for (std::uint32_t e = 0; e < 3; ++e) {
        const double length = planDistance(p[e], p[(e + 1) % 3]);
        if (!m_tin->getEdgeLockedFlag(triangle, e)) {
            m_splitFloor = std::min(m_splitFloor, length);
        } else {
            m_splitFloor = std::min(m_splitFloor, length / 2.0);
            if (length > 0.0) m_splitFloor = std::min(m_splitFloor, twiceArea / length);
        }
    }
}

void VelkTinRefiner::finishSplitFloor()
{
    // Compares the floor as measured, before the limits below change it.
    if (!m_option.limitToSplitFloor && VelkSurfaceTolerances::getPointLiesOnPoint() > m_splitFloor)
        m_option.limitToSplitFloor = true;
    // With a floor above the largest circumradius allowed, evaluateTriangle would let triangles
    // between the two pass as too small to split.
    if (m_option.maxCircumradius > 0.0) m_splitFloor = std::min(m_splitFloor, m_option.maxCircumradius);
    // Comes last, so it holds even when maxCircumradius is smaller: a maximum of 0.05 still leaves
    // the floor at 0.1.
    if (m_splitFloor < 0.1) m_splitFloor = 0.1;
}
