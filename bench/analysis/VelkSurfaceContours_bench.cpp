/*
 * Measures time and heap use of contouring at several level counts, and cross-checks the outcome
 * through counters of polylines, vertices and total length. A level count becomes a base and an
 * interval from the TIN's elevation range, and the same pair drives the generation, the memory
 * estimate, the single counting pass and the files written for the Python peer. The TINs are built
 * on first use and kept for the process, so a run pays only for the variants it asks for. The peer
 * runs as a child process that reads its input from a temporary directory and reports back through
 * a text file.
 */
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

#include "VelkSurfaceContoursManager.h"
#include "VelkSurfaceTin.h"
#include "analysis/VelkSurfaceContoursManagerImp.h"
#include "analysis/VelkSurfaceContoursParams.h"
#include "analysis/VelkSurfaceImpEnumContoursData.h"
#include "bench/support/VelkHeapCounter.h"
#include "bench/support/VelkTinBenchPoints.h"
#include "tin/VelkSurfaceTinImp.h"

// Contour generation on a 1,000,000-point TIN, serial and parallel, both storing into a manager,
// beside matplotlib's triangle contour generator on the same triangles and levels (timed by
// bench/analysis/tricontour_bench.py under Debian's python3; skipped where it is missing).

extern char** environ;

namespace {

constexpr std::uint32_t kTinPoints = 1000000;
constexpr const char* kPython = "/usr/bin/python3";

// The TIN handle with its implementation at hand.
class BenchTin : public VelkSurfaceTin {
public:
    BenchTin() : VelkSurfaceTin(nullptr, nullptr, true) {}
    // Opens the implementation to the benchmarks, which call the counting pass and the raw records
    // directly.
    VelkSurfaceTinImp& tin() const { return *tinImp(); }
};

// The TIN as built from points in random order (vertex records anywhere in memory), or the same TIN
// renumbered into spatial order, as it is stored.
BenchTin& millionPointTin(bool renumbered = false)
{
    static const auto make = [](bool renumber) {
        auto made = std::make_unique<BenchTin>();
        (void)made->addPointArray(uniformSurveyPoints(kTinPoints, 1), VelkSurfacePoint::kAddedPoint, nullptr);
        if (renumber) made->tin().renumberFile();
        return made;
    };
    // Each variant has a static of its own, so the renumbered TIN is built only when a benchmark
    // asks for it, and both stay in memory side by side afterwards.
    if (renumbered) {
        static const std::unique_ptr<BenchTin> tin = make(true);
        return *tin;
    }
    static const std::unique_ptr<BenchTin> tin = make(false);
    return *tin;
}

// Base and interval that make exactly `levels` regular levels over the TIN's range.
struct LevelSpec {
    double base, interval, zMin, zMax;
};
LevelSpec levelSpec(int levels)
{
    double zMin = 0.0, zMax = 0.0;
    millionPointTin().tin().getElevationRange(false, zMin, zMax);
    // 100 levels divide the range by 98, so a range of 49 gives an interval of 0.5. The count must
    // exceed 2, as 2 would divide by zero.
    return {0.0, (zMax - zMin) / (levels - 2), zMin, zMax};
}

VelkSurfaceContoursParams request(const LevelSpec& spec)
{
    // The request names the TIN in random order whichever variant is measured; callers that run a
    // pass set the surface themselves afterwards.
    return VelkSurfaceContoursParams(&millionPointTin().tin(), spec.base, spec.interval, 4, 0, 0, 0, 0, nullptr, {},
                                     nullptr, nullptr, {}, nullptr, nullptr);
}

// The estimate the serial generation checks against the budget, from its own counting pass.
std::uint64_t serialEstimate(BenchTin& tin, const LevelSpec& spec)
{
    auto data = buildEnumContoursData(request(spec), spec.zMin, spec.zMax);
    // The surface and the phase must be set before the pass, and the pass must run before the
    // estimate, which reads the levels it has counted.
    data->surface = &tin.tin();
    data->phase = VelkSurfaceImpEnumContoursData::kCountingPhase;
    tin.tin().collectContourSegments(data.get());
    return estimateContourMemory(data->levels);
}

void reportContours(benchmark::State& state, const VelkSurfaceContoursManager& manager)
{
    // The cast is unchecked, so the manager must really be a VelkSurfaceContoursManagerImp or
    // derive from it.
    const auto& imp = static_cast<const VelkSurfaceContoursManagerImp&>(manager);
    double length = 0.0;
    std::uint64_t vertices = 0;
    for (const VelkSurfaceContour& c : imp.contours()) {
        vertices += static_cast<std::uint64_t>(c.points.length());
        // Starting at 1 pairs each point with the one before it; a polyline of fewer than two
        // points adds no length.
        for (int k = 1; k < c.points.length(); ++k)
            length += std::hypot(c.points[k].x - c.points[k - 1].x, c.points[k].y - c.points[k - 1].y);
    }
    state.counters["polylines"] = static_cast<double>(imp.contours().size());
    state.counters["vertices"] = static_cast<double>(vertices);
    // A polyline of n points has n - 1 segments, so 3 polylines with 10 vertices in all have 7.
    // This needs every polyline to hold at least one point.
    state.counters["segments"] = static_cast<double>(vertices - imp.contours().size());
    state.counters["length_m"] = length;
}

void generate(benchmark::State& state, bool parallel)
{
    const LevelSpec spec = levelSpec(static_cast<int>(state.range(0)));
    BenchTin& tin = millionPointTin(state.range(1) != 0);
    const std::uint32_t tasks =
        parallel ? VelkSurfaceContoursManagerImpParallel::taskCount(static_cast<std::uint32_t>(state.range(0)),
                                                                    VelkSurfaceContoursManagerImpParallel::hardwareThreads())
                 : 1;
    // The parallel estimate adds each task's visited bits, the triangle spans and marks and the
    // sieve of the levels.
    const std::uint64_t triangles = tin.tin().getTriangleIdCount();
    // triangles / 32 * 4 is one bit per triangle in 32-bit words: 2,000,000 triangles take 250,000
    // bytes for each task. The 2 added to the span size is the 16-bit mark of each triangle. All
    // this is worked out before the timed loop.
    const std::uint64_t estimate =
        serialEstimate(tin, spec) +
        (parallel ? tasks * (triangles / 32 * 4) + triangles * (sizeof(VelkTriangleElevationSpan) + 2) +
                        VelkContourLevelSieve::tableBytes(static_cast<std::size_t>(state.range(0)))
                  : 0);
    std::int64_t extraPeak = 0, peak = 0;
    for (auto _ : state) {
        // A new manager for each iteration means that every generation stores into an empty one.
        auto manager = VelkSurfaceContoursManager::create(parallel);
        const VelkHeapCounter heap;
        if (!tin.saveContours(manager.get(), spec.base, spec.interval, 4, VelkSurface::kContourNoOptions, 0, 0, 0,
                              nullptr))
            state.SkipWithError("generation failed");
        // What the generation took beyond the contours it leaves in the manager, and the whole peak
        // (those contours included).
        extraPeak = heap.peak() - heap.current();
        peak = heap.peak();
        // Walking all contours for the counters and freeing them would otherwise be timed. The
        // reset has to come before the clock resumes, or the manager would be destroyed on the
        // clock at the end of the loop body.
        state.PauseTiming();
        reportContours(state, *manager);
        manager.reset();
        state.ResumeTiming();
    }
    // The heap figures were overwritten in each iteration, so the ones reported belong to the
    // last.
    state.counters["tasks"] = tasks;
    state.counters["extra_peak_MB"] = static_cast<double>(extraPeak) / 1e6;
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["estimate_MB"] = static_cast<double>(estimate) / 1e6;
}

void BM_ContoursSerial(benchmark::State& state)
{
    generate(state, false);
}
// Second argument 1: the renumbered TIN.
BENCHMARK(BM_ContoursSerial)->ArgsProduct({{100, 500}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ContoursParallel(benchmark::State& state)
{
    generate(state, true);
}
// Wall-clock time is needed here: the default CPU time covers only the calling thread and would
// leave out the work of the others. The serial benchmark uses it too, so that the two compare.
BENCHMARK(BM_ContoursParallel)->ArgsProduct({{100, 500}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

// One counting pass: with one task (third argument 1) over every triangle and all levels, as the
// serial generation makes it; with T tasks the pass of task 0 over its levels 0, T, 2T, ... and the
// triangles marked for it, as each parallel task makes it.
void BM_ContoursCountingPass(benchmark::State& state)
{
    const LevelSpec spec = levelSpec(static_cast<int>(state.range(0)));
    VelkSurfaceTinImp& tin = millionPointTin(state.range(1) != 0).tin();
    const auto tasks = static_cast<std::uint32_t>(state.range(2));
    const auto full = buildEnumContoursData(request(spec), spec.zMin, spec.zMax);
    VelkSurfaceImpEnumContoursData data;
    data.surface = &tin;
    // Neighbouring levels of one task lie that many intervals apart: with 4 tasks, task 0 holds
    // levels 0, 4, 8 and so on.
    data.interval = tasks * full->interval;
    for (std::size_t k = 0; k < full->levels.size(); k += tasks)
        data.levels.emplace_back().elevation = full->levels[k].elevation;
    VelkTriangleElevationSpans spans;
    double zMin = 0.0, zMax = 0.0;
    tin.getElevationRangeAndSpans(false, zMin, zMax, spans, 1);
    // One 16-bit word per triangle, with one bit for each task that has to visit it.
    std::vector<std::uint16_t> marks(spans.size());
    markContourTasks(VelkContourLevelSieve(full->levels), spans, tasks, 0, spans.size(), marks);
    // With a single task the marks stay unused and the pass goes over every triangle. Bit value 1
    // is that of task 0.
    if (tasks > 1) {
        data.triangleTasks = &marks;
        data.taskBit = 1;
    }
    data.phase = VelkSurfaceImpEnumContoursData::kCountingPhase;
    for (auto _ : state) {
        // The counts are cleared so that each iteration starts from zero like a first pass.
        for (VelkSurfaceContourLevel& level : data.levels) level.segmentCount = 0;
        benchmark::DoNotOptimize(tin.collectContourSegments(&data));
    }
    // The items are all triangle ids even when the marks let the pass skip many, so rates with
    // different task counts share one base.
    state.SetItemsProcessed(state.iterations() * tin.getTriangleIdCount());
}
BENCHMARK(BM_ContoursCountingPass)
    ->ArgsProduct({{100}, {0, 1}, {1, 4}})
    ->ArgsProduct({{500}, {0, 1}, {1, 10}})
    ->Unit(benchmark::kMillisecond);

// Writes the TIN's visible triangles, their points and the levels for the peer script, once.
std::filesystem::path peerInput(int levels)
{
    // Remembers the directory for each level count, so repeated calls of the benchmark do not
    // write the files again. The process id in the name keeps two runs at the same time apart.
    static std::map<int, std::filesystem::path> written;
    if (const auto found = written.find(levels); found != written.end()) return found->second;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("velk_contours_bench_" + std::to_string(getpid()) + "_" +
                                                  std::to_string(levels));
    std::filesystem::create_directories(dir);
    VelkSurfaceTinImp& tin = millionPointTin().tin();
    std::vector<double> points;
    std::vector<std::int32_t> triangles;
    // Maps a point of the TIN to its place in the written list, -1 while not written. Only points
    // of visible triangles are written, so the list has no unused entries.
    std::vector<std::int32_t> index(tin.records().pointCount(), -1);
    for (std::uint32_t t = 0; t < tin.records().triangleCount(); ++t) {
        if (!tin.isInNetwork(t) || tin.getDeletedFlag(t)) continue;
        for (const std::uint32_t v : tin.triangleRecord(t)->m_points) {
            if (index[v] < 0) {
                // The next free place is the number of points written so far: with 6 doubles
                // stored, the new point becomes 6 / 3 = 2.
                index[v] = static_cast<std::int32_t>(points.size() / 3);
                const KoGePoint3d p = tin.getPoint3d(v);
                points.insert(points.end(), {p.x, p.y, p.z});
            }
            triangles.push_back(index[v]);
        }
    }
    const LevelSpec spec = levelSpec(levels);
    // Taking the levels from the generator's own setup gives the peer exactly the same elevations.
    const auto data = buildEnumContoursData(request(spec), spec.zMin, spec.zMax);
    std::vector<double> elevations;
    for (const VelkSurfaceContourLevel& level : data->levels) elevations.push_back(level.elevation);
    const auto dump = [&](const char* name, const void* bytes, std::size_t size) {
        // The files are bare arrays in the machine's byte order without a header, so the reader
        // must know the element type and take the count from the size.
        std::ofstream(dir / name, std::ios::binary).write(static_cast<const char*>(bytes), static_cast<long>(size));
    };
    dump("points.f64", points.data(), points.size() * sizeof(double));
    dump("triangles.i32", triangles.data(), triangles.size() * sizeof(std::int32_t));
    dump("levels.f64", elevations.data(), elevations.size() * sizeof(double));
    // The handler is registered after the map was constructed, so it runs before the map is
    // destroyed. It is registered once per level count; a later run finds the directories gone,
    // which remove_all accepts.
    std::atexit([] {
        for (const auto& [count, path] : written) std::filesystem::remove_all(path);
    });
    return written[levels] = dir;
}

void BM_ContoursMatplotlib(benchmark::State& state)
{
    if (access(kPython, X_OK) != 0) {
        state.SkipWithError("no /usr/bin/python3");
        return;
    }
    const std::filesystem::path dir = peerInput(static_cast<int>(state.range(0)));
    // The script is found next to this source file, so the source tree must still be in place when
    // the benchmark runs.
    const std::string script = (std::filesystem::path(__FILE__).parent_path() / "tricontour_bench.py").string();
    const std::string input = dir.string(), output = (dir / "result.txt").string();
    for (auto _ : state) {
        // posix_spawn takes pointers to non-const char, hence the casts, and a closing null
        // pointer. The strings behind them are declared outside the loop and outlive the child.
        std::vector<char*> argv = {const_cast<char*>(kPython), const_cast<char*>(script.c_str()),
                                   const_cast<char*>(input.c_str()), const_cast<char*>(output.c_str()), nullptr};
        pid_t pid = 0;
        int status = 0;
        // The order of the tests matters: there is a child to wait for only after a successful
        // spawn, and the exit code means something only if the child exited normally.
        if (posix_spawn(&pid, kPython, nullptr, nullptr, argv.data(), environ) != 0 || waitpid(pid, &status, 0) != pid ||
            !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the matplotlib script failed or matplotlib is missing");
            return;
        }
        double seconds = 0.0, length = 0.0;
        long polylines = 0, vertices = 0;
        std::ifstream(output) >> seconds >> polylines >> vertices >> length;
        // The time that counts is the one the script reports, not how long the child process took
        // as seen from here.
        state.SetIterationTime(seconds);
        state.counters["polylines"] = static_cast<double>(polylines);
        state.counters["vertices"] = static_cast<double>(vertices);
        state.counters["length_m"] = length;
    }
}
// Manual time makes the library use the reported seconds, and the fixed single iteration starts
// the interpreter only once for each level count.
BENCHMARK(BM_ContoursMatplotlib)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace
