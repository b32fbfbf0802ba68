// Edits of a grid beyond point addition: raising and lowering, hiding the cells along a grid line,
// deleting and changing one point, and transforming the lattice. None changes the counters, which
// count additions.
#include <algorithm>
#include <cmath>
#include <limits>

#include "grid/VelkSurfaceGridImp.h"
#include "platform/geometry/KoGeMatrix3d.h"
#include "platform/geometry/KoGePlane.h"

namespace {

using Record = VelkSurfaceGridPointRecord;
using Cell = VelkSurfaceGridCell;

constexpr int kNone = 4;
// Step vectors of a transformed lattice count as perpendicular within this fraction of their lengths.
constexpr double kPerpendicularTolerance = 1e-9;

template <class F>
bool walkPoints(VelkSurfaceGridImp& grid, F& f)
{
    return grid.enumGridPoints([](VelkSurfaceGridPoint& point, void* data) { return (*static_cast<F*>(data))(point); },
                               &f, false);
}

} // namespace

VelkSurfaceStatus::Status VelkSurfaceGridImp::raiseLower(double dz)
{
    auto raise = [dz](VelkSurfaceGridPoint& point) {
        if (Record* record = point.data().getRecord()) record->z = point.data().getZ() + dz;
        return true;
    };
    const bool walked = walkPoints(*this, raise);
    m_zMin += dz;
    m_zMax += dz;
    return walked ? VelkSurfaceStatus::kOk : VelkSurfaceStatus::kFailed;
}

VelkSurfaceStatus::Status VelkSurfaceGridImp::deleteLineAtXY(double x, double y)
{
    const double tolerance = 0.1 * std::min(m_geometry.xSpacing, m_geometry.ySpacing);
    Cell cell;
    Edge edge;
    Corner corner;
    locateXY(x, y, cell, edge, corner, tolerance);
    if (edge == VelkSurfaceGrid::kNoCellEdge || !cell.isSet()) return VelkSurfaceStatus::kNoEdgeFound;
    static constexpr int kAcrossDi[4] = {-1, 0, 1, 0};
    static constexpr int kAcrossDj[4] = {0, -1, 0, 1};
    std::int32_t i, j;
    cell.corner(0).locator.topLevelCoords(i, j);
    Cell across;
    cellAtIJ(across, i + kAcrossDi[edge], j + kAcrossDj[edge]);
    for (Cell* side : {&cell, &across})
        if (side->isActualCell()) side->setVisibility(false);
    return VelkSurfaceStatus::kOk;
}

VelkSurfaceGridStatus::Status VelkSurfaceGridImp::deletePoint(std::int32_t i, std::int32_t j)
{
    Record* record = getPointRecord(i, j, false);
    if (!record) return VelkSurfaceGridStatus::kNoPoint;
    // The four cells with (i, j) as a corner are no longer actual; a second delete finds the record
    // and does the same again.
    record->flags &= ~(Record::kHasElevation | Record::kActualCell);
    for (const auto& [di, dj] : {std::pair{-1, 0}, std::pair{-1, -1}, std::pair{0, -1}})
        if (Record* corner0 = getPointRecord(i + di, j + dj, false)) corner0->flags &= ~Record::kActualCell;
    return VelkSurfaceGridStatus::kOk;
}

VelkSurfaceGridStatus::Status VelkSurfaceGridImp::modifyPoint(std::int32_t i, std::int32_t j, double value,
                                                              bool relative)
{
    Record* record = getPointRecord(i, j, false);
    // Every node of a stored block has a record; one without an elevation is no point to change.
    if (!record || !(record->flags & Record::kHasElevation)) return VelkSurfaceGridStatus::kNoPoint;
    const double old = record->z;
    const double z = relative ? old + value : value;
    if (!std::isfinite(z)) return VelkSurfaceGridStatus::kFailed;
    const double tolerance = KoGeContext::gTol.equalPoint();
    const bool atRangeEdge = std::fabs(old - m_zMin) <= tolerance || std::fabs(old - m_zMax) <= tolerance;
    record->z = z;
    if (std::fabs(relative ? value : old - value) <= tolerance) return VelkSurfaceGridStatus::kOk;
    if (atRangeEdge) {
        double low = std::numeric_limits<double>::max(), high = std::numeric_limits<double>::lowest();
        auto widen = [&](VelkSurfaceGridPoint& point) {
            const double pz = point.data().getZ();
            low = std::min(low, pz);
            high = std::max(high, pz);
            return true;
        };
        (void)walkPoints(*this, widen);
        m_zMin = low;
        m_zMax = high;
    } else if (z > m_zMax) {
        m_zMax = z;
    } else if (z < m_zMin) {
        m_zMin = z;
    }
    return VelkSurfaceGridStatus::kOk;
}

VelkSurfaceStatus::Status VelkSurfaceGridImp::transformBy(const KoGeMatrix3d& matrix)
{
    // The lattice after the transformation, from the images of the origin and of its two neighbour
    // nodes in the plane z = 0. A grid keeps only an origin, two spacings and an orientation, so a
    // transformation whose plan image of the lattice is not a turned lattice (a mirror, a shear, an
    // unequal scale across the grid's axes, a collapse) would misplace the nodes: refused.
    const KoGePoint3d o(m_geometry.originX, m_geometry.originY, 0.0);
    const KoGePoint3d origin = matrix.apply(o);
    const KoGePoint3d alongI = matrix.apply(KoGePoint3d(o.x + m_ax, o.y + m_ay, 0.0));
    const KoGePoint3d alongJ = matrix.apply(KoGePoint3d(o.x + m_bx, o.y + m_by, 0.0));
    const double ax = alongI.x - origin.x, ay = alongI.y - origin.y;
    const double bx = alongJ.x - origin.x, by = alongJ.y - origin.y;
    const double xSpacing = std::hypot(ax, ay), ySpacing = std::hypot(bx, by);
    const bool finite =
        std::isfinite(origin.x) && std::isfinite(origin.y) && std::isfinite(xSpacing) && std::isfinite(ySpacing);
    if (!finite || !(xSpacing > 0.0) || !(ySpacing > 0.0)) return VelkSurfaceStatus::kFailed;
    const bool perpendicular = std::fabs(ax * bx + ay * by) <= kPerpendicularTolerance * xSpacing * ySpacing;
    const bool turnedLeft = ax * by - ay * bx > 0.0;
    if (!perpendicular || !turnedLeft) return VelkSurfaceStatus::kFailed;

    m_geometry.originX = origin.x;
    m_geometry.originY = origin.y;
    m_geometry.xSpacing = xSpacing;
    m_geometry.ySpacing = ySpacing;
    m_geometry.orientation = KoGeVector3d(ax, ay, 0.0).angleOnPlane(KoGePlane::kXYPlane);
    computeRotationTerms();
    recomputeBlockExtents();
    return VelkSurfaceStatus::kOk;
}

void VelkSurfaceGridImp::recomputeBlockExtents()
{
    m_store->recomputeExtents();
}
