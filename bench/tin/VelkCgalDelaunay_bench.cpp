// Reference figure: the same uniform points triangulated by an outside Delaunay library's range
// insert, built only where that library is installed.
#include <benchmark/benchmark.h>

#include <vector>

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include "bench/support/VelkTinBenchPoints.h"

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Delaunay = CGAL::Delaunay_triangulation_2<Kernel>;

void BM_ReferenceDelaunayUniform(benchmark::State& state)
{
    const KoArray<KoGePoint3d> input = uniformSurveyPoints(static_cast<std::uint32_t>(state.range(0)), 1);
    std::vector<Kernel::Point_2> points;
    points.reserve(input.length());
    for (const KoGePoint3d& p : input) points.emplace_back(p.x, p.y);
    for (auto _ : state) {
        Delaunay dt;
        dt.insert(points.begin(), points.end());
        benchmark::DoNotOptimize(dt.number_of_faces());
    }
    state.SetItemsProcessed(state.iterations() * points.size());
}
BENCHMARK(BM_ReferenceDelaunayUniform)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace
