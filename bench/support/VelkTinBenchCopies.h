#pragma once

#include <memory>

class VelkSurfaceTinImp;

// A copy of a built TIN to edit in one timed round. A copy holds its records exactly, so that its
// first added record would copy the whole array; its point and triangle arrays are grown here, as
// those of a TIN in use already are, so that a round times the edit alone.
std::unique_ptr<VelkSurfaceTinImp> editableCopy(const VelkSurfaceTinImp& tin);
