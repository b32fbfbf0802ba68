#pragma once

// The cell walk of a grid in one piece with its callers' steps, for the passes over every cell of
// millions (contours, the elevation range), which decide most cells on their corner elevations.
#include "grid/VelkSurfaceGridImp.h"

template <class Filter, class Callback>
bool VelkSurfaceGridImp::walkFilteredCellCorners(bool visibleOnly, Filter&& filter, Callback&& callback)
{
    // Sub-cells come through the cell walk of their cell.
    struct SubCells {
        bool visibleOnly;
        Filter& filter;
        Callback& callback;
    } subCells{visibleOnly, filter, callback};
    const auto subCell = [](Cell& cell, void* user) {
        auto& s = *static_cast<SubCells*>(user);
        if (s.visibleOnly && !cell.isVisible()) return true;
        VelkSurfaceGridCellCorners corners;
        cell.corner(0).locator.topLevelCoords(corners.i, corners.j);
        for (int k = 0; k < 4; ++k) cornerPoint(cell, k, corners.corners[k]);
        corners.cornerData = cell.corner(0).data;
        const Record* record = corners.cornerData.getRecord();
        corners.flags = record ? record->flags : 0;
        const double z[4] = {corners.corners[0].z, corners.corners[1].z, corners.corners[2].z, corners.corners[3].z};
        if (!s.filter(z, corners.flags)) return true;
        return s.callback(corners);
    };
    constexpr std::uint32_t kCornerOfActualCell = Record::kHasElevation | Record::kActualCell;
    return m_store->forEachCellCorners(
        [&](std::int32_t i, std::int32_t j, Record& record, const Record* const(&records)[4]) {
            if ((record.flags & kCornerOfActualCell) != kCornerOfActualCell) return true;
            if (record.link < m_subdivisionPoints.size()) {
                Cell cell;
                cellAtIJ(cell, i, j);
                VelkSurfaceGridPointDataEx node = handleOf(i, j);
                node.record = &record;
                return enumSubCells(cell, subLinkData(node, Link::kUpperRight), subCell, &subCells, 0);
            }
            if (visibleOnly && !(record.flags & Record::kVisibleCell)) return true;
            // A plain cell: its corners straight from its corner records.
            static constexpr int kDi[4] = {0, 1, 1, 0};
            static constexpr int kDj[4] = {0, 0, 1, 1};
            double z[4];
            for (int k = 0; k < 4; ++k) z[k] = records[k] ? records[k]->z : 0.0;
            if (!filter(z, record.flags)) return true;
            VelkSurfaceGridCellCorners corners;
            corners.i = i;
            corners.j = j;
            corners.flags = record.flags;
            corners.cornerData = handleOf(i, j);
            corners.cornerData.record = &record;
            for (int k = 0; k < 4; ++k) {
                nodePosition(i + kDi[k], j + kDj[k], corners.corners[k].x, corners.corners[k].y);
                corners.corners[k].z = z[k];
            }
            return callback(std::as_const(corners));
        });
}
