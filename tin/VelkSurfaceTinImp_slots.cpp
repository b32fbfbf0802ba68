#include "tin/VelkSurfaceTinImp.h"

std::uint32_t VelkSurfaceTinImp::getTriangleIdCount()
{
    return m_records->triangleCount();
}
