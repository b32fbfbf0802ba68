#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "VelkSurfaceTolerances.h"
#include "foundation/VelkBitArray.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkTinFacePointIndex.h"

namespace {

// The search the index stands in for, by brute force: among the live points within the tolerance
// in x and in y, the one of the least plan cell (by x, then y; cells four tolerances wide from the
// limits' corner), the newest of that cell.
struct CellSearch {
    VelkSurfaceTinImp& tin;
    const std::vector<std::uint32_t>& added;
    double x0, y0, cell;

    std::int64_t cellOf(double v, double origin) const { return static_cast<std::int64_t>(std::floor((v - origin) / cell)); }
    std::uint32_t find(double x, double y) const
    {
        const double tol = VelkSurfaceTolerances::m_pointLiesOnPoint;
        std::uint32_t best = kNoIndex;
        std::int64_t bestX = 0, bestY = 0;
        for (const std::uint32_t p : added) {
            const VelkSurfaceTinPoint& r = *tin.pointRecord(p);
            if ((r.m_flags & VelkSurfaceTinPoint::kRemovedMask) || !r.samePoint(x, y, tol)) continue;
            const std::int64_t cx = cellOf(r.m_x, x0), cy = cellOf(r.m_y, y0);
            if (best == kNoIndex || cx < bestX || (cx == bestX && cy <= bestY)) best = p, bestX = cx, bestY = cy;
        }
        return best;
    }
};

struct IndexCase {
    const char* name;
    // The limits handed to the index; the points spread over [0, 50] x [0, 30].
    double minX, minY, maxX, maxY;
    std::uint64_t expectedPoints;
};

// Clusters of points a fraction of the tolerance apart, so that most positions have several points
// within reach, between scattered ones; some points removed. Every answer matches the brute-force
// search, whether the limits hold the points or not and however far the grid had to be refined.
TEST(TinFacePointIndex, AnswersAsTheCellSearchOverAllPoints)
{
    const double tol = VelkSurfaceTolerances::m_pointLiesOnPoint;
    const IndexCase kCases[] = {
        {"limits around the points", 0, 0, 50, 30, 2000},
        {"points beyond small limits", 10, 10, 20, 15, 2000},
        {"grid refined from one expected point", 0, 0, 50, 30, 1},
        {"limits of no width", 0, 0, 0, 30, 2000},
    };
    for (const IndexCase& c : kCases) {
        SCOPED_TRACE(c.name);
        VelkSurfaceTinImp tin(true);
        VelkTinFacePointIndex index(tin, c.minX, c.minY, c.maxX, c.maxY, c.expectedPoints);
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::vector<KoGePoint3d> centres;
        for (int k = 0; k < 40; ++k) centres.push_back({50.0 * unit(rng), 30.0 * unit(rng), 0.0});
        std::vector<std::uint32_t> added;
        for (int k = 0; k < 1500; ++k) {
            KoGePoint3d p{50.0 * unit(rng), 30.0 * unit(rng), double(k)};
            if (k % 2 == 0) {
                const KoGePoint3d& centre = centres[k % centres.size()];
                p.x = centre.x + 3.0 * tol * (unit(rng) - 0.5), p.y = centre.y + 3.0 * tol * (unit(rng) - 0.5);
            }
            const std::uint32_t point = tin.addPoint(VelkSurfacePoint::kAddedPoint, 1);
            tin.setCoordinates(point, p.x, p.y, p.z);
            index.add(point, p.x, p.y, p.z);
            added.push_back(point);
        }
        for (std::size_t k = 0; k < added.size(); k += 7) tin.setPointDeletedFlag(added[k], true);
        const CellSearch search{tin, added, c.minX, c.minY, 4.0 * tol};

        std::uniform_int_distribution<std::size_t> anyPoint(0, added.size() - 1);
        VelkBitArray crowded;
        for (int q = 0; q < 1500; ++q) {
            const VelkSurfaceTinPoint& at = *tin.pointRecord(added[anyPoint(rng)]);
            const double x = q % 2 ? at.m_x : at.m_x + 2.0 * tol * (unit(rng) - 0.5);
            const double y = q % 2 ? at.m_y : at.m_y + 2.0 * tol * (unit(rng) - 0.5);
            ASSERT_EQ(index.find(x, y), search.find(x, y)) << x << ", " << y;
        }
        // While points are only added none is removed: a position's own point answers unless it is
        // marked crowded, and its z comes along.
        for (const std::uint32_t p : added) tin.pointRecord(p)->m_flags &= ~VelkSurfaceTinPoint::kRemovedMask;
        for (std::size_t k = 0; k < added.size(); k += 3) {
            const VelkSurfaceTinPoint& at = *tin.pointRecord(added[k]);
            const VelkTinFacePointIndex::Found own = index.lookupWhileAdding(at.m_x, at.m_y, crowded);
            ASSERT_EQ(own.point, added[k]);
            EXPECT_EQ(own.z, at.m_z);
            crowded.set(added[k], true);
            EXPECT_EQ(index.lookupWhileAdding(at.m_x, at.m_y, crowded).point, search.find(at.m_x, at.m_y));
        }
        EXPECT_EQ(index.lookupWhileAdding(-5.0, -5.0, crowded).point, kNoIndex);
    }
}

} // namespace
