#pragma once

#include "platform/geometry/KoGePoint3d.h"

// A straight segment between two points; parameter 0 at the start, 1 at the end.
class KoGeLineSeg3d {
public:
    KoGeLineSeg3d() = default;
    KoGeLineSeg3d(const KoGePoint3d& start, const KoGePoint3d& end) : m_start(start), m_end(end) {}

    KoGeLineSeg3d& set(const KoGePoint3d& start, const KoGePoint3d& end)
    {
        m_start = start;
        m_end = end;
        return *this;
    }
    const KoGePoint3d& startPoint() const { return m_start; }
    const KoGePoint3d& endPoint() const { return m_end; }
    KoGeVector3d direction() const { return m_end - m_start; }
    double length() const { return direction().length(); }
    KoGePoint3d evalPoint(double param) const { return m_start + direction() * param; }
    KoGePoint3d midPoint() const { return evalPoint(0.5); }

private:
    KoGePoint3d m_start;
    KoGePoint3d m_end;
};
