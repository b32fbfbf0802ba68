// Reference figures: the same breaklines inserted as constraints into an outside library's
// constrained Delaunay triangulation of the same points, built only where that library is
// installed. Each line's vertices go in located from the one before, then the segment between them
// as a constraint; only the insertion is timed, each iteration on a copy of the same triangulation.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include "bench/support/VelkTinBenchBreaklines.h"
#include "bench/support/VelkTinBenchPoints.h"

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
// Exact predicates let constraints cross: crossings become vertices.
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<Kernel, CGAL::Default, CGAL::Exact_predicates_tag>;
using Point = Kernel::Point_2;

constexpr std::uint32_t kPoints = 1000000;

const Cdt& uniformCdt()
{
    static const std::unique_ptr<Cdt> cdt = [] {
        const KoArray<KoGePoint3d> input = uniformSurveyPoints(kPoints, 1);
        std::vector<Point> points;
        points.reserve(input.length());
        for (const KoGePoint3d& p : input) points.emplace_back(p.x, p.y);
        auto c = std::make_unique<Cdt>();
        c->insert(points.begin(), points.end());
        return c;
    }();
    return *cdt;
}

void insertConstraints(benchmark::State& state, const std::vector<VelkBenchPolyline>& lines)
{
    std::vector<std::vector<Point>> polylines(lines.size());
    std::uint64_t segments = 0, vertices = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        for (const KoGePoint3d& p : lines[k]) polylines[k].emplace_back(p.x, p.y);
        segments += lines[k].size() - 1;
        vertices += lines[k].size();
    }
    bool counted = false;
    for (auto _ : state) {
        state.PauseTiming();
        auto cdt = std::make_unique<Cdt>(uniformCdt());
        const std::size_t before = cdt->number_of_vertices();
        state.ResumeTiming();
        for (const std::vector<Point>& line : polylines) {
            Cdt::Vertex_handle previous = cdt->insert(line.front());
            for (std::size_t k = 1; k < line.size(); ++k) {
                const Cdt::Vertex_handle next = cdt->insert(line[k], previous->face());
                cdt->insert_constraint(previous, next);
                previous = next;
            }
        }
        state.PauseTiming();
        if (!counted) {
            counted = true;
            const double crossings = static_cast<double>(cdt->number_of_vertices() - before) - vertices;
            state.counters["crossings"] = crossings;
            state.counters["time_per_crossing"] = benchmark::Counter(
                crossings, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
        }
        cdt.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(segments));
}

void BM_CgalBreaklines_Contours(benchmark::State& state)
{
    insertConstraints(state, contourLikeBreaklines(kPoints, 10000, 50));
}
BENCHMARK(BM_CgalBreaklines_Contours)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CgalBreaklines_LongCrossingLines(benchmark::State& state)
{
    insertConstraints(state, longCrossingBreaklines(kPoints, 1000, 5, 5));
}
BENCHMARK(BM_CgalBreaklines_LongCrossingLines)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
