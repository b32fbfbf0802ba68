#include "VelkSurfaceTinTopologyResolver.h"

#include "VelkSurfaceTin.h"
#include "tin/VelkSurfaceTinImp.h"

struct VelkSurfaceTinTopologyResolver::Private {
    VelkSurfaceTinImp* tin = nullptr;
};

VelkSurfaceTinTopologyResolver::VelkSurfaceTinTopologyResolver(VelkSurfaceTin* tin)
    : m_private(std::make_unique<Private>())
{
    if (tin) m_private->tin = dynamic_cast<VelkSurfaceTinImp*>(tin->imp());
}

VelkSurfaceTinTopologyResolver::~VelkSurfaceTinTopologyResolver() = default;

bool VelkSurfaceTinTopologyResolver::validate(int* nonCcw, int* boundary, int* badNeighbors, int* nonSharedPoints) const
{
    if (!m_private->tin) return false;
    VelkTinValidationCounts counts;
    const bool valid = m_private->tin->validate(&counts);
    if (nonCcw) *nonCcw = static_cast<int>(counts.nonCcwTriangles);
    if (boundary) *boundary = static_cast<int>(counts.boundaryTriangles);
    if (badNeighbors) *badNeighbors = static_cast<int>(counts.badNeighbors);
    if (nonSharedPoints) *nonSharedPoints = static_cast<int>(counts.nonSharedPoints);
    return valid;
}
