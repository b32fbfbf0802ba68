/*
 * Supplies the bounded case of the linear entity, whose flag makes intersectWith turn down hits
 * beyond either end.
 */
#pragma once

#include "platform/geometry/KoGeLinearEnt3d.h"

// A straight segment between two points; parameter 0 at the start, 1 at the end.
class KoGeLineSeg3d : public KoGeLinearEnt3d {
public:
    // Both ends sit at the origin, so intersectWith returns false until set moves them further
    // apart than the tolerance.
    KoGeLineSeg3d() : KoGeLinearEnt3d(KoGePoint3d::kOrigin, KoGePoint3d::kOrigin, true) {}
    KoGeLineSeg3d(const KoGePoint3d& start, const KoGePoint3d& end) : KoGeLinearEnt3d(start, end, true) {}

    KoGeLineSeg3d& set(const KoGePoint3d& start, const KoGePoint3d& end)
    {
        m_start = start;
        m_end = end;
        return *this;
    }
    const KoGePoint3d& startPoint() const { return m_start; }
    const KoGePoint3d& endPoint() const { return m_end; }
    double length() const { return direction().length(); }
    KoGePoint3d midPoint() const { return evalPoint(0.5); }
};
