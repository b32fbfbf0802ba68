#pragma once

#include <memory>

#include "VelkSurfaceExport.h"

class VelkSurfaceTin;

// Validates and repairs the live implementation of a TIN as it was at construction: the host makes
// a new resolver for each repair, since replacing the TIN's implementation leaves this one pointing
// at the old object. The resolver does not own the TIN.
class VELK_EXPORT VelkSurfaceTinTopologyResolver {
public:
    explicit VelkSurfaceTinTopologyResolver(VelkSurfaceTin* tin);
    ~VelkSurfaceTinTopologyResolver();
    VelkSurfaceTinTopologyResolver(const VelkSurfaceTinTopologyResolver&) = delete;
    VelkSurfaceTinTopologyResolver& operator=(const VelkSurfaceTinTopologyResolver&) = delete;

    // Validates the TIN (an invalid one prints its report to the debugger) and writes each
    // counter whose output is given; false without a TIN implementation.
    bool validate(int* nonCcw, int* boundary, int* badNeighbors, int* nonSharedPoints) const;
    // Repairs triangles that do not turn counter-clockwise in a TIN whose links are otherwise
    // sound; every point position and locked edge stays. With checkFirst the TIN is validated
    // before (damage of any other kind gives the validation's result at once) and after the repair.
    // False, the TIN unchanged, when any part of the repair fails.
    bool resolve(bool checkFirst);

private:
    struct Private;
    std::unique_ptr<Private> m_private;
};
