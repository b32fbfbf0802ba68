#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "VelkSurface.h"
#include "VelkSurfacePoint.h"
#include "VelkSurfaceStatus.h"
#include "VelkSurfaceTin.h"
#include "VelkSurfaceTinRecords.h"
#include "foundation/VelkBitArray.h"
#include "platform/geometry/KoGePoint3d.h"
#include "tin/VelkSurfaceTinFile.h"

class VelkBlockPool;
class VelkPointReader;
class VelkTinEdgeTable;
class VelkTinPointQuadTree;
class VelkSurfaceTinTriangleLoc;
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

// The whole state of one TIN surface: the record store, the four range points, the lists of
// removed records, the option word and limits, and the bit vectors that mirror triangle
// properties. Every TIN algorithm reaches records through the accessors below.
class VelkSurfaceTinImp {
public:
    using Position = VelkSurfaceTin::VelkSurfaceTinTrianglePoint;
    using Edge = VelkSurfaceTin::VelkSurfaceTinTriangleEdge;
    using Turn = VelkSurfaceTin::ClockwiseType;
    using TriangleCallback = bool (*)(std::uint32_t triangle, void* user);
    using PointCallback = bool (*)(std::uint32_t point, void* user);

    explicit VelkSurfaceTinImp(bool createRangePoints = false);
    virtual ~VelkSurfaceTinImp() = default;
    VelkSurfaceTinImp(const VelkSurfaceTinImp&) = delete;
    VelkSurfaceTinImp& operator=(const VelkSurfaceTinImp&) = delete;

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
    KoGePoint3d getPoint3d(std::uint32_t point);
    void setCoordinates(std::uint32_t point, double x, double y, double z);
    std::uint32_t getPointType(std::uint32_t point);

    // Point flags. A point is pushed on the removed-point list once, when it first becomes
    // deleted or duplicate; its owner field then holds the list link.
    void setPointDeletedFlag(std::uint32_t point, bool value);
    bool getPointDeletedFlag(std::uint32_t point) { return pointRecord(point)->getDeletedFlag(); }
    void setDuplicateFlag(std::uint32_t point);
    // The point's owner triangle, or kNoIndex when the point is not in the network (a removed
    // point's owner field is a list link, never a triangle).
    std::uint32_t ownerTriangle(std::uint32_t point);

    // Triangle vertices and flags.
    void setPoints(std::uint32_t tri, std::uint32_t a, std::uint32_t b, std::uint32_t c);
    void getPoints(std::uint32_t tri, std::uint32_t* a, std::uint32_t* b, std::uint32_t* c);
    void getPoints(std::uint32_t tri, KoGePoint3d points[3]);
    bool getDeletedFlag(std::uint32_t tri) const { return tri < m_deletedTriangles.size() && m_deletedTriangles[tri]; }
    void setDeletedFlag(std::uint32_t tri, bool value);
    bool getEdgeLockedFlag(std::uint32_t tri, std::uint32_t edge);
    void setEdgeLockedFlag(std::uint32_t tri, std::uint32_t edge, bool value);
    void setEdgeLockedFlagBothSides(std::uint32_t tri, std::uint32_t edge, bool value);
    bool isInNetwork(std::uint32_t tri);

    // Neighbour links; each triangle written as a neighbour joins the network.
    void setNeighbor(std::uint32_t tri, std::uint32_t edge, std::uint32_t nb);
    void setNeighbors(std::uint32_t tri, std::uint32_t edge, std::uint32_t nb, std::uint32_t nbEdge);
    void setAllNeighbors(std::uint32_t tri, std::uint32_t n0, std::uint32_t n1, std::uint32_t n2);
    void replaceNeighbor(std::uint32_t tri, std::uint32_t oldNb, std::uint32_t newNb);
    std::uint32_t getNeighborTriangleFromEdge(std::uint32_t tri, std::uint32_t edge);
    Edge findEdgeFacingNeighbor(std::uint32_t tri, std::uint32_t nb);
    Position findPointIndexFromPoint(std::uint32_t tri, std::uint32_t point);
    std::uint32_t findOppositePointFromNeighbor(std::uint32_t tri, std::uint32_t nb);
    // kNotNeighbors or kInconsistentTopology when t1 and t2 do not name each other.
    VelkSurfaceStatus::Status getSwapQuadrilateral(std::uint32_t t1, std::uint32_t t2, std::uint32_t* a,
                                                   std::uint32_t* d, std::uint32_t* b, std::uint32_t* c,
                                                   std::uint32_t* t2Next, std::uint32_t* t2Prev, std::uint32_t* t1Next,
                                                   std::uint32_t* t1Prev);

    // Range points: lower-left, lower-right, upper-right, upper-left.
    void resetRangePoints();
    void updateRange(double x, double y, double z, bool* grew);
    void getRangePoints(std::uint32_t* ll, std::uint32_t* lr, std::uint32_t* ur, std::uint32_t* ul) const;
    void setRangePoints(std::uint32_t ll, std::uint32_t lr, std::uint32_t ur, std::uint32_t ul, bool rebuild);
    bool triangleHasRangePoint(std::uint32_t tri) const { return m_rangeTriangles[tri]; }
    void getRange(KoGePoint3d* min, KoGePoint3d* max);
    bool isRangePoint(std::uint32_t point) const;

    // Bit-vector upkeep used by the record store when it appends triangles.
    void setDeletedBit(std::uint32_t tri, bool value) { m_deletedTriangles.set(tri, value); }
    void updateRangeTriangleBit(std::uint32_t tri, const VelkSurfaceTinTriangle& record);

    // Delaunay swap. True when the edge of tri facing nb was swapped; point is tri's vertex
    // opposite that edge.
    bool swapEdgeIfNotDelaunay(std::uint32_t tri, std::uint32_t point, std::uint32_t nb);
    bool canSwapSharedEdge(std::uint32_t t1, std::uint32_t t2);
    // t1 = (a, b, c) and t2 = (b, a, d) become (c, a, d) and (c, d, b): c stays at position 0.
    void swapSharedEdge(std::uint32_t t1, std::uint32_t t2);
    bool pointInSwapQuadrilateral(std::uint32_t tri, double x, double y, std::uint32_t edge);

    // Point in the closed triangle, then its vertex or edge within the tolerances.
    bool testPointInTriangle(std::uint32_t tri, double x, double y, Position* vertex, Edge* edge, double cross[3]);
    void classifyPositionFromCrossProducts(std::uint32_t tri, double x, double y, const double cross[3],
                                           Position* vertex, Edge* edge);
    // The point of the triangle's boundary nearest to (x, y); false for a zero-length edge.
    bool findClosestBorderPoint(std::uint32_t tri, double x, double y, std::uint32_t* vertex, std::uint32_t* edge,
                                double* px, double* py, double* distance);

    // The location walk: kOk, kNoTriangles, kOutsideSurface or kFailed.
    VelkSurfaceStatus::Status findTriangleAtXY(double x, double y, std::uint32_t* tri, Position* vertex, Edge* edge,
                                               std::uint32_t hint = kNoIndex, double* snapX = nullptr,
                                               double* snapY = nullptr);
    VelkSurfaceStatus::Status findPointAtXY(double x, double y, std::uint32_t* point);
    std::uint32_t lastFoundTriangle() const { return m_lastFoundTriangle; }

    // Navigation around vertices.
    std::uint32_t nextTriangleAtPoint(std::uint32_t point, std::uint32_t tri, Turn turn);
    VelkSurfaceStatus::Status findTriangleAtPoint(std::uint32_t point, std::uint32_t* tri, Position* vertex, Edge* edge,
                                                  std::uint32_t hint = kNoIndex);
    bool findConnectingEdge(std::uint32_t p1, std::uint32_t p2, std::uint32_t* tri, Edge* edge);
    std::uint32_t findNextBoundaryEdge(std::uint32_t point, std::uint32_t& tri, Edge& edge, std::uint32_t& nextPoint);
    VelkSurfaceStatus::Status findTrianglesAtPoint(std::uint32_t point, std::vector<std::uint32_t>& out);
    bool enumTrianglesAtPoint(std::uint32_t point, TriangleCallback callback, void* user, Turn turn);
    bool enumPointsAtPoint(std::uint32_t point, PointCallback callback, void* user, Turn turn);
    std::uint32_t getNumberOfPoints(std::uint32_t typeMask, std::uint32_t* total, std::uint32_t* active,
                                    std::uint32_t* removed);
    // Triangle records minus freed ones.
    std::uint32_t getNumberOfTriangles() const;
    std::uint32_t freedTriangleCount() const { return m_freedTriangleCount; }
    std::uint32_t removedPointCount() const { return m_removedPointCount; }
    std::uint32_t removedPointHead() const { return m_removedPointHead; }

    std::uint32_t generalOptions() const { return m_generalOptions; }
    void setGeneralOptions(std::uint32_t options) { m_generalOptions = options; }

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
    // False stops the traversal (only on interrupt); context is a VelkTinQuadTreeInsertContext.
    static bool triangulateQuadTreePointCallback(std::uint32_t point, std::uint32_t hint, void* context);

    // Half-edge table support: the start and end points of edge k of a triangle.
    void endPointsOfEdge(std::uint32_t tri, std::uint32_t edge, std::uint32_t& start, std::uint32_t& end);
    // Links (t1, e1) and (t2, e2) to each other; either may be kNoIndex.
    void setNeighborPair(std::uint32_t t1, std::uint32_t e1, std::uint32_t t2, std::uint32_t e2);
    // The half-edge opposite (tri, edge), or kNoIndex and 3 at an open edge.
    VelkSurfaceTin::VelkSurfaceTinEdge getOppositeHalfEdge(std::uint32_t tri, std::uint32_t edge);
    // The triangle in which q follows p (the half-edge p -> q).
    bool findConnectingEdgeOppositePoint(std::uint32_t p, std::uint32_t q, std::uint32_t* tri, Edge* edge);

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
    const VelkSurfaceTin::VelkSurfaceTinTriangulateCallbacks& triangulateCallbacks() const
    {
        return m_triangulateCallbacks;
    }
    void setTriangulateCallbacks(const VelkSurfaceTin::VelkSurfaceTinTriangulateCallbacks& callbacks)
    {
        m_triangulateCallbacks = callbacks;
    }
    double getMaximumTriangleSideLength() const { return m_maximumSideLength; }
    void setMaximumTriangleSideLength(double length) { m_maximumSideLength = length; }
    double getMaxAdjacentTinLinesAngle() const { return m_maxAdjacentLinesAngle; }
    void setMaxAdjacentTinLinesAngle(double angleRad) { m_maxAdjacentLinesAngle = angleRad; }

    // Polygon filling and hole refill. A loop holds the hole to the right of every record.
    std::vector<std::uint32_t> edgeLoopToPointLoop(const std::deque<VelkTinEdgeRecord>& loop);
    bool earClipPolygon(const std::vector<std::uint32_t>& points, std::vector<std::uint32_t>& ears);
    bool buildTrianglesFromEars(std::deque<VelkTinEdgeRecord>& loop, const std::vector<std::uint32_t>& ears,
                                std::uint32_t* nextTriangle, VelkTinEdgeTable* table, bool hideAll, bool legalise,
                                std::vector<std::uint32_t>* created);
    // 0 done, 1 ear clipping failed, 2 building failed.
    int fillPolygonByEarClipping(std::deque<VelkTinEdgeRecord>& loop, std::uint32_t* nextTriangle,
                                 VelkTinEdgeTable* table, bool hideAll, bool legalise,
                                 std::vector<std::uint32_t>* created = nullptr);
    // Needs breaklines and boundaries in a scratch TIN; until then false / 1.
    bool triangulateLoopInScratchTin(const std::vector<std::uint32_t>& points, std::vector<std::uint32_t>& triples);
    int fillPolygonByScratchTin(std::deque<VelkTinEdgeRecord>& loop, std::uint32_t* nextTriangle,
                                VelkTinEdgeTable* table, bool hideAll);
    void legalizeInsideLoop(const std::vector<std::uint32_t>& points, VelkTinEdgeTable* table);

    // Hull and exterior upkeep; extremes are left, bottom, right, top, left.
    void updateExtremePoint(std::uint32_t extremes[5], int which, std::uint32_t point);
    void updateExtremePoints(std::uint32_t extremes[5], std::uint32_t point);
    // False when a corner could not be closed.
    bool recomputeExteriorTriangles(bool updateAll, bool hideAll, bool skipCheck);

    // Point quadtree: the TIN's own tree answers the lower-left point; it is dropped whenever
    // the points change and rebuilt on next use.
    void buildPointQuadTree();
    void dropPointQuadTree();
    std::uint32_t getLowerLeftPoint();

    // Point loading.
    VelkSurfaceStatus::Status addPointList(VelkPointReader* reader, VelkSurfacePoint::VelkSurfacePointType type,
                                           bool makeVisible, bool legalize, std::uint32_t* firstIndex,
                                           std::vector<std::uint32_t>* newIndices, bool hideRangeTriangles);
    VelkSurfaceStatus::Status addPointArray(const KoArray<KoGePoint3d>& points,
                                            VelkSurfacePoint::VelkSurfacePointType type, std::uint32_t* firstIndex,
                                            std::vector<std::uint32_t>* newIndices);
    // index: the stored point, the vertex it merged into, or kNoIndex when it was skipped.
    VelkSurfaceStatus::Status insertPoint(double x, double y, double z, VelkSurfacePoint::VelkSurfacePointType type,
                                          std::uint32_t* index, bool makeVisible, bool legalize,
                                          bool hideRangeTriangles);
    // kCannotAddRecord when no point record can be added.
    VelkSurfaceStatus::Status insertPointAtCrossing(const VelkSurfaceTinTriangleLoc& location,
                                                    VelkSurfacePoint::VelkSurfacePointType type,
                                                    std::uint32_t* point, bool makeVisible, bool legalize);
    static bool insertBatchPointCallback(std::uint32_t point, VelkTinBatchInsertContext* context,
                                         VelkSurfaceTinImp* tin);
    double getExcludePointsWithElevationsLessThan() const { return m_excludeLessThan; }
    void setExcludePointsWithElevationsLessThan(double z) { m_excludeLessThan = z; }
    double getExcludePointsWithElevationsGreaterThan() const { return m_excludeGreaterThan; }
    void setExcludePointsWithElevationsGreaterThan(double z) { m_excludeGreaterThan = z; }
    bool getIncProgressTaskStatusInAddPointArray() const { return m_progressInLoading; }
    void setIncProgressTaskStatusInAddPointArray(bool on) { m_progressInLoading = on; }
    // Surface settings the loading reads; they move to the surface base class once the TIN derives from it.
    const VelkSurface::VelkSurfaceBuildCallbacks& buildCallbacks() const { return m_buildCallbacks; }
    void setBuildCallbacks(const VelkSurface::VelkSurfaceBuildCallbacks& callbacks) { m_buildCallbacks = callbacks; }
    bool testPointElevationInRange() const { return m_testElevationInRange; }
    void setTestPointElevationInRange(bool on) { m_testElevationInRange = on; }

    // Plane elevation and triangle counts.
    double findElevationAtXYInTriangle(double x, double y, std::uint32_t tri);
    double findElevationAtXYOnPlane(double x, double y, std::uint32_t tri, const KoGePoint3d& p1,
                                    const KoGePoint3d& p2, const KoGePoint3d& p3);
    // Returns the record count; in use = total - freed.
    std::uint32_t getNumberOfTriangles(std::uint32_t* total, std::uint32_t* inUse, std::uint32_t* freed) const;

private:
    std::uint32_t pushRemovedPoint(std::uint32_t point);
    std::uint32_t startTriangleOfWalk(std::uint32_t hint);
    std::uint32_t rangeFanStart(std::uint32_t point, Turn turn);
    void classifyPosition(std::uint32_t tri, double x, double y, const double cross[3], bool nearestVertex,
                          Position* vertex, Edge* edge);
    void snapToLocation(std::uint32_t tri, double x, double y, Position* vertex, Edge* edge, double* snapX,
                        double* snapY);

    std::uint32_t m_renumberingVersion = 0;
    std::unique_ptr<VelkSurfaceTinFile> m_records;
    std::uint32_t m_rangePoints[4] = {kNoIndex, kNoIndex, kNoIndex, kNoIndex};
    std::uint32_t m_freedTriangleHead = kNoIndex;
    std::uint32_t m_removedPointHead = kNoIndex;
    std::uint32_t m_lastFoundTriangle = kNoIndex;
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
    // Insertion, loading and quadtree state.
    VelkSurfaceStatus::Status addPointBatch(double minX, double maxX, double minY, double maxY,
                                            const KoArray<KoGePoint3d>& batch, bool progressSetting,
                                            VelkSurfacePoint::VelkSurfacePointType type, bool makeVisible,
                                            bool legalize, bool hideRangeTriangles, std::uint32_t* firstIndex,
                                            std::vector<std::uint32_t>* newIndices);
    VelkSurfaceStatus::Status storePoint(const KoGePoint3d& point, VelkTinPointQuadTree* tree,
                                         VelkSurfacePoint::VelkSurfacePointType type, bool* rangeGrew,
                                         std::uint32_t* firstIndex, std::vector<std::uint32_t>* sink);
    void applyVisibilityAroundPoint(std::uint32_t point, bool makeVisible, bool deleted);
    void swapWhileNotDelaunay(std::uint32_t tri, std::uint32_t point);
    VelkSurface::VelkSurfaceBuildCallbacks m_buildCallbacks;
    bool m_testElevationInRange = false;
    VelkSurfaceTin::VelkSurfaceTinTriangulateCallbacks m_triangulateCallbacks;
    struct LowerLeftTreeRelease {
        VelkBlockPool* pool; // value-initialised (null) by the owning pointer
        void operator()(VelkTinPointQuadTree* root) const;
    };
    std::unique_ptr<VelkTinPointQuadTree, LowerLeftTreeRelease> m_lowerLeftTree;
};
