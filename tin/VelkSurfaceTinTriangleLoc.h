#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "VelkSurfaceStatus.h"
#include "VelkSurfaceTin.h"
#include "foundation/VelkSurfaceTriangleLoc.h"

class KoGeVector2d;
class VelkBitArray;
class VelkSurfaceTinImp;
class VelkSurfaceTinTriangleServices;

// A position on a TIN with the triangle that holds it and whether it is one of the triangle's
// vertices, lies on one of its edges (edge k from vertex k to vertex k + 1) or inside it (both 3).
// It holds indices only, so it stays meaningful only while the TIN is not edited; nothing detects
// a stale one. Operations meant for another kind of location (an edge's ends asked of a vertex,
// say) and every operation of a location without a triangle record answer false or empty.
class VelkSurfaceTinTriangleLoc : public VelkSurfaceTriangleLoc {
public:
    using Edge = VelkSurfaceTin::VelkSurfaceTinTriangleEdge;
    using Position = VelkSurfaceTin::VelkSurfaceTinTrianglePoint;

    VelkSurfaceTinTriangleLoc() = default;
    VelkSurfaceTinTriangleLoc(double x, double y, double z, std::uint32_t triangle, Edge edge, Position vertex,
                              VelkSurfaceTinImp* imp)
        : m_x(x), m_y(y), m_z(z), m_triangle(triangle), m_edge(edge), m_vertex(vertex), m_imp(imp)
    {
    }
    // Locates (x, y) for a walk along `direction` (a plan vector; only its sense counts). A hint point lying exactly at
    // (x, y) gives its owner triangle without a location walk. A start location on an edge whose
    // ends both lie strictly left of the direction counts as inside its triangle, which the walk
    // then leaves forwards. A valid start is appended to records (and a clear bit to flags when
    // given). Without imp, or when (x, y) cannot be located, the location is invalid. clearOfEdges
    // (optional) is set as the location walk sets it, and left false by the other ways of locating.
    VelkSurfaceTinTriangleLoc(VelkSurfaceTinImp* imp, const std::uint32_t* hintPoint, double x, double y,
                              const KoGeVector2d* direction, std::vector<VelkSurfaceTinTriangleLoc>* records,
                              VelkBitArray* flags, bool useLocatedPosition, bool isStart,
                              VelkSurfaceTinTriangleServices* services, bool* clearOfEdges = nullptr);
    VelkSurfaceTinTriangleLoc(const VelkSurfaceTinTriangleLoc&) = default;
    VelkSurfaceTinTriangleLoc& operator=(const VelkSurfaceTinTriangleLoc&) = default;
    ~VelkSurfaceTinTriangleLoc() override = default;

    // Re-expresses the same position in another triangle of the vertex's star or beside the edge;
    // false when that triangle does not hold it (always for a position inside a triangle).
    bool moveToTriangle(std::uint32_t newTriangle);
    // The same vertex (compared by its code in the other's triangle, not by coordinates), the same
    // edge in either triangle, or the same triangle interior, within m_pointLiesOnPoint.
    bool isSameLocation(const VelkSurfaceTinTriangleLoc& other) const;
    // The point of the vertex the location is at, kNoIndex when none.
    std::uint32_t getPointIndex() const;

    std::unique_ptr<VelkSurfaceTriangleLoc> clone() const override;
    bool isEqual(const VelkSurfaceTriangleLoc& other) const override;
    bool isValid() const override { return m_triangle != kNoIndex; }
    bool isSameLocation(const VelkSurfaceTriangleLoc& other) const override;
    double getX() const override { return m_x; }
    double getY() const override { return m_y; }
    double getZ() const override { return m_z; }
    bool getTrianglePoints(KoGePoint3d* p0, KoGePoint3d* p1, KoGePoint3d* p2) const override;
    bool isTriangleVisible() const override;
    bool isAtPoint() const override { return m_vertex < 3; }
    bool isOnEdge() const override { return m_edge < 3; }
    bool isInsideTriangle() const override { return m_vertex >= 3 && m_edge >= 3; }
    bool getPointProcessedFlag() const override;
    void setPointProcessedFlag(bool on) override;
    bool getEdgePoints(KoGePoint3d* start, KoGePoint3d* end) const override;
    std::unique_ptr<VelkSurfaceTriangleLoc> getEdgeStartLoc() const override;
    std::unique_ptr<VelkSurfaceTriangleLoc> getEdgeEndLoc() const override;
    std::unique_ptr<VelkSurfaceTriangleLoc> getNeighborLoc(bool evenIfHidden) const override;
    std::unique_ptr<VelkSurfaceTriangleLoc> getNextLocAroundPoint() const override;
    std::unique_ptr<VelkSurfaceTriangleLoc> getEdgeMidpointLoc() const override;
    // The direction is taken as given (not normalised): the 1e-6 bounds apply to its length as is.
    std::unique_ptr<VelkSurfaceTriangleLoc> getNextLocAlongDirection(double dx, double dy) const override;

    double m_x = 0.0, m_y = 0.0, m_z = 0.0;
    std::uint32_t m_triangle = kNoIndex;
    Edge m_edge = VelkSurfaceTin::kNoTriangleEdge;
    Position m_vertex = VelkSurfaceTin::kNoTrianglePoint;
    VelkSurfaceTinImp* m_imp = nullptr;

private:
    // A TIN and a triangle record behind the index: every record read below checks this first.
    bool hasRecord() const;
    std::unique_ptr<VelkSurfaceTinTriangleLoc> vertexLoc(std::uint32_t triangle, std::uint32_t position) const;
    void locate(const std::uint32_t* hintPoint, const KoGeVector2d* direction, bool useLocatedPosition, bool isStart,
                VelkSurfaceTinTriangleServices* services, bool* clearOfEdges);
    bool startEdgeFacesAway(const KoGeVector2d& direction) const;
};
