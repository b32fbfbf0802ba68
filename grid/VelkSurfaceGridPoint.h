#pragma once

#include <cstdint>

#include "VelkSurfacePoint.h"

class VelkSurfaceGridImp;

// Stored 16-byte record of one grid node.
struct VelkSurfaceGridPointRecord {
    double z;
    std::uint32_t flags;
    std::uint32_t link;
};
static_assert(sizeof(VelkSurfaceGridPointRecord) == 16);

// Handle that resolves to the stored record of one grid node.
struct VelkSurfaceGridPointDataEx {
    static constexpr std::int32_t kUnsetIndex = static_cast<std::int32_t>(0x80000001u);

    std::int32_t i = kUnsetIndex;
    std::int32_t j = kUnsetIndex;
    bool create = false;
    VelkSurfaceGridImp* owner = nullptr;
    VelkSurfaceGridPointRecord* record = nullptr;
    VelkSurfaceGridPointRecord* secondRecord = nullptr;

    // The record, or null when the handle resolves to none.
    VelkSurfaceGridPointRecord* getRecord() const;
    // The record's z, 0.0 without a record.
    double getZ() const;
};

// A grid point as enumerations hand it out; its first word is the point view's flag word.
class VelkSurfaceGridPoint : public VelkSurfacePoint {
public:
    VelkSurfaceGridPoint() = default;

    std::int32_t i = -1;
    std::int32_t j = -1;
    VelkSurfaceGridPointDataEx data;
    double x = 0.0;
    double y = 0.0;
    bool isSet = false;
    bool inGrid = false;
};
