#pragma once

#include <string>

#include "tin/VelkSurfaceTinImp.h"

// Empty when every unlocked edge between two network triangles passes the exact in-circle test.
// Coordinates are read as integers in units of 2^-shift, so they must be exact in those units.
// With insideOnly, edges of triangles with a range point are not judged.
std::string findNonDelaunayEdges(VelkSurfaceTinImp& tin, int shift = 0, bool insideOnly = false);
