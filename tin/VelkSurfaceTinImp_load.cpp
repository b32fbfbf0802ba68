/*
 * Loads points into the TIN in bulk: points are pulled from a reader, gathered into batches,
 * stored as point records and then triangulated. A whole batch is stored before its first point is
 * triangulated, so that the outer range and the insertion order can be settled from all of its
 * points. Array and single-point insertion wrap their data in a reader and take the same path,
 * while insertion at a known crossing splits the triangle directly. Points merged as duplicates
 * are collected per batch, and the indices handed back to the caller are rewritten to the
 * surviving points. The progress flag is a member that is overridden during a load and put back
 * afterwards.
 */
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>

#include "VelkSurfaceReaders.h"
#include "VelkSurfaceRes.h"
#include "platform/math/VelkClippedPointReader.h"
#include "platform/utility/VelkProgress.h"
#include "platform/utility/VelkResString.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkSurfaceTinTriangleLoc.h"
#include "tin/VelkTinCoordinateLimit.h"
#include "tin/VelkTinPointQuadTree.h"

namespace {

// Bounds the coordinate buffer: 1,200,000 points go in as batches of 500,000, 500,000 and 200,000.
constexpr std::uint32_t kBatchSize = 500000;
// Inclusive, unlike the progress thresholds below: a batch of exactly 10,000 points already gets a
// quadtree.
constexpr std::uint32_t kQuadTreeOrderFrom = 10000;
constexpr std::uint32_t kReadProgressFrom = 10000;
constexpr std::uint32_t kBatchProgressFrom = 100000;
constexpr unsigned kReadingPointsText = 1035;
constexpr unsigned kTriangulatingText = 1001;
// Compared for exact equality, so only this very value marks a missing elevation.
constexpr double kNoElevation = -1e20;
// The build's interrupt is asked once per this many points read and per this many triangulated:
// often enough to stop a large load within a few milliseconds, rarely enough to cost nothing.
constexpr std::uint32_t kReadPointsPerInterruptPoll = 4096;
constexpr std::uint32_t kInsertedPointsPerInterruptPoll = 1024;

// Starts inverted, so the first point sets both ends: after (5, 7) the minimum and the maximum are
// both (5, 7). Without a point the box stays inverted and must not be used.
struct BatchExtent {
    double minX = DBL_MAX, minY = DBL_MAX, maxX = -DBL_MAX, maxY = -DBL_MAX;
    void widen(double x, double y)
    {
        // The argument order matters: with the old bound first, a NaN coordinate compares false
        // and leaves the bound as it was.
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
};

// The pool is only known once the tree has been created, so the owning pointer holds this deleter
// by reference and sees the pool that was filled in later.
struct QuadTreeRelease {
    VelkBlockPool* pool = nullptr;
    void operator()(VelkTinPointQuadTree* root) const { VelkTinPointQuadTree::destroy(root, pool); }
};

} // namespace

PointToPointMap::PointToPointMap() : m_map(8)
{
    m_map.max_load_factor(1.0f);
}

PointToPointMap::~PointToPointMap() = default;

// The result kNoIndex means that no surviving point is known for this one; the batch code treats
// that as a failure.
std::uint32_t PointToPointMap::lookup(std::uint32_t point) const
{
    const auto it = m_map.find(point);
    return it == m_map.end() ? kNoIndex : it->second;
}

// Appends to newIndices without clearing it, and sets firstIndex to the first accepted point of
// the whole load, or kNoIndex if there is none. A null reader is an empty load and succeeds.
VelkSurfaceStatus::Status VelkSurfaceTinImp::addPointList(VelkPointReader* reader,
                                                          VelkSurfacePoint::VelkSurfacePointType type, bool makeVisible,
                                                          bool legalize, std::uint32_t* firstIndex,
                                                          std::vector<std::uint32_t>* newIndices,
                                                          bool hideRangeTriangles)
{
    if (getNumberOfTriangles() < 2) resetRangePoints();
    if (firstIndex) *firstIndex = kNoIndex;
    if (!reader) return VelkSurfaceStatus::kOk;
    const VelkTinStartIndexCache::LoadingScope loading(m_startIndex);
    VelkSurfaceRes resourceScope;
    // With an active data clip only the points inside it are read.
    std::unique_ptr<VelkClippedPointReader> clipped;
    // The wrapper is owned outside this block because reader points to it for the rest of the
    // load.
    if (const VelkClip* clip = getDataClip()) {
        clipped = std::make_unique<VelkClippedPointReader>(*reader, *clip);
        reader = clipped.get();
    }
    reader->startOver();
    // The count only sizes the buffer and the progress bar. The loop runs until the reader reports
    // its end, so a count of zero or less does not stop points from being read.
    const std::int32_t counted = reader->numPoints();
    const std::uint32_t n = counted > 0 ? static_cast<std::uint32_t>(counted) : 0;
    KoArray<KoGePoint3d> batch(0, 128);
    batch.setCapacity(std::min(n, kBatchSize));

    VelkResString text;
    text.loadString(kReadingPointsText);
    // The caller's wish is kept apart from this load's own decision: batches receive the former
    // and apply their own, higher threshold to it.
    const bool setting = m_progressInLoading;
    const bool progress = setting && n > kReadProgressFrom;
    m_progressInLoading = progress;
    if (progress) VelkProgress::setProgressTaskStart(text, n, 10);

    VelkSurfaceStatus::Status status = VelkSurfaceStatus::kOk;
    BatchExtent extent;
    bool atEnd = false;
    double x, y, z;
    std::uint32_t untilInterruptPoll = kReadPointsPerInterruptPoll;
    for (;;) {
        // The first poll comes on pass 4096, before that pass reads its point. An interrupt drops
        // the points gathered but not yet stored, since the flush after the loop needs kOk;
        // batches already added stay in the TIN.
        if (--untilInterruptPoll == 0) {
            untilInterruptPoll = kReadPointsPerInterruptPoll;
            if (interruptRequested()) {
                status = VelkSurfaceStatus::kInterrupted;
                break;
            }
        }
        // A failed read without the end flag means that this one point is skipped, not that the
        // input is finished.
        const bool got = reader->nextPoint(x, y, z, &atEnd);
        if (!got && atEnd) break;
        if (progress) VelkProgress::tickTask();
        if (!got) continue;
        extent.widen(x, y);
        batch.append(KoGePoint3d(x, y, z));
        if (static_cast<std::uint32_t>(batch.length()) < kBatchSize) continue;
        status = addPointBatch(extent.minX, extent.maxX, extent.minY, extent.maxY, batch, setting, type, makeVisible,
                               legalize, hideRangeTriangles, firstIndex, newIndices);
        // Each batch needs its own extent, because its quadtree is laid out over these bounds.
        extent = BatchExtent();
        batch.setLength(0);
        if (status != VelkSurfaceStatus::kOk) break;
    }
    // Flushes the last, partly filled batch; a point count that is an exact multiple of the batch
    // size leaves nothing here.
    if (status == VelkSurfaceStatus::kOk && batch.length() > 0)
        status = addPointBatch(extent.minX, extent.maxX, extent.minY, extent.maxY, batch, setting, type, makeVisible,
                               legalize, hideRangeTriangles, firstIndex, newIndices);
    if (progress) VelkProgress::setProgressEnd();
    m_progressInLoading = setting;
    return status;
}

// Works in a fixed order: store all points, build or widen the outer triangles, triangulate,
// replace merged indices, then run the clean-up passes over the triangles.
VelkSurfaceStatus::Status VelkSurfaceTinImp::addPointBatch(double minX, double maxX, double minY, double maxY,
                                                           const KoArray<KoGePoint3d>& batch, bool progressSetting,
                                                           VelkSurfacePoint::VelkSurfacePointType type,
                                                           bool makeVisible, bool legalize, bool hideRangeTriangles,
                                                           std::uint32_t* firstIndex,
                                                           std::vector<std::uint32_t>* newIndices)
{
    const std::uint32_t n = static_cast<std::uint32_t>(batch.length());
    const bool treeOrder = n >= kQuadTreeOrderFrom;
    QuadTreeRelease release;
    std::unique_ptr<VelkTinPointQuadTree, QuadTreeRelease&> tree(nullptr, release);
    if (treeOrder) tree.reset(VelkTinPointQuadTree::create(this, minX, minY, maxX, maxY, &release.pool, true));

    VelkResString text;
    text.loadString(kTriangulatingText);
    const bool progress = progressSetting && n > kBatchProgressFrom;
    m_progressInLoading = progress;
    // Twice the count because storing and triangulating each tick per point: 200,000 points make a
    // task of 400,000.
    if (progress) VelkProgress::setProgressTaskStart(text, 2 * n, 10);

    // Storing goes on past a failed point; the first failure is the batch's status.
    std::vector<std::uint32_t> local;
    // With tree order the indices go straight into the caller's vector, which may already hold
    // earlier batches; sinkStart marks where this one begins. Otherwise they are gathered locally
    // and appended after storing.
    std::vector<std::uint32_t>* sink = treeOrder && newIndices ? newIndices : &local;
    const std::size_t sinkStart = sink->size();
    VelkSurfaceStatus::Status status = VelkSurfaceStatus::kOk;
    bool rangeGrew = false;
    for (const KoGePoint3d& p : batch) {
        if (progress) VelkProgress::tickTask();
        const VelkSurfaceStatus::Status stored = storePoint(p, tree.get(), type, &rangeGrew, firstIndex, sink);
        if (status == VelkSurfaceStatus::kOk) status = stored;
    }
    if (!treeOrder && newIndices) newIndices->insert(newIndices->end(), local.begin(), local.end());
    if (isTrackingBoundingBox() && n > 0) {
        KoGePoint3d lo = effectedMin(), hi = effectedMax();
        lo.x = std::min(lo.x, minX);
        lo.y = std::min(lo.y, minY);
        hi.x = std::max(hi.x, maxX);
        hi.y = std::max(hi.y, maxY);
        setEffectedBox(lo, hi);
    }

    // With fewer than two triangles there is no surface yet and the first ones are made from the
    // range. The exterior is recomputed only if there are more than two triangles and a point of
    // this batch widened the range.
    if (getNumberOfTriangles() < 2) {
        (void)createFirstRangeTriangles();
    } else if (getNumberOfTriangles() > 2 && rangeGrew && !recomputeExteriorTriangles(false, true, false)) {
        status = VelkSurfaceStatus::kFailed;
    }

    PointToPointMap merged;
    VelkTinBatchInsertContext context{kNoIndex, makeVisible, legalize, m_progressInLoading, &merged, this,
                                      kInsertedPointsPerInterruptPoll, false};
    // A failure so far leaves the whole batch untriangulated, though its points remain stored.
    if (status == VelkSurfaceStatus::kOk) {
        if (tree) {
            status = VelkTinPointQuadTree::insertPointsBreadthFirst(tree.get(), &context);
        } else {
            // Without a tree (a small batch, or no memory for one) points go in input order.
            const std::vector<std::uint32_t>& order = treeOrder ? *sink : local;
            for (std::size_t k = treeOrder ? sinkStart : 0; k < order.size(); ++k) {
                // A refused point left kNoIndex as its placeholder and has nothing to triangulate.
                if (order[k] == kNoIndex) continue;
                if (!insertBatchPointCallback(order[k], &context, this)) {
                    // The callback returns false for both reasons; the context flag tells them
                    // apart.
                    status = context.interrupted ? VelkSurfaceStatus::kInterrupted : VelkSurfaceStatus::kFailed;
                    break;
                }
            }
        }
    }
    if (progress) VelkProgress::setProgressEnd();
    m_progressInLoading = progressSetting;

    // The sentinel is tested first because it does not name a point record.
    const auto merges = [&](std::uint32_t p) { return p != kNoIndex && pointRecord(p)->getDuplicateFlag(); };
    if (firstIndex && merges(*firstIndex)) {
        const std::uint32_t kept = merged.lookup(*firstIndex);
        if (kept == kNoIndex)
            status = VelkSurfaceStatus::kFailed;
        else
            *firstIndex = kept;
    }
    if (newIndices) {
        // Rewrites in place, so positions are kept: if point 12 was merged into 10, the entries
        // 10, 11, 12 become 10, 11, 10.
        for (std::uint32_t& index : *newIndices) {
            if (!merges(index)) continue;
            const std::uint32_t kept = merged.lookup(index);
            if (kept == kNoIndex) return VelkSurfaceStatus::kFailed;
            index = kept;
        }
    }
    // Each pass runs only if everything before it succeeded, so an interrupted or failed batch
    // skips them all.
    if (status == VelkSurfaceStatus::kOk && hideRangeTriangles) status = hideRangePointTriangles();
    if (status == VelkSurfaceStatus::kOk) status = processTrianglesForMaximumAngleFaceToBorder();
    if (status == VelkSurfaceStatus::kOk) status = processTrianglesForMaximumSideLength();
    return status;
}

// The order of the tests decides which callback hears of a refused point: with a lower limit
// active, the no-elevation value is reported as too low if it lies below that limit. With report
// off the same tests run silently.
bool VelkSurfaceTinImp::acceptsLoadedPoint(double x, double y, double z, bool report)
{
    static const VelkSurface::VelkSurfaceBuildCallbacks kSilent;
    const VelkSurface::VelkSurfaceBuildCallbacks& cb = report ? buildCallbacks() : kSilent;
    // A point without a finite position within the coordinate limit is a point without elevation.
    if (!isWithinTinCoordinateLimit(x, y)) {
        if (cb.pointExcludedNoZ) cb.pointExcludedNoZ(x, y, cb.pointExcludedNoZData);
        return false;
    }
    if (testPointElevationInRange()) {
        // Written as a negated comparison so that a NaN elevation fails it too; an elevation equal
        // to the limit is kept.
        if ((m_generalOptions & VelkSurfaceTin::kExcludeElevationsLessThan) && !(z >= m_excludeLessThan)) {
            if (cb.pointExcludedTooLow) cb.pointExcludedTooLow(x, y, z, cb.pointExcludedTooLowData);
            return false;
        }
        if ((m_generalOptions & VelkSurfaceTin::kExcludeElevationsGreaterThan) && z > m_excludeGreaterThan) {
            if (cb.pointExcludedTooHigh) cb.pointExcludedTooHigh(x, y, z, cb.pointExcludedTooHighData);
            return false;
        }
    }
    if (z == kNoElevation || !std::isfinite(z)) {
        if (cb.pointExcludedNoZ) cb.pointExcludedNoZ(x, y, cb.pointExcludedNoZData);
        return false;
    }
    return true;
}

// A refused point is not an error: it returns kOk and leaves kNoIndex in the sink, which keeps the
// entries in step with the input.
VelkSurfaceStatus::Status VelkSurfaceTinImp::storePoint(const KoGePoint3d& point, VelkTinPointQuadTree* tree,
                                                        VelkSurfacePoint::VelkSurfacePointType type, bool* rangeGrew,
                                                        std::uint32_t* firstIndex, std::vector<std::uint32_t>* sink)
{
    const double x = point.x, y = point.y, z = point.z;
    if (!acceptsLoadedPoint(x, y, z, true)) {
        if (sink) sink->push_back(kNoIndex);
        return VelkSurfaceStatus::kOk;
    }
    bool grew = false;
    updateRange(x, y, z, &grew);
    if (rangeGrew) *rangeGrew = *rangeGrew || grew;
    const std::uint32_t index = addPoint(type, 1);
    if (index == kNoIndex) return VelkSurfaceStatus::kCannotAddRecord;
    dropPointQuadTree();
    if (isTrackingBoundingBox()) addEffectedPoint(index);
    setCoordinates(index, x, y, z);
    // Must follow setCoordinates, since the tree is given only the index and has to take the
    // position from the TIN.
    if (tree) VelkTinPointQuadTree::insertPoint(tree, index, false);
    // Set once per load, not per batch, because only addPointList resets it.
    if (firstIndex && *firstIndex == kNoIndex) *firstIndex = index;
    if (sink) sink->push_back(index);
    return VelkSurfaceStatus::kOk;
}

// Triangulates one stored point, for the quadtree walk as well as for the plain loop. Returning
// false ends the batch.
bool VelkSurfaceTinImp::insertBatchPointCallback(std::uint32_t point, VelkTinBatchInsertContext* context,
                                                 VelkSurfaceTinImp* tin)
{
    if (--context->untilInterruptPoll == 0) {
        context->untilInterruptPoll = kInsertedPointsPerInterruptPoll;
        if (tin->interruptRequested()) {
            context->interrupted = true;
            return false;
        }
    }
    std::uint32_t survivor = kNoIndex;
    const VelkSurfaceStatus::Status st =
        tin->triangulateStoredPoint(point, context->hint, context->makeVisible, context->legalize, &survivor);
    // A merged point is recorded with its survivor and leaves the hint alone; any other point
    // passes its own triangle on as the hint for the next one.
    if (tin->pointRecord(point)->getDuplicateFlag())
        context->merged->insert(point, survivor);
    else
        context->hint = tin->ownerTriangle(point);
    if (context->progress) VelkProgress::tickTask();
    return st == VelkSurfaceStatus::kOk;
}

VelkSurfaceStatus::Status VelkSurfaceTinImp::addPointArray(const KoArray<KoGePoint3d>& points,
                                                           VelkSurfacePoint::VelkSurfacePointType type,
                                                           std::uint32_t* firstIndex,
                                                           std::vector<std::uint32_t>* newIndices)
{
    VelkArrayPointReader reader(points);
    return addPointList(&reader, type, true, true, firstIndex, newIndices, true);
}

// Tests the coordinate limit up front to return kInvalidPoint, where a load would refuse the point
// and still report kOk. A point refused for its elevation does return kOk, with index set to
// kNoIndex, so callers must check both.
VelkSurfaceStatus::Status VelkSurfaceTinImp::insertPoint(double x, double y, double z,
                                                         VelkSurfacePoint::VelkSurfacePointType type,
                                                         std::uint32_t* index, bool makeVisible, bool legalize,
                                                         bool hideRangeTriangles)
{
    if (!isWithinTinCoordinateLimit(x, y)) {
        if (index) *index = kNoIndex;
        const VelkSurface::VelkSurfaceBuildCallbacks& cb = buildCallbacks();
        if (cb.pointExcludedNoZ) cb.pointExcludedNoZ(x, y, cb.pointExcludedNoZData);
        return VelkSurfaceStatus::kInvalidPoint;
    }
    VelkSinglePointReader reader(x, y, z);
    // Held locally because the check after the load needs the index even when the caller passes no
    // pointer for it.
    std::uint32_t stored = kNoIndex;
    const auto status = addPointList(&reader, type, makeVisible, legalize, &stored, nullptr, hideRangeTriangles);
    if (index) *index = stored;
    // A point stored but taken by no triangle (on the open border of a TIN without range points)
    // was not inserted.
    if (status == VelkSurfaceStatus::kOk && stored != kNoIndex && ownerTriangle(stored) == kNoIndex)
        return VelkSurfaceStatus::kOutsideSurface;
    return status;
}

// Expects a location that matches the current triangulation. A vertex number of 0 to 2 returns
// that existing point and stores nothing; otherwise an edge number of 0 to 2 splits along the
// edge, and a higher one splits the triangle's interior.
VelkSurfaceStatus::Status VelkSurfaceTinImp::insertPointAtCrossing(const VelkSurfaceTinTriangleLoc& location,
                                                                   VelkSurfacePoint::VelkSurfacePointType type,
                                                                   std::uint32_t* point, bool makeVisible,
                                                                   bool legalize)
{
    if (location.m_vertex < 3) {
        if (point) *point = location.getPointIndex();
        return VelkSurfaceStatus::kOk;
    }
    const std::uint32_t index = addPoint(type, 1);
    // Handed out before the split, so the caller has the index of the stored point even if the
    // split fails.
    if (point) *point = index;
    if (index == kNoIndex) return VelkSurfaceStatus::kCannotAddRecord;
    dropPointQuadTree();
    setCoordinates(index, location.m_x, location.m_y, location.m_z);
    if (location.m_edge >= 3) return splitTriangleAtPoint(index, location.m_triangle, makeVisible, legalize);
    return addTrianglesForPointsSpotOnEdge(index, location.m_triangle, location.m_edge, makeVisible, legalize);
}

// The callback answers whether to go on: false means stop. Without a callback the build is never
// interrupted.
bool VelkSurfaceTinImp::interruptRequested() const
{
    const VelkSurface::VelkSurfaceBuildCallbacks& cb = buildCallbacks();
    return cb.interrupt && !cb.interrupt(cb.interruptData);
}
