/*
 * Resolves point handles to their records and relates a cell's corner and side links to its sides.
 * A handle looks its record up on demand, and the elevation and flag methods all go through that
 * lookup, so they tolerate a missing record. A grid point has to be filled by set before its
 * coordinates mean anything.
 */
#include "VelkSurfaceGridPoint.h"

#include "grid/VelkSurfaceGridImp.h"

using Link = VelkSurfaceGridPointLocator::VelkSurfaceGridPointLinkIdentifier;

bool VelkSurfaceGridPointLocator::linkIsToSameSide(Link link, Link side)
{
    switch (side) {
    case kRightSide:
        return link == kUpperRight || link == kLowerRight;
    case kLeftSide:
        return link == kLowerLeft || link == kUpperLeft;
    case kTopSide:
        return link == kUpperRight || link == kUpperLeft;
    // Bottom side, and any value that is not one of the sides above.
    default:
        return link == kLowerRight || link == kLowerLeft;
    }
}

Link VelkSurfaceGridPointLocator::mirrorWithRespectToSide(Link link, Link side)
{
    // Indexed by the link's numeric value, so the order of entries has to follow the enumerators.
    static constexpr Link kAcrossLeftRight[8] = {kUpperLeft, kLowerLeft,  kLowerRight, kUpperRight,
                                                 kLeftSide,  kBottomSide, kRightSide,  kTopSide};
    static constexpr Link kAcrossTopBottom[8] = {kLowerRight, kUpperRight, kUpperLeft, kLowerLeft,
                                                 kRightSide,  kTopSide,    kLeftSide,  kBottomSide};
    // Keeps the table index in range; other values come back unchanged.
    if (link < 0 || link > 7) return link;
    return side == kRightSide || side == kLeftSide ? kAcrossLeftRight[link] : kAcrossTopBottom[link];
}

void VelkSurfaceGridPointLocator::sublinksToSide(Link side, Link& first, Link& second)
{
    switch (side) {
    case kRightSide:
        first = kUpperRight, second = kLowerRight;
        break;
    case kLeftSide:
        first = kUpperLeft, second = kLowerLeft;
        break;
    case kTopSide:
        first = kUpperRight, second = kUpperLeft;
        break;
    default:
        first = kLowerRight, second = kLowerLeft;
        break;
    }
}

VelkSurfaceGridPointRecord* VelkSurfaceGridPointDataEx::getRecord() const
{
    // Pointers already held win over the lookup, whose result is not stored, so a handle without
    // them searches again on each call.
    if (record) return record;
    if (secondRecord) return secondRecord;
    if (!owner || i == kUnsetIndex || j == kUnsetIndex) return nullptr;
    return owner->getPointRecord(i, j, create);
}

double VelkSurfaceGridPointDataEx::getZ() const
{
    const VelkSurfaceGridPointRecord* rec = getRecord();
    // A missing record reads as 0.0, like a real elevation of zero; getRecord tells them apart.
    return rec ? rec->z : 0.0;
}

void VelkSurfaceGridPointDataEx::setFlags(std::uint32_t bits) const
{
    if (VelkSurfaceGridPointRecord* rec = getRecord()) rec->flags |= bits;
}

void VelkSurfaceGridPointDataEx::setTriangulationMethod(std::uint32_t bits) const
{
    if (VelkSurfaceGridPointRecord* rec = getRecord())
        rec->flags = (rec->flags & ~VelkSurfaceGridPointRecord::kMethodMask) | bits;
}

void VelkSurfaceGridPoint::set(double x, double y, const VelkSurfaceGridPointLocator& locator,
                               const VelkSurfaceGridPointDataEx& data)
{
    m_x = x;
    m_y = y;
    m_i = locator.i();
    m_j = locator.j();
    m_data = data;
    const VelkSurfaceGridPointRecord* rec = data.getRecord();
    // Taken once here; later changes to the record's flags do not reach it.
    m_inGrid = rec && (rec->flags & VelkSurfaceGridPointRecord::kHasElevation);
    m_isSet = true;
}

void VelkSurfaceGridPoint::coordinates(double& x, double& y, double& z) const
{
    x = m_x;
    y = m_y;
    z = getZ();
}

void VelkSurfaceGridPoint::gridIndices(std::int32_t& i, std::int32_t& j) const
{
    // An unset point gives (0, 0), the same as a point set at that node.
    i = m_isSet ? m_i : 0;
    j = m_isSet ? m_j : 0;
}
