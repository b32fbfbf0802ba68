/*
 * Traces waterdrop paths over TINs built from simple height functions and compares them with what
 * the geometry predicts. latticeTin samples a function on a unit grid, triangulates the points and
 * hides the triangles at the range points; each trace then fills a Paths, which frees the results.
 * The plane, valley and cone tests also run expectDownhillAndMarksClear, while the last test
 * covers starts with no way down or no surface under them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "support/VelkTinBuiltFixtures.h"
#include "tin/VelkSurfaceTinImp.h"

// Waterdrops on TINs of analytic surfaces, with the same expectations as on the fake lattice
// surfaces of the foundation tests: the tracer only knows the location interface.
namespace {

struct Paths {
    KoArray<void*> raw;
    ~Paths()
    {
        // The paths are held as untyped pointers and must be cast back to their real type, since
        // deleting a void pointer is undefined.
        for (void* p : raw) delete static_cast<KoArray<KoGePoint3d>*>(p);
    }
    int count() const { return raw.length(); }
    const KoArray<KoGePoint3d>& at(int k) const { return *static_cast<const KoArray<KoGePoint3d>*>(raw[k]); }
};

// A lattice of nx by ny unit cells from (x0, y0) over z(x, y); the range triangles are hidden, so
// the visible surface ends at the lattice's border.
std::unique_ptr<VelkSurfaceTinImp> latticeTin(int nx, int ny, double x0, double y0,
                                              const std::function<double(double, double)>& z)
{
    std::vector<KoGePoint3d> points;
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) points.emplace_back(x0 + i, y0 + j, z(x0 + i, y0 + j));
    auto tin = buildDelaunayTin(points);
    tin->hideRangePointTriangles();
    return tin;
}

void expectDownhillAndMarksClear(const Paths& paths, VelkSurfaceTinImp& tin)
{
    for (int k = 0; k < paths.count(); ++k)
        for (int p = 1; p < paths.at(k).length(); ++p) EXPECT_LE(paths.at(k)[p].z, paths.at(k)[p - 1].z + 1e-9);
    // The cone test traces the same TIN ten times, so a mark left on a point could reach into the
    // next trace.
    for (std::uint32_t p = 0; p < tin.records().pointCount(); ++p)
        ASSERT_EQ(tin.pointRecord(p)->m_flags & VelkSurfaceTinPoint::kProcessed, 0u) << p;
}

} // namespace

TEST(TinWaterdrop, OnATiltedPlaneFollowsTheGradientInOneStraightLine)
{
    auto tin = latticeTin(20, 20, 0, 0, [](double x, double y) { return -(2 * x + y); });
    Paths paths;
    ASSERT_EQ(tin->waterdropPaths(1.3, 2.45, paths.raw), VelkSurfaceStatus::kOk);
    ASSERT_EQ(paths.count(), 1);
    const auto& path = paths.at(0);
    ASSERT_GT(path.length(), 10);
    // Steepest descent on this plane runs along (2, 1), so y gains half of what x gains. From
    // (1.3, 2.45) the line reaches x = 20 at y = 11.8, still within the lattice.
    for (const KoGePoint3d& p : path) {
        EXPECT_NEAR(2 * (p.y - 2.45) - (p.x - 1.3), 0.0, 1e-9);
        EXPECT_NEAR(p.z, -(2 * p.x + p.y), 1e-9);
    }
    EXPECT_NEAR(path.last().x, 20.0, 1e-9);
    expectDownhillAndMarksClear(paths, *tin);
}

TEST(TinWaterdrop, InAValleyReachesAndFollowsTheValleyEdge)
{
    auto tin = latticeTin(20, 10, 0, -5, [](double x, double y) { return 3 * std::abs(y) - x; });
    Paths paths;
    ASSERT_EQ(tin->waterdropPaths(2.2, 3.7, paths.raw), VelkSurfaceStatus::kOk);
    ASSERT_EQ(paths.count(), 1);
    const auto& path = paths.at(0);
    int onValley = 0;
    // Descent on the side y > 0 runs along (1, -3), so the path should meet y = 0 near x = 3.43.
    // The count is 0 until then; afterwards a point off that line fails.
    for (const KoGePoint3d& p : path)
        if (std::abs(p.y) < 1e-9)
            ++onValley;
        else
            EXPECT_EQ(onValley, 0) << "left the valley at " << p.x << ", " << p.y;
    EXPECT_GT(onValley, 10);
    EXPECT_NEAR(path.last().x, 20.0, 1e-9);
    expectDownhillAndMarksClear(paths, *tin);
}

TEST(TinWaterdrop, OnAConeEveryPathRunsDownhillAndThePeakForks)
{
    auto tin = latticeTin(16, 16, -8, -8, [](double x, double y) { return -std::hypot(x, y); });
    {
        Paths paths;
        EXPECT_EQ(tin->waterdropPaths(0, 0, paths.raw), VelkSurfaceStatus::kOk);
        ASSERT_GT(paths.count(), 1);
        for (int k = 0; k < paths.count(); ++k) EXPECT_EQ(paths.at(k)[0], KoGePoint3d(0, 0, 0));
        expectDownhillAndMarksClear(paths, *tin);
    }
    // Nine starts around a circle of radius 2.3. The lattice border is at least 8 from the centre,
    // so ending beyond 7 means the path did not stall on the slope.
    for (double angle = 0.1; angle < 6.2; angle += 0.7) {
        Paths paths;
        const double x = 2.3 * std::cos(angle), y = 2.3 * std::sin(angle);
        EXPECT_EQ(tin->waterdropPaths(x, y, paths.raw), VelkSurfaceStatus::kOk) << angle;
        ASSERT_GE(paths.count(), 1);
        EXPECT_GT(std::hypot(paths.at(0).last().x, paths.at(0).last().y), 7.0) << angle; // down to the rim
        expectDownhillAndMarksClear(paths, *tin);
    }
}

TEST(TinWaterdrop, PitFlatAndOutsideStarts)
{
    auto pit = latticeTin(8, 8, -4, -4, [](double x, double y) { return std::hypot(x, y); });
    auto flat = latticeTin(4, 4, 0, 0, [](double, double) { return 7.0; });
    {
        Paths paths;
        // The start is already the lowest point, which counts as success with a path of one point.
        EXPECT_EQ(pit->waterdropPaths(0, 0, paths.raw), VelkSurfaceStatus::kOk);
        ASSERT_EQ(paths.count(), 1);
        EXPECT_EQ(paths.at(0).length(), 1);
    }
    {
        Paths paths;
        // Level ground gives a different status from the pit, yet the path still holds the start.
        EXPECT_EQ(flat->waterdropPaths(1.2, 0.4, paths.raw), VelkSurfaceStatus::kNoDownhillExit);
        ASSERT_EQ(paths.count(), 1);
        EXPECT_EQ(paths.at(0).length(), 1);
    }
    {
        Paths paths;
        EXPECT_EQ(flat->waterdropPaths(-1, 9, paths.raw), VelkSurfaceStatus::kOutsideSurface);
        EXPECT_EQ(paths.count(), 0);
    }
}
