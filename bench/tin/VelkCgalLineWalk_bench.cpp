// Reference figures: the same segments walked by an outside Delaunay library's line walk over the
// same points, built only where that library is installed. Each walk locates its start (from the
// face the last walk ended in) and its end, then steps face by face from one to the other.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include "bench/support/VelkTinBenchPoints.h"
#include "bench/support/VelkTinBenchSegments.h"

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Delaunay = CGAL::Delaunay_triangulation_2<Kernel>;
using Point = Kernel::Point_2;

constexpr std::uint32_t kAcrossSegments = 64;
constexpr std::uint32_t kChainedSegments = 100000;
constexpr double kChainedLength = 3.0;

Delaunay& referenceTin(std::uint32_t points)
{
    static std::map<std::uint32_t, std::unique_ptr<Delaunay>> tins;
    auto& dt = tins[points];
    if (!dt) {
        const KoArray<KoGePoint3d> input = uniformSurveyPoints(points, 1);
        std::vector<Point> pts;
        pts.reserve(input.length());
        for (const KoGePoint3d& p : input) pts.emplace_back(p.x, p.y);
        dt = std::make_unique<Delaunay>();
        dt->insert(pts.begin(), pts.end());
    }
    return *dt;
}

// Items are the faces visited, start and end faces included.
void walkSegments(benchmark::State& state, const std::vector<VelkBenchSegment>& segments)
{
    Delaunay& dt = referenceTin(static_cast<std::uint32_t>(state.range(0)));
    std::uint64_t faces = 0;
    Delaunay::Face_handle last;
    for (auto _ : state) {
        for (const auto& [a, b] : segments) {
            const Point p(a.x, a.y), q(b.x, b.y);
            const Delaunay::Face_handle start = dt.locate(p, last);
            const Delaunay::Face_handle end = dt.locate(q, start);
            Delaunay::Line_face_circulator face = dt.line_walk(p, q, start), done = face;
            ++faces;
            while (face != end) {
                ++face;
                ++faces;
                if (face == done) break;
            }
            last = end;
        }
        benchmark::DoNotOptimize(faces);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(faces));
    state.counters["faces/segment"] = static_cast<double>(faces) / (state.iterations() * segments.size());
}

void BM_CgalLineWalk_AcrossTheTin(benchmark::State& state)
{
    walkSegments(state, acrossTheSquareSegments(static_cast<std::uint32_t>(state.range(0)), kAcrossSegments, 7));
}
BENCHMARK(BM_CgalLineWalk_AcrossTheTin)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_CgalLineWalk_ChainedShort(benchmark::State& state)
{
    walkSegments(state,
                 chainedShortSegments(static_cast<std::uint32_t>(state.range(0)), kChainedSegments, kChainedLength, 9));
}
BENCHMARK(BM_CgalLineWalk_ChainedShort)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace
