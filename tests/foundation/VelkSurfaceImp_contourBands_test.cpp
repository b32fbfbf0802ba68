/*
 * Checks how contour bands, the parts of a surface between two elevations, are cut from single
 * triangles and from whole surfaces, with and without a limiting polygon. Pieces reach the band
 * tests through one callback, BandSink::collect, which records them and can also tell the producer
 * to stop. Expected results come from a separate clipping routine, from areas of known shapes or
 * from a brute-force classification of triangles, so the code under test is not compared with
 * itself. The random trials use fixed generator seeds, so a failing trial can be repeated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "VelkSurfaceTolerances.h"
#include "foundation/VelkSurfaceImp.h"
#include "support/VelkContourFixtures.h"
#include "support/VelkFakeSurface.h"
#include "support/VelkGeometryOracles.h"
#include "support/VelkPolygonSideOracle.h"
#include "support/VelkTinBuiltFixtures.h"

namespace {

using Polygon = std::vector<KoGePoint3d>;
using Bands = std::vector<std::pair<double, double>>;

// One callback call: the ring as it was received, closing point included, and the index of its
// band in the request's list.
struct BandRecord {
    Polygon points;
    int band;
};

struct BandSink {
    std::vector<BandRecord> pieces;
    // Negative means never stop. Otherwise it is the number of pieces accepted before the refusal,
    // and the refused piece is recorded as well: with 4, the fifth call returns false and pieces
    // holds 5.
    int stopAfter = -1;
    // Static so that it fits a plain function pointer; the sink comes back as the void pointer and
    // must point to a BandSink. The points are copied, so a record does not depend on the caller's
    // array after the call.
    static bool collect(const KoArray<KoGePoint3d>& polygon, void* sink, int band)
    {
        auto& s = *static_cast<BandSink*>(sink);
        s.pieces.push_back({Polygon(polygon.begin(), polygon.end()), band});
        return s.stopAfter < 0 || static_cast<int>(s.pieces.size()) <= s.stopAfter;
    }
};

// The polygon cut by the half-space sign * (z - level) >= 0 (Sutherland-Hodgman, z interpolated).
Polygon clipByElevation(const Polygon& in, double level, double sign)
{
    Polygon out;
    for (std::size_t k = 0; k < in.size(); ++k) {
        const KoGePoint3d& p = in[k];
        const KoGePoint3d& q = in[(k + 1) % in.size()];
        // The sign picks the kept side: 1 keeps what lies above the level, -1 what lies below, so
        // cutting out a band takes two calls.
        const double dp = sign * (p.z - level), dq = sign * (q.z - level);
        // A corner exactly on the level is kept here, and the strict comparisons below add no
        // crossing beside it, so it is not doubled.
        if (dp >= 0) out.push_back(p);
        if ((dp > 0 && dq < 0) || (dp < 0 && dq > 0)) {
            // With sign 1, level 1 and an edge from z 0 to 4, dp is -1 and dq is 3, so t is -1 /
            // -4 = 0.25. The signs differ strictly, so the divisor cannot be zero. The new point
            // takes the level itself as z, free of rounding.
            const double t = dp / (dp - dq);
            out.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), level});
        }
    }
    return out;
}

// Shoelace sum over x and y: positive for a counter-clockwise ring, zero for an empty one. A
// repeated closing point adds a zero term, so open and closed rings give the same area.
double signedArea(const Polygon& ring)
{
    double twice = 0.0;
    for (std::size_t k = 0; k < ring.size(); ++k) {
        const KoGePoint3d& p = ring[k];
        const KoGePoint3d& q = ring[(k + 1) % ring.size()];
        twice += p.x * q.y - q.x * p.y;
    }
    return twice / 2.0;
}

// True if a single ring point lies within tol of p in x, y and z, each compared by itself.
bool containsPoint(const Polygon& ring, const KoGePoint3d& p, double tol)
{
    return std::any_of(ring.begin(), ring.end(), [&](const KoGePoint3d& q) {
        return std::fabs(p.x - q.x) <= tol && std::fabs(p.y - q.y) <= tol && std::fabs(p.z - q.z) <= tol;
    });
}

// The request keeps pointers to the sink and the bands, so both must outlive it; the non-const
// references keep temporaries out.
VelkSurfaceImpEnumContourBandsData bandRequest(BandSink& sink, Bands& bands, bool split)
{
    VelkSurfaceImpEnumContourBandsData request;
    request.callback = BandSink::collect;
    request.data = &sink;
    request.bands = &bands;
    request.split = split;
    return request;
}

// Puts the corners in rising elevation, the order in which the tests here pass them to the
// triangle functions. Sorting ignores the winding, so both orientations occur among the random
// triangles.
void sortByZ(KoGePoint3d (&p)[3])
{
    std::stable_sort(p, p + 3, [](const KoGePoint3d& a, const KoGePoint3d& b) { return a.z < b.z; });
}

TEST(ContourBands, BandPiecesAreTheTriangleCutByEachBand)
{
    std::mt19937 gen(17);
    std::uniform_real_distribution<double> u(-10.0, 10.0);
    std::uniform_int_distribution<int> cuts(1, 6);
    for (int trial = 0; trial < 300; ++trial) {
        KoGePoint3d p[3] = {{u(gen), u(gen), u(gen)}, {u(gen), u(gen), u(gen)}, {u(gen), u(gen), u(gen)}};
        if (trial % 5 == 0) p[1].z = p[0].z; // an edge at one elevation
        sortByZ(p);
        // Band limits across the z range, some exactly at a corner's elevation.
        std::vector<double> limits = {p[0].z - 1.0, p[2].z + 1.0};
        // These draws stay inside the triangle's z range, while the two outer limits lie 1 beyond
        // it. The bands together therefore cover the whole triangle, which the total area check at
        // the end relies on.
        for (int k = cuts(gen); k > 0; --k) limits.push_back(std::uniform_real_distribution<double>(p[0].z, p[2].z)(gen));
        if (trial % 3 == 0) limits.push_back(p[1].z);
        std::sort(limits.begin(), limits.end());
        // A limit that occurs twice would otherwise produce a band of zero height.
        limits.erase(std::unique(limits.begin(), limits.end()), limits.end());
        Bands bands;
        // Neighbouring bands share a limit: limits 0, 2, 5 give the bands (0, 2) and (2, 5).
        for (std::size_t k = 1; k < limits.size(); ++k) bands.emplace_back(limits[k - 1], limits[k]);

        for (const bool split : {false, true}) {
            BandSink sink;
            auto request = bandRequest(sink, bands, split);
            ASSERT_TRUE(VelkSurfaceImp::enumContourBandsInTriangle(p[0], p[1], p[2], &request));
            std::vector<double> areaOfBand(bands.size(), 0.0);
            for (const BandRecord& piece : sink.pieces) {
                // The smallest closed ring is three corners plus the repeated first point.
                ASSERT_GE(piece.points.size(), 4u);
                EXPECT_EQ(piece.points.front(), piece.points.back()) << "closed";
                const Polygon ring(piece.points.begin(), piece.points.end() - 1);
                // The small negative allowance is for slivers, whose computed area may round to
                // just below zero.
                EXPECT_GE(signedArea(ring), -1e-12) << "counter-clockwise";
                if (split) {
                    EXPECT_EQ(ring.size(), 3u);
                }
                // A band may arrive in several pieces when split, so areas are summed per band
                // before they are compared.
                areaOfBand[static_cast<std::size_t>(piece.band)] += std::fabs(signedArea(ring));
            }
            double total = 0.0;
            for (std::size_t k = 0; k < bands.size(); ++k) {
                // The expected shape: keep the part above the lower limit, then the part of that
                // below the upper one.
                const Polygon want = clipByElevation(clipByElevation({p[0], p[1], p[2]}, bands[k].first, 1.0),
                                                     bands[k].second, -1.0);
                // A band that misses the triangle or only touches it at a corner or edge leaves
                // fewer than three points, hence no area.
                const double wantArea = want.size() < 3 ? 0.0 : std::fabs(signedArea(want));
                EXPECT_NEAR(areaOfBand[k], wantArea, 1e-9 * (1.0 + wantArea)) << "band " << k;
                total += areaOfBand[k];
                // Split pieces are compared by area only, since one triangle of a quadrilateral
                // does not hold all corners of the expected shape.
                if (split) continue;
                for (const BandRecord& piece : sink.pieces) {
                    if (piece.band != static_cast<int>(k)) continue;
                    // Checking both directions means that no corner is invented and none is lost,
                    // whatever point the ring starts from.
                    for (const KoGePoint3d& q : piece.points) EXPECT_TRUE(containsPoint(want, q, 1e-7));
                    for (const KoGePoint3d& q : want) EXPECT_TRUE(containsPoint(piece.points, q, 1e-7));
                }
            }
            // Summed over all bands, the areas must give back the triangle, so nothing is lost or
            // counted twice at a shared limit.
            EXPECT_NEAR(total, std::fabs(signedArea({p[0], p[1], p[2]})), 1e-9 * (1.0 + total));
        }
    }
}

TEST(ContourBands, FlatTrianglesBelongToTheBandOfTheirElevationAndTheLastBandToItsTop)
{
    struct Case {
        const char* name;
        double z;
        Bands bands;
        std::vector<int> want;
    };
    // Together the cases fix a half-open rule: a band owns its lower limit but not its upper one,
    // except that the last band also owns its top. So z 1 goes to (1, 2) rather than (0, 1), and z
    // 2 stays in (1, 2) only when no band follows.
    const Case kCases[] = {
        {"at a shared limit", 1.0, {{0, 1}, {1, 2}}, {1}},
        {"at the top of the last band", 2.0, {{0, 1}, {1, 2}}, {1}},
        {"at the top of an inner band", 2.0, {{1, 2}, {2, 3}}, {1}},
        {"inside a band", 0.5, {{0, 1}, {1, 2}}, {0}},
        {"below every band", -1.0, {{0, 1}, {1, 2}}, {}},
        {"above every band", 2.5, {{0, 1}, {1, 2}}, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        BandSink sink;
        Bands bands = c.bands;
        auto request = bandRequest(sink, bands, false);
        // A flat triangle outside every band still returns true: finding nothing is not a stop.
        EXPECT_TRUE(VelkSurfaceImp::enumContourBandsInTriangle({0, 0, c.z}, {1, 0, c.z}, {0, 1, c.z}, &request));
        std::vector<int> got;
        for (const BandRecord& piece : sink.pieces) got.push_back(piece.band);
        EXPECT_EQ(got, c.want);
    }
}

TEST(ContourBands, SplitHandsAQuadrilateralAsTwoClosedTrianglesAndAFalseStopsAtOnce)
{
    // Band (0.5, 1.5) cuts a quadrilateral out of the triangle rising from z 0 to 4.
    Bands bands = {{0.5, 1.5}};
    BandSink sink;
    auto request = bandRequest(sink, bands, true);
    // On the first edge z is x / 2, so the limits fall at x 1 and 3; on the edge to (0, 4, 4) z
    // equals y, so they fall at y 0.5 and 1.5. These four points are the quadrilateral.
    ASSERT_TRUE(VelkSurfaceImp::enumContourBandsInTriangle({0, 0, 0}, {4, 0, 2}, {0, 4, 4}, &request));
    ASSERT_EQ(sink.pieces.size(), 2u);
    const Polygon& first = sink.pieces[0].points;
    const Polygon& second = sink.pieces[1].points;
    ASSERT_EQ(first.size(), 4u);
    ASSERT_EQ(second.size(), 4u);
    // Both triangles fan out from the same first corner, and the third corner of one is the second
    // of the other, so they share the diagonal.
    EXPECT_EQ(first[0], second[0]);
    EXPECT_EQ(first[2], second[1]);
    EXPECT_EQ(first[0], first[3]);
    EXPECT_EQ(sink.pieces[0].band, 0);
    EXPECT_EQ(sink.pieces[1].band, 0);

    // A callback that says stop is called once, and the builder says stop too.
    Bands many = {{0, 1}, {1, 2}, {2, 3}, {3, 4}};
    for (const bool split : {false, true}) {
        BandSink stopping;
        stopping.stopAfter = 0;
        // With split, the single band makes the refusal fall between the two halves of one
        // quadrilateral; without it, the refusal falls between two bands.
        auto stopRequest = bandRequest(stopping, split ? bands : many, split);
        EXPECT_FALSE(VelkSurfaceImp::enumContourBandsInTriangle({0, 0, 0}, {4, 0, 2}, {0, 4, 4}, &stopRequest));
        EXPECT_EQ(stopping.pieces.size(), 1u);
    }
}

TEST(ContourBands, EqualLimitsDoNotClipAnEdge)
{
    KoArray<KoGePoint3d> polygon;
    KoGePoint3d a(0, 0, 0), b(1, 0, 2);
    // The edge runs through z 1, yet with both limits at 1 it comes back whole instead of
    // shrinking to a point.
    EXPECT_TRUE(VelkSurfaceImp::clipEdgeToBand(a, b, 1.0, 1.0, polygon, 1e-8));
    ASSERT_EQ(polygon.length(), 2);
    EXPECT_EQ(polygon[0], KoGePoint3d(0, 0, 0));
    EXPECT_EQ(polygon[1], KoGePoint3d(1, 0, 2));
    // Otherwise the ends move to the band's limits, and an edge wholly below it adds nothing.
    KoArray<KoGePoint3d> cut;
    KoGePoint3d c(0, 0, 0), d(4, 0, 4);
    // On this edge z equals x, so the limits 1 and 3 give the points at x 1 and 3.
    EXPECT_TRUE(VelkSurfaceImp::clipEdgeToBand(c, d, 1.0, 3.0, cut, 1e-8));
    ASSERT_EQ(cut.length(), 2);
    EXPECT_EQ(cut[0], KoGePoint3d(1, 0, 1));
    EXPECT_EQ(cut[1], KoGePoint3d(3, 0, 3));
    KoGePoint3d e(0, 0, 0), f(1, 0, 0.5);
    // The array from the previous call is passed again, so the unchanged length shows that nothing
    // was appended.
    EXPECT_FALSE(VelkSurfaceImp::clipEdgeToBand(e, f, 1.0, 3.0, cut, 1e-8));
    EXPECT_EQ(cut.length(), 2);
}

TEST(ContourBands, SegmentEndsLieOnTheTriangleEdgesAtTheLevel)
{
    std::mt19937 gen(23);
    std::uniform_real_distribution<double> u(-10.0, 10.0);
    const auto onSegment = [](const KoGePoint3d& p, const KoGePoint3d& a, const KoGePoint3d& b) {
        const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        // The cross product grows with the square of the edge length, so its tolerance does too.
        // It only places p on the line through a and b; the x range then limits p to the edge.
        return std::fabs(cross) <= 1e-9 * (1.0 + length * length) && std::min(a.x, b.x) - 1e-9 <= p.x &&
               p.x <= std::max(a.x, b.x) + 1e-9;
    };
    for (int trial = 0; trial < 500; ++trial) {
        KoGePoint3d p[3] = {{u(gen), u(gen), u(gen)}, {u(gen), u(gen), u(gen)}, {u(gen), u(gen), u(gen)}};
        sortByZ(p);
        // Drawn between the lowest and the highest corner, so the level does cross the triangle.
        const double z = std::uniform_real_distribution<double>(p[0].z, p[2].z)(gen);
        double t1 = 0, t2 = 0;
        KoGePoint3d a, b;
        VelkSurfaceImp::contourSegmentInTriangle(p[0], p[1], p[2], z, 0.0, &t1, &t2, &a, &b);
        EXPECT_NEAR(a.z, z, 1e-9);
        EXPECT_NEAR(b.z, z, 1e-9);
        // The first end lies on the long edge from lowest to highest corner. The second lies on
        // the upper short edge when the level is at or above the middle corner, otherwise on the
        // lower one.
        EXPECT_TRUE(onSegment(a, p[0], p[2]));
        EXPECT_TRUE(z >= p[1].z ? onSegment(b, p[1], p[2]) : onSegment(b, p[0], p[1]));
    }
    // A rise within the tolerance gives fraction 0.
    double t1 = 1, t2 = 1;
    KoGePoint3d a, b;
    VelkSurfaceImp::contourSegmentInTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 1e-9}, 0.0, 1e-8, &t1, &t2, &a, &b);
    EXPECT_EQ(t1, 0.0);
    EXPECT_EQ(t2, 0.0);
}

TEST(ContourBands, TinBandsCoverTheVisibleSurfaceAndStopWhenTheHostSaysSo)
{
    VelkTestTinSurface surface(buildDelaunayTin(squareTerrainPoints(200, 9)));
    Bands bands;
    // Eight bands of height 3, from 38 up to 62.
    for (double z = 38.0; z < 62.0; z += 3.0) bands.emplace_back(z, z + 3.0);
    BandSink sink;
    EXPECT_TRUE(surface.enumContourBands(BandSink::collect, &sink, bands, false));
    double area = 0.0;
    for (const BandRecord& piece : sink.pieces) area += enclosedArea(piece.points);
    // The full square comes out only if the bands span the terrain's whole z range and the pieces
    // neither overlap nor leave gaps.
    EXPECT_NEAR(area, 100.0 * 100.0, 1e-6);

    BandSink stopping;
    stopping.stopAfter = 4;
    EXPECT_FALSE(surface.enumContourBands(BandSink::collect, &stopping, bands, true));
    EXPECT_EQ(stopping.pieces.size(), 5u);
}

// The band area of the rectangle [x0, x1] x [y0, y1] of the plane z(x, y), by cutting the rectangle.
double bandAreaOfRectangle(double x0, double y0, double x1, double y1, const std::function<double(double, double)>& z,
                           const std::pair<double, double>& band)
{
    const Polygon corners = {{x0, y0, z(x0, y0)}, {x1, y0, z(x1, y0)}, {x1, y1, z(x1, y1)}, {x0, y1, z(x0, y1)}};
    const Polygon cut = clipByElevation(clipByElevation(corners, band.first, 1.0), band.second, -1.0);
    return cut.size() < 3 ? 0.0 : std::fabs(signedArea(cut));
}

TEST(ContourBands, BandsByPolygonOfAPlaneCoverTheWholeTrianglesOfTheChosenSide)
{
    // A 24 x 24 unit lattice on z = 0.5 x + 0.25 y, cell (10, 10) hidden. The triangles with a piece
    // of an edge inside the rectangle [5.3, 20.6] x [7.2, 18.7] fill the cells [5, 21] x [7, 19] but
    // the hidden one; those with a piece outside fill everything but the cells [6, 20] x [8, 18].
    const auto plane = [](double x, double y) { return 0.5 * x + 0.25 * y; };
    VelkFakeMesh mesh(24, 24, 0.0, 0.0, 1.0, plane);
    // Each cell has two triangles, numbered row by row, so cell (10, 10) owns 500 and 501.
    mesh.hidden[2 * (10 * 24 + 10)] = mesh.hidden[2 * (10 * 24 + 10) + 1] = 1;
    VelkTestTinSurface surface(buildTinFromMesh(mesh));
    const KoArray<KoGePoint3d> rectangle =
        velktest::makePolygon({{5.3, 7.2, 0}, {20.6, 7.2, 0}, {20.6, 18.7, 0}, {5.3, 18.7, 0}});
    Bands bands = {{2.0, 5.5}, {5.5, 9.0}, {9.0, 13.25}, {13.25, 20.0}, {30.0, 40.0}};
    BandSink inside, outside, unused;
    ASSERT_TRUE(surface.enumContourBandsPolygon(rectangle, BandSink::collect, &inside, nullptr, nullptr, bands, false));
    ASSERT_TRUE(surface.enumContourBandsPolygon(rectangle, BandSink::collect, &unused, BandSink::collect, &outside,
                                                bands, false));
    // Once a callback for the outside is given, the inside one gets nothing, even though it was
    // passed too.
    EXPECT_TRUE(unused.pieces.empty());
    for (const BandSink* sink : {&inside, &outside}) {
        std::vector<double> area(bands.size(), 0.0);
        for (const BandRecord& piece : sink->pieces) {
            area[static_cast<std::size_t>(piece.band)] += enclosedArea(piece.points);
            const auto [low, high] = bands[static_cast<std::size_t>(piece.band)];
            for (const KoGePoint3d& q : piece.points) {
                EXPECT_NEAR(q.z, plane(q.x, q.y), 1e-12);
                EXPECT_TRUE(q.z >= low - 1e-12 && q.z <= high + 1e-12);
            }
        }
        for (std::size_t k = 0; k < bands.size(); ++k) {
            // The hidden cell lies within the block removed for the outside, so only the inside
            // subtracts it separately. Ignoring bands, the areas are 192 - 1 = 191 and 576 - 140 =
            // 436; they overlap in the 52 cells along the border, which belong to both sides.
            const double want = sink == &inside ? bandAreaOfRectangle(5, 7, 21, 19, plane, bands[k]) -
                                                      bandAreaOfRectangle(10, 10, 11, 11, plane, bands[k])
                                                : bandAreaOfRectangle(0, 0, 24, 24, plane, bands[k]) -
                                                      bandAreaOfRectangle(6, 8, 20, 18, plane, bands[k]);
            EXPECT_NEAR(area[k], want, 1e-9) << (sink == &inside ? "inside" : "outside") << ", band " << k;
        }
        // The plane reaches at most 18 on this lattice, so the band from 30 to 40 must stay empty.
        EXPECT_EQ(area.back(), 0.0);
    }
    // A host that says stop is not called again.
    BandSink stopping;
    stopping.stopAfter = 2;
    EXPECT_FALSE(surface.enumContourBandsPolygon(rectangle, BandSink::collect, &stopping, nullptr, nullptr, bands, true));
    EXPECT_EQ(stopping.pieces.size(), 3u);
}

// Stores one triangle in the vector behind user and asks for the next by returning true.
bool collectCorners(KoArray<KoGePoint3d>& corners, void* user)
{
    auto& triples = *static_cast<std::vector<std::array<KoGePoint3d, 3>>*>(user);
    EXPECT_EQ(corners.length(), 3);
    triples.push_back({corners[0], corners[1], corners[2]});
    return true;
}

TEST(ContourBands, TheTrianglesOfAPolygonAreThoseWithAPieceOnTheChosenSide)
{
    // Brute force: a triangle the polygon's border crosses has pieces on both sides; one the border
    // misses has its edges on its centroid's side.
    VelkTestTinSurface surface(buildDelaunayTin(squareTerrainPoints(300, 4)));
    VelkSurfaceTinImp& tin = surface.tin();
    // Maps a triangle's corner coordinates back to its number. The comparison is exact, so the
    // enumeration must hand out the same values in the same corner order as getPoints.
    std::map<std::array<double, 6>, std::uint32_t> byCorners;
    for (std::uint32_t tri = 0; tri < tin.records().triangleCount(); ++tri) {
        // Deleted triangles stay in the map, so one that is wrongly reported is still recognised
        // and fails the count below.
        if (tri % 37 == 5) tin.setDeletedFlag(tri, true);
        KoGePoint3d c[3];
        tin.getPoints(tri, c);
        byCorners[{c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y}] = tri;
    }
    std::mt19937 rng(9);
    for (int trial = 0; trial < 3; ++trial) {
        const KoArray<KoGePoint3d> polygon = velktest::makeStarPolygon(rng, 7 + 3 * trial, {48.3, 51.7, 0}, 35);
        const auto sides = velktest::classifyTinTriangles(tin, polygon, 1e-6);
        for (const bool insideSide : {true, false}) {
            std::vector<std::array<KoGePoint3d, 3>> got;
            ASSERT_TRUE(surface.enumTrianglesPolygon(polygon, collectCorners, &got, insideSide));
            std::set<std::uint32_t> reported;
            for (const auto& corners : got) {
                const auto found = byCorners.find(
                    {corners[0].x, corners[0].y, corners[1].x, corners[1].y, corners[2].x, corners[2].y});
                ASSERT_NE(found, byCorners.end());
                const std::uint32_t tri = found->second;
                // insert yields false for a number already in the set, which exposes a triangle
                // reported twice.
                EXPECT_TRUE(reported.insert(tri).second) << "triangle " << tri << " twice";
            }
            for (std::uint32_t tri = 0; tri < sides.size(); ++tri) {
                // Triangles too close to the border to classify within the tolerance may be
                // reported or not.
                if (!tin.isInNetwork(tri) || sides[tri] == velktest::PolygonSide::kAmbiguous) continue;
                // A crossed triangle is wanted on both sides; any other one only where its own
                // side matches the request.
                const bool wanted = !tin.getDeletedFlag(tri) && (sides[tri] == velktest::PolygonSide::kCrossed ||
                                                                 (sides[tri] == velktest::PolygonSide::kInside) == insideSide);
                EXPECT_EQ(reported.count(tri), wanted ? 1u : 0u) << "triangle " << tri << (insideSide ? " inside" : " outside");
            }
        }
    }
    std::vector<std::array<KoGePoint3d, 3>> none;
    // All three points lie on y = x, so the polygon encloses no area and is refused before any
    // callback.
    const KoArray<KoGePoint3d> line = velktest::makePolygon({{10, 10, 0}, {60, 60, 0}, {30, 30, 0}});
    EXPECT_FALSE(surface.enumTrianglesPolygon(line, collectCorners, &none, true));
    EXPECT_TRUE(none.empty());
}

} // namespace
