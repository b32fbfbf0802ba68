#include <algorithm>
#include <cmath>
#include <future>
#include <limits>
#include <typeinfo>
#include <vector>

#include "VelkSurfaceTolerances.h"
#include "analysis/VelkContourLevelLoop.h"
#include "analysis/VelkSurfaceImpEnumContoursData.h"
#include "foundation/VelkBitArray.h"
#include "platform/utility/VelkProgress.h"
#include "tin/VelkSurfaceTinImp.h"

// Contour tracing on the TIN. The collecting operations read the TIN and write only the record they
// are given (its levels, flags and visited bits), so parallel tasks may run them on one TIN at once.

namespace {

// Passes over all triangles ask for the vertex records this many triangles ahead: the records lie
// anywhere in memory, and waiting for each in turn would take most of a pass.
constexpr std::uint32_t kPrefetchDistance = 16;

// The triangle as the tracer sees it: corners by z; ccw tells whether low, mid, high follow the
// triangle's own counter-clockwise order; the edge positions of low-mid and mid-high.
struct SortedTriangle {
    KoGePoint3d low, mid, high;
    bool ccw;
    std::uint32_t lowMidEdge;
    std::uint32_t midHighEdge;
};

// The record arrays of a TIN read in place through one pass: no record changes during a pass, so
// the arrays stay where they are and every read skips the accessors' growth test.
struct TinArrays {
    explicit TinArrays(VelkSurfaceTinImp& tin)
        : triangles(reinterpret_cast<const VelkSurfaceTinTriangle*>(tin.records().triangleArray().data())),
          points(reinterpret_cast<const VelkSurfaceTinPoint*>(tin.records().pointArray().data())),
          triangleCount(tin.records().triangleCount()), pointCount(tin.records().pointCount())
    {
    }
    double z(std::uint32_t point) const { return points[point].m_z; }
    KoGePoint3d corner(std::uint32_t point) const
    {
        const VelkSurfaceTinPoint& p = points[point];
        return {p.m_x, p.m_y, p.m_z};
    }
    // The vertex records lie anywhere in memory: a pass asks for them some triangles ahead. Always
    // inlined: a call whose only effect is a prefetch counts as having none and is dropped.
    [[gnu::always_inline]] void prefetchVertices(std::uint32_t tri) const
    {
        if (tri >= triangleCount) return;
        for (const std::uint32_t v : triangles[tri].m_points)
            if (v < pointCount) __builtin_prefetch(points + v);
    }

    const VelkSurfaceTinTriangle* triangles;
    const VelkSurfaceTinPoint* points;
    std::uint32_t triangleCount;
    std::uint32_t pointCount;
};

// The triangles a pass is about to trace, each asked for ahead of its turn: its record
// kPrefetchDistance triangles ahead, its vertices (read from that record) half as far. For passes
// that skip most triangles, whose next record is seldom the next in memory.
class TriangleLookahead {
public:
    explicit TriangleLookahead(const TinArrays& arrays) : m_arrays(arrays) {}
    bool isFull() const { return m_queued - m_taken == kPrefetchDistance; }
    bool isEmpty() const { return m_queued == m_taken; }
    [[gnu::always_inline]] void push(std::uint32_t tri)
    {
        __builtin_prefetch(m_arrays.triangles + tri);
        m_ring[m_queued++ % kPrefetchDistance] = tri;
        if (m_queued - m_taken > kPrefetchDistance / 2)
            m_arrays.prefetchVertices(m_ring[(m_queued - 1 - kPrefetchDistance / 2) % kPrefetchDistance]);
    }
    std::uint32_t pop() { return m_ring[m_taken++ % kPrefetchDistance]; }

private:
    const TinArrays& m_arrays;
    std::uint32_t m_ring[kPrefetchDistance];
    std::uint32_t m_queued = 0;
    std::uint32_t m_taken = 0;
};

// The vertex order table: every case of the three elevations, equal ones in vertex order.
SortedTriangle sortTrianglePointsByZ(const TinArrays& arrays, const VelkSurfaceTinTriangle& t)
{
    const KoGePoint3d v0 = arrays.corner(t.m_points[0]), v1 = arrays.corner(t.m_points[1]),
                      v2 = arrays.corner(t.m_points[2]);
    if (v0.z <= v1.z) {
        if (v0.z > v2.z) return {v2, v0, v1, true, 2, 0};
        if (v1.z > v2.z) return {v0, v2, v1, false, 2, 1};
        return {v0, v1, v2, true, 0, 1};
    }
    if (v1.z > v2.z) return {v2, v1, v0, false, 1, 0};
    if (v0.z > v2.z) return {v1, v2, v0, true, 1, 2};
    return {v1, v0, v2, false, 0, 2};
}

// Traces the segments of every level through each triangle of one collection.
class TinContourTracer {
public:
    // spanned, when given, gets the bit of every triangle whose span holds a level.
    TinContourTracer(VelkSurfaceTinImp& tin, const TinArrays& arrays, VelkSurfaceImpEnumContoursData& data,
                     VelkBitArray* spanned)
        : m_tin(tin), m_arrays(arrays), m_data(data), m_spanned(spanned),
          m_horizontal(VelkSurfaceTolerances::m_triangleFaceIsHorizontal), m_finder(data),
          m_plainTin(typeid(tin) == typeid(VelkSurfaceTinImp))
    {
    }

    // False only when the record has no levels: the collection then stops.
    bool traceTriangleContours(std::uint32_t tri, const VelkSurfaceTinTriangle& t);

private:
    void traceLevels(std::uint32_t tri, const SortedTriangle& s, double highLimit, double level, unsigned index);
    void applySharedEdgeRule(std::uint32_t tri, const SortedTriangle& s, std::uint32_t edge, const KoGePoint3d& p,
                             const KoGePoint3d& q, int direction, const KoGePoint3d& a, const KoGePoint3d& b,
                             unsigned level);
    void traceFlatContourRegion(std::uint32_t flat, std::uint32_t entryEdge, int direction, unsigned level);
    bool walkFlatBoundary(std::uint32_t flat, std::uint32_t entryEdge, std::uint32_t start, bool& below, bool& above);
    void addBoundarySegments(std::uint32_t flat, std::uint32_t entryEdge, std::uint32_t start, bool oneSided,
                             unsigned level);
    void addEdgeSegment(std::uint32_t tri, std::uint32_t edge, unsigned level);
    bool isHidden(std::uint32_t tri) { return tri == kNoIndex || hiddenTriangle(tri); }
    // The TIN's own hidden mark is read in place; a derived TIN may decide otherwise.
    bool hiddenTriangle(std::uint32_t tri) { return m_plainTin ? m_tin.deletedBit(tri) : m_tin.getDeletedFlag(tri); }
    std::uint32_t endVertex(std::uint32_t tri, std::uint32_t edge)
    {
        return m_tin.triangleRecord(tri)->m_points[(edge + 1) % 3];
    }
    // Bounds every boundary walk: a region's boundary has at most three edges per triangle.
    std::uint64_t walkLimit() const { return 3 * std::uint64_t{m_tin.records().triangleCount()} + 3; }

    VelkSurfaceTinImp& m_tin;
    const TinArrays& m_arrays;
    VelkSurfaceImpEnumContoursData& m_data;
    VelkBitArray* const m_spanned;
    const double m_horizontal;
    const VelkContourLevelFinder m_finder;
    const bool m_plainTin;
};

bool TinContourTracer::traceTriangleContours(std::uint32_t tri, const VelkSurfaceTinTriangle& t)
{
    if (hiddenTriangle(tri)) return true;
    if ((m_data.options & VelkSurface::kContourSlopeFilter) && m_tin.getSlope(tri) * 100.0 >= m_data.maximumSlope)
        return true;
    // Most triangles hold no level: their elevations alone decide that, before any sorting.
    const double z0 = m_arrays.z(t.m_points[0]), z1 = m_arrays.z(t.m_points[1]), z2 = m_arrays.z(t.m_points[2]);
    const double lowZ = std::min({z0, z1, z2}), highZ = std::max({z0, z1, z2});
    if (highZ > kContourElevationGuard || lowZ < -kContourElevationGuard) return true;
    // A flat triangle has no segments of its own: its neighbours outline flat regions.
    if (highZ - lowZ > m_horizontal) {
        double highLimit = 0.0, level = 0.0;
        unsigned index = 0;
        if (!m_finder.find(lowZ, highZ, &highLimit, &level, &index)) return false;
        if (level <= highLimit) {
            if (m_spanned) m_spanned->set(tri, true);
            traceLevels(tri, sortTrianglePointsByZ(m_arrays, t), highLimit, level, index);
        }
    }
    if (m_data.progress) VelkProgress::tickTask();
    return true;
}

void TinContourTracer::traceLevels(std::uint32_t tri, const SortedTriangle& s, double highLimit, double level,
                                   unsigned index)
{
    traceContourLevels(m_data, s.low, s.mid, s.high, m_horizontal, highLimit, level, index,
                       [&](int edge, const KoGePoint3d& p, const KoGePoint3d& q, const KoGePoint3d& a,
                           const KoGePoint3d& b, unsigned at) {
                           applySharedEdgeRule(tri, s, edge == 0 ? s.lowMidEdge : s.midHighEdge, p, q, edge, a, b, at);
                       });
}

// The level runs along edge (p, q) of tri. Of the two triangles on the edge only one adds it: the
// one in which the edge, taken in its own counter-clockwise order, starts at the lexicographically
// lower end (the flag and the order of p and q encode that). A hidden or missing neighbour leaves
// the edge to this triangle; a neighbour flat at the level hands it to the flat-region tracer.
void TinContourTracer::applySharedEdgeRule(std::uint32_t tri, const SortedTriangle& s, std::uint32_t edge,
                                           const KoGePoint3d& p, const KoGePoint3d& q, int direction,
                                           const KoGePoint3d& a, const KoGePoint3d& b, unsigned level)
{
    const std::uint32_t nb = m_tin.getNeighborTriangleFromEdge(tri, edge);
    const std::uint32_t far = isHidden(nb) ? kNoIndex : m_tin.findOppositePointFromNeighbor(nb, tri);
    if (far == kNoIndex) {
        addContourSegment(m_data, level, a, b);
        return;
    }
    if (std::fabs(s.mid.z - m_tin.pointRecord(far)->m_z) <= m_horizontal) {
        traceFlatContourRegion(nb, m_tin.findEdgeFacingNeighbor(nb, tri), direction, level);
        return;
    }
    if (s.ccw ? lexicographicallyNotAbove(p, q) : lexicographicallyNotAbove(q, p))
        addContourSegment(m_data, level, a, b);
}

// Outlines the flat region entered through edge entryEdge of its triangle flat, from a triangle
// below it (direction 1) or above it (direction 0). A region whose visible surroundings all lie on
// one side is outlined whole; otherwise only where the ground falls away or the surface is hidden.
void TinContourTracer::traceFlatContourRegion(std::uint32_t flat, std::uint32_t entryEdge, int direction,
                                              unsigned level)
{
    VelkBitArray& visited = *m_data.visited;
    if (entryEdge >= 3 || visited.test(flat)) return;
    visited.set(flat, true);
    m_data.flatTraced = true;
    const std::uint32_t start = m_tin.triangleRecord(flat)->m_points[entryEdge];
    bool below = direction == 1, above = direction == 0;
    if (!walkFlatBoundary(flat, entryEdge, start, below, above)) return;
    const bool oneSided = below != above;
    if (oneSided || direction == 1) addEdgeSegment(flat, entryEdge, level);
    addBoundarySegments(flat, entryEdge, start, oneSided, level);
}

// The first walk round the boundary (region on the left): marks its triangles and notes on which
// side of the region the visible neighbours lie. False when the region was traced already from
// another entry, or the walk does not close.
bool TinContourTracer::walkFlatBoundary(std::uint32_t flat, std::uint32_t entryEdge, std::uint32_t start, bool& below,
                                        bool& above)
{
    VelkBitArray& visited = *m_data.visited;
    std::uint32_t tri = flat, edge = entryEdge;
    for (std::uint64_t step = 0; step < walkLimit(); ++step) {
        std::uint32_t nextTri = kNoIndex, nextEdge = 3;
        bool higher = false, visible = false;
        m_tin.stepAroundPointAcrossFlatEdges(tri, edge, &nextTri, &nextEdge, &higher, &visible, &m_tin);
        if (nextTri != tri && nextTri != flat && visited.test(nextTri)) return false;
        visited.set(nextTri, true);
        if (visible) (higher ? below : above) = true;
        tri = nextTri;
        edge = nextEdge;
        if (endVertex(tri, edge) == start) return true;
    }
    return false;
}

// The second walk over the same boundary: each edge is added where the ground falls away from the
// region, the neighbour is hidden, or all visible surroundings lie on one side.
void TinContourTracer::addBoundarySegments(std::uint32_t flat, std::uint32_t entryEdge, std::uint32_t start,
                                           bool oneSided, unsigned level)
{
    std::uint32_t tri = flat, edge = entryEdge;
    for (std::uint64_t step = 0; step < walkLimit(); ++step) {
        std::uint32_t nextTri = kNoIndex, nextEdge = 3;
        bool higher = false, visible = false;
        m_tin.stepAroundPointAcrossFlatEdges(tri, edge, &nextTri, &nextEdge, &higher, &visible, &m_tin);
        tri = nextTri;
        edge = nextEdge;
        if (!visible || oneSided || higher) addEdgeSegment(tri, edge, level);
        if (endVertex(tri, edge) == start) return;
    }
}

void TinContourTracer::addEdgeSegment(std::uint32_t tri, std::uint32_t edge, unsigned level)
{
    KoGePoint3d from, to;
    m_tin.endPointsOfEdge(tri, edge, from, to);
    addContourSegment(m_data, level, from, to);
}

// The first set bit at or after from; count when there is none.
std::uint32_t nextSpanned(const std::vector<std::uint32_t>& words, std::uint32_t from, std::uint32_t count)
{
    std::uint32_t word = from >> 5;
    if (word >= words.size()) return count;
    std::uint32_t bits = words[word] & (~0u << (from & 31));
    while (bits == 0) {
        if (++word >= words.size()) return count;
        bits = words[word];
    }
    return std::min(count, (word << 5) + static_cast<std::uint32_t>(__builtin_ctz(bits)));
}

// One pass over every triangle record in order, leaving in the record which triangles hold a level;
// the record's clamp must be set by the caller.
bool traceAllTriangles(VelkSurfaceTinImp& tin, VelkSurfaceImpEnumContoursData& data)
{
    const TinArrays arrays(tin);
    data.spannedTriangles = VelkBitArray(arrays.triangleCount);
    TinContourTracer tracer(tin, arrays, data, &data.spannedTriangles);
    for (std::uint32_t tri = 0; tri < arrays.triangleCount; ++tri) {
        arrays.prefetchVertices(tri + kPrefetchDistance);
        const VelkSurfaceTinTriangle& t = arrays.triangles[tri];
        if (!(t.m_flags & VelkSurfaceTinTriangle::kNotInNetwork) && !tracer.traceTriangleContours(tri, t)) {
            data.spannedTriangles = VelkBitArray();
            return false;
        }
    }
    return true;
}

// The pass of traceAllTriangles over the triangles the driver marked for the record's task: a
// triangle is read only when its span may hold one of the task's levels, and the tracer's own test
// on its exact elevations decides. Skipped triangles still count for progress.
bool traceTrianglesOfTask(VelkSurfaceTinImp& tin, VelkSurfaceImpEnumContoursData& data)
{
    const TinArrays arrays(tin);
    data.spannedTriangles = VelkBitArray(arrays.triangleCount);
    TinContourTracer tracer(tin, arrays, data, &data.spannedTriangles);
    const std::uint16_t* marks = data.triangleTasks->data();
    const std::uint16_t bit = data.taskBit;
    TriangleLookahead ahead(arrays);
    std::uint32_t scanned = 0;
    for (;;) {
        for (; !ahead.isFull() && scanned < arrays.triangleCount; ++scanned) {
            if (marks[scanned] & bit)
                ahead.push(scanned);
            else if (data.progress)
                VelkProgress::tickTask();
        }
        if (ahead.isEmpty()) return true;
        const std::uint32_t tri = ahead.pop();
        if (!tracer.traceTriangleContours(tri, arrays.triangles[tri])) return false;
    }
}

// The same pass over only the triangles an earlier pass found a level in: no other triangle holds
// a level of the (narrower) span. Skipped triangles still count for progress.
bool traceSpannedTriangles(VelkSurfaceTinImp& tin, VelkSurfaceImpEnumContoursData& data)
{
    const TinArrays arrays(tin);
    TinContourTracer tracer(tin, arrays, data, nullptr);
    const std::vector<std::uint32_t>& words = data.spannedTriangles.words();
    const std::uint32_t count = arrays.triangleCount;
    TriangleLookahead ahead(arrays);
    std::uint32_t next = nextSpanned(words, 0, count), done = 0;
    for (;;) {
        for (; !ahead.isFull() && next < count; next = nextSpanned(words, next + 1, count)) ahead.push(next);
        if (ahead.isEmpty()) break;
        const std::uint32_t tri = ahead.pop();
        if (data.progress)
            for (; done < tri; ++done) VelkProgress::tickTask();
        done = tri + 1;
        if (!tracer.traceTriangleContours(tri, arrays.triangles[tri])) return false;
    }
    if (data.progress)
        for (; done < count; ++done) VelkProgress::tickTask();
    return true;
}

bool collectTinContours(VelkSurfaceTinImp& tin, VelkSurfaceImpEnumContoursData& data, bool spannedOnly)
{
    VelkBitArray visited(tin.getTriangleIdCount());
    const VelkContourCollectionScope scope(data, &visited);
    const std::uint32_t count = tin.records().triangleCount();
    if (spannedOnly && data.spannedTriangles.size() == count) return traceSpannedTriangles(tin, data);
    // Without levels the full pass fails at the first triangle it traces, as it always has.
    if (!spannedOnly && data.triangleTasks && data.triangleTasks->size() == count && !data.levels.empty())
        return traceTrianglesOfTask(tin, data);
    return traceAllTriangles(tin, data);
}

// Triangles per task of a parallel elevation range at least: fewer are not worth a thread.
constexpr std::uint32_t kTrianglesPerRangeTask = 16384;

// The elevation range of some triangles, and how many of them it counted.
struct ElevationScan {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    std::uint32_t counted = 0;
    void add(const ElevationScan& other)
    {
        low = std::min(low, other.low);
        high = std::max(high, other.high);
        counted += other.counted;
    }
};

// The elevation range over the visible triangles [begin, end) within the guard, a progress tick for
// each when asked; with spans (indexed by triangle id), also the span of each triangle, empty for
// those that trace no level of their own.
ElevationScan scanElevationRange(VelkSurfaceTinImp& tin, std::uint32_t begin, std::uint32_t end, bool showProgress,
                                 VelkTriangleElevationSpan* spans)
{
    ElevationScan scan;
    const TinArrays arrays(tin);
    const double horizontal = VelkSurfaceTolerances::m_triangleFaceIsHorizontal;
    for (std::uint32_t tri = begin; tri < end; ++tri) {
        arrays.prefetchVertices(tri + kPrefetchDistance);
        VelkTriangleElevationSpan span = kNoElevationSpan;
        const VelkSurfaceTinTriangle& t = arrays.triangles[tri];
        if (!(t.m_flags & VelkSurfaceTinTriangle::kNotInNetwork) && !tin.getDeletedFlag(tri)) {
            const double z0 = arrays.z(t.m_points[0]), z1 = arrays.z(t.m_points[1]), z2 = arrays.z(t.m_points[2]);
            const double lowZ = std::min({z0, z1, z2}), highZ = std::max({z0, z1, z2});
            if (!(highZ > kContourElevationGuard || lowZ < -kContourElevationGuard)) {
                if (lowZ < scan.low) scan.low = lowZ;
                if (highZ > scan.high) scan.high = highZ;
                // The tracer's own test for a flat triangle, on the same values.
                if (spans && highZ - lowZ > horizontal) span = makeTriangleElevationSpan(lowZ, highZ);
                ++scan.counted;
                if (showProgress) VelkProgress::tickTask();
            }
        }
        if (spans) spans[tri] = span;
    }
    return scan;
}

} // namespace

bool VelkSurfaceTinImp::getElevationRange(bool showProgress, double& zMin, double& zMax)
{
    const ElevationScan scan = scanElevationRange(*this, 0, m_records->triangleCount(), showProgress, nullptr);
    zMin = scan.low;
    zMax = scan.high;
    return true;
}

bool VelkSurfaceTinImp::getElevationRangeAndSpans(bool showProgress, double& zMin, double& zMax,
                                                  VelkTriangleElevationSpans& spans, std::uint32_t tasks)
{
    const std::uint32_t count = m_records->triangleCount();
    spans.allocate(count);
    // Parts of equal size; the caller's thread scans the first and alone ticks, for the others too.
    const std::uint32_t parts = std::clamp(tasks, 1u, std::max(1u, count / kTrianglesPerRangeTask));
    const auto bound = [count, parts](std::uint32_t part) {
        return static_cast<std::uint32_t>(std::uint64_t{count} * part / parts);
    };
    std::vector<std::future<ElevationScan>> others;
    for (std::uint32_t part = 1; part < parts; ++part)
        others.push_back(std::async(std::launch::async, [this, &spans, begin = bound(part), end = bound(part + 1)] {
            return scanElevationRange(*this, begin, end, false, spans.data());
        }));
    ElevationScan whole = scanElevationRange(*this, 0, bound(1), showProgress, spans.data());
    const std::uint32_t ownCount = whole.counted;
    for (auto& other : others) whole.add(other.get());
    if (showProgress && VelkProgress::data().enabled.load())
        for (std::uint32_t k = ownCount; k < whole.counted; ++k) VelkProgress::tickTask();
    zMin = whole.low;
    zMax = whole.high;
    return true;
}

bool VelkSurfaceTinImp::collectContourSegments(VelkSurfaceImpEnumContoursData* contours)
{
    auto* tin = contours ? dynamic_cast<VelkSurfaceTinImp*>(contours->surface) : nullptr;
    if (!tin) return false;
    contours->clamp = false;
    return collectTinContours(*tin, *contours, false);
}

bool VelkSurfaceTinImp::collectContourSegmentsInLevelSpan(VelkSurfaceImpEnumContoursData* contours)
{
    auto* tin = contours ? dynamic_cast<VelkSurfaceTinImp*>(contours->surface) : nullptr;
    if (!tin) return false;
    double first = 0.0, last = 0.0;
    if (!getContourLevelSpan(contours->levels, &first, &last)) return false;
    contours->clamp = true;
    contours->spanLow = first;
    contours->spanHigh = last;
    return collectTinContours(*tin, *contours, true);
}

std::uint64_t VelkSurfaceTinImp::getContourProgressTotal()
{
    return m_records->triangleCount();
}

bool VelkSurfaceTinImp::stepAroundPointAcrossFlatEdges(std::uint32_t tri, std::uint32_t edge, std::uint32_t* triOut,
                                                       std::uint32_t* edgeOut, bool* flatIsHigher,
                                                       bool* neighbourVisible, VelkSurfaceTinImp* surface)
{
    VelkSurfaceTinImp& tin = surface ? *surface : *this;
    const std::uint32_t pivot = tin.triangleRecord(tri)->m_points[(edge + 1) % 3];
    const double pivotZ = tin.pointRecord(pivot)->m_z;
    const double tol = VelkSurfaceTolerances::m_triangleFaceIsHorizontal;
    std::uint32_t current = tri, currentEdge = (edge + 1) % 3;
    std::uint32_t far = kNoIndex;
    bool visible = false;
    // A missing neighbour ends the turn like a hidden one; the turn visits each triangle at most once.
    for (std::uint32_t guard = 0; guard < tin.records().triangleCount(); ++guard) {
        const std::uint32_t nb = tin.getNeighborTriangleFromEdge(current, currentEdge);
        far = nb == kNoIndex || tin.getDeletedFlag(nb) ? kNoIndex : tin.findOppositePointFromNeighbor(nb, current);
        if (far == kNoIndex) break;
        if (std::fabs(pivotZ - tin.pointRecord(far)->m_z) > tol) {
            visible = true;
            break;
        }
        const std::uint32_t position = tin.findPointIndexFromPoint(nb, pivot);
        if (position >= 3) {
            far = kNoIndex;
            break;
        }
        current = nb;
        currentEdge = position;
    }
    const double regionZ = tin.pointRecord(tin.triangleRecord(current)->m_points[0])->m_z;
    const bool higher = far != kNoIndex && regionZ > tin.pointRecord(far)->m_z;
    *triOut = current;
    *edgeOut = currentEdge;
    *flatIsHigher = higher;
    *neighbourVisible = visible;
    return higher;
}
