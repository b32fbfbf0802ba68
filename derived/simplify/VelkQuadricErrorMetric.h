#pragma once

#include "platform/math/VelkMatrix.h"

// The squared distance to a set of planes as a 4 x 4 quadric with its weight; zero when made.
class VelkQuadricErrorMetric {
public:
    VelkQuadricErrorMetric() : m_quadric(4, 4) {}

    const VelkMatrix& quadric() const { return m_quadric; }
    double weight() const { return m_weight; }

private:
    VelkMatrix m_quadric;
    double m_weight = 0.0;
};
