// The grid's data model: construction and copies, the lattice and its index conversions, record
// lookup with the index rectangle and its limits, point numbering and the subdivision links.
#include "grid/VelkSurfaceGridImp.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/math/VelkClip.h"

// Holds the grid's node records in a block store and keeps beside them the index rectangle, the
// lattice geometry and two arrays of extra points, side and subdivision. A change of spacing or
// orientation goes through computeRotationTerms, which derives the step vectors and reciprocals
// from it. A record is created only after the widened rectangle has passed its limits, and the
// rectangle is stored only once the record exists. Point numbers run over the rectangle's nodes
// first, then the subdivision points, then the side points. The store points back to its grid and
// writes its cell view into it, so both ties are renewed when grids are swapped.
VelkSurfaceGridImp::VelkSurfaceGridImp() : VelkSurfaceGridImp(VelkSurfaceGridGeometry{}) {}

VelkSurfaceGridImp::VelkSurfaceGridImp(double originX, double originY, double xSpacing, double ySpacing,
                                       double orientation)
    : VelkSurfaceGridImp(VelkSurfaceGridGeometry{originX, originY, xSpacing, ySpacing, orientation})
{
}

// The geometry is kept twice: m_geometry is the working copy, whose spacings computeRotationTerms
// may correct, while m_construction stays exactly as passed in and is what emptyAll goes back to.
VelkSurfaceGridImp::VelkSurfaceGridImp(const VelkSurfaceGridGeometry& geometry)
    : m_geometry(geometry), m_construction(geometry), m_store(std::make_unique<VelkSurfaceGridFile>(this))
{
    // From here on the store mirrors each change of its cell view into m_storeView; the current
    // view is copied at once.
    m_store->shareView(&m_storeView);
    computeRotationTerms();
}

// The records are deep-copied into a store owned by the new grid, so the two grids share no record
// memory. The marks are not copied; pointMarks builds them on demand.
VelkSurfaceGridImp::VelkSurfaceGridImp(const VelkSurfaceGridImp& other)
    : VelkSurfaceImp(), m_numRows(other.m_numRows), m_rowBase(other.m_rowBase), m_numCols(other.m_numCols),
      m_colBase(other.m_colBase), m_numPoints(other.m_numPoints), m_numCells(other.m_numCells), m_zMin(other.m_zMin),
      m_zMax(other.m_zMax), m_geometry(other.m_geometry), m_construction(other.m_construction),
      m_sidePoints(other.m_sidePoints), m_subdivisionPoints(other.m_subdivisionPoints),
      m_generalOptions(other.m_generalOptions), m_excludeBelow(other.m_excludeBelow),
      m_excludeAbove(other.m_excludeAbove), m_store(std::make_unique<VelkSurfaceGridFile>(*other.m_store, this))
{
    m_store->shareView(&m_storeView);
    computeRotationTerms();
    KoArray<KoGePoint3d> clip;
    // The clip is carried over by setting it anew on the copy. The result is discarded, so a
    // failure here does not stop the copy.
    if (other.getDataClip() && other.getDataClipPoly(clip)) (void)setDataClip(clip);
}

VelkSurfaceGridImp::~VelkSurfaceGridImp() = default;

// Lattice.

void VelkSurfaceGridImp::computeRotationTerms()
{
    // Not positive includes NaN here; an infinite spacing would place every node at infinity.
    for (double* spacing : {&m_geometry.xSpacing, &m_geometry.ySpacing})
        if (!(*spacing > 0.0) || !std::isfinite(*spacing)) *spacing = 1.0;
    // (m_ax, m_ay) is the step from one column to the next and (m_bx, m_by) the step from one row
    // to the next, a quarter turn counter-clockwise from it. With spacings 2 and 3 and an
    // orientation of 90 degrees they are (0, 2) and (-3, 0), up to rounding.
    const double c = std::cos(m_geometry.orientation);
    const double s = std::sin(m_geometry.orientation);
    m_ax = m_geometry.xSpacing * c;
    m_ay = m_geometry.xSpacing * s;
    m_bx = -m_geometry.ySpacing * s;
    m_by = m_geometry.ySpacing * c;
    // The divisions are finite in the sense that no spacing is zero, negative or NaN any more: the
    // loop above has replaced such values by 1.
    m_xReciprocal = 1.0 / m_geometry.xSpacing;
    m_yReciprocal = 1.0 / m_geometry.ySpacing;
    m_latticeTolerance = latticeToleranceOf(VelkSurfaceTolerances::m_pointLiesOnTriangleEdge);
}

void VelkSurfaceGridImp::setSpacing(double xSpacing, double ySpacing)
{
    m_geometry.xSpacing = xSpacing;
    m_geometry.ySpacing = ySpacing;
    computeRotationTerms();
}

// The step vectors and reciprocals depend on spacing and orientation only, so they stay valid when
// the origin moves.
void VelkSurfaceGridImp::setOrigin(double x, double y)
{
    m_geometry.originX = x;
    m_geometry.originY = y;
}

void VelkSurfaceGridImp::setOrientation(double radians)
{
    m_geometry.orientation = radians;
    computeRotationTerms();
}

// The outputs are written only on success; on false the caller's i, j and flags keep their old
// values. Either flag pointer may be null.
bool VelkSurfaceGridImp::ijFromXY(double x, double y, std::int32_t& i, std::int32_t& j, bool* onLineI, bool* onLineJ,
                                  double tolerance) const
{
    LatticeSpot spot;
    if (!latticeSpotOf(x, y, tolerance, spot)) return false;
    i = spot.i;
    j = spot.j;
    if (onLineI) *onLineI = spot.onLineI;
    if (onLineJ) *onLineJ = spot.onLineJ;
    return true;
}

// Records and the index rectangle.

bool VelkSurfaceGridImp::fitsPointNumbers(std::int64_t numCols, std::int64_t numRows, std::int64_t extraRecords) const
{
    // The spans are tested first, so the product is formed only for sides within kMaxSpan. The
    // extra points count too, because they share the number range with the nodes.
    return numCols <= kMaxSpan && numRows <= kMaxSpan &&
           static_cast<std::uint64_t>(numCols * numRows + extraRecords) <= kMaxPointNumbers;
}

// Computes the rectangle that would also hold node (i, j) without changing the grid, so a caller
// can still give up. The outputs are written only on true. The work is done in 64 bits and
// narrowed after the limits have passed.
bool VelkSurfaceGridImp::widenedRectangle(std::int32_t i, std::int32_t j, std::int32_t& colBase, std::int32_t& numCols,
                                          std::int32_t& rowBase, std::int32_t& numRows) const
{
    if (!isNodeIndex(i) || !isNodeIndex(j)) return false;
    const auto widen = [](std::int64_t index, std::int64_t base, std::int64_t count, std::int64_t& newBase,
                          std::int64_t& newCount) {
        // An index inside the range leaves it as it is. With base 10 and count 5 (10 to 14), index
        // 7 gives base 7 and count 8, and index 16 keeps base 10 and gives count 7. An empty range
        // becomes just the index, whatever its old base was.
        newBase = base;
        newCount = count;
        if (count == 0) {
            newBase = index;
            newCount = 1;
        } else if (index < base) {
            newCount = count + (base - index);
            newBase = index;
        } else if (index >= base + count) {
            newCount = index - base + 1;
        }
    };
    std::int64_t cb, nc, rb, nr;
    widen(i, m_colBase, m_numCols, cb, nc);
    widen(j, m_rowBase, m_numRows, rb, nr);
    const std::int64_t extra = static_cast<std::int64_t>(m_sidePoints.size() + m_subdivisionPoints.size());
    if (!fitsPointNumbers(nc, nr, extra)) return false;
    colBase = static_cast<std::int32_t>(cb);
    numCols = static_cast<std::int32_t>(nc);
    rowBase = static_cast<std::int32_t>(rb);
    numRows = static_cast<std::int32_t>(nr);
    return true;
}

// Null when the index or the widened rectangle passes a limit, or when the store refuses the
// block. The point and cell counts and the elevation range are not updated here.
VelkSurfaceGridImp::Record* VelkSurfaceGridImp::createRecord(std::int32_t i, std::int32_t j, const Record* source)
{
    std::int32_t colBase, numCols, rowBase, numRows;
    if (!widenedRectangle(i, j, colBase, numCols, rowBase, numRows)) return nullptr;
    Record* record = m_store->create(i, j, source);
    if (!record) return nullptr;
    // Committed last: if the store returns null or throws, the rectangle still describes the grid
    // as it was.
    m_colBase = colBase;
    m_numCols = numCols;
    m_rowBase = rowBase;
    m_numRows = numRows;
    return record;
}

VelkSurfaceGridImp::Record* VelkSurfaceGridImp::getPointRecord(std::int32_t i, std::int32_t j, bool create)
{
    return create ? createRecord(i, j, nullptr) : m_store->find(i, j);
}

// A stored record is not yet a point: a block brings records for all its 64 x 64 nodes, and those
// without an elevation give an empty handle here.
VelkSurfaceGridPointDataEx VelkSurfaceGridImp::getGridPointData(const VelkSurfaceGridPointLocator& locator)
{
    const Record* record = getPointRecord(locator.i(), locator.j(), false);
    if (record && (record->flags & Record::kHasElevation)) return handleOf(locator.i(), locator.j());
    return VelkSurfaceGridPointDataEx{};
}

// Point numbering and the extra-point arrays.

std::int64_t VelkSurfaceGridImp::subdivisionIndexOf(const Record* record) const
{
    if (m_subdivisionPoints.empty()) return -1;
    const auto* first = reinterpret_cast<const unsigned char*>(m_subdivisionPoints.data());
    const auto* at = reinterpret_cast<const unsigned char*>(record);
    // The record may belong to a different array or to the store, and the built-in < gives no
    // dependable order for unrelated pointers; std::less does.
    const std::less<const unsigned char*> before;
    if (before(at, first) || !before(at, first + m_subdivisionPoints.size() * sizeof(SubdivisionRecord))) return -1;
    const std::size_t offset = static_cast<std::size_t>(at - first);
    // A record pointer counts only if it is the start of an element. An offset of two element
    // sizes gives index 2, one in the middle of an element gives -1.
    return offset % sizeof(SubdivisionRecord) == 0 ? static_cast<std::int64_t>(offset / sizeof(SubdivisionRecord)) : -1;
}

std::int64_t VelkSurfaceGridImp::sideIndexOf(const Record* record) const
{
    if (m_sidePoints.empty()) return -1;
    const std::less<const Record*> before;
    if (before(record, m_sidePoints.data()) || !before(record, m_sidePoints.data() + m_sidePoints.size())) return -1;
    return record - m_sidePoints.data();
}

std::uint32_t VelkSurfaceGridImp::getPointNumber(const VelkSurfaceGridPoint& point)
{
    const Record* record = point.data().getRecord();
    if (!record) return kNoPointNumber;
    const std::uint64_t nodes = std::uint64_t(m_numCols) * std::uint64_t(m_numRows);
    if (record->flags & Record::kRegularPoint) {
        std::int32_t i, j;
        point.gridIndices(i, j);
        const std::int64_t di = std::int64_t{i} - m_colBase;
        const std::int64_t dj = std::int64_t{j} - m_rowBase;
        // Blocks reach beyond the index rectangle, so a node can have a record and still have no
        // number.
        if (di < 0 || dj < 0 || di >= m_numCols || dj >= m_numRows) return kNoPointNumber;
        // Column by column: with 3 columns, 4 rows and bases 10 and 20, node (11, 22) has di = 1
        // and dj = 2 and gets 1 * 4 + 2 = 6. Numbers shift when the rectangle grows, so they
        // should not be kept across createRecord.
        return static_cast<std::uint32_t>(di * m_numRows + dj);
    }
    if (record->flags & Record::kSubdivisionPoint) {
        const std::int64_t index = subdivisionIndexOf(record);
        return index < 0 ? kNoPointNumber : static_cast<std::uint32_t>(nodes + index);
    }
    const std::int64_t index = sideIndexOf(record);
    return index < 0 ? kNoPointNumber : static_cast<std::uint32_t>(nodes + m_subdivisionPoints.size() + index);
}

// The total of numbers, one past the largest in use: 12 nodes, 2 subdivision points and 1 side
// point give 15, while the last side point has number 14.
std::uint32_t VelkSurfaceGridImp::maxPointNumber()
{
    return static_cast<std::uint32_t>(std::uint64_t(m_numCols) * std::uint64_t(m_numRows) + m_subdivisionPoints.size() +
                                      m_sidePoints.size());
}

// Follows a link to a subdivision point. A regular point has only link 0, a subdivision point
// links 0 to 3, and a side point none. The handle returned names this grid as owner in each case;
// its record stays unset when there is nothing to reach.
VelkSurfaceGridPointDataEx VelkSurfaceGridImp::subLinkData(const VelkSurfaceGridPointDataEx& point, Link k)
{
    VelkSurfaceGridPointDataEx reached;
    reached.owner = this;
    const Record* record = point.getRecord();
    if (!record || !(record->flags & Record::kHasElevation) || (record->flags & Record::kSidePoint)) return reached;
    std::uint32_t link = Record::kNoLink;
    if (record->flags & Record::kRegularPoint) {
        if (k == 0) link = record->link;
    } else if (k >= 0 && k <= 3 && subdivisionIndexOf(record) >= 0) {
        // The cast relies on subdivisionIndexOf having shown that the record is an element of
        // m_subdivisionPoints.
        link = reinterpret_cast<const SubdivisionRecord*>(record)->links[k];
    }
    if (link < m_subdivisionPoints.size()) reached.record = reinterpret_cast<Record*>(&m_subdivisionPoints[link]);
    return reached;
}

// Links 4 to 7 of a subdivision point index m_sidePoints. The side point is returned in
// secondRecord, not in record as subLinkData does.
VelkSurfaceGridPointDataEx VelkSurfaceGridImp::sideLinkData(const VelkSurfaceGridPointDataEx& subdivisionPoint, Link k)
{
    VelkSurfaceGridPointDataEx reached;
    reached.owner = this;
    if (k < 4 || k > 7 || !subdivisionPoint.record || subdivisionIndexOf(subdivisionPoint.record) < 0) return reached;
    const std::uint32_t link = reinterpret_cast<const SubdivisionRecord*>(subdivisionPoint.record)->links[k];
    if (link < m_sidePoints.size()) reached.secondRecord = &m_sidePoints[link];
    return reached;
}

// The index within the point's own kind, each kind counting from 0, so equal results can mean
// different points. For a node it is the column-major place in the rectangle, computed from the
// handle's i and j without a range check.
std::int64_t VelkSurfaceGridImp::extraPointIndex(const VelkSurfaceGridPointDataEx& point)
{
    const Record* record = point.getRecord();
    if (!record) return -1;
    if (const std::int64_t index = subdivisionIndexOf(record); index >= 0) return index;
    if (const std::int64_t index = sideIndexOf(record); index >= 0) return index;
    return (std::int64_t{point.i} - m_colBase) * m_numRows + (std::int64_t{point.j} - m_rowBase);
}

// Emptying, swapping and marks.

void VelkSurfaceGridImp::freePointArrays()
{
    // Swapping with a temporary gives the memory back, which clear() need not do.
    std::vector<Record>().swap(m_sidePoints);
    std::vector<SubdivisionRecord>().swap(m_subdivisionPoints);
    // An inverted range stands for no elevation: the first finite one lies below m_zMin and above
    // m_zMax.
    m_zMin = std::numeric_limits<double>::infinity();
    m_zMax = -std::numeric_limits<double>::infinity();
    m_numRows = m_rowBase = m_numCols = m_colBase = m_numPoints = m_numCells = 0;
    m_store->empty();
    m_pointMarks.reset();
}

// Built from the current store on first use. The reference holds until freePointArrays or swapGrid
// drops the marks.
VelkSurfaceGridMarks& VelkSurfaceGridImp::pointMarks()
{
    if (!m_pointMarks) m_pointMarks = std::make_unique<VelkSurfaceGridMarks>(*m_store);
    return *m_pointMarks;
}

void VelkSurfaceGridImp::emptyAll(bool, bool removeClip)
{
    freePointArrays();
    // Cached borders describe the grid that is gone.
    clearOuterBorderCache();
    clearInnerBorderCache();
    // Undoes later changes of origin, spacing and orientation. The construction values are
    // uncorrected, so the terms and the spacing check have to run again.
    m_geometry = m_construction;
    computeRotationTerms();
    if (removeClip) removeDataClip();
}

void VelkSurfaceGridImp::resetForRebuild()
{
    emptyAll(true, true);
}

std::unique_ptr<VelkSurfaceGridImp> VelkSurfaceGridImp::emptyCopyForReading() const
{
    auto fresh = std::make_unique<VelkSurfaceGridImp>(m_geometry);
    // The constructor took the current geometry as the construction geometry too; this restores
    // the real one, so that emptying the new grid leads back to the same place as here.
    fresh->m_construction = m_construction;
    fresh->m_generalOptions = m_generalOptions;
    fresh->m_excludeBelow = m_excludeBelow;
    fresh->m_excludeAbove = m_excludeAbove;
    return fresh;
}

void VelkSurfaceGridImp::swapGrid(VelkSurfaceGridImp& other)
{
    std::swap(m_numRows, other.m_numRows);
    std::swap(m_rowBase, other.m_rowBase);
    std::swap(m_numCols, other.m_numCols);
    std::swap(m_colBase, other.m_colBase);
    std::swap(m_numPoints, other.m_numPoints);
    std::swap(m_numCells, other.m_numCells);
    std::swap(m_zMin, other.m_zMin);
    std::swap(m_zMax, other.m_zMax);
    std::swap(m_geometry, other.m_geometry);
    std::swap(m_construction, other.m_construction);
    m_sidePoints.swap(other.m_sidePoints);
    m_subdivisionPoints.swap(other.m_subdivisionPoints);
    std::swap(m_generalOptions, other.m_generalOptions);
    std::swap(m_excludeBelow, other.m_excludeBelow);
    std::swap(m_excludeAbove, other.m_excludeAbove);
    // Only the pointers change hands, so the records stay where they are in memory.
    m_store.swap(other.m_store);
    m_pointMarks.reset();
    other.m_pointMarks.reset();
    // Each store still refers to its former grid. Without these four calls it would place extents
    // by the other grid's geometry and write its view into the other grid.
    m_store->setOwner(this);
    other.m_store->setOwner(&other);
    m_store->shareView(&m_storeView);
    other.m_store->shareView(&other.m_storeView);
    computeRotationTerms();
    other.computeRotationTerms();
    clearOuterBorderCache();
    clearInnerBorderCache();
}

// Visits each node record in the stored blocks, with or without an elevation; the flags in the
// side and subdivision arrays stay as they are.
void VelkSurfaceGridImp::clearFlagsOfAllRecords(std::uint32_t bits)
{
    m_store->forEachNode([bits](std::int32_t, std::int32_t, Record& record) {
        record.flags &= ~bits;
        return true;
    });
}

void VelkSurfaceGridImp::clearProcessedFlagTriangles()
{
    clearFlagsOfAllRecords(Record::kTriangleMarks);
}

// Four triangles per cell, multiplied in 64 bits and capped: 2^30 cells would give 2^32, which is
// returned as 4294967295 instead of wrapping to 0.
std::uint32_t VelkSurfaceGridImp::getNumberOfSurfaceTriangles()
{
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t(m_numCells) * 4u, 0xFFFFFFFFu));
}

VelkSurfaceStatus::Status VelkSurfaceGridImp::findElevationAtXYByNaturalNeighbor(double, double, double& z)
{
    z = 0.0;
    return VelkSurfaceStatus::kFailed;
}
