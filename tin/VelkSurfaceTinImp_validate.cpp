#include <cstdint>

#include "VelkSurfacePoint.h"
#include "platform/utility/VelkDebuggerPrintf.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkTinPredicates.h"

namespace {

struct ValidationWalk {
    VelkSurfaceTinImp* tin;
    VelkTinValidationCounts* counts;
};

// Validation only reads: an index past a record array (possible only in a damaged TIN) is
// counted as a fault instead of growing the array.
bool validateTriangle(std::uint32_t tri, void* user)
{
    auto& walk = *static_cast<ValidationWalk*>(user);
    VelkSurfaceTinImp& tin = *walk.tin;
    VelkTinValidationCounts& c = *walk.counts;
    VelkSurfaceTinFile& records = tin.records();
    const VelkSurfaceTinTriangle t = *records.triangle(tri);

    ++c.totalTriangles;
    if (!tin.getDeletedFlag(tri)) ++c.visibleTriangles;

    bool verticesExist = true;
    bool touchesRange = false;
    KoGePoint3d corners[3];
    for (int k = 0; k < 3; ++k) {
        const std::uint32_t v = t.m_points[k];
        if (v >= records.pointCount()) {
            verticesExist = false;
            continue;
        }
        const VelkSurfaceTinPoint& p = *records.point(v);
        corners[k] = p;
        const bool isRange = tin.isRangePoint(v);
        touchesRange = touchesRange || isRange;
        if (isRange != (VelkSurfaceTinFile::pointTypeOf(p) == VelkSurfacePoint::kRangePoint))
            ++c.misclassifiedRangePoints;
    }
    if (touchesRange != tin.triangleHasRangePoint(tri)) ++c.misclassifiedRangeTriangles;
    if (!verticesExist || !isCounterClockwise(&corners[0].x, &corners[1].x, &corners[2].x)) ++c.nonCcwTriangles;

    bool open = false;
    for (std::uint32_t i = 0; i < 3; ++i) {
        const std::uint32_t nb = t.m_neighbors[i];
        if (nb == kNoIndex) {
            open = true;
            continue;
        }
        if (nb >= records.triangleCount()) {
            ++c.badNeighbors;
            continue;
        }
        const VelkSurfaceTinTriangle n = *records.triangle(nb);
        const std::uint32_t j = n.findEdgeFacingNeighbor(tri);
        if (j >= 3) {
            ++c.badNeighbors;
            continue;
        }
        if (n.m_points[j] != t.m_points[(i + 1) % 3]) ++c.nonSharedPoints;
        if (n.m_points[(j + 1) % 3] != t.m_points[i]) ++c.nonSharedPoints;
    }
    if (open) ++c.boundaryTriangles;
    return true;
}

} // namespace

bool VelkSurfaceTinImp::validate(VelkTinValidationCounts* counts)
{
    VelkTinValidationCounts local;
    VelkTinValidationCounts& c = counts ? *counts : local;
    c = VelkTinValidationCounts();
    c.tin = this;
    ValidationWalk walk{this, &c};
    m_records->enumTriangles(validateTriangle, &walk, false);

    const bool valid = c.nonCcwTriangles == 0 && c.badNeighbors == 0 && c.nonSharedPoints == 0 &&
                       c.misclassifiedRangePoints == 0 && c.misclassifiedRangeTriangles == 0 &&
                       (c.totalTriangles < 3 || c.boundaryTriangles == 4);
    if (valid) return true;

    VelkDebuggerPrintf(L"TIN validation failed.\n");
    VelkDebuggerPrintf(L"Surface name: %s\n", getName(nullptr));
    VelkDebuggerPrintf(L"Total triangles                   = %d\n", c.totalTriangles);
    VelkDebuggerPrintf(L"Non-ccw triangles                 = %d        (should be 0)\n", c.nonCcwTriangles);
    VelkDebuggerPrintf(L"Visible triangles                 = %d\n", c.visibleTriangles);
    VelkDebuggerPrintf(L"Boundary triangles                = %d        (should be 4)\n", c.boundaryTriangles);
    VelkDebuggerPrintf(L"Bad neighbors                     = %d        (should be 0)\n", c.badNeighbors);
    VelkDebuggerPrintf(L"Non-shared points                 = %d        (should be 0)\n", c.nonSharedPoints);
    VelkDebuggerPrintf(L"Mis-classified range points       = %d        (should be 0)\n", c.misclassifiedRangePoints);
    VelkDebuggerPrintf(L"Mis-classified range triangles    = %d        (should be 0)\n", c.misclassifiedRangeTriangles);
    return false;
}
