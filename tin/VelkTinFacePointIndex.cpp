#include "tin/VelkTinFacePointIndex.h"

#include <algorithm>
#include <cmath>

#include "VelkSurfaceTolerances.h"
#include "foundation/VelkBitArray.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

// Four blocks a point: a lookup mostly reads the one entry it finds, where every entry of a
// longer chain would be a wait for memory. The grid is refined when there are half as many
// blocks as points, and stays within 32 MB of heads.
constexpr std::uint64_t kBlocksPerPoint = 4;
constexpr std::uint64_t kRefineAtPointsPerBlock = 2;
constexpr std::uint64_t kMaxBlocks = std::uint64_t{1} << 23;
constexpr std::uint32_t kMaxBlocksPerAxis = 1u << 16;

std::uint32_t roundUpToTile(double blocks)
{
    const double clamped = std::clamp(blocks, 8.0, double(kMaxBlocksPerAxis));
    return (static_cast<std::uint32_t>(clamped) + 7u) & ~7u;
}

} // namespace

VelkTinFacePointIndex::VelkTinFacePointIndex(VelkSurfaceTinImp& tin, double minX, double minY, double maxX,
                                             double maxY, std::uint64_t expectedPoints)
    : m_tin(tin), m_tolerance(VelkSurfaceTolerances::m_pointLiesOnPoint), m_cellX0(minX), m_cellY0(minY),
      m_minX(minX), m_minY(minY), m_maxX(maxX), m_maxY(maxY)
{
    const double span = std::max(maxX - minX, maxY - minY);
    // Four tolerances across: most positions then reach one cell, rarely two or four.
    m_cell = std::max(4.0 * m_tolerance, std::isfinite(span) && span > 0.0 ? span / double(1 << 30) : 0.0);
    if (!(m_cell > 0.0) || !std::isfinite(m_cellX0) || !std::isfinite(m_cellY0)) m_cell = 1.0, m_cellX0 = m_cellY0 = 0.0;
    const std::uint64_t expected = std::min(expectedPoints, kMaxBlocks);
    m_entries.reserve(static_cast<std::size_t>(expected));
    layOutBlocks(expected * kBlocksPerPoint);
}

void VelkTinFacePointIndex::layOutBlocks(std::uint64_t blocks)
{
    const double total = double(std::clamp<std::uint64_t>(blocks, 64, kMaxBlocks));
    const double spanX = m_maxX - m_minX, spanY = m_maxY - m_minY;
    const bool wide = std::isfinite(spanX) && spanX > 0.0, high = std::isfinite(spanY) && spanY > 0.0;
    // Square blocks where both sides have a length; a side without one is a single row of blocks.
    double across = wide && high ? std::sqrt(total * spanX / spanY) : wide ? total : 8.0;
    m_axisX.blocks = roundUpToTile(across);
    m_axisY.blocks = roundUpToTile(high ? total / double(m_axisX.blocks) : 8.0);
    m_axisX.origin = std::isfinite(m_minX) ? m_minX : 0.0;
    m_axisY.origin = std::isfinite(m_minY) ? m_minY : 0.0;
    m_axisX.scale = wide ? double(m_axisX.blocks) / spanX : 0.0;
    m_axisY.scale = high ? double(m_axisY.blocks) / spanY : 0.0;
    m_heads.assign(std::size_t{m_axisX.blocks} * m_axisY.blocks, kNone);
    // Chained again oldest first, so that each block's chain still runs newest first.
    for (std::uint32_t e = 0; e < m_entries.size(); ++e) {
        Entry& entry = m_entries[e];
        std::uint32_t& head = m_heads[slotAt(entry.x, entry.y)];
        entry.next = head;
        head = e;
    }
}

void VelkTinFacePointIndex::add(std::uint32_t point, double x, double y, double z)
{
    std::uint32_t& head = m_heads[slotAt(x, y)];
    const auto entry = static_cast<std::uint32_t>(m_entries.size());
    m_entries.push_back({x, y, z, point, head});
    head = entry;
    if (m_entries.size() > kRefineAtPointsPerBlock * m_heads.size() && m_heads.size() < kMaxBlocks)
        layOutBlocks(4 * m_heads.size());
}

std::int64_t VelkTinFacePointIndex::cellOf(double v, double origin) const
{
    const double c = std::floor((v - origin) / m_cell);
    return c > 0x3FFFFFFF ? 0x3FFFFFFF : c < -0x3FFFFFFF ? -0x3FFFFFFF : static_cast<std::int64_t>(c);
}

bool VelkTinFacePointIndex::comesBefore(std::uint32_t a, std::uint32_t b) const
{
    const Entry &ea = m_entries[a], &eb = m_entries[b];
    const std::int64_t ax = cellOf(ea.x, m_cellX0), bx = cellOf(eb.x, m_cellX0);
    if (ax != bx) return ax < bx;
    const std::int64_t ay = cellOf(ea.y, m_cellY0), by = cellOf(eb.y, m_cellY0);
    if (ay != by) return ay < by;
    return a > b;
}

bool VelkTinFacePointIndex::isLive(std::uint32_t point) const
{
    return !(m_tin.pointRecord(point)->m_flags & VelkSurfaceTinPoint::kRemovedMask);
}

std::uint32_t VelkTinFacePointIndex::firstLive(double x, double y, bool checkRemoved) const
{
    std::uint32_t best = kNone;
    visit(x, y, m_tolerance, [&](std::uint32_t e) {
        if ((!checkRemoved || isLive(m_entries[e].point)) && (best == kNone || comesBefore(e, best))) best = e;
    });
    return best == kNone ? kNone : m_entries[best].point;
}

std::uint32_t VelkTinFacePointIndex::find(double x, double y) const
{
    return firstLive(x, y, true);
}

// No point of the index is removed or moved while points are added, so the records need no read.
VelkTinFacePointIndex::Found VelkTinFacePointIndex::lookupWhileAdding(double x, double y,
                                                                      const VelkBitArray& crowded) const
{
    std::uint32_t exact = kNone, best = kNone;
    visit(x, y, m_tolerance, [&](std::uint32_t e) {
        if (m_entries[e].x == x && m_entries[e].y == y) exact = e;
        if (best == kNone || comesBefore(e, best)) best = e;
    });
    if (exact != kNone) {
        const Entry& entry = m_entries[exact];
        if (!(entry.point < crowded.size() && crowded[entry.point])) return {entry.point, entry.z};
    }
    if (best == kNone) return {kNone, 0.0};
    return {m_entries[best].point, m_entries[best].z};
}
