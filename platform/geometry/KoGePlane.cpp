/*
 * Stores a plane as one point plus a normal and derives the equation coefficients, the in-plane
 * reference axis and in-plane angles from that pair. Both setters return before writing when the
 * normal's length is zero, so point and normal change together or not at all.
 */
#include "platform/geometry/KoGePlane.h"

#include <cmath>
#include <numbers>

const KoGePlane KoGePlane::kXYPlane{};

void KoGePlanarEnt::getCoefficients(double& a, double& b, double& c, double& d) const
{
    a = m_normal.x;
    b = m_normal.y;
    c = m_normal.z;
    d = -m_normal.dotProduct(m_origin.asVector());
}

KoGeVector3d KoGePlanarEnt::referenceAxis() const
{
    const auto project = [&](const KoGeVector3d& v) { return v - m_normal * v.dotProduct(m_normal); };
    const KoGeVector3d onPlane = project(KoGeVector3d::kXAxis);
    return (onPlane.length() > 1e-12 ? onPlane : project(KoGeVector3d::kYAxis)).normal();
}

KoGePlane& KoGePlane::set(const KoGePoint3d& point, const KoGeVector3d& normal)
{
    if (normal.length() == 0.0) return *this;
    m_origin = point;
    m_normal = normal.normal();
    return *this;
}

KoGePlane& KoGePlane::set(double a, double b, double c, double d)
{
    const KoGeVector3d n(a, b, c);
    // For 2z - 6 = 0, n is (0, 0, 2) and lenSq is 4, so the point becomes n * 1.5 = (0, 0, 3).
    // Dividing by the squared length is needed because n is not yet a unit vector here.
    const double lenSq = n.lengthSqrd();
    if (lenSq == 0.0) return *this;
    // The plane's point nearest the origin.
    m_origin = KoGePoint3d::kOrigin + n * (-d / lenSq);
    m_normal = n.normal();
    return *this;
}

double KoGeVector3d::angleOnPlane(const KoGePlanarEnt& plane) const
{
    const KoGeVector3d& n = plane.normal();
    const KoGeVector3d u = plane.referenceAxis();
    const KoGeVector3d v = n.crossProduct(u);
    double angleRad = std::atan2(dotProduct(v), dotProduct(u));
    if (angleRad < 0.0) angleRad += 2.0 * std::numbers::pi;
    // Adding 2 pi to a tiny negative angle such as -1e-20 rounds to 2 pi itself, which would fall
    // outside the half-open range.
    return angleRad >= 2.0 * std::numbers::pi ? 0.0 : angleRad;
}
