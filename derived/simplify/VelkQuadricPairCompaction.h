#pragma once

#include "derived/simplify/VelkEdgeBasedSimplifier.h"

// Collapses point pairs cheapest first by their quadric cost; its set-up alone gives the range of
// the initial costs.
class VelkQuadricPairCompaction : public VelkEdgeBasedSimplifier {
public:
    using VelkEdgeBasedSimplifier::VelkEdgeBasedSimplifier;

    VelkSurfaceStatus::Status simplify() override;
};
