#pragma once

#include "platform/geometry/KoGeCurve2d.h"
#include "platform/geometry/KoGeVector2d.h"

// A circular arc: the parameter is the angle in radians from the reference vector, turning
// counter-clockwise (clockwise when isClockWise), from startAng to endAng (endAng >= startAng).
class VELK_EXPORT KoGeCircArc2d : public KoGeCurve2d {
public:
    KoGeCircArc2d() = default;
    KoGeCircArc2d(const KoGePoint2d& centre, double radius, double startAng, double endAng,
                  const KoGeVector2d& refVec = KoGeVector2d::kXAxis, bool isClockWise = false)
    {
        set(centre, radius, startAng, endAng, refVec, isClockWise);
    }

    Type type() const override { return kCircArc2d; }
    KoGeCircArc2d& set(const KoGePoint2d& centre, double radius, double startAng, double endAng,
                       const KoGeVector2d& refVec = KoGeVector2d::kXAxis, bool isClockWise = false);
    const KoGePoint2d& center() const { return m_centre; }
    double radius() const { return m_radius; }
    double startAng() const { return m_startAng; }
    double endAng() const { return m_endAng; }
    const KoGeVector2d& refVec() const { return m_refVec; }
    bool isClockWise() const { return m_clockwise; }

    KoGePoint2d evalPoint(double param) const override;
    void getInterval(KoGeInterval& interval) const override { interval.set(m_startAng, m_endAng); }
    // The same points run the other way: angles mirrored about the reference vector, direction flipped.
    KoGeCurve2d& reverseParam() override;

private:
    KoGePoint2d m_centre;
    double m_radius = 1.0;
    double m_startAng = 0.0;
    double m_endAng = 0.0;
    KoGeVector2d m_refVec = KoGeVector2d::kXAxis;
    bool m_clockwise = false;
};
