#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "VelkSurfaceExport.h"
#include "VelkSurfaceStatus.h"
#include "VelkSurfaceTin.h"
#include "platform/geometry/KoGePoint2d.h"
#include "platform/geometry/KoGePoint3d.h"

// The 32-byte TIN point record, written to streams and files as it lies in memory.
//   flags: bit 0 deleted, bit 1 processed, bit 2 first point of a feature line, bit 3 last point of
//   one, bit 4 the feature line closes, bit 5 duplicate, bits 6-8 the point-type code 0-4.
//   owner: a triangle that has the point as a vertex, kNoIndex when the point is not in the network;
//   in a removed point it links to the next removed point instead.
class VELK_EXPORT VelkSurfaceTinPoint {
public:
    static constexpr std::uint32_t kDeleted = 0x1;
    static constexpr std::uint32_t kProcessed = 0x2;
    static constexpr std::uint32_t kFeatureStart = 0x4;
    static constexpr std::uint32_t kFeatureEnd = 0x8;
    static constexpr std::uint32_t kFeatureClosed = 0x10;
    static constexpr std::uint32_t kDuplicate = 0x20;
    static constexpr std::uint32_t kTypeShift = 6;
    static constexpr std::uint32_t kTypeMask = 0x1C0;
    // Deleted or duplicate: the point is on the removed-point list and not part of the surface.
    static constexpr std::uint32_t kRemovedMask = kDeleted | kDuplicate;

    // Type code 2 (an ordinary point), owner none.
    VelkSurfaceTinPoint() = default;
    VelkSurfaceTinPoint(double x, double y, double z) : m_x(x), m_y(y), m_z(z) {}

    void initializeIndices() { m_owner = 0xFFFFFFFFu; }
    void setCoordinates(double x, double y, double z)
    {
        m_x = x;
        m_y = y;
        m_z = z;
    }
    double getX() const { return m_x; }
    double getY() const { return m_y; }
    double getZ() const { return m_z; }
    operator KoGePoint3d() const { return {m_x, m_y, m_z}; }
    operator KoGePoint2d() const { return {m_x, m_y}; }

    // Within the tolerance of (x, y) in both x and y (a square); z is not compared, NaN never matches.
    bool samePoint(double x, double y, double tolerance) const;
    bool getDeletedFlag() const { return (m_flags & kDeleted) != 0; }
    bool getDuplicateFlag() const { return (m_flags & kDuplicate) != 0; }

    std::uint32_t m_flags = 2u << kTypeShift;
    std::uint32_t m_owner = 0xFFFFFFFFu;
    double m_x = 0.0;
    double m_y = 0.0;
    double m_z = 0.0;
};

static_assert(sizeof(VelkSurfaceTinPoint) == 32);
static_assert(std::is_trivially_copyable_v<VelkSurfaceTinPoint>);
static_assert(std::is_standard_layout_v<VelkSurfaceTinPoint>);
static_assert(offsetof(VelkSurfaceTinPoint, m_flags) == 0);
static_assert(offsetof(VelkSurfaceTinPoint, m_owner) == 4);
static_assert(offsetof(VelkSurfaceTinPoint, m_x) == 8);
static_assert(offsetof(VelkSurfaceTinPoint, m_y) == 16);
static_assert(offsetof(VelkSurfaceTinPoint, m_z) == 24);

// The 32-byte TIN triangle record, written to streams and files as it lies in memory.
//        v2          corners run counter-clockwise;
//   n1  /  \  n0     neighbour k lies across edge k, from vertex k to vertex k + 1 mod 3
//     v0----v1
//        n2
// flags: bit 0 deleted (hidden), bit 1 processed, bit 2 not in network, bits 3-5 edge 0-2 locked,
// bit 6 a second processed mark. data: index of the 64-byte data record, kNoIndex for none.
class VELK_EXPORT VelkSurfaceTinTriangle {
public:
    using Position = VelkSurfaceTin::VelkSurfaceTinTrianglePoint;
    using Edge = VelkSurfaceTin::VelkSurfaceTinTriangleEdge;

    static constexpr std::uint32_t kDeleted = 0x1;
    static constexpr std::uint32_t kProcessed = 0x2;
    static constexpr std::uint32_t kNotInNetwork = 0x4;
    static constexpr std::uint32_t kEdge0Locked = 0x8;
    static constexpr std::uint32_t kLockedMask = 0x38;
    static constexpr std::uint32_t kSecondProcessed = 0x40;

    // The null state: every index kNoIndex, flags "not in network".
    VelkSurfaceTinTriangle() = default;
    void setNullState() { *this = VelkSurfaceTinTriangle(); }
    void initializeIndices();
    void setNeighbors(std::uint32_t neighbor0, std::uint32_t neighbor1, std::uint32_t neighbor2);

    // The lookups below run on every step of the location walk and the swaps: kept inline.
    Position findPointIndexFromPoint(std::uint32_t point) const
    {
        for (std::uint32_t k = 0; k < 3; ++k)
            if (m_points[k] == point) return static_cast<Position>(k);
        return VelkSurfaceTin::kNoTrianglePoint;
    }
    std::uint32_t findPointFromPointIndex(std::uint32_t position) const;
    std::uint32_t getNeighborTriangleFromEdge(std::uint32_t edge) const
    {
        return edge < 3 ? m_neighbors[edge] : kNoIndex;
    }
    Edge findEdgeFacingNeighbor(std::uint32_t triangle) const
    {
        for (std::uint32_t k = 0; k < 3; ++k)
            if (m_neighbors[k] == triangle) return static_cast<Edge>(k);
        return VelkSurfaceTin::kNoTriangleEdge;
    }
    std::uint32_t findOppositePointFromNeighbor(std::uint32_t triangle) const
    {
        const Edge e = findEdgeFacingNeighbor(triangle);
        return e < 3 ? m_points[(e + 2) % 3] : kNoIndex;
    }
    Edge findOppositeEdgeIndex(std::uint32_t point) const;
    std::uint32_t findOppositeNeighborFromPoint(std::uint32_t point) const
    {
        const Position k = findPointIndexFromPoint(point);
        return k < 3 ? m_neighbors[(k + 1) % 3] : kNoIndex;
    }
    // The shared edge's end points in this triangle's order; nothing when a pointer is null.
    void findCommonPointsWithNeighbor(std::uint32_t triangle, std::uint32_t* a, std::uint32_t* b) const;
    // The two other neighbours in cyclic order after the shared edge; nothing when a pointer is null.
    void findOppositeNeighborsFromNeighbor(std::uint32_t triangle, std::uint32_t* a, std::uint32_t* b) const;
    // Position of the vertex that is neither p nor q (two different vertices), else 3 and kNoIndex.
    Position findOppositePointIndex(std::uint32_t p, std::uint32_t q, std::uint32_t* third) const;
    void endPointsOfEdge(std::uint32_t edge, std::uint32_t& a, std::uint32_t& b) const;

    // Sets the constants of the exact in-circle test; run once when the library loads.
    static void exactinit();

    std::uint32_t m_points[3] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    std::uint32_t m_neighbors[3] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    std::uint32_t m_flags = kNotInNetwork;
    std::uint32_t m_data = 0xFFFFFFFFu;
};

static_assert(sizeof(VelkSurfaceTinTriangle) == 32);
static_assert(std::is_trivially_copyable_v<VelkSurfaceTinTriangle>);
static_assert(std::is_standard_layout_v<VelkSurfaceTinTriangle>);
static_assert(offsetof(VelkSurfaceTinTriangle, m_points) == 0);
static_assert(offsetof(VelkSurfaceTinTriangle, m_neighbors) == 12);
static_assert(offsetof(VelkSurfaceTinTriangle, m_flags) == 24);
static_assert(offsetof(VelkSurfaceTinTriangle, m_data) == 28);

// 64 bytes per triangle that belong to the host application; the engine never reads them.
struct VelkTinTriangleData {
    unsigned char bytes[64];
};
static_assert(sizeof(VelkTinTriangleData) == 64);
static_assert(std::is_trivially_copyable_v<VelkTinTriangleData>);

// The exact in-circle test on twelve doubles a, b, c, d as (x, y, z): positive when d lies inside
// the circle through a, b, c taken counter-clockwise, negative outside, 0 when cocircular; z is
// ignored.
extern "C" VELK_EXPORT double pointsInCircle(const double* points);
