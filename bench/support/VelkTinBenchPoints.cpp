#include "bench/support/VelkTinBenchPoints.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace {

constexpr double kOriginX = 500000.0;
constexpr double kOriginY = 4000000.0;

double groundElevation(double x, double y)
{
    return 120.0 + 25.0 * std::sin(x / 310.0) * std::cos(y / 270.0);
}

} // namespace

KoArray<KoGePoint3d> uniformSurveyPoints(std::uint32_t count, std::uint64_t seed)
{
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

std::vector<KoGePoint3d> surveyQueryPositions(std::uint32_t pointCount, std::uint32_t queries, bool shuffled)
{
    const double side = 2.0 * std::sqrt(static_cast<double>(pointCount));
    const auto perRow = static_cast<std::uint32_t>(std::ceil(std::sqrt(static_cast<double>(queries))));
    const double step = 0.9 * side / perRow;
    std::vector<KoGePoint3d> out;
    out.reserve(queries);
    for (std::uint32_t k = 0; k < queries; ++k)
        out.emplace_back(kOriginX + 0.05 * side + step * (k % perRow + 0.5),
                         kOriginY + 0.05 * side + step * (k / perRow + 0.5), 0.0);
    if (shuffled) std::shuffle(out.begin(), out.end(), std::mt19937_64(7));
    return out;
}
