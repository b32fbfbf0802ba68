/*
 * Defines the mutable global tolerance that comparisons use by default.
 */
#include "platform/geometry/KoGeTol.h"

KoGeTol KoGeContext::gTol{1e-10, 1e-12};
