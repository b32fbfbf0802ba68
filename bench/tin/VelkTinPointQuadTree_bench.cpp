/*
 * Measures the point quadtree apart from triangulation, for uniform and jittered-lattice points.
 * Both benchmarks hand their points to one routine, in which the TIN supplies the coordinates and
 * the tree is given point indices. The uniform run grows by fours from 16,384 to 1,048,576 points,
 * so its item rates show how the cost per point changes with size.
 */
#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench/support/VelkTinBenchPoints.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkTinPointQuadTree.h"

namespace {

// Stores the points in a TIN before the timed loop, then builds and drops a tree over them per
// iteration, as a batch load does before it triangulates: insertion, splits and teardown.
void insertIntoTree(benchmark::State& state, const KoArray<KoGePoint3d>& points)
{
    VelkSurfaceTinImp tin(true);
    const auto n = static_cast<std::uint32_t>(points.length());
    // One call adds n points; the k-th input point is then addressed as first + k.
    const std::uint32_t first = tin.addPoint(VelkSurfacePoint::kAddedPoint, n);
    // The extent starts at the first point, so the array must not be empty. The loop widens it to
    // the bounds the root is created with.
    double x0 = points[0].x, y0 = points[0].y, x1 = x0, y1 = y0;
    for (std::uint32_t k = 0; k < n; ++k) {
        tin.setCoordinates(first + k, points[k].x, points[k].y, points[k].z);
        x0 = std::min(x0, points[k].x);
        y0 = std::min(y0, points[k].y);
        x1 = std::max(x1, points[k].x);
        y1 = std::max(y1, points[k].y);
    }
    for (auto _ : state) {
        // Null again in each iteration, and passed to destroy with the root, so no tree carries
        // over to the next.
        VelkBlockPool* pool = nullptr;
        VelkTinPointQuadTree* root = VelkTinPointQuadTree::create(&tin, x0, y0, x1, y1, &pool, true);
        if (!root) {
            state.SkipWithError("no memory for the tree");
            break;
        }
        for (std::uint32_t k = 0; k < n; ++k) VelkTinPointQuadTree::insertPoint(root, first + k, false);
        benchmark::DoNotOptimize(root->representative());
        VelkTinPointQuadTree::destroy(root, pool);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_PointQuadTreeInsert_Uniform(benchmark::State& state)
{
    insertIntoTree(state, uniformSurveyPoints(static_cast<std::uint32_t>(state.range(0)), 1));
}
BENCHMARK(BM_PointQuadTreeInsert_Uniform)->RangeMultiplier(4)->Range(1 << 14, 1 << 20)->Unit(benchmark::kMillisecond);

void BM_PointQuadTreeInsert_JitteredLattice(benchmark::State& state)
{
    insertIntoTree(state, jitteredLatticePoints(static_cast<std::uint32_t>(state.range(0)), 2));
}
BENCHMARK(BM_PointQuadTreeInsert_JitteredLattice)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

} // namespace
