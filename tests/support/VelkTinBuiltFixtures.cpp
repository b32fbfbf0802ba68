/*
 * Supplies test TINs, the point sets to load into them and a slow but simple point location to
 * compare against. The generators only return coordinates; a builder then loads them in one batch,
 * with range points. The seeded generators repeat their points for the same seed, so a failing
 * case can be rerun. Hiding triangles afterwards changes what the visible search finds but not the
 * network search.
 */
#include "VelkTinBuiltFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

std::unique_ptr<VelkSurfaceTinImp> buildDelaunayTin(const std::vector<KoGePoint3d>& points)
{
    auto tin = std::make_unique<VelkSurfaceTinImp>(true);
    KoArray<KoGePoint3d> input;
    for (const KoGePoint3d& p : points) input.append(p);
    // ADD_FAILURE does not stop the test, so the caller still receives a TIN after a failed load.
    if (tin->addPointArray(input, VelkSurfacePoint::kAddedPoint, nullptr, nullptr) != VelkSurfaceStatus::kOk)
        ADD_FAILURE() << "loading the test points failed";
    return tin;
}

namespace {

double terrainHeight(double x, double y)
{
    return 50.0 + 10.0 * std::sin(x / 17.0) * std::cos(y / 23.0);
}

// The closed test accepts points on an edge, so on a shared edge the lowest triangle number wins.
// It expects counter-clockwise corners and applies no tolerance; kNoIndex means that no triangle
// holds the point.
std::uint32_t findTriangleBruteForce(VelkSurfaceTinImp& tin, double x, double y, bool visibleOnly)
{
    for (std::uint32_t tri = 0; tri < tin.records().triangleCount(); ++tri) {
        if (!tin.isInNetwork(tri) || (visibleOnly && tin.getDeletedFlag(tri))) continue;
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

} // namespace

std::uint32_t findVisibleTriangleBruteForce(VelkSurfaceTinImp& tin, double x, double y)
{
    return findTriangleBruteForce(tin, x, y, true);
}

std::uint32_t findNetworkTriangleBruteForce(VelkSurfaceTinImp& tin, double x, double y)
{
    return findTriangleBruteForce(tin, x, y, false);
}

std::vector<KoGePoint3d> squareTerrainPoints(int count, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(0.0, 100.0);
    const auto height = terrainHeight;
    std::vector<KoGePoint3d> pts;
    // Four sides are walked at once, each leaving out its far corner, so every corner appears
    // once. s takes 20 values from 0 to 95, which gives 80 side points before the random ones.
    for (double s = 0.0; s < 100.0; s += 5.0) {
        pts.emplace_back(s, 0.0, height(s, 0.0));
        pts.emplace_back(100.0, s, height(100.0, s));
        pts.emplace_back(100.0 - s, 100.0, height(100.0 - s, 100.0));
        pts.emplace_back(0.0, 100.0 - s, height(0.0, 100.0 - s));
    }
    for (int k = 0; k < count; ++k) {
        const double x = u(gen), y = u(gen);
        pts.emplace_back(x, y, height(x, y));
    }
    return pts;
}

std::vector<KoGePoint3d> clusteredTerrainPoints(int count, unsigned seed)
{
    constexpr int kClusters = 8;
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(0.0, 100.0), centre(10.0, 90.0), spread(0.5, 2.0);
    double cx[kClusters], cy[kClusters], sigma[kClusters];
    for (int k = 0; k < kClusters; ++k) cx[k] = centre(gen), cy[k] = centre(gen), sigma[k] = spread(gen);
    std::uniform_int_distribution<int> pick(0, kClusters - 1);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::vector<KoGePoint3d> pts;
    for (int n = 0; n < count; ++n) {
        double x, y;
        // Indices 0, 5, 10 and so on are uniform. The others scatter around a centre at least 10
        // units from the sides with a sigma of at most 2, so leaving the square takes five sigma;
        // nothing clips them.
        if (n % 5 == 0) {
            x = u(gen), y = u(gen);
        } else {
            const int k = pick(gen);
            x = cx[k] + sigma[k] * normal(gen), y = cy[k] + sigma[k] * normal(gen);
        }
        pts.emplace_back(x, y, terrainHeight(x, y));
    }
    return pts;
}

std::vector<KoGePoint3d> latticeTerrainPoints(int perSide)
{
    std::vector<KoGePoint3d> pts;
    // Rows come one after another, so the point at (col, row) has index row * perSide + col: with
    // perSide 3, (2, 1) is number 5.
    for (int row = 0; row < perSide; ++row)
        for (int col = 0; col < perSide; ++col) pts.emplace_back(col, row, terrainHeight(col, row));
    return pts;
}

std::unique_ptr<VelkTinHandleProbe> buildTinHandle(const std::vector<KoGePoint3d>& points)
{
    auto tin = std::make_unique<VelkTinHandleProbe>(nullptr, nullptr, true);
    KoArray<KoGePoint3d> input;
    for (const KoGePoint3d& p : points) input.append(p);
    if (tin->addPointArray(input, VelkSurfacePoint::kAddedPoint, nullptr) != VelkSurfaceStatus::kOk)
        ADD_FAILURE() << "loading the test points failed";
    return tin;
}

std::vector<KoGePoint3d> rectilinearPoints(const std::vector<double>& xs, const std::vector<double>& ys,
                                           const std::function<double(double, double)>& z)
{
    std::vector<KoGePoint3d> points;
    // x runs fastest. The lists are used as given, so a value repeated in either one yields
    // coincident points.
    for (const double y : ys)
        for (const double x : xs) points.emplace_back(x, y, z(x, y));
    return points;
}

void hideTrianglesInBox(VelkSurfaceTinImp& tin, double minX, double minY, double maxX, double maxY)
{
    for (std::uint32_t tri = 0; tri < tin.records().triangleCount(); ++tri) {
        if (!tin.isInNetwork(tri)) continue;
        const KoGePoint3d c = tin.getCentroid(tri);
        // The bounds are strict and only the centroid counts, so a hidden triangle may reach
        // outside the box. Flags are set and never cleared, so several calls add up.
        if (c.x > minX && c.x < maxX && c.y > minY && c.y < maxY) tin.setDeletedFlag(tri, true);
    }
}
