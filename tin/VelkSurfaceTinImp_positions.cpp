#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkTinCoordinateLimit.h"

// No point of a TIN lies beyond the coordinate limit, so that bound is the data's box where there
// are no range points: the walk then leaves through the hull for any other outside position.
bool VelkSurfaceTinImp::isOutsideRangeBox(double x, double y) const
{
    if (!isWithinTinCoordinateLimit(x, y)) return true;
    if (m_rangePoints[0] == kNoIndex || m_rangePoints[2] == kNoIndex) return false;
    const double* lo = coordinatesOf(m_rangePoints[0]);
    const double* hi = coordinatesOf(m_rangePoints[2]);
    return !(lo[0] <= x && x <= hi[0] && lo[1] <= y && y <= hi[1]);
}

VelkSurfaceTinPoint* VelkSurfaceTinImp::blankPointRecord()
{
    thread_local VelkSurfaceTinPoint scratch;
    scratch = VelkSurfaceTinPoint{};
    return &scratch;
}
