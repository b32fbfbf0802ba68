#include <algorithm>
#include <typeinfo>

#include "VelkSurfaceTolerances.h"
#include "platform/math/VelkGeUtils.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkTinPlane.h"

double VelkSurfaceTinImp::findElevationAtXYInTriangle(double x, double y, std::uint32_t tri)
{
    // Every location asks for it: a plain TIN whose triangle and corners all have records reads
    // them in place, without the virtual call; views derived from it show their own corners.
    const VelkSurfaceTinFile& r = *m_records;
    if (tri < r.triangleCount() && typeid(*this) == typeid(VelkSurfaceTinImp)) {
        const VelkSurfaceTinTriangle& t = r.trianglesInUse()[tri];
        if (std::max(std::max(t.m_points[0], t.m_points[1]), t.m_points[2]) < r.pointCount()) {
            const VelkSurfaceTinPoint* q = r.pointsInUse();
            double z;
            if (VelkTinPlane::elevationAt(x, y, q[t.m_points[0]], q[t.m_points[1]], q[t.m_points[2]],
                                          VelkSurfaceTolerances::getTriangleFaceIsVertical(), z))
                return z;
        }
    }
    return elevationFromCorners(x, y, tri);
}

double VelkSurfaceTinImp::elevationFromCorners(double x, double y, std::uint32_t tri)
{
    KoGePoint3d p[3];
    getPoints(tri, p);
    return findElevationAtXYOnPlane(x, y, tri, p[0], p[1], p[2]);
}

double VelkSurfaceTinImp::findElevationAtXYOnPlane(double x, double y, std::uint32_t tri, const KoGePoint3d& p1,
                                                   const KoGePoint3d& p2, const KoGePoint3d& p3)
{
    double z;
    if (VelkTinPlane::elevationAt(x, y, p1, p2, p3, VelkSurfaceTolerances::getTriangleFaceIsVertical(), z)) return z;
    // A vertical face has no plane elevation: the mean of the stored vertices stands for it.
    const VelkSurfaceTinTriangle t = *triangleRecord(tri);
    return (pointRecord(t.m_points[1])->m_z + pointRecord(t.m_points[0])->m_z + pointRecord(t.m_points[2])->m_z) *
           0.3333333333333333;
}

std::uint32_t VelkSurfaceTinImp::getNumberOfTriangles(std::uint32_t* total, std::uint32_t* inUse,
                                                      std::uint32_t* freed) const
{
    const std::uint32_t count = m_records->triangleCount();
    if (total) *total = count;
    if (freed) *freed = m_freedTriangleCount;
    if (inUse) *inUse = count - m_freedTriangleCount;
    return count;
}
