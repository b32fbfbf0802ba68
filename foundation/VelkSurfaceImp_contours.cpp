/*
 * Packs contour requests into a VelkSurfaceContoursParams and hands it to a contours manager,
 * whose generateContours result becomes the caller's result. Enumeration runs on a serial manager
 * local to the call and reports through the host's callbacks, while the save methods share one
 * helper that picks the request's form from the manager's dynamic type. Polygon lists are copied
 * from the host once, then moved down to the request. The elevation range body for surfaces
 * without spans is here too.
 */
#include <utility>
#include <vector>

#include "analysis/VelkSurfaceContoursManagerImp.h"
#include "analysis/VelkSurfaceContoursParams.h"
#include "analysis/VelkSurfaceImpEnumContoursData.h"
#include "foundation/VelkSurfaceImp.h"

namespace {

using PolygonList = std::vector<KoArray<KoGePoint3d>>;

// Copies of the host's polygons; false for a null entry.
bool copyPolygons(const KoArray<KoArray<KoGePoint3d>*>& polygons, PolygonList& copies)
{
    for (const KoArray<KoGePoint3d>* polygon : polygons) {
        if (!polygon) return false;
        // On failure, copies keeps the polygons before the null entry; the callers return at once
        // and drop them.
        copies.push_back(*polygon);
    }
    return true;
}

// The lists come by value so that callers can move them in; v.elevations is passed on as the
// caller's own pointer, not copied here.
VelkSurfaceContoursParams makeRequest(VelkSurfaceImp* surface, const VelkSurfaceContourValues& v, PolygonList inside,
                                      VelkSurface::ContourCallback insideCallback, void* insideData,
                                      PolygonList outside, VelkSurface::ContourCallback outsideCallback,
                                      void* outsideData)
{
    return VelkSurfaceContoursParams(surface, v.base, v.interval, v.minorsPerMajor, v.options, v.minimumArea,
                                     v.maximumSlope, v.count, v.elevations, std::move(inside), insideCallback,
                                     insideData, std::move(outside), outsideCallback, outsideData);
}

// Runs a save request on a manager by its kind: a parallel manager gets the polygons without
// callbacks; a serial one stores through the add callbacks (the outside one only when asked for);
// any other manager gets nothing and the result is false.
bool saveIntoManager(VelkSurfaceImp* surface, VelkSurfaceContoursManager* manager, PolygonList inside,
                     PolygonList outside, bool withOutside, bool clipPerPolygon, const VelkSurfaceContourValues& values)
{
    // A null manager fails both casts and ends in false. The lists are moved only inside the
    // branch taken, so they are still whole when the serial cast is tried.
    if (auto* parallel = dynamic_cast<VelkSurfaceContoursManagerImpParallel*>(manager)) {
        VelkSurfaceContoursParams request =
            makeRequest(surface, values, std::move(inside), nullptr, nullptr, std::move(outside), nullptr, nullptr);
        request.clipPerPolygon = clipPerPolygon;
        return parallel->generateContours(request);
    }
    if (auto* serial = dynamic_cast<VelkSurfaceContoursManagerImpSerial*>(manager)) {
        // The serial manager is itself the callbacks' data, so it must be passed as this exact
        // pointer type before it becomes void*.
        VelkSurfaceContoursParams request =
            makeRequest(surface, values, std::move(inside), addInsideContourCallback, serial, std::move(outside),
                        withOutside ? addOutsideContourCallback : nullptr, withOutside ? serial : nullptr);
        request.clipPerPolygon = clipPerPolygon;
        return serial->generateContours(request);
    }
    return false;
}

} // namespace

bool VelkSurfaceImp::getElevationRangeAndSpans(bool showProgress, double& zMin, double& zMax,
                                               VelkTriangleElevationSpans& spans, std::uint32_t)
{
    // Cleared before the range is read, so spans of an earlier call do not survive even when that
    // read fails.
    spans.clear();
    return getElevationRange(showProgress, zMin, zMax);
}

bool VelkSurfaceImp::enumContoursPolygons(KoArray<KoArray<KoGePoint3d>*>& insidePolygons,
                                          VelkSurface::ContourCallback inside, void* insideData,
                                          KoArray<KoArray<KoGePoint3d>*>& outsidePolygons,
                                          VelkSurface::ContourCallback outside, void* outsideData,
                                          const VelkSurfaceContourValues& values)
{
    if (!inside && !outside) return true;
    PolygonList insideCopies, outsideCopies;
    // Only a side with a callback is copied and checked: with inside null, a null entry in
    // insidePolygons goes unnoticed and that list stays empty.
    if (inside && !copyPolygons(insidePolygons, insideCopies)) return false;
    if (outside && !copyPolygons(outsidePolygons, outsideCopies)) return false;
    VelkSurfaceContoursManagerImpSerial manager;
    return manager.generateContours(makeRequest(this, values, std::move(insideCopies), inside, insideData,
                                                std::move(outsideCopies), outside, outsideData));
}

bool VelkSurfaceImp::saveContours(VelkSurfaceContoursManager* manager, const VelkSurfaceContourValues& values)
{
    return saveIntoManager(this, manager, {}, {}, false, true, values);
}

bool VelkSurfaceImp::saveContoursPolygon(VelkSurfaceContoursManager* manager, const KoArray<KoGePoint3d>& polygon,
                                         const VelkSurfaceContourValues& values)
{
    // The outside list is empty, yet a serial manager still gets both callbacks; this is the one
    // save that turns clipPerPolygon off.
    return saveIntoManager(this, manager, PolygonList{polygon}, {}, true, false, values);
}

bool VelkSurfaceImp::saveContoursPolygons(VelkSurfaceContoursManager* manager,
                                          KoArray<KoArray<KoGePoint3d>*>& insidePolygons,
                                          KoArray<KoArray<KoGePoint3d>*>& outsidePolygons,
                                          const VelkSurfaceContourValues& values)
{
    PolygonList insideCopies, outsideCopies;
    // Both lists are checked before the manager is used, so a null entry in either returns false
    // with no generation started.
    if (!copyPolygons(insidePolygons, insideCopies) || !copyPolygons(outsidePolygons, outsideCopies)) return false;
    return saveIntoManager(this, manager, std::move(insideCopies), std::move(outsideCopies), true, true, values);
}
