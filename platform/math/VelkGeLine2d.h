#pragma once

#include "VelkSurfaceExport.h"
#include "platform/geometry/KoGePoint2d.h"

// The infinite line through two points of the plane; the parameter is 0 at p and 1 at q.
class VELK_EXPORT VelkGeLine2d {
public:
    VelkGeLine2d() = default;
    VelkGeLine2d(const KoGePoint2d& p, const KoGePoint2d& q) : m_p(p), m_q(q) {}

    const KoGePoint2d& startPoint() const { return m_p; }
    const KoGePoint2d& endPoint() const { return m_q; }
    KoGeVector2d direction() const { return m_q - m_p; }
    KoGePoint2d evalPoint(double param) const { return m_p + direction() * param; }
    // Two equal points define no line.
    bool isDegenerate(const KoGeTol& tol = KoGeContext::gTol) const { return m_p.isEqualTo(m_q, tol); }

private:
    KoGePoint2d m_p;
    KoGePoint2d m_q{1.0, 0.0};
};
