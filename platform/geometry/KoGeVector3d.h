#pragma once

#include <cmath>

#include "platform/geometry/KoGeTol.h"

class KoGeMatrix3d;
class KoGePlanarEnt;

class VELK_EXPORT KoGeVector3d {
public:
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    constexpr KoGeVector3d() = default;
    constexpr KoGeVector3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}

    static const KoGeVector3d kIdentity;
    static const KoGeVector3d kXAxis;
    static const KoGeVector3d kYAxis;
    static const KoGeVector3d kZAxis;

    KoGeVector3d& set(double xx, double yy, double zz)
    {
        x = xx;
        y = yy;
        z = zz;
        return *this;
    }
    double length() const { return std::sqrt(lengthSqrd()); }
    constexpr double lengthSqrd() const { return x * x + y * y + z * z; }
    constexpr double dotProduct(const KoGeVector3d& v) const { return x * v.x + y * v.y + z * v.z; }
    constexpr KoGeVector3d crossProduct(const KoGeVector3d& v) const
    {
        return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
    }
    // Unsigned angle in radians between the two vectors, in [0, pi].
    double angleTo(const KoGeVector3d& v) const { return std::atan2(crossProduct(v).length(), dotProduct(v)); }
    // Unit vector in the same direction; a zero-length vector stays zero.
    KoGeVector3d normal() const
    {
        const double len = length();
        return len > 0.0 ? KoGeVector3d(x / len, y / len, z / len) : KoGeVector3d();
    }
    KoGeVector3d& normalize() { return *this = normal(); }
    bool isZeroLength(const KoGeTol& tol = KoGeContext::gTol) const { return length() <= tol.equalVector(); }
    bool isEqualTo(const KoGeVector3d& v, const KoGeTol& tol = KoGeContext::gTol) const
    {
        return (*this - v).length() <= tol.equalVector();
    }
    // Angle in [0, 2 pi) of the vector's projection onto the plane, from the plane's reference axis
    // counter-clockwise about its normal; 0 for a vector normal to the plane.
    double angleOnPlane(const KoGePlanarEnt& plane) const;
    // Applies the linear part of the matrix (translation does not move a vector).
    KoGeVector3d& transformBy(const KoGeMatrix3d& m);

    constexpr KoGeVector3d operator+(const KoGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
    constexpr KoGeVector3d operator-(const KoGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
    constexpr KoGeVector3d operator-() const { return {-x, -y, -z}; }
    constexpr KoGeVector3d operator*(double s) const { return {x * s, y * s, z * s}; }
    constexpr KoGeVector3d operator/(double s) const { return {x / s, y / s, z / s}; }
    KoGeVector3d& operator+=(const KoGeVector3d& v) { return *this = *this + v; }
    KoGeVector3d& operator-=(const KoGeVector3d& v) { return *this = *this - v; }
    KoGeVector3d& operator*=(double s) { return *this = *this * s; }
    constexpr bool operator==(const KoGeVector3d&) const = default;
};

inline constexpr KoGeVector3d KoGeVector3d::kIdentity{0.0, 0.0, 0.0};
inline constexpr KoGeVector3d KoGeVector3d::kXAxis{1.0, 0.0, 0.0};
inline constexpr KoGeVector3d KoGeVector3d::kYAxis{0.0, 1.0, 0.0};
inline constexpr KoGeVector3d KoGeVector3d::kZAxis{0.0, 0.0, 1.0};

inline constexpr KoGeVector3d operator*(double s, const KoGeVector3d& v)
{
    return v * s;
}
