#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

#include "support/VelkContourFixtures.h"
#include "support/VelkTinBuiltFixtures.h"

// Contours of analytic surfaces through VelkSurface::enumContours, end to end.

namespace {

constexpr double kPi = std::numbers::pi;
const auto kDepressionTest = VelkSurface::kContourDepressionTest;

std::unique_ptr<VelkTestTinSurface> surfaceOf(std::vector<KoGePoint3d> points,
                                              const std::function<double(double, double)>& z)
{
    for (KoGePoint3d& p : points) p.z = z(p.x, p.y);
    return std::make_unique<VelkTestTinSurface>(buildDelaunayTin(points));
}

// Random points in the disk of radius 50 around the origin, with its rim every 2 degrees and the
// centre.
std::vector<KoGePoint3d> diskPoints(int count, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-50.0, 50.0);
    std::vector<KoGePoint3d> points{{0, 0, 0}};
    for (int k = 0; k < 180; ++k) points.push_back({50 * std::cos(k * kPi / 90), 50 * std::sin(k * kPi / 90), 0});
    while (static_cast<int>(points.size()) < count) {
        const double x = u(gen), y = u(gen);
        if (std::hypot(x, y) < 49.0) points.push_back({x, y, 0});
    }
    return points;
}

// The distance from p to the nearest edge of a visible triangle.
double distanceToNetwork(VelkSurfaceTinImp& tin, const KoGePoint3d& p)
{
    double best = INFINITY;
    for (std::uint32_t t = 0; t < tin.records().triangleCount(); ++t) {
        if (!tin.isInNetwork(t) || tin.getDeletedFlag(t)) continue;
        KoGePoint3d c[3];
        tin.getPoints(t, c);
        for (int e = 0; e < 3; ++e) {
            const KoGePoint3d &a = c[e], &b = c[(e + 1) % 3];
            const double dx = b.x - a.x, dy = b.y - a.y;
            const double s = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
            best = std::min(best, std::hypot(p.x - a.x - s * dx, p.y - a.y - s * dy));
        }
    }
    return best;
}

TEST(AnalyticContours, APlaneGivesOneStraightOpenPolylinePerLevelAcrossTheHull)
{
    // z = 0.3 x + 0.2 y + 5 over the square [0, 100]^2 (its sides are part of the points).
    auto surface = surfaceOf(squareTerrainPoints(300, 21), [](double x, double y) { return 0.3 * x + 0.2 * y + 5; });
    VelkContourSink sink;
    ASSERT_TRUE(surface->enumContours(VelkContourSink::collect, &sink, 0.5, 7.0, 4, VelkSurface::kContourNoOptions, 0,
                                      0, 0, nullptr));
    // Levels 7.5, 14.5, ..., 49.5 lie inside the range 5 to 55.
    ASSERT_EQ(sink.polylines.size(), 7u);
    for (std::size_t k = 0; k < sink.polylines.size(); ++k) {
        const VelkCollectedPolyline& c = sink.polylines[k];
        const double level = 7.5 + 7.0 * k;
        SCOPED_TRACE("level " + std::to_string(level));
        EXPECT_FALSE(c.closed);
        for (const KoGePoint3d& p : c.points) {
            EXPECT_NEAR(p.z, level, 1e-9);
            EXPECT_NEAR(0.3 * p.x + 0.2 * p.y + 5, level, 1e-9);
            EXPECT_LT(distanceToNetwork(surface->tin(), p), 1e-9);
        }
        // The chord of the square along 0.3 x + 0.2 y = level - 5.
        const double c0 = level - 5;
        std::vector<KoGePoint3d> ends;
        for (const double x : {0.0, 100.0})
            if (const double y = (c0 - 0.3 * x) / 0.2; y >= 0 && y <= 100) ends.push_back({x, y, 0});
        for (const double y : {0.0, 100.0})
            if (const double x = (c0 - 0.2 * y) / 0.3; x > 0 && x < 100) ends.push_back({x, y, 0});
        ASSERT_EQ(ends.size(), 2u);
        EXPECT_NEAR(polylineLength(c.points), std::hypot(ends[0].x - ends[1].x, ends[0].y - ends[1].y), 1e-9);
    }
}

struct RadialCase {
    const char* name;
    std::function<double(double, double)> z;
    // The analytic radius of the loop at a level.
    std::function<double(double)> radius;
    std::vector<double> levels;
    bool depression;
};

TEST(AnalyticContours, PeaksAndBowlsGiveOneClosedLoopPerLevelInsideTheAnalyticArea)
{
    const RadialCase kCases[] = {
        {"cone", [](double x, double y) { return 20 - 0.4 * std::hypot(x, y); },
         [](double level) { return (20 - level) / 0.4; }, {3, 6, 9, 12, 15, 18}, false},
        {"paraboloid", [](double x, double y) { return (x * x + y * y) / 100; },
         [](double level) { return std::sqrt(100 * level); }, {1, 3, 6, 10, 15, 20}, true},
    };
    for (const RadialCase& c : kCases) {
        SCOPED_TRACE(c.name);
        auto surface = surfaceOf(diskPoints(3000, 5), c.z);
        VelkContourSink sink;
        std::vector<double> specific = c.levels;
        // An interval far above the range: only the specific elevations are traced.
        ASSERT_TRUE(surface->enumContours(VelkContourSink::collect, &sink, -1000, 5000, 4, kDepressionTest, 0, 0,
                                          static_cast<std::uint32_t>(specific.size()), specific.data()));
        ASSERT_EQ(sink.polylines.size(), c.levels.size());
        double previousRatio = 0.0;
        for (std::size_t k = 0; k < c.levels.size(); ++k) {
            const VelkCollectedPolyline& loop = sink.polylines[k];
            SCOPED_TRACE("level " + std::to_string(c.levels[k]));
            EXPECT_TRUE(loop.closed);
            EXPECT_TRUE(loop.specific);
            EXPECT_EQ(loop.depression, c.depression);
            EXPECT_EQ(loop.points.front(), loop.points.back());
            // The interpolant lies below a concave surface and above a convex one: the loop never
            // leaves the analytic circle nor encloses more than its area, and stays close to it
            // (within about a triangle's size: the points are some 1.6 apart).
            const double r = c.radius(c.levels[k]);
            for (const KoGePoint3d& p : loop.points) {
                EXPECT_NEAR(p.z, c.levels[k], 1e-9);
                EXPECT_LE(std::hypot(p.x, p.y), r + 1e-9);
                EXPECT_GE(std::hypot(p.x, p.y), r - 1.5);
            }
            const double analytic = kPi * r * r;
            const double area = enclosedArea(loop.points);
            EXPECT_LE(area, analytic);
            EXPECT_GT(area, kPi * (r - 1.5) * (r - 1.5));
            // Areas shrink toward the peak and toward the bottom of the bowl.
            const double ratio = c.depression ? area : -area;
            if (k > 0) {
                EXPECT_GT(ratio, previousRatio);
            }
            previousRatio = ratio;
        }
    }
}

} // namespace
