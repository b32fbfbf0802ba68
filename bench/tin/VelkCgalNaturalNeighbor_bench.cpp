// Reference figures beside the TIN's natural-neighbour elevation and point deletion: an outside
// Delaunay library on the same points and positions, built only where that library is installed.
#include <benchmark/benchmark.h>

#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>
#include <CGAL/natural_neighbor_coordinates_2.h>

#include "bench/support/VelkTinBenchPoints.h"

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
// Carried by each vertex because the triangulation itself is planar. The elevation feeds the
// interpolation, and the input index lets the deletion find its points whatever order the vertices
// are stored in.
struct PointInfo {
    double z;
    std::uint32_t index;
};
using VertexBase = CGAL::Triangulation_vertex_base_with_info_2<PointInfo, Kernel>;
using Delaunay = CGAL::Delaunay_triangulation_2<Kernel, CGAL::Triangulation_data_structure_2<VertexBase>>;
using Point = Kernel::Point_2;

constexpr std::uint32_t kPoints = 1000000;
constexpr std::uint32_t kQueries = 100000;

const Delaunay& millionPointTriangulation()
{
    // Built on the first call and shared by both benchmarks, so code that changes the network has
    // to work on a copy.
    static const std::unique_ptr<Delaunay> dt = [] {
        const KoArray<KoGePoint3d> input = uniformSurveyPoints(kPoints, 1);
        std::vector<std::pair<Point, PointInfo>> points;
        points.reserve(input.length());
        for (std::uint32_t k = 0; k < kPoints; ++k)
            points.push_back({Point(input[k].x, input[k].y), PointInfo{input[k].z, k}});
        auto made = std::make_unique<Delaunay>();
        made->insert(points.begin(), points.end());
        return made;
    }();
    return *dt;
}

// Sibson's interpolation: the coordinates from the face found last (range 1: shuffled positions).
void BM_ReferenceNaturalNeighborElevation(benchmark::State& state)
{
    const Delaunay& dt = millionPointTriangulation();
    const KoArray<KoGePoint3d> points = uniformSurveyPoints(kPoints, 1);
    // 316 x 316 positions row by row, or 100,000 of the 1000 x 1000 grid in a shuffled order.
    const std::vector<KoGePoint3d> positions =
        state.range(0) != 0 ? shuffledGridPositionsOver(points, kQueries, 7) : gridPositionsOver(points, 316);
    using Coordinate = std::pair<Delaunay::Vertex_handle, Kernel::FT>;
    std::vector<Coordinate> coordinates;
    for (auto _ : state) {
        double sum = 0.0;
        // The empty handle gives the first search no starting face. After that each search starts
        // from the face of the previous query, which is a short walk for positions in row order
        // and a longer one for shuffled positions.
        Delaunay::Face_handle hint;
        for (const KoGePoint3d& p : positions) {
            const Point q(p.x, p.y);
            hint = dt.locate(q, hint);
            // The coordinates are appended through a back inserter, so weights left from the
            // previous query would otherwise enter this sum. Clearing keeps the capacity.
            coordinates.clear();
            const auto result = CGAL::natural_neighbor_coordinates_2(dt, q, std::back_inserter(coordinates),
                                                                     CGAL::Identity<Coordinate>(), hint);
            // The third member is false when the position lies outside the convex hull. It adds
            // nothing to the sum but still counts as an item below.
            if (!result.third) continue;
            double z = 0.0;
            for (const Coordinate& c : coordinates) z += c.second * c.first->info().z;
            // The weights are not normalised; the second member is their total. Weights 2 and 6 on
            // elevations 10 and 20 give 140 / 8 = 17.5.
            sum += z / result.second;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * positions.size());
}
BENCHMARK(BM_ReferenceNaturalNeighborElevation)->ArgName("shuffled")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Removing every tenth input point, in input order.
void BM_ReferenceDeleteTenthOfPoints(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Delaunay dt(millionPointTriangulation());
        // One slot per tenth input point: index 230 goes to slot 23. The timed loop then removes
        // in input order, not in the order the vertices are stored.
        std::vector<Delaunay::Vertex_handle> doomed(kPoints / 10);
        for (auto v = dt.finite_vertices_begin(); v != dt.finite_vertices_end(); ++v)
            if (v->info().index % 10 == 0) doomed[v->info().index / 10] = v;
        state.ResumeTiming();
        for (const Delaunay::Vertex_handle v : doomed) dt.remove(v);
        state.PauseTiming();
        // Emptied while the clock is stopped, so the destructor at the end of the pass has little
        // left to free in timed code.
        dt.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * (kPoints / 10));
}
BENCHMARK(BM_ReferenceDeleteTenthOfPoints)->Unit(benchmark::kMillisecond);

} // namespace
