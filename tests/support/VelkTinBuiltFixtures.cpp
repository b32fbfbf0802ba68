#include "VelkTinBuiltFixtures.h"

#include <algorithm>
#include <limits>

#include "VelkTinFixtures.h"

namespace {

void legalizeAround(VelkSurfaceTinImp& tin, std::uint32_t point, std::vector<std::uint32_t> stack)
{
    while (!stack.empty()) {
        const std::uint32_t tri = stack.back();
        stack.pop_back();
        const std::uint32_t k = tin.findPointIndexFromPoint(tri, point);
        if (k >= 3) continue;
        const std::uint32_t nb = tin.triangleRecord(tri)->m_neighbors[(k + 1) % 3];
        if (tin.swapEdgeIfNotDelaunay(tri, point, nb)) {
            stack.push_back(tri);
            stack.push_back(nb);
        }
    }
}

} // namespace

std::unique_ptr<VelkSurfaceTinImp> buildDelaunayTin(const std::vector<KoGePoint3d>& points, double margin)
{
    auto tin = makeRangeSquareTin();
    double lo[2] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
    double hi[2] = {-lo[0], -lo[1]};
    for (const KoGePoint3d& p : points) {
        lo[0] = std::min(lo[0], p.x), lo[1] = std::min(lo[1], p.y);
        hi[0] = std::max(hi[0], p.x), hi[1] = std::max(hi[1], p.y);
    }
    std::uint32_t r[4];
    tin->getRangePoints(&r[0], &r[1], &r[2], &r[3]);
    tin->setCoordinates(r[0], lo[0] - margin, lo[1] - margin, 0);
    tin->setCoordinates(r[1], hi[0] + margin, lo[1] - margin, 0);
    tin->setCoordinates(r[2], hi[0] + margin, hi[1] + margin, 0);
    tin->setCoordinates(r[3], lo[0] - margin, hi[1] + margin, 0);
    for (const KoGePoint3d& p : points) {
        std::uint32_t tri = kNoIndex;
        VelkSurfaceTinImp::Position vertex;
        VelkSurfaceTinImp::Edge edge;
        if (tin->findTriangleAtXY(p.x, p.y, &tri, &vertex, &edge) != VelkSurfaceStatus::kOk || vertex < 3) continue;
        const std::uint32_t first = tin->records().triangleCount();
        const std::uint32_t split[3] = {tri, first, first + 1};
        std::vector<std::uint32_t> around(split, split + 3);
        if (edge < 3 && tin->triangleRecord(tri)->m_neighbors[edge] == kNoIndex) continue;
        const std::uint32_t point = splitTriangle(*tin, tri, p.x, p.y, p.z);
        if (edge < 3) {
            // The split left a flat triangle along the edge (its edge 0): swapping it with the
            // neighbour across gives the two triangles on the far side.
            const std::uint32_t flat = split[edge];
            const std::uint32_t nb = tin->triangleRecord(flat)->m_neighbors[0];
            tin->swapSharedEdge(flat, nb);
            around.push_back(nb);
        }
        legalizeAround(*tin, point, around);
    }
    for (std::uint32_t tri = 0; tri < tin->records().triangleCount(); ++tri)
        if (tin->triangleHasRangePoint(tri)) tin->setDeletedFlag(tri, true);
    return tin;
}

std::uint32_t findVisibleTriangleBruteForce(VelkSurfaceTinImp& tin, double x, double y)
{
    for (std::uint32_t tri = 0; tri < tin.records().triangleCount(); ++tri) {
        if (!tin.isInNetwork(tri) || tin.getDeletedFlag(tri)) continue;
        KoGePoint3d p[3];
        tin.getPoints(tri, p);
        const KoGePoint3d q(x, y, 0.0);
        bool inside = true;
        for (int e = 0; e < 3 && inside; ++e) {
            const KoGePoint3d& a = p[e];
            const KoGePoint3d& b = p[(e + 1) % 3];
            inside = (b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x) >= 0.0;
        }
        if (inside) return tri;
    }
    return kNoIndex;
}
