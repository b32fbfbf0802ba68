/*
 * Traces the path of a water drop over small analytic surfaces, where the right course is known
 * beforehand. Each trace fills a Paths object, which owns the point arrays and frees them. Most
 * tests then check the path's shape and pass it to a common check that it runs downhill and leaves
 * the mesh's processed marks cleared. The rest cover starts with no way down or off the surface,
 * and a path of extreme length.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "support/VelkFakeSurface.h"

namespace {

using Mesh = std::shared_ptr<VelkFakeMesh>;

// Owns the arrays a trace puts into raw as untyped pointers. They must be cast back before the
// delete, because deleting through a void pointer is undefined.
struct Paths {
    KoArray<void*> raw;
    ~Paths()
    {
        for (void* p : raw) delete static_cast<KoArray<KoGePoint3d>*>(p);
    }
    int count() const { return raw.length(); }
    const KoArray<KoGePoint3d>& at(int k) const { return *static_cast<const KoArray<KoGePoint3d>*>(raw[k]); }
};

// The properties every trace keeps: z never rises along a path, and no processed mark survives.
void expectDownhillAndMarksClear(const Paths& paths, const VelkFakeMesh& mesh)
{
    // Starts at the second point, so a path of one point passes. The 1e-9 allows for rounding on
    // level stretches.
    for (int k = 0; k < paths.count(); ++k)
        for (int p = 1; p < paths.at(k).length(); ++p) EXPECT_LE(paths.at(k)[p].z, paths.at(k)[p - 1].z + 1e-9);
    for (char mark : mesh.processed) ASSERT_EQ(mark, 0);
}

// The mesh is shared, so a test can still read its marks after handing it to the surface.
Mesh makeMesh(int nx, int ny, double x0, double y0, double h, std::function<double(double, double)> z)
{
    return std::make_shared<VelkFakeMesh>(nx, ny, x0, y0, h, std::move(z));
}

} // namespace

TEST(Waterdrop, OnATiltedPlaneFollowsTheGradientInOneStraightLine)
{
    const Mesh mesh = makeMesh(20, 20, 0, 0, 1, [](double x, double y) { return -(2 * x + y); });
    VelkFakeSurfaceImp imp(mesh);
    Paths paths;
    ASSERT_EQ(imp.waterdropPaths(1.3, 2.45, paths.raw), VelkSurfaceStatus::kOk);
    ASSERT_EQ(paths.count(), 1);
    const auto& path = paths.at(0);
    ASSERT_GT(path.length(), 10);
    // Downhill is the direction (2, 1), so y gains half of what x gains. From (1.3, 2.45) the drop
    // is at y 11.8 when x reaches 20, so it leaves through the right border.
    for (const KoGePoint3d& p : path) EXPECT_NEAR(2 * (p.y - 2.45) - (p.x - 1.3), 0.0, 1e-9);
    EXPECT_NEAR(path.last().x, 20.0, 1e-9); // reaches the border
    expectDownhillAndMarksClear(paths, *mesh);
}

TEST(Waterdrop, InAValleyReachesAndFollowsTheValleyEdge)
{
    const Mesh mesh = makeMesh(20, 10, 0, -5, 1, [](double x, double y) { return 3 * std::abs(y) - x; });
    VelkFakeSurfaceImp imp(mesh);
    Paths paths;
    ASSERT_EQ(imp.waterdropPaths(2.2, 3.7, paths.raw), VelkSurfaceStatus::kOk);
    ASSERT_EQ(paths.count(), 1);
    const auto& path = paths.at(0);
    int onValley = 0;
    // The slope leads along (1, -3) and meets y = 0 near x 3.43. That line is a row of mesh edges,
    // and once on it the path must not leave it again.
    for (const KoGePoint3d& p : path)
        if (std::abs(p.y) < 1e-9)
            ++onValley;
        else
            EXPECT_EQ(onValley, 0) << "left the valley at " << p.x << ", " << p.y;
    EXPECT_GT(onValley, 10);
    EXPECT_NEAR(path.last().x, 20.0, 1e-9);
    expectDownhillAndMarksClear(paths, *mesh);
}

TEST(Waterdrop, OnAConeEveryPathRunsDownhillAndAPeakForks)
{
    const Mesh mesh = makeMesh(16, 16, -8, -8, 1, [](double x, double y) { return -std::hypot(x, y); });
    VelkFakeSurfaceImp imp(mesh);
    {
        Paths paths;
        EXPECT_EQ(imp.waterdropPaths(0, 0, paths.raw), VelkSurfaceStatus::kOk);
        ASSERT_GT(paths.count(), 1);
        // The peak is a mesh node, and every branch must start there.
        for (int k = 0; k < paths.count(); ++k) EXPECT_EQ(paths.at(k)[0], KoGePoint3d(0, 0, 0));
        expectDownhillAndMarksClear(paths, *mesh);
    }
    // Nine starts on a circle around the peak share one mesh, so marks left behind by one trace
    // could disturb the next.
    for (double angle = 0.1; angle < 6.2; angle += 0.7) {
        Paths paths;
        const double x = 2.3 * std::cos(angle), y = 2.3 * std::sin(angle);
        EXPECT_EQ(imp.waterdropPaths(x, y, paths.raw), VelkSurfaceStatus::kOk) << angle;
        expectDownhillAndMarksClear(paths, *mesh);
    }
}

TEST(Waterdrop, PitFlatAndOutsideStarts)
{
    const Mesh pit = makeMesh(8, 8, -4, -4, 1, [](double x, double y) { return std::hypot(x, y); });
    const Mesh flat = makeMesh(4, 4, 0, 0, 1, [](double, double) { return 7.0; });
    VelkFakeSurfaceImp pitImp(pit), flatImp(flat);
    {
        Paths paths;
        // At the lowest node the trace succeeds with a path that is just the start point.
        EXPECT_EQ(pitImp.waterdropPaths(0, 0, paths.raw), VelkSurfaceStatus::kOk);
        ASSERT_EQ(paths.count(), 1);
        EXPECT_EQ(paths.at(0).length(), 1);
    }
    {
        Paths paths;
        // A level surface also yields the start point alone, but the status tells it apart from a
        // pit.
        EXPECT_EQ(flatImp.waterdropPaths(1.2, 0.4, paths.raw), VelkSurfaceStatus::kNoDownhillExit);
        ASSERT_EQ(paths.count(), 1);
        EXPECT_EQ(paths.at(0).length(), 1);
    }
    {
        Paths paths;
        // A start off the mesh yields no path at all.
        EXPECT_EQ(flatImp.waterdropPaths(-1, 9, paths.raw), VelkSurfaceStatus::kOutsideSurface);
        EXPECT_EQ(paths.count(), 0);
    }
}

TEST(Waterdrop, APathAcrossOneHundredThousandTrianglesNeedsNoDeepStack)
{
    const Mesh strip = makeMesh(50000, 1, 0, 0, 1, [](double x, double) { return -x; });
    VelkFakeSurfaceImp imp(strip);
    Paths paths;
    ASSERT_EQ(imp.waterdropPaths(0.2, 0.3, paths.raw), VelkSurfaceStatus::kOk);
    ASSERT_EQ(paths.count(), 1);
    // The path crosses two triangle edges in each of the 50000 cells. A trace that recursed once
    // per triangle would need a stack 100000 calls deep.
    EXPECT_GE(paths.at(0).length(), 100000);
    EXPECT_NEAR(paths.at(0).last().x, 50000.0, 1e-6);
    for (char mark : strip->processed) ASSERT_EQ(mark, 0);
}
