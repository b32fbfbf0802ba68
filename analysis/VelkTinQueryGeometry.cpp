#include "analysis/VelkTinQueryGeometry.h"

#include <cmath>

#include "VelkSurfaceTolerances.h"
#include "platform/math/VelkGeUtils.h"

namespace VelkTinQueryGeometry {

double planeElevation(VelkSurfaceTinImp& tin, std::uint32_t tri, double x, double y)
{
    KoGePoint3d p[3];
    tin.getPoints(tri, p);
    const KoGeVector3d n = VelkGeUtils::getNormal(p[0], p[1], p[2]);
    if (std::fabs(n.z) <= VelkSurfaceTolerances::getTriangleFaceIsVertical()) return (p[0].z + p[1].z + p[2].z) / 3.0;
    return p[0].z - (n.x * (x - p[0].x) + n.y * (y - p[0].y)) / n.z;
}

} // namespace VelkTinQueryGeometry
