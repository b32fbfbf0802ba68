/*
 * Walks the TIN's points and triangles and hands each one to a callback, either as a record index
 * or as a surface point or corner array. The second kind is built on the first: a small lambda
 * gets the index, finds its context through the user pointer and calls the caller's callback. A
 * callback that returns false ends the triangle walk, which then returns false too; a missing
 * callback counts as a finished walk.
 */
#include "VelkSurfacePoint.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

// Every type but range points.
constexpr std::uint32_t kSurfacePointTypes = 0xFFFFFFFEu;

} // namespace

bool VelkSurfaceTinImp::enumPoints(PointCallback callback, void* user, std::uint32_t typeMask, bool liveOnly)
{
    if (!callback) return true;
    return m_records->enumPoints(callback, user, typeMask, liveOnly);
}

bool VelkSurfaceTinImp::enumSurfacePoints(VelkSurface::SurfacePointCallback callback, void* data)
{
    if (!callback) return true;
    struct Walk {
        VelkSurfaceTinImp* imp;
        VelkSurface::SurfacePointCallback callback;
        void* data;
    } walk{this, callback, data};
    // The point record starts with the flag word of the surface point view, so the record itself is
    // handed out.
    return enumPoints(
        [](std::uint32_t point, void* user) {
            auto& w = *static_cast<Walk*>(user);
            return w.callback(*reinterpret_cast<VelkSurfacePoint*>(w.imp->pointRecord(point)), w.data);
        },
        &walk, kSurfacePointTypes, true);
}

bool VelkSurfaceTinImp::enumTriangles(TriangleCallback callback, void* user, bool includeRange)
{
    if (!callback) return true;
    // Read once, so triangles that a callback appends are not visited by this walk.
    const std::uint32_t count = m_records->triangleCount();
    for (std::uint32_t tri = 0; tri < count; ++tri) {
        if (!isInNetwork(tri)) continue;
        if (!includeRange && triangleHasRangePoint(tri)) continue;
        if (!callback(tri, user)) return false;
    }
    return true;
}

bool VelkSurfaceTinImp::enumTriangles(VelkSurfaceImpEnumTrianglesData* request)
{
    // The request doubles as the user pointer, so the lambda reaches the TIN only through this
    // field.
    request->imp = this;
    if (!request->callback) return true;
    return enumTriangles(
        [](std::uint32_t tri, void* user) {
            auto& r = *static_cast<VelkSurfaceImpEnumTrianglesData*>(user);
            auto& tin = static_cast<VelkSurfaceTinImp&>(*r.imp);
            // The index walk tests no deleted flag, so deleted triangles are passed over here;
            // true moves on to the next.
            if (tin.getDeletedFlag(tri)) return true;
            KoArray<KoGePoint3d> corners;
            corners.setLength(3);
            tin.getPoints(tri, corners.asArrayPtr());
            return r.callback(corners, r.data);
        },
        request, true);
}

void VelkSurfaceTinImp::clearProcessedFlagTriangles()
{
    // Range triangles are included so that no processed flag stays behind on them.
    enumTriangles(
        [](std::uint32_t tri, void* user) {
            static_cast<VelkSurfaceTinImp*>(user)->triangleRecord(tri)->m_flags &=
                ~(VelkSurfaceTinTriangle::kProcessed | VelkSurfaceTinTriangle::kSecondProcessed);
            return true;
        },
        this, true);
}
