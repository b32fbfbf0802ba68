#pragma once

#include <cstdint>
#include <vector>

#include "foundation/KoArray.h"
#include "platform/geometry/KoGePoint3d.h"

class VelkSurfaceTinImp;

// Where a triangle lies against a polygon, by long double arithmetic and brute force over the
// polygon's edges, sharing no code with the library.
namespace velktest {

enum class PolygonSide : std::uint8_t {
    kInside,    // the polygon's border misses the open triangle and the centroid lies inside
    kOutside,   // the border misses the open triangle and the centroid lies outside
    kCrossed,   // the border meets the open triangle
    kAmbiguous, // a corner or the centroid lies off the border but within the near distance of it
};

// The closed segment a-b meets the open counter-clockwise triangle p, q, r.
bool segmentMeetsOpenTriangle(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& p, const KoGePoint3d& q,
                              const KoGePoint3d& r);
// The polygon (open or closed ring) against the counter-clockwise triangle p, q, r.
PolygonSide classifyTriangle(const KoGePoint3d& p, const KoGePoint3d& q, const KoGePoint3d& r,
                             const KoArray<KoGePoint3d>& polygon, double nearDistance);
// The side of every triangle record of the TIN (kAmbiguous for records not in the network).
std::vector<PolygonSide> classifyTinTriangles(VelkSurfaceTinImp& tin, const KoArray<KoGePoint3d>& polygon,
                                              double nearDistance);

} // namespace velktest
