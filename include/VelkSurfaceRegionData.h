#pragma once

#include "foundation/KoArray.h"
#include "platform/geometry/KoGePoint3d.h"

// One region cutting grid lines: the part of a line inside the polygon is wanted when inside is
// true, the part outside it when false.
struct VelkSurfaceRegionData {
    KoArray<KoGePoint3d> polygon;
    bool inside = true;
};
