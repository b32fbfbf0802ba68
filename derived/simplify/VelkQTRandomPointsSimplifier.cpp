#include "derived/simplify/VelkQTRandomPointsSimplifier.h"

// The removal comes with the simplification layer; until then nothing is removed and the run
// reports that it did not simplify.
VelkSurfaceStatus::Status VelkQTRandomPointsSimplifier::simplify()
{
    return VelkSurfaceStatus::kFailed;
}
