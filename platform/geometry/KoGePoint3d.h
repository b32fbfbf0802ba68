/*
 * The 3D counterpart of the 2D point, with the same split between points and vectors. Distances
 * are taken by forming the difference vector and asking for its length, and the tolerance test
 * builds on that distance. Conversion to 2D simply drops z, so points above one another become the
 * same 2D point.
 */
#pragma once

#include "platform/geometry/KoGePoint2d.h"
#include "platform/geometry/KoGeVector3d.h"

class VELK_EXPORT KoGePoint3d {
public:
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    constexpr KoGePoint3d() = default;
    constexpr KoGePoint3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}

    static const KoGePoint3d kOrigin;

    KoGePoint3d& set(double xx, double yy, double zz)
    {
        x = xx;
        y = yy;
        z = zz;
        return *this;
    }
    double distanceTo(const KoGePoint3d& p) const { return (*this - p).length(); }
    // Equal when the 3D distance is within the tolerance's equal-point value.
    bool isEqualTo(const KoGePoint3d& p, const KoGeTol& tol = KoGeContext::gTol) const
    {
        // The default tolerance is read from the global at each call, so changing gTol changes
        // later comparisons. A NaN distance fails the test and gives false.
        return distanceTo(p) <= tol.equalPoint();
    }
    KoGePoint3d& transformBy(const KoGeMatrix3d& m);
    constexpr KoGeVector3d asVector() const { return {x, y, z}; }
    constexpr KoGePoint2d convert2d() const { return {x, y}; }

    constexpr KoGePoint3d operator+(const KoGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
    constexpr KoGePoint3d operator-(const KoGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
    constexpr KoGeVector3d operator-(const KoGePoint3d& p) const { return {x - p.x, y - p.y, z - p.z}; }
    // Built on the binary operator, so both forms compute the same coordinates.
    KoGePoint3d& operator+=(const KoGeVector3d& v) { return *this = *this + v; }
    KoGePoint3d& operator-=(const KoGeVector3d& v) { return *this = *this - v; }
    constexpr bool operator==(const KoGePoint3d&) const = default;
};

inline constexpr KoGePoint3d KoGePoint3d::kOrigin{0.0, 0.0, 0.0};
