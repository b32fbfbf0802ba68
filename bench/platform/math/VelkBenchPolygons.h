#pragma once

#include <cmath>
#include <numbers>
#include <random>

#include "foundation/KoArray.h"
#include "platform/geometry/KoGePoint3d.h"

// Polygons for the math benchmarks, far from the origin like survey data.
namespace velkbench {

// A star of n vertices with jagged radius 500 to 1000: long edges, many crossings.
inline KoArray<KoGePoint3d> makeStar(int n, std::mt19937& rng)
{
    std::uniform_real_distribution<double> radius(500.0, 1000.0);
    KoArray<KoGePoint3d> polygon;
    for (int k = 0; k < n; ++k) {
        const double angle = 2.0 * std::numbers::pi * k / n;
        const double r = radius(rng);
        polygon.append({2e6 + r * std::cos(angle), 5e6 + r * std::sin(angle), 0.0});
    }
    return polygon;
}

// A boundary-like wavy ring of n vertices with short edges.
inline KoArray<KoGePoint3d> makeWavyRing(int n)
{
    KoArray<KoGePoint3d> polygon;
    for (int k = 0; k < n; ++k) {
        const double angle = 2.0 * std::numbers::pi * k / n;
        const double r = 800.0 + 100.0 * std::sin(7.0 * angle) + 20.0 * std::sin(101.0 * angle);
        polygon.append({2e6 + r * std::cos(angle), 5e6 + r * std::sin(angle), 0.0});
    }
    return polygon;
}

} // namespace velkbench
