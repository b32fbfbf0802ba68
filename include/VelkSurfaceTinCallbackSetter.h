#pragma once

#include "VelkSurfaceCallbackSetter.h"
#include "VelkSurfaceExport.h"
#include "VelkSurfaceTin.h"

// Installs build and triangulate callbacks on a TIN for one scope and puts the TIN's previous
// callbacks back when destroyed, into whatever implementation is live then. Guards nest; the
// guard must not outlive its TIN.
class VELK_EXPORT VelkSurfaceTinCallbackSetter : public VelkSurfaceCallbackSetter {
public:
    // keepCurrent: the TIN keeps its callbacks and the setters change single pairs; otherwise both
    // sets are cleared for the guard's life.
    VelkSurfaceTinCallbackSetter(VelkSurfaceTin* tin, bool keepCurrent);
    VelkSurfaceTinCallbackSetter(const VelkSurfaceTinCallbackSetter&) = default;
    VelkSurfaceTinCallbackSetter& operator=(const VelkSurfaceTinCallbackSetter&) = default;
    ~VelkSurfaceTinCallbackSetter() override;

    using Callbacks = VelkSurfaceTin::VelkSurfaceTinTriangulateCallbacks;

    // Each stores one pair in the working set and installs the whole set on the TIN.
    void setDrawCallback(decltype(Callbacks::draw) callback, void* data);
    void setPercentCompleteCallback(decltype(Callbacks::percentComplete) callback, void* data);
    void setBreaklineCrossesBreaklineCallback(decltype(Callbacks::breaklineCrossesBreakline) callback, void* data);
    void setBreaklineCrossesPointCallback(decltype(Callbacks::breaklineCrossesPoint) callback, void* data);

private:
    void install();

    VelkSurfaceTin* m_tin = nullptr;
    Callbacks m_saved;
    Callbacks m_working;
};
