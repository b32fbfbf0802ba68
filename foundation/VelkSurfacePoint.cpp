/*
 * Answers coordinate, type and deleted-flag queries for two kinds of point record through one base
 * class. isGridPoint() picks the source: a grid point is cast to VelkSurfaceGridPoint and asked,
 * while any other point's coordinates are read at fixed byte offsets from its own address. The
 * point type is a small code inside m_flags, so writers replace only their own bits and keep the
 * rest.
 */
#include "VelkSurfacePoint.h"

#include <cstring>

#include "VelkSurfaceGridPoint.h"

namespace {

// Byte offsets of x, y and z in the TIN point record: flag word, owner triangle, then the doubles.
constexpr std::size_t kTinXOffset = 8;
constexpr std::size_t kTinYOffset = 16;
constexpr std::size_t kTinZOffset = 24;

// Reads beyond the base object, so the point must be the start of a full TIN record in place, not
// a separate copy of the base.
double tinCoordinate(const VelkSurfacePoint& point, std::size_t offset)
{
    double value;
    std::memcpy(&value, reinterpret_cast<const char*>(&point) + offset, sizeof value);
    return value;
}

const VelkSurfaceGridPoint& asGridPoint(const VelkSurfacePoint& point)
{
    return static_cast<const VelkSurfaceGridPoint&>(point);
}

std::uint32_t codeOfType(VelkSurfacePoint::VelkSurfacePointType type)
{
    switch (type) {
    case VelkSurfacePoint::kRangePoint:
        return 1;
    case VelkSurfacePoint::kAddedPoint:
        return 2;
    case VelkSurfacePoint::kPointType4:
        return 3;
    case VelkSurfacePoint::kPointType8:
        return 4;
    default:
        return 0;
    }
}

} // namespace

VelkSurfacePoint::VelkSurfacePoint(VelkSurfacePointType type)
{
    setPointType(type);
}

// Only the bits under kOwnBitsMask come from other; the remaining flag bits stay those of this
// point.
VelkSurfacePoint& VelkSurfacePoint::operator=(VelkSurfacePoint&& other)
{
    m_flags = (m_flags & ~kOwnBitsMask) | (other.m_flags & kOwnBitsMask);
    return *this;
}

void VelkSurfacePoint::setPointType(const VelkSurfacePointType& type)
{
    m_flags = (m_flags & ~kTypeCodeMask) | (codeOfType(type) << kTypeCodeShift);
}

VelkSurfacePoint::VelkSurfacePointType VelkSurfacePoint::getPointType() const
{
    // Eight entries cover every three-bit code. kPointType4 is stored as 3 and read back from
    // entry 3; the unassigned codes 5 to 7 read as grid points.
    static constexpr VelkSurfacePointType kTypeOfCode[] = {kGridPoint,  kRangePoint, kAddedPoint, kPointType4,
                                                           kPointType8, kGridPoint,  kGridPoint,  kGridPoint};
    return kTypeOfCode[typeCode()];
}

bool VelkSurfacePoint::getDeletedFlag() const
{
    if (!isGridPoint()) return (m_flags & kDeletedBit) != 0;
    return asGridPoint(*this).getDeletedFlag();
}

double VelkSurfacePoint::getX() const
{
    return isGridPoint() ? asGridPoint(*this).getX() : tinCoordinate(*this, kTinXOffset);
}

double VelkSurfacePoint::getY() const
{
    return isGridPoint() ? asGridPoint(*this).getY() : tinCoordinate(*this, kTinYOffset);
}

double VelkSurfacePoint::getZ() const
{
    return isGridPoint() ? asGridPoint(*this).getZ() : tinCoordinate(*this, kTinZOffset);
}
