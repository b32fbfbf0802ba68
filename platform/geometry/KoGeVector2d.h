/*
 * A 2D vector with value semantics: the arithmetic operators return new vectors, while the
 * compound ones and normalize change the object in place. Lengths go through hypot and angles
 * through the cross and dot products. Tests named isZeroLength and isEqualTo use the equal-vector
 * tolerance, whereas operator== and normal compare exactly.
 */
#pragma once

#include <cmath>

#include "platform/geometry/KoGeTol.h"

class KoGeVector2d {
public:
    double x = 0.0;
    double y = 0.0;

    constexpr KoGeVector2d() = default;
    constexpr KoGeVector2d(double xx, double yy) : x(xx), y(yy) {}

    static const KoGeVector2d kXAxis;
    static const KoGeVector2d kYAxis;

    // hypot avoids overflow and underflow in the intermediate squares. lengthSqrd has no such
    // protection: for (1e200, 0) it is infinite, while length gives 1e200.
    double length() const { return std::hypot(x, y); }
    constexpr double lengthSqrd() const { return x * x + y * y; }
    constexpr double dotProduct(const KoGeVector2d& v) const { return x * v.x + y * v.y; }
    // The z component of the 3D cross product: positive when v lies counter-clockwise of this.
    constexpr double crossProduct(const KoGeVector2d& v) const { return x * v.y - y * v.x; }
    // Signed angle in radians from this vector to v, in (-pi, pi]; counter-clockwise positive.
    double angleTo(const KoGeVector2d& v) const { return std::atan2(crossProduct(v), dotProduct(v)); }
    // Unit vector in the same direction; a zero-length vector stays zero.
    KoGeVector2d normal() const
    {
        const double len = length();
        // The test is against exact zero, not the tolerance: a vector of length 1e-13 counts as
        // zero for isZeroLength by default, yet still yields a unit vector here. The comparison
        // also sends a NaN length to the zero vector.
        return len > 0.0 ? KoGeVector2d(x / len, y / len) : KoGeVector2d();
    }
    KoGeVector2d& normalize() { return *this = normal(); }
    bool isZeroLength(const KoGeTol& tol = KoGeContext::gTol) const { return length() <= tol.equalVector(); }
    bool isEqualTo(const KoGeVector2d& v, const KoGeTol& tol = KoGeContext::gTol) const
    {
        return std::hypot(x - v.x, y - v.y) <= tol.equalVector();
    }

    constexpr KoGeVector2d operator+(const KoGeVector2d& v) const { return {x + v.x, y + v.y}; }
    constexpr KoGeVector2d operator-(const KoGeVector2d& v) const { return {x - v.x, y - v.y}; }
    constexpr KoGeVector2d operator-() const { return {-x, -y}; }
    constexpr KoGeVector2d operator*(double s) const { return {x * s, y * s}; }
    // There is no check for s == 0; IEEE division then gives infinities or NaN, not an error.
    constexpr KoGeVector2d operator/(double s) const { return {x / s, y / s}; }
    KoGeVector2d& operator+=(const KoGeVector2d& v) { return *this = *this + v; }
    KoGeVector2d& operator-=(const KoGeVector2d& v) { return *this = *this - v; }
    KoGeVector2d& operator*=(double s) { return *this = *this * s; }
    constexpr bool operator==(const KoGeVector2d&) const = default;
};

inline constexpr KoGeVector2d KoGeVector2d::kXAxis{1.0, 0.0};
inline constexpr KoGeVector2d KoGeVector2d::kYAxis{0.0, 1.0};

// Lets the scalar stand on the left by forwarding to the member operator.
inline constexpr KoGeVector2d operator*(double s, const KoGeVector2d& v)
{
    return v * s;
}
