/*
 * Answers questions about one TIN triangle from its own record: which point, edge or neighbor lies
 * at, beside or opposite another. The methods share one numbering, in which edge k runs from
 * vertex k to vertex k + 1 and neighbor k lies across edge k. A lookup that finds nothing yields
 * kNoIndex or a "none" code, not an error.
 */
#include "VelkSurfaceTinRecords.h"

#include "VelkSurfaceStatus.h"

bool VelkSurfaceTinPoint::samePoint(double x, double y, double tolerance) const
{
    // Written as two closed ranges so that a NaN on either side compares false.
    return x - tolerance <= m_x && m_x <= x + tolerance && y - tolerance <= m_y && m_y <= y + tolerance;
}

void VelkSurfaceTinTriangle::initializeIndices()
{
    for (int k = 0; k < 3; ++k) {
        m_points[k] = kNoIndex;
        m_neighbors[k] = kNoIndex;
    }
    m_data = kNoIndex;
}

void VelkSurfaceTinTriangle::setNeighbors(std::uint32_t neighbor0, std::uint32_t neighbor1, std::uint32_t neighbor2)
{
    m_neighbors[0] = neighbor0;
    m_neighbors[1] = neighbor1;
    m_neighbors[2] = neighbor2;
}

std::uint32_t VelkSurfaceTinTriangle::findPointFromPointIndex(std::uint32_t position) const
{
    return position < 3 ? m_points[position] : kNoIndex;
}

VelkSurfaceTinTriangle::Edge VelkSurfaceTinTriangle::findOppositeEdgeIndex(std::uint32_t point) const
{
    const Position k = findPointIndexFromPoint(point);
    // The opposite edge starts at the next vertex: for vertex 2 it is edge 0, from vertex 0 to
    // vertex 1.
    return k < 3 ? static_cast<Edge>((k + 1) % 3) : VelkSurfaceTin::kNoTriangleEdge;
}

void VelkSurfaceTinTriangle::findCommonPointsWithNeighbor(std::uint32_t triangle, std::uint32_t* a,
                                                          std::uint32_t* b) const
{
    if (!a || !b) return;
    // A triangle that is not a neighbor has no facing edge, so both points come back as kNoIndex.
    endPointsOfEdge(findEdgeFacingNeighbor(triangle), *a, *b);
}

void VelkSurfaceTinTriangle::findOppositeNeighborsFromNeighbor(std::uint32_t triangle, std::uint32_t* a,
                                                               std::uint32_t* b) const
{
    if (!a || !b) return;
    const Edge e = findEdgeFacingNeighbor(triangle);
    *a = e < 3 ? m_neighbors[(e + 1) % 3] : kNoIndex;
    *b = e < 3 ? m_neighbors[(e + 2) % 3] : kNoIndex;
}

VelkSurfaceTinTriangle::Position VelkSurfaceTinTriangle::findOppositePointIndex(std::uint32_t p, std::uint32_t q,
                                                                                std::uint32_t* third) const
{
    const Position kp = findPointIndexFromPoint(p);
    const Position kq = findPointIndexFromPoint(q);
    if (kp < 3 && kq < 3 && kp != kq) {
        // The three positions add up to 3, so 0 and 2 leave 1. Equal positions must not get here:
        // 0 and 0 would give 3, past the array.
        const auto k = static_cast<Position>(3 - kp - kq);
        if (third) *third = m_points[k];
        return k;
    }
    if (third) *third = kNoIndex;
    return VelkSurfaceTin::kNoTrianglePoint;
}

void VelkSurfaceTinTriangle::endPointsOfEdge(std::uint32_t edge, std::uint32_t& a, std::uint32_t& b) const
{
    a = edge < 3 ? m_points[edge] : kNoIndex;
    b = edge < 3 ? m_points[(edge + 1) % 3] : kNoIndex;
}
