#pragma once

#include <cstdint>

#include "VelkSurfaceExport.h"
#include "VelkSurfaceGridPoint.h"
#include "platform/geometry/KoGePoint3d.h"

// One cell of a grid, or a leaf sub-cell of a subdivided cell: the handles, indices and positions of
// its four corners, counter-clockwise from the lower left:
//
//     3 ---- 2        edge e joins corner e - 1 to corner e:
//     |      |          0 left (3 -> 0), 1 bottom (0 -> 1), 2 right (1 -> 2), 3 top (2 -> 3)
//     0 ---- 1
//
// Its flags (actual, visible, method, marks) are those of the record of corner 0. A value copies
// freely; nothing is cached in it.
class VELK_EXPORT VelkSurfaceGridCell {
public:
    struct Corner {
        VelkSurfaceGridPointDataEx data;
        VelkSurfaceGridPointLocator locator;
        double x = 0.0;
        double y = 0.0;
    };

    VelkSurfaceGridCell() = default;

    bool isSet() const { return m_isSet; }
    // Clears isSet only.
    void reset() { m_isSet = false; }
    // The groups come in node order (i, j), (i + 1, j), (i, j + 1), (i + 1, j + 1): they become
    // corners 0, 1, 3 and 2.
    void set(const VelkSurfaceGridPointDataEx& d0, const VelkSurfaceGridPointLocator& l0, double x0, double y0,
             const VelkSurfaceGridPointDataEx& d1, const VelkSurfaceGridPointLocator& l1, double x1, double y1,
             const VelkSurfaceGridPointDataEx& d2, const VelkSurfaceGridPointLocator& l2, double x2, double y2,
             const VelkSurfaceGridPointDataEx& d3, const VelkSurfaceGridPointLocator& l3, double x3, double y3);
    // Sets one corner (0 to 3) as it stands; the grid builds its cells this way.
    void setCorner(int corner, const VelkSurfaceGridPointDataEx& data, const VelkSurfaceGridPointLocator& locator,
                   double x, double y);
    void markSet() { m_isSet = true; }
    const Corner& corner(int k) const { return m_corners[k & 3]; }

    bool isActualCell() const;
    bool isVisible() const;
    // Acts only on a set cell.
    void setVisibility(bool visible);
    bool getProcessedFlag() const;
    void setProcessedFlag(bool on);
    bool getProcessed2Flag() const;
    void setProcessed2Flag(bool on);
    bool getSideCheckedFlag(int edge) const;
    void setSideCheckedFlag(int edge, bool on);
    // For an actual cell and edge 0 to 3: the corners the edge joins, z from their records (0.0
    // without one); otherwise the points are left as they are.
    void endPointsOfEdge(int edge, KoGePoint3d& start, KoGePoint3d& end) const;
    // The cell's first corner (in the order 0, 1, 3, 2) that is not a side point, and the quadrant
    // (link 0, 3, 1 or 2) this cell is of that corner's cell.
    void parentOfSubCells(VelkSurfaceGridPointDataEx& data, VelkSurfaceGridPointLocator& locator,
                          VelkSurfaceGridPointLocator::VelkSurfaceGridPointLinkIdentifier& link) const;

    // The side-checked bit of an edge: 0x10 for edge 0, 0x80 for 1, 0x40 for 2, 0x20 for any other.
    static std::uint32_t sideCheckedBit(int edge);

private:
    bool hasFlag(std::uint32_t bit) const;
    void setFlag(std::uint32_t bit, bool on);

    bool m_isSet = false;
    Corner m_corners[4];
};
