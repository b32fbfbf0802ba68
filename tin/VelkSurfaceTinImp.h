#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "VelkSurfacePoint.h"
#include "VelkSurfaceStatus.h"
#include "VelkSurfaceTin.h"
#include "VelkSurfaceTinRecords.h"
#include "foundation/VelkBitArray.h"
#include "platform/geometry/KoGePoint3d.h"
#include "tin/VelkSurfaceTinFile.h"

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

    // Validation: true when the topology is sound; counts may be null. An invalid TIN prints its
    // report to the debugger.
    bool validate(VelkTinValidationCounts* counts);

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
};
