#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <future>
#include <thread>
#include <vector>

#include "VelkSurfaceTolerances.h"
#include "analysis/VelkSurfaceContoursJoin.h"
#include "analysis/VelkSurfaceContoursManagerImp.h"
#include "analysis/VelkSurfaceContoursParams.h"
#include "foundation/VelkSurfaceImp.h"
#include "platform/geometry/KoGeTol.h"
#include "platform/lod/VelkLODUtils.h"

// Parallel generation. Task i traces levels i, i + T, i + 2T, ... of the full list with its own
// record, request copy, clippers, joiners and collectors; the tasks only read the surface. The
// caller's thread alone touches the manager: it clears it before the tasks start and merges their
// results after every task has ended. No lock is taken.

namespace {

constexpr std::uint64_t kMinimumBudget = 10485760;
constexpr std::uint32_t kMaximumTasks = 10;
static_assert(kMaximumTasks <= kMaximumMarkedTasks, "a triangle's mark has a bit for every task");
// Hardware threads left to the rest of the process.
constexpr std::uint32_t kFreeThreads = 2;

std::atomic<std::uint32_t> gHardwareThreads{0};

// One polyline a task reported, with the flags the task computed and its plan extent, found on
// the task's thread rather than the caller's.
struct VelkCollectedContour {
    KoArray<KoGePoint3d> points;
    VelkSurfaceContourKey extent;
    bool major;
    bool closed;
    bool depression;
    bool specific;
};
using VelkContourCollector = std::deque<VelkCollectedContour>;

struct TaskCollectors {
    VelkContourCollector inside;
    VelkContourCollector outside;
};

bool collectContourCallback(const KoArray<KoGePoint3d>& polyline, bool major, bool closed, bool depression,
                            bool specific, void* collector)
{
    VelkCollectedContour& contour = static_cast<VelkContourCollector*>(collector)->emplace_back();
    // The joiner's own array, const only by the callback type: its points are taken over.
    contour.points.swap(const_cast<KoArray<KoGePoint3d>&>(polyline));
    contour.extent = VelkSurfaceContoursManagerImp::planExtent(contour.points);
    contour.major = major;
    contour.closed = closed;
    contour.depression = depression;
    contour.specific = specific;
    return true;
}

// Levels task, task + tasks, ... of the full record, with the task's interval and progress off, and
// the triangle marks all tasks share.
std::unique_ptr<VelkSurfaceImpEnumContoursData> makeTaskData(const VelkSurfaceImpEnumContoursData& full,
                                                             const std::vector<std::uint16_t>& marks,
                                                             std::uint32_t task, std::uint32_t tasks)
{
    auto data = std::make_unique<VelkSurfaceImpEnumContoursData>();
    data->surface = full.surface;
    data->triangleTasks = marks.empty() ? nullptr : &marks;
    data->taskBit = static_cast<std::uint16_t>(1u << task);
    data->interval = tasks * full.interval;
    data->options = full.options;
    data->minimumArea = full.minimumArea;
    data->maximumSlope = full.maximumSlope;
    data->progress = false;
    for (std::size_t k = task; k < full.levels.size(); k += tasks) data->levels.emplace_back().elevation = full.levels[k].elevation;
    return data;
}

// Which tasks' levels each triangle's span may hold, marked in equal parts on as many threads: one
// pass for all tasks instead of one through every span per task. Empty without spans.
std::vector<std::uint16_t> markTrianglesForTasks(const VelkTriangleElevationSpans& spans,
                                                 const std::vector<VelkSurfaceContourLevel>& levels, std::uint32_t tasks,
                                                 std::uint32_t threads)
{
    std::vector<std::uint16_t> marks(spans.size());
    if (spans.empty()) return marks;
    const VelkContourLevelSieve sieve(levels);
    const auto bound = [&spans, threads](std::uint32_t part) {
        return static_cast<std::uint32_t>(std::uint64_t{spans.size()} * part / threads);
    };
    std::vector<std::future<void>> parts;
    for (std::uint32_t part = 1; part < threads; ++part)
        parts.push_back(std::async(std::launch::async, [&, begin = bound(part), end = bound(part + 1)] {
            markContourTasks(sieve, spans, tasks, begin, end, marks);
        }));
    markContourTasks(sieve, spans, tasks, 0, bound(1), marks);
    for (auto& part : parts) part.get();
    return marks;
}

// The counting pass of one task: its estimate plus its visited bits.
std::uint64_t estimateContourTaskMemory(VelkSurfaceImpEnumContoursData* data)
{
    data->phase = VelkSurfaceImpEnumContoursData::kCountingPhase;
    data->surface->collectContourSegments(data);
    return estimateContourMemory(data->levels) + std::uint64_t{data->surface->getTriangleIdCount() / 32} * 4;
}

// The storing pass and the joining of one task. A task whose levels got no segment has nothing to
// do and succeeds: whether a level lands in such a task depends on the core count.
bool generateContourTask(VelkSurfaceImpEnumContoursData* data, const VelkSurfaceContoursParams* request)
{
    double first = 0.0, last = 0.0;
    if (!getContourLevelSpan(data->levels, &first, &last)) return true;
    reserveContourSegments(data->levels);
    data->phase = VelkSurfaceImpEnumContoursData::kStoringPhase;
    if (!data->surface->collectContourSegmentsInLevelSpan(data)) return false;
    return joinContourSegments(data->levels, *request);
}

// The request of task i: its base and interval, and the collectors as both callbacks.
VelkSurfaceContoursParams makeTaskRequest(const VelkSurfaceContoursParams& request, std::uint32_t task,
                                          std::uint32_t tasks, TaskCollectors& collectors)
{
    VelkSurfaceContoursParams copy = request;
    copy.base = request.base + task * request.interval;
    copy.interval = tasks * request.interval;
    copy.insideCallback = collectContourCallback;
    copy.insideData = &collectors.inside;
    copy.outsideCallback = collectContourCallback;
    copy.outsideData = &collectors.outside;
    return copy;
}

// Stores the tasks' contours in task order. Majors are decided again with the caller's base and
// interval: a task's own are shifted.
void mergeCollectedContours(VelkSurfaceContoursManagerImp& manager, std::vector<TaskCollectors>& collectors,
                            const VelkContourFilterContext& context, bool inside)
{
    for (TaskCollectors& task : collectors) {
        VelkContourCollector& collected = inside ? task.inside : task.outside;
        for (VelkCollectedContour& contour : collected) {
            const double z = contour.points.isEmpty() ? 0.0 : contour.points[0].z;
            manager.addContour(contour.points, z, 0xFFFFFFFFu, contour.specific, contour.closed, contour.depression,
                               KoGePoint3d(), KoGePoint3d(), isMajorContour(context, z), false, !inside,
                               &contour.extent);
        }
        collected.clear();
    }
}

bool isFlatRange(double zMin, double zMax)
{
    const double rise = zMax - zMin;
    return !(rise > 0.0) || rise <= VelkSurfaceTolerances::m_trianglePointsHaveCommonElevation;
}

} // namespace

std::uint32_t VelkSurfaceContoursManagerImpParallel::taskCount(std::uint32_t levels, std::uint32_t hardwareThreads)
{
    if (hardwareThreads < 3 || levels < 8) return 1;
    return std::min({levels, hardwareThreads - kFreeThreads, kMaximumTasks, std::max(2u, levels / 32 + 1)});
}

std::uint32_t VelkSurfaceContoursManagerImpParallel::hardwareThreads()
{
    const std::uint32_t forced = gHardwareThreads.load(std::memory_order_relaxed);
    return forced != 0 ? forced : std::thread::hardware_concurrency();
}

void VelkSurfaceContoursManagerImpParallel::setHardwareThreads(std::uint32_t threads)
{
    gHardwareThreads.store(threads, std::memory_order_relaxed);
}

bool VelkSurfaceContoursManagerImpParallel::generateContours(const VelkSurfaceContoursParams& request)
{
    setStatus(kStatusOk);
    if (std::fabs(request.interval) <= KoGeContext::gTol.equalPoint()) return true;
    if (request.insideCallback || request.outsideCallback) {
        setStatus(kStatusCallbacksGiven);
        return false;
    }
    if (!request.surface) return true;
    clearContours();
    VelkSurfaceImp& surface = *request.surface;
    double zMin = 0.0, zMax = 0.0;
    // The spans let each task's counting pass read only the triangles that may hold its levels. The
    // range and the marks are made on as many threads as the most tasks the rule can give.
    const std::uint32_t threads = taskCount(32 * kMaximumTasks, hardwareThreads());
    VelkTriangleElevationSpans spans;
    surface.getElevationRangeAndSpans(true, zMin, zMax, spans, threads);
    if (isFlatRange(zMin, zMax)) return true;
    // Too many levels, or a request that makes none (the count is decided in floating point).
    const std::uint32_t levelCount = countRegularContourLevels(request, zMin, zMax);
    if (levelCount == 0) {
        setStatus(kStatusTooManyLevels);
        return false;
    }
    const auto full = buildEnumContoursData(request, zMin, zMax);
    const std::uint64_t budget = VelkLODUtils::maxAvailableMemory(kMinimumBudget, 0);
    const std::uint32_t tasks = taskCount(levelCount, hardwareThreads());

    // The spans, the sieve and the marks are counted whole, as if all lived at once.
    std::uint64_t estimate = spans.size() * (sizeof(VelkTriangleElevationSpan) + sizeof(std::uint16_t)) +
                             VelkContourLevelSieve::tableBytes(full->levels.size());
    std::vector<std::uint16_t> marks = markTrianglesForTasks(spans, full->levels, tasks, threads);
    spans.clear();
    std::vector<std::unique_ptr<VelkSurfaceImpEnumContoursData>> data;
    std::vector<std::future<std::uint64_t>> counting;
    for (std::uint32_t i = 0; i < tasks; ++i) {
        data.push_back(makeTaskData(*full, marks, i, tasks));
        counting.push_back(std::async(std::launch::async, estimateContourTaskMemory, data.back().get()));
    }
    for (auto& future : counting) estimate += future.get();
    // Only the counting passes read the marks.
    for (auto& task : data) task->triangleTasks = nullptr;
    std::vector<std::uint16_t>().swap(marks);
    if (estimate > budget) {
        setStatus(kStatusOverBudget);
        return false;
    }

    std::vector<TaskCollectors> collectors(tasks);
    std::vector<VelkSurfaceContoursParams> requests;
    requests.reserve(tasks);
    for (std::uint32_t i = 0; i < tasks; ++i) requests.push_back(makeTaskRequest(request, i, tasks, collectors[i]));
    std::vector<std::future<bool>> storing;
    for (std::uint32_t i = 0; i < tasks; ++i)
        storing.push_back(std::async(std::launch::async, generateContourTask, data[i].get(), &requests[i]));
    // A failed task ends the run with nothing stored; the others are waited for as their futures go.
    for (auto& future : storing)
        if (!future.get()) return false;

    for (auto& task : data)
        for (VelkSurfaceContourLevel& level : task->levels) std::vector<VelkSurfaceContourSegment>().swap(level.segments);
    VelkContourFilterContext context;
    initContourFilterContext(context, request);
    mergeCollectedContours(*this, collectors, context, true);
    mergeCollectedContours(*this, collectors, context, false);
    return true;
}
