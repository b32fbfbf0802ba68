#include <cmath>

#include "tin/VelkSurfaceTinImp.h"

VelkSurfaceStatus::Status VelkSurfaceTinImp::findElevationAtXY(double x, double y, double* z, bool acceptHidden)
{
    std::uint32_t tri = kNoIndex;
    Position vertex = VelkSurfaceTin::kNoTrianglePoint;
    Edge edge = VelkSurfaceTin::kNoTriangleEdge;
    if (const auto st = findTriangleAtXY(x, y, &tri, &vertex, &edge); st != VelkSurfaceStatus::kOk) return st;
    // Only the answer counts: the located triangle's plane agrees with a visible neighbour's at the
    // shared vertex or edge.
    if (!acceptHidden && !findVisibleTriangleAtLocation(tri, vertex, edge, nullptr, nullptr, nullptr))
        return VelkSurfaceStatus::kTriangleNotVisible;
    // Elevations far apart can make the plane overflow: no answer rather than a non-finite one.
    const double found = findElevationAtXYInTriangle(x, y, tri);
    if (!std::isfinite(found)) return VelkSurfaceStatus::kFailed;
    if (z) *z = found;
    return VelkSurfaceStatus::kOk;
}

VelkSurfaceStatus::Status VelkSurfaceTinImp::findElevationAtXY(double x, double y, double& z)
{
    double found = 0.0;
    const auto st = findElevationAtXY(x, y, &found, false);
    if (st == VelkSurfaceStatus::kOk) z = found;
    return st;
}
