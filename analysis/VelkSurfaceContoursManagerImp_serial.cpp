/*
 * Generates contours on the calling thread in four steps shown as progress: find the elevation
 * range, count the segments of each level, store them, then join them for the request's callbacks.
 * Counting must come before storing, because its counts decide whether the run fits the memory
 * budget and size the arrays that storing fills. Requests with nothing to do succeed without
 * contours, while a run over budget fails and sets a status.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "VelkSurfaceRes.h"
#include "VelkSurfaceTolerances.h"
#include "VelkSurfaceUtils.h"
#include "analysis/VelkSurfaceContoursJoin.h"
#include "analysis/VelkSurfaceContoursManagerImp.h"
#include "analysis/VelkSurfaceContoursParams.h"
#include "foundation/VelkSurfaceImp.h"
#include "platform/geometry/KoGeTol.h"
#include "platform/lod/VelkLODUtils.h"
#include "platform/utility/VelkProgress.h"

namespace {

// "Generating contours", shown in four steps.
constexpr unsigned kContoursText = 1014;
constexpr int kSteps = 4;
// The budget never drops below this many bytes.
constexpr std::uint64_t kMinimumBudget = 10485760;

// Progress totals are 32-bit: a larger count is held at the maximum, where a plain cast would wrap
// 4294967296 to 0.
std::uint32_t progressCount(std::uint64_t count)
{
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(count, std::numeric_limits<std::uint32_t>::max()));
}

// One of the four progress steps: a task opened with its text and closed on every path; a step
// that completes reports its count first.
class ProgressStep {
public:
    ProgressStep(int step, std::uint32_t total)
    {
        VelkProgress::setProgressTaskStart(VelkSurfaceUtils::makeProgressStepIofJString(kContoursText, step, kSteps),
                                           total);
    }
    ~ProgressStep() { VelkProgress::setProgressEnd(); }
    ProgressStep(const ProgressStep&) = delete;
    ProgressStep& operator=(const ProgressStep&) = delete;

    void complete(std::uint32_t count)
    {
        VelkProgress::setProgressTaskStatus(count + 1);
        VelkProgress::tickStatus();
    }
};

bool isFlatRange(double zMin, double zMax)
{
    const double rise = zMax - zMin;
    // The negated comparison makes a NaN rise count as flat too, as does a range with zMax below
    // zMin.
    return !(rise > 0.0) || rise <= VelkSurfaceTolerances::m_trianglePointsHaveCommonElevation;
}

} // namespace

bool VelkSurfaceContoursManagerImpSerial::generateContours(const VelkSurfaceContoursParams& request)
{
    setStatus(kStatusOk);
    if (std::fabs(request.interval) <= KoGeContext::gTol.equalPoint()) return true;
    const bool polygons = !request.insidePolygons.empty() || !request.outsidePolygons.empty();
    // An outside callback alone is worth a run only with polygons: without a boundary nothing lies
    // outside.
    if (!request.insideCallback && (!polygons || !request.outsideCallback)) return true;
    if (!request.surface) return true;

    const VelkSurfaceRes resources;
    clearContours();
    VelkSurfaceImp& surface = *request.surface;
    const std::uint32_t total = progressCount(surface.getContourProgressTotal());
    VelkResString title;
    title.loadString(kContoursText);
    VelkProgress::setProgressStart(title, kSteps);
    // The bar is closed on every path, the early ones included.
    const VelkProgressEndGuard bar;

    double zMin = 0.0, zMax = 0.0;
    {
        // The braces close this step before the next one opens its own progress task.
        ProgressStep step(1, total);
        surface.getElevationRange(true, zMin, zMax);
        step.complete(total);
    }
    if (isFlatRange(zMin, zMax)) return true;
    // No record: more than a million levels, or a request that makes none. Success without contours.
    const auto data = buildEnumContoursData(request, zMin, zMax);
    if (!data) return true;
    {
        ProgressStep step(2, total);
        data->progress = true;
        data->phase = VelkSurfaceImpEnumContoursData::kCountingPhase;
        surface.collectContourSegments(data.get());
        if (estimateContourMemory(data->levels) > VelkLODUtils::maxAvailableMemory(kMinimumBudget, 0)) {
            setStatus(kStatusOverBudget);
            // Returning here destroys step before bar, so the open progress task ends before the
            // whole display does.
            return false;
        }
        reserveContourSegments(data->levels);
        step.complete(total);
    }
    {
        ProgressStep step(3, total);
        data->phase = VelkSurfaceImpEnumContoursData::kStoringPhase;
        surface.collectContourSegmentsInLevelSpan(data.get());
        step.complete(total);
    }
    const auto levels = progressCount(data->levels.size());
    ProgressStep step(4, levels);
    // A failed join still reports the step as complete; only the returned value tells the caller.
    const bool result = joinContourSegments(data->levels, request);
    step.complete(levels);
    return result;
}
