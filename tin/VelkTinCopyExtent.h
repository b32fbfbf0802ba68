#pragma once

#include <cstdint>
#include <limits>

#include "tin/VelkSurfaceTinImp.h"

// The extent and the four extreme points (left, bottom, right, top, then left again) of the points
// copied into a new TIN, which closes the copy with range points and an exterior ring.
class VelkTinCopyExtent {
public:
    void add(VelkSurfaceTinImp& tin, std::uint32_t point)
    {
        const VelkSurfaceTinPoint& p = *tin.pointRecord(point);
        if (m_extremes[0] == kNoIndex)
            for (std::uint32_t& extreme : m_extremes) extreme = point;
        else
            tin.updateExtremePoints(m_extremes, point);
        widen(m_min[0], m_max[0], p.m_x);
        widen(m_min[1], m_max[1], p.m_y);
        widen(m_min[2], m_max[2], p.m_z);
    }
    bool isEmpty() const { return m_extremes[0] == kNoIndex; }
    const std::uint32_t* extremes() const { return m_extremes; }
    // The range points of the copy around what was copied.
    void applyRange(VelkSurfaceTinImp& tin) const
    {
        tin.setRange(m_min[0], m_min[1], m_min[2], m_max[0], m_max[1], m_max[2]);
    }
    // Widens the copy's range to the extent, keeping what it covers already.
    void widenRange(VelkSurfaceTinImp& tin) const
    {
        tin.updateRange(m_min[0], m_min[1], m_min[2], nullptr);
        tin.updateRange(m_max[0], m_max[1], m_max[2], nullptr);
    }

private:
    static void widen(double& low, double& high, double value)
    {
        if (value < low) low = value;
        if (value > high) high = value;
    }

    std::uint32_t m_extremes[5] = {kNoIndex, kNoIndex, kNoIndex, kNoIndex, kNoIndex};
    double m_min[3] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::infinity()};
    double m_max[3] = {-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()};
};
