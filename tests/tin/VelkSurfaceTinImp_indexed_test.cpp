/*
 * Checks the loaders that take finished triangles or faces by index, and the one that adds points
 * with edges to an existing TIN. Most tests start from makeMarkedTin(), export it with meshOf(),
 * change the exported mesh and feed it to a fresh TIN through a reader. A good mesh must give back
 * the same triangles, while a damaged one must give a definite status and leave the TIN empty. The
 * last two tests cover edge positions, locking and clipping in addPointsAndEdges().
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "support/VelkTinBuiltFixtures.h"
#include "support/VelkTinMeshReaders.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

using namespace velktest;

// A Delaunay TIN of terrain points with a hidden patch and a few locked edges (both sides).
std::unique_ptr<VelkSurfaceTinImp> makeMarkedTin()
{
    auto tin = buildDelaunayTin(squareTerrainPoints(150, 3));
    hideTrianglesInBox(*tin, 30, 30, 55, 60);
    std::mt19937 rng(5);
    // Every seventh triangle gets one random edge locked, on both sides so that the two triangles
    // at the edge agree. Triangles with a range point are skipped, so exports without them still
    // hold each triangle picked here.
    for (std::uint32_t t = 0; t < tin->records().triangleCount(); t += 7)
        if (!tin->triangleHasRangePoint(t)) tin->setEdgeLockedFlagBothSides(t, rng() % 3, true);
    return tin;
}

// Points are counted as well as triangles: a failed load may not leave even range points behind.
bool isEmpty(VelkSurfaceTinImp& tin)
{
    return tin.records().pointCount() == 0 && tin.getNumberOfTriangles() == 0;
}

TEST(TinIndexedInput, ValidatedTinFedBackGivesTheSameTriangles)
{
    auto source = makeMarkedTin();
    // The round trip proves something only if the source is sound to begin with.
    ASSERT_TRUE(source->validate(nullptr));
    {
        SCOPED_TRACE("indexed triangles with the range points");
        VelkTestIndexedReader reader(meshOf(*source, true));
        VelkSurfaceTinImp tin;
        ASSERT_EQ(tin.createFromPointsAndTriangles(&reader), VelkSurfaceStatus::kOk);
        EXPECT_TRUE(tin.validate(nullptr));
        EXPECT_EQ(triangleSignatures(tin, true, false), triangleSignatures(*source, true, false));
    }
    {
        // The mesh now ends at the data border and the loader has to supply the exterior itself,
        // so the signatures leave range triangles out on both sides.
        SCOPED_TRACE("indexed triangles without range points");
        VelkTestIndexedReader reader(meshOf(*source, false));
        VelkSurfaceTinImp tin;
        ASSERT_EQ(tin.createFromPointsAndTriangles(&reader), VelkSurfaceStatus::kOk);
        EXPECT_TRUE(tin.validate(nullptr));
        EXPECT_EQ(triangleSignatures(tin, false, false), triangleSignatures(*source, false, false));
    }
    {
        SCOPED_TRACE("indexed faces");
        VelkTestPointAndFaceReader reader(meshOf(*source, false));
        VelkSurfaceTinImp tin;
        ASSERT_EQ(tin.addPointsAndFaces(&reader), VelkSurfaceStatus::kOk);
        EXPECT_TRUE(tin.validate(nullptr));
        EXPECT_EQ(triangleSignatures(tin, false, true), triangleSignatures(*source, false, true));
    }
}

// A host may hand its triangles over in any order: a point's owner is the last triangle read that
// names it, as when each triangle's corners are written as it is read. Points on the outer border
// are left out, since the exterior fill gives them new owners.
TEST(TinIndexedInput, TrianglesInAnyOrderLeaveEachPointTheLastTriangleNamingIt)
{
    auto source = makeMarkedTin();
    std::mt19937 rng(11);
    struct Case {
        const char* name;
        bool withRange, asFaces;
    };
    for (const Case c : {Case{"indexed triangles with the range points", true, false},
                         Case{"indexed triangles without range points", false, false},
                         Case{"indexed faces", false, true}}) {
        SCOPED_TRACE(c.name);
        VelkTestMesh mesh = meshOf(*source, c.withRange);
        std::shuffle(mesh.triangles.begin(), mesh.triangles.end(), rng);
        // Faces are expected one number higher than in the mesh: face index 0 becomes triangle 1,
        // while indexed triangles keep their index.
        const std::uint32_t faceBase = c.asFaces ? 1 : 0;
        std::vector<std::uint32_t> want(source->records().pointCount(), kNoIndex);
        std::vector<bool> border(want.size(), false);
        for (const VelkTestMeshTriangle& t : mesh.triangles)
            for (int k = 0; k < 3; ++k) {
                // Later triangles overwrite earlier ones, which leaves the last one naming the
                // point. The shuffle moved list positions only, so t.index still identifies the
                // triangle.
                want[t.triangle.point[k]] = t.index + faceBase;
                // Neighbour k lies across the edge from point k to point k + 1. With none there,
                // both ends of that edge are on the outer border.
                if (t.triangle.neighbour[k] == kNoIndex)
                    border[t.triangle.point[k]] = border[t.triangle.point[(k + 1) % 3]] = true;
            }
        VelkSurfaceTinImp tin;
        if (c.asFaces) {
            VelkTestPointAndFaceReader reader(mesh);
            ASSERT_EQ(tin.addPointsAndFaces(&reader), VelkSurfaceStatus::kOk);
        } else {
            VelkTestIndexedReader reader(mesh);
            ASSERT_EQ(tin.createFromPointsAndTriangles(&reader), VelkSurfaceStatus::kOk);
        }
        std::size_t compared = 0;
        for (std::uint32_t v = 0; v < want.size(); ++v) {
            // Points that no triangle names have nothing to compare with.
            if (want[v] == kNoIndex || border[v]) continue;
            EXPECT_EQ(tin.ownerTriangle(v), want[v]) << "point " << v;
            ++compared;
        }
        // Guards against a test that passes because nearly all points were skipped.
        EXPECT_GT(compared, want.size() / 2);
    }
}

// The mesh with the triangles whose centroid lies in the box taken out, so that the rest ends at
// a hole; their neighbours name none there.
VelkTestMesh withHole(VelkTestMesh mesh, double x0, double y0, double x1, double y1)
{
    // Triangles name points by index and not by position in the list, so the coordinates are first
    // laid out by index.
    std::vector<double> px(mesh.maxPointIndex + 1), py(mesh.maxPointIndex + 1);
    for (const VelkTestMeshPoint& p : mesh.points) px[p.index] = p.x, py[p.index] = p.y;
    std::vector<std::uint32_t> dropped;
    // The centroid decides, so a triangle can reach into the box and still stay. The indexes of
    // those taken out are kept for the pass below.
    std::erase_if(mesh.triangles, [&](const VelkTestMeshTriangle& t) {
        double cx = 0.0, cy = 0.0;
        for (const std::uint32_t v : t.triangle.point) cx += px[v] / 3.0, cy += py[v] / 3.0;
        const bool inBox = cx > x0 && cx < x1 && cy > y0 && cy < y1;
        if (inBox) dropped.push_back(t.index);
        return inBox;
    });
    // Without this pass the remaining triangles would name neighbours that have no record, which
    // the loader refuses with kFailed, and the hole itself would never be tested. The surviving
    // triangles keep their old indexes, so the numbering now has gaps.
    for (VelkTestMeshTriangle& t : mesh.triangles)
        for (std::uint32_t& nb : t.triangle.neighbour)
            if (std::find(dropped.begin(), dropped.end(), nb) != dropped.end()) nb = kNoIndex;
    return mesh;
}

TEST(TinIndexedInput, AHoleInIndexedTrianglesIsFilledHiddenAndRefusesNumberedFaces)
{
    auto source = makeMarkedTin();
    // The same centroid rule and the same box as in the withHole() call below; the two must be
    // changed together.
    const auto kept = [](const VelkTriangleSignature& s) {
        const double cx = (s.corners[0][0] + s.corners[1][0] + s.corners[2][0]) / 3.0;
        const double cy = (s.corners[0][1] + s.corners[1][1] + s.corners[2][1]) / 3.0;
        return !(cx > 65 && cx < 85 && cy > 65 && cy < 85);
    };
    std::vector<VelkTriangleSignature> want;
    for (const VelkTriangleSignature& s : triangleSignatures(*source, false, true))
        if (kept(s)) want.push_back(s);
    const VelkTestMesh mesh = withHole(meshOf(*source, false), 65, 65, 85, 85);
    // Makes sure the box really took triangles out.
    ASSERT_LT(mesh.triangles.size(), meshOf(*source, false).triangles.size());
    VelkSurfaceTinImp tin;
    VelkTestIndexedReader reader(mesh);
    ASSERT_EQ(tin.createFromPointsAndTriangles(&reader), VelkSurfaceStatus::kOk);
    EXPECT_TRUE(tin.validate(nullptr));
    // The fill must not show up among the compared triangles, and those around the hole must be
    // unchanged.
    EXPECT_EQ(triangleSignatures(tin, false, true), want);
    double z = 0.0;
    // The middle of the box is covered by the fill, but being hidden it gives no elevation.
    EXPECT_NE(tin.findElevationAtXY(75, 75, z), VelkSurfaceStatus::kOk);

    // Numbered faces must have one outer border: a hole refuses them.
    VelkTestPointAndFaceReader faces(mesh);
    VelkSurfaceTinImp fromFaces;
    EXPECT_EQ(fromFaces.addPointsAndFaces(&faces), VelkSurfaceStatus::kBoundaryNotSimple);
    EXPECT_TRUE(isEmpty(fromFaces));
}

// The damage is done to a fresh export each time, so the cases cannot influence one another and
// their order does not matter.
struct MeshFault {
    const char* name;
    std::function<void(VelkTestMesh&)> damage;
    VelkSurfaceStatus::Status want;
};

// Triangle k of the mesh by position in the list (not by index).
VelkIndexedTriangle& tri(VelkTestMesh& m, std::size_t k)
{
    return m.triangles[k].triangle;
}

TEST(TinIndexedInput, CorruptedIndexedTrianglesFailAndLeaveAnEmptyTin)
{
    // The two cases with huge maximum indexes change just the announced number, with points and
    // triangles intact. The refusal thus has to come from the announced size, with
    // kCannotAddRecord and not kFailed.
    const MeshFault kFaults[] = {
        {"vertex without a record", [](VelkTestMesh& m) { tri(m, 3).point[1] = 900000; }, VelkSurfaceStatus::kFailed},
        {"vertex kNoIndex", [](VelkTestMesh& m) { tri(m, 3).point[0] = kNoIndex; }, VelkSurfaceStatus::kFailed},
        {"neighbour without a record", [](VelkTestMesh& m) { tri(m, 2).neighbour[0] = 900000; },
         VelkSurfaceStatus::kFailed},
        {"neighbour that does not name it back",
         [](VelkTestMesh& m) {
             // Real neighbours are replaced by the triangle at position 9, while border edges stay
             // open. The index is a valid one, so the fault can be found only by looking for the
             // link back.
             for (std::uint32_t& nb : tri(m, 2).neighbour)
                 if (nb != kNoIndex) nb = m.triangles[9].index;
         },
         VelkSurfaceStatus::kFailed},
        {"triangle past the highest index named",
         [](VelkTestMesh& m) { m.maxTriangleIndex = m.triangles.back().index - 1; }, VelkSurfaceStatus::kFailed},
        {"point past the highest index named", [](VelkTestMesh& m) { m.maxPointIndex = 10; }, VelkSurfaceStatus::kFailed},
        {"clockwise triangle", [](VelkTestMesh& m) { std::swap(tri(m, 4).point[1], tri(m, 4).point[2]); },
         VelkSurfaceStatus::kNotCounterClockwise},
        {"point count wraps", [](VelkTestMesh& m) { m.maxPointIndex = 0xFFFFFFFEu; }, VelkSurfaceStatus::kCannotAddRecord},
        {"triangle count beyond the records", [](VelkTestMesh& m) { m.maxTriangleIndex = 0xFFFFFFF0u; },
         VelkSurfaceStatus::kCannotAddRecord},
    };
    auto source = makeMarkedTin();
    for (const MeshFault& f : kFaults) {
        SCOPED_TRACE(f.name);
        VelkTestMesh mesh = meshOf(*source, false);
        f.damage(mesh);
        VelkTestIndexedReader reader(mesh);
        VelkSurfaceTinImp tin;
        EXPECT_EQ(tin.createFromPointsAndTriangles(&reader), f.want);
        EXPECT_TRUE(isEmpty(tin));
    }
}

// Faces report some faults differently from indexed triangles: a neighbour that does not name the
// face back is kInconsistentTopology here and kFailed there.
TEST(TinIndexedInput, CorruptedIndexedFacesFailAndLeaveAnEmptyTin)
{
    const MeshFault kFaults[] = {
        {"a shared edge missing one neighbour",
         [](VelkTestMesh& m) {
             for (std::uint32_t& nb : tri(m, 5).neighbour)
                 if (nb != kNoIndex) {
                     // Only the first link found is cleared. The face on the other side still
                     // names this one, so the edge is a border from one side and shared from the
                     // other.
                     nb = kNoIndex;
                     break;
                 }
         },
         VelkSurfaceStatus::kBoundaryNotSimple},
        {"clockwise face", [](VelkTestMesh& m) { std::swap(tri(m, 4).point[1], tri(m, 4).point[2]); },
         VelkSurfaceStatus::kNotCounterClockwise},
        {"vertex without a record", [](VelkTestMesh& m) { tri(m, 3).point[1] = 900000; }, VelkSurfaceStatus::kFailed},
        {"neighbour without a record", [](VelkTestMesh& m) { tri(m, 2).neighbour[0] = 900000; },
         VelkSurfaceStatus::kFailed},
        {"neighbour that does not name it back",
         [](VelkTestMesh& m) {
             for (std::uint32_t& nb : tri(m, 2).neighbour)
                 if (nb != kNoIndex) nb = m.triangles[9].index;
         },
         VelkSurfaceStatus::kInconsistentTopology},
    };
    auto source = makeMarkedTin();
    for (const MeshFault& f : kFaults) {
        SCOPED_TRACE(f.name);
        VelkTestMesh mesh = meshOf(*source, false);
        f.damage(mesh);
        VelkTestPointAndFaceReader reader(mesh);
        VelkSurfaceTinImp tin;
        EXPECT_EQ(tin.addPointsAndFaces(&reader), f.want);
        EXPECT_TRUE(isEmpty(tin));
    }
    VelkTestPointAndFaceReader reader(meshOf(*source, false));
    // The mesh itself is sound; the highest face set on the reader is far too low for it.
    reader.knownMaxFace = 5;
    VelkSurfaceTinImp tin;
    EXPECT_EQ(tin.addPointsAndFaces(&reader), VelkSurfaceStatus::kFailed);
    EXPECT_TRUE(isEmpty(tin));
}

// Faces are read in the host's order and the first one that fails decides, however closely a face
// failing another way follows it or comes before it: a clockwise face, a vertex without a record
// (kFailed) or a face index beyond the record limit (kCannotAddRecord).
TEST(TinIndexedInput, TheFirstFailingFaceDecidesTheStatus)
{
    // The largest value of the type, so it compares above each real position. The choice of the
    // expected status below depends on that when no face is clockwise.
    constexpr std::size_t kNone = ~std::size_t{0};
    enum class Other { kNone, kVertex, kIndex };
    // Positions in the reading order, not face indexes. Either fault may be absent.
    struct Case {
        std::size_t clockwise;
        Other other;
        std::size_t otherAt;
    };
    auto source = makeMarkedTin();
    const VelkTestMesh clean = meshOf(*source, false);
    const std::size_t last = clean.triangles.size() - 1;
    // The table uses fixed positions up to 200, which must exist in the mesh.
    ASSERT_GT(last, 200u);
    // Pairs lie next to each other, as 31 and 32, or far apart, as 100 and 200, and come in both
    // orders. The last positions are included so that a fault at the very end is not lost.
    const Case kCases[] = {
        {0, Other::kNone, kNone},         {0, Other::kVertex, 1},          {0, Other::kIndex, 2},
        {30, Other::kVertex, 31},         {31, Other::kVertex, 32},        {31, Other::kIndex, 33},
        {32, Other::kVertex, 31},         {40, Other::kIndex, 39},         {63, Other::kVertex, 64},
        {63, Other::kVertex, 100},        {64, Other::kIndex, 127},        {100, Other::kVertex, 200},
        {last, Other::kNone, kNone},      {last - 1, Other::kVertex, last}, {last, Other::kVertex, last - 1},
        {last, Other::kIndex, last - 20}, {kNone, Other::kVertex, 33},     {kNone, Other::kIndex, last},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "clockwise at " << c.clockwise << ", other fault at " << c.otherAt);
        VelkTestMesh mesh = clean;
        // Swapping two corners reverses the turn of the face and leaves its points valid, so the
        // orientation alone is wrong.
        if (c.clockwise != kNone) std::swap(tri(mesh, c.clockwise).point[1], tri(mesh, c.clockwise).point[2]);
        if (c.other == Other::kVertex) tri(mesh, c.otherAt).point[2] = 900000;
        if (c.other == Other::kIndex) mesh.triangles[c.otherAt].index = 0x7FFFFFFFu;
        VelkSurfaceStatus::Status want = VelkSurfaceStatus::kNotCounterClockwise;
        // For a clockwise face at 40 and a bad index at 39 the index is read first, giving
        // kCannotAddRecord; with 63 and 64 the clockwise face comes first. Without a clockwise
        // face, kNone is above any position and the other fault decides.
        if (c.other != Other::kNone && c.otherAt < c.clockwise)
            want = c.other == Other::kVertex ? VelkSurfaceStatus::kFailed : VelkSurfaceStatus::kCannotAddRecord;
        VelkTestPointAndFaceReader reader(mesh);
        VelkSurfaceTinImp tin;
        EXPECT_EQ(tin.addPointsAndFaces(&reader), want);
        EXPECT_TRUE(isEmpty(tin));
    }
}

TEST(TinIndexedInput, RefusesATinThatHasTrianglesAndMapsReaderPointTypes)
{
    auto source = makeMarkedTin();
    VelkTestMesh mesh = meshOf(*source, false);
    // The indexes are noted from the mesh and used on the new TIN, which relies on the loader
    // keeping point indexes. Types 8 and 2 are the reader's numbers and must arrive as kGridPoint
    // and kPointType4.
    const std::uint32_t p8 = mesh.points[0].index, p2 = mesh.points[1].index;
    mesh.points[0].type = 8;
    mesh.points[1].type = 2;
    VelkTestIndexedReader reader(mesh);
    EXPECT_EQ(source->createFromPointsAndTriangles(&reader), VelkSurfaceStatus::kFailed);
    // The refusal must not clear what the TIN already held.
    EXPECT_GT(source->getNumberOfTriangles(), 2u);
    VelkSurfaceTinImp tin;
    ASSERT_EQ(tin.createFromPointsAndTriangles(&reader), VelkSurfaceStatus::kOk);
    EXPECT_EQ(tin.getPointType(p8), VelkSurfacePoint::kGridPoint);
    EXPECT_EQ(tin.getPointType(p2), VelkSurfacePoint::kPointType4);
    EXPECT_EQ(tin.createFromPointsAndTriangles(nullptr), VelkSurfaceStatus::kFailed);
}

TEST(TinPointsAndEdges, EdgesGoInLockedAndPositionsAreCheckedFirst)
{
    auto tin = buildDelaunayTin(squareTerrainPoints(60, 9));
    KoArray<KoGePoint3d> points;
    for (const KoGePoint3d& p : {KoGePoint3d(10.5, 10.5, 1), KoGePoint3d(80.5, 70.5, 2), KoGePoint3d(20.5, 85.5, 3),
                                 KoGePoint3d(50.5, 50.5, -1e20)})
        points.append(p);
    // The first edge is good and the second names position 7 of four points. The unchanged point
    // count then shows that positions are checked before anything is inserted.
    std::vector<VelkEdgeCollectionItem> bad{{0, 1}, {1, 7}};
    const std::uint32_t before = tin->records().pointCount();
    EXPECT_EQ(tin->addPointsAndEdges(points, bad), VelkSurfaceStatus::kFailed);
    EXPECT_EQ(tin->records().pointCount(), before);

    // The last point has no elevation: its edge is left out.
    std::vector<VelkEdgeCollectionItem> edges{{0, 1}, {1, 2}, {2, 3}};
    ASSERT_EQ(tin->addPointsAndEdges(points, edges), VelkSurfaceStatus::kOk);
    EXPECT_TRUE(tin->validate(nullptr));
    // Finds both ends by position and wants one direct edge between them that is locked. An edge
    // split by a point in between would not count.
    const auto joined = [&](const KoGePoint3d& a, const KoGePoint3d& b) {
        std::uint32_t pa, pb, t;
        VelkSurfaceTin::VelkSurfaceTinTriangleEdge e;
        return tin->findPointAtXY(a.x, a.y, &pa) == VelkSurfaceStatus::kOk &&
               tin->findPointAtXY(b.x, b.y, &pb) == VelkSurfaceStatus::kOk && tin->findConnectingEdge(pa, pb, &t, &e) &&
               tin->getEdgeLockedFlag(t, e);
    };
    EXPECT_TRUE(joined(points[0], points[1]));
    EXPECT_TRUE(joined(points[1], points[2]));
}

TEST(TinPointsAndEdges, DataClipCutsEdgesAndSharesPoints)
{
    auto tin = buildDelaunayTin(squareTerrainPoints(60, 9));
    KoArray<KoGePoint3d> clip;
    for (const KoGePoint3d& p : {KoGePoint3d(0, 0, 0), KoGePoint3d(60, 0, 0), KoGePoint3d(60, 100, 0),
                                 KoGePoint3d(0, 100, 0)})
        clip.append(p);
    ASSERT_EQ(tin->setDataClip(clip), VelkSurfaceStatus::kOk);
    KoArray<KoGePoint3d> points;
    // 0 and 3 share their coordinates; the edge 1 -> 2 crosses x = 60.
    for (const KoGePoint3d& p : {KoGePoint3d(10, 10, 1), KoGePoint3d(40, 20, 2), KoGePoint3d(80, 20, 2),
                                 KoGePoint3d(10, 10, 1), KoGePoint3d(90, 90, 5)})
        points.append(p);
    // The first, second and fourth edges are one and the same after clipping: direction does not
    // matter, and point 3 falls together with point 0.
    std::vector<VelkEdgeCollectionItem> edges{{0, 1}, {1, 0}, {1, 2}, {3, 1}};
    // Both arguments are also output: the call replaces them with the clipped points and the edges
    // renumbered to match. Point (90, 90) is outside the clip and named by no edge, so it is gone.
    ASSERT_EQ(tin->addPointsAndEdges(points, edges), VelkSurfaceStatus::kOk);
    // Output points: (10, 10), (40, 20) and the crossing (60, 20); edges (0, 1) and (1, 2) once each.
    ASSERT_EQ(points.length(), 3);
    // The edge runs from x = 40 to x = 80 at y = 20 and is cut halfway, and the crossing takes the
    // place of its outer end.
    EXPECT_DOUBLE_EQ(points[2].x, 60.0);
    ASSERT_EQ(edges.size(), 2u);
    EXPECT_TRUE(tin->validate(nullptr));
}

} // namespace
