#include "derived/simplify/VelkQuadricPairCompaction.h"

// The pairs and their costs come with the simplification layer; until then there is no cost (the
// range stays empty), nothing is removed and the run reports that it did not simplify.
VelkSurfaceStatus::Status VelkQuadricPairCompaction::simplify()
{
    return VelkSurfaceStatus::kFailed;
}
