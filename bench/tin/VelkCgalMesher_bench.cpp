// Reference figures: an outside library's Delaunay mesher on the same points and breaklines as
// bench/tin/VelkSurfaceTinImp_refine_bench.cpp, built only where that library is installed. The
// breaklines and the hull edges are constraints, the whole hull is meshed, and the shape bound is the squared sine
// of the minimum angle (28.6 degrees, the default bound of refinement, and 20 degrees); no size
// bound. Only the meshing is timed, each iteration on a copy of the same triangulation.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Delaunay_mesh_face_base_2.h>
#include <CGAL/Delaunay_mesh_size_criteria_2.h>
#include <CGAL/Delaunay_mesher_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include "bench/support/VelkTinBenchBreaklines.h"
#include "bench/support/VelkTinBenchPoints.h"

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Vb = CGAL::Triangulation_vertex_base_2<Kernel>;
using Fb = CGAL::Delaunay_mesh_face_base_2<Kernel>;
using Tds = CGAL::Triangulation_data_structure_2<Vb, Fb>;
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<Kernel, Tds>;
using Criteria = CGAL::Delaunay_mesh_size_criteria_2<Cdt>;
using Point = Kernel::Point_2;

constexpr std::uint32_t kBreaklines = 300;
constexpr std::uint32_t kBreaklineVertices = 20;

const Cdt& cdtWithConstraints(std::uint32_t count)
{
    static std::map<std::uint32_t, std::unique_ptr<Cdt>> built;
    std::unique_ptr<Cdt>& cdt = built[count];
    if (!cdt) {
        cdt = std::make_unique<Cdt>();
        const KoArray<KoGePoint3d> input = uniformSurveyPoints(count, 1);
        std::vector<Point> points;
        for (const KoGePoint3d& p : input) points.emplace_back(p.x, p.y);
        cdt->insert(points.begin(), points.end());
        for (const VelkBenchPolyline& line : contourLikeBreaklines(count, kBreaklines, kBreaklineVertices))
            for (std::size_t k = 1; k < line.size(); ++k)
                cdt->insert_constraint(Point(line[k - 1].x, line[k - 1].y), Point(line[k].x, line[k].y));
        // The hull bounds the domain, as refinement keeps the border beside hidden ground.
        std::vector<std::pair<Cdt::Vertex_handle, Cdt::Vertex_handle>> hull;
        for (auto face = cdt->incident_faces(cdt->infinite_vertex()), end = face;;) {
            const int k = face->index(cdt->infinite_vertex());
            hull.emplace_back(face->vertex(cdt->ccw(k)), face->vertex(cdt->cw(k)));
            if (++face == end) break;
        }
        for (const auto& [a, b] : hull) cdt->insert_constraint(a, b);
    }
    return *cdt;
}

void meshCopies(benchmark::State& state, double minAngleDegrees)
{
    const Cdt& source = cdtWithConstraints(static_cast<std::uint32_t>(state.range(0)));
    const double s = std::sin(minAngleDegrees * 0.017453292519943295);
    double inserted = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto cdt = std::make_unique<Cdt>(source);
        const double before = static_cast<double>(cdt->number_of_vertices());
        state.ResumeTiming();
        CGAL::refine_Delaunay_mesh_2(*cdt, Criteria(s * s, 0.0));
        state.PauseTiming();
        inserted = static_cast<double>(cdt->number_of_vertices()) - before;
        cdt.reset();
        state.ResumeTiming();
    }
    state.counters["inserted"] = inserted;
    state.counters["time_per_point"] =
        benchmark::Counter(inserted, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_CgalMesher_MinAngle28_6(benchmark::State& state) { meshCopies(state, 28.6); }
BENCHMARK(BM_CgalMesher_MinAngle28_6)->Unit(benchmark::kMillisecond)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(1);

void BM_CgalMesher_MinAngle20(benchmark::State& state) { meshCopies(state, 20.0); }
BENCHMARK(BM_CgalMesher_MinAngle20)->Unit(benchmark::kMillisecond)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(1);

} // namespace
