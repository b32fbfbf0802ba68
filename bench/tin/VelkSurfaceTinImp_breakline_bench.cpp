// Breaklines into the 1,000,000-point uniform TIN: contour-like lines that never cross (array and
// reader forms) and long lines that cross everywhere (crossings given points). Only the insertion
// is timed; each iteration starts from a copy of the same TIN, its record arrays grown untimed.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "VelkSurfaceReaders.h"
#include "bench/support/VelkTinBenchBreaklines.h"
#include "bench/support/VelkTinBenchCopies.h"
#include "bench/support/VelkTinBenchPoints.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkTinPredicates.h"

namespace {

constexpr std::uint32_t kPoints = 1000000;
constexpr std::uint32_t kContourLines = 10000;
constexpr std::uint32_t kContourVertices = 50;
constexpr std::uint32_t kCrossingLines = 1000;
constexpr std::uint32_t kCrossingVertices = 5;

const VelkSurfaceTinImp& uniformTin()
{
    // The source network is built once and handed out as const; the timed insertions change only
    // copies of it.
    static const std::unique_ptr<VelkSurfaceTinImp> tin = [] {
        auto t = std::make_unique<VelkSurfaceTinImp>(true);
        (void)t->addPointArray(uniformSurveyPoints(kPoints, 1), VelkSurfacePoint::kAddedPoint, nullptr, nullptr);
        return t;
    }();
    return *tin;
}

// Feeds a vector of polylines to the library's reader interface, one line per call. It keeps a
// reference to the vector, so the lines must outlive the reader.
class BenchBreaklines : public VelkBreaklinesReader {
public:
    explicit BenchBreaklines(const std::vector<VelkBenchPolyline>& lines) : m_lines(lines) {}
    bool nextBreakline(KoArray<KoGePoint3d>& points) override
    {
        // At the end the caller's array is left as it was and the position does not move, so
        // further calls keep returning false until startOver.
        if (m_next >= m_lines.size()) return false;
        // The caller's array may still hold the previous line, so it is emptied before the new
        // vertices are appended.
        points.setLength(0);
        for (const KoGePoint3d& p : m_lines[m_next]) points.append(p);
        ++m_next;
        return true;
    }
    void startOver() override { m_next = 0; }
    std::int32_t numBreaklines() override { return static_cast<std::int32_t>(m_lines.size()); }

private:
    const std::vector<VelkBenchPolyline>& m_lines;
    std::size_t m_next = 0;
};

// Unlocked edges between two triangles of the network whose far vertex lies strictly inside the
// circle of the other side (the library's exact test), each edge counted once.
std::uint64_t nonDelaunayUnlockedEdges(VelkSurfaceTinImp& tin)
{
    std::uint64_t count = 0;
    for (std::uint32_t tri = 0; tri < tin.records().triangleCount(); ++tri) {
        if (!tin.isInNetwork(tri)) continue;
        const VelkSurfaceTinTriangle t = *tin.triangleRecord(tri);
        for (std::uint32_t e = 0; e < 3; ++e) {
            const std::uint32_t nb = t.m_neighbors[e];
            // An edge with no neighbour has no second triangle to test. A shared edge is met from
            // both sides and is tested from the lower index: between triangles 4 and 9 it counts
            // at 4 and is skipped at 9. Locked edges are left out because a constraint may rightly
            // break the Delaunay condition.
            if (nb == kNoIndex || nb < tri || tin.getEdgeLockedFlag(tri, e)) continue;
            const double* p[3];
            // Only the address of x is passed on, so y has to follow x directly in the point
            // record.
            for (int k = 0; k < 3; ++k) p[k] = &tin.pointRecord(t.m_points[k])->m_x;
            const double* d = &tin.pointRecord(tin.findOppositePointFromNeighbor(nb, tri))->m_x;
            // A positive value means strictly inside the circle when the corners run
            // counterclockwise. Four points on one circle give zero and are not counted, as either
            // diagonal is then valid.
            if (VelkTinPredicates::incircle(p[0], p[1], p[2], d) > 0.0) ++count;
        }
    }
    return count;
}

std::uint64_t segmentsOf(const std::vector<VelkBenchPolyline>& lines)
{
    // A line of 50 vertices has 49 segments. The subtraction is unsigned, so each line needs at
    // least one vertex.
    std::uint64_t n = 0;
    for (const VelkBenchPolyline& line : lines) n += line.size() - 1;
    return n;
}

// Times insert on a fresh copy of the uniform TIN per iteration; the counters come from the first.
template <class Insert>
void timeInsertion(benchmark::State& state, const std::vector<VelkBenchPolyline>& lines, std::uint32_t options,
                   Insert insert)
{
    std::uint64_t vertices = 0;
    for (const VelkBenchPolyline& line : lines) vertices += line.size();
    bool counted = false;
    for (auto _ : state) {
        state.PauseTiming();
        auto tin = editableCopy(uniformTin());
        // Set before the clock starts and before any line goes in, since the options govern how
        // the insertion treats crossings.
        tin->setGeneralOptions(options);
        const std::uint32_t before = tin->records().pointCount();
        state.ResumeTiming();
        // A failure marks the run as failed, but the rest of this pass still executes, including
        // the counters.
        if (insert(*tin) != VelkSurfaceStatus::kOk) state.SkipWithError("inserting the breaklines failed");
        state.PauseTiming();
        // Every pass repeats the same insertion on an equal copy, so one set of counters is
        // enough, and the scan over all triangles is not repeated.
        if (!counted) {
            counted = true;
            // Points added beyond the vertices supplied are taken as crossings: 5,000 vertices and
            // 5,240 new points give 240. The subtraction is done in double, so vertices that add
            // no point of their own can make the result negative without wrapping.
            const double crossings = static_cast<double>(tin->records().pointCount() - before) - vertices;
            state.counters["crossings"] = crossings;
            // The inverted rate is elapsed time divided by iterations times crossings. Three
            // passes of 0.2 s with 1,000 crossings each give 0.6 / 3,000, or 0.2 ms per crossing.
            state.counters["time_per_crossing"] = benchmark::Counter(
                crossings, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
            state.counters["non_delaunay_unlocked"] = static_cast<double>(nonDelaunayUnlockedEdges(*tin));
        }
        tin.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(segmentsOf(lines)));
}

void BM_TinBreaklines_ContoursAsArrays(benchmark::State& state)
{
    const auto lines = contourLikeBreaklines(kPoints, kContourLines, kContourVertices);
    // Converted ahead of the timed loop, so that the figure holds the insertion calls and not the
    // filling of arrays.
    std::vector<KoArray<KoGePoint3d>> arrays(lines.size());
    for (std::size_t k = 0; k < lines.size(); ++k)
        for (const KoGePoint3d& p : lines[k]) arrays[k].append(p);
    timeInsertion(state, lines, VelkSurfaceTin::kDefaultGeneralOptions, [&](VelkSurfaceTinImp& tin) {
        // Stops at the first line that fails and hands its status to timeInsertion, which reports
        // it.
        for (const KoArray<KoGePoint3d>& line : arrays)
            if (const auto st = tin.addBreakline(line, false, true); st != VelkSurfaceStatus::kOk) return st;
        return VelkSurfaceStatus::kOk;
    });
}
BENCHMARK(BM_TinBreaklines_ContoursAsArrays)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TinBreaklines_ContoursFromReader(benchmark::State& state)
{
    const auto lines = contourLikeBreaklines(kPoints, kContourLines, kContourVertices);
    timeInsertion(state, lines, VelkSurfaceTin::kDefaultGeneralOptions, [&](VelkSurfaceTinImp& tin) {
        // A reader is used up by one pass, so each iteration makes a new one that starts at the
        // first line.
        BenchBreaklines reader(lines);
        return tin.addBreakline(&reader, false, true);
    });
}
BENCHMARK(BM_TinBreaklines_ContoursFromReader)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TinBreaklines_LongCrossingLines(benchmark::State& state)
{
    const auto lines = longCrossingBreaklines(kPoints, kCrossingLines, kCrossingVertices, 5);
    std::vector<KoArray<KoGePoint3d>> arrays(lines.size());
    for (std::size_t k = 0; k < lines.size(); ++k)
        for (const KoGePoint3d& p : lines[k]) arrays[k].append(p);
    timeInsertion(state, lines,
                  VelkSurfaceTin::kDefaultGeneralOptions | VelkSurfaceTin::kCrossingBreaklinesUseExistingElevation,
                  [&](VelkSurfaceTinImp& tin) {
                      // Lines go in one by one, so a later line meets the earlier ones as
                      // constraints already in the network.
                      for (const KoArray<KoGePoint3d>& line : arrays)
                          if (const auto st = tin.addBreakline(line, false, true); st != VelkSurfaceStatus::kOk)
                              return st;
                      return VelkSurfaceStatus::kOk;
                  });
}
BENCHMARK(BM_TinBreaklines_LongCrossingLines)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
