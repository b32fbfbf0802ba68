// Comparisons with an outside Delaunay library, built only where it is installed.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/natural_neighbor_coordinates_2.h>

#include "support/VelkTinBuiltFixtures.h"
#include "support/VelkTinEditedFixture.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Delaunay = CGAL::Delaunay_triangulation_2<Kernel>;
using Point = Kernel::Point_2;

// The sine and product terms bend the surface, so wrong neighbour weights show up as a wrong
// elevation, which a plane could hide.
double curvedHeight(double x, double y)
{
    return 40.0 + 8.0 * std::sin(x / 9.0) * std::cos(y / 13.0) + 0.002 * x * y;
}

// x and y are drawn in separate statements, which fixes the order of the draws and so the points
// for a given seed.
std::vector<KoGePoint3d> curvedSamples(int count, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 100.0);
    std::vector<KoGePoint3d> points;
    for (int k = 0; k < count; ++k) {
        const double x = u(rng);
        const double y = u(rng);
        points.emplace_back(x, y, curvedHeight(x, y));
    }
    return points;
}

} // namespace

TEST(VelkSurfaceTinImpNaturalNeighborCgal, MatchesTheReferenceInterpolationOfACurvedSurface)
{
    const std::vector<KoGePoint3d> samples = curvedSamples(2000, 3);
    auto tin = buildDelaunayTin(samples);
    Delaunay reference;
    // Keyed by the exact coordinates. The kernel stores them as doubles, so a vertex handed back
    // by the library finds its elevation again without any tolerance.
    std::map<std::pair<double, double>, double> elevation;
    for (const KoGePoint3d& p : samples) {
        reference.insert(Point(p.x, p.y));
        elevation[{p.x, p.y}] = p.z;
    }
    std::mt19937 rng(5);
    // Stays 15 units inside the sampled square, away from the hull, where the neighbourhoods of
    // the two networks may differ.
    std::uniform_real_distribution<double> inner(15.0, 85.0);
    for (int k = 0; k < 500; ++k) {
        const double x = inner(rng), y = inner(rng);
        std::vector<std::pair<Point, double>> coordinates;
        const auto result =
            CGAL::natural_neighbor_coordinates_2(reference, Point(x, y), std::back_inserter(coordinates));
        // The flag is false when the library finds no coordinates for the position, as it does
        // outside the hull.
        ASSERT_TRUE(result.third);
        double want = 0.0;
        for (const auto& [point, weight] : coordinates) want += weight * elevation.at({point.x(), point.y()});
        // The weights are not normalised and result.second is their sum: weights 2 and 6 on
        // elevations 40 and 44 give (80 + 264) / 8 = 43.
        want /= result.second;
        double z = 0.0;
        ASSERT_EQ(tin->findNaturalNeighborElevationAtXY(x, y, z, false), VelkSurfaceStatus::kOk);
        EXPECT_NEAR(z, want, 1e-9) << "at " << x << ", " << y;
    }
}

TEST(VelkSurfaceTinImpNaturalNeighborCgal, DeletionsGiveTheReferenceTrianglesAwayFromTheHull)
{
    const std::vector<KoGePoint3d> samples = curvedSamples(1500, 7);
    auto tin = buildDelaunayTin(samples);
    Delaunay reference;
    // Keeps the library's handle for each position, so the same point can be removed from both
    // networks.
    std::map<std::pair<double, double>, Delaunay::Vertex_handle> handles;
    for (const KoGePoint3d& p : samples) handles[{p.x, p.y}] = reference.insert(Point(p.x, p.y));
    int deleted = 0;
    for (std::size_t k = 0; k < samples.size() && deleted < 150; k += 7) {
        const KoGePoint3d& p = samples[k];
        // Points near the border are kept, because the TIN is closed by range points there and the
        // library's triangulation is not.
        if (p.x < 10 || p.x > 90 || p.y < 10 || p.y > 90) continue;
        std::uint32_t point = kNoIndex;
        ASSERT_EQ(tin->findPointAtXY(p.x, p.y, &point), VelkSurfaceStatus::kOk);
        ASSERT_EQ(tin->deletePoint(point, nullptr, false), VelkSurfaceStatus::kOk);
        reference.remove(handles.at({p.x, p.y}));
        ++deleted;
    }
    ASSERT_TRUE(tin->validate(nullptr));
    // Accepts a triangle only if all its corners lie within 20 to 80, leaving a band between the
    // compared area and the hull.
    const auto inside = [](const VelkTinCorners& t) {
        for (const auto& [x, y] : t)
            if (x < 20 || x > 80 || y < 20 || y > 80) return false;
        return true;
    };
    // Multisets keep repeated triangles, so one stored twice in a single network makes the
    // comparison fail.
    std::multiset<VelkTinCorners> ours, theirs;
    for (const VelkTinCorners& t : networkTriangleCorners(*tin))
        if (inside(t)) ours.insert(t);
    for (auto f = reference.finite_faces_begin(); f != reference.finite_faces_end(); ++f) {
        VelkTinCorners t;
        for (int i = 0; i < 3; ++i) t.insert({f->vertex(i)->point().x(), f->vertex(i)->point().y()});
        if (inside(t)) theirs.insert(t);
    }
    // Without this, two empty collections would compare equal and the test would prove nothing.
    EXPECT_FALSE(ours.empty());
    EXPECT_EQ(ours, theirs);
}
