#pragma once

#include "VelkSurfaceTin.h"
#include "tin/VelkSurfaceTinImp.h"

// A TIN handle whose live implementation a test may inspect.
class VelkTinHandleProbe : public VelkSurfaceTin {
public:
    using VelkSurfaceTin::VelkSurfaceTin;
    VelkSurfaceTinImp& live() const { return *tinImp(); }
};
