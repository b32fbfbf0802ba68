// The handle's options, structure, cell and point members: each reads or writes the live grid.
#include <cmath>

#include "VelkSurfaceGrid.h"
#include "VelkSurfaceTolerances.h"
#include "grid/VelkSurfaceGridImp.h"

namespace {

using Record = VelkSurfaceGridPointRecord;

// Scales radians to half turns. The half turn is the unit because a lattice turned by pi falls
// onto itself, so isCompatibleWith can ignore whole multiples of it.
constexpr double kOneOverPi = 0.3183098861837907;
// Orientations within this fraction of a half turn count as equal.
constexpr double kTurnTolerance = 0.001;

// Callback that findPointsAlongLine hands to the line enumeration. The segment argument is ignored
// because just the points are collected, and the result is true for every run.
bool appendPointsAlongLine(const KoArray<KoGePoint3d>& run, const KoGeLineSeg3d&, void* data)
{
    // The cast is unchecked, so data must point to exactly a KoArray<KoGePoint3d>. Runs are added
    // behind what the array already holds.
    static_cast<KoArray<KoGePoint3d>*>(data)->append(run);
    return true;
}

} // namespace

// Options, limits and structure.

VelkSurfaceGrid::VelkSurfaceGridGeneralOptions VelkSurfaceGrid::getGeneralOptions() const
{
    return static_cast<VelkSurfaceGridGeneralOptions>(m_imp->generalOptions());
}

void VelkSurfaceGrid::setGeneralOptions(const VelkSurfaceGridGeneralOptions& options)
{
    m_imp->setGeneralOptions(options);
}

double VelkSurfaceGrid::getExcludePointsWithElevationsLessThan() const
{
    return m_imp->excludeBelow();
}

void VelkSurfaceGrid::setExcludePointsWithElevationsLessThan(double z)
{
    m_imp->setExcludeBelow(z);
}

double VelkSurfaceGrid::getExcludePointsWithElevationsGreaterThan() const
{
    return m_imp->excludeAbove();
}

void VelkSurfaceGrid::setExcludePointsWithElevationsGreaterThan(double z)
{
    m_imp->setExcludeAbove(z);
}

std::int32_t VelkSurfaceGrid::numCols() const
{
    return m_imp->numCols();
}

std::int32_t VelkSurfaceGrid::numRows() const
{
    return m_imp->numRows();
}

std::int32_t VelkSurfaceGrid::numCells() const
{
    return m_imp->numCells();
}

std::int32_t VelkSurfaceGrid::numPoints() const
{
    return m_imp->numPoints();
}

double VelkSurfaceGrid::XSpacing() const
{
    return m_imp->geometry().xSpacing;
}

double VelkSurfaceGrid::YSpacing() const
{
    return m_imp->geometry().ySpacing;
}

void VelkSurfaceGrid::setSpacing(double xSpacing, double ySpacing)
{
    m_imp->setSpacing(xSpacing, ySpacing);
}

void VelkSurfaceGrid::origin(double& x, double& y) const
{
    x = m_imp->geometry().originX;
    y = m_imp->geometry().originY;
}

void VelkSurfaceGrid::setOrigin(double x, double y)
{
    m_imp->setOrigin(x, y);
}

double VelkSurfaceGrid::orientation() const
{
    // In radians, as isCompatibleWith relies on when it scales the difference of two orientations
    // by kOneOverPi.
    return m_imp->geometry().orientation;
}

void VelkSurfaceGrid::setOrientation(double radians)
{
    m_imp->setOrientation(radians);
}

void VelkSurfaceGrid::setGridStructure(double originX, double originY, double xSpacing, double ySpacing,
                                       double orientation, const KoGePoint3d& p1, const KoGePoint3d& p2)
{
    // The braced values are matched by position: origin, then spacings, then orientation. All five
    // are doubles, so two swapped ones would still compile and silently give another lattice.
    m_imp->setGridStructure({originX, originY, xSpacing, ySpacing, orientation}, p1, p2);
}

// Gives inclusive limits, so a loop over the nodes must run with <= up to iMax and jMax. The lower
// limits are the grid's own bases and need not be 0.
void VelkSurfaceGrid::indexRange(std::int32_t& iMin, std::int32_t& jMin, std::int32_t& iMax, std::int32_t& jMax) const
{
    iMin = m_imp->colBase();
    jMin = m_imp->rowBase();
    // With a base of -2 and 5 columns the range is -2 to 2. A count of 0 would give a maximum one
    // below the minimum, which an inclusive loop handles by not running.
    iMax = m_imp->colBase() + m_imp->numCols() - 1;
    jMax = m_imp->rowBase() + m_imp->numRows() - 1;
}

void VelkSurfaceGrid::XYZRange(double& xMin, double& yMin, double& zMin, double& xMax, double& yMax, double& zMax) const
{
    m_imp->XYZRange(xMin, yMin, zMin, xMax, yMax, zMax);
}

bool VelkSurfaceGrid::ijFromXY(double x, double y, std::int32_t& i, std::int32_t& j) const
{
    // The two null pointers decline the flags that tell whether the point lies on a grid line.
    // isCompatibleWith asks for them with the same tolerance, so both judge positions alike.
    return m_imp->ijFromXY(x, y, i, j, nullptr, nullptr, VelkSurfaceTolerances::m_pointLiesOnTriangleEdge);
}

void VelkSurfaceGrid::xyFromIJ(std::int32_t i, std::int32_t j, double& x, double& y) const
{
    m_imp->nodePosition(i, j, x, y);
}

// Tests whether another lattice shares this grid's lines: its origin must fall on a node here, its
// axes must be parallel or at right angles to these, and its spacings must match. The two origins
// need not coincide, since a different starting node still describes the same lines.
bool VelkSurfaceGrid::isCompatibleWith(double xSpacing, double ySpacing, double originX, double originY,
                                       double orientation) const
{
    // The indices are required outputs of the call and are not used afterwards; the decision rests
    // on the two flags.
    std::int32_t i, j;
    bool onLineI = false, onLineJ = false;
    // Both flags are needed. A point on a column line but between two row lines would shift the
    // other lattice's rows against these.
    if (!m_imp->ijFromXY(originX, originY, i, j, &onLineI, &onLineJ,
                         VelkSurfaceTolerances::m_pointLiesOnTriangleEdge) ||
        !onLineI || !onLineJ)
        return false;
    const VelkSurfaceGridGeometry& own = m_imp->geometry();
    // The turn between the two lattices in half turns, folded into [0, 1).
    const double halfTurns = (own.orientation - orientation) * kOneOverPi;
    // Adding the tolerance before the floor lifts values just short of a whole number over it. For
    // 0.9995 half turns the floor of 1.0005 is 1, so g is 0.0005 and counts as parallel; without
    // it g would be 0.9995 and match neither test. The fabs is needed because the difference can
    // then be slightly negative.
    const double g = std::fabs(halfTurns - std::floor(halfTurns + kTurnTolerance));
    // The spacings are compared exactly, without a tolerance, unlike the origin and the
    // orientation. Parallel axes pair x with x and y with y.
    if (g < kTurnTolerance) return xSpacing == own.xSpacing && ySpacing == own.ySpacing;
    // A quarter turn more maps the one lattice's columns onto the other's rows.
    if (std::fabs(g - 0.5) < kTurnTolerance) return xSpacing == own.ySpacing && ySpacing == own.xSpacing;
    // Reached for oblique turns, such as 45 degrees with g = 0.25, and for a NaN orientation,
    // which fails both comparisons above.
    return false;
}

std::uint32_t VelkSurfaceGrid::getPointNumber(VelkSurfaceGridPoint& point) const
{
    return m_imp->getPointNumber(point);
}

std::uint32_t VelkSurfaceGrid::maxPointNumber() const
{
    return m_imp->maxPointNumber();
}

VelkSurfaceGrid::VelkSurfaceGridCellEdge VelkSurfaceGrid::nextEdge(VelkSurfaceGridCellEdge edge)
{
    // The range check must come before the modulo: an edge of -1 would otherwise wrap to 0 and
    // pass for a real edge. Within the range the edges run 0, 1, 2, 3 and back to 0.
    return edge >= 0 && edge <= 3 ? static_cast<VelkSurfaceGridCellEdge>((edge + 1) % 4) : kNoCellEdge;
}

VelkSurfaceGrid::VelkSurfaceGridCellPoint VelkSurfaceGrid::nextPoint(VelkSurfaceGridCellEdge edge)
{
    // Edges and corners share their numbering, so edge 2 yields corner 2. Alternating this with
    // nextEdge visits the four corners in turn, which depends on both enumerations keeping the
    // values 0 to 3 in the same order.
    return edge >= 0 && edge <= 3 ? static_cast<VelkSurfaceGridCellPoint>(edge) : kNoCellPoint;
}

void VelkSurfaceGrid::getSurfaceGridCallbacks(VelkSurfaceGridCallbacks&) const {}

void VelkSurfaceGrid::setSurfaceGridCallbacks(VelkSurfaceGridCallbacks*) {}

bool VelkSurfaceGrid::reConfigureSurface()
{
    return false;
}

// Points and cells.

bool VelkSurfaceGrid::gridPointAtIJ(VelkSurfaceGridPoint& point, std::int32_t i, std::int32_t j) const
{
    const Record* record = m_imp->getPointRecord(i, j, false);
    // A record alone does not make a point, since records also carry cell settings such as
    // visibility and diagonal choice. On false the caller's point keeps its former content; it is
    // not reset.
    if (!record || !(record->flags & Record::kHasElevation)) return false;
    double x, y;
    m_imp->nodePosition(i, j, x, y);
    // No elevation is passed here: the point gets its plan position, its indices and a handle to
    // the node's data.
    point.set(x, y, VelkSurfaceGridPointLocator(i, j), m_imp->handleOf(i, j));
    return true;
}

bool VelkSurfaceGrid::cellAtIJ(std::int32_t i, std::int32_t j, VelkSurfaceGridCell& cell) const
{
    if (VelkSurfaceGridImp::isNodeIndex(i) && VelkSurfaceGridImp::isNodeIndex(j)) {
        m_imp->cellAtIJ(cell, i, j);
        // The call above reports nothing that is used here, so the filled cell itself is asked
        // whether it exists.
        if (cell.isActualCell()) return true;
    }
    // Both failures end here, an index outside the node range and a place without an actual cell,
    // so a partly filled cell does not reach the caller.
    cell.reset();
    return false;
}

bool VelkSurfaceGrid::cellContainingXY(double x, double y, VelkSurfaceGridCell& cell) const
{
    return m_imp->cellContainingXY(x, y, cell);
}

bool VelkSurfaceGrid::locateXY(double x, double y, VelkSurfaceGridCell& cell, VelkSurfaceGridCellEdge& edge,
                               VelkSurfaceGridCellPoint& corner, double tolerance) const
{
    // Success is judged by the cell afterwards. If it is no actual cell, edge and corner are
    // cleared with it, so that a leftover edge number cannot be taken for a hit.
    m_imp->locateXY(x, y, cell, edge, corner, tolerance);
    if (cell.isActualCell()) return true;
    cell.reset();
    edge = kNoCellEdge;
    corner = kNoCellPoint;
    return false;
}

bool VelkSurfaceGrid::cellCorners(const VelkSurfaceGridCell& cell, VelkSurfaceGridPoint& p00, VelkSurfaceGridPoint& p10,
                                  VelkSurfaceGridPoint& p01, VelkSurfaceGridPoint& p11)
{
    // Corners are numbered around the cell, while the parameters go row by row. The last two
    // therefore change places: corner 2 is p11 and corner 3 is p01. Listing them in parameter
    // order would swap two corners for every caller.
    VelkSurfaceGridPoint* points[4] = {&p00, &p10, &p11, &p01}; // by corner 0, 1, 2, 3
    if (!cell.isSet()) {
        for (VelkSurfaceGridPoint* point : points) point->reset();
        return false;
    }
    for (int k = 0; k < 4; ++k) {
        const VelkSurfaceGridCell::Corner& corner = cell.corner(k);
        points[k]->set(corner.x, corner.y, corner.locator, corner.data);
    }
    return true;
}

void VelkSurfaceGrid::getCellNeighbors(const VelkSurfaceGridCell& cell, VelkSurfaceGridCell& below,
                                       VelkSurfaceGridCell& right, VelkSurfaceGridCell& left,
                                       VelkSurfaceGridCell& above) const
{
    if (m_imp->getCellNeighbors(cell, below, right, left, above)) return;
    // On failure all four outputs are reset, so cells left over from an earlier call cannot pass
    // for neighbours.
    for (VelkSurfaceGridCell* neighbour : {&below, &right, &left, &above}) neighbour->reset();
}

bool VelkSurfaceGrid::cellMidPoint(const VelkSurfaceGridCell& cell, double& x, double& y, double& z)
{
    // On false x, y and z stay as the caller passed them.
    if (!cell.isSet()) return false;
    KoGePoint3d corners[4];
    for (int k = 0; k < 4; ++k) VelkSurfaceGridImp::cornerPoint(cell, k, corners[k]);
    // The settings of a whole cell are kept in the record of its corner 0. Without a record the
    // flags are 0, which getTriangulationMethod reads as four triangles.
    const Record* record = cell.corner(0).data.getRecord();
    // The caller's z is read here as the starting elevation, so it must be initialised before the
    // call although it is also an output.
    KoGePoint3d midpoint(0.0, 0.0, z);
    VelkSurfaceGridImp::midpointOfCorners(corners, record ? record->flags : 0, midpoint);
    x = midpoint.x;
    y = midpoint.y;
    z = midpoint.z;
    return true;
}

void VelkSurfaceGrid::setTriangulationMethod(VelkSurfaceGridCell& cell, GridCellTriangulation method)
{
    if (!cell.isSet()) return;
    // The names and numbers cross: diagonal 13 is stored as kMethod1 and diagonal 02 as kMethod0.
    // Every other value, kFourTriangles included, becomes kMethod2. getTriangulationMethod must be
    // changed together with this mapping.
    const std::uint32_t bit = method == kDiagonal13   ? Record::kMethod1
                              : method == kDiagonal02 ? Record::kMethod0
                                                      : Record::kMethod2;
    // The choice goes to the data of corner 0, not into the cell object, which merely leads there.
    cell.corner(0).data.setTriangulationMethod(bit);
}

bool VelkSurfaceGrid::getTriangulationMethod(VelkSurfaceGridCell& cell, GridCellTriangulation& method) const
{
    if (!cell.isSet()) return false;
    const Record* record = cell.corner(0).data.getRecord();
    const std::uint32_t flags = record ? record->flags : 0;
    // kMethod1 is tested first and wins if both diagonal bits are set. kMethod2 needs no test,
    // because four triangles is also the answer when no method bit is present.
    method = (flags & Record::kMethod1) ? kDiagonal13 : (flags & Record::kMethod0) ? kDiagonal02 : kFourTriangles;
    return true;
}

bool VelkSurfaceGrid::trianglesForCell(VelkSurfaceGridCell& cell, KoArray<KoGePoint3d>& a, KoArray<KoGePoint3d>& b,
                                       KoArray<KoGePoint3d>& c) const
{
    // The three null pointers decline further outputs of the implementation that this interface
    // does not offer.
    return m_imp->trianglesForCell(cell, a, b, c, nullptr, nullptr, nullptr);
}

bool VelkSurfaceGrid::trianglesForPoint(const VelkSurfaceGridPoint& point, KoArray<KoGePoint3d>& a,
                                        KoArray<KoGePoint3d>& b, KoArray<KoGePoint3d>& c) const
{
    return m_imp->trianglesForPoint(point, a, b, c);
}

VelkSurfaceGridStatus::Status VelkSurfaceGrid::addPoint(std::int32_t i, std::int32_t j, double z)
{
    return m_imp->addPoint(i, j, z);
}

VelkSurfaceGridStatus::Status VelkSurfaceGrid::deletePoint(std::int32_t i, std::int32_t j)
{
    return m_imp->deletePoint(i, j);
}

VelkSurfaceGridStatus::Status VelkSurfaceGrid::modifyPoint(std::int32_t i, std::int32_t j, double value, bool relative)
{
    return m_imp->modifyPoint(i, j, value, relative);
}

VelkSurfaceGridStatus::Status VelkSurfaceGrid::subdivideCell(VelkSurfaceGridCell&, double, double*, double*, double*,
                                                             double*)
{
    return VelkSurfaceGridStatus::kFailed;
}

VelkSurfaceGridStatus::Status VelkSurfaceGrid::setVisibility(VelkSurfaceGridCell& cell, bool visible)
{
    if (!cell.isSet()) return VelkSurfaceGridStatus::kCellNotSet;
    // The flag belongs to the cell whose corner 0 owns the record; the other three corners are
    // left alone. Where there is no record nothing is stored, and the result is still kOk.
    if (Record* record = cell.corner(0).data.getRecord()) {
        if (visible)
            record->flags |= Record::kVisibleCell;
        else
            record->flags &= ~Record::kVisibleCell;
    }
    return VelkSurfaceGridStatus::kOk;
}

// findElevationAtXY is defined with the grid's elevation query, into which it leads directly.

std::uint32_t VelkSurfaceGrid::getNumberOfSurfaceTriangles()
{
    return m_imp->getNumberOfSurfaceTriangles();
}

std::uint32_t VelkSurfaceGrid::getNumberOfSurfacePoints()
{
    return static_cast<std::uint32_t>(m_imp->numPoints());
}

std::uint32_t VelkSurfaceGrid::getAllActivePoints() const
{
    // The same count as getNumberOfSurfacePoints, taken from the same source, so the two agree as
    // long as the grid does not change in between.
    return static_cast<std::uint32_t>(m_imp->numPoints());
}

// Enumerations and queries.

bool VelkSurfaceGrid::enumCells(CellCallback callback, void* data)
{
    return m_imp->enumCells(callback, data);
}

bool VelkSurfaceGrid::enumPoints(GridPointCallback callback, void* data, bool byColumns) const
{
    return m_imp->enumGridPoints(callback, data, byColumns);
}

// The polygon is a non-const reference, here and in enumCellsPolygon, so a temporary cannot be
// passed and callers should not count on its content staying as it was. The edge, triangle and
// contour band queries take it const.
bool VelkSurfaceGrid::enumPointsPolygon(KoArray<KoGePoint3d>& polygon, GridPointCallback inside, void* insideData,
                                        GridPointCallback outside, void* outsideData) const
{
    return m_imp->enumPointsPolygon(polygon, inside, insideData, outside, outsideData);
}

bool VelkSurfaceGrid::enumTriangles(TriangleCallback callback, void* data)
{
    return m_imp->enumVisibleCellTriangles(callback, data);
}

bool VelkSurfaceGrid::enumPointsAlongLine(double x1, double y1, double x2, double y2,
                                          CellPointAlongLineCallback callback, void* data)
{
    return m_imp->enumCellPointsAlongLine(x1, y1, x2, y2, callback, data);
}

bool VelkSurfaceGrid::enumEdgesPolygon(const KoArray<KoGePoint3d>& polygon, EdgePolygonCallback inside,
                                       void* insideData, EdgePolygonCallback outside, void* outsideData,
                                       bool reportPartial)
{
    return m_imp->enumEdgesPolygon(polygon, inside, insideData, outside, outsideData, reportPartial);
}

bool VelkSurfaceGrid::enumCellsPolygon(KoArray<KoGePoint3d>& polygon, CellCallback inside, void* insideData,
                                       CellCallback outside, void* outsideData)
{
    return m_imp->enumCellsPolygon(polygon, inside, insideData, outside, outsideData);
}

bool VelkSurfaceGrid::enumContourBandsPolygon(const KoArray<KoGePoint3d>& polygon, ContourBandCallback inside,
                                              void* insideData, ContourBandCallback outside, void* outsideData,
                                              std::vector<std::pair<double, double>>& bands, bool split)
{
    return m_imp->enumContourBandsPolygon(polygon, inside, insideData, outside, outsideData, bands, split);
}

// One callback with a flag for the side, where enumEdgesPolygon takes a pair of callbacks, each
// with its own data pointer.
bool VelkSurfaceGrid::enumTrianglesPolygon(const KoArray<KoGePoint3d>& polygon, TriangleCallback callback, void* data,
                                           bool inside)
{
    return m_imp->enumTrianglesPolygon(polygon, callback, data, inside);
}

bool VelkSurfaceGrid::enumTrianglesInOrOnPolygon(const KoArray<KoGePoint3d>& polygon, TriangleInOrOnCallback callback,
                                                 void* data, bool inside)
{
    return m_imp->enumTrianglesInOrOnPolygon(polygon, callback, data, inside);
}

VelkSurfaceStatus::Status VelkSurfaceGrid::findPointsAlongLine(const KoGeLineSeg3d& line, KoArray<KoGePoint3d>& points)
{
    // The array travels as a void pointer and is cast back in appendPointsAlongLine, so its type
    // must stay the same in both places. It is not emptied first, and on kFailed it may hold runs
    // that were delivered before the enumeration ended.
    return m_imp->enumPointsAlongLine(line, &appendPointsAlongLine, &points) ? VelkSurfaceStatus::kOk
                                                                             : VelkSurfaceStatus::kFailed;
}
