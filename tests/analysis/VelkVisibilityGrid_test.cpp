#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "analysis/VelkVisibilityGrid.h"
#include "platform/math/VelkGeArc2d.h"
#include "platform/utility/VelkProgress.h"
#include "support/VelkFakeSurface.h"
#include "support/VelkSightLineOracle.h"
#include "support/VelkTinBuiltFixtures.h"

namespace {

using Grid = VelkVisibilityGrid;
constexpr double kTouch = 1e-5; // a tenth of the default point-on-point tolerance

int strideOfRing(int ring)
{
    return ring < 40 ? 8 : ring < 80 ? 4 : ring < 120 ? 2 : 1;
}

// Where the sampling puts the sample of ring `ring` in direction `direction`.
KoGePoint2d samplePosition(const KoGePoint2d& centre, double radius, int ring, int direction)
{
    KoGePoint2d rim;
    VelkGeArc2d(centre, radius, false).pointAtParam(direction * (1.0 / Grid::kSectors), rim);
    const double f = ring * 0.00625 + 0.003125;
    return {centre.x + (rim.x - centre.x) * f, centre.y + (rim.y - centre.y) * f};
}

// The sample direction whose state a cell holds: strides of 2 to 8 cover the sectors from i - s/2
// to i + s/2 - 1, stride 1 the sector before i.
int directionOfCell(int ring, int sector)
{
    const int s = strideOfRing(ring);
    if (s == 1) return (sector + 1) % Grid::kSectors;
    return (sector + s / 2) / s * s % Grid::kSectors;
}

std::unique_ptr<Grid> sample(VelkSurface* surface, const KoGePoint2d& centre, double radius, double footZ,
                             double eyeHeight)
{
    KoArray<KoGePoint3d> observers;
    observers.append({centre.x, centre.y, footZ});
    observers.append({centre.x, centre.y, footZ + eyeHeight});
    auto grid = std::make_unique<Grid>();
    Grid::sampleVisibilityGrid(surface, centre, radius, observers, *grid);
    return grid;
}

std::vector<double> steps(double from, double to, double step)
{
    std::vector<double> values;
    for (double v = from; v <= to + 1e-9; v += step) values.push_back(v);
    return values;
}

class CancellingListener : public VelkProgress::Listener {
public:
    void taskStarted(const wchar_t*, std::uint32_t total) override { totals.push_back(total); }
    void prefixChanged(const wchar_t*) override { ++prefixes; }
    void ended() override { ++ends; }
    bool cancelRequested() override { return true; }
    std::vector<std::uint32_t> totals;
    int prefixes = 0, ends = 0;
};

TEST(VisibilityGrid, AFlatSurfaceIsSeenFromBothEverywhereAndTheSamplingIgnoresCancelling)
{
    auto tin = buildTinHandle(
        rectilinearPoints(steps(-170, 170, 10), steps(-170, 170, 10), [](double, double) { return 5.0; }));
    CancellingListener listener;
    VelkProgress::setListener(&listener);
    const auto grid = sample(tin.get(), {0.5, 0.5}, 160.0, 5.0, 2.0);
    VelkProgress::setListener(nullptr);
    int wrong = 0;
    for (int ring = 0; ring < Grid::kRings; ++ring)
        for (int sector = 0; sector < Grid::kSectors; ++sector)
            wrong += grid->cell(ring, sector) != (Grid::kSeenFromBoth | Grid::kSomeSideUnmarked);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(listener.totals, std::vector<std::uint32_t>{Grid::kSectors});
    EXPECT_EQ(listener.prefixes, 1);
    EXPECT_EQ(listener.ends, 1);
}

// A flat half-rectangle, |u| <= 100 and 0 <= v <= 100, with u and v turned by half a sector
// (pi / 1024) from x and y; the centre is the middle of its straight side. Of the directions i at
// angles 2 pi i / 1024, those from 1 to 512 look into it and the others off it, so the cells of
// each sample show whether the sample's state went to the right sectors.
TEST(VisibilityGrid, SamplesOffTheSurfaceStayUnsampledInTheirOwnSectors)
{
    const double turn = std::numbers::pi / Grid::kSectors;
    const double c = std::cos(turn), s = std::sin(turn);
    std::vector<KoGePoint3d> points;
    for (const double v : steps(0, 100, 10))
        for (const double u : steps(-100, 100, 10)) points.emplace_back(u * c - v * s, u * s + v * c, 0.0);
    auto tin = buildTinHandle(points);
    const KoGePoint2d centre(0.0, 0.0);
    const auto grid = sample(tin.get(), centre, 160.0, 0.0, 2.0);
    int checked = 0;
    for (int ring = 0; ring < Grid::kRings; ++ring) {
        for (int sector = 0; sector < Grid::kSectors; ++sector) {
            const KoGePoint2d p = samplePosition(centre, 160.0, ring, directionOfCell(ring, sector));
            const double u = p.x * c + p.y * s, v = -p.x * s + p.y * c;
            if (std::fabs(std::fabs(u) - 100.0) < 0.01 || std::fabs(v - 100.0) < 0.01) continue;
            const bool on = v > 0.0 && std::fabs(u) < 100.0 && v < 100.0;
            ASSERT_EQ(grid->state(ring, sector), on ? Grid::kSeenFromBoth : Grid::kNotSampled)
                << "ring " << ring << " sector " << sector;
            ++checked;
        }
    }
    EXPECT_GT(checked, 150000);
}

// Flat ground with a straight ridge 4 high, 40.5 east of the foot, rising from 40 and falling to
// 41 beyond its top; the eye is 6 above the foot. In a direction at angle phi the ridge top lies
// at rho = 40.5 / cos(phi); beyond it the foot sees nothing of the flat ground, and the eye, by
// similar triangles, sees it again from 3 rho on: state 0 before the top, 2 up to 3 rho, 1 after.
TEST(VisibilityGrid, BehindAStraightRidgeTheShadowsLieWhereSimilarTrianglesPutThem)
{
    std::vector<double> xs = steps(-172, 172, 4);
    xs.insert(xs.end(), {40.5, 41, 41.5});
    auto tin = buildTinHandle(
        rectilinearPoints(xs, steps(-172, 172, 4), [](double x, double) { return x == 41 ? 4.0 : 0.0; }));
    const KoGePoint2d centre(0.5, 0.5);
    const auto grid = sample(tin.get(), centre, 160.0, 0.0, 6.0);
    int counts[4] = {};
    for (int ring = 0; ring < Grid::kRings; ++ring) {
        const double rho = ring + 0.5;
        for (int sector = 0; sector < Grid::kSectors; ++sector) {
            const double phi = 2.0 * std::numbers::pi * directionOfCell(ring, sector) / Grid::kSectors;
            auto want = Grid::kSeenFromBoth;
            if (std::cos(phi) > 0.0) {
                const double top = 40.5 / std::cos(phi), shadowEnd = 3.0 * top;
                if (std::fabs(rho - top) <= 1.0 || std::fabs(rho - shadowEnd) <= 1.0) continue; // one ring
                if (rho > shadowEnd)
                    want = Grid::kSeenFromOne;
                else if (rho > top)
                    want = Grid::kSeenFromNeither;
            }
            ASSERT_EQ(grid->state(ring, sector), want) << "ring " << ring << " sector " << sector;
            ++counts[want];
        }
    }
    EXPECT_GT(counts[Grid::kSeenFromOne], 1000);
    EXPECT_GT(counts[Grid::kSeenFromNeither], 1000);
}

// Rolling ground: every 128th direction's samples against sight lines tested on the terrain crossed
// at every triangle edge; samples whose lowest clearance lies near the touching band are left out.
TEST(VisibilityGrid, StatesOnRollingGroundMatchSightLinesOverEveryEdgeCrossed)
{
    std::mt19937 gen(23);
    std::uniform_real_distribution<double> u(-170.0, 170.0);
    auto height = [](double x, double y) { return 100.0 + 20.0 * std::sin(x / 40.0) * std::cos(y / 25.0) + 0.02 * x; };
    std::vector<KoGePoint3d> points = rectilinearPoints(steps(-170, 170, 20), {-170, 170}, height);
    for (const auto& p : rectilinearPoints({-170, 170}, steps(-150, 150, 20), height)) points.push_back(p);
    for (int k = 0; k < 3000; ++k) {
        const double x = u(gen), y = u(gen);
        points.emplace_back(x, y, height(x, y));
    }
    auto tin = buildTinHandle(points);
    const KoGePoint2d centre(3.25, -4.5);
    double footZ = 0.0;
    ASSERT_EQ(tin->findElevationAtXY(centre.x, centre.y, footZ), VelkSurfaceStatus::kOk);
    const KoGePoint3d foot(centre.x, centre.y, footZ), eye(centre.x, centre.y, footZ + 2.0);
    const auto grid = sample(tin.get(), centre, 160.0, footZ, 2.0);
    const auto triangles = velktest::trianglesOf(tin->live());
    int counts[4] = {}, skipped = 0;
    for (int direction = 0; direction < Grid::kSectors; direction += 128) {
        for (int ring = 0; ring < Grid::kRings; ++ring) {
            const KoGePoint2d p = samplePosition(centre, 160.0, ring, direction);
            KoGePoint3d at(p.x, p.y, 0.0);
            ASSERT_EQ(tin->findElevationAtXY(p.x, p.y, at.z), VelkSurfaceStatus::kOk);
            int seen = 0;
            bool nearTheBand = false;
            for (const KoGePoint3d& observer : {foot, eye}) {
                const double lowest =
                    velktest::lowestClearance(velktest::terrainPiecesUnder(triangles, at, observer), at, observer);
                nearTheBand |= std::fabs(lowest + kTouch) < 1e-3;
                seen += lowest >= -kTouch;
            }
            if (nearTheBand) {
                ++skipped;
                continue;
            }
            const auto want = static_cast<Grid::State>(2 - seen);
            ASSERT_EQ(grid->state(ring, direction - (strideOfRing(ring) == 1)), want)
                << "ring " << ring << " direction " << direction;
            ++counts[want];
        }
    }
    EXPECT_GT(counts[Grid::kSeenFromBoth], 100);
    EXPECT_GT(counts[Grid::kSeenFromOne], 100);
    EXPECT_GT(counts[Grid::kSeenFromNeither], 100);
    EXPECT_LT(skipped, 100);
}

TEST(VisibilityGrid, AFailedWalkOrMissingObserversLeaveEveryCellUnsampled)
{
    VelkFakeSurface failing;
    auto flat =
        buildTinHandle(rectilinearPoints(steps(-50, 50, 10), steps(-50, 50, 10), [](double, double) { return 5.0; }));
    KoArray<KoGePoint3d> footOnly;
    footOnly.append({0.5, 0.5, 5.0});
    Grid lonely;
    Grid::sampleVisibilityGrid(flat.get(), {0.5, 0.5}, 40.0, footOnly, lonely);
    const auto failed = sample(&failing, {0.5, 0.5}, 40.0, 5.0, 2.0);
    for (const Grid* grid : {failed.get(), &lonely}) {
        int wrong = 0;
        for (int ring = 0; ring < Grid::kRings; ++ring)
            for (int sector = 0; sector < Grid::kSectors; ++sector)
                wrong += grid->cell(ring, sector) != (Grid::kNotSampled | Grid::kSomeSideUnmarked);
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
