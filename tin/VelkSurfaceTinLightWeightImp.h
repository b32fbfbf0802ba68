#pragma once

#include <cstdint>
#include <deque>

#include "foundation/KoArray.h"
#include "platform/geometry/KoGePoint3d.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkTinEdgeRecord.h"

// A TIN implementation used only as scratch storage inside the engine, never through a surface
// handle: natural-neighbour elevation triangulates each neighbour set in it. The process-wide one is
// VelkSurfaceModule::scratchTin.
class VelkSurfaceTinLightWeightImp : private VelkSurfaceTinImp {
public:
    VelkSurfaceTinLightWeightImp();
    ~VelkSurfaceTinLightWeightImp() override;
    VelkSurfaceTinLightWeightImp(const VelkSurfaceTinLightWeightImp&) = delete;
    VelkSurfaceTinLightWeightImp& operator=(const VelkSurfaceTinLightWeightImp&) = delete;

    VelkSurfaceTinImp& tin() { return *this; }

    void emptyAll(bool resetRangePoints, bool removeDataClip) override;
    using VelkSurfaceTinImp::getPoints;
    void getPoints(std::uint32_t tri, KoGePoint3d points[3]) override;
    KoGePoint3d getPoint3d(std::uint32_t point) override;
    std::uint32_t getNumberOfPoints(std::uint32_t typeMask, std::uint32_t* total, std::uint32_t* active,
                                    std::uint32_t* removed) override;

    // The Delaunay triangulation of the points, swept in x, with range points and the hidden exterior,
    // built into this empty TIN; points within the equal-point tolerance of the one before (in x, y
    // order) are kept once. kInsufficientData (fewer than three points), kNoTriangles (all collinear),
    // kCannotAddRecord, kBoundaryNotSimple or kFailed; kOk.
    VelkSurfaceStatus::Status triangulatePolygonFace(KoArray<KoGePoint3d>& points);

private:
    using HalfEdge = VelkSurfaceTin::VelkSurfaceTinEdge;
    struct Extent;
    std::uint32_t storeSortedPoints(const KoArray<KoGePoint3d>& points, std::uint32_t& first);
    VelkSurfaceStatus::Status buildFirstFan(std::uint32_t first, std::uint32_t count, std::uint32_t& next,
                                            Extent& extent);
    VelkSurfaceStatus::Status sweepPoint(std::uint32_t u, HalfEdge& front, Extent& extent);
    bool collectVisibleHull(std::uint32_t u, const HalfEdge& front, std::deque<HalfEdge>& chain);
    HalfEdge hullEdgeEndingAt(std::uint32_t point, std::uint32_t tri);
    HalfEdge hullEdgeStartingAt(std::uint32_t point, std::uint32_t tri);
    void legalizeNewPoint(std::uint32_t u);
    void widen(Extent& extent, std::uint32_t point);
    VelkSurfaceStatus::Status buildExterior(const Extent& extent);
    bool collectHullChain(std::uint32_t from, std::uint32_t to, std::deque<VelkTinEdgeRecord>& chain);
};
