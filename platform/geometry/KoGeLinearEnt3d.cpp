/*
 * Intersects two straight entities in space by finding the nearest points of their carrier lines,
 * limiting the parameters of bounded ones, and accepting the pair only if the gap is within
 * tolerance.
 */
#include "platform/geometry/KoGeLinearEnt3d.h"

#include <algorithm>
#include <cmath>

bool KoGeLinearEnt3d::intersectWith(const KoGeLinearEnt3d& other, KoGePoint3d& point, const KoGeTol& tol) const
{
    // Nearest points of the two carrier lines (the normal equations of |p(s) - q(t)|^2).
    const KoGeVector3d d1 = direction();
    const KoGeVector3d d2 = other.direction();
    const KoGeVector3d r = m_start - other.m_start;
    const double a = d1.lengthSqrd();
    const double e = d2.lengthSqrd();
    const double eps = tol.equalPoint();
    if (a <= eps * eps || e <= eps * eps) return false;
    const double b = d1.dotProduct(d2);
    const double c = d1.dotProduct(r);
    const double f = d2.dotProduct(r);
    const double denom = a * e - b * b;
    // denom equals a * e times the squared sine of the angle, hence the squared tolerance; passing
    // this test also keeps the divisions below away from zero.
    if (denom <= tol.equalVector() * tol.equalVector() * a * e) return false;
    double s = (b * f - c * e) / denom;
    double t = (a * f - b * c) / denom;
    const double slackS = eps / std::sqrt(a);
    const double slackT = eps / std::sqrt(e);
    if (m_bounded) {
        if (s < -slackS || s > 1.0 + slackS) return false;
        // A hit accepted through the slack is pulled back to the end, so the returned point does
        // not overshoot the segment.
        s = std::clamp(s, 0.0, 1.0);
    }
    if (other.m_bounded) {
        if (t < -slackT || t > 1.0 + slackT) return false;
        t = std::clamp(t, 0.0, 1.0);
    }
    const KoGePoint3d p = evalPoint(s);
    // Skew lines pass the parallel test too; this gap check is what rejects them.
    if (p.distanceTo(other.evalPoint(t)) > eps) return false;
    point = p;
    return true;
}
