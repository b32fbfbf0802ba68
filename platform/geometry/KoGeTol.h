#pragma once

#include "VelkSurfaceExport.h"

// Tolerances of the geometry classes: two points are equal when their distance is within
// equalPoint, two vectors when their difference is within equalVector.
class VELK_EXPORT KoGeTol {
public:
    KoGeTol() = default;
    KoGeTol(double equalPoint, double equalVector) : m_equalPoint(equalPoint), m_equalVector(equalVector) {}

    double equalPoint() const { return m_equalPoint; }
    double equalVector() const { return m_equalVector; }
    void setEqualPoint(double value) { m_equalPoint = value; }
    void setEqualVector(double value) { m_equalVector = value; }

private:
    double m_equalPoint = 1e-10;
    double m_equalVector = 1e-12;
};

// The process-wide default tolerance (equal-point 1e-10, equal-vector 1e-12).
struct VELK_EXPORT KoGeContext {
    static KoGeTol gTol;
};
