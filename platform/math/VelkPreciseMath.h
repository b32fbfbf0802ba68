#pragma once

#include "VelkSurfaceExport.h"

// Small numeric kernels whose rounding must not depend on the build.
class VELK_EXPORT VelkPreciseMath {
public:
    // ux * vy - uy * vx, each product rounded on its own (no fused multiply-add): the z of u x v,
    // positive when v turns counter-clockwise from u.
    static double cross(double ux, double uy, double vx, double vy);
};
