/*
 * Fills a polar grid with what two observers see, by walking one line per direction from the rim
 * inwards to the foot. Each direction gets a list of ring samples, one check tests them all
 * against foot and eye, and each result is spread over the sectors that its ring's stride covers.
 * Samples and ring numbers stay in two parallel lists, because skipped rings make a sample's index
 * differ from its ring.
 */
#include "analysis/VelkVisibilityGrid.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "VelkSurfaceRes.h"
#include "analysis/VelkSightLineCheck.h"
#include "platform/geometry/KoGeTol.h"
#include "platform/math/VelkGeArc2d.h"
#include "platform/utility/VelkProgress.h"
#include "platform/utility/VelkResString.h"

namespace {

constexpr unsigned kSamplingText = 1010;
// Ring r's middle radius as a fraction of the map's radius: r / 160 + 1 / 320.
constexpr double kRingWidth = 0.00625;
constexpr double kHalfRingWidth = 0.003125;

// Every how many directions a ring is sampled: inner cells are small.
int strideOfRing(int ring)
{
    // Each stride is a power of two that divides 1024, so a ring's sampled directions are evenly
    // spread and their blocks of cells tile the circle without gaps.
    return ring < 40 ? 8 : ring < 80 ? 4 : ring < 120 ? 2 : 1;
}

// The samples of one direction at the middles of the rings it samples, outermost first, z 0.
void directionSamples(const KoGePoint2d& centre, const KoGePoint2d& rim, int direction, KoArray<KoGePoint3d>& samples,
                      std::vector<int>& rings)
{
    samples.setLength(0);
    rings.clear();
    for (int ring = VelkVisibilityGrid::kRings - 1; ring >= 0; --ring) {
        // Direction 4 skips rings 0 to 39 and samples the other 120; an odd direction samples only
        // rings 120 to 159.
        if (direction % strideOfRing(ring) != 0) continue;
        const double f = ring * kRingWidth + kHalfRingWidth;
        samples.append({centre.x + (rim.x - centre.x) * f, centre.y + (rim.y - centre.y) * f, 0.0});
        rings.push_back(ring);
    }
}

bool seesSample(const KoGePoint3d& obstruction, const KoGePoint3d& observer)
{
    // An obstruction that coincides with the observer means that nothing stood in the way before
    // it.
    const double tol = KoGeContext::gTol.equalPoint();
    return std::fabs(obstruction.x - observer.x) <= tol && std::fabs(obstruction.y - observer.y) <= tol &&
           std::fabs(obstruction.z - observer.z) <= tol;
}

void writeSample(VelkVisibilityGrid& grid, int ring, int direction, VelkVisibilityGrid::State state)
{
    const int stride = strideOfRing(ring);
    if (stride == 1) {
        grid.setState(ring, direction - 1, state);
        return;
    }
    // Direction 0 at stride 8 writes sectors -4 to 3, which the grid wraps to 1020 to 1023 and 0
    // to 3.
    for (int sector = direction - stride / 2; sector < direction + stride / 2; ++sector)
        grid.setState(ring, sector, state);
}

} // namespace

VelkVisibilityGrid::VelkVisibilityGrid()
{
    for (auto& row : m_rows) {
        row = std::make_unique<std::uint8_t[]>(kSectors);
        std::fill_n(row.get(), kSectors, static_cast<std::uint8_t>(kNotSampled | kSomeSideUnmarked));
    }
}

void VelkVisibilityGrid::sampleVisibilityGrid(VelkSurface* surface, const KoGePoint2d& centre, double radius,
                                              const KoArray<KoGePoint3d>& observers, VelkVisibilityGrid& grid)
{
    if (observers.length() < 2) return;
    VelkResString text;
    {
        const VelkSurfaceRes scope;
        text.loadString(kSamplingText);
    }
    VelkProgress::setProgressTaskStart(text, kSectors);
    VelkProgress::setPrefixTask(text);
    const VelkProgressEndGuard endTask;
    const KoGePoint3d foot = observers[0], eye = observers[1];
    KoArray<KoGePoint3d> footAndEye;
    footAndEye.append(foot);
    footAndEye.append(eye);
    const VelkGeArc2d circle(centre, radius, false);
    KoArray<KoGePoint3d> samples;
    std::vector<int> rings;
    VelkSightLineOutcome outcome;
    for (int direction = 0; direction < kSectors; ++direction) {
        KoGePoint2d rim;
        circle.pointAtParam(direction * (1.0 / kSectors), rim);
        directionSamples(centre, rim, direction, samples, rings);
        // samples[0] exists in every direction, because the outermost ring has stride 1; the walk
        // starts there.
        const VelkSightLineRequest request{&samples, true, &footAndEye, samples[0], foot};
        if (VelkSightLineCheck::checkSightLines(surface, request, outcome)) {
            for (int k = 0; k < samples.length(); ++k) {
                if (!outcome.sampleOnSurface[static_cast<std::size_t>(k)]) continue;
                // Each sample has two obstructions, in the order of footAndEye. Seen by both gives
                // 2 - 2 = 0, kSeenFromBoth; seen by neither gives 2, kSeenFromNeither.
                const int seen =
                    seesSample(outcome.obstructions[2 * k], foot) + seesSample(outcome.obstructions[2 * k + 1], eye);
                writeSample(grid, rings[static_cast<std::size_t>(k)], direction, static_cast<State>(2 - seen));
            }
        }
        // A failed direction ticks too, so the count still reaches kSectors.
        VelkProgress::tickTask();
    }
}
