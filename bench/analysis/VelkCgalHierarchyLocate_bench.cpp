// Reference figures for scattered queries: an outside library's Delaunay hierarchy locating the
// positions of the elevation benchmarks on the same points, built only where it is installed.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_hierarchy_2.h>

#include "bench/support/VelkTinBenchPoints.h"

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using VertexBase = CGAL::Triangulation_hierarchy_vertex_base_2<CGAL::Triangulation_vertex_base_2<Kernel>>;
using DataStructure = CGAL::Triangulation_data_structure_2<VertexBase, CGAL::Triangulation_face_base_2<Kernel>>;
using Hierarchy = CGAL::Triangulation_hierarchy_2<CGAL::Delaunay_triangulation_2<Kernel, DataStructure>>;
using Delaunay = CGAL::Delaunay_triangulation_2<Kernel>;

constexpr std::uint32_t kPoints = 1000000;
constexpr std::uint32_t kQueries = 1000000;

// Builds either kind of triangulation from x and y alone, since locating needs no elevation.
// Inserting the whole range in one call lets the library sort the points spatially first, which is
// much faster than adding them singly in random order.
template <class Triangulation>
std::unique_ptr<Triangulation> triangulate(const KoArray<KoGePoint3d>& input)
{
    std::vector<Kernel::Point_2> points;
    points.reserve(input.length());
    for (const KoGePoint3d& p : input) points.emplace_back(p.x, p.y);
    auto made = std::make_unique<Triangulation>();
    made->insert(points.begin(), points.end());
    return made;
}

// Drawn at first use and kept, so the benchmarks on these points share one copy and drawing them
// stays out of the timed loops.
const KoArray<KoGePoint3d>& uniformPoints()
{
    static const KoArray<KoGePoint3d> points = uniformSurveyPoints(kPoints, 1);
    return points;
}

const KoArray<KoGePoint3d>& clusteredPoints()
{
    static const KoArray<KoGePoint3d> points = clusteredSurveyPoints(kPoints, 7, 1);
    return points;
}

// Times one locate per position in each iteration. A position outside the convex hull comes back
// as an infinite face and is left out of the sum.
template <class Triangulation>
void locateAll(benchmark::State& state, const Triangulation& t, const std::vector<KoGePoint3d>& positions)
{
    for (auto _ : state) {
        std::size_t finite = 0;
        for (const KoGePoint3d& p : positions) finite += !t.is_infinite(t.locate(Kernel::Point_2(p.x, p.y)));
        // Without a use of the sum the optimiser could drop the locate calls.
        benchmark::DoNotOptimize(finite);
    }
    state.SetItemsProcessed(state.iterations() * positions.size());
}

void BM_ReferenceHierarchyLocateRandomOrder(benchmark::State& state)
{
    // The benchmark library may call this function several times while it settles on an iteration
    // count; the static keeps the million-point build from being repeated.
    static const std::unique_ptr<Hierarchy> hierarchy = triangulate<Hierarchy>(uniformPoints());
    locateAll(state, *hierarchy,
              shuffledGridPositionsOver(uniformPoints(), static_cast<std::uint32_t>(state.range(0)), 3));
}
BENCHMARK(BM_ReferenceHierarchyLocateRandomOrder)->Arg(10000)->Arg(kQueries)->Unit(benchmark::kMillisecond);

void BM_ReferenceHierarchyLocateRandomOrderClustered(benchmark::State& state)
{
    static const std::unique_ptr<Hierarchy> hierarchy = triangulate<Hierarchy>(clusteredPoints());
    // The queries come from the generator that made the triangulated points, with 2 instead of 1
    // as its last argument.
    const KoArray<KoGePoint3d> drawn = clusteredSurveyPoints(kQueries, 7, 2);
    locateAll(state, *hierarchy, std::vector<KoGePoint3d>(drawn.begin(), drawn.end()));
}
BENCHMARK(BM_ReferenceHierarchyLocateRandomOrderClustered)->Unit(benchmark::kMillisecond);

// The plain triangulation walks from its last answer, as a TIN without a start index does.
void BM_ReferencePlainLocateRandomOrder(benchmark::State& state)
{
    static const std::unique_ptr<Delaunay> plain = triangulate<Delaunay>(uniformPoints());
    // The count of 10,000 matches the smaller argument of the hierarchy benchmark on the same
    // points, so the two figures can be compared directly.
    locateAll(state, *plain, shuffledGridPositionsOver(uniformPoints(), 10000, 3));
}
BENCHMARK(BM_ReferencePlainLocateRandomOrder)->Unit(benchmark::kMillisecond);

} // namespace
