#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkTinIndexedBuild.h"

namespace {

struct Xy {
    double x, y;
};

// Whether a takes side k from b: left smallest x (ties smaller y), bottom smallest y (ties larger
// x), right largest x (ties larger y), top largest y (ties smaller x); equal points keep b.
bool beats(const Xy& a, const Xy& b, int k)
{
    switch (k) {
    case 0:
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    case 1:
        return a.y < b.y || (a.y == b.y && a.x > b.x);
    case 2:
        return a.x > b.x || (a.x == b.x && a.y > b.y);
    default:
        return a.y > b.y || (a.y == b.y && a.x < b.x);
    }
}

// Points on a coarse lattice, so that sides tie often and whole points repeat; some have no owner
// and some are removed, and neither may count.
TEST(TinIndexedExtent, ExtremePointsAndBoundsMatchAScanOfEveryNetworkPoint)
{
    std::mt19937 rng(3);
    for (int round = 0; round < 20; ++round) {
        VelkSurfaceTinImp tin;
        const std::uint32_t n = 40 + round * 7;
        tin.addPoint(VelkSurfacePoint::kAddedPoint, n);
        std::vector<bool> counted(n);
        for (std::uint32_t v = 0; v < n; ++v) {
            tin.setCoordinates(v, double(rng() % 5), double(rng() % 5), double(rng() % 100));
            const unsigned kind = rng() % 6;
            if (kind != 0) tin.pointRecord(v)->m_owner = 0;
            if (kind == 1) tin.setPointDeletedFlag(v, true);
            counted[v] = kind > 1;
        }
        VelkTinIndexedExtent extent;
        extent.trackNetworkPoints(tin);

        std::uint32_t want[4] = {kNoIndex, kNoIndex, kNoIndex, kNoIndex};
        double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9, minZ = 1e9, maxZ = -1e9;
        for (std::uint32_t v = 0; v < n; ++v) {
            if (!counted[v]) continue;
            const VelkSurfaceTinPoint& p = *tin.pointRecord(v);
            minX = std::min(minX, p.m_x), maxX = std::max(maxX, p.m_x), minY = std::min(minY, p.m_y);
            maxY = std::max(maxY, p.m_y), minZ = std::min(minZ, p.m_z), maxZ = std::max(maxZ, p.m_z);
            for (int k = 0; k < 4; ++k) {
                const VelkSurfaceTinPoint* held = want[k] == kNoIndex ? nullptr : tin.pointRecord(want[k]);
                if (!held || beats({p.m_x, p.m_y}, {held->m_x, held->m_y}, k)) want[k] = v;
            }
        }
        ASSERT_EQ(extent.any, want[0] != kNoIndex);
        if (!extent.any) continue;
        for (int k = 0; k < 4; ++k) EXPECT_EQ(extent.extremes[k], want[k]) << "round " << round << " side " << k;
        EXPECT_EQ(extent.extremes[4], want[0]);
        EXPECT_EQ(extent.minX, minX);
        EXPECT_EQ(extent.maxX, maxX);
        EXPECT_EQ(extent.minY, minY);
        EXPECT_EQ(extent.maxY, maxY);
        EXPECT_EQ(extent.minZ, minZ);
        EXPECT_EQ(extent.maxZ, maxZ);
    }
}

} // namespace
