#include <algorithm>
#include <cstdint>

#include "VelkSurfacePoint.h"
#include "platform/utility/VelkDebuggerPrintf.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkTinLinkCheck.h"
#include "tin/VelkTinPredicates.h"
#include "tin/VelkTinRecordPrefetch.h"

namespace {

constexpr std::uint32_t kTypeCodeMask = VelkSurfacePoint::kTypeCodeMask;
constexpr std::uint32_t kRangePointCode = 1u << VelkSurfacePoint::kTypeCodeShift;

// The cross product isCounterClockwise tests, inline for the pass over every triangle.
double turnOf(const KoGePoint3d corners[3])
{
    return VelkTinPredicates::cross(corners[1].x - corners[0].x, corners[1].y - corners[0].y,
                                    corners[2].x - corners[0].x, corners[2].y - corners[0].y);
}

// The record arrays and counts one validation pass reads, taken once: every counter written in
// the pass could alias the store's counts, which would then be read again for each record.
struct ValidatedRecords {
    const VelkSurfaceTinPoint* points;
    const VelkSurfaceTinTriangle* triangles;
    std::uint32_t pointCount;
    std::uint32_t triangleCount;
};

// The triangles below count whose bit is set in proven: their turn, and their links to each other,
// hold as the caller checked them. Empty (count 0) unless the caller proved some and no point
// record is misclassified, so that their corner records have nothing left to tell.
struct ProvenTriangles {
    const VelkBitArray* proven;
    std::uint32_t count;
    bool has(std::uint32_t tri) const { return tri < count && proven->test(tri); }
};

// Validation only reads: an index past a record array (possible only in a damaged TIN) is
// counted as a fault instead of growing the array. A proven triangle reads neither its corners nor
// the neighbours that are proven too: what they would add to the counts is known to be nothing.
template <bool isProven>
[[gnu::always_inline]] inline void validateTriangle(const VelkSurfaceTinImp& tin, const ValidatedRecords& r,
                                                    const ProvenTriangles& known, std::uint32_t tri,
                                                    const VelkSurfaceTinTriangle& t, VelkTinValidationCounts& c)
{
    ++c.totalTriangles;
    if (!tin.deletedBit(tri)) ++c.visibleTriangles;

    bool verticesExist = true;
    bool touchesRange = false;
    KoGePoint3d corners[3];
    for (int k = 0; k < 3; ++k) {
        const std::uint32_t v = t.m_points[k];
        if (v >= r.pointCount) {
            verticesExist = false;
            continue;
        }
        // v is a record, so never kNoIndex; type code 1 is the range-point type.
        const bool isRange = tin.namesRangePoint(v);
        touchesRange = touchesRange || isRange;
        if constexpr (!isProven) {
            const VelkSurfaceTinPoint& p = r.points[v];
            corners[k] = p;
            if (isRange != ((p.m_flags & kTypeCodeMask) == kRangePointCode)) ++c.misclassifiedRangePoints;
        }
    }
    if (touchesRange != tin.rangeTriangleBit(tri)) ++c.misclassifiedRangeTriangles;
    if (!verticesExist) {
        ++c.nonCcwTriangles;
    } else if constexpr (!isProven) {
        if (!(turnOf(corners) > 0.0)) ++c.nonCcwTriangles;
    }

    bool open = false;
    for (std::uint32_t i = 0; i < 3; ++i) {
        const std::uint32_t nb = t.m_neighbors[i];
        if (nb == kNoIndex) {
            open = true;
            continue;
        }
        if (isProven && known.has(nb)) continue;
        if (nb >= r.triangleCount) {
            ++c.badNeighbors;
            continue;
        }
        const VelkTinLinkCheck link = checkLink(t, tri, i, r.triangles[nb]);
        if (link.facing >= 3)
            ++c.badNeighbors;
        else
            c.nonSharedPoints += link.unsharedPoints;
    }
    if (open) ++c.boundaryTriangles;
}

// True when some point record's type disagrees with whether it is a range point: only then can a
// corner count as misclassified. One pass in record order instead of a far read per corner.
bool anyPointMisclassified(const VelkSurfaceTinImp& tin, const ValidatedRecords& r)
{
    bool any = false;
    for (std::uint32_t v = 0; v < r.pointCount; ++v)
        any |= tin.namesRangePoint(v) != ((r.points[v].m_flags & kTypeCodeMask) == kRangePointCode);
    return any;
}

// Starts loading what validating the triangle at ahead will read far away.
[[gnu::always_inline]] inline void prefetchForValidation(const ValidatedRecords& r, const ProvenTriangles& known,
                                                         std::uint32_t ahead)
{
    const VelkSurfaceTinTriangle& t = r.triangles[ahead];
    const bool isProven = known.has(ahead);
    for (int k = 0; k < 3; ++k) {
        if (!isProven && t.m_points[k] < r.pointCount) __builtin_prefetch(r.points + t.m_points[k]);
        const std::uint32_t nb = t.m_neighbors[k];
        if (nb < r.triangleCount && !(isProven && known.has(nb))) __builtin_prefetch(r.triangles + nb);
    }
}

// Every triangle in the network, in index order, over the records the triangle array holds (as
// the record walk goes); neighbours and prefetches stay within the triangle count.
void validateTriangles(const VelkSurfaceTinImp& tin, VelkSurfaceTinFile& records, const VelkBitArray* proven,
                       VelkTinValidationCounts& c)
{
    const auto count = static_cast<std::uint32_t>(records.triangleArray().count());
    const ValidatedRecords r{records.pointsInUse(), records.trianglesInUse(), records.pointCount(),
                             records.triangleCount()};
    ProvenTriangles known{proven, 0};
    if (proven && !anyPointMisclassified(tin, r))
        known.count = static_cast<std::uint32_t>(std::min<std::uint64_t>(proven->size(), count));
    for (std::uint32_t tri = 0; tri < count; ++tri) {
        if (tri + kRecordPrefetchDistance < count) prefetchForValidation(r, known, tri + kRecordPrefetchDistance);
        const VelkSurfaceTinTriangle& t = r.triangles[tri];
        if (t.m_flags & VelkSurfaceTinTriangle::kNotInNetwork) continue;
        if (known.has(tri))
            validateTriangle<true>(tin, r, known, tri, t, c);
        else
            validateTriangle<false>(tin, r, known, tri, t, c);
    }
}

} // namespace

bool VelkSurfaceTinImp::validate(VelkTinValidationCounts* counts)
{
    return validate(counts, nullptr);
}

bool VelkSurfaceTinImp::validate(VelkTinValidationCounts* counts, const VelkBitArray* proven)
{
    VelkTinValidationCounts local;
    VelkTinValidationCounts& c = counts ? *counts : local;
    c = VelkTinValidationCounts();
    c.tin = this;
    validateTriangles(*this, *m_records, proven, c);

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
