#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "VelkSurfaceStatus.h"
#include "VelkSurfaceTin.h"
#include "platform/geometry/KoGePoint3d.h"
#include "tin/VelkSurfaceTinTriangleLoc.h"
#include "tin/VelkTinRefineQueue.h"

class VelkPointInPolygonCheck;
class VelkSurfaceTinImp;

// One refinement of a TIN in place: set-up (region polygons and corner shells go in, the edges
// beside hidden ground are locked, the bad triangles queued), then the loop that inserts the point
// each bad triangle asks for or splits the locked edge in its way, then the locks of set-up undone.
// A triangle is bad when its circumradius exceeds the bound times its shortest edge (or, when asked,
// the largest circumradius allowed).
class VelkTinRefiner {
public:
    // tin is not owned; a copy of it as it is now gives the elevations of modes 2 and 3.
    VelkTinRefiner(VelkSurfaceTinImp* tin, const VelkSurfaceTin::RefineOption& option);
    ~VelkTinRefiner();
    VelkTinRefiner(const VelkTinRefiner&) = delete;
    VelkTinRefiner& operator=(const VelkTinRefiner&) = delete;

    // Set-up, loop and finalisation: kOk; the status of a failed set-up (its locks undone); the
    // status of a failed walk, edge search or removal in the loop; else the finalisation's.
    VelkSurfaceStatus::Status refine();
    // kOk; kFailed for an enumeration that stopped or an edge not found; or the status of a failed
    // polygon or shell-point insertion. The points inserted before a failure stay.
    VelkSurfaceStatus::Status setUp();
    // Queues the triangle when it is bad; false only for a hidden triangle.
    bool evaluateTriangle(std::uint32_t triangle, bool checkSplitFloor, bool nextPass);
    // The centroid lies in no exclude polygon and, when there are include polygons, in one of them.
    bool isInRegion(std::uint32_t triangle);

    // z of a new point at (x, y) found at location, by the elevation mode; false when the unrefined
    // surface has none there.
    bool computeElevation(const VelkSurfaceTinTriangleLoc& location, double x, double y, double* z);
    // The point goes in at the location, legalised; the triangles around it are evaluated again.
    VelkSurfaceStatus::Status insertRefinePoint(const VelkSurfaceTinTriangleLoc& location, std::uint32_t* newIndex);
    // On an edge that is locked, open, or beside a range triangle.
    bool isBlockingCrossing(const VelkSurfaceTinTriangleLoc& location);
    // Deletes the refinement points within radius of point that see it: kOk, kFailed, or the status
    // of a failed walk or deletion.
    VelkSurfaceStatus::Status removeRefinePointsNear(std::uint32_t point, double radius);
    // Unlocks every piece of the edges set-up locked, last first: kOk, kFailed, or a walk's status.
    VelkSurfaceStatus::Status unlockSetUpEdges();

    double ratioBound() const { return m_ratioBound; }
    double splitFloor() const { return m_splitFloor; }
    const VelkSurfaceTin::RefineOption& option() const { return m_option; }
    const VelkTinRefineQueue& queue() const { return m_queue; }
    const std::vector<std::pair<std::uint32_t, std::uint32_t>>& setUpLocks() const { return m_setUpLocks; }
    bool isRefinePoint(std::uint32_t point) const { return point < m_refinePoints.size() && m_refinePoints[point]; }

    // Plain square root: this runs for every edge of every evaluation.
    static double planDistance(const KoGePoint3d& a, const KoGePoint3d& b);

private:
    // The edge a-b in the triangle where it runs a to b, else b to a; false when they are not joined.
    bool findEdgeEitherWay(std::uint32_t a, std::uint32_t b, std::uint32_t* tri,
                           VelkSurfaceTin::VelkSurfaceTinTriangleEdge* edge);
    VelkSurfaceStatus::Status insertRegionPolygons(const std::vector<KoArray<KoGePoint3d>>& polygons);
    bool polygonMeetsData(const KoArray<KoGePoint3d>& polygon);
    VelkSurfaceStatus::Status lockPointChain(const std::vector<std::uint32_t>& points);
    VelkSurfaceStatus::Status insertCornerShells();
    VelkSurfaceStatus::Status insertShellPoint(std::uint32_t from, std::uint32_t to, const KoGePoint3d& at,
                                               std::uint32_t* point);
    bool prepareTriangle(std::uint32_t triangle);
    void lowerSplitFloor(std::uint32_t triangle);
    void finishSplitFloor();
    void lockSetUpEdge(std::uint32_t triangle, std::uint32_t edge);

    VelkSurfaceStatus::Status refineCandidate(const VelkTinRefineCandidate& candidate);
    VelkSurfaceStatus::Status insertAtWalkEnd(VelkTinRefineCandidate candidate,
                                              VelkSurfaceTinTriangleLoc location);
    KoGePoint3d walkTarget(const VelkTinRefineCandidate& candidate);
    VelkSurfaceStatus::Status splitBlockingEdge(VelkSurfaceTinTriangleLoc location);
    VelkSurfaceStatus::Status insertSplitPoint(VelkSurfaceTinTriangleLoc location, const KoGePoint3d& at,
                                               double radius, std::uint32_t* point);
    VelkSurfaceStatus::Status removeRefinePoint(std::uint32_t point);
    VelkSurfaceStatus::Status unlockChain(std::uint32_t from, std::uint32_t to);
    void reevaluate(std::uint32_t triangle, bool nextPass);
    void setRefinePoint(std::uint32_t point, bool value);

    VelkSurfaceTinImp* m_tin;
    std::unique_ptr<VelkSurfaceTinImp> m_unrefined;
    VelkTinRefineQueue m_queue;
    VelkSurfaceTin::RefineOption m_option;
    bool m_hasRegion = false;
    std::vector<std::unique_ptr<VelkPointInPolygonCheck>> m_includeChecks;
    std::vector<std::unique_ptr<VelkPointInPolygonCheck>> m_excludeChecks;
    double m_splitFloor = std::numeric_limits<double>::max();
    std::vector<bool> m_refinePoints;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_setUpLocks;
    double m_ratioBound = 0.0;
    std::uint64_t m_splitPointCount = 0;
    // Buffers reused by every candidate, so that the loop does not allocate per point.
    std::vector<VelkSurfaceTinTriangleLoc> m_walkRecords;
    std::vector<std::uint32_t> m_around;
};
