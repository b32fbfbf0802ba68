#pragma once

#include <cstdint>

#include "VelkSurfaceExport.h"
#include "platform/geometry/KoGePoint2d.h"
#include "platform/geometry/KoGePoint3d.h"

// The point view that point enumerations hand out: the first word of a TIN point record or of a
// grid point value. Its flag word:
//   bit 0      deleted
//   bits 1-5   one-bit flags of the record built on it (the TIN point: 1 processed, 5 duplicate)
//   bits 6-8   point-type code 0..4; code 0 is a grid point, codes 1..4 a TIN point
//   bits 9-31  not touched by this class
// A reference handed out always refers to one of the two records; the type code tells which.
class VELK_EXPORT VelkSurfacePoint {
public:
    // Bit values, usable as filter masks; stored as the codes 0 to 4.
    enum VelkSurfacePointType : std::uint32_t {
        kGridPoint = 0,
        kRangePoint = 1,
        kAddedPoint = 2,
        kPointType4 = 4,
        kPointType8 = 8,
    };

    static constexpr std::uint32_t kDeletedBit = 0x1;
    static constexpr std::uint32_t kOneBitFlagsMask = 0x3F;
    static constexpr std::uint32_t kTypeCodeShift = 6;
    static constexpr std::uint32_t kTypeCodeMask = 0x7u << kTypeCodeShift;
    static constexpr std::uint32_t kOwnBitsMask = kOneBitFlagsMask | kTypeCodeMask;

    // Not deleted, no flags, code 0. A new word has no earlier bits to keep, so all of it starts clear.
    VelkSurfacePoint() = default;
    // Not deleted, no flags, the code of the type.
    explicit VelkSurfacePoint(VelkSurfacePointType type);
    VelkSurfacePoint(const VelkSurfacePoint&) = default;
    // Copies the whole word.
    VelkSurfacePoint& operator=(const VelkSurfacePoint&) = default;
    // Copies bits 0 to 8 only; bits 9 to 31 of the target stay.
    VelkSurfacePoint& operator=(VelkSurfacePoint&& other);

    // Unknown values store code 0.
    void setPointType(const VelkSurfacePointType& type);
    // Codes 5 to 7 read as 0.
    VelkSurfacePointType getPointType() const;
    std::uint32_t typeCode() const { return (m_flags & kTypeCodeMask) >> kTypeCodeShift; }
    bool isGridPoint() const { return typeCode() == 0; }

    // A TIN point: bit 0. A grid point: deleted unless it is set and in the grid.
    bool getDeletedFlag() const;
    double getX() const;
    double getY() const;
    // A grid point without a stored record has z 0.0.
    double getZ() const;
    operator KoGePoint3d() const { return {getX(), getY(), getZ()}; }
    operator KoGePoint2d() const { return {getX(), getY()}; }

    std::uint32_t flagWord() const { return m_flags; }
    void setFlagWord(std::uint32_t flags) { m_flags = flags; }

private:
    std::uint32_t m_flags = 0;
};

static_assert(sizeof(VelkSurfacePoint) == 4);
