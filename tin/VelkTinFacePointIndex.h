#pragma once

#include <cstdint>
#include <vector>

class VelkBitArray;
class VelkSurfaceTinImp;

// The points a face list creates, for the lookup of every face vertex. It answers as a search of
// plan cells no smaller than the coincidence tolerance would: the live point within the tolerance
// in x and in y, the least cell first (by x, then y) and in a cell the newest point first.
// The points are kept with their plan positions in blocks of a coarse grid over the faces'
// extent, and the blocks lie in memory tile by tile, so that faces read near each other look up
// memory near each other, also for a point met again long after it was created.
class VelkTinFacePointIndex {
public:
    // expectedPoints sizes the grid; it grows with the points added.
    VelkTinFacePointIndex(VelkSurfaceTinImp& tin, double minX, double minY, double maxX, double maxY,
                          std::uint64_t expectedPoints);

    // A point of the index with the z it was added with.
    struct Found {
        std::uint32_t point;
        double z;
    };
    // The point a vertex at (x, y) stands for while points are only being added: the point at
    // exactly (x, y) unless crowded marks it, else as find; point none when there is none.
    Found lookupWhileAdding(double x, double y, const VelkBitArray& crowded) const;
    // Start loading what a lookup at (x, y) reads first, then what it reads next: for lookups a
    // few calls later. Hints only.
    void prefetchBlock(double x, double y) const { __builtin_prefetch(&m_heads[slotAt(x, y)]); }
    void prefetchNewest(double x, double y) const
    {
        if (const std::uint32_t e = m_heads[slotAt(x, y)]; e != kNone) __builtin_prefetch(&m_entries[e]);
    }
    // The first live point within the tolerance of (x, y) in the order above; none when there is none.
    std::uint32_t find(double x, double y) const;
    // Calls near(point) for every live point within reach of (x, y) in x and in y.
    template <typename Near>
    void forEachNear(double x, double y, double reach, Near near) const
    {
        visit(x, y, reach, [&](std::uint32_t entry) {
            if (isLive(m_entries[entry].point)) near(m_entries[entry].point);
        });
    }
    // point's record holds (x, y, z) already.
    void add(std::uint32_t point, double x, double y, double z);
    double tolerance() const { return m_tolerance; }

private:
    struct Entry {
        double x, y, z;
        std::uint32_t point;
        // The block's next older entry.
        std::uint32_t next;
    };
    struct Axis {
        double origin = 0.0, scale = 0.0;
        std::uint32_t blocks = 8;
        // Blocks grow with the coordinate and clamp at the grid's sides, so a point within reach of a
        // position lies in a block between those of the reach's ends.
        std::uint32_t blockOf(double v) const
        {
            const double scaled = (v - origin) * scale;
            if (!(scaled > 0.0)) return 0;
            return scaled >= double(blocks - 1) ? blocks - 1 : static_cast<std::uint32_t>(scaled);
        }
    };

    // Calls f(entry) for the entries within reach of (x, y) in x and in y, live or not.
    template <typename F>
    void visit(double x, double y, double reach, F f) const
    {
        const std::uint32_t bx0 = m_axisX.blockOf(x - reach), bx1 = m_axisX.blockOf(x + reach);
        const std::uint32_t by0 = m_axisY.blockOf(y - reach), by1 = m_axisY.blockOf(y + reach);
        for (std::uint32_t by = by0; by <= by1; ++by)
            for (std::uint32_t bx = bx0; bx <= bx1; ++bx)
                for (std::uint32_t e = m_heads[slotOf(bx, by)]; e != kNone; e = m_entries[e].next) {
                    const Entry& entry = m_entries[e];
                    if (x - reach <= entry.x && entry.x <= x + reach && y - reach <= entry.y && entry.y <= y + reach)
                        f(e);
                }
    }
    // Of entries a and b within the tolerance of one position, the one the cell search meets first.
    bool comesBefore(std::uint32_t a, std::uint32_t b) const;
    bool isLive(std::uint32_t point) const;
    std::uint32_t firstLive(double x, double y, bool checkRemoved) const;
    // Tiles of 8 x 8 blocks, row by row; the blocks of a tile in Morton order.
    std::uint64_t slotOf(std::uint32_t bx, std::uint32_t by) const
    {
        const auto spread = [](std::uint32_t v) { return (v & 1u) | ((v & 2u) << 1) | ((v & 4u) << 2); };
        const std::uint64_t tile = std::uint64_t{by >> 3} * (m_axisX.blocks >> 3) + (bx >> 3);
        return (tile << 6) | spread(bx & 7u) | (spread(by & 7u) << 1);
    }
    std::uint64_t slotAt(double x, double y) const { return slotOf(m_axisX.blockOf(x), m_axisY.blockOf(y)); }
    void layOutBlocks(std::uint64_t blocks);
    // Far cells are clamped together; the distance test still decides.
    std::int64_t cellOf(double v, double origin) const;

    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    VelkSurfaceTinImp& m_tin;
    double m_tolerance, m_cell = 1.0, m_cellX0, m_cellY0;
    double m_minX, m_minY, m_maxX, m_maxY;
    Axis m_axisX, m_axisY;
    std::vector<std::uint32_t> m_heads;
    std::vector<Entry> m_entries;
};
