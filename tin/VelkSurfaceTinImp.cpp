/*
 * Creates, copies, empties and releases the state of a TIN, and does its basic point, triangle and
 * range edits. Points and triangles live in the record store, while the range point indices,
 * removed and freed list heads, counts and bit vectors kept here refer to those records by index,
 * so whatever replaces or empties the store must reset or copy them too. The range points are
 * ordinary point records whose coordinates hold the data extent, widened in plan by a margin. They
 * must exist, through resetRangePoints or setRangePoints, before updateRange or setRange has an
 * effect.
 */
#include "tin/VelkSurfaceTinImp.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "tin/VelkSurfaceTinTriangleServices.h"

namespace {

// Stands for an unset bound: every finite coordinate is at most this and at least its negative.
constexpr double kLargest = std::numeric_limits<double>::max();

} // namespace

VelkSurfaceTinImp::VelkSurfaceTinImp(const wchar_t* name, const wchar_t* description, bool createRangePoints)
    : m_records(std::make_unique<VelkSurfaceTinFile>(this))
{
    setName(name);
    setDescription(description);
    if (createRangePoints) resetRangePoints();
}

VelkSurfaceTinImp::VelkSurfaceTinImp(bool createRangePoints) : VelkSurfaceTinImp(nullptr, nullptr, createRangePoints) {}

VelkSurfaceTinImp::VelkSurfaceTinImp(Scratch)
    : m_records(std::make_unique<VelkSurfaceTinFile>(this, VelkSurfaceTinFile::Use::kScratch))
{
    // A scratch TIN gets its range points at once, so points can extend the range without further
    // set-up.
    resetRangePoints();
}

VelkSurfaceTinImp::VelkSurfaceTinImp(const VelkSurfaceTinImp& other)
    : VelkSurfaceImp(other), m_records(std::make_unique<VelkSurfaceTinFile>(this))
{
    copyFrom(other);
    // The copied range points already include the margin and getDataRange takes it off again, so
    // the copy needs the same value.
    m_rangeMargin = other.m_rangeMargin;
}

VelkSurfaceTinImp& VelkSurfaceTinImp::operator=(const VelkSurfaceTinImp& other)
{
    // Without this test releaseStorage would destroy the very records about to be copied.
    if (this == &other) return *this;
    releaseStorage();
    // releaseStorage leaves no store behind, and copyFrom writes through m_records, so a new one
    // has to be in place first.
    m_records = std::make_unique<VelkSurfaceTinFile>(this);
    copyFrom(other);
    // The cached borders describe the triangles just replaced.
    setOuterBorderCacheValid(false);
    setInnerBorderCacheValid(false);
    return *this;
}

// Swaps work's records with a fresh empty store instead of copying them. Afterwards work still has
// its old range indices, list heads and counts, which no longer match its empty store, so it is
// fit only to be dropped.
void VelkSurfaceTinImp::assignFromWorkCopy(VelkSurfaceTinImp& work)
{
    if (this == &work) return;
    releaseStorage();
    m_records = std::make_unique<VelkSurfaceTinFile>(this);
    m_records->swapRecords(*work.m_records);
    copyStateFrom(work);
    setOuterBorderCacheValid(false);
    setInnerBorderCacheValid(false);
}

VelkSurfaceTinImp::~VelkSurfaceTinImp()
{
    releaseStorage();
}

void VelkSurfaceTinImp::releaseStorage()
{
    // Has to come before the reset, since emptying goes through m_records. The range points are
    // not recreated, as their store is about to go; m_records is null on return, so a caller that
    // lives on must install a new store at once.
    emptyAll(false, true);
    m_records.reset();
    m_triangleServices.reset();
}

VelkSurfaceTinImp::VelkSurfaceTinImp(const VelkSurfaceTinImp& other, SettingsOnly)
    : VelkSurfaceImp(other), m_records(std::make_unique<VelkSurfaceTinFile>(this))
{
    copySettingsFrom(other);
    m_rangeMargin = other.m_rangeMargin;
}

std::unique_ptr<VelkSurfaceTinImp> VelkSurfaceTinImp::copySettingsOnly() const
{
    // The settings-only constructor is private, which std::make_unique could not reach, hence the
    // plain new.
    return std::unique_ptr<VelkSurfaceTinImp>(new VelkSurfaceTinImp(*this, SettingsOnly{}));
}

// What copying and assignment share: records, range points, lists, bit vectors and, while
// tracking is on, the edit sets and the effected box, besides the settings.
void VelkSurfaceTinImp::copyFrom(const VelkSurfaceTinImp& other)
{
    *m_records = *other.m_records;
    copyStateFrom(other);
}

// Everything copyFrom takes besides the records.
void VelkSurfaceTinImp::copyStateFrom(const VelkSurfaceTinImp& other)
{
    // The quadtree and the walk starts were built from the records held before, so neither may
    // outlive them.
    dropPointQuadTree();
    m_startIndex.drop();
    std::copy(std::begin(other.m_rangePoints), std::end(other.m_rangePoints), m_rangePoints);
    m_freedTriangleHead = other.m_freedTriangleHead;
    m_removedPointHead = other.m_removedPointHead;
    // The remembered triangle is only a start for the next walk, so it is cleared rather than
    // copied.
    rememberFoundTriangle(kNoIndex);
    m_removedPointCount = other.m_removedPointCount;
    m_freedTriangleCount = other.m_freedTriangleCount;
    m_deletedTriangles = other.m_deletedTriangles;
    m_rangeTriangles = other.m_rangeTriangles;
    copySettingsFrom(other);
    if (other.isTrackingBoundingBox()) {
        m_editedPoints = other.m_editedPoints;
        m_editedTriangles = other.m_editedTriangles;
        setEffectedBox(other.effectedMin(), other.effectedMax());
    }
}

// Options, limits, callbacks, the data clip and the tracking switch.
void VelkSurfaceTinImp::copySettingsFrom(const VelkSurfaceTinImp& other)
{
    m_generalOptions = other.m_generalOptions;
    m_maximumSideLength = other.m_maximumSideLength;
    m_excludeLessThan = other.m_excludeLessThan;
    m_excludeGreaterThan = other.m_excludeGreaterThan;
    m_maxAdjacentLinesAngle = other.m_maxAdjacentLinesAngle;
    m_triangulateCallbacks = other.m_triangulateCallbacks;
    m_progressInLoading = other.m_progressInLoading;
    // When the source has no clip, one held here is removed, so that the two agree either way.
    KoArray<KoGePoint3d> clip;
    if (other.getDataClipPoly(clip))
        setDataClip(clip);
    else
        removeDataClip();
    setTrackingOn(other.isTrackingBoundingBox());
}

void VelkSurfaceTinImp::emptyTriangles(bool resetPointOwners)
{
    m_freedTriangleHead = kNoIndex;
    m_freedTriangleCount = 0;
    m_records->emptyTriangles();
    if (resetPointOwners) {
        enumPoints(
            [](std::uint32_t point, void* user) {
                static_cast<VelkSurfaceTinImp*>(user)->pointRecord(point)->m_owner = kNoIndex;
                return true;
            },
            this, 0xFFFFFFFFu, false);
    }
    rememberFoundTriangle(kNoIndex);
    m_startIndex.drop();
    // An empty bit array reads as clear for every index, so nothing needs to be reset triangle by
    // triangle.
    m_deletedTriangles = VelkBitArray();
    m_rangeTriangles = VelkBitArray();
}

void VelkSurfaceTinImp::emptyPoints(std::uint32_t type)
{
    emptyTriangles(false);
    // The value with all bits set means every type; for any other value only the triangles go, and
    // the points, the removed list and the range points stay.
    if (type != 0xFFFFFFFFu) return;
    dropPointQuadTree();
    m_removedPointHead = kNoIndex;
    m_removedPointCount = 0;
    m_records->emptyPoints();
    // The records these indices named are gone. Leaving them set would make resetRangePoints write
    // to old indices instead of adding four new points.
    std::fill(std::begin(m_rangePoints), std::end(m_rangePoints), kNoIndex);
}

void VelkSurfaceTinImp::emptyAll(bool resetRangePoints, bool removeDataClip)
{
    // Runs before the range points are reset: with the point count back at 0, the four new ones
    // get indices 0 to 3.
    emptyPoints(0xFFFFFFFFu);
    // The parameter hides the member function of the same name, so the call must be qualified; the
    // same holds for resetRangePoints below.
    if (removeDataClip) VelkSurfaceImp::removeDataClip();
    if (resetRangePoints) this->resetRangePoints();
}

bool VelkSurfaceTinImp::enableWrite(bool on)
{
    return m_records->setWriteEnabled(on);
}

std::uint32_t VelkSurfaceTinImp::addPoint(VelkSurfacePoint::VelkSurfacePointType type, std::uint32_t count)
{
    // A temporary point of the wanted type supplies the flag word, so the encoding of types stays
    // in one place.
    VelkSurfacePoint word(type);
    VelkSurfaceTinPoint blank;
    blank.m_flags = word.flagWord();
    return m_records->appendPointCopies(blank, count);
}

std::uint32_t VelkSurfaceTinImp::addTriangle(std::uint32_t count)
{
    return m_records->appendTriangleCopies(VelkSurfaceTinTriangle(), count, true);
}

bool VelkSurfaceTinImp::getCoordinates(std::uint32_t point, double& x, double& y, double& z)
{
    const VelkSurfaceTinPoint* p = pointRecord(point);
    // The outputs keep their old values when there is no record.
    if (!p) return false;
    x = p->m_x;
    y = p->m_y;
    z = p->m_z;
    return true;
}

KoGePoint3d VelkSurfaceTinImp::getPoint3d(std::uint32_t point)
{
    const VelkSurfaceTinPoint* p = pointRecord(point);
    return p ? KoGePoint3d(p->m_x, p->m_y, p->m_z) : KoGePoint3d();
}

void VelkSurfaceTinImp::setCoordinates(std::uint32_t point, double x, double y, double z)
{
    // Unlike the getters, this does not test for a missing record: point must not be kNoIndex. The
    // range is not extended here; that is left to updateRange.
    pointRecord(point)->setCoordinates(x, y, z);
}

std::uint32_t VelkSurfaceTinImp::getPointType(std::uint32_t point)
{
    const VelkSurfaceTinPoint* p = pointRecord(point);
    return p ? VelkSurfaceTinFile::pointTypeOf(*p) : VelkSurfacePoint::kAddedPoint;
}

// Puts the point at the head of a list linked through the owner fields. Pushing 5 and then 9 onto
// an empty list gives head 9, owner of 9 = 5, owner of 5 = kNoIndex and count 2. The flags tell
// whether a point is already listed, so callers must push before they set a removed flag.
std::uint32_t VelkSurfaceTinImp::pushRemovedPoint(std::uint32_t point)
{
    VelkSurfaceTinPoint* p = pointRecord(point);
    if (p->m_flags & VelkSurfaceTinPoint::kRemovedMask) return point;
    p->m_owner = m_removedPointHead;
    m_removedPointHead = point;
    ++m_removedPointCount;
    return point;
}

void VelkSurfaceTinImp::setPointDeletedFlag(std::uint32_t point, bool value)
{
    // Clearing is not supported: a point once on the removed list stays there, and its owner field
    // remains a link.
    if (!value) return;
    pushRemovedPoint(point);
    pointRecord(point)->m_flags |= VelkSurfaceTinPoint::kDeleted;
}

void VelkSurfaceTinImp::setDuplicateFlag(std::uint32_t point)
{
    // A point already on the removed list (deleted, or marked before) is not pushed again: that
    // would link it to itself and count it twice.
    pushRemovedPoint(point);
    pointRecord(point)->m_flags |= VelkSurfaceTinPoint::kDuplicate;
}

// Null outputs are skipped, but tri must name a record, as it is not tested.
void VelkSurfaceTinImp::getPoints(std::uint32_t tri, std::uint32_t* a, std::uint32_t* b, std::uint32_t* c)
{
    const VelkSurfaceTinTriangle* t = triangleRecord(tri);
    if (a) *a = t->m_points[0];
    if (b) *b = t->m_points[1];
    if (c) *c = t->m_points[2];
}

void VelkSurfaceTinImp::getPoints(std::uint32_t tri, KoGePoint3d points[3])
{
    const VelkSurfaceTinTriangle t = *triangleRecord(tri);
    // The records read as getPoint3d reads them, without its call per corner: walks ask at every step.
    for (int k = 0; k < 3; ++k) {
        const VelkSurfaceTinPoint* p = pointRecord(t.m_points[k]);
        points[k] = p ? KoGePoint3d(p->m_x, p->m_y, p->m_z) : KoGePoint3d();
    }
}

void VelkSurfaceTinImp::setEdgeLockedFlagBothSides(std::uint32_t tri, std::uint32_t edge, bool value)
{
    setEdgeLockedFlag(tri, edge, value);
    const std::uint32_t nb = getNeighborTriangleFromEdge(tri, edge);
    // If the neighbour does not name tri in return, the edge found is 3 or more and
    // setEdgeLockedFlag ignores it, so only tri's side changes.
    if (nb != kNoIndex) setEdgeLockedFlag(nb, findEdgeFacingNeighbor(nb, tri), value);
}

// Links the two triangles both ways, skipping a side that is missing or has an edge index of 3 or
// more. With nb = kNoIndex the edge of tri becomes open; with tri = kNoIndex the edge nbEdge of nb
// does.
void VelkSurfaceTinImp::setNeighbors(std::uint32_t tri, std::uint32_t edge, std::uint32_t nb, std::uint32_t nbEdge)
{
    if (tri != kNoIndex && edge < 3) {
        setNeighbor(tri, edge, nb);
        if (nb == kNoIndex) return;
    }
    if (nb != kNoIndex && nbEdge < 3) setNeighbor(nb, nbEdge, tri);
}

VelkSurfaceStatus::Status VelkSurfaceTinImp::getSwapQuadrilateral(std::uint32_t t1, std::uint32_t t2, std::uint32_t* a,
                                                                  std::uint32_t* d, std::uint32_t* b, std::uint32_t* c,
                                                                  std::uint32_t* t2Next, std::uint32_t* t2Prev,
                                                                  std::uint32_t* t1Next, std::uint32_t* t1Prev)
{
    if (!a || !d || !b || !c || !t2Next || !t2Prev || !t1Next || !t1Prev) return VelkSurfaceStatus::kOk;
    SwapQuadrilateral q;
    const VelkSurfaceStatus::Status st = readSwapQuadrilateral(t1, t2, q);
    *a = q.a;
    *b = q.b;
    *c = q.c;
    *t1Next = q.t1Next;
    *t1Prev = q.t1Prev;
    // In this case t2 gave nothing and d, t2Next and t2Prev were never filled in, so they must not
    // be copied out. For kNotNeighbors every field holds kNoIndex and all are copied.
    if (st == VelkSurfaceStatus::kInconsistentTopology) return st;
    *d = q.d;
    *t2Next = q.t2Next;
    *t2Prev = q.t2Prev;
    return st;
}

bool VelkSurfaceTinImp::isRangePoint(std::uint32_t point) const
{
    // Unset range points also hold kNoIndex, so without this test it would count as a range point.
    if (point == kNoIndex) return false;
    for (const std::uint32_t r : m_rangePoints)
        if (r == point) return true;
    return false;
}

void VelkSurfaceTinImp::resetRangePoints()
{
    // The four records are added only once, with consecutive indices; later calls just set their
    // coordinates back to an empty extent.
    if (m_rangePoints[0] == kNoIndex) {
        const std::uint32_t first = addPoint(VelkSurfacePoint::kRangePoint, 4);
        for (std::uint32_t k = 0; k < 4; ++k) m_rangePoints[k] = first + k;
    }
    // An empty extent: the first point replaces every bound.
    setCoordinates(m_rangePoints[0], kLargest, kLargest, kLargest);
    setCoordinates(m_rangePoints[1], -kLargest, kLargest, kLargest);
    setCoordinates(m_rangePoints[2], -kLargest, -kLargest, -kLargest);
    setCoordinates(m_rangePoints[3], kLargest, -kLargest, -kLargest);
}

// Widens the box so that the position lies at least the margin inside it in plan; z gets no
// margin. With margin 100, the first point (10, 20, 5) gives corners from (-90, -80) to (110, 120)
// with both z bounds 5. A following x of 50 exceeds 110 - 100, so the right side moves to 150.
void VelkSurfaceTinImp::updateRange(double x, double y, double z, bool* grew)
{
    // Here grew is not written, so a caller should initialise it.
    if (m_rangePoints[0] == kNoIndex) return;
    const double m = m_rangeMargin;
    const VelkSurfaceTinPoint ll = *pointRecord(m_rangePoints[0]);
    const VelkSurfaceTinPoint ur = *pointRecord(m_rangePoints[2]);
    double x0 = ll.m_x, y0 = ll.m_y, z0 = ll.m_z, x1 = ur.m_x, y1 = ur.m_y, z1 = ur.m_z;
    bool grown = false;
    bool changed = false;
    // The tests are independent because a first point must move both bounds. On an empty extent
    // adding the margin to the largest double rounds back to it, so the test still holds. A NaN
    // coordinate fails every comparison and moves nothing.
    if (x < x0 + m) x0 = x - m, grown = true;
    if (y < y0 + m) y0 = y - m, grown = true;
    if (z < z0) z0 = z, changed = true;
    if (x > x1 - m) x1 = x + m, grown = true;
    if (y > y1 - m) y1 = y + m, grown = true;
    if (z > z1) z1 = z, changed = true;
    if (grown || changed) {
        // All four corners are rewritten together to keep the box a rectangle. Corners 0 and 1
        // carry the lowest z, 2 and 3 the highest, which is why corners 0 and 2 alone give the
        // full extent.
        setCoordinates(m_rangePoints[0], x0, y0, z0);
        setCoordinates(m_rangePoints[1], x1, y0, z0);
        setCoordinates(m_rangePoints[2], x1, y1, z1);
        setCoordinates(m_rangePoints[3], x0, y1, z1);
    }
    // Reports growth in plan only; a change of just the z bounds leaves it false.
    if (grew) *grew = grown;
}

void VelkSurfaceTinImp::getRangePoints(std::uint32_t* ll, std::uint32_t* lr, std::uint32_t* ur, std::uint32_t* ul) const
{
    if (ll) *ll = m_rangePoints[0];
    if (lr) *lr = m_rangePoints[1];
    if (ur) *ur = m_rangePoints[2];
    if (ul) *ul = m_rangePoints[3];
}

void VelkSurfaceTinImp::setRangePoints(std::uint32_t ll, std::uint32_t lr, std::uint32_t ur, std::uint32_t ul,
                                       bool rebuild)
{
    m_rangePoints[0] = ll;
    m_rangePoints[1] = lr;
    m_rangePoints[2] = ur;
    m_rangePoints[3] = ul;
    // The range-triangle bits depend on these four indices. Without a rebuild they still reflect
    // the previous ones, which suits only a caller that sets the bits itself or has no triangles
    // yet.
    if (!rebuild) return;
    m_rangeTriangles = VelkBitArray();
    for (std::uint32_t tri = 0; tri < m_records->triangleCount(); ++tri) {
        const VelkSurfaceTinTriangle& t = *triangleRecord(tri);
        // A record outside the network gets a clear bit whatever vertices it still names.
        if (t.m_flags & VelkSurfaceTinTriangle::kNotInNetwork)
            m_rangeTriangles.set(tri, false);
        else
            updateRangeTriangleBit(tri, t);
    }
}

// Gives the box with its margin, unlike getDataRange.
void VelkSurfaceTinImp::getRange(KoGePoint3d* min, KoGePoint3d* max)
{
    if (min) *min = getPoint3d(m_rangePoints[0]);
    if (max) *max = getPoint3d(m_rangePoints[2]);
}

void VelkSurfaceTinImp::getDataRange(double min[3], double max[3])
{
    // Without range points the extent is reported as all zeros. With range points but no data yet,
    // the minimum comes out above the maximum instead.
    if (m_rangePoints[0] == kNoIndex || m_rangePoints[2] == kNoIndex) {
        std::fill(min, min + 3, 0.0);
        std::fill(max, max + 3, 0.0);
        return;
    }
    const double m = m_rangeMargin;
    const KoGePoint3d ll = getPoint3d(m_rangePoints[0]), ur = getPoint3d(m_rangePoints[2]);
    // Undoes the widening of updateRange: a left side of -90 with margin 100 gives back the data's
    // 10.
    min[0] = ll.x + m, min[1] = ll.y + m, min[2] = ll.z;
    max[0] = ur.x - m, max[1] = ur.y - m, max[2] = ur.z;
}

void VelkSurfaceTinImp::getUserDataRange(KoGePoint3d* min, KoGePoint3d* max)
{
    double lo[3], hi[3];
    getDataRange(lo, hi);
    if (min) min->set(lo[0], lo[1], lo[2]);
    if (max) max->set(hi[0], hi[1], hi[2]);
}

// Takes the extent of the data without the margin, as getDataRange returns it, and overwrites the
// old box even where the new one is smaller.
void VelkSurfaceTinImp::setRange(double minX, double minY, double minZ, double maxX, double maxY, double maxZ)
{
    if (m_rangePoints[0] == kNoIndex) return;
    const double m = m_rangeMargin;
    setCoordinates(m_rangePoints[0], minX - m, minY - m, minZ);
    setCoordinates(m_rangePoints[1], maxX + m, minY - m, minZ);
    setCoordinates(m_rangePoints[2], maxX + m, maxY + m, maxZ);
    setCoordinates(m_rangePoints[3], minX - m, maxY + m, maxZ);
}

// Expects the corners of an upright rectangle. Indices 7, 8, 5, 6 at (10,10), (0,10), (0,0),
// (10,0) become 5, 7, 8, 6 after the lower-left pass, 5, 8, 7, 6 after the upper-right pass and 5,
// 6, 7, 8 after the last swap.
void VelkSurfaceTinImp::sortRangePoints(std::uint32_t indices[4])
{
    std::uint32_t slot[4];
    KoGePoint3d at[4];
    for (int k = 0; k < 4; ++k) slot[k] = indices[k], at[k] = getPoint3d(indices[k]);
    const auto swapSlots = [&](int i, int j) {
        std::swap(slot[i], slot[j]);
        std::swap(at[i], at[j]);
    };
    for (int k = 1; k < 4; ++k)
        if (at[0].x >= at[k].x && at[0].y >= at[k].y) swapSlots(0, k);
    for (const int k : {1, 3})
        if (at[2].x <= at[k].x && at[2].y <= at[k].y) swapSlots(2, k);
    // Of the two corners left, the one with the larger x is lower-right. Only the indices are
    // swapped, as the coordinates are not read again.
    if (at[3].x >= at[1].x) std::swap(slot[1], slot[3]);
    for (int k = 0; k < 4; ++k) indices[k] = slot[k];
}

