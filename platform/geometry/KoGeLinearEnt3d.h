#pragma once

#include "platform/geometry/KoGePoint3d.h"

// A straight curve in space through two points, p(t) = first + t (second - first): a line takes
// every t, a segment t in [0, 1].
class VELK_EXPORT KoGeLinearEnt3d {
public:
    KoGePoint3d pointOnLine() const { return m_start; }
    KoGeVector3d direction() const { return m_end - m_start; }
    KoGePoint3d evalPoint(double param) const { return m_start + direction() * param; }
    bool isBounded() const { return m_bounded; }
    // The one point both share, within both parameter ranges: the lines' nearest points must lie
    // within tol's equal-point value of each other (the point returned is on this entity). False
    // for parallel or degenerate entities (overlapping ones included) and when they miss.
    bool intersectWith(const KoGeLinearEnt3d& other, KoGePoint3d& point, const KoGeTol& tol = KoGeContext::gTol) const;

protected:
    KoGeLinearEnt3d(const KoGePoint3d& first, const KoGePoint3d& second, bool bounded)
        : m_start(first), m_end(second), m_bounded(bounded)
    {
    }

    KoGePoint3d m_start;
    KoGePoint3d m_end;
    bool m_bounded;
};
