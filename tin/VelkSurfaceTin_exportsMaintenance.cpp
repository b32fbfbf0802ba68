/*
 * Guards the calls that maintain the surface's range and exterior, and forwards storage,
 * edit-tracking and level-of-detail requests. Coordinates and point indices are checked here
 * before m_imp sees them, and a bad value makes the call return without changing anything. Methods
 * returning void give no sign of such a refusal, apart from the optional grew flag.
 */
#include <cmath>
#include <memory>

#include "VelkSurfaceTin.h"
#include "lod/VelkLODSurfaceTinDataSource.h"
#include "platform/lod/VelkLODManager.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkTinCoordinateLimit.h"

// Range and exterior maintenance.

void VelkSurfaceTin::updateRange(double x, double y, double z, bool* grew)
{
    // A range point at infinity, or beyond the coordinate limit, would put later walk steps at NaN.
    if (!isWithinTinCoordinateLimit(x, y) || !std::isfinite(z)) {
        // The flag is written on refusal too, so a caller that passes one never reads a stale
        // value. Null is allowed.
        if (grew) *grew = false;
        return;
    }
    m_imp->updateRange(x, y, z, grew);
}

void VelkSurfaceTin::setRange(double minX, double minY, double minZ, double maxX, double maxY, double maxZ)
{
    for (const double v : {minX, minY, minZ, maxX, maxY, maxZ})
        if (!std::isfinite(v)) return;
    // Each corner is tested as an x, y pair. Heights only have to be finite, as the coordinate
    // limit does not cover them.
    if (!isWithinTinCoordinateLimit(minX, minY) || !isWithinTinCoordinateLimit(maxX, maxY)) return;
    m_imp->setRange(minX, minY, minZ, maxX, maxY, maxZ);
}

void VelkSurfaceTin::setRangePoints(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, bool rebuild)
{
    // The corners are copied to an array so that sortRangePoints can work on them as a set before
    // they are assigned. One invalid index among the four drops the whole call.
    std::uint32_t corners[4] = {a, b, c, d};
    for (const std::uint32_t point : corners)
        if (!isPointIndex(point)) return;
    m_imp->sortRangePoints(corners);
    m_imp->setRangePoints(corners[0], corners[1], corners[2], corners[3], rebuild);
}

bool VelkSurfaceTin::recomputeExteriorTriangles(bool updateAll, bool hideAll, bool skipCheck)
{
    return m_imp->recomputeExteriorTriangles(updateAll, hideAll, skipCheck);
}

bool VelkSurfaceTin::triangulateExteriorRegion(std::uint32_t left, std::uint32_t bottom, std::uint32_t right,
                                               std::uint32_t top)
{
    // False can therefore mean a bad corner index as well as a failed triangulation.
    for (const std::uint32_t point : {left, bottom, right, top})
        if (!isPointIndex(point)) return false;
    return m_imp->triangulateExteriorRegion(left, bottom, right, top, false);
}

void VelkSurfaceTin::updateExtremePoint(std::uint32_t* const extremes, int which, std::uint32_t point)
{
    if (!extremes || which < 0 || which > 4 || !isPointIndex(point)) return;
    // Position 4 stands for slot 0 again, closing the ring of four. With which = 4 the test reads
    // extremes[0], where extremes[4] would lie past a four-entry array; with which = 2 it reads
    // extremes[2]. The implementation still receives the original value of which.
    if (!isPointIndex(extremes[which == 4 ? 0 : which])) return;
    m_imp->updateExtremePoint(extremes, which, point);
}

void VelkSurfaceTin::updateExtremePoints(std::uint32_t* const extremes, std::uint32_t point)
{
    if (!extremes || !isPointIndex(point)) return;
    // All four slots must hold real points before the update starts, so a partly filled array is
    // left as it was.
    for (int which = 0; which < 4; ++which)
        if (!isPointIndex(extremes[which])) return;
    m_imp->updateExtremePoints(extremes, point);
}

// Storage.

void VelkSurfaceTin::emptyPoints(VelkSurfacePoint::VelkSurfacePointType type)
{
    m_imp->emptyPoints(type);
}

void VelkSurfaceTin::emptyTriangles()
{
    m_imp->emptyTriangles(true);
}

// Edit tracking and level of detail.

void VelkSurfaceTin::getEffectedPointsInEdit(std::unordered_set<std::uint32_t>& out) const
{
    m_imp->getEffectedPointsInEdit(out);
}

void VelkSurfaceTin::getEffectedTrianglesInEdit(std::unordered_set<std::uint32_t>& out) const
{
    m_imp->getEffectedTrianglesInEdit(out);
}

bool VelkSurfaceTin::hasSignificantEditChange()
{
    return m_imp->hasSignificantEditChange();
}

bool VelkSurfaceTin::isBorderChanged() const
{
    return m_imp->isBorderChanged();
}

VelkLODManager* VelkSurfaceTin::createTriangleLODManager()
{
    auto source = std::make_unique<VelkLODSurfaceTinDataSource>(this);
    auto* manager = new VelkLODManager(source.get());
    // Ownership is given up only once the manager is built. If its allocation threw, the
    // unique_ptr would still free the source.
    source.release(); // the manager owns it now
    return manager;
}

bool VelkSurfaceTin::updateLeafClusters()
{
    VelkLODManager* manager = LODManager(kLODTriangles, false);
    // With no manager to ask, the result is false and nothing is updated.
    return manager && manager->updateLeafClusters();
}
