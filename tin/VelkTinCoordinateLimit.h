#pragma once

#include <cmath>

// The largest |x| and |y| that a TIN point may have. Up to it every plain-double test stays finite
// and every range corner distinct from the data: the range margin of 100 is 800 units in the last
// place of 1e15 (0.125), the walk's cross products of differences up to 2 (1e15 + 100) stay near
// 1e31, and the exact in-circle test's fourth-degree terms near 1e62, far from overflow. A
// position beyond it, or not finite, lies on no TIN.
constexpr double kVelkTinCoordinateLimit = 1e15;

// False for NaN and infinity too.
inline bool isWithinTinCoordinateLimit(double x, double y)
{
    return std::fabs(x) <= kVelkTinCoordinateLimit && std::fabs(y) <= kVelkTinCoordinateLimit;
}

// Every vertex within the limit: a polygon beyond it could hold no TIN position on its border, and its
// area and inclusion tests would overflow.
template <class Polygon>
bool isPolygonWithinTinCoordinateLimit(const Polygon& polygon)
{
    for (const auto& p : polygon)
        if (!isWithinTinCoordinateLimit(p.x, p.y)) return false;
    return true;
}
