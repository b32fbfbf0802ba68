#pragma once

#include <limits>

#include "derived/simplify/VelkSurfaceSimplifier.h"

// Base of the simplifiers that collapse edges. It keeps the range of the collapse costs seen,
// empty (largest, lowest) until a cost arrives.
class VelkEdgeBasedSimplifier : public VelkSurfaceSimplifier {
public:
    using VelkSurfaceSimplifier::VelkSurfaceSimplifier;

    void getErrorRange(double& minimum, double& maximum) const override;

protected:
    double m_errorMin = std::numeric_limits<double>::max();
    double m_errorMax = std::numeric_limits<double>::lowest();
};
