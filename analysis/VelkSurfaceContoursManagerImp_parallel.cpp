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
// record, request copy and collectors; the tasks only read the surface. A task's levels are joined
// one by one, by its own thread first and by any thread whose task is done, each with its own
// clippers and joiners, into collectors kept per level, so the order of the stored contours does
// not depend on which thread joined what. The caller's thread alone touches the manager: it clears
// it before the tasks start and merges their results after every task has ended. No lock is taken.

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

struct LevelCollectors {
    VelkContourCollector inside;
    VelkContourCollector outside;
};
// A task's collectors, one pair per level of its record.
using TaskCollectors = std::vector<LevelCollectors>;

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

// The storing pass of one task: false when it fails. A task whose levels got no segment has nothing
// to store or join and succeeds: whether a level lands in such a task depends on the core count.
bool storeContourTask(VelkSurfaceImpEnumContoursData& data, bool& joinable)
{
    double first = 0.0, last = 0.0;
    joinable = false;
    if (!getContourLevelSpan(data.levels, &first, &last)) return true;
    reserveContourSegments(data.levels);
    data.phase = VelkSurfaceImpEnumContoursData::kStoringPhase;
    if (!data.surface->collectContourSegmentsInLevelSpan(&data)) return false;
    joinable = true;
    return true;
}

// The request of task i: its base and interval, and the collectors as both callbacks (their data is
// given level by level).
VelkSurfaceContoursParams makeTaskRequest(const VelkSurfaceContoursParams& request, std::uint32_t task,
                                          std::uint32_t tasks)
{
    VelkSurfaceContoursParams copy = request;
    copy.base = request.base + task * request.interval;
    copy.interval = tasks * request.interval;
    copy.insideCallback = collectContourCallback;
    copy.insideData = nullptr;
    copy.outsideCallback = collectContourCallback;
    copy.outsideData = nullptr;
    return copy;
}

// The storing and joining phase: each task stores its own segments, then joins levels, its own
// first, then those of any task whose storing is done, until none is left. Levels are handed out
// one at a time in ascending order per task.
class ContourStoreAndJoin {
public:
    ContourStoreAndJoin(std::vector<std::unique_ptr<VelkSurfaceImpEnumContoursData>>& data,
                        const std::vector<VelkSurfaceContoursParams>& requests, std::vector<TaskCollectors>& collectors)
        : m_data(data), m_requests(requests), m_collectors(collectors), m_tasks(data.size())
    {
        for (std::size_t task = 0; task < data.size(); ++task) m_collectors[task].resize(data[task]->levels.size());
    }

    // The storing pass of one task on the calling thread, then the joining of levels.
    void generateContourTask(std::uint32_t task)
    {
        TaskState& own = m_tasks[task];
        bool joinable = false;
        own.storeFailed = !storeContourTask(*m_data[task], joinable);
        own.levelCount = joinable ? static_cast<std::uint32_t>(m_data[task]->levels.size()) : 0;
        own.stored.store(true, std::memory_order_release);
        m_storedCount.fetch_add(1, std::memory_order_acq_rel);
        m_storedCount.notify_all();
        joinLevels(task);
    }

    // A storing pass or the joining of a level failed. After every run has ended.
    bool failed() const
    {
        return std::any_of(m_tasks.begin(), m_tasks.end(), [](const TaskState& t) {
            return t.storeFailed || t.joinFailed.load(std::memory_order_relaxed);
        });
    }

private:
    struct alignas(64) TaskState {
        std::atomic<bool> stored{false};
        std::atomic<std::uint32_t> nextLevel{0};
        // Set by the storing thread before stored.
        std::uint32_t levelCount = 0;
        bool storeFailed = false;
        std::atomic<bool> joinFailed{false};
    };

    // Joins levels until every task is stored and none is left. The requests differ only in base and
    // interval, which decide nothing but the major flag the merge decides again, and in the data of
    // the callbacks, given per level: one joiner serves the levels of every task.
    void joinLevels(std::uint32_t task)
    {
        VelkContourLevelJoiner joiner(m_requests[task]);
        const auto count = static_cast<std::uint32_t>(m_tasks.size());
        for (;;) {
            const std::uint32_t stored = m_storedCount.load(std::memory_order_acquire);
            bool joined = false;
            for (std::uint32_t k = 0; k < count && !joined; ++k) joined = joinNextLevel(joiner, (task + k) % count);
            if (joined) continue;
            if (stored == count) return;
            m_storedCount.wait(stored, std::memory_order_acquire);
        }
    }

    // Joins the next level of a stored task, and releases its segments; false when none is left.
    bool joinNextLevel(VelkContourLevelJoiner& joiner, std::uint32_t task)
    {
        TaskState& state = m_tasks[task];
        if (!state.stored.load(std::memory_order_acquire)) return false;
        if (state.nextLevel.load(std::memory_order_relaxed) >= state.levelCount) return false;
        const std::uint32_t level = state.nextLevel.fetch_add(1, std::memory_order_relaxed);
        if (level >= state.levelCount) return false;
        VelkSurfaceContourLevel& segments = m_data[task]->levels[level];
        LevelCollectors& collectors = m_collectors[task][level];
        if (!joiner.joinLevel(segments, &collectors.inside, &collectors.outside))
            state.joinFailed.store(true, std::memory_order_relaxed);
        std::vector<VelkSurfaceContourSegment>().swap(segments.segments);
        return true;
    }

    std::vector<std::unique_ptr<VelkSurfaceImpEnumContoursData>>& m_data;
    const std::vector<VelkSurfaceContoursParams>& m_requests;
    std::vector<TaskCollectors>& m_collectors;
    std::vector<TaskState> m_tasks;
    std::atomic<std::uint32_t> m_storedCount{0};
};

// Stores the tasks' contours in task order. Majors are decided again with the caller's base and
// interval: a task's own are shifted.
void mergeCollectedContours(VelkSurfaceContoursManagerImp& manager, std::vector<TaskCollectors>& collectors,
                            const VelkContourFilterContext& context, bool inside)
{
    for (TaskCollectors& task : collectors)
        for (LevelCollectors& level : task) {
            VelkContourCollector& collected = inside ? level.inside : level.outside;
            for (VelkCollectedContour& contour : collected) {
                const double z = contour.points.isEmpty() ? 0.0 : contour.points[0].z;
                manager.addContour(contour.points, z, 0xFFFFFFFFu, contour.specific, contour.closed,
                                   contour.depression, KoGePoint3d(), KoGePoint3d(), isMajorContour(context, z), false,
                                   !inside, &contour.extent);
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
    for (std::uint32_t i = 0; i < tasks; ++i) requests.push_back(makeTaskRequest(request, i, tasks));
    ContourStoreAndJoin phase(data, requests, collectors);
    std::vector<std::future<void>> storing;
    for (std::uint32_t i = 0; i < tasks; ++i)
        storing.push_back(std::async(std::launch::async, &ContourStoreAndJoin::generateContourTask, &phase, i));
    for (auto& future : storing) future.get();
    // A failed task ends the run with nothing stored.
    if (phase.failed()) return false;

    VelkContourFilterContext context;
    initContourFilterContext(context, request);
    mergeCollectedContours(*this, collectors, context, true);
    mergeCollectedContours(*this, collectors, context, false);
    return true;
}
