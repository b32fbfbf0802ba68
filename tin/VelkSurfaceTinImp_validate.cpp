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

// The record arrays, counts and range points one validation pass reads, taken once: every
// counter written in the pass could alias them, which would then be read again for each record.
struct ValidatedRecords {
    const VelkSurfaceTinPoint* points;
    const VelkSurfaceTinTriangle* triangles;
    std::uint32_t pointCount;
    std::uint32_t triangleCount;
    std::uint32_t range[4];
    // As VelkSurfaceTinImp::namesRangePoint.
    bool namesRangePoint(std::uint32_t v) const
    {
        return (v == range[0]) | (v == range[1]) | (v == range[2]) | (v == range[3]);
    }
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
    const double* corners[3] = {};
    for (int k = 0; k < 3; ++k) {
        const std::uint32_t v = t.m_points[k];
        if (v >= r.pointCount) {
            verticesExist = false;
            continue;
        }
        // v is a record, so never kNoIndex; type code 1 is the range-point type.
        const bool isRange = r.namesRangePoint(v);
        touchesRange = touchesRange || isRange;
        if constexpr (!isProven) {
            const VelkSurfaceTinPoint& p = r.points[v];
            corners[k] = &p.m_x;
            if (isRange != ((p.m_flags & kTypeCodeMask) == kRangePointCode)) ++c.misclassifiedRangePoints;
        }
    }
    if (touchesRange != tin.rangeTriangleBit(tri)) ++c.misclassifiedRangeTriangles;
    if (!verticesExist) {
        ++c.nonCcwTriangles;
    } else if constexpr (!isProven) {
        if (!(VelkTinPredicates::twiceSignedArea(corners[0], corners[1], corners[2]) > 0.0)) ++c.nonCcwTriangles;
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
bool anyPointMisclassified(const ValidatedRecords& r)
{
    bool any = false;
    for (std::uint32_t v = 0; v < r.pointCount; ++v)
        any |= r.namesRangePoint(v) != ((r.points[v].m_flags & kTypeCodeMask) == kRangePointCode);
    return any;
}

// Starts loading what validating the triangle at ahead will read far away. A proven triangle
// reads no corner, and a neighbour only at the few links out of the proven ones.
[[gnu::always_inline]] inline void prefetchForValidation(const ValidatedRecords& r, const ProvenTriangles& known,
                                                         std::uint32_t ahead)
{
    if (known.has(ahead)) return;
    const VelkSurfaceTinTriangle& t = r.triangles[ahead];
    for (int k = 0; k < 3; ++k) {
        if (t.m_points[k] < r.pointCount) __builtin_prefetch(r.points + t.m_points[k]);
        if (t.m_neighbors[k] < r.triangleCount) __builtin_prefetch(r.triangles + t.m_neighbors[k]);
    }
}

// Every triangle in the network, in index order, over the records the triangle array holds (as
// the record walk goes); neighbours and prefetches stay within the triangle count.
void validateTriangles(const VelkSurfaceTinImp& tin, VelkSurfaceTinFile& records, const VelkBitArray* proven,
                       VelkTinValidationCounts& counts)
{
    const auto count = static_cast<std::uint32_t>(records.triangleArray().count());
    ValidatedRecords r{records.pointsInUse(), records.trianglesInUse(), records.pointCount(),
                       records.triangleCount(), {}};
    std::copy(tin.rangePointIndices(), tin.rangePointIndices() + 4, r.range);
    // Counted in a local the stores of which alias nothing, written back at the end.
    VelkTinValidationCounts c = counts;
    ProvenTriangles known{proven, 0};
    if (proven && !anyPointMisclassified(r))
        known.count = static_cast<std::uint32_t>(
            std::min<std::uint64_t>({proven->size(), count, r.triangleCount}));
    for (std::uint32_t tri = 0; tri < count; ++tri) {
        if (tri + kRecordPrefetchDistance < count) prefetchForValidation(r, known, tri + kRecordPrefetchDistance);
        const VelkSurfaceTinTriangle& t = r.triangles[tri];
        if (t.m_flags & VelkSurfaceTinTriangle::kNotInNetwork) continue;
        if (known.has(tri))
            validateTriangle<true>(tin, r, known, tri, t, c);
        else
            validateTriangle<false>(tin, r, known, tri, t, c);
    }
    counts = c;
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
