#pragma once

#include "VelkSurfaceCallbackSetter.h"
#include "VelkSurfaceExport.h"
#include "VelkSurfaceGrid.h"

// Installs build callbacks on a grid for one scope and puts the grid's previous callbacks back when
// destroyed. Of the five, a grid calls the duplicate-point, too-high and too-low callbacks. Guards
// nest; the guard must not outlive its grid.
class VELK_EXPORT VelkSurfaceGridCallbackSetter : public VelkSurfaceCallbackSetter {
public:
    // keepCurrent: the grid keeps its callbacks and the setters change single pairs; otherwise the
    // grid's callbacks are cleared for the guard's life.
    VelkSurfaceGridCallbackSetter(VelkSurfaceGrid* grid, bool keepCurrent);
    VelkSurfaceGridCallbackSetter(const VelkSurfaceGridCallbackSetter&) = default;
    VelkSurfaceGridCallbackSetter& operator=(const VelkSurfaceGridCallbackSetter&) = default;
    ~VelkSurfaceGridCallbackSetter() override;

    VelkSurfaceGrid* grid() const { return m_grid; }

private:
    VelkSurfaceGrid* m_grid = nullptr;
};
