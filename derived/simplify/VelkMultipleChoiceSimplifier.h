#pragma once

#include "derived/simplify/VelkEdgeBasedSimplifier.h"
#include "derived/simplify/VelkQuadricErrorMetric.h"

// Collapses, again and again, the cheapest of a few random edges, costed by quadrics.
class VelkMultipleChoiceSimplifier : public VelkEdgeBasedSimplifier {
public:
    using VelkEdgeBasedSimplifier::VelkEdgeBasedSimplifier;

    VelkSurfaceStatus::Status simplify() override;

private:
    VelkQuadricErrorMetric m_metrics[3];
};
