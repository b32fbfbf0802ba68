/*
 * Times cutting 100,000 random segments by a star-shaped polygon, with one routine shared by a
 * short and a long segment length. The star, the segments and the clipper are made before the
 * timed loop, from a fixed seed, so that each run with the same vertex count cuts the same input.
 */
#include "platform/math/VelkClip.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "bench/platform/math/VelkBenchPolygons.h"

namespace {

constexpr int kSegments = 100000;

bool countPiece(const KoGePoint3d&, const KoGePoint3d&, void* data)
{
    ++*static_cast<std::int64_t*>(data);
    return true;
}

void clipSegments(benchmark::State& state, double length)
{
    std::mt19937 rng(1234);
    const auto polygon = velkbench::makeStar(static_cast<int>(state.range(0)), rng);
    std::uniform_real_distribution<double> coord(-1100.0, 1100.0);
    std::uniform_real_distribution<double> turn(0.0, 2.0 * std::numbers::pi);
    std::vector<std::pair<KoGePoint3d, KoGePoint3d>> segments;
    for (int k = 0; k < kSegments; ++k) {
        const KoGePoint3d a(2e6 + coord(rng), 5e6 + coord(rng), 10.0);
        const double angle = turn(rng);
        // The direction has length 1 and no z part, so each segment measures the given length in
        // plan and stays at z = 10.
        segments.emplace_back(a, a + KoGeVector3d(std::cos(angle), std::sin(angle), 0.0) * length);
    }
    VelkClip clip(polygon, false);
    std::int64_t pieces = 0;
    // Inside and outside pieces go to the same counter, which adds up over all iterations.
    clip.setInside(&countPiece, &pieces);
    clip.setOutside(&countPiece, &pieces);
    for (auto _ : state) {
        for (const auto& [a, b] : segments) benchmark::DoNotOptimize(clip.go(a, b));
    }
    benchmark::DoNotOptimize(pieces);
    state.SetItemsProcessed(state.iterations() * kSegments);
}

// Contour-like pieces: about a tenth of a percent of the polygon's size.
void BM_VelkClip_ShortSegments(benchmark::State& state)
{
    clipSegments(state, 2.0);
}
// Segments across a good part of the polygon, meeting many edges each.
void BM_VelkClip_LongSegments(benchmark::State& state)
{
    clipSegments(state, 500.0);
}

} // namespace

// Runs with 16, 64, 256, 1024 and 4096 vertices, and with 1000 besides.
BENCHMARK(BM_VelkClip_ShortSegments)->RangeMultiplier(4)->Range(16, 4096)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VelkClip_LongSegments)->RangeMultiplier(4)->Range(16, 4096)->Arg(1000)->Unit(benchmark::kMillisecond);
