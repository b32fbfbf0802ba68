/*
 * Generates two kinds of breaklines over a square whose lower corner is (500000, 4000000):
 * separate wavy lines laid out in rows of 50, and long lines that cross one another. The square
 * grows with the point count, and equal arguments give equal lines. Both need at least 2 vertices
 * per line, since positions are divided by vertices - 1.
 */
#include "bench/support/VelkTinBenchBreaklines.h"

#include <cmath>
#include <random>

namespace {

constexpr double kOriginX = 500000.0;
constexpr double kOriginY = 4000000.0;
constexpr double kTwoPi = 6.283185307179586;
constexpr std::uint32_t kLinesPerRow = 50;

// Leaves 4 square units per point: 10,000 points give a side of 200.
double sideOf(std::uint32_t pointCount)
{
    return 2.0 * std::sqrt(static_cast<double>(pointCount));
}

} // namespace

std::vector<VelkBenchPolyline> contourLikeBreaklines(std::uint32_t pointCount, std::uint32_t lines,
                                                     std::uint32_t vertices)
{
    const double side = sideOf(pointCount);
    // Rounds up, so 120 lines take 3 rows, the last holding 20.
    const std::uint32_t rows = (lines + kLinesPerRow - 1) / kLinesPerRow;
    const double width = side / kLinesPerRow, height = side / rows;
    std::vector<VelkBenchPolyline> out(lines);
    for (std::uint32_t k = 0; k < lines; ++k) {
        const std::uint32_t row = k / kLinesPerRow, column = k % kLinesPerRow;
        const double x0 = kOriginX + column * width, y0 = kOriginY + (row + 0.5) * height;
        out[k].reserve(vertices);
        for (std::uint32_t j = 0; j < vertices; ++j) {
            const double t = static_cast<double>(j) / (vertices - 1);
            // Each line keeps to 5 to 95 % of its column's width and 20 to 80 % of its row's
            // height, so no two lines meet.
            const double x = x0 + (0.05 + 0.9 * t) * width;
            const double y = y0 + 0.3 * height * std::sin(kTwoPi * (2.0 * t + 0.1 * column));
            out[k].emplace_back(x, y, 100.0 + row);
        }
    }
    return out;
}

std::vector<VelkBenchPolyline> longCrossingBreaklines(std::uint32_t pointCount, std::uint32_t lines,
                                                      std::uint32_t vertices, std::uint64_t seed)
{
    const double side = sideOf(pointCount);
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> offset(0.05 * side, 0.95 * side), bend(-0.02 * side, 0.02 * side);
    std::vector<VelkBenchPolyline> out(lines);
    for (std::uint32_t k = 0; k < lines; ++k) {
        const double from = offset(gen), to = offset(gen);
        for (std::uint32_t j = 0; j < vertices; ++j) {
            const double t = static_cast<double>(j) / (vertices - 1);
            const double along = (0.01 + 0.98 * t) * side;
            // The ends stay unbent; inner vertices shift by up to 2 % of the side, which keeps
            // them between 3 and 97 %.
            const double across = from + (to - from) * t + (j == 0 || j + 1 == vertices ? 0.0 : bend(gen));
            // Even lines run along x and odd ones along y, so every even line crosses every odd
            // one.
            const double x = k % 2 == 0 ? along : across, y = k % 2 == 0 ? across : along;
            // All vertices lie on one sloping plane, so lines agree in elevation where they cross,
            // up to rounding.
            out[k].emplace_back(kOriginX + x, kOriginY + y, 100.0 + 0.01 * (x + y));
        }
    }
    return out;
}
