/*
 * Generates segments in local square coordinates and shifts them by the origin on output, with z =
 * 0. The origin and the side formula repeat those of the survey point sets, and must change
 * together with them for the segments to stay over the points.
 */
#include "bench/support/VelkTinBenchSegments.h"

#include <cmath>
#include <random>

namespace {

constexpr double kOriginX = 500000.0;
constexpr double kOriginY = 4000000.0;

double sideOf(std::uint32_t pointCount)
{
    return 2.0 * std::sqrt(static_cast<double>(pointCount));
}

} // namespace

std::vector<VelkBenchSegment> acrossTheSquareSegments(std::uint32_t pointCount, std::uint32_t segments,
                                                      std::uint64_t seed)
{
    const double side = sideOf(pointCount);
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> u(0.02 * side, 0.98 * side);
    std::vector<VelkBenchSegment> out;
    out.reserve(segments);
    for (std::uint32_t k = 0; k < segments; ++k) {
        const double a = u(gen), b = u(gen);
        // For one million points the side is 2000: even segments run from x = 20 to 1980, odd ones
        // likewise in y, with offsets between 40 and 1960.
        if (k % 2 == 0)
            out.emplace_back(KoGePoint3d(kOriginX + 0.01 * side, kOriginY + a, 0.0),
                             KoGePoint3d(kOriginX + 0.99 * side, kOriginY + b, 0.0));
        else
            out.emplace_back(KoGePoint3d(kOriginX + a, kOriginY + 0.01 * side, 0.0),
                             KoGePoint3d(kOriginX + b, kOriginY + 0.99 * side, 0.0));
    }
    return out;
}

std::vector<VelkBenchSegment> chainedShortSegments(std::uint32_t pointCount, std::uint32_t segments, double length,
                                                   std::uint64_t seed)
{
    const double side = sideOf(pointCount);
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> turn(-0.8, 0.8), stretch(0.5 * length, 1.5 * length);
    double x = 0.5 * side, y = 0.5 * side, heading = 0.3;
    std::vector<VelkBenchSegment> out;
    out.reserve(segments);
    for (std::uint32_t k = 0; k < segments; ++k) {
        // The heading accumulates, so the walk bends by at most 0.8 radians per step unless it is
        // turned back.
        heading += turn(gen);
        const double l = stretch(gen);
        double nx = x + l * std::cos(heading), ny = y + l * std::sin(heading);
        if (nx < 0.02 * side || nx > 0.98 * side || ny < 0.02 * side || ny > 0.98 * side) {
            // Half a turn, kept for the following steps. With side 200 the limits are 4 and 196: a
            // step of 3 along x from 195 would reach 198, so it goes to 192.
            heading += 3.141592653589793;
            nx = x + l * std::cos(heading), ny = y + l * std::sin(heading);
        }
        out.emplace_back(KoGePoint3d(kOriginX + x, kOriginY + y, 0.0), KoGePoint3d(kOriginX + nx, kOriginY + ny, 0.0));
        x = nx, y = ny;
    }
    return out;
}
