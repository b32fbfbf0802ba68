/*
 * Gives callers index-based access to the TIN's points, triangles and links, together with
 * settings, counts, location queries and enumerations. A typical call checks its index with
 * isPointIndex or isTriangleIndex, then reads or writes a record through m_imp; a bad index gives
 * a neutral answer or no action. Points hold an owner triangle, triangles hold three points and
 * three neighbours, and the walks around a point depend on those links agreeing. The processed
 * flags are shared marks that stay set until cleared. The static functions at the end do
 * arithmetic on edge and vertex codes without touching a TIN.
 */
#include <cmath>
#include <cstring>

#include "VelkSurfaceTin.h"
#include "VelkSurfaceTolerances.h"
#include "platform/math/VelkGeUtils.h"
#include "tin/VelkSurfaceTinImp.h"

// Settings and limits.

VelkSurfaceTin::VelkSurfaceTinGeneralOptions VelkSurfaceTin::getGeneralOptions() const
{
    return static_cast<VelkSurfaceTinGeneralOptions>(m_imp->generalOptions());
}

void VelkSurfaceTin::setGeneralOptions(const VelkSurfaceTinGeneralOptions& options)
{
    m_imp->setGeneralOptions(options);
}

bool VelkSurfaceTin::getIncProgressTaskStatusInAddPointArray() const
{
    return m_imp->progressInLoading();
}

void VelkSurfaceTin::setIncProgressTaskStatusInAddPointArray(bool on)
{
    m_imp->setProgressInLoading(on);
}

double VelkSurfaceTin::getMaximumTriangleSideLength() const
{
    return m_imp->maximumSideLength();
}

void VelkSurfaceTin::setMaximumTriangleSideLength(double length)
{
    // A negative length is ignored and the earlier limit stays in force. A NaN is ignored too,
    // because its comparison is false. Zero is accepted.
    if (length >= 0.0) m_imp->setMaximumSideLength(length);
}

double VelkSurfaceTin::getExcludePointsWithElevationsLessThan() const
{
    return m_imp->excludeLessThan();
}

void VelkSurfaceTin::setExcludePointsWithElevationsLessThan(double z)
{
    m_imp->setExcludeLessThan(z);
}

double VelkSurfaceTin::getExcludePointsWithElevationsGreaterThan() const
{
    return m_imp->excludeGreaterThan();
}

void VelkSurfaceTin::setExcludePointsWithElevationsGreaterThan(double z)
{
    m_imp->setExcludeGreaterThan(z);
}

double VelkSurfaceTin::getMaxAdjacentTinLinesAngle() const
{
    return m_imp->maxAdjacentLinesAngle();
}

void VelkSurfaceTin::setMaxAdjacentTinLinesAngle(double angle)
{
    m_imp->setMaxAdjacentLinesAngle(angle);
}

void VelkSurfaceTin::setTriangulateCallbacks(const VelkSurfaceTinTriangulateCallbacks* callbacks)
{
    // A null pointer puts back a default-constructed set, so callers can remove their callbacks
    // without building an empty one.
    m_imp->setTriangulateCallbacks(callbacks ? *callbacks : VelkSurfaceTinTriangulateCallbacks());
}

void VelkSurfaceTin::getTriangulateCallbacks(VelkSurfaceTinTriangulateCallbacks& callbacks) const
{
    callbacks = m_imp->triangulateCallbacks();
}

int VelkSurfaceTin::getRenumberingVersion() const
{
    return static_cast<int>(m_imp->renumberingVersion());
}

void VelkSurfaceTin::incrRenumberingVersion()
{
    m_imp->incrRenumberingVersion();
}

// Building.

VelkSurfaceStatus::Status VelkSurfaceTin::addPoint(double x, double y, double z,
                                                   VelkSurfacePoint::VelkSurfacePointType type)
{
    // The record has to exist before its coordinates can be written, and kNoIndex means that none
    // was added.
    const std::uint32_t point = m_imp->addPoint(type, 1);
    if (point == kNoIndex) return VelkSurfaceStatus::kFailed;
    m_imp->setCoordinates(point, x, y, z);
    return VelkSurfaceStatus::kOk;
}

std::uint32_t VelkSurfaceTin::addPoint(VelkSurfacePoint::VelkSurfacePointType type, std::uint32_t count)
{
    return m_imp->addPoint(type, count);
}

std::uint32_t VelkSurfaceTin::addTriangle(std::uint32_t count)
{
    return m_imp->addTriangle(count);
}

VelkSurfaceStatus::Status VelkSurfaceTin::addFeature(KoArray<KoGePoint3d>& points,
                                                     VelkSurfacePoint::VelkSurfacePointType type, bool closed)
{
    const std::uint32_t n = points.length();
    if (n == 0) return VelkSurfaceStatus::kFailed;
    // The test for more than one point keeps a single point from being compared with itself. It
    // would count as a ring, m would become 0, and first + m - 1 would name the record before the
    // feature.
    const bool ring = n > 1 && points.first().isEqualTo(points.last());
    // A ring's repeated closing point is not stored; the closed flag takes its place. For A, B, C,
    // A, n is 4 and m is 3, so A, B and C are stored and C is marked as closed.
    const std::uint32_t m = ring ? n - 1 : n;
    const std::uint32_t first = m_imp->addPoint(type, m);
    if (first == kNoIndex) return VelkSurfaceStatus::kFailed;
    // The m records were added in one call and are consecutive from first, so the order of the
    // feature is the order of its indices. The start and end flags below rely on this.
    for (std::uint32_t k = 0; k < m; ++k) m_imp->setCoordinates(first + k, points[k].x, points[k].y, points[k].z);
    m_imp->pointRecord(first)->m_flags |= VelkSurfaceTinPoint::kFeatureStart;
    // With a single point this is the same record as the first, which then carries both the start
    // and the end flag.
    VelkSurfaceTinPoint& last = *m_imp->pointRecord(first + m - 1);
    last.m_flags |= VelkSurfaceTinPoint::kFeatureEnd;
    // Closure is marked on the last point only, either because the input repeated its first point
    // or because the caller asked for it. The bit is cleared explicitly in the other case, so the
    // record does not depend on its initial flags.
    if (ring || closed)
        last.m_flags |= VelkSurfaceTinPoint::kFeatureClosed;
    else
        last.m_flags &= ~VelkSurfaceTinPoint::kFeatureClosed;
    return VelkSurfaceStatus::kOk;
}

VelkSurfaceStatus::Status VelkSurfaceTin::addPointList(VelkPointReader* reader,
                                                       VelkSurfacePoint::VelkSurfacePointType type, bool makeVisible,
                                                       bool legalize, std::uint32_t* firstIndex)
{
    return m_imp->addPointList(reader, type, makeVisible, legalize, firstIndex, nullptr, true);
}

VelkSurfaceStatus::Status VelkSurfaceTin::addPointArray(const KoArray<KoGePoint3d>& points,
                                                        VelkSurfacePoint::VelkSurfacePointType type,
                                                        std::vector<std::uint32_t>* newIndices)
{
    return m_imp->addPointArray(points, type, nullptr, newIndices);
}

VelkSurfaceStatus::Status VelkSurfaceTin::insertPoint(double x, double y, double z,
                                                      VelkSurfacePoint::VelkSurfacePointType type, std::uint32_t* index,
                                                      bool makeVisible, bool legalize)
{
    return m_imp->insertPoint(x, y, z, type, index, makeVisible, legalize, true);
}

// Counts and measures.

std::uint32_t VelkSurfaceTin::getNumberOfPoints(std::uint32_t typeMask, std::uint32_t* total, std::uint32_t* active,
                                                std::uint32_t* removed)
{
    return m_imp->getNumberOfPoints(typeMask, total, active, removed);
}

std::uint32_t VelkSurfaceTin::getNumberOfTriangles(std::uint32_t* total, std::uint32_t* active, std::uint32_t* deleted)
{
    return m_imp->getNumberOfTriangles(total, active, deleted);
}

namespace {

// Every point type but range points.
constexpr std::uint32_t kSurfacePointTypes = 14;

} // namespace

std::uint32_t VelkSurfaceTin::getNumberOfSurfacePoints()
{
    // The mask 14 is 2 + 4 + 8, so the type with bit 1 is left out of the count.
    return m_imp->getNumberOfPoints(kSurfacePointTypes, nullptr, nullptr, nullptr);
}

std::uint32_t VelkSurfaceTin::getAllActivePoints() const
{
    return m_imp->getNumberOfPoints(kSurfacePointTypes, nullptr, nullptr, nullptr);
}

std::uint32_t VelkSurfaceTin::getNumberOfSurfaceTriangles()
{
    // The wanted number comes back through the second argument; the return value of the call is
    // not used. Starting from 0 keeps the result defined.
    std::uint32_t active = 0;
    m_imp->getNumberOfTriangles(nullptr, &active, nullptr);
    return active;
}

void VelkSurfaceTin::getArea(double* a, double* b, double* c, double* d)
{
    m_imp->getArea(a, b, c, d);
}

void VelkSurfaceTin::getSlopeRange(double* minimum, double* maximum)
{
    m_imp->getSlopeRange(minimum, maximum);
}

void VelkSurfaceTin::getPerimeterLength(double* length)
{
    m_imp->getPerimeterLength(length);
}

bool VelkSurfaceTin::validate(int* nonCcw, int* boundary, int* badNeighbors, int* nonSharedPoints)
{
    VelkTinValidationCounts counts;
    const bool valid = m_imp->validate(&counts);
    // The counts are written whether or not the TIN is valid, so a caller can see what was wrong
    // after a false result. A null pointer skips that count.
    if (nonCcw) *nonCcw = static_cast<int>(counts.nonCcwTriangles);
    if (boundary) *boundary = static_cast<int>(counts.boundaryTriangles);
    if (badNeighbors) *badNeighbors = static_cast<int>(counts.badNeighbors);
    if (nonSharedPoints) *nonSharedPoints = static_cast<int>(counts.nonSharedPoints);
    return valid;
}

bool VelkSurfaceTin::validateSnapshot()
{
    // Having no snapshot counts as valid, so false means that a snapshot exists and failed its
    // check.
    return !m_snapshot || m_snapshot->validate(nullptr);
}

// Location and elevation.

VelkSurfaceStatus::Status VelkSurfaceTin::findTriangleAtXY(double x, double y, std::uint32_t* tri,
                                                           VelkSurfaceTinTrianglePoint* vertex,
                                                           VelkSurfaceTinTriangleEdge* edge, std::uint32_t hint)
{
    // The hint only suggests where to start, so one that names no triangle is dropped instead of
    // failing the search. This matters after edits, when a remembered index may be out of range.
    if (hint != kNoIndex && !isTriangleIndex(hint)) hint = kNoIndex;
    return m_imp->findTriangleAtXY(x, y, tri, vertex, edge, hint);
}

VelkSurfaceStatus::Status VelkSurfaceTin::findPointAtXY(double x, double y, std::uint32_t* point)
{
    return m_imp->findPointAtXY(x, y, point);
}

VelkSurfaceStatus::Status VelkSurfaceTin::findPointAtXY(double x, double y, std::uint32_t* point, double tolerance)
{
    return m_imp->findPointAtXY(x, y, point, tolerance);
}

VelkSurfaceStatus::Status VelkSurfaceTin::findEdgeAtXY(double x, double y, std::uint32_t* tri,
                                                       VelkSurfaceTinTriangleEdge* edge, double tolerance)
{
    return m_imp->findEdgeAtXY(x, y, tri, edge, tolerance);
}

bool VelkSurfaceTin::pointIsVisible(std::uint32_t point)
{
    // The index check comes first and short-circuits, so the implementation is not asked about a
    // record that does not exist. The same pattern guards the other accessors.
    return isPointIndex(point) && m_imp->pointIsVisible(point);
}

VelkSurfaceStatus::Status VelkSurfaceTin::findElevationAtXY(double x, double y, double* z, bool acceptHidden)
{
    return m_imp->findElevationAtXY(x, y, z, acceptHidden);
}

VelkSurfaceStatus::Status VelkSurfaceTin::findIntersectionWithSurfaceBruteForce(const KoGePoint3d& origin,
                                                                                const KoGeVector3d& direction,
                                                                                KoGePoint3d& hit)
{
    return m_imp->findIntersectionWithSurfaceBruteForce(origin, direction, hit);
}

bool VelkSurfaceTin::isPointWithinSurfaceRange(double x, double y)
{
    // Two opposite corners are enough for a range whose sides follow the axes. They start as
    // kNoIndex, so corners that are not filled in fail the index check below and the answer is
    // false.
    std::uint32_t ll = kNoIndex, ur = kNoIndex;
    m_imp->getRangePoints(&ll, nullptr, &ur, nullptr);
    if (!isPointIndex(ll) || !isPointIndex(ur)) return false;
    const KoGePoint3d lo = m_imp->getPoint3d(ll), hi = m_imp->getPoint3d(ur);
    // The limits are inclusive: a point exactly on the border is within the range. This tests the
    // rectangle only and says nothing about a visible triangle at that place.
    return lo.x <= x && x <= hi.x && lo.y <= y && y <= hi.y;
}

std::uint32_t VelkSurfaceTin::getLowerLeftPoint()
{
    return m_imp->getLowerLeftPoint();
}

double VelkSurfaceTin::findElevationAtXYInTriangle(double x, double y, std::uint32_t tri)
{
    // An elevation of 0.0 is also the answer for a bad index, so callers that must tell the two
    // apart should check the index themselves.
    return isTriangleIndex(tri) ? m_imp->findElevationAtXYInTriangle(x, y, tri) : 0.0;
}

bool VelkSurfaceTin::enumPoints(bool (*callback)(const KoGePoint3d& point, void* data), void* data,
                                std::uint32_t typeMask, bool liveOnly)
{
    // No callback means nothing to visit, which counts as a completed enumeration.
    if (!callback) return true;
    VelkSurfaceTinFile& records = m_imp->records();
    for (std::uint32_t point = 0; point < records.pointCount(); ++point) {
        const VelkSurfaceTinPoint& p = *records.point(point);
        // The type is tested as a bit against the mask, so one pass can take several types, and a
        // mask of 0 visits nothing.
        if ((VelkSurfaceTinFile::pointTypeOf(p) & typeMask) == 0) continue;
        // A live point has an owner triangle and none of the removed bits. A point that was added
        // but not yet linked to a triangle is therefore skipped as well.
        if (liveOnly && (p.m_owner == kNoIndex || (p.m_flags & VelkSurfaceTinPoint::kRemovedMask))) continue;
        // The callback stops the enumeration by returning false, and that false is passed on. True
        // from this method means that the whole range of records was gone through.
        if (!callback(KoGePoint3d(p.m_x, p.m_y, p.m_z), data)) return false;
    }
    return true;
}

bool VelkSurfaceTin::enumPoints(IndexCallback callback, void* data, std::uint32_t typeMask, bool liveOnly)
{
    return m_imp->enumPoints(callback, data, typeMask, liveOnly);
}

bool VelkSurfaceTin::enumTriangles(IndexCallback callback, void* data, bool includeRange)
{
    return m_imp->enumTriangles(callback, data, includeRange);
}

bool VelkSurfaceTin::enumTrianglesAtPoint(std::uint32_t point, IndexCallback callback, void* data, ClockwiseType turn)
{
    // A bad index is treated as a point without triangles: the callback is not called and the
    // result is true, as after a complete enumeration.
    return !isPointIndex(point) || m_imp->enumTrianglesAtPoint(point, callback, data, turn);
}

bool VelkSurfaceTin::enumPointsAtPoint(std::uint32_t point, IndexCallback callback, void* data, ClockwiseType turn)
{
    return !isPointIndex(point) || m_imp->enumPointsAtPoint(point, callback, data, turn);
}

// Neighbourhood.

VelkSurfaceStatus::Status VelkSurfaceTin::findTrianglesAtPoint(std::uint32_t point, std::vector<std::uint32_t>& out)
{
    return isPointIndex(point) ? m_imp->findTrianglesAtPoint(point, out) : VelkSurfaceStatus::kInvalidPoint;
}

VelkSurfaceStatus::Status VelkSurfaceTin::findPointsConnectedToPoint(std::uint32_t point,
                                                                     std::vector<std::uint32_t>& out)
{
    if (!isPointIndex(point)) return VelkSurfaceStatus::kInvalidPoint;
    // The callback is a plain function pointer, so the lambda captures nothing and receives the
    // output vector through data. Points are appended in counter-clockwise order after whatever
    // the vector already holds.
    m_imp->enumPointsAtPoint(
        point,
        [](std::uint32_t other, void* data) {
            static_cast<std::vector<std::uint32_t>*>(data)->push_back(other);
            return true;
        },
        &out, kCounterClockwise);
    return VelkSurfaceStatus::kOk;
}

VelkSurfaceStatus::Status VelkSurfaceTin::findTriangleNeighborsAtPoint(std::uint32_t point,
                                                                       std::vector<std::uint32_t>& out)
{
    if (!isPointIndex(point)) return VelkSurfaceStatus::kInvalidPoint;
    // The callback gets a single data pointer but needs the TIN, the centre point and the output
    // vector, so the three are bundled. The struct may live on the stack because it is used only
    // during the enumeration call.
    struct Collect {
        VelkSurfaceTinImp* tin;
        std::uint32_t point;
        std::vector<std::uint32_t>* out;
    } collect{m_imp.get(), point, &out};
    m_imp->enumTrianglesAtPoint(
        point,
        [](std::uint32_t tri, void* data) {
            auto& c = *static_cast<Collect*>(data);
            // This takes the neighbour across the side that faces the centre point, one entry per
            // visited triangle. The value is stored as returned, without a check for kNoIndex, so
            // callers should test each entry before using it.
            c.out->push_back(c.tin->findOppositeNeighborFromPoint(tri, c.point));
            return true;
        },
        &collect, kCounterClockwise);
    return VelkSurfaceStatus::kOk;
}

std::uint32_t VelkSurfaceTin::nextTriangleAtPoint(std::uint32_t point, std::uint32_t& tri, ClockwiseType turn)
{
    // tri is both the cursor and the result. A bad point or triangle resets it to kNoIndex, which
    // ends a caller's loop, while a kNoIndex passed in is allowed and goes on to the
    // implementation.
    if (!isPointIndex(point) || (tri != kNoIndex && !isTriangleIndex(tri))) return tri = kNoIndex;
    return tri = m_imp->nextTriangleAtPoint(point, tri, turn);
}

std::uint32_t VelkSurfaceTin::nextPointAtPoint(std::uint32_t point, std::uint32_t& tri, ClockwiseType turn)
{
    // The cursor moves to the next triangle first, and the point is then read from that new
    // triangle. tri therefore names the triangle that holds the returned point, ready for the next
    // call.
    if (nextTriangleAtPoint(point, tri, turn) == kNoIndex) return kNoIndex;
    const std::uint32_t v = m_imp->findPointIndexFromPoint(tri, point);
    if (v >= 3) return kNoIndex;
    // Adding 1 gives the corner after the centre point and adding 2 the one before it, both modulo
    // 3. With the centre at v = 2, a clockwise turn gives corner 1 and the other turn corner 0.
    return m_imp->triangleRecord(tri)->m_points[(v + (turn == kClockwise ? 2 : 1)) % 3];
}

bool VelkSurfaceTin::findConnectingEdge(std::uint32_t p1, std::uint32_t p2, std::uint32_t* tri,
                                        VelkSurfaceTinTriangleEdge* edge)
{
    return isPointIndex(p1) && isPointIndex(p2) && m_imp->findConnectingEdge(p1, p2, tri, edge);
}

// Record access.

bool VelkSurfaceTin::isPointIndex(std::uint32_t point) const
{
    // Valid indices run from 0 to the count minus 1, so an empty TIN has none. The count is read
    // on each call, which makes newly added records valid at once.
    return point < m_imp->records().pointCount();
}

bool VelkSurfaceTin::isTriangleIndex(std::uint32_t tri) const
{
    return tri < m_imp->records().triangleCount();
}

std::uint32_t VelkSurfaceTin::getPointType(std::uint32_t point)
{
    return isPointIndex(point) ? m_imp->getPointType(point) : kNoIndex;
}

KoGePoint3d VelkSurfaceTin::getPoint3d(std::uint32_t point) const
{
    // A bad index gives a default-constructed point, which cannot be told from a real point with
    // the same coordinates. getCoordinates reports the difference through its return value.
    return isPointIndex(point) ? m_imp->getPoint3d(point) : KoGePoint3d();
}

bool VelkSurfaceTin::getCoordinates(std::uint32_t point, double& x, double& y, double& z) const
{
    return isPointIndex(point) && m_imp->getCoordinates(point, x, y, z);
}

void VelkSurfaceTin::setCoordinates(std::uint32_t point, double x, double y, double z)
{
    if (isPointIndex(point)) m_imp->setCoordinates(point, x, y, z);
}

bool VelkSurfaceTin::getDuplicateFlag(std::uint32_t point) const
{
    return isPointIndex(point) && m_imp->pointRecord(point)->getDuplicateFlag();
}

std::uint32_t VelkSurfaceTin::getOwnerTriangle(std::uint32_t point)
{
    return isPointIndex(point) ? m_imp->pointRecord(point)->m_owner : kNoIndex;
}

bool VelkSurfaceTin::isRangePoint(std::uint32_t point) const
{
    return m_imp->isRangePoint(point);
}

void VelkSurfaceTin::getRangePoints(std::uint32_t* ll, std::uint32_t* lr, std::uint32_t* ur, std::uint32_t* ul) const
{
    m_imp->getRangePoints(ll, lr, ur, ul);
}

void VelkSurfaceTin::getPoints(std::uint32_t tri, std::uint32_t* a, std::uint32_t* b, std::uint32_t* c) const
{
    // On a bad index the outputs are left as they were, so callers should initialise them.
    if (isTriangleIndex(tri)) m_imp->getPoints(tri, a, b, c);
}

void VelkSurfaceTin::getNeighbors(std::uint32_t tri, std::uint32_t* n0, std::uint32_t* n1, std::uint32_t* n2) const
{
    if (!isTriangleIndex(tri)) return;
    const VelkSurfaceTinTriangle& t = *m_imp->triangleRecord(tri);
    // Each output may be null when it is not wanted. Entry k belongs to edge k, and kNoIndex means
    // that there is no triangle beyond it.
    if (n0) *n0 = t.m_neighbors[0];
    if (n1) *n1 = t.m_neighbors[1];
    if (n2) *n2 = t.m_neighbors[2];
}

bool VelkSurfaceTin::getDeletedFlag(std::uint32_t tri) const
{
    // False covers both a triangle that is not deleted and an index that names none, so it does
    // not prove that the triangle exists.
    return isTriangleIndex(tri) && m_imp->getDeletedFlag(tri);
}

bool VelkSurfaceTin::triangleHasRangePoint(std::uint32_t tri) const
{
    return isTriangleIndex(tri) && m_imp->triangleHasRangePoint(tri);
}

double VelkSurfaceTin::getSlope(std::uint32_t tri) const
{
    return isTriangleIndex(tri) ? m_imp->getSlope(tri) : 0.0;
}

void VelkSurfaceTin::getPoints(std::uint32_t tri, KoGePoint3d* const corners) const
{
    // The corners argument must have room for three points.
    if (isTriangleIndex(tri) && corners) m_imp->getPoints(tri, corners);
}

bool VelkSurfaceTin::getEdgeLockedFlag(std::uint32_t tri, VelkSurfaceTinTriangleEdge edge) const
{
    return isTriangleIndex(tri) && edge < 3 && m_imp->getEdgeLockedFlag(tri, edge);
}

std::uint32_t VelkSurfaceTin::getNeighborTriangleFromEdge(std::uint32_t tri, VelkSurfaceTinTriangleEdge edge) const
{
    return isTriangleIndex(tri) && edge < 3 ? m_imp->getNeighborTriangleFromEdge(tri, edge) : kNoIndex;
}

KoGePoint3d VelkSurfaceTin::getCentroid(std::uint32_t tri) const
{
    return isTriangleIndex(tri) ? m_imp->getCentroid(tri) : KoGePoint3d();
}

double VelkSurfaceTin::getDirection(std::uint32_t tri, bool uphill) const
{
    if (!isTriangleIndex(tri)) return 0.0;
    KoGePoint3d p[3];
    m_imp->getPoints(tri, p);
    return VelkGeUtils::getDirection(p[0], p[1], p[2], uphill);
}

unsigned char* VelkSurfaceTin::getTriangleDataRef(std::uint32_t tri) const
{
    if (!isTriangleIndex(tri)) return nullptr;
    // The triangle stores an index into a separate table of data records, and kNoIndex means that
    // it has none. The bound is checked as well, so a link beyond the table gives null instead of
    // a stray pointer.
    const std::uint32_t data = m_imp->triangleRecord(tri)->m_data;
    if (data == kNoIndex || data >= m_imp->records().triangleDataCount()) return nullptr;
    // The pointer leads to the stored bytes themselves, and setTriangleData uses it to overwrite
    // them in place.
    return m_imp->records().triangleData(data)->bytes;
}

void VelkSurfaceTin::setTriangleData(std::uint32_t tri, const unsigned char* data)
{
    if (!isTriangleIndex(tri)) return;
    // The record starts zeroed, so a null data pointer stores zeros rather than removing the
    // triangle's record. Otherwise data must supply as many bytes as the record holds.
    VelkTinTriangleData record{};
    if (data) std::memcpy(record.bytes, data, sizeof record.bytes);
    // A triangle that already has a record keeps it and gets new contents. Appending each time
    // would grow the table and leave the old record without a triangle.
    if (unsigned char* existing = getTriangleDataRef(tri)) {
        std::memcpy(existing, record.bytes, sizeof record.bytes);
        return;
    }
    // The record is appended first and linked only if that succeeded. On failure the triangle
    // keeps its earlier link.
    const std::uint32_t index = m_imp->records().appendTriangleData(record);
    if (index != kNoIndex) m_imp->triangleRecord(tri)->m_data = index;
}

bool VelkSurfaceTin::getTriangleData(std::uint32_t tri, unsigned char* out) const
{
    const unsigned char* record = getTriangleDataRef(tri);
    // False means that there is no data or no place to put it, and out is then not written. On
    // success it must have room for 64 bytes.
    if (!record || !out) return false;
    std::memcpy(out, record, 64);
    return true;
}

namespace {

// Sets or clears the given bit and leaves the others alone. Flags 0101 with bit 0010 become 0111
// when switched on, and 0101 again when switched off.
void setFlag(std::uint32_t& flags, std::uint32_t bit, bool on)
{
    flags = on ? (flags | bit) : (flags & ~bit);
}

} // namespace

void VelkSurfaceTin::setPointType(std::uint32_t point, VelkSurfacePoint::VelkSurfacePointType type)
{
    if (!isPointIndex(point)) return;
    VelkSurfaceTinPoint& p = *m_imp->pointRecord(point);
    // The type is packed into the same word as the point's other flags. The current word is loaded
    // first and the changed one written back whole; starting from an empty word would lose those
    // flags.
    VelkSurfacePoint word;
    word.setFlagWord(p.m_flags);
    word.setPointType(type);
    p.m_flags = word.flagWord();
}

void VelkSurfaceTin::setElevation(std::uint32_t point, double z)
{
    // Writes the height straight to the record, without the call to the implementation that
    // setCoordinates makes.
    if (isPointIndex(point)) m_imp->pointRecord(point)->m_z = z;
}

bool VelkSurfaceTin::getPointDeletedFlag(std::uint32_t point) const
{
    return isPointIndex(point) && m_imp->getPointDeletedFlag(point);
}

bool VelkSurfaceTin::getPointProcessedFlag(std::uint32_t point) const
{
    return isPointIndex(point) && (m_imp->pointRecord(point)->m_flags & VelkSurfaceTinPoint::kProcessed) != 0;
}

void VelkSurfaceTin::setPointProcessedFlag(std::uint32_t point, bool on)
{
    if (isPointIndex(point)) setFlag(m_imp->pointRecord(point)->m_flags, VelkSurfaceTinPoint::kProcessed, on);
}

// The link setters store only indices that name a record, or kNoIndex where a link may be none:
// everything that follows a link afterwards then stays within the records.
void VelkSurfaceTin::setOwnerTriangle(std::uint32_t point, std::uint32_t tri)
{
    // kNoIndex detaches the point from its triangle, after which enumPoints no longer reports it
    // as live.
    if (isPointIndex(point) && (tri == kNoIndex || isTriangleIndex(tri))) m_imp->pointRecord(point)->m_owner = tri;
}

void VelkSurfaceTin::getPointsAndNeighbors(std::uint32_t tri, std::uint32_t* a, std::uint32_t* b, std::uint32_t* c,
                                           std::uint32_t* n0, std::uint32_t* n1, std::uint32_t* n2) const
{
    if (isTriangleIndex(tri)) m_imp->getPointsAndNeighbors(tri, a, b, c, n0, n1, n2);
}

void VelkSurfaceTin::setPoints(std::uint32_t tri, std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    // The three points are accepted or refused together. One index that names no record leaves the
    // whole triangle unchanged, so it cannot end up half updated.
    const auto named = [this](std::uint32_t point) { return point == kNoIndex || isPointIndex(point); };
    if (isTriangleIndex(tri) && named(a) && named(b) && named(c)) m_imp->setPoints(tri, a, b, c);
}

void VelkSurfaceTin::setNeighbors(std::uint32_t tri, std::uint32_t n0, std::uint32_t n1, std::uint32_t n2)
{
    // kNoIndex is accepted because a side on the outer border has no neighbour. Only this triangle
    // is named in the call, so the caller should also set the links of the triangles on the other
    // side.
    const auto named = [this](std::uint32_t nb) { return nb == kNoIndex || isTriangleIndex(nb); };
    if (isTriangleIndex(tri) && named(n0) && named(n1) && named(n2)) m_imp->setAllNeighbors(tri, n0, n1, n2);
}

void VelkSurfaceTin::setDeletedFlag(std::uint32_t tri, bool on)
{
    if (isTriangleIndex(tri)) m_imp->setDeletedFlag(tri, on);
}

bool VelkSurfaceTin::getProcessedFlag(std::uint32_t tri) const
{
    return isTriangleIndex(tri) && (m_imp->triangleRecord(tri)->m_flags & VelkSurfaceTinTriangle::kProcessed) != 0;
}

void VelkSurfaceTin::setProcessedFlag(std::uint32_t tri, bool on)
{
    if (isTriangleIndex(tri)) setFlag(m_imp->triangleRecord(tri)->m_flags, VelkSurfaceTinTriangle::kProcessed, on);
}

bool VelkSurfaceTin::getNotInNetwork(std::uint32_t tri) const
{
    // An index that names no triangle counts as not in the network, so here true is the answer for
    // bad input, unlike getDeletedFlag and getProcessedFlag.
    return !isTriangleIndex(tri) || !m_imp->isInNetwork(tri);
}

void VelkSurfaceTin::setEdgeLockedFlag(std::uint32_t tri, VelkSurfaceTinTriangleEdge edge, bool on)
{
    if (isTriangleIndex(tri) && edge < 3) m_imp->setEdgeLockedFlag(tri, edge, on);
}

bool VelkSurfaceTin::isHorizontal(std::uint32_t tri, double tolerance) const
{
    return isTriangleIndex(tri) && m_imp->isHorizontal(tri, tolerance);
}

VelkSurfaceTin::VelkSurfaceTinTriangleEdge VelkSurfaceTin::findEdgeFacingNeighbor(std::uint32_t tri,
                                                                                  std::uint32_t nb) const
{
    return isTriangleIndex(tri) ? m_imp->findEdgeFacingNeighbor(tri, nb) : kNoTriangleEdge;
}

std::uint32_t VelkSurfaceTin::findOppositePointFromNeighbor(std::uint32_t tri, std::uint32_t nb) const
{
    return isTriangleIndex(tri) ? m_imp->findOppositePointFromNeighbor(tri, nb) : kNoIndex;
}

VelkSurfaceTin::VelkSurfaceTinTrianglePoint VelkSurfaceTin::findPointIndexFromPoint(std::uint32_t tri,
                                                                                    std::uint32_t point) const
{
    return isTriangleIndex(tri) ? m_imp->findPointIndexFromPoint(tri, point) : kNoTrianglePoint;
}

std::uint32_t VelkSurfaceTin::findPointFromPointIndex(std::uint32_t tri, VelkSurfaceTinTrianglePoint position) const
{
    // Position 3 stands for no vertex and gives kNoIndex, so the result of findPointIndexFromPoint
    // can be passed in without a test.
    return isTriangleIndex(tri) && position < 3 ? m_imp->findPointFromPointIndex(tri, position) : kNoIndex;
}

void VelkSurfaceTin::endPointsOfEdge(std::uint32_t tri, VelkSurfaceTinTriangleEdge edge, std::uint32_t& a,
                                     std::uint32_t& b) const
{
    // Nothing is written to a and b when the triangle or edge is refused, and no status tells the
    // caller so.
    if (isTriangleIndex(tri) && edge < 3) m_imp->endPointsOfEdge(tri, edge, a, b);
}

void VelkSurfaceTin::endPointsOfEdge(std::uint32_t tri, VelkSurfaceTinTriangleEdge edge, KoGePoint3d& a,
                                     KoGePoint3d& b) const
{
    if (isTriangleIndex(tri) && edge < 3) m_imp->endPointsOfEdge(tri, edge, a, b);
}

void VelkSurfaceTin::clearProcessedFlagTriangles()
{
    m_imp->clearProcessedFlagTriangles();
}

void VelkSurfaceTin::clearProcessedFlagPoints()
{
    // The marks are stored in the records and outlast the operation that set them, so one that
    // relies on them should clear them first. The loop covers removed points too.
    VelkSurfaceTinFile& records = m_imp->records();
    for (std::uint32_t point = 0; point < records.pointCount(); ++point)
        records.point(point)->m_flags &= ~VelkSurfaceTinPoint::kProcessed;
}

// Static edge and vector arithmetic.

namespace {

// Steps a code around the ring 0, 1, 2 and converts it between edge and vertex codes. The value 3
// means none and stays 3, so absent codes pass through chains of these calls. One step back is
// written as adding 2, which avoids going below zero with unsigned values: from 0 it gives 2, and
// from 1 it gives 0.
template <typename To, typename From>
To rotate(From value, std::uint32_t by)
{
    return value < 3 ? static_cast<To>((value + by) % 3) : static_cast<To>(3);
}

} // namespace

VelkSurfaceTin::VelkSurfaceTinTriangleEdge VelkSurfaceTin::nextEdge(VelkSurfaceTinTriangleEdge edge)
{
    return rotate<VelkSurfaceTinTriangleEdge>(edge, 1);
}

VelkSurfaceTin::VelkSurfaceTinTrianglePoint VelkSurfaceTin::nextPoint(VelkSurfaceTinTrianglePoint point)
{
    return rotate<VelkSurfaceTinTrianglePoint>(point, 1);
}

VelkSurfaceTin::VelkSurfaceTinTrianglePoint VelkSurfaceTin::nextPoint(VelkSurfaceTinTriangleEdge edge)
{
    // Edge k runs from vertex k to vertex k + 1, so this is the edge's end vertex. Edge 2 ends at
    // vertex 0.
    return rotate<VelkSurfaceTinTrianglePoint>(edge, 1);
}

VelkSurfaceTin::VelkSurfaceTinTriangleEdge VelkSurfaceTin::nextEdge(VelkSurfaceTinTrianglePoint point)
{
    // The edge that leaves a vertex has the same number as the vertex, so only the type changes.
    return rotate<VelkSurfaceTinTriangleEdge>(point, 0);
}

VelkSurfaceTin::VelkSurfaceTinTrianglePoint VelkSurfaceTin::prevPoint(VelkSurfaceTinTriangleEdge edge)
{
    // The start vertex of an edge also shares its number, which makes this the inverse of nextEdge
    // for a vertex.
    return rotate<VelkSurfaceTinTrianglePoint>(edge, 0);
}

VelkSurfaceTin::VelkSurfaceTinTriangleEdge VelkSurfaceTin::prevEdge(VelkSurfaceTinTriangleEdge edge)
{
    return rotate<VelkSurfaceTinTriangleEdge>(edge, 2);
}

VelkSurfaceTin::VelkSurfaceTinTriangleEdge VelkSurfaceTin::prevEdge(VelkSurfaceTinTrianglePoint point)
{
    // The edge that arrives at a vertex is the one before it in the ring: vertex 0 is reached by
    // edge 2 and vertex 1 by edge 0.
    return rotate<VelkSurfaceTinTriangleEdge>(point, 2);
}

VelkSurfaceTin::VelkSurfaceTinTrianglePoint VelkSurfaceTin::prevPoint(VelkSurfaceTinTrianglePoint point)
{
    return rotate<VelkSurfaceTinTrianglePoint>(point, 2);
}

KoGeVector3d VelkSurfaceTin::getNormal(const KoGePoint3d& p0, const KoGePoint3d& p1, const KoGePoint3d& p2)
{
    return VelkGeUtils::getNormal(p0, p1, p2);
}

double VelkSurfaceTin::getSlope(const KoGePoint3d& p0, const KoGePoint3d& p1, const KoGePoint3d& p2)
{
    // The vertical-face tolerance is read on each call and passed along, since a slope taken as
    // rise over run has no finite value on a vertical face.
    return VelkGeUtils::getSlope(p0, p1, p2, VelkSurfaceTolerances::getTriangleFaceIsVertical());
}

double VelkSurfaceTin::getDirection(const KoGePoint3d& p0, const KoGePoint3d& p1, const KoGePoint3d& p2, bool uphill)
{
    return VelkGeUtils::getDirection(p0, p1, p2, uphill);
}
