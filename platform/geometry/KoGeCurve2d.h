#pragma once

#include "platform/geometry/KoGeEntity2d.h"
#include "platform/geometry/KoGeInterval.h"
#include "platform/geometry/KoGePoint2d.h"

// A parameterised planar curve: points from evalPoint over the parameter interval.
class VELK_EXPORT KoGeCurve2d : public KoGeEntity2d {
public:
    virtual KoGePoint2d evalPoint(double param) const = 0;
    // The parameter range; unbounded curves give infinite bounds.
    virtual void getInterval(KoGeInterval& interval) const = 0;
    // Runs the curve the other way: the same point set, start and end exchanged.
    virtual KoGeCurve2d& reverseParam() = 0;

    // The points at the interval's ends (only for bounded curves).
    bool hasStartPoint(KoGePoint2d& point) const;
    bool hasEndPoint(KoGePoint2d& point) const;
    // Start and end agree within the tolerance's equal-point value.
    bool isClosed(const KoGeTol& tol = KoGeContext::gTol) const;

protected:
    KoGeCurve2d() = default;
    KoGeCurve2d(const KoGeCurve2d&) = default;
    KoGeCurve2d& operator=(const KoGeCurve2d&) = default;
};
