/*
 * Checks natural neighbour interpolation against properties that hold for any correct set of
 * weights: planes are reproduced, results stay between the neighbours' elevations, and two ways of
 * computing the cells agree. Sample positions come from a Layout, sampledTin gives them elevations
 * from a height function and builds the network, and the tests query it at seeded random positions
 * away from the border. Tests that look inside the calculation first locate the position with
 * findTriangleAtXY, then pass the triangle, vertex and edge it returned to collectNaturalNeighbors
 * to get the ring. The remaining tests cover vertices, hidden ground and the release of storage at
 * exit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "support/VelkTinBuiltFixtures.h"
#include "support/VelkTinFixtures.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

enum class Layout { kRandom, kLattice, kJitteredLattice };

// About 900 points over a 60 m square at (x0, y0): random, an exact 2 m lattice (every square's
// corners cocircular) or that lattice moved by up to 0.2 m.
std::vector<KoGePoint2d> samplePositions(Layout layout, double x0, double y0, unsigned seed)
{
    std::mt19937 rng(seed);
    // The jitter is small against the 2 m spacing: two neighbours can approach to 1.6 m at the
    // closest, so points never swap places or merge.
    std::uniform_real_distribution<double> u(0.0, 60.0), jitter(-0.2, 0.2);
    std::vector<KoGePoint2d> out;
    if (layout == Layout::kRandom) {
        for (int k = 0; k < 900; ++k) out.emplace_back(x0 + u(rng), y0 + u(rng));
        return out;
    }
    // Both ends are included, giving 31 by 31 = 961 points from 0 to 60 m.
    for (int i = 0; i <= 30; ++i)
        for (int j = 0; j <= 30; ++j) {
            const double dx = layout == Layout::kJitteredLattice ? jitter(rng) : 0.0;
            const double dy = layout == Layout::kJitteredLattice ? jitter(rng) : 0.0;
            out.emplace_back(x0 + 2.0 * i + dx, y0 + 2.0 * j + dy);
        }
    return out;
}

// The height function receives full coordinates, including the far origin, so it has to subtract
// that origin itself if it needs local values.
template <class Height>
std::unique_ptr<VelkSurfaceTinImp> sampledTin(const std::vector<KoGePoint2d>& at, Height height)
{
    std::vector<KoGePoint3d> points;
    for (const KoGePoint2d& p : at) points.emplace_back(p.x, p.y, height(p.x, p.y));
    return buildDelaunayTin(points);
}

struct PlaneCase {
    const char* name;
    Layout layout;
    double x0, y0;
    double tolerance; // relative to the elevation span near the origin, in metres far from it
    bool relative;
};

// Far from the origin the bound is an absolute 1e-6 m, because coordinates near 4000000 are spaced
// about 4.7e-10 apart and rounding in the areas grows with them.
const PlaneCase kPlaneCases[] = {
    {"random points", Layout::kRandom, 0.0, 0.0, 1e-9, true},
    {"exact lattice", Layout::kLattice, 0.0, 0.0, 1e-9, true},
    {"jittered lattice", Layout::kJitteredLattice, 0.0, 0.0, 1e-9, true},
    {"random points far out", Layout::kRandom, 500000.0, 4000000.0, 1e-6, false},
    {"exact lattice far out", Layout::kLattice, 500000.0, 4000000.0, 1e-6, false},
    {"jittered lattice far out", Layout::kJitteredLattice, 500000.0, 4000000.0, 1e-6, false},
};

} // namespace

// How the neighbours are gathered: the whole cavity, the containing triangle only, or a cavity cut
// short by locked edges (every third edge of the network), which takes the cells from the scratch TIN.
enum class Gathering { kCavity, kTriangleOnly, kLockedEdges };

void lockEveryThirdEdge(VelkSurfaceTinImp& tin)
{
    // The counter advances only for triangles in the network, as the && stops before ++k
    // otherwise. With three edges counted per triangle, every third count falls on edge 2.
    std::uint32_t k = 0;
    for (std::uint32_t t = 0; t < tin.records().triangleCount(); ++t)
        for (std::uint32_t e = 0; e < 3; ++e)
            if (tin.isInNetwork(t) && ++k % 3 == 0) tin.setEdgeLockedFlagBothSides(t, e, true);
}

// Natural neighbour weights reproduce linear functions exactly, whichever gathering supplies the
// neighbours, so a plane gives a known answer at each position and the difference is purely
// numerical error.
TEST(VelkSurfaceTinImpNaturalNeighbor, ReproducesAPlaneInsideTheData)
{
    for (const PlaneCase& c : kPlaneCases)
        for (const Gathering gathering : {Gathering::kCavity, Gathering::kTriangleOnly, Gathering::kLockedEdges}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(static_cast<int>(gathering));
            // Measured from the layout's origin, so elevations stay between 78 and 138 over the
            // square even when the coordinates are in the millions.
            const auto plane = [&](double x, double y) { return 120.0 + 0.3 * (x - c.x0) - 0.7 * (y - c.y0); };
            auto tin = sampledTin(samplePositions(c.layout, c.x0, c.y0, 3), plane);
            if (gathering == Gathering::kLockedEdges) lockEveryThirdEdge(*tin);
            // The plane changes by 18 along x and 42 along y, a span of 60. A relative tolerance
            // of 1e-9 therefore allows 6e-8.
            const double span = 0.3 * 60.0 + 0.7 * 60.0;
            const double tolerance = c.relative ? c.tolerance * span : c.tolerance;
            std::mt19937 rng(7);
            // Keeps 10 m between the queries and the border of the samples, where cells would be
            // affected by the hull.
            std::uniform_real_distribution<double> inner(10.0, 50.0);
            for (int k = 0; k < 200; ++k) {
                const double x = c.x0 + inner(rng), y = c.y0 + inner(rng);
                double z = 0.0;
                ASSERT_EQ(tin->findNaturalNeighborElevationAtXY(x, y, z, gathering == Gathering::kTriangleOnly),
                          VelkSurfaceStatus::kOk)
                    << x << ", " << y;
                EXPECT_NEAR(z, plane(x, y), tolerance) << "at " << x << ", " << y;
            }
        }
}

TEST(VelkSurfaceTinImpNaturalNeighbor, TheCavityAndTheScratchTinGiveTheSameCells)
{
    // Without forced boundaries the cells are taken from the cavity itself; triangulating its ring in
    // the scratch TIN gives the same elevation.
    const auto height = [](double x, double y) { return 50.0 + 10.0 * std::sin(x / 7.0) * std::cos(y / 5.0); };
    // The random layout has ordinary cavities, while the exact lattice adds cocircular corners;
    // both lie far out, where rounding is harder on the cell areas.
    for (const Layout layout : {Layout::kRandom, Layout::kLattice}) {
        auto tin = sampledTin(samplePositions(layout, 500000.0, 4000000.0, 13), height);
        std::mt19937 rng(17);
        std::uniform_real_distribution<double> inner(10.0, 50.0);
        for (int k = 0; k < 200; ++k) {
            const double x = 500000.0 + inner(rng), y = 4000000.0 + inner(rng);
            std::uint32_t tri = kNoIndex;
            VelkSurfaceTin::VelkSurfaceTinTrianglePoint vertex;
            VelkSurfaceTin::VelkSurfaceTinTriangleEdge edge;
            ASSERT_EQ(tin->findTriangleAtXY(x, y, &tri, &vertex, &edge), VelkSurfaceStatus::kOk);
            std::vector<std::uint32_t> ring;
            // The ring has to come from the same location result that findTriangleAtXY returned
            // for this position, as vertex and edge tell where in the triangle it lies.
            ASSERT_EQ(tin->collectNaturalNeighbors(x, y, tri, vertex, edge, ring, false), VelkSurfaceStatus::kOk);
            double direct = 0.0, scratch = 0.0;
            ASSERT_EQ(tin->findNaturalNeighborElevationAtXY(x, y, direct, false), VelkSurfaceStatus::kOk);
            // Triangulates the ring in the scratch TIN, whereas the call above takes its cells
            // from the cavity; neither result is known beforehand, so they are compared with each
            // other.
            ASSERT_EQ(tin->computeNaturalNeighborElevation(ring, x, y, scratch), VelkSurfaceStatus::kOk);
            EXPECT_NEAR(direct, scratch, 1e-9) << "at " << x << ", " << y;
        }
    }
}

// The weights are non-negative and add up to one, so the result is an average and cannot leave the
// range of the neighbours' elevations.
TEST(VelkSurfaceTinImpNaturalNeighbor, StaysWithinTheNeighboursElevationsOnACurvedSurface)
{
    const auto height = [](double x, double y) { return 50.0 + 10.0 * std::sin(x / 7.0) * std::cos(y / 5.0); };
    for (const Layout layout : {Layout::kRandom, Layout::kJitteredLattice}) {
        auto tin = sampledTin(samplePositions(layout, 0.0, 0.0, 11), height);
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> inner(5.0, 55.0);
        for (int k = 0; k < 300; ++k) {
            const double x = inner(rng), y = inner(rng);
            std::uint32_t tri = kNoIndex;
            VelkSurfaceTin::VelkSurfaceTinTrianglePoint vertex;
            VelkSurfaceTin::VelkSurfaceTinTriangleEdge edge;
            ASSERT_EQ(tin->findTriangleAtXY(x, y, &tri, &vertex, &edge), VelkSurfaceStatus::kOk);
            std::vector<std::uint32_t> ring;
            ASSERT_EQ(tin->collectNaturalNeighbors(x, y, tri, vertex, edge, ring, false), VelkSurfaceStatus::kOk);
            // Starting from the opposite infinities means an empty ring would fail the comparisons
            // below and not slip through.
            double lo = INFINITY, hi = -INFINITY;
            for (const std::uint32_t p : ring) {
                lo = std::min(lo, tin->getPoint3d(p).z);
                hi = std::max(hi, tin->getPoint3d(p).z);
            }
            double z = 0.0;
            ASSERT_EQ(tin->findNaturalNeighborElevationAtXY(x, y, z, false), VelkSurfaceStatus::kOk);
            // The slack of 1e-12 only absorbs rounding, for instance when all neighbours have
            // nearly the same elevation.
            EXPECT_GE(z, lo - 1e-12) << "at " << x << ", " << y;
            EXPECT_LE(z, hi + 1e-12) << "at " << x << ", " << y;
        }
    }
}

TEST(VelkSurfaceTinImpNaturalNeighbor, TheCavityRingRunsCounterClockwiseAroundThePosition)
{
    // Elevations are all zero because only the positions and the order of the ring are examined.
    auto tin = sampledTin(samplePositions(Layout::kRandom, 0.0, 0.0, 19), [](double, double) { return 0.0; });
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> inner(10.0, 50.0);
    for (int k = 0; k < 100; ++k) {
        const double x = inner(rng), y = inner(rng);
        std::uint32_t tri = kNoIndex;
        VelkSurfaceTin::VelkSurfaceTinTrianglePoint vertex;
        VelkSurfaceTin::VelkSurfaceTinTriangleEdge edge;
        ASSERT_EQ(tin->findTriangleAtXY(x, y, &tri, &vertex, &edge), VelkSurfaceStatus::kOk);
        std::vector<std::uint32_t> ring;
        ASSERT_EQ(tin->collectNaturalNeighbors(x, y, tri, vertex, edge, ring, false), VelkSurfaceStatus::kOk);
        ASSERT_GE(ring.size(), 3u);
        // Brute force: the natural neighbours are the points whose Delaunay triangles have the
        // position strictly inside their circumcircle.
        std::vector<std::uint32_t> expected;
        for (std::uint32_t t = 0; t < tin->records().triangleCount(); ++t) {
            if (!tin->isInNetwork(t) || tin->triangleHasRangePoint(t)) continue;
            KoGePoint3d p[3];
            tin->getPoints(t, p);
            const double a[2] = {p[0].x, p[0].y}, b[2] = {p[1].x, p[1].y}, c[2] = {p[2].x, p[2].y}, d[2] = {x, y};
            // A positive value means the position is strictly inside the circle. A position
            // exactly on it, with value 0, adds no neighbours.
            if (VelkTinPredicates::incircle(a, b, c, d) <= 0.0) continue;
            std::uint32_t v[3];
            tin->getPoints(t, &v[0], &v[1], &v[2]);
            expected.insert(expected.end(), v, v + 3);
        }
        std::sort(expected.begin(), expected.end());
        // Adjacent triangles share corners, so the list holds repeats; unique removes only
        // neighbouring ones and therefore needs the sort above.
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        // Sorts a copy, because the original ring order is still needed for the turning check
        // below.
        std::vector<std::uint32_t> sorted = ring;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, expected) << "at " << x << ", " << y;
        // Each step around the ring turns counter-clockwise about the position.
        for (std::size_t i = 0; i < ring.size(); ++i) {
            // The modulo closes the ring, so the step from the last neighbour back to the first is
            // checked as well.
            const KoGePoint3d a = tin->getPoint3d(ring[i]), b = tin->getPoint3d(ring[(i + 1) % ring.size()]);
            // The cross product of the two directions from the position is positive for a left
            // turn: (1, 0) followed by (0, 1) gives 1. Steps of a half turn or more would fail
            // too.
            EXPECT_GT((a.x - x) * (b.y - y) - (a.y - y) * (b.x - x), 0.0) << "at " << x << ", " << y;
        }
    }
}

// Shows which points matter by changing the others: the triangle-only result must not react to
// them, while the full one must do so at least somewhere.
TEST(VelkSurfaceTinImpNaturalNeighbor, TriangleOnlyWeighsTheContainingTrianglesVertices)
{
    const auto height = [](double x, double y) { return 10.0 + std::sin(x) * std::cos(y); };
    auto tin = sampledTin(samplePositions(Layout::kRandom, 0.0, 0.0, 29), height);
    std::mt19937 rng(31);
    std::uniform_real_distribution<double> inner(10.0, 50.0);
    // Counts positions where the full result rose. A position can have just the triangle's corners
    // as neighbours, so a rise is not demanded at each one.
    int differed = 0;
    for (int k = 0; k < 50; ++k) {
        const double x = inner(rng), y = inner(rng);
        std::uint32_t tri = kNoIndex;
        ASSERT_EQ(tin->findTriangleAtXY(x, y, &tri, nullptr, nullptr), VelkSurfaceStatus::kOk);
        double before = 0.0, full = 0.0;
        ASSERT_EQ(tin->findNaturalNeighborElevationAtXY(x, y, before, true), VelkSurfaceStatus::kOk);
        ASSERT_EQ(tin->findNaturalNeighborElevationAtXY(x, y, full, false), VelkSurfaceStatus::kOk);
        // Raising every point but the triangle's corners leaves the triangle-only value alone.
        std::uint32_t v[3];
        tin->getPoints(tri, &v[0], &v[1], &v[2]);
        // The elevations are raised in a copy, so each position is tested against the surface as
        // first built.
        auto raised = std::make_unique<VelkSurfaceTinImp>(*tin);
        for (std::uint32_t p = 0; p < raised->records().pointCount(); ++p)
            if (p != v[0] && p != v[1] && p != v[2]) raised->pointRecord(p)->m_z += 100.0;
        double after = 0.0, raisedFull = 0.0;
        ASSERT_EQ(raised->findNaturalNeighborElevationAtXY(x, y, after, true), VelkSurfaceStatus::kOk);
        ASSERT_EQ(raised->findNaturalNeighborElevationAtXY(x, y, raisedFull, false), VelkSurfaceStatus::kOk);
        EXPECT_NEAR(after, before, 1e-9);
        if (raisedFull > full + 1e-6) ++differed;
    }
    EXPECT_GT(differed, 0); // the full neighbourhood does reach past the triangle
}

TEST(VelkSurfaceTinImpNaturalNeighbor, VerticesHiddenGroundAndFlatSurfaces)
{
    VelkHoleTin h = makeHoleTin();
    VelkSurfaceTinImp& tin = *h.tin;
    // -1 marks z as unwritten, which lets the checks below tell a result from an untouched
    // argument.
    double z = -1.0;
    // On a visible vertex: its own elevation.
    const KoGePoint3d s = tin.getPoint3d(h.s);
    ASSERT_EQ(tin.findNaturalNeighborElevationAtXY(s.x, s.y, z, false), VelkSurfaceStatus::kOk);
    EXPECT_EQ(z, s.z);
    // Inside the hidden hole: nothing, and z untouched.
    KoGePoint3d hole[3];
    tin.getPoints(h.hole, hole);
    // The mean of the corners lies strictly inside the triangle, so the query cannot land on an
    // edge shared with visible ground.
    const double hx = (hole[0].x + hole[1].x + hole[2].x) / 3, hy = (hole[0].y + hole[1].y + hole[2].y) / 3;
    // The vertex query above overwrote z, so the marker has to be restored before checking that a
    // failed query leaves it alone.
    z = -1.0;
    EXPECT_EQ(tin.findNaturalNeighborElevationAtXY(hx, hy, z, false), VelkSurfaceStatus::kOutsideSurface);
    EXPECT_EQ(z, -1.0);
    // Beyond the range: the location's status.
    EXPECT_EQ(tin.findNaturalNeighborElevationAtXY(1e6, 1e6, z, false), VelkSurfaceStatus::kOutsideSurface);

    // A flat surface gives its elevation anywhere inside.
    auto flat =
        sampledTin(samplePositions(Layout::kJitteredLattice, 0.0, 0.0, 37), [](double, double) { return 42.5; });
    std::mt19937 rng(41);
    std::uniform_real_distribution<double> inner(5.0, 55.0);
    for (int k = 0; k < 50; ++k) {
        ASSERT_EQ(flat->findNaturalNeighborElevationAtXY(inner(rng), inner(rng), z, false), VelkSurfaceStatus::kOk);
        // Equal elevations cancel the weights, leaving only the rounding of their sum.
        EXPECT_NEAR(z, 42.5, 1e-12);
    }
}

TEST(VelkSurfaceTinImpNaturalNeighbor, AnEdgeBetweenHiddenAndVisibleGroundIsInterpolated)
{
    VelkHoleTin h = makeHoleTin();
    VelkSurfaceTinImp& tin = *h.tin;
    // The hole (q, w, a) borders the visible triangle across q-w.
    const KoGePoint3d q = tin.getPoint3d(h.q), w = tin.getPoint3d(h.w);
    // Starts outside the accepted range of 1 to 5, so a call that returned kOk without writing z
    // would still fail.
    double z = 0.0;
    // The midpoint of q-w belongs to the hidden hole and to the visible triangle alike; the
    // visible side must be enough to get an elevation.
    ASSERT_EQ(tin.findNaturalNeighborElevationAtXY(0.5 * (q.x + w.x), 0.5 * (q.y + w.y), z, false),
              VelkSurfaceStatus::kOk);
    EXPECT_GE(z, 1.0);
    EXPECT_LE(z, 5.0);
}

// The block runs in a child process. The surface height equals x, so the query at x = 30 must give
// 30, and exit code 0 reports that it did. std::exit does not unwind the stack, so the TIN is
// reset by hand; static objects are destroyed afterwards, which is the order being tested.
TEST(VelkSurfaceTinImpNaturalNeighborDeathTest, TheScratchTinIsReleasedBeforeTheStorageAtExit)
{
    // A use-after-free at exit shows under the sanitizers as an abnormal end of the child.
    EXPECT_EXIT(
        {
            auto tin = sampledTin(samplePositions(Layout::kRandom, 0.0, 0.0, 43), [](double x, double) { return x; });
            double z = 0.0;
            const bool ok = tin->findNaturalNeighborElevationAtXY(30.0, 30.0, z, false) == VelkSurfaceStatus::kOk;
            tin.reset();
            std::exit(ok && std::fabs(z - 30.0) < 1e-9 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
