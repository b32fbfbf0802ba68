#include <cmath>
#include <numbers>
#include <vector>

#include "VelkSurfaceRegionData.h"
#include "foundation/VelkSurfaceImp.h"
#include "platform/geometry/KoGeLineSeg3d.h"
#include "platform/geometry/KoGeTol.h"
#include "platform/math/VelkClip.h"
#include "platform/math/VelkGeUtils.h"

namespace {

constexpr double kPi = std::numbers::pi;

// The sweep below covers the whole box only for bearings from -3 pi / 2 to 5 pi / 2; others are
// brought into [0, 2 pi) first. Bearings in that range are used as they are, so that an axis
// bearing such as 5 pi / 2 keeps its exact line direction (an ulp off it would flip the sweep's
// starting corner).
double reduceBearing(double angle)
{
    if (angle >= -1.5 * kPi && angle <= 2.5 * kPi) return angle;
    double bearing = std::fmod(angle, 2.0 * kPi);
    if (bearing < 0.0) bearing += 2.0 * kPi;
    return bearing < 2.0 * kPi ? bearing : 0.0;
}

// The line direction as an angle from +x in [0, pi), the bearing being clockwise from +y. A
// direction of pi is taken as 0, the same lines: tan pi is not 0 in floating point, and the sweep
// would lose its first line, the one along the box's south edge.
double lineAngle(double bearing)
{
    double a = bearing <= kPi / 2.0 ? kPi / 2.0 - bearing : 5.0 * kPi / 2.0 - bearing;
    if (kPi <= a && a <= 2.0 * kPi) a -= kPi;
    return a;
}

bool appendPiece(const KoGePoint3d& start, const KoGePoint3d& end, void* pieces)
{
    static_cast<std::vector<KoGeLineSeg3d>*>(pieces)->emplace_back(start, end);
    return true;
}

// The parts of the line that the regions want, in region order.
std::vector<KoGeLineSeg3d> piecesInRegions(const KoGeLineSeg3d& line, const std::vector<VelkSurfaceRegionData>& regions)
{
    std::vector<KoGeLineSeg3d> pieces;
    for (const VelkSurfaceRegionData& region : regions) {
        const VelkClip clip(region.polygon, false);
        if (region.inside)
            clip.go(line.startPoint(), line.endPoint(), appendPiece, &pieces, nullptr, nullptr);
        else
            clip.go(line.startPoint(), line.endPoint(), nullptr, nullptr, appendPiece, &pieces);
    }
    return pieces;
}

} // namespace

void VelkSurfaceImp::generateGridsAlongGivenOrientation(double angle, double spacing, std::vector<KoGeLineSeg3d>& lines,
                                                        KoArray<KoGePoint3d>* box)
{
    // A spacing that is not positive would never end the sweep.
    if (!(spacing > 0.0) || !std::isfinite(angle)) return;
    const double a = lineAngle(reduceBearing(angle));
    const bool vertical = a == kPi / 2.0;
    const double slope = vertical ? INFINITY : std::tan(a);
    const double step = spacing / (vertical ? 1.0 : std::cos(a));

    KoGePoint3d min, max;
    if (box && box->length() == 2) {
        min = (*box)[0];
        max = (*box)[1];
    } else {
        getRange(&min, &max);
    }
    // Rising lines sweep down from the upper-left corner, the others up (or right) from the lower-left.
    double offset = a < kPi / 2.0 && a != 0.0 ? max.y - min.y : 0.0;
    const double advance = slope != 0.0 && !vertical ? -step : step;
    KoGePoint3d p, q;
    while (VelkGeUtils::intersectLineWith2DBoundingBox(slope, offset, min, max, p, q)) {
        // A line that only touches a corner is no line.
        if (!p.isEqualTo(q, KoGeContext::gTol)) lines.emplace_back(p, q);
        const double next = offset + advance;
        if (next == offset) break;
        offset = next;
    }
}

bool VelkSurfaceImp::enumGridLinesAlongOrientation(double angle, double spacing,
                                                   VelkSurface::PointsAlongSegmentCallback callback, void* data,
                                                   std::vector<VelkSurfaceRegionData>& regions,
                                                   KoArray<KoGePoint3d>* box)
{
    if (!callback) return true;
    if (!(spacing > 0.0) || !std::isfinite(angle)) return false;
    std::vector<KoGeLineSeg3d> lines;
    generateGridsAlongGivenOrientation(angle, spacing, lines, box);
    bool result = true;
    for (const KoGeLineSeg3d& line : lines) {
        if (regions.empty()) {
            result = enumPointsAlongLine(line, callback, data);
        } else {
            // The first piece whose sampling fails ends the enumeration: a host that says stop is not
            // called again.
            for (const KoGeLineSeg3d& piece : piecesInRegions(line, regions))
                if (!(result = enumPointsAlongLine(piece, callback, data))) break;
        }
        if (!result) break;
    }
    return result;
}
