#pragma once

#include "VelkSurfaceExport.h"
#include "platform/geometry/KoGePoint2d.h"

// A full circle of the plane, parameterised by the fraction of a turn from the x axis:
// counter-clockwise unless clockwise is set.
class VELK_EXPORT VelkGeArc2d {
public:
    VelkGeArc2d(const KoGePoint2d& centre, double radius, bool clockwise)
        : m_centre(centre), m_radius(radius), m_clockwise(clockwise)
    {
    }

    const KoGePoint2d& center() const { return m_centre; }
    double radius() const { return m_radius; }
    bool isClockWise() const { return m_clockwise; }
    // The point at the fraction t of a turn (t = 0.25 is a quarter turn); any t is accepted.
    void pointAtParam(double t, KoGePoint2d& point) const;

private:
    KoGePoint2d m_centre;
    double m_radius;
    bool m_clockwise;
};
