/*
 * Times line-of-sight work on one lattice TIN at three depths: the whole polar sampling, single
 * sight lines from the eye to the rim, and the bare walks along such lines. The TIN and the rim
 * points are built on first use and shared, and every benchmark fetches what it needs before its
 * timed loop. Setting the bare walks against the sight lines shows what the obstruction test costs
 * on top of the walking.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <list>
#include <memory>
#include <numbers>
#include <vector>

#include "VelkSurfaceTin.h"
#include "VelkSurfaceUtils.h"
#include "analysis/VelkVisibilityGrid.h"
#include "bench/support/VelkVisibilityBenchSite.h"

namespace {

using Site = VelkVisibilityBenchSite;
constexpr int kSightLines = 360;

VelkSurfaceTin& latticeTin()
{
    // A static local outlives the repeated calls that the benchmark library makes, so the TIN is
    // triangulated once per process.
    static const std::unique_ptr<VelkSurfaceTin> tin = [] {
        auto made = std::make_unique<VelkSurfaceTin>(nullptr, nullptr, true);
        KoArray<KoGePoint3d> posts;
        posts.setCapacity(Site::kPosts * Site::kPosts);
        for (int row = 0; row < Site::kPosts; ++row) {
            for (int column = 0; column < Site::kPosts; ++column) {
                const double x = Site::kOriginX + column, y = Site::kOriginY + row;
                posts.append({x, y, Site::height(x, y)});
            }
        }
        (void)made->addPointArray(posts, VelkSurfacePoint::kAddedPoint, nullptr);
        return made;
    }();
    return *tin;
}

double groundAt(double x, double y)
{
    double z = 0.0;
    (void)latticeTin().findElevationAtXY(x, y, z);
    return z;
}

KoGePoint3d eye()
{
    const KoGePoint2d c = Site::centre();
    // The height is taken from the TIN itself rather than from Site::height, so the eye stands
    // kEyeHeight above the surface that the walks meet.
    return {c.x, c.y, groundAt(c.x, c.y) + Site::kEyeHeight};
}

// The ground at the rim, one point per degree.
const std::vector<KoGePoint3d>& rimPoints()
{
    static const std::vector<KoGePoint3d> rim = [] {
        std::vector<KoGePoint3d> points;
        const KoGePoint2d c = Site::centre();
        for (int degree = 0; degree < kSightLines; ++degree) {
            // Degree 90 gives pi / 2, a point straight up the y axis from the centre.
            const double angle = degree * std::numbers::pi / 180.0;
            const double x = c.x + Site::kRadius * std::cos(angle), y = c.y + Site::kRadius * std::sin(angle);
            points.emplace_back(x, y, groundAt(x, y));
        }
        return points;
    }();
    return rim;
}

// The visibility map's sampling: 1024 walks from the rim to the foot, 76,800 samples each tested
// from the foot and the eye.
void BM_VisibilitySampling_Lattice(benchmark::State& state)
{
    VelkSurfaceTin& tin = latticeTin();
    const KoGePoint3d top = eye();
    KoArray<KoGePoint3d> observers;
    // The sampling expects the foot first and the eye second. Taking kEyeHeight off again gives
    // back the ground elevation.
    observers.append({top.x, top.y, top.z - Site::kEyeHeight});
    observers.append(top);
    for (auto _ : state) {
        // A fresh grid in each iteration puts its allocation, 160 rows of 1024 bytes, into the
        // measured time.
        VelkVisibilityGrid grid;
        VelkVisibilityGrid::sampleVisibilityGrid(&tin, Site::centre(), Site::kRadius, observers, grid);
        benchmark::DoNotOptimize(grid.cell(0, 0));
    }
    // 40 rings each at 128, 256, 512 and 1024 directions make 40 * 1920 = 76,800 samples.
    state.SetItemsProcessed(state.iterations() * 76800);
}
BENCHMARK(BM_VisibilitySampling_Lattice)->Unit(benchmark::kMillisecond);

// 360 sight lines from the eye to the rim: to the ground there (most are blocked on the way, and
// the walk's report stops there) and 60 above it (hardly any is blocked: every piece is tested).
void sightLinesToTheRim(benchmark::State& state, double above)
{
    VelkSurfaceTin& tin = latticeTin();
    const KoGePoint3d from = eye();
    const auto& rim = rimPoints();
    std::list<std::pair<KoGePoint3d, KoGePoint3d>> gaps;
    int blocked = 0;
    for (auto _ : state) {
        // Starting again in each iteration makes the counter show one round of 360 lines, not a
        // total that grows with the iteration count.
        blocked = 0;
        for (const KoGePoint3d& ground : rim) {
            const KoGePoint3d to(ground.x, ground.y, ground.z + above);
            KoGePoint3d obstruction;
            if (!VelkSurfaceUtils::getFirstObstructPointsAlongLines(&tin, from, to, obstruction, gaps))
                state.SkipWithError("a sight line failed");
            // A clear line reports its own end as the obstruction, so any other point counts as
            // blocked.
            blocked += obstruction != to;
        }
    }
    state.SetItemsProcessed(state.iterations() * kSightLines);
    state.counters["blocked"] = blocked;
}

void BM_SightLines_EyeToRim(benchmark::State& state)
{
    sightLinesToTheRim(state, 0.0);
}
BENCHMARK(BM_SightLines_EyeToRim)->Unit(benchmark::kMillisecond);

void BM_SightLines_EyeToAboveTheRim(benchmark::State& state)
{
    sightLinesToTheRim(state, 60.0);
}
BENCHMARK(BM_SightLines_EyeToAboveTheRim)->Unit(benchmark::kMillisecond);

// The same 360 walks, each point handed to a callback that does nothing.
void BM_SightLines_BareWalks(benchmark::State& state)
{
    VelkSurfaceTin& tin = latticeTin();
    const KoGePoint3d from = eye();
    const auto& rim = rimPoints();
    std::uint64_t points = 0;
    // The callback captures nothing and reaches its counter through the data pointer.
    const auto count = [](const KoGePoint3d&, VelkSurface::EnumPointsAlongPolylinePointCode, void* data) {
        ++*static_cast<std::uint64_t*>(data);
        return true;
    };
    for (auto _ : state)
        for (const KoGePoint3d& to : rim)
            if (!tin.enumPointsAlongLine(from, to, count, &points)) state.SkipWithError("a walk failed");
    state.SetItemsProcessed(state.iterations() * kSightLines);
    // points adds up over all iterations, so it is divided by every walk made: 3 iterations are
    // 1080 walks.
    state.counters["points/walk"] = static_cast<double>(points) / (state.iterations() * kSightLines);
}
BENCHMARK(BM_SightLines_BareWalks)->Unit(benchmark::kMillisecond);

} // namespace
