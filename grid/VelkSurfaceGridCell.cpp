/*
 * Presents one grid cell through copies of its four corner handles, numbered 0 to 3 around the
 * cell. The flags are not kept in the cell object but in the point record of corner 0, so cell
 * objects over the same record share them. All flag methods end in hasFlag or setFlag, which read
 * false and write nothing while the cell is not set or corner 0 has no record.
 */
#include "VelkSurfaceGridCell.h"

using Record = VelkSurfaceGridPointRecord;

void VelkSurfaceGridCell::set(const VelkSurfaceGridPointDataEx& d0, const VelkSurfaceGridPointLocator& l0, double x0,
                              double y0, const VelkSurfaceGridPointDataEx& d1, const VelkSurfaceGridPointLocator& l1,
                              double x1, double y1, const VelkSurfaceGridPointDataEx& d2,
                              const VelkSurfaceGridPointLocator& l2, double x2, double y2,
                              const VelkSurfaceGridPointDataEx& d3, const VelkSurfaceGridPointLocator& l3, double x3,
                              double y3)
{
    // Node order (i, j), (i + 1, j), (i, j + 1), (i + 1, j + 1) against corners 0, 1, 3, 2.
    setCorner(0, d0, l0, x0, y0);
    setCorner(1, d1, l1, x1, y1);
    setCorner(3, d2, l2, x2, y2);
    setCorner(2, d3, l3, x3, y3);
    m_isSet = true;
}

// Does not mark the cell as set; set() does that once all four corners are in. The mask wraps the
// index, so 4 lands on corner 0 and -1 on corner 3.
void VelkSurfaceGridCell::setCorner(int corner, const VelkSurfaceGridPointDataEx& data,
                                    const VelkSurfaceGridPointLocator& locator, double x, double y)
{
    m_corners[corner & 3] = Corner{data, locator, x, y};
}

bool VelkSurfaceGridCell::hasFlag(std::uint32_t bit) const
{
    if (!m_isSet) return false;
    const Record* record = m_corners[0].data.getRecord();
    return record && (record->flags & bit);
}

void VelkSurfaceGridCell::setFlag(std::uint32_t bit, bool on)
{
    if (!m_isSet) return;
    Record* record = m_corners[0].data.getRecord();
    if (!record) return;
    if (on)
        record->flags |= bit;
    else
        record->flags &= ~bit;
}

bool VelkSurfaceGridCell::isActualCell() const
{
    return hasFlag(Record::kActualCell);
}

bool VelkSurfaceGridCell::isVisible() const
{
    // setVisibility can put the visible bit on a record that starts no actual cell, so both bits
    // are needed.
    return isActualCell() && hasFlag(Record::kVisibleCell);
}

void VelkSurfaceGridCell::setVisibility(bool visible)
{
    setFlag(Record::kVisibleCell, visible);
}

bool VelkSurfaceGridCell::getProcessedFlag() const
{
    return hasFlag(Record::kCellProcessed);
}

void VelkSurfaceGridCell::setProcessedFlag(bool on)
{
    setFlag(Record::kCellProcessed, on);
}

bool VelkSurfaceGridCell::getProcessed2Flag() const
{
    return hasFlag(Record::kCellProcessed2);
}

void VelkSurfaceGridCell::setProcessed2Flag(bool on)
{
    setFlag(Record::kCellProcessed2, on);
}

// Any number other than 0, 1 or 2 falls to side 3, so an edge out of range touches that side's
// bit.
std::uint32_t VelkSurfaceGridCell::sideCheckedBit(int edge)
{
    switch (edge) {
    case 0:
        return Record::kSideChecked0;
    case 1:
        return Record::kSideChecked1;
    case 2:
        return Record::kSideChecked2;
    default:
        return Record::kSideChecked3;
    }
}

bool VelkSurfaceGridCell::getSideCheckedFlag(int edge) const
{
    return hasFlag(sideCheckedBit(edge));
}

void VelkSurfaceGridCell::setSideCheckedFlag(int edge, bool on)
{
    setFlag(sideCheckedBit(edge), on);
}

// Edge e ends at corner e and starts at the one before it: edge 1 runs from corner 0 to 1, edge 0
// from corner 3 to 0. For a cell that is not actual or an edge out of range, start and end keep
// what the caller had in them.
void VelkSurfaceGridCell::endPointsOfEdge(int edge, KoGePoint3d& start, KoGePoint3d& end) const
{
    if (!isActualCell() || edge < 0 || edge > 3) return;
    const Corner& from = m_corners[(edge + 3) & 3];
    const Corner& to = m_corners[edge];
    start.set(from.x, from.y, from.data.getZ());
    end.set(to.x, to.y, to.data.getZ());
}

// Takes the first corner in node order that has a record and is not a side point, with the link
// that leads from that corner into the cell. A corner 0 without a record is taken for the time
// being and gives way to a later corner that qualifies.
void VelkSurfaceGridCell::parentOfSubCells(VelkSurfaceGridPointDataEx& data, VelkSurfaceGridPointLocator& locator,
                                           VelkSurfaceGridPointLocator::VelkSurfaceGridPointLinkIdentifier& link) const
{
    using Locator = VelkSurfaceGridPointLocator;
    static constexpr int kCornerOrder[4] = {0, 1, 3, 2};
    // Indexed by step k, not by corner number: step 2 is corner 3, the upper left one, from which
    // the cell lies to the lower right.
    static constexpr Locator::VelkSurfaceGridPointLinkIdentifier kLinkOfCorner[4] = {
        Locator::kUpperRight, Locator::kUpperLeft, Locator::kLowerRight, Locator::kLowerLeft};
    // When all four corners are side points, data stays empty and locator and link are left
    // unchanged.
    data = VelkSurfaceGridPointDataEx{};
    for (int k = 0; k < 4; ++k) {
        const Corner& corner = m_corners[kCornerOrder[k]];
        const Record* record = corner.data.getRecord();
        const bool sidePoint = record && (record->flags & Record::kSidePoint);
        if (sidePoint || (k > 0 && data.getRecord())) continue;
        data = corner.data;
        locator = corner.locator;
        link = kLinkOfCorner[k];
    }
}
