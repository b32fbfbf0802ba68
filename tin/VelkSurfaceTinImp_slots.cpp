/*
 * Gives the upper limit of triangle indices, freed records included.
 */
#include "tin/VelkSurfaceTinImp.h"

std::uint64_t VelkSurfaceTinImp::getTriangleIdCount()
{
    return m_records->triangleCount();
}
