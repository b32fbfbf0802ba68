#pragma once

#include "platform/geometry/KoGePoint2d.h"

// The ground of the visibility benchmarks: the 1,000 x 1,000 lattice posts at spacing 1 from
// x = 500,000, y = 4,000,000, at z = 100 + 20 sin(x / 300) cos(y / 170) + 0.01 x; an observer
// with the foot on the ground at the centre and the eye 2 above it looks out to a radius of 450.
struct VelkVisibilityBenchSite {
    static constexpr int kPosts = 1000;
    static constexpr double kOriginX = 500000.0;
    static constexpr double kOriginY = 4000000.0;
    static constexpr double kRadius = 450.0;
    static constexpr double kEyeHeight = 2.0;

    static double height(double x, double y);
    static KoGePoint2d centre() { return {kOriginX + 0.5 * (kPosts - 1), kOriginY + 0.5 * (kPosts - 1)}; }
};
