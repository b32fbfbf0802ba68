/*
 * Checks how a surface is built from a list of faces. A VelkMultiPolyFaceReader wraps a vector of
 * point arrays, and addFaceList takes it with two switches: the first retriangulates, the second
 * locks the edges. Some tests load faces directly into an empty surface, one runs both ways, and
 * one adds faces to a surface that already has points. Results are read back as visible plan area,
 * elevation lookups, point counts and edge flags.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "VelkSurfaceReaders.h"
#include "VelkSurfaceTolerances.h"
#include "support/VelkTinBuiltFixtures.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

KoArray<KoGePoint3d> face(std::initializer_list<KoGePoint3d> points)
{
    KoArray<KoGePoint3d> f;
    for (const KoGePoint3d& p : points) f.append(p);
    return f;
}

// Two triangles sharing the edge (10, 0) - (0, 10):
//   (0, 10) ---- (10, 10)
//      |  \   second |
//      | first \     |
//   (0, 0) ----- (10, 0)
std::vector<KoArray<KoGePoint3d>> twoTriangles()
{
    // Both triangles run counter-clockwise and give the shared vertices the same elevations, 2 at
    // (10, 0) and 3 at (0, 10), so a test that wants a conflict has to change one of them first.
    return {face({{0, 0, 1}, {10, 0, 2}, {0, 10, 3}}), face({{10, 0, 2}, {10, 10, 4}, {0, 10, 3}})};
}

// 3 x 3 unit squares from (0, 0), each a face of four vertices, given clockwise.
std::vector<KoArray<KoGePoint3d>> squareFaces()
{
    std::vector<KoArray<KoGePoint3d>> faces;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const double x = i, y = j;
            faces.push_back(face({{x, y, x + y}, {x, y + 1, x + y + 1}, {x + 1, y + 1, x + y + 2}, {x + 1, y, x + y + 1}}));
        }
    return faces;
}

double visiblePlanArea(VelkSurfaceTinImp& tin)
{
    double plan = 0.0;
    tin.getArea(&plan, nullptr, nullptr, nullptr);
    return plan;
}

TEST(TinFaceList, DirectModeFillsAndLinksTheFaces)
{
    for (const bool lock : {false, true}) {
        SCOPED_TRACE(lock ? "locked" : "unlocked");
        std::vector<KoArray<KoGePoint3d>> faces = twoTriangles();
        faces.push_back(face({{3, 3, 0}, {4, 4, 0}}));   // two vertices: skipped everywhere
        VelkMultiPolyFaceReader reader(faces);
        VelkSurfaceTinImp tin(true);
        ASSERT_EQ(tin.addFaceList(&reader, false, lock), VelkSurfaceStatus::kOk);
        EXPECT_TRUE(tin.validate(nullptr));
        std::vector<std::uint32_t> visible;
        for (std::uint32_t t = 0; t < tin.records().triangleCount(); ++t)
            if (tin.isInNetwork(t) && !tin.getDeletedFlag(t)) visible.push_back(t);
        ASSERT_EQ(visible.size(), 2u);
        // An edge index below 3 means the first triangle has the second as its neighbour, so the
        // faces were linked across their common edge and not just laid side by side.
        EXPECT_LT(tin.triangleRecord(visible[0])->findEdgeFacingNeighbor(visible[1]), 3u);
        EXPECT_DOUBLE_EQ(visiblePlanArea(tin), 100.0);
        int locked = 0;
        for (const std::uint32_t t : visible)
            for (std::uint32_t e = 0; e < 3; ++e) locked += tin.getEdgeLockedFlag(t, e);
        // Flags are counted per triangle side, so the shared edge counts twice: 2 triangles times
        // 3 sides gives 6, though there are only 5 distinct edges.
        EXPECT_EQ(locked, lock ? 6 : 0);
    }
}

// The middle square left out: the ring of faces around it ends at a hole, which is filled hidden.
TEST(TinFaceList, DirectModeFillsAHoleOfTheFacesHidden)
{
    std::vector<KoArray<KoGePoint3d>> faces = squareFaces();
    // The faces were pushed with i outermost, so index 4 is i = 1, j = 1, the square from (1, 1)
    // to (2, 2).
    faces.erase(faces.begin() + 4);
    VelkMultiPolyFaceReader reader(faces);
    VelkSurfaceTinImp tin(true);
    ASSERT_EQ(tin.addFaceList(&reader, false, false), VelkSurfaceStatus::kOk);
    EXPECT_TRUE(tin.validate(nullptr));
    EXPECT_DOUBLE_EQ(visiblePlanArea(tin), 8.0);
    double z = 0.0;
    // (1.5, 1.5) lies in the missing square, where the hidden filling must give no elevation;
    // (0.5, 1.5) lies in the face just left of it.
    EXPECT_NE(tin.findElevationAtXY(1.5, 1.5, z), VelkSurfaceStatus::kOk);
    EXPECT_EQ(tin.findElevationAtXY(0.5, 1.5, z), VelkSurfaceStatus::kOk);
}

// A vertex between two points nearer than two tolerances stands for the one a search over all the
// points finds: the later, here, though only the earlier existed when the vertex was first read.
TEST(TinFaceList, DirectModeFillsWithThePointASearchOverAllPointsFinds)
{
    const double tol = VelkSurfaceTolerances::m_pointLiesOnPoint;
    // early and late are 1.5 tolerances apart and stay two points, while between is 0.75 of a
    // tolerance from each, so both are candidates for it.
    const KoGePoint3d early{0, 0, 0}, between{0.75 * tol, 0, 0}, late{1.5 * tol, 0, 0};
    std::vector<KoArray<KoGePoint3d>> faces = {face({early, {-10, 0, 0}, {-10, -10, 0}}),
                                               face({between, {10, 10, 0}, {0, 10, 0}}),
                                               face({late, {10, -10, 0}, {10, 0, 0}})};
    VelkMultiPolyFaceReader reader(faces);
    VelkSurfaceTinImp tin(true);
    (void)tin.addFaceList(&reader, false, false);
    std::uint32_t latePoint = kNoIndex, corner = kNoIndex;
    for (std::uint32_t p = 0; p < tin.records().pointCount(); ++p) {
        const VelkSurfaceTinPoint& r = *tin.pointRecord(p);
        if (r.m_x == late.x && r.m_y == late.y) latePoint = p;
        if (r.m_x == 10 && r.m_y == 10) corner = p;
    }
    ASSERT_NE(latePoint, kNoIndex);
    ASSERT_NE(corner, kNoIndex);
    bool joined = false;
    for (std::uint32_t t = 0; t < tin.records().triangleCount(); ++t) {
        const VelkSurfaceTinTriangle& r = *tin.triangleRecord(t);
        // An answer below 3 means the triangle has that point as a corner. Only the face of
        // between names (10, 10), so a triangle with both points is the sign looked for.
        joined = joined || (r.findPointIndexFromPoint(corner) < 3 && r.findPointIndexFromPoint(latePoint) < 3);
    }
    EXPECT_TRUE(joined);
}

TEST(TinFaceList, SharedVertexKeepsTheFirstElevationAndReportsTheSecond)
{
    struct Seen {
        int calls = 0;
        double first = 0, second = 0;
    } seen;
    VelkSurface::VelkSurfaceBuildCallbacks cb;
    // The lambda captures nothing and reaches seen through the data pointer, so duplicatePointData
    // has to be set along with it and seen has to live as long as the build runs.
    cb.duplicatePoint = [](double, double, double kept, double other, void* data) {
        auto* s = static_cast<Seen*>(data);
        ++s->calls, s->first = kept, s->second = other;
    };
    cb.duplicatePointData = &seen;
    std::vector<KoArray<KoGePoint3d>> faces = twoTriangles();
    // This vertex is (10, 0), which the first face already gave with elevation 2. The other shared
    // vertex, (0, 10), keeps 3 in both faces, which is why just one call is expected.
    faces[1][0].z = 7.0;
    VelkMultiPolyFaceReader reader(faces);
    VelkSurfaceTinImp tin(true);
    tin.setBuildCallbacks(cb);
    ASSERT_EQ(tin.addFaceList(&reader, false, false), VelkSurfaceStatus::kOk);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.first, 2.0);
    EXPECT_EQ(seen.second, 7.0);
    EXPECT_EQ(tin.getNumberOfPoints(VelkSurfacePoint::kAddedPoint, nullptr, nullptr, nullptr), 4u);
}

TEST(TinFaceList, RetriangulatedFacesShowExactlyTheirArea)
{
    for (const bool retriangulate : {false, true}) {
        SCOPED_TRACE(retriangulate ? "retriangulated" : "direct");
        const std::vector<KoArray<KoGePoint3d>> faces = squareFaces();
        VelkMultiPolyFaceReader reader(faces);
        VelkSurfaceTinImp tin(true);
        ASSERT_EQ(tin.addFaceList(&reader, retriangulate, true), VelkSurfaceStatus::kOk);
        EXPECT_TRUE(tin.validate(nullptr));
        EXPECT_NEAR(visiblePlanArea(tin), 9.0, 1e-12);
        double z;
        EXPECT_EQ(tin.findElevationAtXY(1.3, 2.6, &z, false), VelkSurfaceStatus::kOk);
        EXPECT_NE(tin.findElevationAtXY(3.5, 1.0, &z, false), VelkSurfaceStatus::kOk);
    }
}

TEST(TinFaceList, FacesOnASurfaceGoInAsEdgesAndTheRangeFramesEveryPoint)
{
    auto tin = buildDelaunayTin(squareTerrainPoints(80, 4));
    // One face vertex coincides with a vertex of the surface: its edges use the surviving vertex.
    KoGePoint3d shared = tin->getPoint3d(10);
    const std::vector<KoArray<KoGePoint3d>> faces = {
        face({{120, 20, 5}, {140, 30, 6}, {125, 60, 7}}), face({{shared.x, shared.y, 9}, {130, 95, 8}, {125, 60, 7}})};
    VelkMultiPolyFaceReader reader(faces);
    ASSERT_EQ(tin->addFaceList(&reader, false, true), VelkSurfaceStatus::kOk);
    EXPECT_TRUE(tin->validate(nullptr));
    KoGePoint3d lo, hi;
    tin->getRange(&lo, &hi);
    // The largest x among the face vertices is 140, and the range has to reach strictly beyond it.
    EXPECT_GT(hi.x, 140.0);
    std::uint32_t a, b, t;
    VelkSurfaceTin::VelkSurfaceTinTriangleEdge e;
    ASSERT_EQ(tin->findPointAtXY(130, 95, &a), VelkSurfaceStatus::kOk);
    ASSERT_EQ(tin->findPointAtXY(shared.x, shared.y, &b), VelkSurfaceStatus::kOk);
    // The face vertex at this place made no new point: the lookup still answers the old index.
    EXPECT_EQ(b, 10u);
    // The edge may be found from either end. The second call runs only when the first fails, so t
    // and e come from the call that succeeded, and the lock check below relies on them.
    EXPECT_TRUE(tin->findConnectingEdge(b, a, &t, &e) || tin->findConnectingEdge(a, b, &t, &e));
    EXPECT_TRUE(tin->getEdgeLockedFlag(t, e));
}

// The triangles of a 40 x 40 lattice in shuffled order, so that a node's vertices are read far
// apart, a fifth of them moved by less than half the tolerance: every node is one point however
// many points were read between its vertices.
TEST(TinFaceList, ShuffledFacesWithVerticesNearTheirNodeGiveOnePointPerNode)
{
    const double tol = VelkSurfaceTolerances::m_pointLiesOnPoint;
    constexpr int kNodes = 40;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const auto node = [&](int i, int j) {
        KoGePoint3d p{-13.37 + i, 5.21 + j, double(i + j)};
        // unit is uniform from -1 to 1, so it passes 0.6 one time in five. The lambda runs anew
        // for each corner of each face, so one node gets slightly different positions but the same
        // elevation i + j.
        if (unit(rng) > 0.6) p.x += 0.45 * tol * unit(rng), p.y += 0.45 * tol * unit(rng);
        return p;
    };
    std::vector<KoArray<KoGePoint3d>> faces;
    for (int j = 0; j + 1 < kNodes; ++j)
        for (int i = 0; i + 1 < kNodes; ++i) {
            faces.push_back(face({node(i, j), node(i + 1, j), node(i + 1, j + 1)}));
            faces.push_back(face({node(i, j), node(i + 1, j + 1), node(i, j + 1)}));
        }
    std::shuffle(faces.begin(), faces.end(), rng);
    VelkMultiPolyFaceReader reader(faces);
    VelkSurfaceTinImp tin(true);
    ASSERT_EQ(tin.addFaceList(&reader, false, false), VelkSurfaceStatus::kOk);
    EXPECT_TRUE(tin.validate(nullptr));
    EXPECT_EQ(tin.getNumberOfPoints(VelkSurfacePoint::kAddedPoint, nullptr, nullptr, nullptr),
              std::uint32_t{kNodes * kNodes});
    // Shifts inside the lattice cancel between neighbouring triangles; only the rim, 4 x 39 = 156
    // long, can change the area of 1521. An allowance of 160 tolerances covers shifts below half a
    // tolerance there.
    EXPECT_NEAR(visiblePlanArea(tin), (kNodes - 1) * (kNodes - 1), 4.0 * kNodes * tol);
}

TEST(TinFaceList, InterruptAndEmptyReaders)
{
    const std::vector<KoArray<KoGePoint3d>> none;
    VelkMultiPolyFaceReader empty(none);
    VelkSurfaceTinImp tin(true);
    EXPECT_EQ(tin.addFaceList(&empty, false, false), VelkSurfaceStatus::kFailed);
    EXPECT_EQ(tin.addFaceList(nullptr, false, false), VelkSurfaceStatus::kFailed);

    VelkSurface::VelkSurfaceBuildCallbacks cb;
    // Returning false asks the build to stop. The tin is the one that already went through the two
    // failed calls.
    cb.interrupt = [](void*) { return false; };
    tin.setBuildCallbacks(cb);
    const std::vector<KoArray<KoGePoint3d>> faces = twoTriangles();
    VelkMultiPolyFaceReader reader(faces);
    EXPECT_EQ(tin.addFaceList(&reader, true, false), VelkSurfaceStatus::kInterrupted);
    for (std::uint32_t p = 0; p < tin.records().pointCount(); ++p)
        if (!tin.isRangePoint(p)) {
            // After the interruption no point apart from the range points may still name an owner
            // triangle.
            EXPECT_EQ(tin.ownerTriangle(p), kNoIndex);
        }
}

} // namespace
