#include "platform/math/VelkGeArc2d.h"

#include <cmath>
#include <numbers>

void VelkGeArc2d::pointAtParam(double t, KoGePoint2d& point) const
{
    // Reduce first so that whole turns land exactly on the x axis.
    const double turns = t - std::floor(t);
    const double angleRad = 2.0 * std::numbers::pi * (m_clockwise ? -turns : turns);
    point.set(m_centre.x + m_radius * std::cos(angleRad), m_centre.y + m_radius * std::sin(angleRad));
}
