/*
 * Supplies the unbounded case of the linear entity by storing the point and point + direction, so
 * parameter 1 lies one whole direction vector away, whatever its length.
 */
#pragma once

#include "platform/geometry/KoGeLinearEnt3d.h"

// The infinite line through a point along a vector.
class KoGeLine3d : public KoGeLinearEnt3d {
public:
    KoGeLine3d() : KoGeLinearEnt3d(KoGePoint3d::kOrigin, {1.0, 0.0, 0.0}, false) {}
    KoGeLine3d(const KoGePoint3d& point, const KoGeVector3d& direction)
        : KoGeLinearEnt3d(point, point + direction, false)
    {
    }
    KoGeLine3d& set(const KoGePoint3d& point, const KoGeVector3d& direction)
    {
        m_start = point;
        m_end = point + direction;
        return *this;
    }
};
