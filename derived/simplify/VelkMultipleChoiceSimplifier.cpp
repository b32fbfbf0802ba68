#include "derived/simplify/VelkMultipleChoiceSimplifier.h"

// The collapses come with the simplification layer; until then nothing is removed and the run
// reports that it did not simplify.
VelkSurfaceStatus::Status VelkMultipleChoiceSimplifier::simplify()
{
    return VelkSurfaceStatus::kFailed;
}
