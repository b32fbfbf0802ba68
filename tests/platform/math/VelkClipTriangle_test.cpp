/*
 * Checks the two triangle clippers, one giving triangles and one giving polygons, by summing the
 * pieces they pass to a callback. The sums are compared with an independently computed
 * intersection area, or with areas worked out by hand. A clipper is built once for a polygon and a
 * side to keep, then used for many triangles; the callback's data pointer leads to a Pieces
 * record, which must hold the current triangle before clipping starts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "platform/math/VelkClipTriangleToPolygons.h"
#include "platform/math/VelkClipTriangleToTriangles.h"
#include "platform/math/VelkGeUtils.h"
#include "support/VelkGeometryOracles.h"

using velktest::makePolygon;

namespace {

struct Pieces {
    double area = 0.0;
    int count = 0;
    // The count is at least 1 when it is compared, so -1 never matches and means no limit.
    int stopAfter = -1;
    bool allCounterClockwise = true;
    bool triangles = true;
    double worstPlaneError = 0.0;
    KoGePoint3d a, b, c; // the clipped triangle, to check z on its plane
};

// Solves the plane equation n . (p - a) = 0 for z. It divides by n.z, so the triangle must have an
// area when seen from above.
double planeZ(const Pieces& p, double x, double y)
{
    const KoGeVector3d n = VelkGeUtils::getNormal(p.a, p.b, p.c);
    return p.a.z - (n.x * (x - p.a.x) + n.y * (y - p.a.y)) / n.z;
}

// Clipper callback that adds a piece to the totals. The area keeps its sign, so a clockwise piece
// would both lower the sum and clear the orientation flag.
bool collect(KoArray<KoGePoint3d>& piece, void* data)
{
    auto* out = static_cast<Pieces*>(data);
    const double area = VelkGeUtils::polygonArea(piece, true);
    out->area += area;
    out->allCounterClockwise = out->allCounterClockwise && area > 0.0;
    out->triangles = out->triangles && piece.length() == 3;
    for (const auto& p : piece)
        out->worstPlaneError = std::max(out->worstPlaneError, std::fabs(p.z - planeZ(*out, p.x, p.y)));
    // False asks the clipper to stop: with stopAfter 2, the first piece returns true and the
    // second false.
    return ++out->count != out->stopAfter;
}

// Coordinates in the millions leave fewer digits for the fraction, so the clippers are tested
// where rounding matters.
const KoGePoint3d kOffset(-4e6, 2e6, 0.0);

} // namespace

TEST(VelkClipTriangle, PieceAreasAddUpToTheIntersectionWithThePolygon)
{
    std::mt19937 rng(51);
    std::uniform_real_distribution<double> coord(-1300.0, 1300.0);
    std::uniform_real_distribution<double> height(-50.0, 50.0);
    for (int round = 0; round < 12; ++round) {
        // Sizes grow from 5 to 95 over the first eleven rounds, and the last round uses 2000.
        const auto polygon = velktest::makeStarPolygon(rng, round == 11 ? 2000 : 5 + round * 9, kOffset, 1000);
        const double polygonArea = VelkGeUtils::polygonArea(polygon, false);
        for (const bool keepInside : {true, false}) {
            Pieces triPieces, polyPieces;
            VelkClipTriangleToTriangles toTriangles(polygon, &collect, &triPieces, keepInside);
            VelkClipTriangleToPolygons toPolygons(polygon, &collect, &polyPieces, keepInside);
            ASSERT_TRUE(toTriangles.isValid());
            ASSERT_TRUE(toPolygons.isValid());
            for (int k = 0; k < 60; ++k) {
                // Small, large and vertex-anchored triangles.
                const double scale = k % 3 == 0 ? 0.05 : 1.0;
                const KoGePoint3d a = k % 4 == 0 ? polygon[k % polygon.length()]
                                                 : KoGePoint3d(kOffset.x + coord(rng), kOffset.y + coord(rng), 0);
                // The first corner may be a polygon vertex, so it gets a height of its own here to
                // tilt the triangle's plane.
                const KoGePoint3d base(a.x, a.y, height(rng));
                const KoGePoint3d b(a.x + scale * coord(rng), a.y + scale * coord(rng), height(rng));
                const KoGePoint3d c(a.x + scale * coord(rng), a.y + scale * coord(rng), height(rng));
                const double triArea = std::fabs(VelkGeUtils::triangleArea(base, b, c));
                if (triArea < 1e-3) continue;
                const double inArea = velktest::triangleIntersectionArea(base, b, c, polygon);
                // The pieces outside must make up whatever the intersection leaves of the
                // triangle.
                const double want = keepInside ? inArea : triArea - inArea;
                // Only the area starts again for each triangle; the flags and the worst plane
                // error gather over all of them and are checked after the loop. The corners must
                // be set before clipping, as the callback measures z against them.
                for (auto* pieces : {&triPieces, &polyPieces}) {
                    pieces->area = 0.0;
                    pieces->a = base, pieces->b = b, pieces->c = c;
                }
                ASSERT_TRUE(toTriangles.clipTriangle(base, b, c));
                ASSERT_TRUE(toPolygons.clipTriangle(base, c, b)); // the other orientation
                // The allowed error grows with the areas involved, because a fixed one would be
                // too strict for large shapes or too loose for small ones.
                const double slack = 1e-7 * (triArea + polygonArea);
                EXPECT_NEAR(triPieces.area, want, slack) << "round " << round << " k " << k;
                EXPECT_NEAR(polyPieces.area, want, slack) << "round " << round << " k " << k;
            }
            EXPECT_TRUE(triPieces.allCounterClockwise && polyPieces.allCounterClockwise);
            EXPECT_TRUE(triPieces.triangles);
            EXPECT_LT(std::max(triPieces.worstPlaneError, polyPieces.worstPlaneError), 1e-6);
        }
    }
}

TEST(VelkClipTriangle, TrianglesOnTheBorderAndDegenerateInput)
{
    // 4 x 4 square with a repeated vertex, given clockwise and closed.
    const auto square = makePolygon({{0, 0, 0}, {0, 4, 0}, {4, 4, 0}, {4, 4, 0}, {4, 0, 0}, {0, 0, 0}});
    struct Case {
        const char* name;
        KoGePoint3d a, b, c;
        double inside;
        double outside;
    };
    // The two areas of a case add up to the triangle's own. The corner case has area 2, and its
    // long side x + y = 8 passes through (4, 4), leaving a unit square inside. The last one has
    // area 30 * 30 / 2 = 450, less the square's 16.
    const Case cases[] = {
        {"inside, sharing the border", {0, 0, 0}, {4, 0, 0}, {2, 2, 0}, 4.0, 0.0},
        {"outside, sharing the border", {0, 0, 0}, {2, -2, 0}, {4, 0, 0}, 0.0, 4.0},
        {"the square's own half", {0, 0, 0}, {4, 0, 0}, {4, 4, 0}, 8.0, 0.0},
        {"straddling a corner", {3, 3, 0}, {5, 3, 0}, {3, 5, 0}, 1.0, 1.0},
        {"without area", {1, 1, 0}, {2, 2, 0}, {3, 3, 0}, 0.0, 0.0},
        {"holding the whole square", {-10, -10, 0}, {20, -10, 0}, {-10, 20, 0}, 16.0, 434.0},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        for (const bool keepInside : {true, false}) {
            Pieces pieces;
            pieces.a = t.a, pieces.b = t.b, pieces.c = t.c;
            VelkClipTriangleToTriangles clip(square, &collect, &pieces, keepInside);
            ASSERT_TRUE(clip.isValid());
            ASSERT_TRUE(clip.clipTriangle(t.a, t.b, t.c));
            EXPECT_NEAR(pieces.area, keepInside ? t.inside : t.outside, 1e-12);
            // A sum near zero could still hide slivers, so where nothing is expected the callback
            // must not run at all.
            if ((keepInside ? t.inside : t.outside) == 0.0) {
                EXPECT_EQ(pieces.count, 0);
            }
        }
    }
    // Too few points, a border that crosses itself at (1, 1), and a coordinate that is not a
    // number. Clipping with such a polygon gives no pieces yet returns true, since no callback
    // asked to stop.
    for (const auto& bad :
         {makePolygon({{0, 0, 0}, {1, 1, 0}}), makePolygon({{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}}),
          makePolygon({{0, 0, 0}, {1, 0, 0}, {NAN, 1, 0}})}) {
        Pieces pieces;
        VelkClipTriangleToPolygons clip(bad, &collect, &pieces, true);
        EXPECT_FALSE(clip.isValid());
        EXPECT_TRUE(clip.clipTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
        EXPECT_EQ(pieces.count, 0);
    }
}

TEST(VelkClipTriangle, StopsOnFalseAndMayBeChained)
{
    // A comb: a concave polygon that cuts a wide triangle into several pieces.
    const auto comb = makePolygon({{0, 0, 0},
                                   {10, 0, 0},
                                   {10, 10, 0},
                                   {8, 10, 0},
                                   {8, 2, 0},
                                   {6, 2, 0},
                                   {6, 10, 0},
                                   {4, 10, 0},
                                   {4, 2, 0},
                                   {2, 2, 0},
                                   {2, 10, 0},
                                   {0, 10, 0}});
    Pieces pieces;
    pieces.stopAfter = 2;
    VelkClipTriangleToTriangles clip(comb, &collect, &pieces, true);
    ASSERT_TRUE(clip.isValid());
    // The triangle reaches all three teeth above y = 5, where gaps part them, so there are at
    // least three pieces and stopping at the second cuts the work short.
    pieces.a = {-1, 5, 0}, pieces.b = {11, 5, 0}, pieces.c = {5, 20, 0};
    EXPECT_FALSE(clip.clipTriangle({-1, 5, 0}, {11, 5, 0}, {5, 20, 0}));
    EXPECT_EQ(pieces.count, 2);

    // Outside of two polygons in turn: each piece outside the first is clipped by the second.
    struct Chain {
        const VelkClipTriangleToTriangles* second;
    };
    const auto left = makePolygon({{0, 0, 0}, {1, 0, 0}, {1, 4, 0}, {0, 4, 0}});
    const auto right = makePolygon({{3, 0, 0}, {4, 0, 0}, {4, 4, 0}, {3, 4, 0}});
    Pieces remaining;
    // Cutting a piece again does not leave its plane, so the original triangle's corners still
    // serve for the z check.
    remaining.a = {0, 0, 0}, remaining.b = {4, 0, 0}, remaining.c = {4, 4, 0};
    VelkClipTriangleToTriangles second(right, &collect, &remaining, false);
    Chain chain{&second};
    VelkClipTriangleToTriangles first(
        left,
        [](KoArray<KoGePoint3d>& piece, void* data) {
            // Each piece from this clipper is a triangle, so three points are all of it. Returning
            // the second clipper's result lets a stop asked for by the last callback end the first
            // clipper too.
            return static_cast<Chain*>(data)->second->clipTriangle(piece[0], piece[1], piece[2]);
        },
        &chain, false);
    ASSERT_TRUE(first.clipTriangle({0, 0, 0}, {4, 0, 0}, {4, 4, 0}));
    // The triangle's area 8 less the part in x <= 1 (0.5) and in x >= 3 (3.5).
    EXPECT_NEAR(remaining.area, 4.0, 1e-12);
}
