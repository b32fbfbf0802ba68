#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "VelkSurface.h"
#include "VelkSurfaceFilename.h"
#include "VelkSurfacePoint.h"
#include "VelkSurfaceStatus.h"
#include "VelkSurfaceStreamCallbacks.h"
#include "VelkSurfaceTin.h"
#include "VelkSurfaceTinRecords.h"
#include "foundation/VelkBitArray.h"
#include "foundation/VelkIndexSet.h"
#include "foundation/VelkSurfaceImp.h"
#include "platform/geometry/KoGePoint3d.h"
#include "platform/geometry/KoGeVector2d.h"
#include "platform/geometry/KoGeVector3d.h"
#include "tin/VelkSurfaceTinFile.h"
#include "tin/VelkTinCoordinateLimit.h"
#include "tin/VelkTinPredicates.h"
#include "tin/VelkTinStartIndex.h"

class VelkSurfaceTinImp;

// Validation counters, zeroed and filled by VelkSurfaceTinImp::validate.
struct VelkTinValidationCounts {
    std::uint32_t badNeighbors = 0;
    std::uint32_t nonSharedPoints = 0;
    std::uint32_t visibleTriangles = 0;
    std::uint32_t totalTriangles = 0;
    std::uint32_t boundaryTriangles = 0;
    std::uint32_t nonCcwTriangles = 0;
    std::uint32_t misclassifiedRangePoints = 0;
    std::uint32_t misclassifiedRangeTriangles = 0;
    VelkSurfaceTinImp* tin = nullptr;
};

class VelkSurfaceTinTriangleServices;
class VelkBlockPool;
class VelkPointReader;
class VelkBreaklinesReader;
class VelkFaceReader;
class VelkPointAndFaceReader;
class VelkGridReader;
class VelkIndexedPointAndTriangleReader;
struct VelkEdgeCollectionItem;
class VelkTinEdgeTable;
class VelkTinPolygonWalls;
class VelkClip;
class VelkPointInPolygonCheck;
class VelkTinPointQuadTree;
class VelkSurfaceTinTriangleLoc;
class VelkSurfaceFindPointsAlongLineCallback;
class VelkSurfaceFindPointsAlongLineCallbackForPaste;
class NonSimpleChildFootprintEdgeList;
struct VelkTinBatchInsertContext;
struct VelkTinEdgeRecord;

// Points merged into an existing vertex during one batch, each mapped to the vertex that stays.
class PointToPointMap {
public:
    PointToPointMap();
    virtual ~PointToPointMap();
    void insert(std::uint32_t merged, std::uint32_t survivor) { m_map[merged] = survivor; }
    // The survivor, or kNoIndex when the point was not merged.
    std::uint32_t lookup(std::uint32_t point) const;

private:
    std::unordered_map<std::uint32_t, std::uint32_t> m_map;
};

// What the reader form of addBreakline hands to insertBreaklines: the plan extent of the stored
// breakline points, the call's flags, whether the range grew, and the first stored record.
struct VelkTinBreaklineLoadContext {
    double minX = std::numeric_limits<double>::max(), minY = std::numeric_limits<double>::max();
    double maxX = std::numeric_limits<double>::lowest(), maxY = std::numeric_limits<double>::lowest();
    bool lock = false;
    bool minimizeFlatFaces = false;
    bool rangeGrew = false;
    std::uint32_t firstIndex = kNoIndex;
};

// The whole state of one TIN surface: the record store, the four range points, the lists of
// removed records, the option word and limits, and the bit vectors that mirror triangle
// properties. Every TIN algorithm reaches records through the accessors below.
class VelkSurfaceTinImp : public VelkSurfaceImp {
public:
    using Position = VelkSurfaceTin::VelkSurfaceTinTrianglePoint;
    using Edge = VelkSurfaceTin::VelkSurfaceTinTriangleEdge;
    using Turn = VelkSurfaceTin::ClockwiseType;
    using TriangleCallback = bool (*)(std::uint32_t triangle, void* user);
    using PointCallback = bool (*)(std::uint32_t point, void* user);

    using EdgeCallback = bool (*)(VelkSurfaceTin::VelkSurfaceTinEdge edge, void* user);
    using BorderEdgeCallback = bool (*)(std::uint32_t triangle, Edge edge, void* user);
    using VelkSurfaceImp::enumPoints;
    using VelkSurfaceImp::enumTriangles;

    // A non-null name or description is stored as a copy.
    explicit VelkSurfaceTinImp(const wchar_t* name, const wchar_t* description = nullptr,
                               bool createRangePoints = false);
    explicit VelkSurfaceTinImp(bool createRangePoints = false);
    // A TIN with range points for one internal fill, dropped right after: its record store is a
    // scratch one (VelkSurfaceTinFile::Use::kScratch).
    struct Scratch {};
    explicit VelkSurfaceTinImp(Scratch);
    ~VelkSurfaceTinImp() override;
    // A copy takes the records, the range points, the lists, the options and limits, the
    // triangulate callbacks, the data clip and, while tracking is on, the edit sets; never the
    // name, the description, the build callbacks or the caches.
    VelkSurfaceTinImp(const VelkSurfaceTinImp& other);
    // Assignment keeps the target's name, description, build callbacks and renumbering version.
    VelkSurfaceTinImp& operator=(const VelkSurfaceTinImp& other);
    // The same as assignment from a work copy that is dropped next: its records are moved here
    // instead of copied, and it is left without records.
    void assignFromWorkCopy(VelkSurfaceTinImp& work);
    // A TIN without records that takes this one's options, limits and settings as a copy would.
    std::unique_ptr<VelkSurfaceTinImp> copySettingsOnly() const;

    // Record primitives: each returns the first new index.
    std::uint32_t addPoint(VelkSurfacePoint::VelkSurfacePointType type, std::uint32_t count);
    std::uint32_t addTriangle(std::uint32_t count);
    // False for kNoIndex.
    bool getCoordinates(std::uint32_t point, double& x, double& y, double& z);

    // Record lookup: null for kNoIndex; an index at or past the count grows the array.
    VelkSurfaceTinPoint* pointRecord(std::uint32_t point)
    {
        return point == kNoIndex ? nullptr : m_records->point(point);
    }
    VelkSurfaceTinTriangle* triangleRecord(std::uint32_t tri)
    {
        return tri == kNoIndex ? nullptr : m_records->triangle(tri);
    }
    VelkSurfaceTinFile& records() { return *m_records; }
    virtual KoGePoint3d getPoint3d(std::uint32_t point);
    void setCoordinates(std::uint32_t point, double x, double y, double z);
    virtual std::uint32_t getPointType(std::uint32_t point);

    // Point flags. A point is pushed on the removed-point list once, when it first becomes
    // deleted or duplicate; its owner field then holds the list link.
    void setPointDeletedFlag(std::uint32_t point, bool value);
    virtual bool getPointDeletedFlag(std::uint32_t point) { return pointRecord(point)->getDeletedFlag(); }
    void setDuplicateFlag(std::uint32_t point);
    // The point's owner triangle, or kNoIndex when the point is not in the network (a removed
    // point's owner field is a list link, never a triangle).
    std::uint32_t ownerTriangle(std::uint32_t point)
    {
        const VelkSurfaceTinPoint* p = pointRecord(point);
        if (!p || (p->m_flags & VelkSurfaceTinPoint::kRemovedMask)) return kNoIndex;
        return p->m_owner;
    }

    // Triangle vertices and flags. The small accessors here run on every swap and walk step:
    // they stay inline.
    void setPoints(std::uint32_t tri, std::uint32_t a, std::uint32_t b, std::uint32_t c)
    {
        VelkSurfaceTinTriangle* t = triangleRecord(tri);
        t->m_points[0] = a;
        t->m_points[1] = b;
        t->m_points[2] = c;
        updateRangeTriangleBit(tri, *t);
        for (const std::uint32_t v : {a, b, c})
            if (v != kNoIndex) pointRecord(v)->m_owner = tri;
    }
    virtual void getPoints(std::uint32_t tri, std::uint32_t* a, std::uint32_t* b, std::uint32_t* c);
    virtual void getPoints(std::uint32_t tri, KoGePoint3d points[3]);
    virtual bool getDeletedFlag(std::uint32_t tri) const { return deletedBit(tri); }
    void setDeletedFlag(std::uint32_t tri, bool value)
    {
        m_deletedTriangles.set(tri, value);
        VelkSurfaceTinTriangle* t = triangleRecord(tri);
        t->m_flags =
            value ? (t->m_flags | VelkSurfaceTinTriangle::kDeleted) : (t->m_flags & ~VelkSurfaceTinTriangle::kDeleted);
    }
    bool getEdgeLockedFlag(std::uint32_t tri, std::uint32_t edge)
    {
        return edge < 3 && (triangleRecord(tri)->m_flags & (VelkSurfaceTinTriangle::kEdge0Locked << edge)) != 0;
    }
    void setEdgeLockedFlag(std::uint32_t tri, std::uint32_t edge, bool value)
    {
        if (edge >= 3) return;
        VelkSurfaceTinTriangle* t = triangleRecord(tri);
        const std::uint32_t bit = VelkSurfaceTinTriangle::kEdge0Locked << edge;
        t->m_flags = value ? (t->m_flags | bit) : (t->m_flags & ~bit);
    }
    void setEdgeLockedFlagBothSides(std::uint32_t tri, std::uint32_t edge, bool value);
    bool isInNetwork(std::uint32_t tri) const
    {
        return tri < m_records->triangleCount() &&
               !(m_records->trianglesInUse()[tri].m_flags & VelkSurfaceTinTriangle::kNotInNetwork);
    }

    // Neighbour links; each triangle written as a neighbour joins the network.
    void setNeighbor(std::uint32_t tri, std::uint32_t edge, std::uint32_t nb)
    {
        if (edge >= 3) return;
        triangleRecord(tri)->m_neighbors[edge] = nb;
        if (nb != kNoIndex) triangleRecord(nb)->m_flags &= ~VelkSurfaceTinTriangle::kNotInNetwork;
    }
    void setNeighbors(std::uint32_t tri, std::uint32_t edge, std::uint32_t nb, std::uint32_t nbEdge);
    void setAllNeighbors(std::uint32_t tri, std::uint32_t n0, std::uint32_t n1, std::uint32_t n2)
    {
        setNeighbor(tri, 0, n0);
        setNeighbor(tri, 1, n1);
        setNeighbor(tri, 2, n2);
    }
    void replaceNeighbor(std::uint32_t tri, std::uint32_t oldNb, std::uint32_t newNb)
    {
        const Edge e = findEdgeFacingNeighbor(tri, oldNb);
        if (e < 3) setNeighbor(tri, e, newNb);
    }
    std::uint32_t getNeighborTriangleFromEdge(std::uint32_t tri, std::uint32_t edge)
    {
        return triangleRecord(tri)->getNeighborTriangleFromEdge(edge);
    }
    Edge findEdgeFacingNeighbor(std::uint32_t tri, std::uint32_t nb)
    {
        return triangleRecord(tri)->findEdgeFacingNeighbor(nb);
    }
    Position findPointIndexFromPoint(std::uint32_t tri, std::uint32_t point)
    {
        return triangleRecord(tri)->findPointIndexFromPoint(point);
    }
    std::uint32_t findOppositePointFromNeighbor(std::uint32_t tri, std::uint32_t nb)
    {
        return triangleRecord(tri)->findOppositePointFromNeighbor(nb);
    }
    // kNotNeighbors or kInconsistentTopology when t1 and t2 do not name each other.
    VelkSurfaceStatus::Status getSwapQuadrilateral(std::uint32_t t1, std::uint32_t t2, std::uint32_t* a,
                                                   std::uint32_t* d, std::uint32_t* b, std::uint32_t* c,
                                                   std::uint32_t* t2Next, std::uint32_t* t2Prev, std::uint32_t* t1Next,
                                                   std::uint32_t* t1Prev);

    // Range points: lower-left, lower-right, upper-right, upper-left.
    void resetRangePoints();
    void updateRange(double x, double y, double z, bool* grew);
    virtual void getRangePoints(std::uint32_t* ll, std::uint32_t* lr, std::uint32_t* ur, std::uint32_t* ul) const;
    void setRangePoints(std::uint32_t ll, std::uint32_t lr, std::uint32_t ur, std::uint32_t ul, bool rebuild);
    // False past the bit array's end, like getDeletedFlag: a bit never set is clear.
    virtual bool triangleHasRangePoint(std::uint32_t tri) const { return rangeTriangleBit(tri); }
    void getRange(KoGePoint3d* min, KoGePoint3d* max) override;
    bool isRangePoint(std::uint32_t point) const;

    // Bit-vector upkeep used by the record store when it appends triangles.
    void setDeletedBit(std::uint32_t tri, bool value) { m_deletedTriangles.set(tri, value); }
    // The bits behind getDeletedFlag and triangleHasRangePoint, read without a virtual call on
    // the insertion path; false past the bit array's end.
    bool deletedBit(std::uint32_t tri) const { return tri < m_deletedTriangles.size() && m_deletedTriangles[tri]; }
    bool rangeTriangleBit(std::uint32_t tri) const { return tri < m_rangeTriangles.size() && m_rangeTriangles[tri]; }
    // Starts loading both bits of the triangle, for an edit about to read and write them.
    void prefetchTriangleBits(std::uint32_t tri) const
    {
        m_deletedTriangles.prefetch(tri);
        m_rangeTriangles.prefetch(tri);
    }
    // The four range point indices, kNoIndex where unset, for passes that test many indices.
    const std::uint32_t* rangePointIndices() const { return m_rangePoints; }
    // Branch-free: it runs for every triangle written. kNoIndex matches unset range points.
    bool namesRangePoint(std::uint32_t v) const
    {
        const std::uint32_t* r = m_rangePoints;
        return (v == r[0]) | (v == r[1]) | (v == r[2]) | (v == r[3]);
    }
    void updateRangeTriangleBit(std::uint32_t tri, const VelkSurfaceTinTriangle& record)
    {
        m_rangeTriangles.set(tri, namesRangePointIn(record));
    }
    // Both bits of count copies of record from first on, as the single-triangle setters leave them
    // written in index order: a bulk append sets them a word at a time.
    void setBitsOfCopies(std::uint32_t first, std::uint64_t count, const VelkSurfaceTinTriangle& record,
                         bool mirrorDeleted)
    {
        const bool deleted = (record.m_flags & VelkSurfaceTinTriangle::kDeleted) != 0;
        if (mirrorDeleted) m_deletedTriangles.setRun(first, count, deleted);
        m_rangeTriangles.setRun(first, count, namesRangePointIn(record));
    }
    bool namesRangePointIn(const VelkSurfaceTinTriangle& record) const
    {
        const unsigned named = unsigned{namesRangePoint(record.m_points[0])} |
                               unsigned{namesRangePoint(record.m_points[1])} |
                               unsigned{namesRangePoint(record.m_points[2])};
        return named != 0;
    }

    // Delaunay swap. True when the edge of tri facing nb was swapped; point is tri's vertex
    // opposite that edge.
    bool swapEdgeIfNotDelaunay(std::uint32_t tri, std::uint32_t point, std::uint32_t nb);
    bool canSwapSharedEdge(std::uint32_t t1, std::uint32_t t2);
    // t1 = (a, b, c) and t2 = (b, a, d) become (c, a, d) and (c, d, b): c stays at position 0.
    void swapSharedEdge(std::uint32_t t1, std::uint32_t t2);
    bool pointInSwapQuadrilateral(std::uint32_t tri, double x, double y, std::uint32_t edge);

    // Point in the closed triangle, then its vertex or edge within the tolerances.
    bool testPointInTriangle(std::uint32_t tri, double x, double y, Position* vertex, Edge* edge, double cross[3]);
    // The three cross products of testPointInTriangle (edge k from vertex k to k + 1 against
    // (x, y)); true when none is negative (NaN counts as not negative). One step of every walk.
    bool crossProductsAt(std::uint32_t tri, double x, double y, double cross[3]) const
    {
        // The corners as coordinatesOf reads them, with one test of the indices when all have records.
        const VelkSurfaceTinFile& r = *m_records;
        const VelkSurfaceTinTriangle& t = r.trianglesInUse()[tri];
        const VelkSurfaceTinPoint* points = r.pointsInUse();
        const std::uint32_t count = r.pointCount();
        const double *p0, *p1, *p2;
        if (std::max(std::max(t.m_points[0], t.m_points[1]), t.m_points[2]) < count) [[likely]] {
            p0 = &points[t.m_points[0]].m_x, p1 = &points[t.m_points[1]].m_x, p2 = &points[t.m_points[2]].m_x;
        } else {
            p0 = coordinatesOf(t.m_points[0]), p1 = coordinatesOf(t.m_points[1]), p2 = coordinatesOf(t.m_points[2]);
        }
        cross[0] = VelkTinPredicates::cross(p1[0] - p0[0], p1[1] - p0[1], x - p0[0], y - p0[1]);
        cross[1] = VelkTinPredicates::cross(p2[0] - p1[0], p2[1] - p1[1], x - p1[0], y - p1[1]);
        cross[2] = VelkTinPredicates::cross(p0[0] - p2[0], p0[1] - p2[1], x - p2[0], y - p2[1]);
        return !(cross[0] < 0.0 || cross[1] < 0.0 || cross[2] < 0.0);
    }
    void classifyPositionFromCrossProducts(std::uint32_t tri, double x, double y, const double cross[3],
                                           Position* vertex, Edge* edge);
    // The point of the triangle's boundary nearest to (x, y); false for a zero-length edge.
    bool findClosestBorderPoint(std::uint32_t tri, double x, double y, std::uint32_t* vertex, std::uint32_t* edge,
                                double* px, double* py, double* distance);

    // The location walk: kOk, kNoTriangles, kOutsideSurface or kFailed.
    // kOutsideSurface, before any walk, for a position outside the range box.
    // clearOfEdges (optional) is set when the position was found inside its triangle with no vertex
    // and no edge within the tolerances, so that no neighbour had a say.
    VelkSurfaceStatus::Status findTriangleAtXY(double x, double y, std::uint32_t* tri, Position* vertex, Edge* edge,
                                               std::uint32_t hint = kNoIndex, double* snapX = nullptr,
                                               double* snapY = nullptr, bool* clearOfEdges = nullptr);
    VelkSurfaceStatus::Status findPointAtXY(double x, double y, std::uint32_t* point);
    // The walk itself, from a network triangle; stepsTaken (optional) receives the edges crossed.
    VelkSurfaceStatus::Status walkToPosition(std::uint32_t start, double x, double y, std::uint32_t* tri,
                                             Position* vertex, Edge* edge, double* snapX = nullptr,
                                             double* snapY = nullptr, std::uint64_t* stepsTaken = nullptr);
    // Starts for walks without a hint far from the last answer; loaders hold its LoadingScope.
    VelkTinStartIndexCache& startIndex() { return m_startIndex; }
    // True when (x, y) lies on no triangle for certain: not finite, beyond the coordinate limit, or
    // outside the range box (margin included) of a TIN with range points. No point of a TIN lies
    // beyond the limit, so that is the data's box without range points: the walk then leaves
    // through the hull for any other outside position. Inline: every walk starts with it.
    bool isOutsideRangeBox(double x, double y) const
    {
        if (!isWithinTinCoordinateLimit(x, y)) return true;
        if (m_rangePoints[0] == kNoIndex || m_rangePoints[2] == kNoIndex) return false;
        const double* lo = coordinatesOf(m_rangePoints[0]);
        const double* hi = coordinatesOf(m_rangePoints[2]);
        return !(lo[0] <= x && x <= hi[0] && lo[1] <= y && y <= hi[1]);
    }
    std::uint32_t lastFoundTriangle() const { return m_lastFoundTriangle.load(std::memory_order_relaxed); }
    void rememberFoundTriangle(std::uint32_t tri) { m_lastFoundTriangle.store(tri, std::memory_order_relaxed); }
    // A fill may have freed the last found triangle, and a walk without a start then begins far
    // away: the next walk starts at the point's triangle instead.
    void keepFoundTriangleNear(std::uint32_t point)
    {
        if (const std::uint32_t tri = ownerTriangle(point); tri != kNoIndex) rememberFoundTriangle(tri);
    }

    // Navigation around vertices.
    // The triangle after tri around point in the turn's direction (kNoIndex on an open star or when
    // tri lacks point); for tri = kNoIndex the triangle the point is found in.
    std::uint32_t nextTriangleAtPoint(std::uint32_t point, std::uint32_t tri, Turn turn)
    {
        if (tri == kNoIndex) return firstTriangleAtPoint(point);
        const VelkSurfaceTinTriangle& t = *triangleRecord(tri);
        const std::uint32_t k = t.findPointIndexFromPoint(point);
        if (k >= 3) return kNoIndex;
        return turn == VelkSurfaceTin::kCounterClockwise ? t.m_neighbors[(k + 2) % 3] : t.m_neighbors[k];
    }
    VelkSurfaceStatus::Status findTriangleAtPoint(std::uint32_t point, std::uint32_t* tri, Position* vertex, Edge* edge,
                                                  std::uint32_t hint = kNoIndex);
    bool findConnectingEdge(std::uint32_t p1, std::uint32_t p2, std::uint32_t* tri, Edge* edge);
    std::uint32_t findNextBoundaryEdge(std::uint32_t point, std::uint32_t& tri, Edge& edge, std::uint32_t& nextPoint);
    VelkSurfaceStatus::Status findTrianglesAtPoint(std::uint32_t point, std::vector<std::uint32_t>& out);
    bool enumTrianglesAtPoint(std::uint32_t point, TriangleCallback callback, void* user, Turn turn);
    // enumTrianglesAtPoint with an inlined visitor: visit(tri) returns false to stop.
    template <class Visit>
    bool forEachTriangleAtPoint(std::uint32_t point, Turn turn, Visit&& visit)
    {
        const std::uint32_t start = startOfTurnAtPoint(point, turn);
        if (start == kNoIndex) return true;
        bool result = true;
        std::uint32_t t = start;
        for (std::uint32_t guard = 0; guard < m_records->triangleCount(); ++guard) {
            result = visit(t);
            t = nextTriangleAtPoint(point, t, turn);
            if (!result || t == start || t == kNoIndex) break;
        }
        return result;
    }
    bool enumPointsAtPoint(std::uint32_t point, PointCallback callback, void* user, Turn turn);
    virtual std::uint32_t getNumberOfPoints(std::uint32_t typeMask, std::uint32_t* total, std::uint32_t* active,
                                            std::uint32_t* removed);
    // Triangle records minus freed ones. Inline: every walk and location reads it.
    std::uint32_t getNumberOfTriangles() const { return m_records->triangleCount() - m_freedTriangleCount; }
    std::uint32_t freedTriangleCount() const { return m_freedTriangleCount; }
    std::uint32_t removedPointCount() const { return m_removedPointCount; }
    std::uint32_t removedPointHead() const { return m_removedPointHead; }

    // Elevation, slope, area and ray queries.
    // kOk with z (when not null) from the plane of the located triangle; the location statuses
    // pass through, and kTriangleNotVisible when only hidden triangles hold (x, y) unless
    // acceptHidden. z is written only on kOk.
    VelkSurfaceStatus::Status findElevationAtXY(double x, double y, double* z, bool acceptHidden);
    // Crossings and touching points of the ray in walk order, appended to hits, at most maxCount
    // of them (0 for no limit): kOk, kNoTriangles, kFailed (a zero or non-finite direction, an
    // origin not finite or beyond the coordinate limit in plan) or kNoOverlap. Hits are finite.
    VelkSurfaceStatus::Status findRayIntersections(const KoGePoint3d& origin, const KoGeVector3d& direction,
                                                   std::vector<KoGePoint3d>& hits, std::uint64_t maxCount);
    // The first visible triangle in record order that the ray hits: kOk, or kNoOverlap with hit at
    // the coordinate origin (kFailed for a ray refused as by findRayIntersections).
    VelkSurfaceStatus::Status findIntersectionWithSurfaceBruteForce(const KoGePoint3d& origin,
                                                                    const KoGeVector3d& direction, KoGePoint3d& hit);
    // Plan area to planA and planB, surface area to surfaceA and surfaceB, over the visible
    // triangles; each output optional.
    void getArea(double* planA, double* surfaceA, double* planB, double* surfaceB);
    // Slope range (rise over run) of the visible triangles; (0, 0) when there is none.
    void getSlopeRange(double* minimum, double* maximum);
    // Plan length of the outer borders; nothing for a null pointer.
    void getPerimeterLength(double* length);

    // Streams and raw record files. Readers fill fresh storage and replace this TIN's state only
    // when the whole input was read and every index in it checked; on failure nothing changes.
    bool writeTin(VelkStreamWriteUIntCallback writeUInt, VelkStreamWriteBytesCallback writeBytes, void* user);
    bool readTin(VelkStreamReadUIntCallback readUInt, VelkStreamReadBytesCallback readBytes, void* user, short version);
    bool readTypedBlockTin(VelkStreamReadUIntCallback readUInt, VelkStreamReadBytesCallback readBytes, void* user);
    // Reads the file with the current reader whatever the version, then validates (the report
    // goes to the debugger); the result is the read's.
    bool readMMSFile(const VelkSurfaceFilename& path, short version);
    // The path written (a new temporary file for an empty path); the empty path when the file
    // cannot be opened, written or closed.
    VelkSurfaceFilename writeMMSFile(const VelkSurfaceFilename& path);
    // The raw files are path + ".pnt", ".tri" and ".tda"; a missing ".tda" loads no triangle data.
    // A relative path is read against the current folder; one that names no file fails. Every file
    // path here names a regular file: anything else fails at once.
    bool CreateFromPtsTri(const wchar_t* path);
    bool writeRawRecordFiles(const VelkSurfaceFilename& path);
    friend class VelkTinReadTransaction;

    // Renumbering and page statistics. renumberFile rebuilds the storage with only the network,
    // points in quadtree order and each triangle after its last vertex; nothing without triangles.
    void renumberFile();
    // Prints the three page averages; out, when not null, receives the five coherency values.
    void computeCoherencyData(VelkSurfaceTin::CoherencyData* out);
    bool fileNeedsRenumbering();

    std::uint32_t generalOptions() const { return m_generalOptions; }
    void setGeneralOptions(std::uint32_t options) { m_generalOptions = options; }

    // Surface-base slots. Those whose TIN bodies belong to later layers answer "nothing done"
    // (false, kFailed, an empty result) until they land.
    int lowHeapMemoryWarning() override { return m_records->lowHeapMemoryWarning(); }
    // Volumes of the visible triangles against the datum: net (above - below), below, above.
    bool volume(double& net, double& below, double& above, double datum) override;
    // The same over the parts inside the boundary (even-odd), with their plan area; an empty boundary
    // takes the whole surface. False, outputs untouched, for a boundary the clipper refuses.
    bool boundedVolume(const KoArray<KoGePoint3d>& boundary, double& net, double& below, double& above,
                       double& planArea, double datum) override;
    void getUserDataRange(KoGePoint3d* min, KoGePoint3d* max) override;
    std::uint32_t getNumberOfSurfaceTriangles() override { return m_records->triangleCount(); }
    VelkSurfaceStatus::Status findElevationAtXY(double x, double y, double& z) override;
    VelkSurfaceStatus::Status findElevationAtXYByNaturalNeighbor(double x, double y, double& z) override;
    VelkSurfaceStatus::Status findIntersectionWithSurface(const KoGePoint3d& origin, const KoGeVector3d& direction,
                                                          KoGePoint3d& hit) override;
    VelkSurfaceStatus::Status findIntersectionsWithSurface(const KoGePoint3d& origin, const KoGeVector3d& direction,
                                                           std::vector<KoGePoint3d>& hits, int mode) override;
    std::unique_ptr<VelkSurfaceTriangleLoc> getTriangleLocAtXY(double x, double y) override;
    bool enumBorders(VelkSurface::BorderCallback callback, void* data, VelkSurface::VelkSurfaceBorderType type,
                     bool progress, bool useCache) override;
    bool enumSurfacePoints(VelkSurface::SurfacePointCallback callback, void* data) override;
    bool enumSurfacePointsPolygon(KoArray<KoGePoint3d>& polygon, VelkSurface::SurfacePointCallback inside,
                                  void* insideData, VelkSurface::SurfacePointCallback outside,
                                  void* outsideData) override;
    bool enumPointsAlongLine(const KoGePoint3d& from, const KoGePoint3d& to,
                             VelkSurface::PointAlongLineCallback callback, void* data) override;
    bool enumPointsAlongLine(const KoGeLineSeg3d& line, VelkSurface::PointsAlongSegmentCallback callback,
                             void* data) override;
    std::uint64_t getTriangleIdCount() override;
    bool getElevationRange(bool showProgress, double& zMin, double& zMax) override;
    bool getElevationRangeAndSpans(bool showProgress, double& zMin, double& zMax,
                                   VelkTriangleElevationSpans& spans, std::uint32_t tasks) override;
    bool collectContourSegments(VelkSurfaceImpEnumContoursData* contours) override;
    bool collectContourSegmentsInLevelSpan(VelkSurfaceImpEnumContoursData* contours) override;
    std::uint64_t getContourProgressTotal() override;
    void clearProcessedFlagTriangles() override;
    bool enumContourBands(VelkSurfaceImpEnumContourBandsData* request) override;
    // The bands of the triangles outside the polygon for the request's outside pair when it has an
    // outside callback, else of those inside for its inside pair; true with neither callback, false
    // for a polygon without a valid clip or when a callback stopped the walk.
    bool enumContourBandsPolygon(const KoArray<KoGePoint3d>& polygon, VelkSurfaceImpEnumContourBandsData* request);
    bool enumPoints(VelkSurfaceImpEnumPointsData* request) override;
    bool enumTriangles(VelkSurfaceImpEnumTrianglesData* request) override;
    void emptyAll(bool resetRangePoints, bool removeDataClip) override;
    void resetForRebuild() override { emptyAll(true, true); }
    VelkSurfaceStatus::Status addBoundary(KoArray<KoGePoint3d>& polygon, VelkSurface::VelkSurfaceBoundaryType type,
                                          bool asBreaklines) override;
    VelkSurfaceStatus::Status raiseLower(double dz) override;
    VelkSurfaceStatus::Status deleteLineAtXY(double x, double y) override;
    VelkSurfaceStatus::Status transformBy(const KoGeMatrix3d& matrix) override;
    // A surface point view is never visible on a TIN; visibility is asked by point index.
    bool pointIsVisible(VelkSurfacePoint*) override { return false; }
    bool isVisiblePoint(double x, double y) override;
    bool pointsConnected(double x1, double y1, double x2, double y2) override;
    bool startNewBoundingBoxTracking() override;
    bool restoreBoundingBoxTrackingStatus() override;
    bool enableServices(bool on, int services) override;
    bool enableWrite(bool on) override;
    // Sibson's natural-neighbour elevation; with triangleOnly the containing triangle's (or edge's)
    // vertices are the only neighbours. kOutsideSurface on hidden ground or with fewer than three
    // neighbours, kFailed when a cell cannot be built; z is written only on kOk.
    virtual VelkSurfaceStatus::Status findNaturalNeighborElevationAtXY(double x, double y, double& z,
                                                                       bool triangleOnly);
    virtual bool enumTrianglesPolygon(const KoArray<KoGePoint3d>& polygon, VelkSurface::TriangleCallback callback,
                                      void* data, bool inside);
    virtual VelkSurfaceStatus::Status enumTrianglesInOrOnPolygon(const KoArray<KoGePoint3d>& polygon,
                                                                 VelkSurface::TriangleInOrOnCallback callback,
                                                                 void* data, bool includeOnPolygon);
    // Turns around the end vertex P of edge e of tri through the triangles flat with P (within the
    // horizontal tolerance) and stops at the first edge from P whose neighbour is hidden, missing or
    // not flat: that triangle and edge go out. neighbourVisible tells whether that neighbour is a
    // visible triangle; flatIsHigher (also the result) whether the flat region lies above its far
    // vertex. surface is the TIN read (this when null).
    virtual bool stepAroundPointAcrossFlatEdges(std::uint32_t tri, std::uint32_t edge, std::uint32_t* triOut,
                                                std::uint32_t* edgeOut, bool* flatIsHigher, bool* neighbourVisible,
                                                VelkSurfaceTinImp* surface);
    // The walk without hint, then the triangle's three corners.
    virtual VelkSurfaceStatus::Status findTriangleAtXY(double x, double y, std::uint32_t* tri, KoGePoint3d* corners);

    // Emptying: storage blocks, options, limits, callbacks, name and description stay.
    void emptyTriangles(bool resetPointOwners);
    // All types (0xFFFFFFFF) empties the points too; any other type only the triangles.
    void emptyPoints(std::uint32_t type);
    std::uint32_t renumberingVersion() const { return m_renumberingVersion; }
    void incrRenumberingVersion() { ++m_renumberingVersion; }
    // Point insertion and Lawson legalisation.
    // kOk, kNoRangePoints or kCannotAddRecord.
    VelkSurfaceStatus::Status createFirstRangeTriangles();
    // Locates a stored point and splits, merges (survivor = the kept vertex) or leaves it.
    VelkSurfaceStatus::Status triangulateStoredPoint(std::uint32_t point, std::uint32_t hint, bool makeVisible,
                                                     bool legalize, std::uint32_t* survivor = nullptr);
    // kOk or kCannotAddRecord.
    VelkSurfaceStatus::Status splitTriangleAtPoint(std::uint32_t point, std::uint32_t tri, bool makeVisible,
                                                   bool legalize);
    // kOk (also when the edge has no neighbour: nothing is inserted), kNotNeighbors,
    // kInconsistentTopology or kCannotAddRecord.
    VelkSurfaceStatus::Status addTrianglesForPointsSpotOnEdge(std::uint32_t point, std::uint32_t tri, Edge edge,
                                                              bool makeVisible, bool legalize);
    // Always kOk.
    VelkSurfaceStatus::Status legalizeAroundPoint(std::uint32_t point);
    // The triangle joins the edited set while bounding-box tracking is on.
    void trackEditedTriangle(std::uint32_t tri)
    {
        if (isTrackingBoundingBox()) addEffectedTriangle(tri);
    }
    // False stops the traversal (only on interrupt); context is a VelkTinQuadTreeInsertContext.
    static bool triangulateQuadTreePointCallback(std::uint32_t point, std::uint32_t hint, void* context);

    // Build post-steps, maximum side length and maximum angle. Each returns kOk.
    VelkSurfaceStatus::Status hideTrianglesOutsideFaces(VelkTinEdgeTable& faceEdges);
    VelkSurfaceStatus::Status hideRangePointTriangles();
    VelkSurfaceStatus::Status processTrianglesForMaximumAngleFaceToBorder();
    VelkSurfaceStatus::Status processTrianglesForMaximumSideLength();
    void notifyTriangulateProgress(std::uint32_t phase, std::uint32_t done, std::uint32_t total);
    // True when every triangle was removed; allWereDeleted: all of them were marked deleted before.
    bool removeTriangles(const std::vector<std::uint32_t>& tris, bool* allWereDeleted = nullptr);
    // False for a record with an unset vertex (a free record).
    bool removeTriangle(std::uint32_t tri);
    void freeTriangle(std::uint32_t tri);
    // The record freed last, taken off the freed list in the state of a new one; kNoIndex when none
    // is free. A refill written there stays near the triangles it replaces in memory.
    std::uint32_t reuseFreedTriangle();
    // The point's z set (relative: moved by z) and the z range kept in step; triangles are not
    // re-legalised. kOk, or kInvalidPoint for an index without a record.
    VelkSurfaceStatus::Status modifyPoint(std::uint32_t point, double z, bool relative);
    const VelkSurfaceTin::VelkSurfaceTinTriangulateCallbacks& triangulateCallbacks() const
    {
        return m_triangulateCallbacks;
    }
    void setTriangulateCallbacks(const VelkSurfaceTin::VelkSurfaceTinTriangulateCallbacks& callbacks)
    {
        m_triangulateCallbacks = callbacks;
    }
    double maximumSideLength() const { return m_maximumSideLength; }
    void setMaximumSideLength(double length) { m_maximumSideLength = length; }
    double excludeLessThan() const { return m_excludeLessThan; }
    void setExcludeLessThan(double z) { m_excludeLessThan = z; }
    double excludeGreaterThan() const { return m_excludeGreaterThan; }
    void setExcludeGreaterThan(double z) { m_excludeGreaterThan = z; }
    double maxAdjacentLinesAngle() const { return m_maxAdjacentLinesAngle; }
    void setMaxAdjacentLinesAngle(double angle) { m_maxAdjacentLinesAngle = angle; }
    double rangeMargin() const { return m_rangeMargin; }
    bool progressInLoading() const { return m_progressInLoading; }
    void setProgressInLoading(bool on) { m_progressInLoading = on; }

    // Triangle geometry and the remaining record access; corners read through getPoint1-3.
    virtual VelkSurfaceTinPoint* getPoint1(std::uint32_t tri) { return cornerRecord(tri, 0); }
    virtual VelkSurfaceTinPoint* getPoint2(std::uint32_t tri) { return cornerRecord(tri, 1); }
    virtual VelkSurfaceTinPoint* getPoint3(std::uint32_t tri) { return cornerRecord(tri, 2); }
    // The record of a triangle's corner; a corner without a record (an unset vertex) reads as a
    // blank point at the origin, a scratch record of the calling thread, so that no read follows
    // null or grows the point array.
    VelkSurfaceTinPoint* cornerRecord(std::uint32_t tri, int corner)
    {
        const std::uint32_t v = triangleRecord(tri)->m_points[corner];
        if (v < m_records->pointCount()) [[likely]]
            return m_records->point(v);
        return blankPointRecord();
    }
    static VelkSurfaceTinPoint* blankPointRecord();
    // Vertices ordered by z; equal z keep vertex order.
    virtual void getLowMidHighPoints(std::uint32_t tri, std::uint32_t* low, std::uint32_t* mid, std::uint32_t* high);
    virtual KoGePoint3d getCentroid(std::uint32_t tri);
    void setNeighborPair(std::uint32_t t, std::uint32_t e, std::uint32_t u, std::uint32_t f);
    void getPointsAndNeighbors(std::uint32_t tri, std::uint32_t* a, std::uint32_t* b, std::uint32_t* c,
                               std::uint32_t* n0, std::uint32_t* n1, std::uint32_t* n2);
    std::uint32_t findPointFromPointIndex(std::uint32_t tri, std::uint32_t position);
    Position findNextPointIndexFromPoint(std::uint32_t tri, std::uint32_t point);
    std::uint32_t findOppositeNeighborFromPoint(std::uint32_t tri, std::uint32_t point);
    void endPointsOfEdge(std::uint32_t tri, std::uint32_t edge, std::uint32_t& a, std::uint32_t& b);
    void endPointsOfEdge(std::uint32_t tri, std::uint32_t edge, KoGePoint3d& a, KoGePoint3d& b);
    std::uint32_t getNeighborAroundPoint(std::uint32_t tri, std::uint32_t point, Turn turn);
    VelkSurfaceTin::VelkSurfaceTinEdge getOppositeHalfEdge(VelkSurfaceTin::VelkSurfaceTinEdge halfEdge);
    void getVectors2d(std::uint32_t tri, KoGeVector2d* e0, KoGeVector2d* e1, KoGeVector2d* e2);
    // The middle vector is left unwritten: nothing asks for it.
    void getVectors3d(std::uint32_t tri, KoGeVector3d* e0, KoGeVector3d* e1, KoGeVector3d* e2);
    KoGeVector3d getNormal(std::uint32_t tri);
    // Tolerance 0.0 asks for exactly equal z.
    bool isHorizontal(std::uint32_t tri, double tolerance);
    double getSlope(std::uint32_t tri);
    // The infinite lines through a-b and through the edge; a zero-length edge meets at its end.
    bool intersectLineWithEdge(std::uint32_t tri, const KoGePoint2d& a, const KoGePoint2d& b, std::uint32_t edge,
                               KoGePoint2d& hit);
    // kOk when the ray meets the triangle, else kNoOverlap.
    VelkSurfaceStatus::Status intersectRayWithTriangle(std::uint32_t tri, const KoGePoint3d& origin,
                                                       const KoGeVector3d& direction, KoGePoint3d* hit);

    // Range extent without the margin, and the range points set or sorted.
    void getDataRange(double min[3], double max[3]);
    void setRange(double minX, double minY, double minZ, double maxX, double maxY, double maxZ);
    // Reorders four range-point indices into lower-left, lower-right, upper-right, upper-left.
    void sortRangePoints(std::uint32_t indices[4]);

    // Edit tracking and triangle services.
    void addEffectedTriangle(std::uint32_t tri)
    {
        if (tri == kNoIndex) return;
        m_editedTriangles.insert(tri);
        if (isTrackingBoundingBox()) growEffectedBoxBy(tri);
    }
    void addEffectedPoint(std::uint32_t point) { m_editedPoints.insert(point); }
    void getEffectedPointsInEdit(std::unordered_set<std::uint32_t>& out) const;
    void getEffectedTrianglesInEdit(std::unordered_set<std::uint32_t>& out) const;
    // Some edited point moved a triangle's vertex by more than a tenth of the z range.
    bool hasSignificantEditChange();
    // While tracking: an edited triangle in the network lies on the border of the visible surface
    // (a missing neighbour, or one shown where it is hidden or the other way round).
    bool isBorderChanged();
    VelkSurfaceTinTriangleServices* triangleServices() const { return m_triangleServices.get(); }

    // Enumerations: false when a callback stopped the walk.
    virtual bool enumPoints(PointCallback callback, void* user, std::uint32_t typeMask, bool liveOnly);
    // Freed records never; range triangles only with includeRange; other hidden ones always.
    virtual bool enumTriangles(TriangleCallback callback, void* user, bool includeRange);

    // Borders: the outer border handed edge by edge (each loop's first edge again when it closes).
    bool enumOuterBorderEdges(BorderEdgeCallback callback, void* user);

    // Polygon preparation, walks and floods. A prepared polygon is a closed (last vertex exactly the
    // first), counter-clockwise copy; flatten sets every z to 0. small (optional) tells whether its
    // area is below a twentieth of the range box's. True when the prepared polygon is simple; false
    // also for an empty polygon (nothing prepared) or one with a coordinate that is not finite.
    bool preparePolygon(const KoArray<KoGePoint3d>& polygon, KoArray<KoGePoint3d>& prepared, bool* small,
                        bool flatten);
    // The triangles met along each edge of the prepared polygon; a leg along a TIN edge meets the
    // triangle on its right, so the walls of a polygon that follows TIN edges lie outside it. kOk, or
    // kFailed when a walk along an edge fails.
    VelkSurfaceStatus::Status collectTrianglesAlongPolygon(const KoArray<KoGePoint3d>& prepared,
                                                           VelkTinPolygonWalls& walls, bool progress);
    // The triangles beyond the walls on the wanted side: the walls' neighbours whose centroids lie on
    // that side (by clip when given, else by check), then all they reach without crossing a wall,
    // hidden and range triangles too. visited (one bit per triangle record) is clear again after. kOk.
    VelkSurfaceStatus::Status floodTrianglesInsidePolygon(const VelkTinPolygonWalls& walls,
                                                          const VelkPointInPolygonCheck* check, VelkBitArray& visited,
                                                          bool wantInside, std::vector<std::uint32_t>& result,
                                                          const VelkClip* clip, bool progress);
    // The same flood inside, each triangle reported when reached; kFailed when the callback stopped
    // it. The visited marks stay set.
    VelkSurfaceStatus::Status reportTrianglesInsidePolygon(const VelkTinPolygonWalls& walls, VelkBitArray& visited,
                                                           const VelkPointInPolygonCheck& check,
                                                           TriangleCallback callback, void* user, bool progress);
    // The triangles inside the prepared polygon, then, with includeMet, those met along it. A polygon
    // that meets no triangle and holds the range encloses the TIN: every triangle without a range
    // point is reported. kOk, or kFailed when a walk failed, the callback stopped the report or a
    // vertex lies beyond the coordinate limit.
    VelkSurfaceStatus::Status enumTrianglesInOrOnPolygon(const KoArray<KoGePoint3d>& prepared,
                                                         TriangleCallback callback, void* user, bool includeMet,
                                                         bool small, bool progress);
    // The same triangles in the same order, gathered into out (emptied first) without progress.
    VelkSurfaceStatus::Status collectTrianglesInOrOnPolygon(const KoArray<KoGePoint3d>& prepared,
                                                            std::vector<std::uint32_t>& out, bool includeMet,
                                                            bool small);
    // Whether the polygon holds the whole visible surface: it crosses no visible triangle and every
    // outer border lies inside it.
    bool polygonEnclosesSurface(const KoArray<KoGePoint3d>& boundary);

    // Boundaries: kOk; kNoTriangles, kInvalidBoundary (not simple: nothing changed), kInvalidPoint
    // (no triangle inside), or the status of a failed insertion or walk, whose changes stay.
    VelkSurfaceStatus::Status applyBoundary(const KoArray<KoGePoint3d>& polygon,
                                            VelkSurface::VelkSurfaceBoundaryType type, bool asBreaklines,
                                            bool progress);
    // Inserts each edge of the prepared polygon as a breakline through the network (points where it
    // meets the network, edges not locked) and replaces the polygon by the TIN points along it, so that
    // a walk follows TIN edges. An edge outside the range box adds nothing; another failure of an edge
    // stops with its status, the polygon unchanged (the points inserted before stay). One progress
    // tick per edge.
    VelkSurfaceStatus::Status insertBoundaryAsNDBreakline(KoArray<KoGePoint3d>& prepared, bool progress);
    // Clipping and copying by polygon. clipSurface keeps the triangles wholly inside the polygon; with
    // insertBoundary its edges become TIN edges first, so that the result follows it. kOk (also when
    // no triangle or every point is inside: emptied, unchanged), kNoTriangles, kNoRangePoints (no
    // range box for the walk), kInvalidBoundary (not simple), the insertion's or walk's status, or
    // kFailed when the kept part cannot be closed into a valid TIN; the TIN is replaced only on kOk
    // (an inserted boundary stays in any case).
    VelkSurfaceStatus::Status clipSurface(const KoArray<KoGePoint3d>& polygon, bool insertBoundary);
    // A new TIN of the triangles in or on the polygon (or its convex hull), the crossed ones whole,
    // holes refilled from this TIN; with insertBoundary the polygon is inserted and the copy hidden
    // outside it. Null for a polygon that is not simple, nothing copied, a piece that is not
    // edge-connected or cannot be closed, or a failed insertion. This TIN is only read.
    std::unique_ptr<VelkSurfaceTinImp> copyTin(const KoArray<KoGePoint3d>& polygon, bool useConvexHull,
                                               bool insertBoundary);
    // Marks deleted every point that no network triangle uses, range points excepted: records an
    // edit left outside the network.
    void deletePointsOutsideNetwork();

    // Paste and point replacement work on a full copy of this TIN and assign it back only when every
    // step succeeded and the copy validates; otherwise this TIN is unchanged.
    // paste: the child's footprint replaces this TIN's triangles inside it, stitched along its border
    // with locked edges (a TIN of fewer than two triangles becomes a copy of the child). kOk;
    // kNoTriangles (a child of at most two triangles); kFailed (a missing point or half-edge, an
    // unresolved border piece, a moved point that cannot be reconciled, a result that fails
    // validation); kCannotAddRecord; kInvalidPoint (a border point that loading skips); or the status
    // of a failed insertion. retry snaps border points to nearby edges first.
    VelkSurfaceStatus::Status paste(VelkSurfaceTinImp* child, bool retry, bool copyHidden);
    // The region becomes a border of locked edges, the points inside it are removed and the new
    // points (with clipToRegion only those in the region) inserted with their z. kOk,
    // kInvalidBoundary (not simple, or no border recorded), kNoPointFound (no point kept), kFailed,
    // or the status of a failed insertion, stitch or deletion. On a TIN of fewer than two triangles
    // the points and a boundary go in directly (what was added before a failure stays).
    VelkSurfaceStatus::Status replacePoints(const KoArray<KoGePoint3d>& newPoints, const KoArray<KoGePoint3d>& region,
                                            bool clipToRegion);
    // The border piece a -> b (footprint on its left) made a TIN edge, unless its reverse was stitched
    // already; the table ends up holding each piece's outside half-edge, the list each piece the walk
    // split. With a callback, triangle holds the child triangle of the piece (start, end, third).
    VelkSurfaceStatus::Status stitchFootprintEdge(std::uint32_t a, std::uint32_t b, VelkTinEdgeTable& table,
                                                  NonSimpleChildFootprintEdgeList& list,
                                                  VelkSurfaceFindPointsAlongLineCallbackForPaste* callback,
                                                  const std::vector<KoGePoint3d>* triangle);
    // Re-inserts the border pieces whose outside half-edge later insertions split; kFailed when one
    // stays unresolved.
    VelkSurfaceStatus::Status resolveUnmatchedFootprintEdges(VelkTinEdgeTable& table,
                                                             NonSimpleChildFootprintEdgeList& list);
    // Every triangle inside the stitched border, flooded from the border without crossing it.
    void collectTrianglesInsideFootprint(const VelkTinEdgeTable& table, std::vector<std::uint32_t>& out);
    VelkSurfaceStatus::Status insertFootprintEdge(std::uint32_t a, std::uint32_t b, VelkTinEdgeTable& table,
                                                  NonSimpleChildFootprintEdgeList& list,
                                                  VelkSurfaceFindPointsAlongLineCallbackForPaste* callback);

    // The outer borders that composite builders leave in their result; boundaries of types 1 and 4
    // show a triangle only inside one of them.
    std::vector<KoArray<KoGePoint3d>>& retainedBorderPolygons() { return m_retainedBorders; }

    // Enumerations by polygon: false when a callback stopped them or the polygon is unusable (it
    // cannot be prepared, or its clip is not valid). A null callback's side is passed over; with
    // both null the result is true at once.
    bool enumPointsPolygon(const KoArray<KoGePoint3d>& polygon, PointCallback inside, void* insideUser,
                           PointCallback outside, void* outsideUser, std::uint32_t typeMask);
    // Each visible triangle to the side of its first clipped edge piece (of its centroid in centroid
    // mode), at most once; a triangle whose pieces fall only on a side without callback is not reported.
    bool enumTrianglesPolygon(const KoArray<KoGePoint3d>& polygon, TriangleCallback inside, void* insideUser,
                              TriangleCallback outside, void* outsideUser, bool centroidMode);
    using EdgePolygonCallback = bool (*)(std::uint32_t triangle, Edge edge, void* user, bool partial);
    // The edges of the visible triangles the polygon crosses, by their clipped pieces (whole ones with
    // partial false; cut ones, with reportPartial, once per piece with partial true), then every edge
    // of the triangles flooded inside and outside, whole.
    bool enumEdgesPolygon(const KoArray<KoGePoint3d>& polygon, EdgePolygonCallback inside, void* insideUser,
                          EdgePolygonCallback outside, void* outsideUser, bool reportPartial);
    // Each non-freed triangle that lies outside every polygon: by its centroid in centroid mode (the
    // border counts as inside), else when it shares no area with any polygon. Polygons that give no
    // valid clip are passed over (a self-touching one too when not in centroid mode); with none left,
    // every non-freed triangle is outside.
    bool enumTrianglesOutsidePolygons(const KoArray<void*>& polygons, TriangleCallback callback, void* user,
                                      bool centroidMode);

    // Remaining navigation and location.
    bool findConnectingEdgeOppositePoint(std::uint32_t p1, std::uint32_t p2, std::uint32_t* tri,
                                         std::uint32_t* opposite);
    // The owner, then counter-clockwise to the border (or round), then clockwise from the owner.
    VelkSurfaceStatus::Status findAllTrianglesAtPoint(std::uint32_t point, std::vector<std::uint32_t>& out);
    bool enumEdgesAtPoint(std::uint32_t point, EdgeCallback callback, void* user, Turn turn);
    // The nearest vertex (ties to the higher) is written even when it is farther than tolerance.
    VelkSurfaceStatus::Status findPointAtXY(double x, double y, std::uint32_t* point, double tolerance);
    VelkSurfaceStatus::Status findEdgeAtXY(double x, double y, std::uint32_t* tri, Edge* edge, double tolerance);
    // The location itself when visible, else a visible triangle around its vertex or across its edge.
    bool findVisibleTriangleAtLocation(std::uint32_t tri, Position vertex, Edge edge, std::uint32_t* outTri,
                                       Position* outVertex, Edge* outEdge);
    VelkSurfaceStatus::Status findVisibleTriangleAtVertex(Position vertex, std::uint32_t tri, std::uint32_t* outTri,
                                                          Position* outVertex);
    bool findEdgeJoiningLocations(std::uint32_t tri1, Position vertex1, Edge edge1, std::uint32_t tri2,
                                  Position vertex2, Edge edge2, std::uint32_t* tri, Edge* edge);
    virtual bool pointIsVisible(std::uint32_t point);

    // Polygon filling and hole refill. A loop holds the hole to the right of every record.
    std::vector<std::uint32_t> edgeLoopToPointLoop(const std::deque<VelkTinEdgeRecord>& loop);
    void edgeLoopToPointLoop(const std::deque<VelkTinEdgeRecord>& loop, std::vector<std::uint32_t>& points);
    bool earClipPolygon(const std::vector<std::uint32_t>& points, std::vector<std::uint32_t>& ears);
    // Without nextTriangle, reuseFreed writes the triangles into freed records while there are any.
    bool buildTrianglesFromEars(std::deque<VelkTinEdgeRecord>& loop, const std::vector<std::uint32_t>& ears,
                                std::uint32_t* nextTriangle, VelkTinEdgeTable* table, bool hideAll, bool legalise,
                                std::vector<std::uint32_t>* created, bool reuseFreed = false);
    // 0 done, 1 ear clipping failed, 2 building failed.
    int fillPolygonByEarClipping(std::deque<VelkTinEdgeRecord>& loop, std::uint32_t* nextTriangle,
                                 VelkTinEdgeTable* table, bool hideAll, bool legalise,
                                 std::vector<std::uint32_t>* created = nullptr);
    // The loop triangulated in a scratch TIN of its own (the loop as a locked breakline, hidden
    // outside by a boundary): triples of loop positions, counter-clockwise. False unless they
    // triangulate the loop exactly: n - 2 triangles, each loop edge once and every inner edge twice.
    bool triangulateLoopInScratchTin(const std::vector<std::uint32_t>& points, std::vector<std::uint32_t>& triples);
    // New triangles (pi, pj, pk) for the triples, linked to the loop's records and to each other; the
    // loop is emptied. True when every half-edge handed to the table found its twin.
    bool buildTrianglesFromTriples(std::deque<VelkTinEdgeRecord>& loop, const std::vector<std::uint32_t>& triples,
                                   std::uint32_t* nextTriangle, VelkTinEdgeTable* table, bool hideAll);
    // 0 done, 1 scratch triangulation failed (the loop untouched), 2 building failed. No Lawson pass.
    int fillPolygonByScratchTin(std::deque<VelkTinEdgeRecord>& loop, std::uint32_t* nextTriangle,
                                VelkTinEdgeTable* table, bool hideAll);
    // The edges of the visible triangles that face the hidden exterior flooded from range point 0,
    // seen from the visible side, in discovery order; visited receives the flooded triangles.
    void collectOuterBorderEdges(std::deque<VelkTinEdgeRecord>& out, VelkBitArray& visited);
    void legalizeInsideLoop(const std::vector<std::uint32_t>& points, VelkTinEdgeTable* table);
    // Opens both records of every edge the loop runs along twice (once from each side), so that the
    // fill matches them among its new triangles; false when a touching pair has no first record.
    bool splitSelfTouchingBoundary(std::deque<VelkTinEdgeRecord>& loop);
    // The Delaunay refill of a point's star, the same for the same loop: false for fewer than three
    // records, a repeated point or no record left.
    bool retriangulateHoleRandomized(const std::deque<VelkTinEdgeRecord>& loop, bool hideAll,
                                     std::vector<std::uint32_t>* created);

    // Hull and exterior upkeep; extremes are left, bottom, right, top, left.
    void updateExtremePoint(std::uint32_t extremes[5], int which, std::uint32_t point);
    void updateExtremePoints(std::uint32_t extremes[5], std::uint32_t point);
    // False when a corner could not be closed.
    bool recomputeExteriorTriangles(bool updateAll, bool hideAll, bool skipCheck);
    // Closes data triangles with an open border (no exterior yet) to the range points: a hidden
    // triangle on each range edge, then each corner filled between them and the border from one
    // extreme to the next (by the scratch TIN first when asked, else or then by ear clipping). False
    // when a corner's border walk meets another extreme or a fill fails; the corners before stay.
    bool triangulateExteriorRegion(std::uint32_t left, std::uint32_t bottom, std::uint32_t right, std::uint32_t top,
                                   bool tryScratch);

    // Breakline edges between two points of the network, locked with lock. insertBreaklineEdge walks
    // the segment: the host may veto crossings of locked edges and vertices; with none of the option
    // bits 0x700 set a segment that meets one is left out (kOk), otherwise a point goes in at each
    // crossed locked edge (newPoints, optional, receives the crossing points in order). kOk or
    // kFailed; what was inserted before a failure stays.
    VelkSurfaceStatus::Status insertBreaklineEdge(std::uint32_t p1, std::uint32_t p2, bool lock,
                                                  std::vector<std::uint32_t>* newPoints, bool makeVisible,
                                                  bool visibilityBorders,
                                                  VelkSurfaceFindPointsAlongLineCallback* walkCallback,
                                                  bool checkUnderInsertion);
    // For a segment that crosses only unlocked edges: kFailed, nothing changed, when it meets a
    // vertex or a locked edge or leaves the network.
    VelkSurfaceStatus::Status insertSimpleBreaklineEdge(std::uint32_t p1, std::uint32_t p2, bool lock);
    // Replaces the crossed triangles by ear-clipped fills of the two chains (each seen from
    // outside, left and right looking from `from`) and links them across the new edge. False,
    // nothing changed, when a chain cannot be clipped; false after the change only when the new
    // edge is missing from a fill.
    bool retriangulateAlongBreaklineEdge(std::uint32_t from, std::uint32_t to, std::vector<std::uint32_t>& crossed,
                                         std::deque<VelkTinEdgeRecord>& left, std::deque<VelkTinEdgeRecord>& right,
                                         bool lock);
    // The rim record of edge k of tri as seen from outside (the neighbour's half-edge, or an open
    // record when there is none), at the back or the front of the chain.
    void appendChainEdge(std::uint32_t tri, std::uint32_t edge, std::deque<VelkTinEdgeRecord>& chain, bool atBack);

    // Breakline loading. The array form adds the polyline's points and joins each stored point to
    // the next; the reader form stores every line's points first (first and last marked), then
    // insertBreaklines triangulates them (in quadtree order above 10,000, duplicates merged there)
    // and joins them. Points stored before a failure stay. With a data clip only the pieces inside
    // it are loaded. kOk, or the first failure.
    VelkSurfaceStatus::Status addBreakline(const KoArray<KoGePoint3d>& points, bool minimizeFlatFaces, bool lock);
    VelkSurfaceStatus::Status addBreakline(VelkBreaklinesReader* reader, bool minimizeFlatFaces, bool lock);
    VelkSurfaceStatus::Status insertBreaklines(VelkTinBreaklineLoadContext& context);
    // A polyline without elevations: points of type 8 go in wherever it meets the visible surface
    // (mode 2; mode 1 also on hidden triangles without a range point), at the surface's elevation,
    // and with lock the pieces between them are locked. newPoints (optional) receives them in order.
    // kNoOverlap only when no segment met the range box; otherwise kOk or the first failure, after
    // which the remaining pieces are left alone.
    VelkSurfaceStatus::Status insertNDBreakline(KoArray<KoGePoint3d>& points, int mode,
                                                std::vector<std::uint32_t>* newPoints, bool useDataClip, bool lock);

    // Point quadtree: the TIN's own tree answers the lower-left point; it is dropped whenever
    // the points change and rebuilt on next use, once, by whichever reader comes first.
    void buildPointQuadTree();
    void dropPointQuadTree();
    std::uint32_t getLowerLeftPoint();

    // Surfaces from faces, indexed input, edges and grids.
    // Faces taken as they are (no triangles yet, retriangulate false) or triangulated as points with
    // their edges forced in and applied as boundaries. kFailed without faces; points stay.
    VelkSurfaceStatus::Status addFaceList(VelkFaceReader* reader, bool retriangulate, bool lockFaceEdges);
    // Whole-surface builders: kFailed on a TIN with more than two triangles in use; any failure
    // leaves the TIN empty.
    VelkSurfaceStatus::Status addPointsAndFaces(VelkPointAndFaceReader* reader);
    VelkSurfaceStatus::Status createFromPointsAndTriangles(VelkIndexedPointAndTriangleReader* reader);
    // The points, then each edge as a locked breakline edge: kOk or the first failure; kFailed, with
    // nothing added, for an edge position beyond the points.
    VelkSurfaceStatus::Status addPointsAndEdges(KoArray<KoGePoint3d>& points, std::vector<VelkEdgeCollectionItem>& edges);
    // Every node a point, every cell two counter-clockwise triangles, no-data nodes cut out (hidden
    // holes inside). On a failure the TIN keeps what was built.
    VelkSurfaceStatus::Status createFromGrid(VelkGridReader* reader);

    // Point loading.
    VelkSurfaceStatus::Status addPointList(VelkPointReader* reader, VelkSurfacePoint::VelkSurfacePointType type,
                                           bool makeVisible, bool legalize, std::uint32_t* firstIndex,
                                           std::vector<std::uint32_t>* newIndices, bool hideRangeTriangles);
    VelkSurfaceStatus::Status addPointArray(const KoArray<KoGePoint3d>& points,
                                            VelkSurfacePoint::VelkSurfacePointType type, std::uint32_t* firstIndex,
                                            std::vector<std::uint32_t>* newIndices);
    // index: the stored point, the vertex it merged into, or kNoIndex when it was skipped. kOk only
    // for a point now in the network, merged or skipped by an elevation rule; kInvalidPoint, the TIN
    // unchanged, for a position beyond the coordinate limit or not finite.
    VelkSurfaceStatus::Status insertPoint(double x, double y, double z, VelkSurfacePoint::VelkSurfacePointType type,
                                          std::uint32_t* index, bool makeVisible, bool legalize,
                                          bool hideRangeTriangles);
    // kCannotAddRecord when no point record can be added.
    VelkSurfaceStatus::Status insertPointAtCrossing(const VelkSurfaceTinTriangleLoc& location,
                                                    VelkSurfacePoint::VelkSurfacePointType type, std::uint32_t* point,
                                                    bool makeVisible, bool legalize);
    // False also when the build's interrupt, polled every so many points, asked to stop (the
    // context then says so).
    static bool insertBatchPointCallback(std::uint32_t point, VelkTinBatchInsertContext* context,
                                         VelkSurfaceTinImp* tin);
    // True when an interrupt function is installed and returned false.
    bool interruptRequested() const;

    // Plane elevation and triangle counts.
    double findElevationAtXYInTriangle(double x, double y, std::uint32_t tri);
    double findElevationAtXYOnPlane(double x, double y, std::uint32_t tri, const KoGePoint3d& p1, const KoGePoint3d& p2,
                                    const KoGePoint3d& p3);
    // Returns the record count; in use = total - freed.
    std::uint32_t getNumberOfTriangles(std::uint32_t* total, std::uint32_t* inUse, std::uint32_t* freed) const;

    // Natural neighbours: the boundary vertices of the cavity of (x, y), located in tri at vertex or
    // edge, counter-clockwise around it. kFailed when a circumcentre fails or the cavity runs away.
    VelkSurfaceStatus::Status collectNaturalNeighbors(double x, double y, std::uint32_t tri, Position vertex, Edge edge,
                                                      std::vector<std::uint32_t>& ring, bool triangleOnly);
    // Sibson's weights of the ring's points at (x, y), from their cells in the scratch TIN; z only on kOk.
    VelkSurfaceStatus::Status computeNaturalNeighborElevation(const std::vector<std::uint32_t>& ring, double x,
                                                              double y, double& z);

    // Point and edge edits. Indices are this TIN's own (the handle checks the host's).
    // Hides the triangles on both sides of the edge (one for an open edge); kOk.
    VelkSurfaceStatus::Status deleteLine(std::uint32_t tri, Edge edge);
    // Flips the edge whatever its lock: kOk, kTriangleNotVisible (open edge or a hidden side) or
    // kNotSwappable (the quadrilateral is not strictly convex).
    VelkSurfaceStatus::Status swapTriangleEdge(std::uint32_t tri, Edge edge);
    // Removes the point and refills its star, by the randomized Delaunay refill or else by ear
    // clipping (the randomized refill standing in when that fails); newTriangles (optional) receives
    // the refill. kFailed, the TIN as it was, for a range point, an open star or a failed refill.
    VelkSurfaceStatus::Status deletePoint(std::uint32_t point, std::vector<std::uint32_t>* newTriangles,
                                          bool randomized);
    // Deletes the point and inserts one of its type at to: kInvalidPoint, nothing changed, for a
    // position that loading would skip; when the insertion fails the point is put back (as a new
    // record) and the failure returned.
    VelkSurfaceStatus::Status movePoint(std::uint32_t point, const KoGePoint3d& to);
    // Merges q into p, which moves to newPosition; no legalising, no tracking. kFailed, nothing
    // changed, when the edge lacks a triangle on a side, an outer neighbour, or an end is a range point.
    VelkSurfaceStatus::Status collapseEdge(std::uint32_t q, std::uint32_t p, const KoGePoint3d& newPosition);
    // No triangle around q or p folds (normal z below 1e-4) when the edge collapses to newPosition;
    // false also where collapseEdge would refuse.
    bool isEdgeCollapseValid(std::uint32_t q, std::uint32_t p, const KoGePoint3d& newPosition);

    // Locked-edge connection and flat-face reducers; every elevation test is exact. Counters start at 0.
    VelkSurfaceStatus::Status connectNeighboringSameElevationLockedEdges(std::int32_t& connected);
    VelkSurfaceStatus::Status minimizeFlatFaces(std::int32_t& swapped);
    // The status of the last star collection; swapped is optional.
    VelkSurfaceStatus::Status minimizeFlatFacesAtPoints(const std::vector<std::uint32_t>& points,
                                                        std::int32_t* swapped);
    VelkSurfaceStatus::Status minimizeFlatFacesBySmoothing(std::int32_t& inserted);
    // kFailed when a visible locked-line point has an open star; the points inserted before stay.
    VelkSurfaceStatus::Status minimizeFlatEdgesBySmoothing(std::int32_t& inserted);
    // The first triangle around the point (clockwise) whose edge leaving the point is locked, with
    // the point's position in it; false (kNoIndex, 3) when none.
    bool findLockedEdgeAtPoint(std::uint32_t point, std::uint32_t* tri, std::uint32_t* position);

    // Simplifiable points (those a simplifier may remove) and the snapping of positions to vertices:
    // the sampling layer's operations. Points are handed to the callbacks by index.
    std::uint32_t getNumberOfSimplifiablePoints();
    bool enumSimplifiablePoints(PointCallback callback, void* user);
    bool enumSimplifiablePointsPolygon(const KoArray<KoGePoint3d>& polygon, PointCallback inside, void* insideUser,
                                       PointCallback outside, void* outsideUser);
    // For each position the vertex it snaps to; codes: 0 starts a run, 1 continues it.
    void findSurfacePointsFromProximityPoints(const KoArray<KoGePoint3d>& positions, KoArray<KoGePoint3d>& points,
                                              KoArray<int>& codes);

    // Validation: true when the topology is sound; counts may be null. An invalid TIN prints its
    // report to the debugger.
    bool validate(VelkTinValidationCounts* counts);
    // The same verdict, counts and report, for a caller that has proven the triangles marked in
    // proven on their records as they stand: each counter-clockwise by the same test (the cross
    // product of its edges from corner 0 above 0, no corner moved since), and each link between
    // two of them agreeing both ways across the same two points (VelkTinIndexedBuild::linksAgree).
    bool validate(VelkTinValidationCounts* counts, const VelkBitArray* proven);

    // Line walk. The records of the segment in walk order: its start, every vertex it passes (or
    // crosses within the snap distance), every other edge it crosses, and its end; flags (optional)
    // get one bit per record, set when the leg to it runs along a border edge with no triangle on
    // its left. kOk; kInterrupted (the callback stopped it, records kept); kNoOverlap (the segment
    // misses the range box) or kFailed, both with records and flags emptied.
    VelkSurfaceStatus::Status findPointsAlongLine(const KoGeLineSeg3d& segment,
                                                  std::vector<VelkSurfaceTinTriangleLoc>* records, VelkBitArray* flags,
                                                  std::uint32_t startHintPoint, std::uint32_t endHintPoint,
                                                  VelkSurfaceFindPointsAlongLineCallback* callback, bool shrinkRange,
                                                  bool useLocatedPosition);
    // The triangle of point's star, turning from tri, whose wedge holds the direction (dx, dy):
    // alongEdge when the direction runs along one of its edges (the triangle is the one on the
    // left of that edge, or, at a border, the one on its right with atBorder). False when none.
    bool findTriangleAroundPointInDirection(std::uint32_t point, std::uint32_t tri, double dx, double dy,
                                            std::uint32_t* next, bool* alongEdge, bool* atBorder);
    using LinePointCallback = VelkSurfaceTin::PointAlongLineLocationCallback;
    // The walk's points with their codes; false when the report was stopped or the walk failed.
    bool enumPointsAlongLine(const KoGeLineSeg3d& segment, LinePointCallback callback, void* user,
                             std::uint32_t startHintPoint, std::uint32_t endHintPoint,
                             VelkSurfaceFindPointsAlongLineCallback* walkCallback);
    // Each segment in turn, joints once; stops at the first false and returns it.
    bool enumPointsAlongPolyline(const std::vector<KoGePoint3d>* points, LinePointCallback callback, void* user);

private:
    std::uint32_t pushRemovedPoint(std::uint32_t point);
    // The plane elevation from the corners getPoints gives.
    double elevationFromCorners(double x, double y, std::uint32_t tri);
    // x, y, z of the point record, or of the origin for kNoIndex (and for an index without a
    // record: a read never grows the point array).
    static constexpr double kOriginCoordinates[3] = {0.0, 0.0, 0.0};
    const double* coordinatesOf(std::uint32_t point) const
    {
        const VelkSurfaceTinPoint* p = m_records->pointInUse(point);
        return p ? &p->m_x : kOriginCoordinates;
    }
    // The quadrilateral of t1 = (a, b, c) and t2 = (b, a, d) around their shared edge a-b: t1Next
    // lies across b-c, t1Prev across c-a, t2Next across a-d, t2Prev across d-b; e1 and e2 are the
    // shared edge's index in t1 and in t2.
    struct SwapQuadrilateral {
        std::uint32_t a, b, c, d;
        std::uint32_t t1Next, t1Prev, t2Next, t2Prev;
        std::uint32_t e1, e2;
    };
    // kNotNeighbors (everything kNoIndex) or kInconsistentTopology (d, t2Next, t2Prev, e2 unset)
    // when t1 and t2 do not name each other.
    VelkSurfaceStatus::Status readSwapQuadrilateral(std::uint32_t t1, std::uint32_t t2, SwapQuadrilateral& q)
    {
        const VelkSurfaceTinTriangle& r1 = *triangleRecord(t1);
        const std::uint32_t e = r1.findEdgeFacingNeighbor(t2);
        if (e >= 3) {
            q = {kNoIndex, kNoIndex, kNoIndex, kNoIndex, kNoIndex, kNoIndex, kNoIndex, kNoIndex, kNoIndex, kNoIndex};
            return VelkSurfaceStatus::kNotNeighbors;
        }
        readFirstHalf(r1, e, q);
        const VelkSurfaceTinTriangle& r2 = *triangleRecord(t2);
        const std::uint32_t f = r2.findEdgeFacingNeighbor(t1);
        if (f >= 3) return VelkSurfaceStatus::kInconsistentTopology;
        readSecondHalf(r2, f, q);
        return VelkSurfaceStatus::kOk;
    }
    // The parts of the quadrilateral that t1 (shared edge e) and t2 (shared edge f) give.
    static void readFirstHalf(const VelkSurfaceTinTriangle& r1, std::uint32_t e, SwapQuadrilateral& q)
    {
        q.e1 = e;
        q.a = r1.m_points[e];
        q.b = r1.m_points[(e + 1) % 3];
        q.c = r1.m_points[(e + 2) % 3];
        q.t1Next = r1.m_neighbors[(e + 1) % 3];
        q.t1Prev = r1.m_neighbors[(e + 2) % 3];
    }
    static void readSecondHalf(const VelkSurfaceTinTriangle& r2, std::uint32_t f, SwapQuadrilateral& q)
    {
        q.e2 = f;
        q.d = r2.m_points[(f + 2) % 3];
        q.t2Next = r2.m_neighbors[(f + 1) % 3];
        q.t2Prev = r2.m_neighbors[(f + 2) % 3];
    }
    // Where a turn around point starts: a range point's fan at its border edge, another point at
    // the triangle it is found in; kNoIndex when there is none.
    std::uint32_t startOfTurnAtPoint(std::uint32_t point, Turn turn);
    std::uint32_t firstTriangleAtPoint(std::uint32_t point);
    void growEffectedBoxBy(std::uint32_t tri);
    void prefetchVerticesOf(std::uint32_t tri);
    bool swapKeepsTrianglesCounterClockwise(const SwapQuadrilateral& q);
    void swapQuadrilateral(std::uint32_t t1, std::uint32_t t2, const SwapQuadrilateral& q);
    std::uint32_t startTriangleOfWalk(std::uint32_t hint, double x, double y, double cross[3], bool& known);
    // The location walk from start, whose cross products against (x, y) are given.
    VelkSurfaceStatus::Status walkFrom(std::uint32_t start, const double startCross[3], double x, double y,
                                       std::uint32_t* tri, Position* vertex, Edge* edge, double* snapX, double* snapY,
                                       std::uint64_t* stepsTaken, bool* clearOfEdges);
    std::uint32_t rangeFanStart(std::uint32_t point, Turn turn);
    // clearOfEdges (optional) is set when edge was given and neither a vertex nor an edge test hit.
    void classifyPosition(std::uint32_t tri, double x, double y, const double cross[3], bool nearestVertex,
                          Position* vertex, Edge* edge, bool* clearOfEdges = nullptr);
    void snapToLocation(std::uint32_t tri, double x, double y, Position* vertex, Edge* edge, double* snapX,
                        double* snapY);

    // Floods the hidden exterior from the first range point; onLoop gets each border edge that
    // starts an untraced loop. False when onLoop stopped it.
    bool floodExterior(VelkBitArray& traced, bool progress, bool (*onLoop)(std::uint32_t, Edge, void*), void* loopData);
    bool traceBorderLoop(std::uint32_t tri, std::uint32_t edge, VelkBitArray& traced, KoArray<KoGePoint3d>* polyline,
                         BorderEdgeCallback callback, void* user);
    void releaseStorage();
    void copyFrom(const VelkSurfaceTinImp& other);
    void copyStateFrom(const VelkSurfaceTinImp& other);
    void copySettingsFrom(const VelkSurfaceTinImp& other);
    bool prepareCopyPolygon(const KoArray<KoGePoint3d>& polygon, bool useConvexHull, KoArray<KoGePoint3d>& prepared,
                            bool& small);
    struct SettingsOnly {};
    VelkSurfaceTinImp(const VelkSurfaceTinImp& other, SettingsOnly);

    std::uint32_t m_renumberingVersion = 0;
    std::unique_ptr<VelkSurfaceTinFile> m_records;
    std::uint32_t m_rangePoints[4] = {kNoIndex, kNoIndex, kNoIndex, kNoIndex};
    std::uint32_t m_freedTriangleHead = kNoIndex;
    std::uint32_t m_removedPointHead = kNoIndex;
    // Only a start for the next walk: concurrent queries may overwrite each other's, so it is relaxed.
    std::atomic<std::uint32_t> m_lastFoundTriangle{kNoIndex};
    std::uint32_t m_removedPointCount = 0;
    std::uint32_t m_freedTriangleCount = 0;
    std::uint32_t m_generalOptions = VelkSurfaceTin::kDefaultGeneralOptions;
    double m_maximumSideLength = 0.0;
    double m_excludeLessThan = 0.0;
    double m_excludeGreaterThan = 0.0;
    double m_maxAdjacentLinesAngle = 1.5707963267948966;
    double m_rangeMargin = 100.0;
    bool m_progressInLoading = true;
    VelkBitArray m_deletedTriangles;
    VelkBitArray m_rangeTriangles;
    VelkSurfaceTin::VelkSurfaceTinTriangulateCallbacks m_triangulateCallbacks;
    std::vector<KoArray<KoGePoint3d>> m_retainedBorders;
    VelkIndexSet m_editedPoints;
    VelkIndexSet m_editedTriangles;
    VelkIndexSet m_savedEditedPoints;
    VelkIndexSet m_savedEditedTriangles;
    std::unique_ptr<VelkSurfaceTinTriangleServices> m_triangleServices;
    // Insertion, loading and quadtree state.
    VelkSurfaceStatus::Status addPointBatch(double minX, double maxX, double minY, double maxY,
                                            const KoArray<KoGePoint3d>& batch, bool progressSetting,
                                            VelkSurfacePoint::VelkSurfacePointType type, bool makeVisible,
                                            bool legalize, bool hideRangeTriangles, std::uint32_t* firstIndex,
                                            std::vector<std::uint32_t>* newIndices);
    // False, reported through the build callbacks when report is set, for a point that loading
    // skips: no finite position, no elevation, or an elevation outside the exclusion limits.
    bool acceptsLoadedPoint(double x, double y, double z, bool report);
    VelkSurfaceStatus::Status storePoint(const KoGePoint3d& point, VelkTinPointQuadTree* tree,
                                         VelkSurfacePoint::VelkSurfacePointType type, bool* rangeGrew,
                                         std::uint32_t* firstIndex, std::vector<std::uint32_t>* sink);
    void applyVisibilityAroundPoint(std::uint32_t point, bool makeVisible, bool deleted);
    void swapWhileNotDelaunay(std::uint32_t tri, std::uint32_t point);
    struct LowerLeftTreeRelease {
        VelkBlockPool* pool; // value-initialised (null) by the owning pointer
        void operator()(VelkTinPointQuadTree* root) const;
    };
    std::unique_ptr<VelkTinPointQuadTree, LowerLeftTreeRelease> m_lowerLeftTree;
    // Breakline edges whose insertion is under way (a recursive insertion through a vertex); never
    // copied, empty between top-level calls.
    std::set<std::pair<std::uint32_t, std::uint32_t>> m_edgesUnderInsertion;

    // Last: walks without a hint read it once, while insertion reads the fields above all the time.
    VelkTinStartIndexCache m_startIndex;
    VelkOwnedMutex m_lowerLeftTreeMutex;
};
