/*
 * Presents a surface to callers by forwarding nearly every call to the implementation object that
 * imp() returns, so the geometry work and its state live there. What this code handles itself is
 * small: two lazily created level-of-detail managers, one for contours and one shared by the other
 * component types, plus a few calls that combine or adapt implementation calls. LODManager is the
 * single place that creates and hands out those managers, and the visibility and cluster calls go
 * through it without creating one. Assignment and resetLODManager can destroy them, which ends the
 * life of pointers handed out before.
 */
#include "VelkSurface.h"

#include "foundation/VelkSurfaceImp.h"
#include "foundation/VelkSurfaceTriangleLoc.h"
#include "platform/lod/VelkLODManager.h"
#include "platform/math/VelkGeUtils.h"

VelkSurface::VelkSurface() = default;

// The copy starts from the default state and takes over nothing from its source here, in
// particular no level-of-detail managers, which remain owned by the one surface.
VelkSurface::VelkSurface(const VelkSurface&) : VelkSurface() {}

// Managers held so far describe the surface as it was before the assignment, so they are dropped
// and those of the other side are not shared. Self-assignment keeps them.
VelkSurface& VelkSurface::operator=(const VelkSurface& other)
{
    if (this != &other) {
        m_triangleLODManager.reset();
        m_contourLODManager.reset();
    }
    return *this;
}

// Defined here because the unique_ptr members need the complete VelkLODManager type to delete
// their managers.
VelkSurface::~VelkSurface() = default;

int VelkSurface::lowHeapMemoryWarning()
{
    return imp()->lowHeapMemoryWarning();
}

const wchar_t* VelkSurface::getName(wchar_t** copy) const
{
    return imp()->getName(copy);
}

void VelkSurface::setName(const wchar_t* name)
{
    imp()->setName(name);
}

const wchar_t* VelkSurface::getDescription(wchar_t** copy) const
{
    return imp()->getDescription(copy);
}

void VelkSurface::setDescription(const wchar_t* description)
{
    imp()->setDescription(description);
}

bool VelkSurface::volume(double& cut, double& fill, double& third, double datum)
{
    return imp()->volume(cut, fill, third, datum);
}

bool VelkSurface::boundedVolume(const KoArray<KoGePoint3d>& boundary, double& r0, double& r1, double& r2, double& r3,
                                double datum)
{
    return imp()->boundedVolume(boundary, r0, r1, r2, r3, datum);
}

void VelkSurface::getRange(KoGePoint3d* min, KoGePoint3d* max)
{
    imp()->getRange(min, max);
}

void VelkSurface::getUserDataRange(KoGePoint3d* min, KoGePoint3d* max)
{
    imp()->getUserDataRange(min, max);
}

VelkSurfaceStatus::Status VelkSurface::findElevationAtXY(double x, double y, double& z)
{
    return imp()->findElevationAtXY(x, y, z);
}

VelkSurfaceStatus::Status VelkSurface::findElevationAtXYByNaturalNeighbor(double x, double y, double& z)
{
    return imp()->findElevationAtXYByNaturalNeighbor(x, y, z);
}

// Slope and direction come from the plane of the single triangle found at the position, so they
// are the same for points within one triangle. Where no triangle is found, the result is
// kInvalidPoint and both outputs keep their old values.
VelkSurfaceStatus::Status VelkSurface::findSlopeAndDirectionAtXY(double x, double y, double& slope, double& direction)
{
    const std::unique_ptr<VelkSurfaceTriangleLoc> loc = imp()->getTriangleLocAtXY(x, y);
    if (!loc) return VelkSurfaceStatus::kInvalidPoint;
    KoGePoint3d p0, p1, p2;
    loc->getTrianglePoints(&p0, &p1, &p2);
    slope = VelkGeUtils::getSlope(p0, p1, p2, 0.0);
    direction = VelkGeUtils::getDirection(p0, p1, p2, false);
    return VelkSurfaceStatus::kOk;
}

VelkSurfaceStatus::Status VelkSurface::findIntersectionWithSurface(const KoGePoint3d& origin,
                                                                   const KoGeVector3d& direction, KoGePoint3d& hit)
{
    return imp()->findIntersectionWithSurface(origin, direction, hit);
}

VelkSurfaceStatus::Status VelkSurface::findIntersectionsWithSurface(const KoGePoint3d& origin,
                                                                    const KoGeVector3d& direction,
                                                                    std::vector<KoGePoint3d>& hits, int mode)
{
    return imp()->findIntersectionsWithSurface(origin, direction, hits, mode);
}

bool VelkSurface::enumBorders(BorderCallback callback, void* data, VelkSurfaceBorderType type, bool progress,
                              bool useCache)
{
    return imp()->enumBorders(callback, data, type, progress, useCache);
}

bool VelkSurface::enumSurfacePoints(SurfacePointCallback callback, void* data)
{
    return imp()->enumSurfacePoints(callback, data);
}

bool VelkSurface::enumSurfacePointsPolygon(KoArray<KoGePoint3d>& polygon, SurfacePointCallback inside, void* insideData,
                                           SurfacePointCallback outside, void* outsideData)
{
    return imp()->enumSurfacePointsPolygon(polygon, inside, insideData, outside, outsideData);
}

bool VelkSurface::enumClippedTrianglesOutsidePolygons(const KoArray<void*>& polygons, TriangleCallback callback,
                                                      void* data)
{
    return imp()->enumClippedTrianglesOutsidePolygons(polygons, callback, data);
}

bool VelkSurface::enumTrianglesPolygonClip(const KoArray<KoGePoint3d>& polygon, TriangleCallback callback, void* data,
                                           bool inside)
{
    return imp()->enumTrianglesPolygonClip(polygon, callback, data, inside);
}

void VelkSurface::emptyAll(bool resetRangePoints)
{
    // Callers choose only the first flag; the second one is fixed to true at this level.
    imp()->emptyAll(resetRangePoints, true);
}

void VelkSurface::resetForRebuild()
{
    imp()->resetForRebuild();
}

VelkSurfaceStatus::Status VelkSurface::addBoundary(KoArray<KoGePoint3d>& polygon, VelkSurfaceBoundaryType type,
                                                   bool asBreaklines)
{
    return imp()->addBoundary(polygon, type, asBreaklines);
}

VelkSurfaceStatus::Status VelkSurface::raiseLower(double dz)
{
    return imp()->raiseLower(dz);
}

VelkSurfaceStatus::Status VelkSurface::deleteLineAtXY(double x, double y)
{
    return imp()->deleteLineAtXY(x, y);
}

VelkSurfaceStatus::Status VelkSurface::transformBy(const KoGeMatrix3d& matrix)
{
    return imp()->transformBy(matrix);
}

// The surface itself is clipped first, and the snapshot follows only when that succeeded and a
// snapshot exists. The snapshot's own status is dropped, so kOk speaks for the surface alone. The
// polygon is passed by non-const reference, so the second call gets it as the first one left it.
VelkSurfaceStatus::Status VelkSurface::setDataClip(KoArray<KoGePoint3d>& polygon, bool alsoOnSnapshot)
{
    const VelkSurfaceStatus::Status status = imp()->setDataClip(polygon);
    if (alsoOnSnapshot && status == VelkSurfaceStatus::kOk)
        if (VelkSurfaceImp* snapshot = snapshotImp()) (void)snapshot->setDataClip(polygon);
    return status;
}

void VelkSurface::removeDataClip()
{
    imp()->removeDataClip();
}

VelkClip* VelkSurface::getDataClip() const
{
    return imp()->getDataClip();
}

bool VelkSurface::getDataClipPoly(KoArray<KoGePoint3d>& polygon) const
{
    return imp()->getDataClipPoly(polygon);
}

bool VelkSurface::setEnableDataClip(bool on)
{
    return imp()->setEnableDataClip(on);
}

bool VelkSurface::pointIsVisible(VelkSurfacePoint* point)
{
    return imp()->pointIsVisible(point);
}

bool VelkSurface::isVisiblePoint(double x, double y)
{
    return imp()->isVisiblePoint(x, y);
}

bool VelkSurface::pointsConnected(double x1, double y1, double x2, double y2)
{
    return imp()->pointsConnected(x1, y1, x2, y2);
}

VelkSurfaceStatus::Status VelkSurface::waterdropPaths(double x, double y, KoArray<void*>& paths)
{
    return imp()->waterdropPaths(x, y, paths);
}

// Const protects only the members of this object; the call can still change the implementation
// behind imp().
bool VelkSurface::enableServices(bool on, int services) const
{
    return imp()->enableServices(on, services);
}

// Returns a pointer that the surface keeps owning, or null. With create false it only looks, so
// null then means that no manager has been made yet. The pointer should be fetched again after a
// reset that destroys or after an assignment.
VelkLODManager* VelkSurface::LODManager(LODComponentType type, bool create)
{
    std::unique_ptr<VelkLODManager>* slot = nullptr;
    // The type is matched as one value, not as a mask: a combination of bits that is not itself
    // listed ends in the default branch and gives null.
    switch (type) {
    case kLODContours:
        slot = &m_contourLODManager;
        break;
    case kLODTriangles:
    case kLODComponent2:
    case kLODComponent8:
    case kLODComponent16:
    case kLODComponent32:
    case kLODComponent64:
    case kLODComponent128:
        slot = &m_triangleLODManager;
        break;
    default:
        return nullptr;
    }
    // A factory that returns null leaves the slot empty, so the next call with create set asks it
    // again.
    if (!*slot && create) slot->reset(type == kLODContours ? createContourLODManager() : createTriangleLODManager());
    return slot->get();
}

namespace {

// Marking a manager out of date keeps the object and the pointers to it valid, while destroying it
// frees both the object and its slot for a new one. An empty slot needs neither.
void resetManager(std::unique_ptr<VelkLODManager>& manager, bool destroy)
{
    if (destroy)
        manager.reset();
    else if (manager)
        manager->setOutOfDate();
}

} // namespace

bool VelkSurface::resetLODManager(LODComponentType mask, bool destroy)
{
    // Here the type is a mask. Any bit other than the contour bit reaches the shared triangle
    // manager, so a mask with contour and triangle bits resets both, and an empty mask resets
    // none.
    if (mask & ~kLODContours) resetManager(m_triangleLODManager, destroy);
    if (mask & kLODContours) resetManager(m_contourLODManager, destroy);
    return true;
}

// With this factory LODManager stays null for the triangle types even when create is set, so
// callers have to test the result.
VelkLODManager* VelkSurface::createTriangleLODManager()
{
    return nullptr;
}

// The contour data source belongs to the level-of-detail subsystem; a surface has no contour
// manager until that subsystem supplies it.
VelkLODManager* VelkSurface::createContourLODManager()
{
    return nullptr;
}

// Only the pointer is tested, so a name that is present but has no characters still counts as a
// name.
bool VelkSurface::isNamed() const
{
    return imp()->name() != nullptr;
}

void VelkSurface::setSurfaceBuildCallbacks(const VelkSurfaceBuildCallbacks* callbacks)
{
    // Null stands for a default-constructed set, which replaces the callbacks set earlier. The
    // implementation receives a temporary copy in both cases, so the caller's struct need not
    // outlive the call.
    imp()->setBuildCallbacks(callbacks ? *callbacks : VelkSurfaceBuildCallbacks{});
}

void VelkSurface::getSurfaceBuildCallbacks(VelkSurfaceBuildCallbacks& callbacks) const
{
    callbacks = imp()->buildCallbacks();
}

void VelkSurface::setTestPointElevationInRange(bool on)
{
    imp()->setTestPointElevationInRange(on);
}

bool VelkSurface::getTestPointElevationInRange() const
{
    return imp()->testPointElevationInRange();
}

bool VelkSurface::startNewBoundingBoxTracking()
{
    return imp()->startNewBoundingBoxTracking();
}

bool VelkSurface::restoreBoundingBoxTrackingStatus()
{
    return imp()->restoreBoundingBoxTrackingStatus();
}

// Reports whether tracking is on and switches nothing, in spite of its name;
// startNewBoundingBoxTracking and restoreBoundingBoxTrackingStatus are the calls that act on
// tracking.
bool VelkSurface::enableBoundingBoxState() const
{
    return imp()->isTrackingBoundingBox();
}

void VelkSurface::getEffectedBoundingBox(KoGePoint3d& min, KoGePoint3d& max) const
{
    min = imp()->effectedMin();
    max = imp()->effectedMax();
}

// Outer and inner borders are cached separately, so both caches have to be cleared for borders to
// be worked out afresh.
void VelkSurface::invalidBorderCache()
{
    imp()->clearOuterBorderCache();
    imp()->clearInnerBorderCache();
}

bool VelkSurface::enableWrite(bool on)
{
    return imp()->enableWrite(on);
}

bool VelkSurface::enumPoints(PointCallback callback, void* data, bool visibleOnly)
{
    // The request lives on this stack frame, so its address is good only until enumPoints returns
    // and must not be stored.
    VelkSurfaceImpEnumPointsData request{imp(), callback, data, visibleOnly};
    return imp()->enumPoints(&request);
}

bool VelkSurface::enumTriangles(TriangleCallback callback, void* data)
{
    return imp()->enumTriangles(callback, data);
}

bool VelkSurface::enumPointsAlongLine(const KoGePoint3d& from, const KoGePoint3d& to, PointAlongLineCallback callback,
                                      void* data)
{
    return imp()->enumPointsAlongLine(from, to, callback, data);
}

// Takes a segment and a callback of another type than the overload above, so the callback's type
// has to fit the form of the line.
bool VelkSurface::enumPointsAlongLine(const KoGeLineSeg3d& line, PointsAlongSegmentCallback callback, void* data)
{
    return imp()->enumPointsAlongLine(line, callback, data);
}

bool VelkSurface::addPointToSample(KoGePoint3d& position, KoGePoint3d& sample)
{
    return imp()->addPointToSample(position, sample);
}

std::uint32_t VelkSurface::addPointsWithinPolygonToSample(KoArray<KoGePoint3d>& polygon, KoArray<KoGePoint3d>& samples,
                                                          std::uint32_t maximum)
{
    return imp()->addPointsWithinPolygonToSample(polygon, samples, maximum);
}

bool VelkSurface::addAllPointsToSample(KoArray<KoGePoint3d>& samples)
{
    return imp()->addAllPointsToSample(samples);
}

bool VelkSurface::addOutputSmoothPoints(KoArray<KoGePoint3d>& region, _SmoothParams* params,
                                        KoArray<KoGePoint3d>& outputs)
{
    return imp()->addOutputSmoothPoints(region, params, outputs);
}

bool VelkSurface::useLODVisibilityCheck()
{
    // Asks without creating, so a mere query never builds a manager. With none present the answer
    // is false.
    const VelkLODManager* manager = LODManager(kLODTriangles, false);
    return manager && manager->useLODVisibilityCheck();
}

void VelkSurface::setLODVisibilityCheck(bool on)
{
    // Without a manager the call has no effect, and the setting is not remembered for a manager
    // made later.
    if (VelkLODManager* manager = LODManager(kLODTriangles, false)) manager->setLODVisibilityCheck(on);
}

void VelkSurface::updateLODClustersBound(LODComponentType mask)
{
    // Unlike in resetLODManager, only the kLODTriangles bits select the shared manager here. A
    // manager that does not exist has no clusters to update, so it is skipped rather than created.
    if (mask & kLODTriangles)
        if (VelkLODManager* manager = LODManager(kLODTriangles, false)) manager->updateBoundOfClusters();
    if (mask & kLODContours)
        if (VelkLODManager* manager = LODManager(kLODContours, false)) manager->updateBoundOfClusters();
}
