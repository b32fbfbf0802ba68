#include <limits>

#include "analysis/VelkTinQueryGeometry.h"
#include "tin/VelkSurfaceTinImp.h"

VelkSurfaceStatus::Status VelkSurfaceTinImp::findElevationAtXY(double x, double y, double* z, bool acceptHidden)
{
    std::uint32_t tri = kNoIndex;
    Position vertex = VelkSurfaceTin::kNoTrianglePoint;
    Edge edge = VelkSurfaceTin::kNoTriangleEdge;
    if (const auto st = findTriangleAtXY(x, y, &tri, &vertex, &edge); st != VelkSurfaceStatus::kOk) return st;
    if (!acceptHidden && getDeletedFlag(tri)) {
        // Only the answer counts: the located triangle's plane agrees with a visible neighbour's at
        // the shared vertex or edge.
        std::uint32_t visible = tri;
        if (!VelkTinQueryGeometry::findVisibleTriangleAtLocation(*this, visible, vertex, edge))
            return VelkSurfaceStatus::kTriangleNotVisible;
    }
    if (z) *z = VelkTinQueryGeometry::planeElevation(*this, tri, x, y);
    return VelkSurfaceStatus::kOk;
}

namespace {

template <typename Visit>
void forEachVisibleTriangle(VelkSurfaceTinImp& tin, Visit visit)
{
    struct Walk {
        VelkSurfaceTinImp* tin;
        Visit* visit;
    } walk{&tin, &visit};
    tin.records().enumTriangles(
        [](std::uint32_t tri, void* user) {
            auto& w = *static_cast<Walk*>(user);
            if (!w.tin->getDeletedFlag(tri)) (*w.visit)(tri);
            return true;
        },
        &walk, false);
}

} // namespace

void VelkSurfaceTinImp::getArea(double* planA, double* surfaceA, double* planB, double* surfaceB)
{
    double plan = 0.0, surface = 0.0;
    forEachVisibleTriangle(*this, [&](std::uint32_t tri) {
        KoGePoint3d p[3];
        getPoints(tri, p);
        const KoGeVector3d c = (p[1] - p[0]).crossProduct(p[2] - p[0]);
        plan += c.z / 2.0;
        surface += c.length() / 2.0;
    });
    if (planA) *planA = plan;
    if (planB) *planB = plan;
    if (surfaceA) *surfaceA = surface;
    if (surfaceB) *surfaceB = surface;
}

void VelkSurfaceTinImp::getSlopeRange(double* minimum, double* maximum)
{
    double lo = std::numeric_limits<double>::max(), hi = 0.0;
    forEachVisibleTriangle(*this, [&](std::uint32_t tri) {
        const double s = VelkTinQueryGeometry::slope(*this, tri);
        if (s < lo) lo = s;
        if (s > hi) hi = s;
    });
    if (lo == std::numeric_limits<double>::max()) lo = hi = 0.0;
    if (minimum) *minimum = lo;
    if (maximum) *maximum = hi;
}
