#pragma once

#include "platform/geometry/KoGePoint3d.h"
#include "platform/geometry/KoGeVector3d.h"

// A planar entity: a point on it and a unit normal. Its in-plane reference axis is the x axis
// projected onto it (the y axis when x is normal to the plane); angles on the plane turn from that
// axis counter-clockwise as seen from the normal's side.
class VELK_EXPORT KoGePlanarEnt {
public:
    // The coefficients of a x + b y + c z + d = 0 with (a, b, c) the unit normal.
    void getCoefficients(double& a, double& b, double& c, double& d) const;
    const KoGePoint3d& pointOnPlane() const { return m_origin; }
    const KoGeVector3d& normal() const { return m_normal; }
    KoGeVector3d referenceAxis() const;

protected:
    KoGePlanarEnt(const KoGePoint3d& origin, const KoGeVector3d& normal) : m_origin(origin), m_normal(normal) {}

    KoGePoint3d m_origin;
    KoGeVector3d m_normal;
};

class VELK_EXPORT KoGePlane : public KoGePlanarEnt {
public:
    static const KoGePlane kXYPlane;

    KoGePlane() : KoGePlanarEnt(KoGePoint3d::kOrigin, KoGeVector3d::kZAxis) {}
    KoGePlane(const KoGePoint3d& point, const KoGeVector3d& normal) : KoGePlane() { set(point, normal); }

    // Through point with the given normal, which is normalised; a zero normal leaves the plane as it was.
    KoGePlane& set(const KoGePoint3d& point, const KoGeVector3d& normal);
    // From a x + b y + c z + d = 0; a zero (a, b, c) leaves the plane as it was.
    KoGePlane& set(double a, double b, double c, double d);
    // Signed distance, positive on the normal's side.
    double signedDistanceTo(const KoGePoint3d& p) const { return (p - m_origin).dotProduct(m_normal); }
};
