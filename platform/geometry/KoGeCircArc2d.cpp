#include "platform/geometry/KoGeCircArc2d.h"

#include <cmath>
#include <numbers>

KoGeCircArc2d& KoGeCircArc2d::set(const KoGePoint2d& centre, double radius, double startAng, double endAng,
                                  const KoGeVector2d& refVec, bool isClockWise)
{
    m_centre = centre;
    m_radius = radius;
    m_startAng = startAng;
    m_endAng = endAng;
    m_refVec = refVec.isZeroLength() ? KoGeVector2d::kXAxis : refVec.normal();
    m_clockwise = isClockWise;
    return *this;
}

KoGePoint2d KoGeCircArc2d::evalPoint(double param) const
{
    const double angleRad = std::atan2(m_refVec.y, m_refVec.x) + (m_clockwise ? -param : param);
    return {m_centre.x + m_radius * std::cos(angleRad), m_centre.y + m_radius * std::sin(angleRad)};
}

KoGeCurve2d& KoGeCircArc2d::reverseParam()
{
    // A point at angle a one way round is at angle -a the other way: the reversed arc runs from
    // -endAng to -startAng, shifted by whole turns to stay non-negative.
    const double turn = 2.0 * std::numbers::pi;
    double start = turn - m_endAng;
    double end = turn - m_startAng;
    while (start < 0.0) {
        start += turn;
        end += turn;
    }
    m_startAng = start;
    m_endAng = end;
    m_clockwise = !m_clockwise;
    return *this;
}
