/*
 * Checks that insertPointAtCrossing splits what the given location names: a triangle, an edge or
 * nothing at all. Each case builds the same TIN, finds the triangle at a fixed position, and forms
 * the new point from weights on its corners. Afterwards the triangle count, the topology, the
 * Delaunay property and the new point's star are checked.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "support/VelkTinBuiltFixtures.h"
#include "support/VelkTinDelaunayCheck.h"
#include "support/VelkTinFixtures.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkSurfaceTinTriangleLoc.h"

namespace {

using Edge = VelkSurfaceTinImp::Edge;
using Position = VelkSurfaceTinImp::Position;

// The fixed seed makes every call return an equal TIN, so the cases do not affect one another.
std::unique_ptr<VelkSurfaceTinImp> integerTin()
{
    std::mt19937 rng(21);
    std::uniform_int_distribution<int> coord(0, 64);
    std::vector<KoGePoint3d> points;
    for (int k = 0; k < 90; ++k) points.emplace_back(coord(rng), coord(rng), coord(rng));
    return buildDelaunayTin(points);
}

// A location of the walk: inside the triangle at weights (1/2, 1/4, 1/4) of its vertices, at the
// midpoint of its edge 1, or at its vertex 2 (quarter units keep the exact Delaunay check exact).
struct Case {
    const char* name;
    Edge edge;
    Position vertex;
    double w[3];
    // Net gain in triangles: inside, one becomes three; on an edge, two become four; both add 2.
    // An existing vertex adds none. The star member is the fewest triangles that may meet at the
    // new point.
    std::uint32_t newTriangles;
    std::size_t star;
};
const Case kCases[] = {
    {"inside", VelkSurfaceTin::kNoTriangleEdge, VelkSurfaceTin::kNoTrianglePoint, {0.5, 0.25, 0.25}, 2, 3},
    {"on an edge", VelkSurfaceTin::kTriangleEdge1, VelkSurfaceTin::kNoTrianglePoint, {0, 0.5, 0.5}, 2, 4},
    {"at a vertex", VelkSurfaceTin::kNoTriangleEdge, VelkSurfaceTin::kTrianglePoint2, {0, 0, 1}, 0, 0},
};

TEST(VelkSurfaceTinImpCrossing, InsertsThePointWhereTheLocationSays)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto tin = integerTin();
        const std::uint32_t tri = findVisibleTriangleBruteForce(*tin, 31.3, 30.7);
        ASSERT_NE(tri, kNoIndex);
        KoGePoint3d p[3];
        tin->getPoints(tri, p);
        // The weights sum to 1. With corner x values 0, 4 and 8 the inside case gives 0.5 * 0 +
        // 0.25 * 4 + 0.25 * 8 = 3.
        const double x = c.w[0] * p[0].x + c.w[1] * p[1].x + c.w[2] * p[2].x;
        const double y = c.w[0] * p[0].y + c.w[1] * p[1].y + c.w[2] * p[2].y;
        const double z = c.w[0] * p[0].z + c.w[1] * p[1].z + c.w[2] * p[2].z;
        const VelkSurfaceTinTriangleLoc at(x, y, z, tri, c.edge, c.vertex, tin.get());
        const std::uint32_t points0 = tin->records().pointCount(), inUse0 = tin->getNumberOfTriangles();

        std::uint32_t point = kNoIndex;
        ASSERT_EQ(tin->insertPointAtCrossing(at, VelkSurfacePoint::kAddedPoint, &point, true, true),
                  VelkSurfaceStatus::kOk);
        EXPECT_EQ(tin->getNumberOfTriangles(), inUse0 + c.newTriangles);
        EXPECT_EQ(checkTinTopology(*tin), "");
        EXPECT_EQ(findNonDelaunayEdges(*tin, 2, true), "");
        if (c.vertex != VelkSurfaceTin::kNoTrianglePoint) {
            // The existing vertex is returned and no point record is added. Nothing was split, so
            // the triangle's record still names its corners.
            EXPECT_EQ(point, tin->triangleRecord(tri)->m_points[2]);
            EXPECT_EQ(tin->records().pointCount(), points0);
            continue;
        }
        // The new point is appended, so its index equals the count before the insertion.
        ASSERT_EQ(point, points0);
        const KoGePoint3d stored = tin->getPoint3d(point);
        // Exact equality is right here: the coordinates must be stored as passed, not recomputed
        // from the triangle.
        EXPECT_EQ(stored.x, x);
        EXPECT_EQ(stored.y, y);
        EXPECT_EQ(stored.z, z);
        std::vector<std::uint32_t> star;
        ASSERT_EQ(tin->findTrianglesAtPoint(point, star), VelkSurfaceStatus::kOk);
        EXPECT_GE(star.size(), c.star); // legalising may add more
        for (const std::uint32_t t : star) EXPECT_FALSE(tin->getDeletedFlag(t)) << "triangle " << t;
    }
}

} // namespace
