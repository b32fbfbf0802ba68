#pragma once

#include <cstdint>

#include "VelkSurfaceStatus.h"
#include "VelkSurfaceTin.h"

class VelkSurfaceTinImp;

// A position on a TIN with the triangle that holds it and whether it is one of the triangle's
// vertices, lies on one of its edges (edge k from vertex k to vertex k + 1) or inside it (both 3).
// It holds indices only, so it stays meaningful only while the TIN is not edited.
class VelkSurfaceTinTriangleLoc {
public:
    using Edge = VelkSurfaceTin::VelkSurfaceTinTriangleEdge;
    using Position = VelkSurfaceTin::VelkSurfaceTinTrianglePoint;

    VelkSurfaceTinTriangleLoc() = default;
    VelkSurfaceTinTriangleLoc(double x, double y, double z, std::uint32_t triangle, Edge edge, Position vertex,
                              VelkSurfaceTinImp* imp)
        : m_x(x), m_y(y), m_z(z), m_triangle(triangle), m_edge(edge), m_vertex(vertex), m_imp(imp)
    {
    }

    // Re-expresses the same position in another triangle of the vertex's star or beside the edge;
    // false when that triangle does not hold it.
    bool moveToTriangle(std::uint32_t newTriangle);
    // The same vertex, the same edge (in either triangle) or the same triangle interior.
    bool isSameLocation(const VelkSurfaceTinTriangleLoc& other) const;
    // The point of the vertex the location is at, kNoIndex when none.
    std::uint32_t getPointIndex() const;

    double m_x = 0.0, m_y = 0.0, m_z = 0.0;
    std::uint32_t m_triangle = kNoIndex;
    Edge m_edge = VelkSurfaceTin::kNoTriangleEdge;
    Position m_vertex = VelkSurfaceTin::kNoTrianglePoint;
    VelkSurfaceTinImp* m_imp = nullptr;
};
