/*
 * Measures a TIN by accumulating over callbacks: areas and slope limits over triangles whose
 * deleted flag is clear, perimeter over the border polylines. Sums live in the caller's frame and
 * reach the callbacks by reference or pointer.
 */
#include <cmath>
#include <limits>

#include "tin/VelkSurfaceTinImp.h"

namespace {

template <typename Visit>
void forEachVisibleTriangle(VelkSurfaceTinImp& tin, Visit visit)
{
    // The captureless callback reaches the visitor only through this stack record, so it must
    // outlive the enumeration.
    struct Walk {
        VelkSurfaceTinImp* tin;
        Visit* visit;
    } walk{&tin, &visit};
    tin.enumTriangles(
        [](std::uint32_t tri, void* user) {
            auto& w = *static_cast<Walk*>(user);
            if (!w.tin->getDeletedFlag(tri)) (*w.visit)(tri);
            return true;
        },
        &walk, true);
}

} // namespace

void VelkSurfaceTinImp::getArea(double* planA, double* surfaceA, double* planB, double* surfaceB)
{
    double plan = 0.0, surface = 0.0;
    forEachVisibleTriangle(*this, [&](std::uint32_t tri) {
        KoGePoint3d p[3];
        getPoints(tri, p);
        // Twice the triangle's area as a vector: corners (0,0,0), (1,0,1), (0,1,0) give (-1,0,1),
        // so plan 0.5 and surface about 0.707. The plan part is signed: clockwise corners
        // subtract.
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
        const double s = getSlope(tri);
        if (s < lo) lo = s;
        if (s > hi) hi = s;
    });
    // The untouched start value means no slope was taken; both limits then become 0.
    if (lo == std::numeric_limits<double>::max()) lo = hi = 0.0;
    if (minimum) *minimum = lo;
    if (maximum) *maximum = hi;
}

void VelkSurfaceTinImp::getPerimeterLength(double* length)
{
    if (!length) return;
    *length = 0.0;
    // The caller's variable is itself the running sum, hence the null test and zeroing first.
    enumBorders(
        [](const KoArray<KoGePoint3d>& polyline, void* data) {
            double& sum = *static_cast<double*>(data);
            // Plan lengths of consecutive segments; a closed loop repeats its first point at the end.
            for (std::int32_t k = 1; k < polyline.length(); ++k)
                sum += std::hypot(polyline[k].x - polyline[k - 1].x, polyline[k].y - polyline[k - 1].y);
            return true;
        },
        length, VelkSurface::kOuterBorder, true, false);
}
