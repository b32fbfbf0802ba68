#include <limits>

#include "platform/geometry/KoGeTol.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

bool isWithin(double difference, double tol)
{
    return -tol <= difference && difference <= tol;
}

// The z extent of every point in the network, range points included.
void scanNetworkElevations(VelkSurfaceTinImp& tin, double& minZ, double& maxZ)
{
    struct Extent {
        VelkSurfaceTinImp* tin;
        double minZ = std::numeric_limits<double>::max();
        double maxZ = std::numeric_limits<double>::lowest();
    } extent{&tin};
    tin.enumPoints(
        [](std::uint32_t point, void* user) {
            auto& e = *static_cast<Extent*>(user);
            const double z = e.tin->pointRecord(point)->m_z;
            if (z < e.minZ) e.minZ = z;
            if (z > e.maxZ) e.maxZ = z;
            return true;
        },
        &extent, 0xFFFFFFFFu, true);
    minZ = extent.minZ;
    maxZ = extent.maxZ;
}

} // namespace

VelkSurfaceStatus::Status VelkSurfaceTinImp::modifyPoint(std::uint32_t point, double z, bool relative)
{
    if (point >= m_records->pointCount()) return VelkSurfaceStatus::kInvalidPoint;
    KoGePoint3d lo, hi;
    getUserDataRange(&lo, &hi);
    const double tol = KoGeContext::gTol.equalPoint();
    VelkSurfaceTinPoint& p = *pointRecord(point);
    const double oldZ = p.m_z;
    const bool wasExtreme = isWithin(oldZ - lo.z, tol) || isWithin(oldZ - hi.z, tol);
    const double newZ = relative ? oldZ + z : z;
    const bool changed = !isWithin(relative ? z : oldZ - z, tol);
    p.m_z = newZ;
    if (isTrackingBoundingBox()) addEffectedPoint(point);
    if (!changed) return VelkSurfaceStatus::kOk;

    // A point that held an extreme may have been the only one there: the range is found again. The
    // range points take part, so the extent never shrinks below what they carry.
    double minZ = lo.z, maxZ = hi.z;
    if (wasExtreme)
        scanNetworkElevations(*this, minZ, maxZ);
    else if (newZ > maxZ)
        maxZ = newZ;
    else if (newZ < minZ)
        minZ = newZ;
    setRange(lo.x, lo.y, minZ, hi.x, hi.y, maxZ);
    return VelkSurfaceStatus::kOk;
}
