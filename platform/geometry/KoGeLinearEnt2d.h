#pragma once

#include "platform/geometry/KoGeCurve2d.h"
#include "platform/geometry/KoGeVector2d.h"

// A straight planar curve p(t) = base + t direction; lines take every t, segments t in [0, 1].
class VELK_EXPORT KoGeLinearEnt2d : public KoGeCurve2d {
public:
    KoGePoint2d evalPoint(double param) const override { return m_base + m_direction * param; }
    KoGePoint2d pointOnLine() const { return m_base; }
    KoGeVector2d direction() const { return m_direction; }
    bool isParallelTo(const KoGeLinearEnt2d& other, const KoGeTol& tol = KoGeContext::gTol) const;
    // The one point both share, within both parameter ranges (ends within tol count); false for
    // parallel or degenerate entities (overlapping ones included) and when they miss each other.
    bool intersectWith(const KoGeLinearEnt2d& other, KoGePoint2d& point, const KoGeTol& tol = KoGeContext::gTol) const;

protected:
    KoGeLinearEnt2d(const KoGePoint2d& base, const KoGeVector2d& direction) : m_base(base), m_direction(direction) {}
    // Whether param (with a slack in parameter units) lies on the entity.
    virtual bool acceptsParam(double param, double slack) const = 0;

    KoGePoint2d m_base;
    KoGeVector2d m_direction;
};

// The infinite line through a point along a vector, or through two points.
class VELK_EXPORT KoGeLine2d : public KoGeLinearEnt2d {
public:
    KoGeLine2d() : KoGeLinearEnt2d({0.0, 0.0}, {1.0, 0.0}) {}
    KoGeLine2d(const KoGePoint2d& point, const KoGeVector2d& direction) : KoGeLinearEnt2d(point, direction) {}
    KoGeLine2d(const KoGePoint2d& p, const KoGePoint2d& q) : KoGeLinearEnt2d(p, q - p) {}

    Type type() const override { return kLine2d; }
    void getInterval(KoGeInterval& interval) const override;
    KoGeCurve2d& reverseParam() override
    {
        m_direction = -m_direction;
        return *this;
    }

protected:
    bool acceptsParam(double, double) const override { return true; }
};

// The segment from a start to an end point; parameter 0 at the start, 1 at the end.
class VELK_EXPORT KoGeLineSeg2d : public KoGeLinearEnt2d {
public:
    KoGeLineSeg2d() : KoGeLinearEnt2d({0.0, 0.0}, {0.0, 0.0}) {}
    KoGeLineSeg2d(const KoGePoint2d& start, const KoGePoint2d& end) : KoGeLinearEnt2d(start, end - start) {}

    Type type() const override { return kLineSeg2d; }
    KoGeLineSeg2d& set(const KoGePoint2d& start, const KoGePoint2d& end)
    {
        m_base = start;
        m_direction = end - start;
        return *this;
    }
    KoGePoint2d startPoint() const { return m_base; }
    KoGePoint2d endPoint() const { return m_base + m_direction; }
    double length() const { return m_direction.length(); }
    void getInterval(KoGeInterval& interval) const override { interval.set(0.0, 1.0); }
    KoGeCurve2d& reverseParam() override { return set(endPoint(), startPoint()); }

protected:
    bool acceptsParam(double param, double slack) const override { return param >= -slack && param <= 1.0 + slack; }
};
