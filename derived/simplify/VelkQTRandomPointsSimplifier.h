#pragma once

#include "derived/simplify/VelkSurfaceSimplifier.h"

// Removes random points, spread over the candidates by a point quadtree.
class VelkQTRandomPointsSimplifier : public VelkSurfaceSimplifier {
public:
    using VelkSurfaceSimplifier::VelkSurfaceSimplifier;

    VelkSurfaceStatus::Status simplify() override;
};
