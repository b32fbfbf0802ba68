#include <cfloat>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <deque>
#include <memory>
#include <algorithm>
#include <vector>

#include "VelkSurfaceReaders.h"
#include "VelkSurfaceRes.h"
#include "VelkSurfaceTolerances.h"
#include "foundation/VelkBitArray.h"
#include "platform/math/VelkGeUtils.h"
#include "platform/utility/VelkProgress.h"
#include "platform/utility/VelkResString.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkTinEdgeRecord.h"
#include "tin/VelkTinEdgeTable.h"
#include "tin/VelkTinFacePointIndex.h"
#include "tin/VelkTinIndexedBuild.h"
#include "tin/VelkTinPointQuadTree.h"
#include "tin/VelkTinPredicates.h"

// Faces in two modes. Direct: on a TIN without triangles each face is filled as it is and the
// faces are linked across shared edges. Incremental: the face vertices are triangulated as points,
// the face edges forced in, and on a new surface every face applied as a boundary.

namespace {

using Status = VelkSurfaceStatus::Status;

constexpr unsigned kFillingFacesText = 1009;
constexpr unsigned kInsertingEdgesText = 1002;
// The quadtree directions of the left, bottom, right and top points.
constexpr int kExtremeDirections[4] = {2, 3, 0, 1};

struct QuadTreeRelease {
    VelkBlockPool* pool = nullptr;
    void operator()(VelkTinPointQuadTree* root) const { VelkTinPointQuadTree::destroy(root, pool); }
};

// A progress task over the faces that ends with its scope.
class FaceTask {
public:
    FaceTask(unsigned textId, std::uint64_t faces)
    {
        VelkSurfaceRes scope;
        VelkResString text;
        text.loadString(textId);
        VelkProgress::setProgressTaskStart(text, static_cast<std::uint32_t>(faces));
    }
    ~FaceTask() { VelkProgress::setProgressEnd(); }
    FaceTask(const FaceTask&) = delete;
    FaceTask& operator=(const FaceTask&) = delete;
};

class FaceListBuild {
public:
    FaceListBuild(VelkSurfaceTinImp& tin, VelkFaceReader& reader, std::uint64_t faces, bool lock)
        : m_tin(tin), m_reader(reader), m_faces(faces), m_tree(nullptr, m_release), m_lock(lock)
    {
        m_face.setCapacity(8);
    }
    Status run(bool retriangulate);

private:
    Status collectPoints();
    Status storeVertex(const KoGePoint3d& v, std::uint32_t& point);
    void markCrowding(std::uint32_t point, const KoGePoint3d& v);
    void offerExtreme(std::uint32_t point);
    bool nextFace();
    bool orientFace();
    Status buildDirect();
    void addFaceTriangle(VelkTinEdgeTable& table, const std::vector<std::uint32_t>& points);
    void prefetchLinksAhead(const VelkTinEdgeTable& table) const;
    void prefaultTriangleRoom();
    void proveFaceTriangle(std::uint32_t tri, bool touchesRange);
    Status lockFaceEdges();
    Status closeDirectNetwork(Status status);
    Status buildIncremental();
    Status insertFaceEdges();
    Status applyFacesAsBoundaries();
    Status finish(Status status);
    bool nextUsableFace();
    // The face's points in order (reversed when orientFace turned it); false when a vertex stands
    // for no point.
    bool facePoints(std::vector<std::uint32_t>& points, bool locate, bool reversed = false);
    std::uint32_t pointAt(double x, double y, bool locate);
    void widenRangeToExtremes(bool* grew);

    VelkSurfaceTinImp& m_tin;
    VelkFaceReader& m_reader;
    // As the reader counted them when the call began.
    std::uint64_t m_faces;
    QuadTreeRelease m_release;
    std::unique_ptr<VelkTinPointQuadTree, QuadTreeRelease&> m_tree;
    std::unique_ptr<VelkTinFacePointIndex> m_index;
    KoArray<KoGePoint3d> m_face;
    bool m_lock;
    // Direct mode takes its extremes as the points are created; the quadtree, which only
    // incremental mode walks, then stays empty.
    bool m_direct = false;
    std::uint32_t m_trianglesBefore = 0;
    std::uint32_t m_newPoints = 0;
    // Left, bottom, right, top.
    std::uint32_t m_extremes[4] = {kNoIndex, kNoIndex, kNoIndex, kNoIndex};
    // The point every vertex found when the points were collected, face by face, with a check
    // word of each face's coordinates. A later pass over the same face takes them instead of a
    // lookup, except at a crowded point: one that has another point so near that a vertex could
    // find either, depending on which existed then.
    std::vector<std::uint32_t> m_vertexPoints;
    std::vector<std::uint64_t> m_faceStarts;
    std::vector<std::uint32_t> m_faceChecks;
    VelkBitArray m_crowded;
    std::size_t m_replayFace = 0;
    bool m_replayed = false;
    std::uint32_t m_prefaultedTriangles = 0;
    // The face triangles validation need not test again (VelkSurfaceTinImp::validate); dropped
    // whenever a fill could have swapped edges of them.
    VelkBitArray m_proven;
    bool m_proofHolds = true;
};

// A check word of a face's plan coordinates: a face read again with another word is not the one
// collected.
std::uint32_t faceCheck(const KoArray<KoGePoint3d>& face)
{
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (const KoGePoint3d& v : face)
        for (const double c : {v.x, v.y}) {
            std::uint64_t bits;
            std::memcpy(&bits, &c, sizeof bits);
            h = (h ^ bits) * 0x100000001B3ull;
        }
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

// sorted is scratch room.
bool repeatsAPoint(const std::vector<std::uint32_t>& points, std::vector<std::uint32_t>& sorted)
{
    if (points.size() <= 16) {
        for (std::size_t i = 1; i < points.size(); ++i)
            if (std::find(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(i), points[i]) !=
                points.begin() + static_cast<std::ptrdiff_t>(i))
                return true;
        return false;
    }
    sorted.assign(points.begin(), points.end());
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
}

Status FaceListBuild::run(bool retriangulate)
{
    if (m_tin.getNumberOfTriangles() < 2) m_tin.resetRangePoints();
    m_trianglesBefore = m_tin.getNumberOfTriangles();
    m_direct = m_trianglesBefore <= 2 && !retriangulate;
    Status status = collectPoints();
    if (status == VelkSurfaceStatus::kOk) status = m_direct ? buildDirect() : buildIncremental();
    m_tree.reset();
    return finish(status);
}

Status FaceListBuild::collectPoints()
{
    double minX, minY, maxX, maxY;
    m_reader.getXYLimits(minX, minY, maxX, maxY);
    m_tree.reset(VelkTinPointQuadTree::create(&m_tin, minX, minY, maxX, maxY, &m_release.pool, true));
    if (!m_tree) return VelkSurfaceStatus::kFailed;
    // A triangulation of n points with h on its hull has 2n - h - 2 triangles. Host counts only
    // size the first reservations, never beyond a bound.
    const std::size_t expectedFaces = static_cast<std::size_t>(std::min<std::uint64_t>(m_faces, 1u << 22));
    const std::size_t expectedPoints = expectedFaces / 2 + expectedFaces / 64 + 64;
    m_index = std::make_unique<VelkTinFacePointIndex>(m_tin, minX, minY, maxX, maxY, expectedPoints);
    m_faceStarts.reserve(expectedFaces + 1);
    m_faceChecks.reserve(expectedFaces);
    m_vertexPoints.reserve(3 * expectedFaces);
    m_reader.startOver();
    while (m_reader.nextFace(m_face)) {
        m_faceStarts.push_back(m_vertexPoints.size());
        m_faceChecks.push_back(faceCheck(m_face));
        // The face's lookups overlap their waits for memory.
        for (const KoGePoint3d& v : m_face) m_index->prefetchBlock(v.x, v.y);
        for (const KoGePoint3d& v : m_face) m_index->prefetchNewest(v.x, v.y);
        for (const KoGePoint3d& v : m_face) {
            std::uint32_t point = kNoIndex;
            if (const Status st = storeVertex(v, point); st != VelkSurfaceStatus::kOk) return st;
            m_vertexPoints.push_back(point);
        }
    }
    m_faceStarts.push_back(m_vertexPoints.size());
    m_crowded.resize(m_tin.records().pointCount());
    if (!m_direct)
        for (int k = 0; k < 4; ++k)
            m_extremes[k] = VelkTinPointQuadTree::findExtremePoint(m_tree.get(), kExtremeDirections[k]);
    return VelkSurfaceStatus::kOk;
}

// Vertices at one position are one point, which keeps the first z.
Status FaceListBuild::storeVertex(const KoGePoint3d& v, std::uint32_t& point)
{
    // A vertex without a plan position stands for no point; the faces that use it fail the build.
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) return VelkSurfaceStatus::kOk;
    // A vertex at a point's own position finds that point as the search would, unless another
    // point is near enough to be found instead.
    const VelkTinFacePointIndex::Found found = m_index->lookupWhileAdding(v.x, v.y, m_crowded);
    point = found.point;
    if (point == kNoIndex) {
        point = m_tin.addPoint(VelkSurfacePoint::kAddedPoint, 1);
        if (point == kNoIndex) return VelkSurfaceStatus::kFailed;
        m_tin.setCoordinates(point, v.x, v.y, v.z);
        markCrowding(point, v);
        if (m_direct)
            offerExtreme(point);
        else
            VelkTinPointQuadTree::insertPoint(m_tree.get(), point, false);
        m_index->add(point, v.x, v.y, v.z);
        ++m_newPoints;
        return VelkSurfaceStatus::kOk;
    }
    const double kept = found.z;
    const VelkSurface::VelkSurfaceBuildCallbacks& cb = m_tin.buildCallbacks();
    if (kept != v.z && cb.duplicatePoint) cb.duplicatePoint(v.x, v.y, kept, v.z, cb.duplicatePointData);
    return VelkSurfaceStatus::kOk;
}

// Two points within two tolerances of each other (three, with room for rounding) can both be
// within one of a vertex: a later lookup may then find the other one.
void FaceListBuild::markCrowding(std::uint32_t point, const KoGePoint3d& v)
{
    const double reach =
        3.0 * m_index->tolerance() + 8.0 * DBL_EPSILON * std::max(std::fabs(v.x), std::fabs(v.y));
    bool crowded = false;
    m_index->forEachNear(v.x, v.y, reach, [&](std::uint32_t near) {
        m_crowded.set(near, true);
        crowded = true;
    });
    if (crowded) m_crowded.set(point, true);
}

// The point becomes an extreme when it is strictly more extreme than the one before, as the
// quadtree's search would pick among the points of this call, which lie at distinct positions.
void FaceListBuild::offerExtreme(std::uint32_t point)
{
    const VelkSurfaceTinPoint& p = *m_tin.pointRecord(point);
    for (int k = 0; k < 4; ++k)
        if (m_extremes[k] == kNoIndex ||
            VelkTinPointQuadTree::moreExtreme(p, *m_tin.pointRecord(m_extremes[k]), kExtremeDirections[k]))
            m_extremes[k] = point;
}

// The next face of a pass after the collection, matched with its collected points when the reader
// gives the same face again.
bool FaceListBuild::nextFace()
{
    if (!m_reader.nextFace(m_face)) return false;
    const std::size_t face = m_replayFace++;
    m_replayed = face + 1 < m_faceStarts.size() &&
                 m_faceStarts[face + 1] - m_faceStarts[face] == static_cast<std::uint64_t>(m_face.length()) &&
                 m_faceChecks[face] == faceCheck(m_face);
    return true;
}

// As setPolygonDirection(face, false), telling whether the face was turned.
bool FaceListBuild::orientFace()
{
    if (!(VelkGeUtils::polygonArea(m_face, true) < 0.0)) return false;
    VelkGeUtils::reversePolygon(m_face);
    return true;
}

bool FaceListBuild::nextUsableFace()
{
    while (nextFace())
        if (m_face.length() >= 3) return true;
    return false;
}

std::uint32_t FaceListBuild::pointAt(double x, double y, bool locate)
{
    const std::uint32_t point = m_index->find(x, y);
    if (point != kNoIndex || !locate) return point;
    // A vertex merged into an older one has left the tree: the survivor is where it landed.
    std::uint32_t tri;
    VelkSurfaceTin::VelkSurfaceTinTrianglePoint vertex;
    VelkSurfaceTin::VelkSurfaceTinTriangleEdge edge;
    if (m_tin.findTriangleAtXY(x, y, &tri, &vertex, &edge) != VelkSurfaceStatus::kOk || vertex >= 3) return kNoIndex;
    return m_tin.triangleRecord(tri)->m_points[vertex];
}

bool FaceListBuild::facePoints(std::vector<std::uint32_t>& points, bool locate, bool reversed)
{
    points.clear();
    const std::uint32_t* collected = m_replayed && !locate ? &m_vertexPoints[m_faceStarts[m_replayFace - 1]] : nullptr;
    const std::int32_t n = m_face.length();
    for (std::int32_t k = 0; k < n; ++k) {
        std::uint32_t p = collected ? collected[reversed ? n - 1 - k : k] : kNoIndex;
        if (p == kNoIndex || m_crowded[p]) p = pointAt(m_face[k].x, m_face[k].y, locate);
        if (p == kNoIndex) return false;
        points.push_back(p);
    }
    // A face that repeats its first vertex is closed by its last edge already.
    if (points.size() > 1 && points.back() == points.front()) points.pop_back();
    return true;
}

Status FaceListBuild::buildDirect()
{
    m_tin.emptyTriangles(true);
    m_tin.resetRangePoints();
    VelkTinEdgeTable table(&m_tin, VelkTinEdgeTable::Layout::kByStartPoint);
    table.reserve(m_tin.records().pointCount(), m_faceChecks.size());
    Status status = VelkSurfaceStatus::kOk;
    m_reader.startOver();
    m_replayFace = 0;
    {
        const FaceTask task(kFillingFacesText, m_reader.numFaces());
        std::vector<std::uint32_t> points, sorted;
        std::deque<VelkTinEdgeRecord> loop;
        bool pointRepeated = false;
        while (status == VelkSurfaceStatus::kOk && nextFace()) {
            VelkProgress::tickTask();
            if (m_face.length() < 3) continue;
            prefetchLinksAhead(table);
            if (!facePoints(points, false, orientFace())) {
                status = VelkSurfaceStatus::kFailed;
                break;
            }
            // A triangle is its own only ear, and the repair inside its loop has nothing to flip
            // unless a triangle with a repeated vertex lies at one of its points: until a face
            // repeats a point, triangles are built straight away.
            pointRepeated = pointRepeated || repeatsAPoint(points, sorted);
            if (points.size() == 3 && !pointRepeated) {
                addFaceTriangle(table, points);
                continue;
            }
            m_proofHolds = false;
            loop.clear();
            for (std::size_t k = 1; k < points.size(); ++k)
                loop.push_back(VelkTinEdgeRecord::open(points[k], points[k - 1]));
            loop.push_back(VelkTinEdgeRecord::open(points.front(), points.back()));
            // A face that cannot be filled leaves a gap, closed below with hidden triangles.
            (void)m_tin.fillPolygonByEarClipping(loop, nullptr, &table, false, true);
        }
    }
    if (status == VelkSurfaceStatus::kOk && m_lock) status = lockFaceEdges();
    status = closeDirectNetwork(status);
    if (status == VelkSurfaceStatus::kOk) {
        m_tin.notifyTriangulateProgress(14, 0, 0);
        m_tin.hideTrianglesOutsideFaces(table);
        m_tin.notifyTriangulateProgress(16, 1, 1);
    }
    return status;
}

// The links of the faces a little ahead, and the owners their triangles write into the points, lie
// in memory far apart: what they read is loaded in steps, by the points the faces had when the
// points were collected.
void FaceListBuild::prefetchLinksAhead(const VelkTinEdgeTable& table) const
{
    const auto pointsOf = [&](std::size_t ahead, auto step) {
        const std::size_t face = m_replayFace - 1 + ahead;
        if (face + 1 >= m_faceStarts.size()) return;
        for (std::uint64_t v = m_faceStarts[face]; v < m_faceStarts[face + 1]; ++v) step(m_vertexPoints[v]);
    };
    pointsOf(16, [&](std::uint32_t p) { table.prefetchChainHead(p); });
    pointsOf(8, [&](std::uint32_t p) {
        table.prefetchNewestEntry(p);
        if (p != kNoIndex) __builtin_prefetch(m_tin.pointRecord(p), 1);
    });
    pointsOf(4, [&](std::uint32_t p) { table.prefetchNewestTriangle(p); });
}

// Triangles appended one by one fault their pages in one by one: a block of them is made resident
// ahead in one request.
void FaceListBuild::prefaultTriangleRoom()
{
    constexpr std::uint32_t kAhead = 16384;
    VelkSurfaceTinFile& records = m_tin.records();
    if (records.triangleCount() < m_prefaultedTriangles) return;
    records.reserveTriangles(std::uint64_t{records.triangleCount()} + kAhead);
    records.prefaultTriangleAppends(kAhead);
    m_prefaultedTriangles = records.triangleCount() + kAhead;
}

// The triangle the ear fill would build of the whole face, its open edges linked or left waiting.
void FaceListBuild::addFaceTriangle(VelkTinEdgeTable& table, const std::vector<std::uint32_t>& points)
{
    prefaultTriangleRoom();
    const std::uint32_t tri = m_tin.addTriangle(1);
    m_tin.setPoints(tri, points[0], points[1], points[2]);
    m_tin.trackEditedTriangle(tri);
    const bool touchesRange = m_tin.rangeTriangleBit(tri);
    m_tin.setDeletedFlag(tri, touchesRange);
    // Edge k runs from corner k to the next corner.
    for (std::uint32_t edge = 0; edge < 3; ++edge) table.linkOrInsert(tri, edge, points[edge], points[(edge + 1) % 3]);
    proveFaceTriangle(tri, touchesRange);
}

// The triangle is proven when it turns counter-clockwise by validation's own test, no corner is a
// range point (whose position the range may still move) and it names no neighbour twice: each
// link then faces the one edge the table matched across the same two points, and no later face
// rewrites a linked slot.
void FaceListBuild::proveFaceTriangle(std::uint32_t tri, bool touchesRange)
{
    const VelkSurfaceTinTriangle& t = *m_tin.triangleRecord(tri);
    const std::uint32_t* n = t.m_neighbors;
    const bool namesTwice = (n[0] != kNoIndex && (n[0] == n[1] || n[0] == n[2])) || (n[1] != kNoIndex && n[1] == n[2]);
    if (touchesRange || namesTwice) return;
    const VelkSurfaceTinPoint* p[3] = {m_tin.pointRecord(t.m_points[0]), m_tin.pointRecord(t.m_points[1]),
                                       m_tin.pointRecord(t.m_points[2])};
    if (VelkTinPredicates::twiceSignedArea(&p[0]->m_x, &p[1]->m_x, &p[2]->m_x) > 0.0) m_proven.set(tri, true);
}

Status FaceListBuild::lockFaceEdges()
{
    m_reader.startOver();
    m_replayFace = 0;
    std::vector<std::uint32_t> points;
    while (nextUsableFace()) {
        if (!facePoints(points, false, orientFace())) return VelkSurfaceStatus::kFailed;
        for (std::size_t k = 0; k < points.size(); ++k) {
            std::uint32_t tri;
            VelkSurfaceTin::VelkSurfaceTinTriangleEdge edge;
            const std::uint32_t prev = points[(k + points.size() - 1) % points.size()];
            if (prev != points[k] && m_tin.findConnectingEdge(prev, points[k], &tri, &edge))
                m_tin.setEdgeLockedFlag(tri, edge, true);
        }
    }
    return VelkSurfaceStatus::kOk;
}

// Holes the faces enclose and gaps of faces that could not be filled get hidden triangles, then
// the exterior ring closes the faces' outline to the range points; the result must validate.
Status FaceListBuild::closeDirectNetwork(Status status)
{
    widenRangeToExtremes(nullptr);
    std::size_t filledLoops = 0;
    if (status == VelkSurfaceStatus::kOk &&
        !VelkTinIndexedBuild::fillInnerBorderLoops(m_tin, m_extremes[0], &filledLoops))
        status = VelkSurfaceStatus::kFailed;
    const std::uint32_t* x = m_extremes;
    // The exterior ring keeps proven triangles so (VelkTinIndexedBuild::closeToRange); a hole's
    // repair may swap their edges.
    if (!m_tin.triangulateExteriorRegion(x[0], x[1], x[2], x[3], false)) return VelkSurfaceStatus::kFailed;
    const VelkBitArray* proven = m_proofHolds && filledLoops == 0 ? &m_proven : nullptr;
    if (status == VelkSurfaceStatus::kOk && !m_tin.validate(nullptr, proven)) status = VelkSurfaceStatus::kFailed;
    return status;
}

void FaceListBuild::widenRangeToExtremes(bool* grew)
{
    if (grew) *grew = false;
    for (const std::uint32_t p : m_extremes) {
        if (p == kNoIndex) continue;
        bool widened = false;
        const VelkSurfaceTinPoint& r = *m_tin.pointRecord(p);
        m_tin.updateRange(r.m_x, r.m_y, r.m_z, &widened);
        if (grew && widened) *grew = true;
    }
}

Status FaceListBuild::buildIncremental()
{
    bool grew = false;
    widenRangeToExtremes(&grew);
    if (m_trianglesBefore > 2) {
        if (grew && !m_tin.recomputeExteriorTriangles(false, true, false)) return VelkSurfaceStatus::kFailed;
    } else if (m_trianglesBefore < 2) {
        (void)m_tin.createFirstRangeTriangles();
    }
    m_tin.notifyTriangulateProgress(8, 0, 0);
    Status status = VelkSurfaceStatus::kOk;
    VelkTinQuadTreeInsertContext context{&m_tin, &status, 0, m_newPoints};
    if (!VelkTinPointQuadTree::enumPointsInLeafOrder(m_tree.get(), &context)) return VelkSurfaceStatus::kInterrupted;
    m_tin.notifyTriangulateProgress(10, 1, 1);
    m_tin.notifyTriangulateProgress(11, 0, 0);
    if (status == VelkSurfaceStatus::kOk) status = insertFaceEdges();
    m_tin.notifyTriangulateProgress(13, 0, 0);
    if (m_trianglesBefore > 2) {
        m_tin.notifyTriangulateProgress(14, 0, 0);
        m_tin.hideRangePointTriangles();
        m_tin.notifyTriangulateProgress(16, 1, 1);
        return status;
    }
    m_tin.enumTriangles(
        [](std::uint32_t tri, void* tin) {
            static_cast<VelkSurfaceTinImp*>(tin)->setDeletedFlag(tri, true);
            return true;
        },
        &m_tin, true);
    return status == VelkSurfaceStatus::kOk ? applyFacesAsBoundaries() : status;
}

// The face edges go in as breakline edges; one that cannot be inserted does not fail the build.
Status FaceListBuild::insertFaceEdges()
{
    m_reader.startOver();
    const FaceTask task(kInsertingEdgesText, m_reader.numFaces());
    std::vector<std::uint32_t> points;
    while (m_reader.nextFace(m_face)) {
        VelkProgress::tickTask();
        if (m_face.length() < 3) continue;
        if (!facePoints(points, true)) return VelkSurfaceStatus::kFailed;
        for (std::size_t k = 0; k < points.size(); ++k) {
            const std::uint32_t from = points[k], to = points[(k + 1) % points.size()];
            if (from != to) (void)m_tin.insertBreaklineEdge(from, to, m_lock, nullptr, true, false, nullptr, false);
        }
    }
    return VelkSurfaceStatus::kOk;
}

// On a new surface each face, snapped to its points, shows the triangles inside it.
Status FaceListBuild::applyFacesAsBoundaries()
{
    m_reader.startOver();
    const FaceTask task(kFillingFacesText, m_reader.numFaces());
    Status status = VelkSurfaceStatus::kOk;
    while (status == VelkSurfaceStatus::kOk && nextUsableFace()) {
        VelkProgress::tickTask();
        for (KoGePoint3d& v : m_face) {
            const std::uint32_t p = pointAt(v.x, v.y, true);
            if (p == kNoIndex) break;
            const VelkSurfaceTinPoint& r = *m_tin.pointRecord(p);
            v.x = r.m_x, v.y = r.m_y;
        }
        status = m_tin.applyBoundary(m_face, VelkSurface::kShowInside, false, false);
        if (status == VelkSurfaceStatus::kInvalidBoundary || status == VelkSurfaceStatus::kInvalidPoint)
            status = VelkSurfaceStatus::kOk;
    }
    return status;
}

// The range frames the network's points again; it may have moved inward, so the exterior ring is
// checked and rebuilt where its fans no longer turn counter-clockwise.
Status FaceListBuild::finish(Status status)
{
    if (status != VelkSurfaceStatus::kOk) return status;
    m_tin.notifyTriangulateProgress(2, 0, 0);
    m_tin.resetRangePoints();
    const std::uint32_t records = m_tin.records().pointCount();
    const std::uint32_t total = records >= 4 ? records - 4 : 0;
    std::uint32_t done = 0;
    for (std::uint32_t p = 0; p < records; ++p) {
        if (m_tin.isRangePoint(p) || m_tin.ownerTriangle(p) == kNoIndex) continue;
        m_tin.notifyTriangulateProgress(3, ++done, total);
        const VelkSurfaceTinPoint& r = *m_tin.pointRecord(p);
        m_tin.updateRange(r.m_x, r.m_y, r.m_z, nullptr);
    }
    m_tin.notifyTriangulateProgress(4, 1, 1);
    if (!m_tin.recomputeExteriorTriangles(false, true, false)) return VelkSurfaceStatus::kFailed;
    return m_tin.processTrianglesForMaximumSideLength();
}

} // namespace

VelkSurfaceStatus::Status VelkSurfaceTinImp::addFaceList(VelkFaceReader* reader, bool retriangulate,
                                                         bool lockFaceEdges)
{
    const std::uint64_t faces = reader ? reader->numFaces() : 0;
    if (faces == 0) return VelkSurfaceStatus::kFailed;
    return FaceListBuild(*this, *reader, faces, lockFaceEdges).run(retriangulate);
}
