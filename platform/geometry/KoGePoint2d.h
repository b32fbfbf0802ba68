/*
 * A 2D point whose operators keep positions and displacements apart: subtracting two points gives
 * a vector, and a vector is what can be added to or taken from a point. Equality comes in two
 * kinds, exact through operator== and within a tolerance through isEqualTo.
 */
#pragma once

#include <cmath>

#include "platform/geometry/KoGeVector2d.h"

class KoGePoint2d {
public:
    double x = 0.0;
    double y = 0.0;

    constexpr KoGePoint2d() = default;
    constexpr KoGePoint2d(double xx, double yy) : x(xx), y(yy) {}

    static const KoGePoint2d kOrigin;

    KoGePoint2d& set(double xx, double yy)
    {
        x = xx;
        y = yy;
        return *this;
    }
    double distanceTo(const KoGePoint2d& p) const { return std::hypot(x - p.x, y - p.y); }
    // Equal when the distance is within the tolerance's equal-point value.
    bool isEqualTo(const KoGePoint2d& p, const KoGeTol& tol = KoGeContext::gTol) const
    {
        return distanceTo(p) <= tol.equalPoint();
    }
    constexpr KoGeVector2d asVector() const { return {x, y}; }

    constexpr KoGePoint2d operator+(const KoGeVector2d& v) const { return {x + v.x, y + v.y}; }
    constexpr KoGePoint2d operator-(const KoGeVector2d& v) const { return {x - v.x, y - v.y}; }
    constexpr KoGeVector2d operator-(const KoGePoint2d& p) const { return {x - p.x, y - p.y}; }
    KoGePoint2d& operator+=(const KoGeVector2d& v) { return *this = *this + v; }
    KoGePoint2d& operator-=(const KoGeVector2d& v) { return *this = *this - v; }
    // Exact, so points 1e-11 apart differ here although isEqualTo accepts them at a tolerance of
    // 1e-10. A point with a NaN coordinate is unequal even to itself.
    constexpr bool operator==(const KoGePoint2d&) const = default;
};

// Defined after the class because a constexpr object needs its type to be complete.
inline constexpr KoGePoint2d KoGePoint2d::kOrigin{0.0, 0.0};
