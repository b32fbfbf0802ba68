// Breakline loading: polylines whose segments become locked edges. The array form loads one line's
// points and joins them; the reader form stores all lines first, marking each line's first and
// last stored point, then triangulates the stored points in one pass and joins each line's points
// in record order. The no-elevation form puts points wherever a line meets the surface.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "VelkSurfaceReaders.h"
#include "VelkSurfaceRes.h"
#include "VelkSurfaceTolerances.h"
#include "foundation/VelkSurfaceProgressTask.h"
#include "platform/geometry/KoGeLineSeg3d.h"
#include "platform/math/VelkClippedBreaklineReader.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkSurfaceTinTriangleLoc.h"
#include "tin/VelkTinPointQuadTree.h"

namespace {

using Status = VelkSurfaceStatus::Status;

constexpr unsigned kReadingBreaklinesText = 1034;
constexpr unsigned kTriangulatingText = 1001;
constexpr unsigned kInsertingBreaklinesText = 1018;
// Above this many collected points they go in in quadtree order, and progress is reported.
constexpr std::uint32_t kQuadTreeFrom = 10000;
constexpr std::uint32_t kProgressFrom = 10000;
constexpr std::uint32_t kInsertedPointsPerInterruptPoll = 1024;

// The data clip switched off for one call and on again whichever way it ends.
class DataClipPause {
public:
    explicit DataClipPause(VelkSurfaceTinImp& tin) : m_tin(tin) { m_tin.setEnableDataClip(false); }
    ~DataClipPause() { m_tin.setEnableDataClip(true); }
    DataClipPause(const DataClipPause&) = delete;
    DataClipPause& operator=(const DataClipPause&) = delete;

private:
    VelkSurfaceTinImp& m_tin;
};

struct QuadTreeRelease {
    VelkBlockPool* pool = nullptr;
    void operator()(VelkTinPointQuadTree* root) const { VelkTinPointQuadTree::destroy(root, pool); }
};

// Stored breakline points by position, to find an earlier one within the point tolerance (a
// square) of a new one. Cells are as wide as the tolerance, so a cell never holds two stored points
// (the second would be within it of the first) and a match lies in one of the nine cells around.
class PositionIndex {
public:
    PositionIndex(VelkSurfaceTinImp& tin, std::size_t expected)
        : m_tin(tin), m_tolerance(VelkSurfaceTolerances::getPointLiesOnPoint())
    {
        m_cells.reserve(expected);
    }
    // The earliest stored point within the tolerance of the point's position, else kNoIndex (and
    // the point is stored).
    std::uint32_t findOrAdd(std::uint32_t point)
    {
        const KoGePoint3d at = m_tin.getPoint3d(point);
        const std::int64_t cx = cellOf(at.x), cy = cellOf(at.y);
        std::uint32_t found = kNoIndex;
        for (std::int64_t dx = -1; dx <= 1; ++dx)
            for (std::int64_t dy = -1; dy <= 1; ++dy) {
                const auto it = m_cells.find(keyOf(cx + dx, cy + dy));
                if (it != m_cells.end() && it->second < found &&
                    m_tin.pointRecord(it->second)->samePoint(at.x, at.y, m_tolerance))
                    found = it->second;
            }
        if (found == kNoIndex) m_cells.emplace(keyOf(cx, cy), point);
        return found;
    }

private:
    std::int64_t cellOf(double v) const { return static_cast<std::int64_t>(std::floor(v / m_tolerance)); }
    static std::uint64_t keyOf(std::int64_t cx, std::int64_t cy)
    {
        return static_cast<std::uint64_t>(cx) * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(cy);
    }

    VelkSurfaceTinImp& m_tin;
    double m_tolerance;
    std::unordered_map<std::uint64_t, std::uint32_t> m_cells;
};

// The collected breakline points in the order they go in: a list while they are few, a quadtree
// once there are more, where a point at the position of an earlier one is merged into it instead
// of going in.
class CollectedPoints {
public:
    CollectedPoints(VelkSurfaceTinImp& tin, const VelkTinBreaklineLoadContext& context, std::size_t expected)
        : m_tin(tin), m_context(context), m_tree(nullptr, m_release), m_positions(tin, expected)
    {
    }

    void add(std::uint32_t point)
    {
        if (!m_tree && m_list.size() < kQuadTreeFrom) {
            m_list.push_back(point);
            return;
        }
        if (!m_tree) {
            m_tree.reset(VelkTinPointQuadTree::create(&m_tin, m_context.minX, m_context.minY, m_context.maxX,
                                                      m_context.maxY, &m_release.pool, true));
            // Without memory for a tree the points go in in record order.
            if (!m_tree) {
                m_list.push_back(point);
                return;
            }
            for (const std::uint32_t p : m_list) addToTree(p);
            m_list.clear();
        }
        addToTree(point);
    }

    Status triangulate(VelkTinBatchInsertContext& context)
    {
        if (m_tree) return VelkTinPointQuadTree::insertPointsBreadthFirst(m_tree.get(), &context);
        for (const std::uint32_t p : m_list)
            if (!VelkSurfaceTinImp::insertBatchPointCallback(p, &context, &m_tin))
                return context.interrupted ? VelkSurfaceStatus::kInterrupted : VelkSurfaceStatus::kFailed;
        return VelkSurfaceStatus::kOk;
    }

    // Each point the tree merged, followed to the vertex that survives, joins the merged points.
    void mergeDuplicatesInto(PointToPointMap& merged) const
    {
        for (const auto& [p, found] : m_duplicates) {
            if (merged.lookup(p) != kNoIndex) continue;
            std::uint32_t q = found;
            for (auto it = m_duplicates.find(q); it != m_duplicates.end() && it->second != q; it = m_duplicates.find(q))
                q = it->second;
            for (std::uint32_t next = merged.lookup(q); next != kNoIndex && next != q; next = merged.lookup(q))
                q = next;
            merged.insert(p, q);
        }
    }

private:
    void addToTree(std::uint32_t point)
    {
        const std::uint32_t found = m_positions.findOrAdd(point);
        if (found == kNoIndex) {
            VelkTinPointQuadTree::insertPoint(m_tree.get(), point, false);
            return;
        }
        m_duplicates[point] = found;
        m_tin.setDuplicateFlag(point);
    }

    VelkSurfaceTinImp& m_tin;
    const VelkTinBreaklineLoadContext& m_context;
    QuadTreeRelease m_release;
    std::unique_ptr<VelkTinPointQuadTree, QuadTreeRelease&> m_tree;
    PositionIndex m_positions;
    std::vector<std::uint32_t> m_list;
    std::map<std::uint32_t, std::uint32_t> m_duplicates;
};

bool hasFlag(VelkSurfaceTinImp& tin, std::uint32_t point, std::uint32_t flag)
{
    return (tin.pointRecord(point)->m_flags & flag) != 0;
}

} // namespace

VelkSurfaceStatus::Status VelkSurfaceTinImp::addBreakline(const KoArray<KoGePoint3d>& points, bool minimizeFlatFaces,
                                                          bool lock)
{
    const VelkTinStartIndexCache::LoadingScope loading(m_startIndex);
    std::vector<KoArray<KoGePoint3d>> pieces;
    std::unique_ptr<DataClipPause> paused;
    if (const VelkClip* clip = getDataClip()) {
        VelkClippedBreaklineReader::getClippedSegmentsInPolygon(*clip, points, pieces);
        paused = std::make_unique<DataClipPause>(*this);
    } else {
        pieces.push_back(points);
    }
    Status status = VelkSurfaceStatus::kOk;
    for (const KoArray<KoGePoint3d>& piece : pieces) {
        if (status != VelkSurfaceStatus::kOk) break;
        std::vector<std::uint32_t> indices;
        status = addPointArray(piece, VelkSurfacePoint::kAddedPoint, nullptr, &indices);
        // Skipped points have no index: the edges join the points that were stored.
        indices.erase(std::remove(indices.begin(), indices.end(), kNoIndex), indices.end());
        if (status == VelkSurfaceStatus::kOk)
            for (std::size_t k = 1; k < indices.size(); ++k) {
                status = insertBreaklineEdge(indices[k - 1], indices[k], lock, nullptr, true, false, nullptr, false);
                if (status != VelkSurfaceStatus::kOk) break;
            }
        if (minimizeFlatFaces) (void)minimizeFlatFacesAtPoints(indices, nullptr);
    }
    return status;
}

VelkSurfaceStatus::Status VelkSurfaceTinImp::addBreakline(VelkBreaklinesReader* reader, bool minimizeFlatFaces,
                                                          bool lock)
{
    if (!reader) return VelkSurfaceStatus::kOk;
    const VelkTinStartIndexCache::LoadingScope loading(m_startIndex);
    VelkTinBreaklineLoadContext context;
    context.lock = lock;
    context.minimizeFlatFaces = minimizeFlatFaces;
    {
        VelkSurfaceRes resources;
        if (getNumberOfTriangles() < 2) resetRangePoints();
        std::unique_ptr<VelkClippedBreaklineReader> clipped;
        if (const VelkClip* clip = getDataClip()) {
            clipped = std::make_unique<VelkClippedBreaklineReader>(*reader, *clip);
            reader = clipped.get();
        }
        reader->startOver();
        const std::int32_t lines = reader->numBreaklines();
        const VelkSurfaceProgressTask progress(m_progressInLoading, kReadingBreaklinesText,
                                               lines > 0 ? std::uint32_t(lines) : 0, 1);
        std::uint32_t previous = kNoIndex;
        KoArray<KoGePoint3d> line;
        while (reader->nextBreakline(line)) {
            const std::uint32_t n = static_cast<std::uint32_t>(line.length());
            if (n == 0) continue;
            const std::uint32_t first = addPoint(VelkSurfacePoint::kAddedPoint, n);
            if (first == kNoIndex) return VelkSurfaceStatus::kCannotAddRecord;
            dropPointQuadTree();
            progress.tick();
            bool startPending = true;
            for (std::uint32_t k = 0; k < n; ++k) {
                const std::uint32_t record = first + k;
                const KoGePoint3d& p = line[k];
                // Points that loading skips keep their deleted records: a line's records stay consecutive.
                if (!acceptsLoadedPoint(p.x, p.y, p.z, true)) {
                    setPointDeletedFlag(record, true);
                    continue;
                }
                context.minX = std::min(context.minX, p.x), context.maxX = std::max(context.maxX, p.x);
                context.minY = std::min(context.minY, p.y), context.maxY = std::max(context.maxY, p.y);
                bool grew = false;
                updateRange(p.x, p.y, p.z, &grew);
                context.rangeGrew = context.rangeGrew || grew;
                if (startPending) {
                    pointRecord(record)->m_flags |= VelkSurfaceTinPoint::kFeatureStart;
                    if (context.firstIndex == kNoIndex) context.firstIndex = record;
                    if (previous != kNoIndex) pointRecord(previous)->m_flags |= VelkSurfaceTinPoint::kFeatureEnd;
                    startPending = false;
                }
                setCoordinates(record, p.x, p.y, p.z);
                if (isTrackingBoundingBox()) addEffectedPoint(record);
                previous = record;
            }
        }
        if (previous != kNoIndex) pointRecord(previous)->m_flags |= VelkSurfaceTinPoint::kFeatureEnd;
    }
    return insertBreaklines(context);
}

VelkSurfaceStatus::Status VelkSurfaceTinImp::insertBreaklines(VelkTinBreaklineLoadContext& context)
{
    if (context.firstIndex == kNoIndex) return VelkSurfaceStatus::kOk;
    const VelkTinStartIndexCache::LoadingScope loading(m_startIndex);
    VelkSurfaceRes resources;
    Status status = VelkSurfaceStatus::kOk;
    if (getNumberOfTriangles() < 2)
        (void)createFirstRangeTriangles();
    else if (getNumberOfTriangles() > 2 && context.rangeGrew && !recomputeExteriorTriangles(false, true, false))
        status = VelkSurfaceStatus::kFailed;

    const std::uint32_t n = m_records->pointCount();
    const bool progressSetting = m_progressInLoading;
    const bool progress = progressSetting && n > kProgressFrom;
    m_progressInLoading = progress;
    PointToPointMap merged;
    {
        const VelkSurfaceProgressTask stage(progress, kTriangulatingText, 2 * n, 10);
        CollectedPoints collected(*this, context, n - context.firstIndex > kQuadTreeFrom ? n - context.firstIndex : 0);
        bool inLine = false;
        for (std::uint32_t p = context.firstIndex; p < n; ++p) {
            stage.tick();
            if (getPointDeletedFlag(p)) continue;
            if (hasFlag(*this, p, VelkSurfaceTinPoint::kFeatureStart)) inLine = true;
            if (!inLine) continue;
            collected.add(p);
            if (hasFlag(*this, p, VelkSurfaceTinPoint::kFeatureEnd)) inLine = false;
        }
        if (status == VelkSurfaceStatus::kOk) {
            VelkTinBatchInsertContext insertion{
                kNoIndex, true, true, m_progressInLoading, &merged, this, kInsertedPointsPerInterruptPoll, false};
            status = collected.triangulate(insertion);
        }
        collected.mergeDuplicatesInto(merged);
    }

    if (status == VelkSurfaceStatus::kOk) {
        const VelkSurfaceProgressTask stage(progress, kInsertingBreaklinesText, n, 10);
        bool inLine = false;
        std::uint32_t previous = kNoIndex;
        for (std::uint32_t p = context.firstIndex; p < n && status == VelkSurfaceStatus::kOk; ++p) {
            stage.tick();
            if (getPointDeletedFlag(p)) continue;
            std::uint32_t q = p;
            if (pointRecord(p)->getDuplicateFlag()) {
                q = merged.lookup(p);
                if (q == kNoIndex) {
                    status = VelkSurfaceStatus::kFailed;
                    break;
                }
            }
            if (hasFlag(*this, p, VelkSurfaceTinPoint::kFeatureStart))
                inLine = true;
            else if (inLine)
                status = insertBreaklineEdge(previous, q, context.lock, nullptr, true, false, nullptr, false);
            previous = q;
            if (hasFlag(*this, p, VelkSurfaceTinPoint::kFeatureEnd)) inLine = false;
        }
    }
    if (status == VelkSurfaceStatus::kOk) {
        if (context.minimizeFlatFaces) {
            std::int32_t swapped = 0;
            (void)minimizeFlatFaces(swapped);
        }
        status = hideRangePointTriangles();
        if (status == VelkSurfaceStatus::kOk) status = processTrianglesForMaximumAngleFaceToBorder();
        if (status == VelkSurfaceStatus::kOk) status = processTrianglesForMaximumSideLength();
    }
    m_progressInLoading = progressSetting;
    return status;
}

namespace {

// One piece of a line without elevations, inserted segment by segment: each point the walk finds on
// the surface becomes a type-8 point (a vertex met is taken as it is), and the output list gets
// every point once, in order. A gap marks where two consecutive output points need not be joined.
class NoElevationPiece {
public:
    NoElevationPiece(VelkSurfaceTinImp& tin, int mode, std::vector<std::uint32_t>& out)
        : m_tin(tin), m_mode(mode), m_out(out), m_first(out.size())
    {
    }

    // Every segment is walked, whatever the one before gave: the first failure, else kOk when some
    // segment met the range box, else kNoOverlap (also for a piece with no segment to walk: kOk).
    Status insert(const KoArray<KoGePoint3d>& piece, bool lock)
    {
        Status failure = VelkSurfaceStatus::kOk;
        bool walked = false, met = false;
        for (std::int32_t j = 1; j < piece.length(); ++j) {
            if (piece[j - 1].isEqualTo(piece[j])) continue;
            const Status st = insertSegment(piece[j - 1], piece[j]);
            walked = true;
            met = met || st != VelkSurfaceStatus::kNoOverlap;
            if (failure == VelkSurfaceStatus::kOk && st != VelkSurfaceStatus::kOk &&
                st != VelkSurfaceStatus::kNoOverlap)
                failure = st;
        }
        if (lock && !lockChain() && failure == VelkSurfaceStatus::kOk) failure = VelkSurfaceStatus::kFailed;
        if (failure != VelkSurfaceStatus::kOk) return failure;
        return walked && !met ? VelkSurfaceStatus::kNoOverlap : VelkSurfaceStatus::kOk;
    }

private:
    using Loc = VelkSurfaceTinTriangleLoc;

    Status insertSegment(const KoGePoint3d& a, const KoGePoint3d& b);
    // Where a walk record lies after the points before it went in; kOk or the location's status.
    Status relocate(Loc& record, bool wasVertex, std::uint32_t vertexPoint);
    bool onSurface(const Loc& at)
    {
        std::uint32_t tri;
        Loc::Position vertex;
        Loc::Edge edge;
        return m_tin.findVisibleTriangleAtLocation(at.m_triangle, at.m_vertex, at.m_edge, &tri, &vertex, &edge) ||
               (m_mode == 1 && !m_tin.triangleHasRangePoint(at.m_triangle));
    }
    void expressAtVertex(Loc& at, std::uint32_t point)
    {
        at.m_triangle = m_tin.ownerTriangle(point);
        at.m_vertex = m_tin.findPointIndexFromPoint(at.m_triangle, point);
        at.m_edge = VelkSurfaceTin::kNoTriangleEdge;
    }
    // Locks the edge between each two consecutive output points of the piece; false when two
    // points without a gap between them are not joined (the others are still locked).
    bool lockChain()
    {
        bool joined = true;
        for (std::size_t k = m_first + 1; k < m_out.size(); ++k) {
            std::uint32_t tri;
            VelkSurfaceTinImp::Edge edge;
            if (m_tin.findConnectingEdge(m_out[k - 1], m_out[k], &tri, &edge) ||
                m_tin.findConnectingEdge(m_out[k], m_out[k - 1], &tri, &edge))
                m_tin.setEdgeLockedFlagBothSides(tri, edge, true);
            else if (!m_gaps.count(k))
                joined = false;
        }
        return joined;
    }

    VelkSurfaceTinImp& m_tin;
    int m_mode;
    std::vector<std::uint32_t>& m_out;
    std::size_t m_first;
    std::uint32_t m_lastInserted = kNoIndex;
    std::set<std::size_t> m_gaps;
};

Status NoElevationPiece::insertSegment(const KoGePoint3d& a, const KoGePoint3d& b)
{
    std::vector<Loc> records;
    const Status walked = m_tin.findPointsAlongLine(KoGeLineSeg3d(a, b), &records, nullptr, m_lastInserted, kNoIndex,
                                                    nullptr, true, true);
    if (walked == VelkSurfaceStatus::kFailed || records.empty()) return walked;
    // What the walk found, before the points that go in change the triangles.
    std::vector<std::uint32_t> vertexPoint(records.size(), kNoIndex);
    for (std::size_t k = 1; k < records.size(); ++k) vertexPoint[k] = records[k].getPointIndex();
    std::size_t k = 0;
    if (records.size() > 1 && records[0].m_edge < 3 && vertexPoint[1] != kNoIndex) {
        std::uint32_t s, e;
        m_tin.endPointsOfEdge(records[0].m_triangle, records[0].m_edge, s, e);
        if (vertexPoint[1] == s || vertexPoint[1] == e) k = 1;
    }
    Loc at = records[k];
    for (;;) {
        if (onSurface(at)) {
            std::uint32_t point = kNoIndex;
            const Status st = m_tin.insertPointAtCrossing(at, VelkSurfacePoint::kPointType8, &point, false, false);
            if (st != VelkSurfaceStatus::kOk) return st;
            if (point != m_lastInserted) m_out.push_back(point);
            m_lastInserted = point;
        } else {
            m_gaps.insert(m_out.size());
        }
        if (++k == records.size()) return VelkSurfaceStatus::kOk;
        const bool wasEdge = records[k].m_edge < 3;
        at = records[k];
        if (const Status st = relocate(at, vertexPoint[k] != kNoIndex, vertexPoint[k]); st != VelkSurfaceStatus::kOk)
            return st;
        if (at.m_edge < 3 && k + 1 == records.size()) {
            // The end lies on an edge from the point just inserted: nothing is left to insert.
            std::uint32_t s, e;
            m_tin.endPointsOfEdge(at.m_triangle, at.m_edge, s, e);
            if (m_lastInserted == s || m_lastInserted == e) return VelkSurfaceStatus::kOk;
        }
        if (wasEdge && at.m_vertex < 3) {
            // A crossing that a point put in before now meets at a vertex: no point of its own; on
            // flat ground the edge found there is swapped.
            m_gaps.insert(m_out.size());
            const std::uint32_t vertex = at.getPointIndex();
            if (std::fabs(at.m_z - m_tin.getPoint3d(vertex).z) < VelkSurfaceTolerances::getQuadrilateralIsFlat()) {
                std::uint32_t tri = kNoIndex;
                Loc::Edge edge = VelkSurfaceTin::kNoTriangleEdge;
                if (m_tin.findTriangleAtXY(at.m_x, at.m_y, &tri, nullptr, &edge, at.m_triangle) ==
                        VelkSurfaceStatus::kOk &&
                    edge < 3)
                    (void)m_tin.swapTriangleEdge(tri, edge);
                expressAtVertex(at, vertex);
            }
        }
    }
}

Status NoElevationPiece::relocate(Loc& record, bool wasVertex, std::uint32_t vertexPoint)
{
    if (wasVertex && m_tin.ownerTriangle(vertexPoint) != kNoIndex) {
        expressAtVertex(record, vertexPoint);
    } else {
        std::uint32_t tri = kNoIndex;
        Loc::Position vertex = VelkSurfaceTin::kNoTrianglePoint;
        Loc::Edge edge = VelkSurfaceTin::kNoTriangleEdge;
        const Status st = m_tin.findTriangleAtXY(record.m_x, record.m_y, &tri, &vertex, &edge, record.m_triangle);
        if (st != VelkSurfaceStatus::kOk) return st;
        record.m_triangle = tri, record.m_vertex = vertex, record.m_edge = edge;
    }
    if (record.m_edge < 3 && m_tin.triangleHasRangePoint(record.m_triangle)) {
        // On the edge of a range triangle: the side away from the range point counts.
        const std::uint32_t nb = m_tin.getNeighborTriangleFromEdge(record.m_triangle, record.m_edge);
        if (nb != kNoIndex) {
            record.m_edge = m_tin.findEdgeFacingNeighbor(nb, record.m_triangle);
            record.m_triangle = nb;
        }
    }
    return VelkSurfaceStatus::kOk;
}

} // namespace

VelkSurfaceStatus::Status VelkSurfaceTinImp::insertNDBreakline(KoArray<KoGePoint3d>& points, int mode,
                                                               std::vector<std::uint32_t>* newPoints, bool useDataClip,
                                                               bool lock)
{
    const VelkTinStartIndexCache::LoadingScope loading(m_startIndex);
    std::vector<std::uint32_t> local;
    std::vector<std::uint32_t>& out = newPoints ? *newPoints : local;
    out.clear();
    std::vector<KoArray<KoGePoint3d>> pieces;
    if (const VelkClip* clip = useDataClip ? getDataClip() : nullptr)
        VelkClippedBreaklineReader::getClippedSegmentsInPolygon(*clip, points, pieces);
    else
        pieces.push_back(points);
    // A piece that misses the range box leaves the others to go in; a failure stops them.
    bool missedAll = !pieces.empty();
    for (const KoArray<KoGePoint3d>& piece : pieces) {
        const Status st = NoElevationPiece(*this, mode, out).insert(piece, lock);
        if (st == VelkSurfaceStatus::kNoOverlap) continue;
        missedAll = false;
        if (st != VelkSurfaceStatus::kOk) return st;
    }
    return missedAll ? VelkSurfaceStatus::kNoOverlap : VelkSurfaceStatus::kOk;
}
