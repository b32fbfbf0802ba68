#pragma once

#include <cstdint>

#include "VelkSurfaceExport.h"
#include "foundation/KoArray.h"
#include "platform/geometry/KoGePoint3d.h"

// Yields one breakline (a polyline) at a time; the host implements it.
class VELK_EXPORT VelkBreaklinesReader {
public:
    virtual ~VelkBreaklinesReader() = default;
    // Replaces points by the next breakline; false past the last one.
    virtual bool nextBreakline(KoArray<KoGePoint3d>& points) = 0;
    virtual void startOver() = 0;
    virtual std::int32_t numBreaklines() = 0;

protected:
    VelkBreaklinesReader() = default;
    VelkBreaklinesReader(const VelkBreaklinesReader&) = default;
    VelkBreaklinesReader& operator=(const VelkBreaklinesReader&) = default;
};
