/*
 * Checks how a TIN hands out its borders, triangles and points through callbacks, and how it
 * clears its processed marks. Small fixture TINs are built per test, and the callbacks receive
 * their collector through the untyped data pointer, so the pointer passed must match the type the
 * callback casts to. A callback returns true to go on and false to stop, and the enumeration
 * passes that stop on as its own false result. Border polylines are compared by vertex set and
 * signed area, so the vertex a trace starts from does not matter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "support/VelkTinFixtures.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

struct Borders {
    std::vector<KoArray<KoGePoint3d>> polylines;
    // A negative value lets the enumeration run to its end; a value n makes the callback ask to
    // stop once n polylines are stored.
    int stopAfter = -1;
};

// The polyline is stored before the stop test, so the one that triggers the stop is kept too. With
// stopAfter 1 the first call makes the size 1, 1 < 1 is false, and the enumeration ends with one
// polyline.
bool collectBorder(const KoArray<KoGePoint3d>& polyline, void* data)
{
    auto& b = *static_cast<Borders*>(data);
    b.polylines.push_back(polyline);
    return b.stopAfter < 0 || static_cast<int>(b.polylines.size()) < b.stopAfter;
}

// Twice the signed area (shoelace), an exact oracle for the turning sense of a closed polyline
// with integer-like coordinates.
double signedArea(const KoArray<KoGePoint3d>& poly)
{
    // The sum needs a polyline that repeats its first point at the end, because no term is added
    // for a closing edge. For (0,0), (1,0), (1,1), (0,0) the terms are 0, 1 and 0: the sum 1 is
    // twice the area 0.5, and positive means counter-clockwise.
    double sum = 0;
    for (int i = 0; i + 1 < poly.length(); ++i) sum += poly[i].x * poly[i + 1].y - poly[i + 1].x * poly[i].y;
    return sum;
}

// Drops z, the order and the repeated closing point, so a closed triangle of four points yields
// three entries. Coordinates are compared exactly, which works because a border is expected to
// carry the very coordinates of the TIN points.
std::set<std::pair<double, double>> vertexSet(const KoArray<KoGePoint3d>& poly)
{
    std::set<std::pair<double, double>> out;
    for (const KoGePoint3d& p : poly) out.insert({p.x, p.y});
    return out;
}

std::set<std::pair<double, double>> positions(VelkSurfaceTinImp& tin, std::initializer_list<std::uint32_t> points)
{
    std::set<std::pair<double, double>> out;
    for (const std::uint32_t v : points) out.insert({tin.getPoint3d(v).x, tin.getPoint3d(v).y});
    return out;
}

TEST(TinBorders, HoleGivesAClockwiseOuterAndACounterClockwiseInnerBorder)
{
    VelkHoleTin h = makeHoleTin();
    ASSERT_EQ(checkTinTopology(*h.tin), "");
    Borders outer, inner, both;
    EXPECT_TRUE(h.tin->enumBorders(collectBorder, &outer, VelkSurface::kOuterBorder, false, false));
    EXPECT_TRUE(h.tin->enumBorders(collectBorder, &inner, VelkSurface::kInnerBorder, false, false));
    // The value 3 asks for both kinds in one call, which must give the two polylines that the
    // separate calls gave.
    EXPECT_TRUE(h.tin->enumBorders(collectBorder, &both, VelkSurface::VelkSurfaceBorderType(3), false, false));
    ASSERT_EQ(outer.polylines.size(), 1u);
    ASSERT_EQ(inner.polylines.size(), 1u);
    ASSERT_EQ(both.polylines.size(), 2u);

    const KoArray<KoGePoint3d>& o = outer.polylines[0];
    // Three corners plus the repeated first one make four points.
    EXPECT_EQ(o.length(), 4);
    EXPECT_EQ(o.first(), o.last());
    EXPECT_LT(signedArea(o), 0.0);
    EXPECT_EQ(vertexSet(o), positions(*h.tin, {h.p, h.q, h.s}));

    const KoArray<KoGePoint3d>& i = inner.polylines[0];
    EXPECT_EQ(i.length(), 4);
    EXPECT_EQ(i.first(), i.last());
    EXPECT_GT(signedArea(i), 0.0);
    EXPECT_EQ(vertexSet(i), positions(*h.tin, {h.q, h.w, h.a}));
}

TEST(TinBorders, CachesServeUntilInvalidatedAndAStoppedTraceLeavesThemInvalid)
{
    VelkHoleTin h = makeHoleTin();
    Borders stopped;
    // The callback refuses after the first of two borders, so the trace ends early. An incomplete
    // set must not be marked valid, or later calls would be served only part of the borders.
    stopped.stopAfter = 1;
    EXPECT_FALSE(h.tin->enumBorders(collectBorder, &stopped, VelkSurface::VelkSurfaceBorderType(3), false, true));
    EXPECT_FALSE(h.tin->isOuterBorderCacheValid());

    Borders first;
    EXPECT_TRUE(h.tin->enumBorders(collectBorder, &first, VelkSurface::VelkSurfaceBorderType(3), false, true));
    EXPECT_TRUE(h.tin->isOuterBorderCacheValid());
    EXPECT_TRUE(h.tin->isInnerBorderCacheValid());
    // Edits do not clear the caches: hide everything and the cached borders still come back.
    for (std::uint32_t t = 0; t < h.tin->records().triangleCount(); ++t) h.tin->setDeletedFlag(t, true);
    Borders cached;
    EXPECT_TRUE(h.tin->enumBorders(collectBorder, &cached, VelkSurface::VelkSurfaceBorderType(3), false, true));
    ASSERT_EQ(cached.polylines.size(), 2u);
    EXPECT_EQ(vertexSet(cached.polylines[0]), vertexSet(first.polylines[0]));
    Borders innerOnly;
    // With every triangle hidden a fresh trace would find nothing, so the one polyline here can
    // only come from the cache. It also shows that a cache filled by a request for both kinds
    // serves a request for one.
    h.tin->enumBorders(collectBorder, &innerOnly, VelkSurface::kInnerBorder, false, true);
    EXPECT_EQ(innerOnly.polylines.size(), 1u);

    // Both flags are cleared because the next call asks for both kinds. It then traces the fully
    // hidden TIN, and finding no border still counts as success.
    h.tin->setOuterBorderCacheValid(false);
    h.tin->setInnerBorderCacheValid(false);
    Borders retraced;
    EXPECT_TRUE(h.tin->enumBorders(collectBorder, &retraced, VelkSurface::VelkSurfaceBorderType(3), false, true));
    EXPECT_TRUE(retraced.polylines.empty());
}

TEST(TinBorders, OuterEdgesComeOnePerEdgeWithTheFirstRepeated)
{
    VelkHoleTin h = makeHoleTin();
    std::vector<VelkSurfaceTin::VelkSurfaceTinEdge> edges;
    EXPECT_TRUE(h.tin->enumOuterBorderEdges(
        [](std::uint32_t tri, VelkSurfaceTinImp::Edge edge, void* data) {
            static_cast<std::vector<VelkSurfaceTin::VelkSurfaceTinEdge>*>(data)->push_back({tri, edge});
            return true;
        },
        &edges));
    // The outer border has three edges; the fourth entry repeats the first, which closes the ring
    // for the receiver.
    ASSERT_EQ(edges.size(), 4u);
    EXPECT_EQ(edges.front().triangle, edges.back().triangle);
    EXPECT_EQ(edges.front().edge, edges.back().edge);
    for (const auto& e : edges) {
        // The reported triangle is the hidden one outside the border, and the visible one is
        // reached across the reported edge. Code that uses these pairs must not take the triangle
        // for part of the surface.
        EXPECT_TRUE(h.tin->getDeletedFlag(e.triangle));
        EXPECT_FALSE(h.tin->getDeletedFlag(h.tin->getNeighborTriangleFromEdge(e.triangle, e.edge)));
    }
}

TEST(TinEnumerate, TrianglesByClassAndPointsByTypeAndLiveness)
{
    auto tin = makeRangeSquareTin();
    for (std::uint32_t t = 0; t < 2; ++t) tin->setDeletedFlag(t, true);
    std::vector<std::uint32_t> seen;
    const auto collect = [](std::uint32_t index, void* data) {
        static_cast<std::vector<std::uint32_t>*>(data)->push_back(index);
        return true;
    };
    // With false as the last argument triangles that have a range point are left out; with true
    // they are included, even though they are hidden here.
    EXPECT_TRUE(tin->enumTriangles(collect, &seen, false));
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(tin->enumTriangles(collect, &seen, true));
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{0, 1}));
    // Counts callback calls, one per triangle, not corner points. The base class form hands out
    // corners instead of indices and passes over the two hidden triangles.
    int corners = 0;
    EXPECT_TRUE(tin->VelkSurfaceImp::enumTriangles(
        [](KoArray<KoGePoint3d>&, void* data) { return ++*static_cast<int*>(data), true; }, &corners));
    EXPECT_EQ(corners, 0);

    VelkHoleTin h = makeHoleTin();
    seen.clear();
    EXPECT_TRUE(h.tin->enumTriangles(collect, &seen, false));
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{6, 8, 9, 10, 11})); // the hole too: it has no range point
    KoArray<KoGePoint3d> firstCorners;
    // The callback copies the corners and stops at once, so firstCorners holds the first triangle
    // delivered.
    EXPECT_FALSE(h.tin->VelkSurfaceImp::enumTriangles(
        [](KoArray<KoGePoint3d>& c, void* data) {
            *static_cast<KoArray<KoGePoint3d>*>(data) = c;
            return false;
        },
        &firstCorners));
    ASSERT_EQ(firstCorners.length(), 3);
    EXPECT_EQ(firstCorners[0], h.tin->getPoint3d(h.p));

    // Points: a duplicate and a point outside the network are skipped only when live points are asked for.
    const std::uint32_t dup = h.tin->addPoint(VelkSurfacePoint::kAddedPoint, 2);
    h.tin->setDuplicateFlag(dup);
    seen.clear();
    h.tin->enumPoints(collect, &seen, VelkSurfacePoint::kAddedPoint, true);
    // Five points are live. The two records just added, one marked duplicate and one in no
    // triangle, bring the count to 7 when liveness is not asked for.
    EXPECT_EQ(seen.size(), 5u);
    seen.clear();
    h.tin->enumPoints(collect, &seen, VelkSurfacePoint::kAddedPoint, false);
    EXPECT_EQ(seen.size(), 7u);
    int surfacePoints = 0;
    h.tin->enumSurfacePoints(
        [](VelkSurfacePoint& point, void* data) {
            EXPECT_NE(point.getPointType(), VelkSurfacePoint::kRangePoint);
            return ++*static_cast<int*>(data), true;
        },
        &surfacePoints);
    EXPECT_EQ(surfacePoints, 5);

    seen.clear();
    const auto stop = [](std::uint32_t index, void* data) {
        static_cast<std::vector<std::uint32_t>*>(data)->push_back(index);
        return false;
    };
    EXPECT_FALSE(h.tin->enumTriangles(stop, &seen, true));
    // Both calls append to the same vector and stop after one index, hence two entries in total.
    EXPECT_FALSE(h.tin->enumPoints(stop, &seen, 0xFFFFFFFFu, false));
    EXPECT_EQ(seen.size(), 2u);
}

TEST(TinEnumerate, ClearingProcessedMarks)
{
    VelkHoleTin h = makeHoleTin();
    // Both marks are set everywhere first, so the check below cannot pass merely because nothing
    // was marked.
    for (std::uint32_t t = 0; t < h.tin->records().triangleCount(); ++t)
        h.tin->triangleRecord(t)->m_flags |=
            VelkSurfaceTinTriangle::kProcessed | VelkSurfaceTinTriangle::kSecondProcessed;
    h.tin->clearProcessedFlagTriangles();
    for (std::uint32_t t = 0; t < h.tin->records().triangleCount(); ++t)
        EXPECT_EQ(h.tin->triangleRecord(t)->m_flags & 0x42u, 0u) << t;
}

} // namespace
