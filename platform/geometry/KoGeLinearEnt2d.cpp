/*
 * Finds the end points of planar curves and the crossing of straight ones. The end queries take
 * the range from the virtual getInterval and evaluate at a bound if it is finite, so an infinite
 * line has no ends and is never closed. intersectWith solves for both parameters, then lets each
 * entity's acceptsParam judge its own.
 */
#include "platform/geometry/KoGeLinearEnt2d.h"

#include <limits>

bool KoGeCurve2d::hasStartPoint(KoGePoint2d& point) const
{
    KoGeInterval interval;
    getInterval(interval);
    if (!interval.isBoundedBelow()) return false;
    point = evalPoint(interval.lowerBound());
    return true;
}

bool KoGeCurve2d::hasEndPoint(KoGePoint2d& point) const
{
    KoGeInterval interval;
    getInterval(interval);
    if (!interval.isBoundedAbove()) return false;
    point = evalPoint(interval.upperBound());
    return true;
}

bool KoGeCurve2d::isClosed(const KoGeTol& tol) const
{
    KoGePoint2d start, end;
    return hasStartPoint(start) && hasEndPoint(end) && start.isEqualTo(end, tol);
}

void KoGeLine2d::getInterval(KoGeInterval& interval) const
{
    interval.set(-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity());
}

bool KoGeLinearEnt2d::isParallelTo(const KoGeLinearEnt2d& other, const KoGeTol& tol) const
{
    const double lengths = m_direction.length() * other.m_direction.length();
    // The cross product is both lengths times the sine of the angle, so scaling the tolerance by
    // the lengths leaves a test of the sine alone.
    return std::fabs(m_direction.crossProduct(other.m_direction)) <= tol.equalVector() * lengths;
}

bool KoGeLinearEnt2d::intersectWith(const KoGeLinearEnt2d& other, KoGePoint2d& point, const KoGeTol& tol) const
{
    const double lenThis = m_direction.length();
    const double lenOther = other.m_direction.length();
    if (lenThis <= tol.equalPoint() || lenOther <= tol.equalPoint() || isParallelTo(other, tol)) return false;
    const KoGeVector2d w = other.m_base - m_base;
    const double denom = m_direction.crossProduct(other.m_direction);
    // Crossing w = t d - u e with e removes u, and with d removes t. Bases (0,0) and (1,-1) with
    // directions (2,0) and (0,2) give denom 4 and t = u = 0.5, the point (1,0).
    const double t = w.crossProduct(other.m_direction) / denom;
    const double u = w.crossProduct(m_direction) / denom;
    // Dividing by the length turns the distance tolerance into parameter units.
    if (!acceptsParam(t, tol.equalPoint() / lenThis) || !other.acceptsParam(u, tol.equalPoint() / lenOther))
        return false;
    point = evalPoint(t);
    return true;
}
