/*
 * Compares the clipping of a triangle mesh by polygons with areas computed independently by oracle
 * functions. Each mesh is a regular lattice, so a piece handed to a callback can be traced to its
 * source triangle by its centroid alone. PieceCollector sums the area per triangle and counts
 * pieces with a wrong shape, orientation or height; the tests then compare the sums with the
 * oracle triangle by triangle. Other tests cover overlapping polygons, an empty polygon list,
 * polygons that are refused and a callback that stops the enumeration.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <tuple>

#include "support/VelkFakeSurface.h"
#include "support/VelkGeometryOracles.h"

namespace {

double height(double x, double y)
{
    return 0.5 * x * y + x - 2.0 * y; // curved, so each triangle has its own plane
}

// A grid of nx by ny square cells with side h, starting at (x0, y0). The triangle keys below
// depend on these values, so a piece must be looked up with the lattice that made its mesh.
struct Lattice {
    int nx, ny;
    double x0, y0, h;
    std::shared_ptr<VelkFakeMesh> mesh() const { return std::make_shared<VelkFakeMesh>(nx, ny, x0, y0, h, height); }
};

// Which lattice triangle holds a point strictly inside it: its cell and whether it is the lower one.
using TriangleKey = std::tuple<int, int, bool>;

// Each cell is divided by the diagonal from its lower left to its upper right corner. With origin
// 0 and h = 1 the point (2.7, 3.2) lies in cell (2, 3), and as 0.2 < 0.7 it belongs to the lower
// triangle. A point exactly on the diagonal would count as upper.
TriangleKey triangleAt(const Lattice& lattice, double x, double y)
{
    const double u = (x - lattice.x0) / lattice.h, v = (y - lattice.y0) / lattice.h;
    // The floor matters for points left of or below the origin: -0.3 belongs to cell -1, while a
    // bare cast would give 0.
    const int i = static_cast<int>(std::floor(u)), j = static_cast<int>(std::floor(v));
    return {i, j, v - j < u - i};
}

// The height of the lattice triangle's plane at (x, y), from its three corners.
double planeHeight(const Lattice& lattice, const TriangleKey& key, double x, double y)
{
    // Corner a is the lower left of the cell and c the upper right, both shared by the two
    // triangles. Corner b is the lower right for the lower triangle and the upper left for the
    // upper one.
    const auto [i, j, lower] = key;
    const double h = lattice.h;
    const double xa = lattice.x0 + i * h, ya = lattice.y0 + j * h;
    const double za = height(xa, ya), zc = height(xa + h, ya + h);
    const double zb = lower ? height(xa + h, ya) : height(xa, ya + h);
    const double u = (x - xa) / h, v = (y - ya) / h;
    // Walks from a along one cell side to b and along the other to c, adding the height change of
    // each. In the unit cell at the origin the lower corners have heights 0, 1 and -0.5, so at
    // (0.75, 0.25) the plane gives 0.75 - 0.375 = 0.375. The curved function gives 0.34375 there,
    // so heights taken from it instead of the plane would be noticed.
    return lower ? za + u * (zb - za) + v * (zc - zb) : za + v * (zb - za) + u * (zc - zb);
}

// Uses the first three points only. The centroid of a triangle with area lies strictly inside it,
// whereas its corners may lie on mesh edges, where the source triangle is ambiguous. The height is
// not needed for the lookup and is set to 0.
KoGePoint3d centroid(const KoArray<KoGePoint3d>& corners)
{
    return {(corners[0].x + corners[1].x + corners[2].x) / 3, (corners[0].y + corners[1].y + corners[2].y) / 3, 0};
}

// Clipping at a polygon vertex may leave a piece of rounding size, of no area in effect.
constexpr double kSliverArea = 1e-12;

// Adds up the pieces per source triangle and checks each one on the way.
struct PieceCollector {
    const Lattice* lattice;
    // A triangle that produced no piece has no entry; looking it up with [] then gives an area of
    // 0.
    std::map<TriangleKey, double> area;
    int pieces = 0;
    // Failures are counted over the whole enumeration and checked once at its end.
    int failures = 0;

    static bool add(KoArray<KoGePoint3d>& piece, void* data)
    {
        // The callback is static, so the collector arrives through the user pointer and must
        // outlive the enumeration.
        auto& self = *static_cast<PieceCollector*>(data);
        ++self.pieces;
        if (piece.length() != 3) {
            ++self.failures;
            return true;
        }
        const double a = velktest::shoelaceArea({piece[0], piece[1], piece[2]});
        // Written as a negated comparison so that an area that is not a number fails as well.
        if (!(a > 0.0)) ++self.failures; // counter-clockwise, never a piece without area
        const KoGePoint3d c = centroid(piece);
        const TriangleKey key = triangleAt(*self.lattice, c.x, c.y);
        // A rounding sliver on a mesh edge cannot be told from its neighbour's.
        if (a > kSliverArea)
            for (int k = 0; k < 3; ++k)
                if (std::abs(piece[k].z - planeHeight(*self.lattice, key, piece[k].x, piece[k].y)) > 1e-9)
                    ++self.failures;
        // Slivers are added too. Each is at most 1e-12, well below the tolerance of 1e-9 used for
        // the sums.
        self.area[key] += a;
        return true;
    }
};

// The lattice triangles as key and corners, for the oracle side of each comparison.
std::map<TriangleKey, std::array<KoGePoint3d, 3>> latticeTriangles(const Lattice& lattice, const VelkFakeMesh& mesh)
{
    // The key is found from the centroid, just as for the pieces, so the match does not depend on
    // the order of the triangles in the mesh.
    std::map<TriangleKey, std::array<KoGePoint3d, 3>> result;
    for (const auto& t : mesh.triangles) {
        KoArray<KoGePoint3d> corners;
        for (int k = 0; k < 3; ++k) corners.append(mesh.points[t[k]]);
        const KoGePoint3d c = centroid(corners);
        result[triangleAt(lattice, c.x, c.y)] = {corners[0], corners[1], corners[2]};
    }
    return result;
}

double triangleArea(const std::array<KoGePoint3d, 3>& t)
{
    return velktest::shoelaceArea({t[0], t[1], t[2]});
}

// The fixed seed, vertex count, centre and radius describe a star polygon that comes out the same
// on each run of the program.
struct PolygonCase {
    const char* name;
    Lattice lattice;
    unsigned seed;
    int vertices;
    KoGePoint3d centre;
    int radius;
};

// Integer polygons on an integer lattice put many polygon vertices on mesh vertices and edges; the
// offset lattice is general position. The last polygon reaches past the mesh.
const PolygonCase kPolygonCases[] = {
    {"on lattice vertices", {12, 12, 0, 0, 1}, 7, 9, {6, 6, 0}, 5},
    {"general position", {10, 9, 0.31, -0.17, 1.3}, 11, 14, {6, 6, 0}, 5},
    {"past the border", {8, 8, 0, 0, 1}, 3, 7, {7, 3, 0}, 6},
};

} // namespace

TEST(SurfaceImpPolygonClip, PiecesInsideAndOutsideMatchTheOracleTriangleByTriangle)
{
    for (const PolygonCase& test : kPolygonCases) {
        SCOPED_TRACE(test.name);
        // Each case has its own generator, so adding or removing a case does not alter the
        // polygons of the others.
        std::mt19937 rng(test.seed);
        const KoArray<KoGePoint3d> polygon = velktest::makeStarPolygon(rng, test.vertices, test.centre, test.radius);
        const auto mesh = test.lattice.mesh();
        VelkFakeSurfaceImp imp(mesh);
        const auto triangles = latticeTriangles(test.lattice, *mesh);
        for (const bool inside : {true, false}) {
            SCOPED_TRACE(inside ? "inside" : "outside");
            // A new collector for each mode keeps the inside and outside areas from being summed
            // together.
            PieceCollector pieces{&test.lattice, {}};
            ASSERT_TRUE(imp.enumTrianglesPolygonClip(polygon, PieceCollector::add, &pieces, inside));
            EXPECT_EQ(pieces.failures, 0);
            EXPECT_GT(pieces.pieces, 0);
            for (const auto& [key, corners] : triangles) {
                const double within = velktest::triangleIntersectionArea(corners[0], corners[1], corners[2], polygon);
                // The two modes must share each triangle without gap or overlap. If 0.2 of a
                // triangle of area 0.5 lies within the polygon, the pieces outside must add up to
                // 0.3.
                const double expected = inside ? within : triangleArea(corners) - within;
                EXPECT_NEAR(pieces.area[key], expected, 1e-9);
            }
        }
    }
}

TEST(SurfaceImpPolygonClip, OutsideSeveralPolygonsLeavesWhatNoneCovers)
{
    const Lattice lattice{12, 10, 0.2, 0.1, 1.1};
    const auto mesh = lattice.mesh();
    VelkFakeSurfaceImp imp(mesh);
    const auto triangles = latticeTriangles(lattice, *mesh);
    std::mt19937 rng(5);
    // These polygons draw from one generator in turn, so changing one of them also changes those
    // made after it.
    KoArray<KoGePoint3d> left = velktest::makeStarPolygon(rng, 8, {3, 5, 0}, 4);
    KoArray<KoGePoint3d> right = velktest::makeStarPolygon(rng, 10, {11, 6, 0}, 4);
    KoArray<KoGePoint3d> big = velktest::makeStarPolygon(rng, 6, {6, 6, 0}, 7);
    KoArray<KoGePoint3d> withinBig = velktest::makePolygon({{5, 5, 0}, {7, 5, 0}, {6, 7, 0}});

    // Disjoint polygons each take their own share; a polygon inside another takes nothing more.
    struct {
        const char* name;
        std::vector<KoArray<KoGePoint3d>*> polygons;
        // Lists the polygons whose areas are subtracted in the oracle. An inner polygon is left
        // out, since its area is already part of the outer one and would be taken off twice.
        std::vector<const KoArray<KoGePoint3d>*> covering;
    } cases[] = {
        {"two apart", {&left, &right}, {&left, &right}},
        {"nested, inner first", {&withinBig, &big}, {&big}},
        {"nested, outer first", {&big, &withinBig}, {&big}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        KoArray<void*> polygons;
        // The array holds untyped pointers to the polygons, which therefore have to exist until
        // the enumeration is over.
        for (auto* polygon : test.polygons) polygons.append(polygon);
        PieceCollector pieces{&lattice, {}};
        ASSERT_TRUE(imp.enumClippedTrianglesOutsidePolygons(polygons, PieceCollector::add, &pieces));
        EXPECT_EQ(pieces.failures, 0);
        for (const auto& [key, corners] : triangles) {
            double expected = triangleArea(corners);
            for (const auto* polygon : test.covering)
                expected -= velktest::triangleIntersectionArea(corners[0], corners[1], corners[2], *polygon);
            EXPECT_NEAR(pieces.area[key], expected, 1e-9);
        }
    }
}

TEST(SurfaceImpPolygonClip, OverlappingPolygonsLeaveNoPieceInsideEither)
{
    const Lattice lattice{10, 10, 0, 0, 1};
    VelkFakeSurfaceImp imp(lattice.mesh());
    KoArray<KoGePoint3d> first = velktest::makePolygon({{1, 1, 0}, {6, 1, 0}, {6, 6, 0}, {1, 6, 0}});
    KoArray<KoGePoint3d> second = velktest::makePolygon({{3.5, 3.2, 0}, {8.7, 4.1, 0}, {5.3, 9.4, 0}});
    KoArray<void*> polygons;
    polygons.append(&first);
    polygons.append(&second);
    struct State {
        const KoArray<KoGePoint3d>* first;
        const KoArray<KoGePoint3d>* second;
        double area = 0;
        int inside = 0;
    } state{&first, &second};
    const auto collect = [](KoArray<KoGePoint3d>& piece, void* data) {
        auto& s = *static_cast<State*>(data);
        const KoGePoint3d c = centroid(piece);
        // A winding number other than zero means inside, whichever way the polygon runs. The
        // centroid is tested because the corners of a valid piece may lie on the polygon's border.
        if (velktest::windingNumber(c.x, c.y, *s.first) != 0 || velktest::windingNumber(c.x, c.y, *s.second) != 0)
            ++s.inside;
        s.area += velktest::shoelaceArea({piece[0], piece[1], piece[2]});
        return true;
    };
    ASSERT_TRUE(imp.enumClippedTrianglesOutsidePolygons(polygons, collect, &state));
    EXPECT_EQ(state.inside, 0);
    // Outside both is the mesh less the union: square plus triangle less their common part.
    const double triangle = velktest::shoelaceArea({second[0], second[1], second[2]});
    const double common = velktest::triangleIntersectionArea(second[0], second[1], second[2], first);
    // The mesh covers 10 x 10 = 100 and the square 5 x 5 = 25. The triangle has an area of 15.31,
    // and the common part is added back because it is contained in both figures.
    EXPECT_NEAR(state.area, 100 - (25 + triangle - common), 1e-9);
}

TEST(SurfaceImpPolygonClip, NoPolygonsHandsOverEveryTriangleUnchanged)
{
    const Lattice lattice{4, 3, 0.5, 0.25, 2};
    const auto mesh = lattice.mesh();
    // A hidden triangle must not be handed over, even when there is nothing to clip.
    mesh->hidden[5] = 1;
    VelkFakeSurfaceImp imp(mesh);
    std::vector<std::array<KoGePoint3d, 3>> seen;
    const auto collect = [](KoArray<KoGePoint3d>& corners, void* data) {
        static_cast<std::vector<std::array<KoGePoint3d, 3>>*>(data)->push_back({corners[0], corners[1], corners[2]});
        return true;
    };
    ASSERT_TRUE(imp.enumClippedTrianglesOutsidePolygons(KoArray<void*>(), collect, &seen));
    std::vector<std::array<KoGePoint3d, 3>> expected;
    for (std::size_t t = 0; t < mesh->triangles.size(); ++t)
        if (!mesh->hidden[t])
            expected.push_back({mesh->points[mesh->triangles[t][0]], mesh->points[mesh->triangles[t][1]],
                                mesh->points[mesh->triangles[t][2]]});
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t t = 0; t < seen.size(); ++t)
        for (int k = 0; k < 3; ++k) {
            // Exact equality is intended: without polygons the corners pass through without any
            // arithmetic, and the triangles come in mesh order.
            EXPECT_EQ(seen[t][k].x, expected[t][k].x);
            EXPECT_EQ(seen[t][k].y, expected[t][k].y);
            EXPECT_EQ(seen[t][k].z, expected[t][k].z);
        }
}

TEST(SurfaceImpPolygonClip, PolygonsThatCannotBeClippersGiveFalseAndNoPiece)
{
    VelkFakeSurfaceImp imp(Lattice{6, 6, 0, 0, 1}.mesh());
    KoArray<KoGePoint3d> good = velktest::makePolygon({{1, 1, 0}, {4, 1, 0}, {4, 4, 0}, {1, 4, 0}});
    // The edges cross at (2.5, 2.5), so the ring has no single interior to clip against.
    KoArray<KoGePoint3d> bowTie = velktest::makePolygon({{1, 1, 0}, {4, 4, 0}, {4, 1, 0}, {1, 4, 0}});
    KoArray<KoGePoint3d> twoPoints = velktest::makePolygon({{1, 1, 0}, {4, 4, 0}});
    int calls = 0;
    const auto count = [](KoArray<KoGePoint3d>&, void* data) {
        ++*static_cast<int*>(data);
        return true;
    };

    for (KoArray<KoGePoint3d>* bad : {&bowTie, &twoPoints}) {
        EXPECT_FALSE(imp.enumTrianglesPolygonClip(*bad, count, &calls, true));
        EXPECT_FALSE(imp.enumTrianglesPolygonClip(*bad, count, &calls, false));
        KoArray<void*> polygons; // the valid clipper built before the bad one is released
        polygons.append(&good);
        polygons.append(bad);
        EXPECT_FALSE(imp.enumClippedTrianglesOutsidePolygons(polygons, count, &calls));
    }
    // The null entry follows a valid polygon, so the refusal must also hold when part of the list
    // has been accepted.
    KoArray<void*> withNull;
    withNull.append(&good);
    withNull.append(nullptr);
    EXPECT_FALSE(imp.enumClippedTrianglesOutsidePolygons(withNull, count, &calls));
    // The count runs through all the calls above: a bad polygon is noticed before the first piece
    // is handed over, so a caller never receives part of a result.
    EXPECT_EQ(calls, 0);
}

TEST(SurfaceImpPolygonClip, ACallbackReturningFalseStopsTheEnumeration)
{
    VelkFakeSurfaceImp imp(Lattice{6, 6, 0, 0, 1}.mesh());
    KoArray<KoGePoint3d> first = velktest::makePolygon({{0.5, 0.5, 0}, {3.5, 0.5, 0}, {3.5, 3.5, 0}, {0.5, 3.5, 0}});
    KoArray<KoGePoint3d> second = velktest::makePolygon({{2.2, 2.1, 0}, {5.4, 2.6, 0}, {3.1, 5.7, 0}});
    int calls = 0;
    const auto stop = [](KoArray<KoGePoint3d>&, void* data) {
        ++*static_cast<int*>(data);
        return false;
    };
    // A stop requested by the callback is reported as false, the same result as for a polygon that
    // is refused.
    EXPECT_FALSE(imp.enumTrianglesPolygonClip(first, stop, &calls, true));
    EXPECT_EQ(calls, 1);

    calls = 0;
    KoArray<void*> polygons;
    // The two polygons overlap, as the corner (2.2, 2.1) of the second lies inside the first. The
    // stop must still take effect at the first piece, with no further call for the other polygon.
    polygons.append(&first);
    polygons.append(&second);
    EXPECT_FALSE(imp.enumClippedTrianglesOutsidePolygons(polygons, stop, &calls));
    EXPECT_EQ(calls, 1);
}
