// Reference figure for the TIN from a grid: the same valid nodes triangulated by an outside Delaunay
// library's range insert, built only where that library is installed.
#include <benchmark/benchmark.h>

#include <vector>

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include "bench/support/VelkTinBenchGridReader.h"

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Delaunay = CGAL::Delaunay_triangulation_2<Kernel>;

void BM_ReferenceDelaunayGridNodes(benchmark::State& state)
{
    const auto side = static_cast<std::uint32_t>(state.range(0));
    VelkTinBenchGridReader reader(side);
    std::vector<Kernel::Point_2> points;
    points.reserve(std::size_t{side} * side);
    for (std::uint32_t r = 0; r < side; ++r) {
        const KoArray<KoGePoint3d>& row = *reader.nextRow(nullptr);
        for (const KoGePoint3d& p : row)
            if (reader.isValidPoint(p)) points.emplace_back(p.x, p.y);
    }
    for (auto _ : state) {
        Delaunay dt;
        dt.insert(points.begin(), points.end());
        benchmark::DoNotOptimize(dt.number_of_faces());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t{side} * side);
}
BENCHMARK(BM_ReferenceDelaunayGridNodes)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
