#include "tin/VelkSurfaceTinImp.h"

namespace {

// The edge to cross: the one with the most negative cross product, ties to the higher edge.
std::uint32_t edgeToCross(const double c[3])
{
    if (c[0] < 0.0 && c[1] < 0.0) return c[0] >= c[1] ? 1 : 0;
    if (c[0] < 0.0 && c[2] < 0.0) return c[0] >= c[2] ? 2 : 0;
    if (c[0] < 0.0) return 0;
    if (c[1] < 0.0 && c[2] < 0.0) return c[1] >= c[2] ? 2 : 1;
    return c[1] < 0.0 ? 1 : 2;
}

int negativeCount(const double c[3])
{
    return (c[0] < 0.0) + (c[1] < 0.0) + (c[2] < 0.0);
}

} // namespace

// A hint, and the remembered last-found triangle, count only when they name a triangle of the
// network: an index at or past the triangle count, or a freed record, is passed over.
std::uint32_t VelkSurfaceTinImp::startTriangleOfWalk(std::uint32_t hint)
{
    if (hint != kNoIndex && isInNetwork(hint)) return hint;
    if (m_lastFoundTriangle != kNoIndex && isInNetwork(m_lastFoundTriangle)) return m_lastFoundTriangle;
    for (std::uint32_t tri = 0; tri < m_records->triangleCount(); ++tri)
        if (isInNetwork(tri)) return tri;
    return kNoIndex;
}

VelkSurfaceStatus::Status VelkSurfaceTinImp::findTriangleAtXY(double x, double y, std::uint32_t* tri, Position* vertex,
                                                              Edge* edge, std::uint32_t hint, double* snapX,
                                                              double* snapY)
{
    const std::uint32_t active = getNumberOfTriangles();
    if (active == 0) return VelkSurfaceStatus::kNoTriangles;
    std::uint32_t current = startTriangleOfWalk(hint);
    if (current == kNoIndex) return VelkSurfaceStatus::kOutsideSurface;

    std::uint64_t steps = 0;
    std::uint32_t previous = kNoIndex, remembered = kNoIndex;
    double c[3], prevC[3] = {0.0, 0.0, 0.0};
    for (;;) {
        if (testPointInTriangle(current, x, y, vertex, edge, c)) break;
        const std::uint32_t from = current, back = previous;
        previous = from;
        std::uint32_t next;
        if (steps > active && negativeCount(c) >= 2) {
            // Rounding may make the edge rule cycle: head for the nearest point of the boundary.
            std::uint32_t v, e;
            double bestDist;
            if (!findClosestBorderPoint(from, x, y, &v, &e, nullptr, nullptr, &bestDist))
                return VelkSurfaceStatus::kFailed;
            if (e < 3) {
                next = getNeighborTriangleFromEdge(from, e);
            } else {
                const std::uint32_t vertexIndex = triangleRecord(from)->m_points[v];
                next = kNoIndex;
                std::uint32_t t = nextTriangleAtPoint(vertexIndex, from, VelkSurfaceTin::kCounterClockwise);
                if (t == from) return VelkSurfaceStatus::kFailed;
                for (std::uint32_t guard = 0; t != kNoIndex && t != from && guard <= active; ++guard) {
                    double dist;
                    if (!findClosestBorderPoint(t, x, y, nullptr, nullptr, nullptr, nullptr, &dist))
                        return VelkSurfaceStatus::kFailed;
                    if (dist < bestDist) bestDist = dist, next = t;
                    t = nextTriangleAtPoint(vertexIndex, t, VelkSurfaceTin::kCounterClockwise);
                }
                if (next == kNoIndex) return VelkSurfaceStatus::kFailed;
            }
        } else {
            next = getNeighborTriangleFromEdge(from, edgeToCross(c));
        }
        bool leavingFromBack = false;
        if (next == back && next != kNoIndex) {
            // A step back into the triangle just left: the two triangles' cross products decide.
            const std::uint32_t eT = findEdgeFacingNeighbor(from, back);
            const std::uint32_t eP = findEdgeFacingNeighbor(back, from);
            if (eT >= 3 || eP >= 3 || c[eT] >= 0.0 || prevC[eP] >= 0.0) return VelkSurfaceStatus::kFailed;
            if (c[(eT + 1) % 3] < 0.0) {
                next = getNeighborTriangleFromEdge(from, (eT + 1) % 3);
            } else if (c[(eT + 2) % 3] < 0.0) {
                next = getNeighborTriangleFromEdge(from, (eT + 2) % 3);
            } else if (prevC[(eP + 1) % 3] < 0.0) {
                next = getNeighborTriangleFromEdge(back, (eP + 1) % 3);
                leavingFromBack = true;
            } else if (prevC[(eP + 2) % 3] >= 0.0) {
                // Both see the position beyond their shared edge and inside their others: on it.
                classifyPositionFromCrossProducts(from, x, y, c, vertex, edge);
                if (tri) *tri = from;
                m_lastFoundTriangle = from;
                return VelkSurfaceStatus::kOk;
            } else {
                next = getNeighborTriangleFromEdge(back, (eP + 2) % 3);
                leavingFromBack = true;
            }
        }
        if (steps > active) {
            if (remembered == kNoIndex)
                remembered = next;
            else if (next == remembered || steps > 2ull * active)
                return VelkSurfaceStatus::kFailed;
        }
        ++steps;
        if (next == kNoIndex) return VelkSurfaceStatus::kOutsideSurface;
        if (leavingFromBack) {
            previous = back;
        } else {
            for (int k = 0; k < 3; ++k) prevC[k] = c[k];
        }
        current = next;
    }
    if (tri) *tri = current;
    m_lastFoundTriangle = current;
    if (snapX && snapY) snapToLocation(current, x, y, vertex, edge, snapX, snapY);
    return VelkSurfaceStatus::kOk;
}

void VelkSurfaceTinImp::snapToLocation(std::uint32_t tri, double x, double y, Position* vertex, Edge* edge,
                                       double* snapX, double* snapY)
{
    const VelkSurfaceTinTriangle t = *triangleRecord(tri);
    if (edge && *edge < 3) {
        const VelkSurfaceTinPoint s = *pointRecord(t.m_points[*edge]);
        const VelkSurfaceTinPoint f = *pointRecord(t.m_points[(*edge + 1) % 3]);
        const KoGeVector2d dir(f.m_x - s.m_x, f.m_y - s.m_y);
        const double len = dir.length();
        const double along = dir.dotProduct(KoGeVector2d(x - s.m_x, y - s.m_y)) / len;
        if (along <= 0.0) {
            *snapX = s.m_x, *snapY = s.m_y;
            if (vertex) *vertex = static_cast<Position>(*edge);
        } else if (along >= len) {
            *snapX = f.m_x, *snapY = f.m_y;
            if (vertex) *vertex = static_cast<Position>((*edge + 1) % 3);
        } else {
            *snapX = s.m_x + along * dir.x / len;
            *snapY = s.m_y + along * dir.y / len;
        }
    } else if (vertex && *vertex < 3) {
        const VelkSurfaceTinPoint v = *pointRecord(t.m_points[*vertex]);
        *snapX = v.m_x;
        *snapY = v.m_y;
    }
}

VelkSurfaceStatus::Status VelkSurfaceTinImp::findPointAtXY(double x, double y, std::uint32_t* point)
{
    if (point) *point = kNoIndex;
    std::uint32_t tri = kNoIndex;
    Position vertex = VelkSurfaceTin::kNoTrianglePoint;
    const auto st = findTriangleAtXY(x, y, &tri, &vertex, nullptr);
    if (st != VelkSurfaceStatus::kOk) return st;
    if (tri == kNoIndex || vertex >= 3) return VelkSurfaceStatus::kNoPointFound;
    if (point) *point = triangleRecord(tri)->m_points[vertex];
    return VelkSurfaceStatus::kOk;
}
