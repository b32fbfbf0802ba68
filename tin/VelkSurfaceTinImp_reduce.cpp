#include <cmath>
#include <vector>

#include "foundation/VelkSurfaceProgressTask.h"
#include "platform/math/VelkGeUtils.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkSurfaceTinTriangleLoc.h"

// Surfaces built from contours have flat triangles (three vertices on one contour) and flat edges
// (two points of one contour across a valley or a ridge). These operations lock edges between loose
// contour ends, swap flat triangles against sloping neighbours and insert points with interpolated
// elevations. Every elevation test is exact. Operations that insert read records by value and
// enumerate by index, since an insertion may move the record storage; they insert without
// legalising, so that the triangles and edges they noted stay as they were until used.

namespace {

constexpr std::uint32_t kLoadedPointTypes = 14;
constexpr std::uint32_t kProgressModulus = 10;
constexpr unsigned kFindingLooseEndsText = 1023;
constexpr unsigned kConnectingLooseEndsText = 1024;
constexpr unsigned kSwappingFlatFacesText = 1028;
constexpr unsigned kSmoothingFlatFacesText = 1003;
constexpr unsigned kSmoothingFlatEdgesText = 1045;

// A mark of a bit array that may be shorter than the triangle count grown since it was made.
bool isMarked(const VelkBitArray& marks, std::uint32_t tri)
{
    return tri < marks.size() && marks[tri];
}

// A triangle of a run of flat triangles, entered through its entry edge, whose midpoint gets a point.
struct FlatRunNode {
    std::uint32_t triangle;
    std::uint32_t entry;
    double x, y;
    double distance;
};

// The reducers' steps over one TIN.
class FlatReducer {
public:
    explicit FlatReducer(VelkSurfaceTinImp& tin) : m_tin(tin) {}

    bool isFlat(std::uint32_t tri) { return m_tin.isHorizontal(tri, 0.0); }
    double elevation(std::uint32_t point) { return m_tin.pointRecord(point)->m_z; }
    bool hasLockedEdge(std::uint32_t point) { return m_tin.findLockedEdgeAtPoint(point, nullptr, nullptr); }
    bool isSmoothingCandidate(std::uint32_t tri);
    bool isInNetworkPoint(std::uint32_t point, std::uint32_t typeMask);

    bool isOpenEnd(std::uint32_t point);
    std::vector<std::uint32_t> findLooseEnds();
    std::uint32_t nearestLooseEnd(std::uint32_t point);
    void swapFlatTriangle(std::uint32_t tri, std::int32_t& swapped, VelkBitArray* queued,
                          std::vector<std::uint32_t>* queue);
    void smoothFlatRegionFrom(std::uint32_t tri, std::int32_t& inserted, VelkBitArray& onPath);
    bool splitFlatEdgesAround(std::uint32_t point, std::int32_t& inserted);

private:
    // An edge of the point's star (shared by previous and next, ending at other) joining points of one
    // elevation beside some visible triangle; locked on either side.
    bool isFlatStarEdge(std::uint32_t point, std::uint32_t previous, std::uint32_t next, std::uint32_t other);
    bool isLockedStarEdge(std::uint32_t previous, std::uint32_t next, std::uint32_t at);
    void smoothFlatRun(std::uint32_t tri, bool first, std::int32_t& inserted, VelkBitArray& onPath,
                       std::vector<std::uint32_t>& branches);
    std::uint32_t runEntry(std::uint32_t tri);
    std::size_t walkFlatRun(std::vector<FlatRunNode>& path, VelkBitArray& onPath, std::vector<std::uint32_t>& branches);
    void appendRunNode(std::vector<FlatRunNode>& path, std::uint32_t tri, std::uint32_t entry, VelkBitArray& onPath);
    void interpolateFlatRun(std::vector<FlatRunNode>& path, std::size_t from, std::size_t to, bool first,
                            std::int32_t& inserted, VelkBitArray& onPath);
    void splitFlatEdge(std::uint32_t tri, std::uint32_t edge, std::int32_t& inserted, bool naturalNeighbor);
    bool insertFlatPoint(std::uint32_t tri, std::uint32_t edge, double x, double y, double z, std::uint32_t* point);

    VelkSurfaceTinImp& m_tin;
};

} // namespace

bool VelkSurfaceTinImp::findLockedEdgeAtPoint(std::uint32_t point, std::uint32_t* tri, std::uint32_t* position)
{
    if (tri) *tri = kNoIndex;
    if (position) *position = 3;
    bool found = false;
    forEachTriangleAtPoint(point, VelkSurfaceTin::kClockwise, [&](std::uint32_t t) {
        const std::uint32_t k = findPointIndexFromPoint(t, point);
        // The edge that leaves the point is edge k.
        if (k >= 3 || !getEdgeLockedFlag(t, k)) return true;
        if (tri) *tri = t;
        if (position) *position = k;
        found = true;
        return false;
    });
    return found;
}

bool FlatReducer::isSmoothingCandidate(std::uint32_t tri)
{
    if (m_tin.getDeletedFlag(tri) || !isFlat(tri)) return false;
    const VelkSurfaceTinTriangle t = *m_tin.triangleRecord(tri);
    return hasLockedEdge(t.m_points[0]) && hasLockedEdge(t.m_points[1]) && hasLockedEdge(t.m_points[2]);
}

bool FlatReducer::isInNetworkPoint(std::uint32_t point, std::uint32_t typeMask)
{
    return (m_tin.getPointType(point) & typeMask) != 0 && m_tin.ownerTriangle(point) != kNoIndex;
}

// Locked-edge connection.

namespace {

// The edges of the point's star, each shared by a pair of consecutive triangles (previous, next) and
// running from the point to other, the vertex after the point in next.
template <class Visit>
void forEachStarEdge(VelkSurfaceTinImp& tin, std::uint32_t point, const std::vector<std::uint32_t>& star, Visit visit)
{
    const std::size_t n = star.size();
    if (n < 2) return;
    std::uint32_t previous = star[0];
    for (std::size_t k = 1; k <= n; ++k) {
        const std::uint32_t next = star[k % n];
        const VelkSurfaceTinTriangle t = *tin.triangleRecord(next);
        const std::uint32_t at = t.findPointIndexFromPoint(point);
        if (at < 3) visit(previous, next, at, t.m_points[(at + 1) % 3]);
        previous = next;
    }
}

} // namespace

bool FlatReducer::isFlatStarEdge(std::uint32_t point, std::uint32_t previous, std::uint32_t next, std::uint32_t other)
{
    return elevation(other) == elevation(point) && !(m_tin.getDeletedFlag(previous) && m_tin.getDeletedFlag(next));
}

bool FlatReducer::isLockedStarEdge(std::uint32_t previous, std::uint32_t next, std::uint32_t at)
{
    return m_tin.getEdgeLockedFlag(next, at) ||
           m_tin.getEdgeLockedFlag(previous, m_tin.findEdgeFacingNeighbor(previous, next));
}

bool FlatReducer::isOpenEnd(std::uint32_t point)
{
    return (m_tin.pointRecord(point)->m_flags & VelkSurfaceTinPoint::kProcessed) != 0;
}

// Visible points of types 2, 4 and 8 with exactly one locked flat edge and some unlocked one: the
// loose ends of contours, marked processed.
std::vector<std::uint32_t> FlatReducer::findLooseEnds()
{
    VelkSurfaceProgressTask task(true, kFindingLooseEndsText,
                                 m_tin.getNumberOfPoints(kLoadedPointTypes, nullptr, nullptr, nullptr),
                                 kProgressModulus);
    std::vector<std::uint32_t> ends, star;
    const std::uint32_t count = m_tin.records().pointCount();
    for (std::uint32_t point = 0; point < count; ++point) {
        if (!isInNetworkPoint(point, kLoadedPointTypes)) continue;
        task.tick();
        if (!m_tin.pointIsVisible(point)) continue;
        m_tin.findTrianglesAtPoint(point, star);
        int locked = 0, unlocked = 0;
        forEachStarEdge(m_tin, point, star,
                        [&](std::uint32_t previous, std::uint32_t next, std::uint32_t at, std::uint32_t other) {
                            if (!isFlatStarEdge(point, previous, next, other)) return;
                            ++(isLockedStarEdge(previous, next, at) ? locked : unlocked);
                        });
        if (locked != 1 || unlocked == 0) continue;
        ends.push_back(point);
        m_tin.pointRecord(point)->m_flags |= VelkSurfaceTinPoint::kProcessed;
    }
    return ends;
}

// The nearest other loose end joined to the point by an unlocked flat edge; kNoIndex when none. A
// later one replaces an earlier one only when strictly nearer.
std::uint32_t FlatReducer::nearestLooseEnd(std::uint32_t point)
{
    std::vector<std::uint32_t> star;
    m_tin.findTrianglesAtPoint(point, star);
    std::uint32_t nearest = kNoIndex;
    double best = 0.0;
    forEachStarEdge(m_tin, point, star,
                    [&](std::uint32_t previous, std::uint32_t next, std::uint32_t at, std::uint32_t other) {
                        if (!isOpenEnd(other) || !isFlatStarEdge(point, previous, next, other) ||
                            isLockedStarEdge(previous, next, at))
                            return;
                        const double d = VelkGeUtils::distance2d(m_tin.getPoint3d(point), m_tin.getPoint3d(other));
                        if (nearest == kNoIndex || d < best) nearest = other, best = d;
                    });
    return nearest;
}

VelkSurfaceStatus::Status VelkSurfaceTinImp::connectNeighboringSameElevationLockedEdges(std::int32_t& connected)
{
    connected = 0;
    FlatReducer reducer(*this);
    const std::vector<std::uint32_t> ends = reducer.findLooseEnds();
    // Each loose end is joined at most once: joining takes the mark off both ends.
    VelkSurfaceProgressTask task(true, kConnectingLooseEndsText, static_cast<std::uint32_t>(2 * ends.size()));
    const auto unmark = [&](std::uint32_t point) { pointRecord(point)->m_flags &= ~VelkSurfaceTinPoint::kProcessed; };
    for (const std::uint32_t point : ends) {
        task.tick();
        if (!reducer.isOpenEnd(point)) continue;
        const std::uint32_t other = reducer.nearestLooseEnd(point);
        std::uint32_t tri = kNoIndex;
        Edge edge = VelkSurfaceTin::kNoTriangleEdge;
        if (other == kNoIndex || !findConnectingEdge(point, other, &tri, &edge)) continue;
        setEdgeLockedFlagBothSides(tri, edge, true);
        unmark(point);
        unmark(other);
        ++connected;
    }
    for (const std::uint32_t point : ends) {
        task.tick();
        unmark(point);
    }
    return VelkSurfaceStatus::kOk;
}

// Flat-face swapping.

void FlatReducer::swapFlatTriangle(std::uint32_t tri, std::int32_t& swapped, VelkBitArray* queued,
                                   std::vector<std::uint32_t>* queue)
{
    const VelkSurfaceTinTriangle t = *m_tin.triangleRecord(tri);
    const std::uint32_t* nb = t.m_neighbors;
    for (std::uint32_t e = 0; e < 3; ++e) {
        if (nb[e] == kNoIndex || m_tin.getEdgeLockedFlag(tri, e) || isFlat(nb[e]) ||
            m_tin.swapTriangleEdge(tri, static_cast<VelkSurfaceTin::VelkSurfaceTinTriangleEdge>(e)) !=
                VelkSurfaceStatus::kOk)
            continue;
        ++swapped;
        if (queue) {
            for (const std::uint32_t other : {nb[(e + 1) % 3], nb[(e + 2) % 3]}) {
                if (other == kNoIndex || !isFlat(other) || m_tin.getDeletedFlag(other) || isMarked(*queued, other))
                    continue;
                queue->push_back(other);
                queued->set(other, true);
            }
        }
        return;
    }
}

VelkSurfaceStatus::Status VelkSurfaceTinImp::minimizeFlatFaces(std::int32_t& swapped)
{
    swapped = 0;
    FlatReducer reducer(*this);
    std::uint32_t active = 0;
    getNumberOfTriangles(nullptr, &active, nullptr);
    VelkSurfaceProgressTask task(true, kSwappingFlatFacesText, active, kProgressModulus);
    const std::uint32_t count = m_records->triangleCount();
    VelkBitArray queued(count);
    std::vector<std::uint32_t> queue;
    for (std::uint32_t tri = 0; tri < count; ++tri) {
        if (!isInNetwork(tri)) continue;
        task.tick();
        if (getDeletedFlag(tri) || !reducer.isFlat(tri)) continue;
        // A swap turns the flat neighbours of the triangle into the next candidates.
        queue.clear();
        reducer.swapFlatTriangle(tri, swapped, &queued, &queue);
        for (std::size_t k = 0; k < queue.size(); ++k) {
            task.tick();
            reducer.swapFlatTriangle(queue[k], swapped, &queued, &queue);
        }
        for (const std::uint32_t t : queue) queued.set(t, false);
    }
    return VelkSurfaceStatus::kOk;
}

VelkSurfaceStatus::Status VelkSurfaceTinImp::minimizeFlatFacesAtPoints(const std::vector<std::uint32_t>& points,
                                                                       std::int32_t* swapped)
{
    std::int32_t count = 0;
    FlatReducer reducer(*this);
    VelkSurfaceStatus::Status status = VelkSurfaceStatus::kOk;
    std::vector<std::uint32_t> star;
    for (std::size_t k = 0; k < points.size() && status == VelkSurfaceStatus::kOk; ++k) {
        status = findTrianglesAtPoint(points[k], star);
        for (const std::uint32_t tri : star)
            if (reducer.isFlat(tri)) reducer.swapFlatTriangle(tri, count, nullptr, nullptr);
    }
    if (swapped) *swapped = count;
    return status;
}

// Smoothing of flat runs.

bool FlatReducer::insertFlatPoint(std::uint32_t tri, std::uint32_t edge, double x, double y, double z,
                                  std::uint32_t* point)
{
    const VelkSurfaceTinTriangleLoc at(x, y, z, tri, static_cast<VelkSurfaceTin::VelkSurfaceTinTriangleEdge>(edge),
                                       VelkSurfaceTin::kNoTrianglePoint, &m_tin);
    return m_tin.insertPointAtCrossing(at, VelkSurfacePoint::kPointType4, point, false, false) ==
           VelkSurfaceStatus::kOk;
}

void FlatReducer::appendRunNode(std::vector<FlatRunNode>& path, std::uint32_t tri, std::uint32_t entry,
                                VelkBitArray& onPath)
{
    const VelkSurfaceTinTriangle t = *m_tin.triangleRecord(tri);
    const VelkSurfaceTinPoint &a = *m_tin.pointRecord(t.m_points[entry]),
                              &b = *m_tin.pointRecord(t.m_points[(entry + 1) % 3]);
    path.push_back({tri, entry, 0.5 * (a.m_x + b.m_x), 0.5 * (a.m_y + b.m_y), 0.0});
    onPath.set(tri, true);
}

void FlatReducer::smoothFlatRegionFrom(std::uint32_t tri, std::int32_t& inserted, VelkBitArray& onPath)
{
    // Branches are worked off in the order a recursion over them would take: the latest branch list
    // first, each list in its own order.
    struct Pending {
        std::uint32_t tri;
        bool first;
    };
    std::vector<Pending> work{{tri, true}};
    std::vector<std::uint32_t> branches;
    while (!work.empty()) {
        const Pending job = work.back();
        work.pop_back();
        if (!job.first && !isSmoothingCandidate(job.tri)) continue;
        branches.clear();
        smoothFlatRun(job.tri, job.first, inserted, onPath, branches);
        for (auto it = branches.rbegin(); it != branches.rend(); ++it) work.push_back({*it, false});
    }
}

// The first edge, in the order 0, 1, 2, towards a visible sloping neighbour that is unlocked on this
// side: where a run enters; 3 when none.
std::uint32_t FlatReducer::runEntry(std::uint32_t tri)
{
    for (std::uint32_t e = 0; e < 3; ++e) {
        const std::uint32_t nb = m_tin.getNeighborTriangleFromEdge(tri, e);
        if (nb != kNoIndex && !m_tin.getDeletedFlag(nb) && !isFlat(nb) && !m_tin.getEdgeLockedFlag(tri, e)) return e;
    }
    return 3;
}

// Walks the run from its first node through candidates across unlocked edges, the first usable way
// on and the second kept as a branch. Returns the position in the path of the triangle the walk
// closed on, or the path's length when it just ended.
std::size_t FlatReducer::walkFlatRun(std::vector<FlatRunNode>& path, VelkBitArray& onPath,
                                     std::vector<std::uint32_t>& branches)
{
    std::uint32_t closing[2] = {kNoIndex, kNoIndex};
    for (std::uint32_t guard = 0; guard < m_tin.records().triangleCount(); ++guard) {
        const FlatRunNode last = path.back();
        const VelkSurfaceTinTriangle t = *m_tin.triangleRecord(last.triangle);
        const std::uint32_t ea = (last.entry + 1) % 3, eb = (last.entry + 2) % 3;
        const std::uint32_t a = t.m_neighbors[ea], b = t.m_neighbors[eb];
        const bool usableA = a != kNoIndex && !m_tin.getEdgeLockedFlag(last.triangle, ea) && isSmoothingCandidate(a);
        const bool usableB = b != kNoIndex && !m_tin.getEdgeLockedFlag(last.triangle, eb) && isSmoothingCandidate(b);
        const bool onA = usableA && isMarked(onPath, a), onB = usableB && isMarked(onPath, b);
        if (!onA && !onB) {
            if (!usableA && !usableB) break;
            const std::uint32_t next = usableA ? a : b;
            appendRunNode(path, next, m_tin.findEdgeFacingNeighbor(next, last.triangle), onPath);
            if (usableA && usableB) branches.push_back(b);
            continue;
        }
        if (onA && usableB && !onB) branches.push_back(b);
        if (!onA && usableA) branches.push_back(a);
        closing[0] = onA ? a : kNoIndex;
        closing[1] = onB ? b : kNoIndex;
        break;
    }
    for (std::size_t k = 0; k < path.size(); ++k)
        if (path[k].triangle == closing[0] || path[k].triangle == closing[1]) return k;
    return path.size();
}

void FlatReducer::smoothFlatRun(std::uint32_t tri, bool first, std::int32_t& inserted, VelkBitArray& onPath,
                                std::vector<std::uint32_t>& branches)
{
    const std::uint32_t entry = runEntry(tri);
    if (entry == 3) return;
    std::vector<FlatRunNode> path;
    appendRunNode(path, tri, entry, onPath);
    const std::size_t closesAt = walkFlatRun(path, onPath, branches);
    // A run that closes on itself is filled in two parts: up to the triangle it closes on, then the
    // rest from the elevations the first part left.
    if (closesAt + 1 < path.size()) {
        interpolateFlatRun(path, 0, closesAt, first, inserted, onPath);
        interpolateFlatRun(path, closesAt + 1, path.size() - 1, false, inserted, onPath);
    } else {
        interpolateFlatRun(path, 0, path.size() - 1, first, inserted, onPath);
    }
}

void FlatReducer::interpolateFlatRun(std::vector<FlatRunNode>& path, std::size_t from, std::size_t to, bool first,
                                     std::int32_t& inserted, VelkBitArray& onPath)
{
    // The far end: the vertex of the last triangle opposite its entry edge.
    const FlatRunNode end = path[to];
    const VelkSurfaceTinTriangle last = *m_tin.triangleRecord(end.triangle);
    const std::uint32_t s = last.m_points[end.entry], e = last.m_points[(end.entry + 1) % 3];
    const std::uint32_t v = last.m_points[(end.entry + 2) % 3];

    // The start: a point at the mouth with the natural-neighbour elevation there, or, when that
    // cannot be had, the vertex beyond the entry edge of the first triangle.
    std::uint32_t start = kNoIndex;
    std::size_t begin = from;
    if (first) {
        const FlatRunNode& mouth = path[from];
        double z = 0.0;
        if (m_tin.findNaturalNeighborElevationAtXY(mouth.x, mouth.y, z, false) == VelkSurfaceStatus::kOk &&
            insertFlatPoint(mouth.triangle, mouth.entry, mouth.x, mouth.y, z, &start)) {
            ++inserted;
            onPath.set(mouth.triangle, false);
            begin = from + 1;
        } else {
            start = kNoIndex;
        }
    }
    if (start == kNoIndex) {
        const FlatRunNode& mouth = path[from];
        const std::uint32_t beyond = m_tin.getNeighborTriangleFromEdge(mouth.triangle, mouth.entry);
        if (beyond != kNoIndex) start = m_tin.findOppositePointFromNeighbor(beyond, mouth.triangle);
    }
    if (start != kNoIndex) {
        // Elevations along the path by plan distance, from the start to the far vertex.
        KoGePoint3d at = m_tin.getPoint3d(start);
        const KoGePoint3d far = m_tin.getPoint3d(v);
        const double z0 = at.z, z1 = far.z;
        double along = 0.0;
        for (std::size_t k = begin; k <= to; ++k) {
            along += std::hypot(path[k].x - at.x, path[k].y - at.y);
            path[k].distance = along;
            at.set(path[k].x, path[k].y, 0.0);
        }
        const double total = along + std::hypot(far.x - at.x, far.y - at.y);
        for (std::size_t k = begin; k <= to; ++k) {
            const double z = total > 0.0 ? z0 + path[k].distance / total * (z1 - z0) : z0;
            if (insertFlatPoint(path[k].triangle, path[k].entry, path[k].x, path[k].y, z, nullptr)) ++inserted;
        }
    }
    for (std::size_t k = from; k <= to; ++k) onPath.set(path[k].triangle, false);
    // The far triangle's other two edges may now lie between points above (or below) them.
    for (const auto& [p, q] : {std::pair{v, s}, std::pair{e, v}}) {
        std::uint32_t tri = kNoIndex;
        VelkSurfaceTin::VelkSurfaceTinTriangleEdge edge = VelkSurfaceTin::kNoTriangleEdge;
        if (m_tin.findConnectingEdge(p, q, &tri, &edge)) splitFlatEdge(tri, edge, inserted, false);
    }
}

void FlatReducer::splitFlatEdge(std::uint32_t tri, std::uint32_t edge, std::int32_t& inserted, bool naturalNeighbor)
{
    const VelkSurfaceTinTriangle t = *m_tin.triangleRecord(tri);
    const std::uint32_t nb = t.m_neighbors[edge];
    if (nb == kNoIndex || m_tin.getDeletedFlag(nb) || m_tin.getEdgeLockedFlag(tri, edge)) return;
    const KoGePoint3d a = m_tin.getPoint3d(t.m_points[edge]), b = m_tin.getPoint3d(t.m_points[(edge + 1) % 3]);
    const KoGePoint3d c = m_tin.getPoint3d(t.m_points[(edge + 2) % 3]);
    const KoGePoint3d d = m_tin.getPoint3d(m_tin.findOppositePointFromNeighbor(nb, tri));
    // Only an edge with both opposite vertices strictly above it, or both strictly below, is split.
    if (!((c.z > a.z && d.z > a.z) || (c.z < a.z && d.z < a.z))) return;
    const KoGePoint3d mid(0.5 * (a.x + b.x), 0.5 * (a.y + b.y), 0.0);
    double z = 0.0;
    if (!naturalNeighbor || m_tin.findNaturalNeighborElevationAtXY(mid.x, mid.y, z, false) != VelkSurfaceStatus::kOk) {
        const double toC = VelkGeUtils::distance2d(mid, c), toD = VelkGeUtils::distance2d(mid, d);
        z = (toC * d.z + toD * c.z) / (toC + toD);
    }
    if (insertFlatPoint(tri, edge, mid.x, mid.y, z, nullptr)) ++inserted;
}

VelkSurfaceStatus::Status VelkSurfaceTinImp::minimizeFlatFacesBySmoothing(std::int32_t& inserted)
{
    inserted = 0;
    FlatReducer reducer(*this);
    const std::uint32_t count = m_records->triangleCount();
    VelkSurfaceProgressTask task(true, kSmoothingFlatFacesText, count, kProgressModulus);
    // The marks grow with the triangles that the insertions add.
    VelkBitArray onPath(count);
    for (std::uint32_t tri = 0; tri < count; ++tri) {
        if (!isInNetwork(tri)) continue;
        task.tick();
        if (reducer.isSmoothingCandidate(tri)) reducer.smoothFlatRegionFrom(tri, inserted, onPath);
    }
    return VelkSurfaceStatus::kOk;
}

// Splits each flat edge from the point to another point on a locked line; false when the point's
// star is open.
bool FlatReducer::splitFlatEdgesAround(std::uint32_t point, std::int32_t& inserted)
{
    std::uint32_t start = kNoIndex, at = 3;
    if (!m_tin.pointIsVisible(point) || !m_tin.findLockedEdgeAtPoint(point, &start, &at)) return true;
    const std::uint32_t firstOther = m_tin.triangleRecord(start)->m_points[(at + 1) % 3];
    const double z = elevation(point);
    std::uint32_t tri = start;
    for (std::uint32_t guard = 0; guard < m_tin.records().triangleCount(); ++guard) {
        const VelkSurfaceTinTriangle t = *m_tin.triangleRecord(tri);
        const std::uint32_t k = t.findPointIndexFromPoint(point);
        if (k >= 3) return true;
        // The next triangle is found first: a split rewrites this one and the one before it.
        const std::uint32_t next = m_tin.nextTriangleAtPoint(point, tri, VelkSurfaceTin::kCounterClockwise);
        if (next == kNoIndex) return false;
        const std::uint32_t other = t.m_points[(k + 1) % 3];
        if (!m_tin.getDeletedFlag(tri) && elevation(other) == z && hasLockedEdge(other))
            splitFlatEdge(tri, k, inserted, true);
        // Round once: back at the first triangle, or at the edge it started from.
        if (next == start) return true;
        const VelkSurfaceTinTriangle n = *m_tin.triangleRecord(next);
        const std::uint32_t kn = n.findPointIndexFromPoint(point);
        if (kn < 3 && n.m_points[(kn + 1) % 3] == firstOther) return true;
        tri = next;
    }
    return true;
}

VelkSurfaceStatus::Status VelkSurfaceTinImp::minimizeFlatEdgesBySmoothing(std::int32_t& inserted)
{
    inserted = 0;
    FlatReducer reducer(*this);
    const std::uint32_t count = m_records->pointCount();
    VelkSurfaceProgressTask task(true, kSmoothingFlatEdgesText,
                                 getNumberOfPoints(0xFFFFFFFFu, nullptr, nullptr, nullptr), kProgressModulus);
    for (std::uint32_t point = 0; point < count; ++point) {
        if (!reducer.isInNetworkPoint(point, VelkSurfacePoint::kAddedPoint)) continue;
        const bool closed = reducer.splitFlatEdgesAround(point, inserted);
        task.tick();
        if (!closed) return VelkSurfaceStatus::kFailed;
    }
    return VelkSurfaceStatus::kOk;
}
