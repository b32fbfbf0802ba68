#pragma once

#include "VelkSurface.h"
#include "VelkSurfaceExport.h"

// Installs build callbacks on a surface for one scope and puts the surface's previous callbacks
// back when destroyed. Guards nest; the guard must not outlive its surface.
class VELK_EXPORT VelkSurfaceCallbackSetter {
public:
    VelkSurfaceCallbackSetter() = default;
    // keepCurrent: the surface keeps its callbacks and the setters change single pairs; otherwise
    // the surface's callbacks are cleared for the guard's life.
    VelkSurfaceCallbackSetter(VelkSurface* surface, bool keepCurrent);
    VelkSurfaceCallbackSetter(const VelkSurfaceCallbackSetter&) = default;
    VelkSurfaceCallbackSetter& operator=(const VelkSurfaceCallbackSetter&) = default;
    virtual ~VelkSurfaceCallbackSetter();

    // Each stores one pair in the working set and installs the whole set on the surface.
    void setInterruptCallback(bool (*callback)(void*), void* data);
    void setDuplicatePointCallback(void (*callback)(double, double, double, double, void*), void* data);
    void setPointExcludedTooHighCallback(void (*callback)(double, double, double, void*), void* data);
    void setPointExcludedTooLowCallback(void (*callback)(double, double, double, void*), void* data);
    void setPointExcludedNoZCallback(void (*callback)(double, double, void*), void* data);

private:
    void install();

    VelkSurface* m_surface = nullptr;
    VelkSurface::VelkSurfaceBuildCallbacks m_saved;
    VelkSurface::VelkSurfaceBuildCallbacks m_working;
};
