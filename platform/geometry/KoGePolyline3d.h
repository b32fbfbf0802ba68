#pragma once

#include <cstdint>

#include "foundation/KoArray.h"
#include "platform/geometry/KoGePoint3d.h"

// A polyline in space through its fit points, in order.
class KoGePolyline3d {
public:
    KoGePolyline3d() = default;
    explicit KoGePolyline3d(const KoArray<KoGePoint3d>& fitPoints) : m_points(fitPoints) {}

    std::int32_t numFitPoints() const { return m_points.length(); }
    const KoGePoint3d& fitPointAt(std::int32_t index) const { return m_points[index]; }
    const KoArray<KoGePoint3d>& fitPoints() const { return m_points; }
    KoGePolyline3d& setFitPoints(const KoArray<KoGePoint3d>& fitPoints)
    {
        m_points = fitPoints;
        return *this;
    }
    // Sum of the 3d lengths of its pieces.
    double length() const
    {
        double sum = 0.0;
        for (std::int32_t k = 1; k < m_points.length(); ++k) sum += m_points[k - 1].distanceTo(m_points[k]);
        return sum;
    }

private:
    KoArray<KoGePoint3d> m_points;
};
