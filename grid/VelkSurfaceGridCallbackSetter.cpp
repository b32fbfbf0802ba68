/*
 * Leaves the callback handling to its base class and keeps the grid pointer itself.
 */
#include "VelkSurfaceGridCallbackSetter.h"

VelkSurfaceGridCallbackSetter::VelkSurfaceGridCallbackSetter(VelkSurfaceGrid* grid, bool keepCurrent)
    : VelkSurfaceCallbackSetter(grid, keepCurrent), m_grid(grid)
{
}

VelkSurfaceGridCallbackSetter::~VelkSurfaceGridCallbackSetter() = default;
