#include "platform/math/VelkClip.h"
#include "platform/math/VelkClipTriangleToTriangles.h"
#include "platform/math/VelkGeUtils.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr int kSegments = 100000;

// A star-shaped polygon of n vertices, radius 500 to 1000, far from the origin like survey data.
KoArray<KoGePoint3d> makeStar(int n, std::mt19937& rng)
{
    std::uniform_real_distribution<double> radius(500.0, 1000.0);
    KoArray<KoGePoint3d> polygon;
    for (int k = 0; k < n; ++k) {
        const double angle = 2.0 * std::numbers::pi * k / n;
        const double r = radius(rng);
        polygon.append({2e6 + r * std::cos(angle), 5e6 + r * std::sin(angle), 0.0});
    }
    return polygon;
}

bool countPiece(const KoGePoint3d&, const KoGePoint3d&, void* data)
{
    ++*static_cast<std::int64_t*>(data);
    return true;
}

void clipSegments(benchmark::State& state, double length)
{
    std::mt19937 rng(1234);
    const auto polygon = makeStar(static_cast<int>(state.range(0)), rng);
    std::uniform_real_distribution<double> coord(-1100.0, 1100.0);
    std::uniform_real_distribution<double> turn(0.0, 2.0 * std::numbers::pi);
    std::vector<std::pair<KoGePoint3d, KoGePoint3d>> segments;
    for (int k = 0; k < kSegments; ++k) {
        const KoGePoint3d a(2e6 + coord(rng), 5e6 + coord(rng), 10.0);
        const double angle = turn(rng);
        segments.emplace_back(a, a + KoGeVector3d(std::cos(angle), std::sin(angle), 0.0) * length);
    }
    VelkClip clip(polygon, false);
    std::int64_t pieces = 0;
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

BENCHMARK(BM_VelkClip_ShortSegments)->RangeMultiplier(4)->Range(16, 4096)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VelkClip_LongSegments)->RangeMultiplier(4)->Range(16, 4096)->Arg(1000)->Unit(benchmark::kMillisecond);

namespace {

// A boundary-like simple polygon of n vertices: a wavy ring with short edges.
void BM_VelkGeUtils_IsSimplePolygon(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    KoArray<KoGePoint3d> polygon;
    for (int k = 0; k < n; ++k) {
        const double angle = 2.0 * std::numbers::pi * k / n;
        const double r = 800.0 + 100.0 * std::sin(7.0 * angle) + 20.0 * std::sin(101.0 * angle);
        polygon.append({2e6 + r * std::cos(angle), 5e6 + r * std::sin(angle), 0.0});
    }
    for (auto _ : state) benchmark::DoNotOptimize(VelkGeUtils::isSimplePolygon(polygon));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_VelkGeUtils_IsSimplePolygon)->RangeMultiplier(8)->Range(64, 1 << 18)->Unit(benchmark::kMillisecond);

namespace {

bool countTriangle(KoArray<KoGePoint3d>&, void* data)
{
    ++*static_cast<std::int64_t*>(data);
    return true;
}

// Preparing a triangle clipper on a boundary-like polygon of n vertices (its triangulation).
void BM_VelkClipTriangleToTriangles_Build(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    KoArray<KoGePoint3d> polygon;
    for (int k = 0; k < n; ++k) {
        const double angle = 2.0 * std::numbers::pi * k / n;
        const double r = 800.0 + 100.0 * std::sin(7.0 * angle) + 20.0 * std::sin(101.0 * angle);
        polygon.append({2e6 + r * std::cos(angle), 5e6 + r * std::sin(angle), 0.0});
    }
    std::int64_t pieces = 0;
    for (auto _ : state) {
        VelkClipTriangleToTriangles clip(polygon, &countTriangle, &pieces, true);
        benchmark::DoNotOptimize(clip.isValid());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

} // namespace

BENCHMARK(BM_VelkClipTriangleToTriangles_Build)->RangeMultiplier(8)->Range(64, 1 << 15)->Unit(benchmark::kMillisecond);

namespace {

// 100,000 small triangles, as a TIN's, clipped to a jagged star of n vertices.
void BM_VelkClipTriangleToTriangles_SmallTriangles(benchmark::State& state)
{
    std::mt19937 rng(4321);
    const auto polygon = makeStar(static_cast<int>(state.range(0)), rng);
    std::uniform_real_distribution<double> coord(-1100.0, 1100.0);
    std::uniform_real_distribution<double> offset(-3.0, 3.0);
    std::vector<std::array<KoGePoint3d, 3>> triangles;
    for (int k = 0; k < kSegments; ++k) {
        const KoGePoint3d a(2e6 + coord(rng), 5e6 + coord(rng), 10.0);
        triangles.push_back(
            {a, a + KoGeVector3d(offset(rng), offset(rng), 1.0), a + KoGeVector3d(offset(rng), offset(rng), 2.0)});
    }
    std::int64_t pieces = 0;
    const VelkClipTriangleToTriangles clip(polygon, &countTriangle, &pieces, state.range(1) != 0);
    for (auto _ : state)
        for (const auto& t : triangles) benchmark::DoNotOptimize(clip.clipTriangle(t[0], t[1], t[2]));
    benchmark::DoNotOptimize(pieces);
    state.SetItemsProcessed(state.iterations() * kSegments);
}

} // namespace

BENCHMARK(BM_VelkClipTriangleToTriangles_SmallTriangles)
    ->ArgsProduct({{16, 256, 1000, 4096}, {1, 0}})
    ->Unit(benchmark::kMillisecond);
