// Construction: the lattice and index rectangle of setGridStructure, point addition with its
// screening, and the processed mark of a node.
#include <algorithm>
#include <cmath>

#include "VelkSurfaceTolerances.h"
#include "grid/VelkSurfaceGridImp.h"
#include "platform/math/VelkClip.h"

namespace {

using Record = VelkSurfaceGridPointRecord;

// The counters count additions and are never lowered; at the end of the i32 range they stay.
void countOneMore(std::int32_t& counter)
{
    if (counter < std::numeric_limits<std::int32_t>::max()) ++counter;
}

} // namespace

void VelkSurfaceGridImp::setGridStructure(const VelkSurfaceGridGeometry& geometry, const KoGePoint3d& p1,
                                          const KoGePoint3d& p2)
{
    m_geometry.ySpacing = geometry.ySpacing;
    m_geometry.originX = geometry.originX;
    m_geometry.originY = geometry.originY;
    m_geometry.xSpacing = geometry.xSpacing;
    computeRotationTerms();
    m_geometry.orientation = geometry.orientation;
    computeRotationTerms();

    std::int64_t iMin = std::numeric_limits<std::int64_t>::max(), iMax = std::numeric_limits<std::int64_t>::min();
    std::int64_t jMin = iMin, jMax = iMax;
    const double corners[4][2] = {{p1.x, p1.y}, {p1.x, p2.y}, {p2.x, p1.y}, {p2.x, p2.y}};
    for (const auto& corner : corners) {
        std::int32_t i, j;
        if (!ijFromXY(corner[0], corner[1], i, j, nullptr, nullptr, VelkSurfaceTolerances::m_pointLiesOnTriangleEdge))
            return; // a box beyond the index limits keeps the rectangle
        iMin = std::min<std::int64_t>(iMin, i), iMax = std::max<std::int64_t>(iMax, i);
        jMin = std::min<std::int64_t>(jMin, j), jMax = std::max<std::int64_t>(jMax, j);
    }
    // Stored records keep their indices: with blocks in the store the block origin stays and the
    // rectangle only widens, so that every stored point stays inside it (and in the stream).
    const bool keepStored = m_store->hasBlocks() && m_numCols > 0 && m_numRows > 0;
    if (keepStored) {
        iMin = std::min<std::int64_t>(iMin, m_colBase), iMax = std::max<std::int64_t>(iMax, m_colBase + m_numCols - 1);
        jMin = std::min<std::int64_t>(jMin, m_rowBase), jMax = std::max<std::int64_t>(jMax, m_rowBase + m_numRows - 1);
    }
    const std::int64_t extra = static_cast<std::int64_t>(m_sidePoints.size() + m_subdivisionPoints.size());
    if (!fitsPointNumbers(iMax - iMin + 1, jMax - jMin + 1, extra)) return;
    m_colBase = static_cast<std::int32_t>(iMin);
    m_numCols = static_cast<std::int32_t>(iMax - iMin + 1);
    m_rowBase = static_cast<std::int32_t>(jMin);
    m_numRows = static_cast<std::int32_t>(jMax - jMin + 1);
    if (m_store->hasBlocks()) return;
    m_store->setOrigin((m_colBase >> VelkSurfaceGridFile::kBlockShift) << VelkSurfaceGridFile::kBlockShift,
                       (m_rowBase >> VelkSurfaceGridFile::kBlockShift) << VelkSurfaceGridFile::kBlockShift);
    // The points of a structured grid usually fill its rectangle: room for its blocks at once keeps
    // the records from moving, and so the memory from doubling, while they come.
    const auto blocksAcross = [](std::int64_t base, std::int64_t count, std::int64_t origin) {
        return ((base + count - 1 - origin) >> VelkSurfaceGridFile::kBlockShift) + 1;
    };
    m_store->expectBlocks(static_cast<std::uint64_t>(blocksAcross(m_colBase, m_numCols, m_store->iOrigin()) *
                                                      blocksAcross(m_rowBase, m_numRows, m_store->jOrigin())));
}

VelkSurfaceGridStatus::Status VelkSurfaceGridImp::addPoint(std::int32_t i, std::int32_t j, double z)
{
    if (!std::isfinite(z) || !isNodeIndex(i) || !isNodeIndex(j)) return VelkSurfaceGridStatus::kFailed;
    double x, y;
    nodePosition(i, j, x, y);
    if (testPointElevationInRange()) {
        const VelkSurface::VelkSurfaceBuildCallbacks& callbacks = buildCallbacks();
        if ((m_generalOptions & VelkSurfaceGrid::kExcludeElevationsLessThan) && z < m_excludeBelow) {
            if (callbacks.pointExcludedTooLow)
                callbacks.pointExcludedTooLow(x, y, z, callbacks.pointExcludedTooLowData);
            return VelkSurfaceGridStatus::kOk;
        }
        if ((m_generalOptions & VelkSurfaceGrid::kExcludeElevationsGreaterThan) && z > m_excludeAbove) {
            if (callbacks.pointExcludedTooHigh)
                callbacks.pointExcludedTooHigh(x, y, z, callbacks.pointExcludedTooHighData);
            return VelkSurfaceGridStatus::kOk;
        }
    }
    if (const VelkClip* clip = getDataClip(); clip && !clip->pointInPolygon(KoGePoint3d(x, y, 0.0)))
        return VelkSurfaceGridStatus::kOk;

    Record* record = getPointRecord(i, j, true);
    if (!record) return VelkSurfaceGridStatus::kFailed;
    if (record->flags & Record::kHasElevation) {
        const VelkSurface::VelkSurfaceBuildCallbacks& callbacks = buildCallbacks();
        if (callbacks.duplicatePoint) callbacks.duplicatePoint(x, y, record->z, z, callbacks.duplicatePointData);
        return VelkSurfaceGridStatus::kPointExists;
    }
    record->flags |= Record::kHasElevation;
    becomeActualCellsAround(i, j);
    m_zMin = std::min(m_zMin, z);
    m_zMax = std::max(m_zMax, z);
    countOneMore(m_numPoints);
    record->z = z;
    m_store->widenExtent(i, j);
    return VelkSurfaceGridStatus::kOk;
}

void VelkSurfaceGridImp::becomeActualCellsAround(std::int32_t i, std::int32_t j)
{
    // The 3 x 3 nodes around (i, j), looked up once: elevated[di + 1][dj + 1].
    bool elevated[3][3];
    for (int di = -1; di <= 1; ++di)
        for (int dj = -1; dj <= 1; ++dj) {
            const Record* r = getPointRecord(i + di, j + dj, false);
            elevated[di + 1][dj + 1] = r && (r->flags & Record::kHasElevation);
        }
    // The cells that have node (i, j) as corner 0, 1, 2 and 3, by the offset of their corner 0.
    static constexpr int kCells[4][2] = {{0, 0}, {-1, 0}, {-1, -1}, {0, -1}};
    for (const auto& at : kCells) {
        const int ci = at[0] + 1, cj = at[1] + 1;
        if (!elevated[ci][cj] || !elevated[ci + 1][cj] || !elevated[ci + 1][cj + 1] || !elevated[ci][cj + 1]) continue;
        Record* corner0 = getPointRecord(i + at[0], j + at[1], false);
        corner0->flags =
            (corner0->flags & ~Record::kMethodMask) | Record::kActualCell | Record::kVisibleCell | Record::kMethod2;
        countOneMore(m_numCells);
    }
}

void VelkSurfaceGridImp::setPointProcessedFlag(std::int32_t i, std::int32_t j, bool on)
{
    Record* record = getPointRecord(i, j, false);
    if (!record) return;
    if (on)
        record->flags |= Record::kPointProcessed;
    else
        record->flags &= ~Record::kPointProcessed;
}

bool VelkSurfaceGridImp::getPointProcessedFlag(std::int32_t i, std::int32_t j)
{
    const Record* record = getPointRecord(i, j, false);
    return record && (record->flags & Record::kPointProcessed);
}
