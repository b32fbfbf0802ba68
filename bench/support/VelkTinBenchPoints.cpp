/*
 * Draws point sets in local coordinates that start near 0, takes the elevation from those, and
 * only then adds the origin. Every generator is seeded from an argument and drawn in a fixed
 * order, so adding, removing or swapping a draw changes all the points after it. The two grid
 * functions work on the plan box of a finished set instead, and return positions with z = 0.
 */
#include "bench/support/VelkTinBenchPoints.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace {

constexpr double kOriginX = 500000.0;
constexpr double kOriginY = 4000000.0;

double groundElevation(double x, double y)
{
    // Stays between 95 and 145, as the wave adds at most 25 either way.
    return 120.0 + 25.0 * std::sin(x / 310.0) * std::cos(y / 270.0);
}

} // namespace

KoArray<KoGePoint3d> uniformSurveyPoints(std::uint32_t count, std::uint64_t seed)
{
    // One million points give a side of 2000, thus 4,000,000 square metres.
    const double side = 2.0 * std::sqrt(static_cast<double>(count));
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> u(0.0, side);
    KoArray<KoGePoint3d> points;
    points.setCapacity(count);
    for (std::uint32_t k = 0; k < count; ++k) {
        const double x = u(gen), y = u(gen);
        points.append(KoGePoint3d(kOriginX + x, kOriginY + y, groundElevation(x, y)));
    }
    return points;
}

KoArray<KoGePoint3d> jitteredLatticePoints(std::uint32_t count, std::uint64_t seed)
{
    // Rounded up, so the last row may be partly filled: 10 points give 4 per row, and k = 9 falls
    // in column 1 of row 2, at (2, 4) before the jitter.
    const auto perRow = static_cast<std::uint32_t>(std::ceil(std::sqrt(static_cast<double>(count))));
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> jitter(-0.2, 0.2);
    KoArray<KoGePoint3d> points;
    points.setCapacity(count);
    for (std::uint32_t k = 0; k < count; ++k) {
        const double x = 2.0 * (k % perRow) + jitter(gen), y = 2.0 * (k / perRow) + jitter(gen);
        points.append(KoGePoint3d(kOriginX + x, kOriginY + y, groundElevation(x, y)));
    }
    return points;
}

KoArray<KoGePoint3d> clusteredSurveyPoints(std::uint32_t count, std::uint64_t layoutSeed, std::uint64_t drawSeed)
{
    constexpr int kClusters = 64;
    const double side = 2.0 * std::sqrt(static_cast<double>(count));
    std::mt19937_64 layout(layoutSeed);
    // Centres keep a tenth of the side away from the edges, but the normal draws have no bound, so
    // a clustered point can still fall outside the square.
    std::uniform_real_distribution<double> centre(0.1 * side, 0.9 * side), spread(5.0, 20.0);
    double cx[kClusters], cy[kClusters], sigma[kClusters];
    for (int k = 0; k < kClusters; ++k) cx[k] = centre(layout), cy[k] = centre(layout), sigma[k] = spread(layout);

    // A second generator keeps the layout independent of how many points are drawn.
    std::mt19937_64 gen(drawSeed);
    std::uniform_real_distribution<double> u(0.0, side);
    std::uniform_int_distribution<int> pick(0, kClusters - 1);
    std::normal_distribution<double> normal(0.0, 1.0);
    KoArray<KoGePoint3d> points;
    points.setCapacity(count);
    for (std::uint32_t n = 0; n < count; ++n) {
        double x, y;
        // Indices 0, 5, 10 and so on form the uniform background.
        if (n % 5 == 0) {
            x = u(gen), y = u(gen);
        } else {
            const int k = pick(gen);
            x = cx[k] + sigma[k] * normal(gen), y = cy[k] + sigma[k] * normal(gen);
        }
        points.append(KoGePoint3d(kOriginX + x, kOriginY + y, groundElevation(x, y)));
    }
    return points;
}

std::vector<KoGePoint3d> gridPositionsOver(const KoArray<KoGePoint3d>& points, std::uint32_t perSide)
{
    // Starts as an inverted infinite box that the first point replaces; points must not be empty,
    // or the box stays infinite.
    double minX = std::numeric_limits<double>::infinity(), minY = minX, maxX = -minX, maxY = -minX;
    for (const KoGePoint3d& p : points) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    std::vector<KoGePoint3d> out;
    out.reserve(std::size_t{perSide} * perSide);
    // For x from 0 to 8 and 4 cells per side, the columns lie at 1, 3, 5 and 7.
    for (std::uint32_t row = 0; row < perSide; ++row)
        for (std::uint32_t col = 0; col < perSide; ++col)
            out.emplace_back(minX + (col + 0.5) * (maxX - minX) / perSide, minY + (row + 0.5) * (maxY - minY) / perSide,
                             0.0);
    return out;
}

std::vector<KoGePoint3d> shuffledGridPositionsOver(const KoArray<KoGePoint3d>& points, std::uint32_t count,
                                                   std::uint64_t seed)
{
    std::vector<KoGePoint3d> positions = gridPositionsOver(points, 1000);
    // Has to come before the cut, which would otherwise keep only the lowest rows of the grid. A
    // count above 1,000,000 yields all the positions.
    std::shuffle(positions.begin(), positions.end(), std::mt19937_64(seed));
    positions.resize(std::min<std::size_t>(count, positions.size()));
    return positions;
}
