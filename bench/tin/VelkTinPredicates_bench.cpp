/*
 * Times the incircle predicate on random points and on points that lie almost on one circle. The
 * quadruples come from fixed seeds and are made before the timed loop, and one item is one
 * predicate call. Both benchmarks use the same counts, so their rates can be compared directly to
 * see what near-degenerate input costs.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "tin/VelkTinPredicates.h"

namespace {

// Four points as x, y pairs, kept in the order drawn with no fixed orientation; the loop measures
// time and does not check the sign.
struct Quadruple {
    double p[4][2];
};

std::vector<Quadruple> randomQuadruples(std::size_t n)
{
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> coord(0.0, 1000.0);
    std::vector<Quadruple> out(n);
    for (auto& q : out)
        for (auto& pt : q.p) pt[0] = coord(rng), pt[1] = coord(rng);
    return out;
}

// Points on a circle of radius 1e6 around (1e7, 1e7), rounded to doubles: most of them need the
// exact stages.
std::vector<Quadruple> nearCocircularQuadruples(std::size_t n)
{
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> angle(0.0, 2.0 * M_PI);
    std::vector<Quadruple> out(n);
    for (auto& q : out)
        for (auto& pt : q.p) {
            const double t = angle(rng);
            // Between 9e6 and 1.1e7 neighbouring doubles are about 1.9e-9 apart, so rounding moves
            // the points slightly off the circle.
            pt[0] = 1e7 + 1e6 * std::cos(t);
            pt[1] = 1e7 + 1e6 * std::sin(t);
        }
    return out;
}

void runInCircle(benchmark::State& state, const std::vector<Quadruple>& qs)
{
    for (auto _ : state)
        for (const auto& q : qs) benchmark::DoNotOptimize(VelkTinPredicates::incircle(q.p[0], q.p[1], q.p[2], q.p[3]));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(qs.size()));
}

void BM_InCircle_Random(benchmark::State& state)
{
    runInCircle(state, randomQuadruples(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_InCircle_Random)->RangeMultiplier(4)->Range(1 << 10, 1 << 16);

void BM_InCircle_NearCocircular(benchmark::State& state)
{
    runInCircle(state, nearCocircularQuadruples(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_InCircle_NearCocircular)->RangeMultiplier(4)->Range(1 << 10, 1 << 16);

} // namespace
