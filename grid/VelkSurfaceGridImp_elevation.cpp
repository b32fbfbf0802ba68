// The elevation query at a position: a short path for a position inside a common cell whose four
// records lie in one block, the cell's records looked up one by one for other cells, and the cell
// route near grid lines. Built without the straight-line vectorizer (see CMakeLists.txt): it packs
// the two lattice coordinates into vector registers and back, which lengthens the short path that
// most queries take.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>
#include <typeinfo>

#include "VelkSurfaceTolerances.h"
#include "grid/VelkSurfaceGridImp.h"

namespace {

using Record = VelkSurfaceGridPointRecord;
using Cell = VelkSurfaceGridCell;

// Where the elevations of a cell's four corners lie, in bytes from that of corner 0: in the
// records of one block, or in an array of four values.
using CornerOffsets = std::array<std::uint16_t, 4>;
constexpr CornerOffsets kCornersInOneBlock = {0, VelkSurfaceGridFile::kBlockSide * sizeof(Record),
                                              (VelkSurfaceGridFile::kBlockSide + 1) * sizeof(Record), sizeof(Record)};
constexpr CornerOffsets kCornersInArray = {0, sizeof(double), 2 * sizeof(double), 3 * sizeof(double)};

// One triangle of a cell split around its midpoint, as the terms of its plane
// c[q] + a (c[p] - c[q]) + b (m2 - c[x] - c[y]), m2 twice the midpoint's elevation: corners q, p, x,
// y as the byte offsets of their elevations, and a, b as indices into (s, t, 1 - s, 1 - t).
struct MidpointTriangle {
    std::uint16_t q, p, x, y;
    std::uint8_t a, b;
};

// The triangle holding (s, t) for each outcome of the three comparisons t <= s (bit 0),
// !(t <= 1 - s) (bit 1) and !(t >= 1 - s) (bit 2): the first of bottom, right, top, left that holds it,
// as the comparisons round, in two of them. Inside the cell, a position below the rising diagonal
// (t <= s) but not below the falling one has s >= 1 - t too, so the right triangle holds it; above
// the rising diagonal neither the bottom nor the right one can.
template <const CornerOffsets& kAt>
constexpr std::array<MidpointTriangle, 8> midpointTrianglesOfSides()
{
    const MidpointTriangle kBottom{kAt[0], kAt[1], kAt[0], kAt[1], 0, 1}, kRight{kAt[1], kAt[2], kAt[1], kAt[2], 1, 2},
        kTop{kAt[3], kAt[2], kAt[2], kAt[3], 0, 3}, kLeft{kAt[0], kAt[3], kAt[0], kAt[3], 1, 0};
    std::array<MidpointTriangle, 8> table{};
    for (unsigned sides = 0; sides < 8; ++sides) {
        const bool belowRising = sides & 1, pastFalling = sides & 2, beforeFalling = sides & 4;
        table[sides] = belowRising ? (pastFalling ? kRight : kBottom) : (beforeFalling ? kLeft : kTop);
    }
    return table;
}
template <const CornerOffsets& kAt>
constexpr std::array<MidpointTriangle, 8> kMidpointTriangleOfSides = midpointTrianglesOfSides<kAt>();

[[gnu::always_inline]] inline double elevationAt(const unsigned char* corner0, std::uint16_t offset)
{
    double z;
    std::memcpy(&z, corner0 + offset, sizeof z);
    return z;
}

// z at (s, t) of a cell triangulated around its midpoint, its corner elevations laid out as kAt
// says from corners. The triangle is looked up rather than branched to: its side of the diagonals
// is random from query to query, and a mispredicted jump would hold the next queries' memory reads
// back. Every triangle's plane takes the same operations in the same order as the branching form
// would.

template <const CornerOffsets& kAt>
[[gnu::always_inline]] inline double midpointMethodElevation(const void* corners, double s, double t)
{
    const auto* corner0 = static_cast<const unsigned char*>(corners);
    const double oneMinusS = 1.0 - s;
    const unsigned sides = unsigned{t <= s} | unsigned{!(t <= oneMinusS)} << 1 | unsigned{!(t >= oneMinusS)} << 2;
    const double weights[4] = {s, t, oneMinusS, 1.0 - t};
    const MidpointTriangle& triangle = kMidpointTriangleOfSides<kAt>[sides];
    const double m2 = 0.5 * (elevationAt(corner0, kAt[0]) + elevationAt(corner0, kAt[1]) +
                             elevationAt(corner0, kAt[2]) + elevationAt(corner0, kAt[3]));
    const double base = elevationAt(corner0, triangle.q);
    return base + weights[triangle.a] * (elevationAt(corner0, triangle.p) - base) +
           weights[triangle.b] * (m2 - elevationAt(corner0, triangle.x) - elevationAt(corner0, triangle.y));
}

// The common cell, visible, of method 2 and without a midpoint record, in one test of its corner
// 0's flags and link together.
[[gnu::always_inline]] inline bool isCommonCell(const Record* corner0)
{
    static_assert(offsetof(Record, link) == offsetof(Record, flags) + sizeof(std::uint32_t));
    constexpr std::uint64_t kVisible = Record::kActualCell | Record::kVisibleCell;
    constexpr std::uint64_t kLinkMask = std::uint64_t{0xFFFFFFFFu} << 32;
    constexpr std::uint64_t kNoLink = std::uint64_t{Record::kNoLink} << 32;
    std::uint64_t flagsAndLink;
    std::memcpy(&flagsAndLink, &corner0->flags, sizeof flagsAndLink); // little-endian: the link above
    return (flagsAndLink & (kLinkMask | kVisible | Record::kMethodMask)) == (kNoLink | kVisible | Record::kMethod2);
}

// z at (s, t) of a cell, (0, 0) at corner 0 and (1, 1) at corner 2, from the elevations of its
// corners and the triangulation method in the flags of corner 0; false without a method. The
// position lies inside the cell, off its sides, so the method's triangle holding it is found by
// comparisons, and its plane is the affine interpolation of its corners in these coordinates.
bool methodPlaneElevation(const double (&c)[4], std::uint32_t flags, double s, double t, double& z)
{
    // Method 2, the default, is the one method bit of its mask that neither method 1 nor 0 takes.
    if ((flags & Record::kMethodMask) == Record::kMethod2) {
        z = midpointMethodElevation<kCornersInArray>(c, s, t);
    } else if (flags & Record::kMethod1) {
        z = s + t <= 1.0 ? c[0] + s * (c[1] - c[0]) + t * (c[3] - c[0])
                         : c[2] + (1.0 - s) * (c[3] - c[2]) + (1.0 - t) * (c[1] - c[2]);
    } else if (flags & Record::kMethod0) {
        z = t >= s ? c[0] + t * (c[3] - c[0]) + s * (c[2] - c[3]) : c[0] + s * (c[1] - c[0]) + t * (c[2] - c[1]);
    } else {
        return false;
    }
    return true;
}

// The floor of a lattice position in 64 bits for every position within the node limits, but one
// more for a position within 2^-21 below an integer: the offset keeps the sum positive, so that its
// truncation is its floor, and rounds such a sum up. The caller takes that index as one past the
// position, off its cell. This spares the test and correction a truncation needs below zero, on
// the way to the record. The conversion gives INT64_MIN for NaN and for values past the 64-bit
// range, so a far or non-finite position gets an index that no stored block holds, and the store's
// bounds test stands in for the test against the node limits.
[[gnu::always_inline]] inline std::int64_t offsetFloor(double f)
{
    constexpr std::uint64_t kOffset = std::uint64_t{1} << 32;
    const std::int64_t truncated = _mm_cvttsd_si64(_mm_set_sd(f + static_cast<double>(kOffset)));
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(truncated) - kOffset);
}

} // namespace

// One type test here spares the host's queries a second virtual call: an implementation of exactly
// this class is answered at once, any other one through its slot.
VelkSurfaceStatus::Status VelkSurfaceGrid::findElevationAtXY(double x, double y, double& z)
{
    VelkSurfaceGridImp& imp = *m_imp;
    return imp.isExactlyThisClass() ? imp.elevationFromOwnStore(x, y, z) : imp.findElevationAtXY(x, y, z);
}

VelkSurfaceStatus::Status VelkSurfaceGridImp::findElevationAtXY(double x, double y, double& z)
{
    if (!isExactlyThisClass()) [[unlikely]]
        return elevationOffTheCommonPath(x, y, z);
    return elevationFromOwnStore(x, y, z);
}

// Kept small and free of the cell machinery: most queries end here, and the fewer instructions a
// query takes, the more of them overlap their memory accesses. Every position the short path
// refuses takes a general one, which tests the node limits.
[[gnu::always_inline]] inline VelkSurfaceStatus::Status VelkSurfaceGridImp::elevationFromOwnStore(double x, double y,
                                                                                                  double& z)
{
    const double tolerance = VelkSurfaceTolerances::m_pointLiesOnTriangleEdge;
    LatticeTolerance scaled = m_latticeTolerance;
    if (std::bit_cast<std::uint64_t>(tolerance) != scaled.toleranceBits) [[unlikely]]
        scaled = latticeToleranceOf(tolerance);
    double fi, fj;
    latticePositionOf(x, y, tolerance, fi, fj);
    const std::int64_t i = offsetFloor(fi);
    const std::int64_t j = offsetFloor(fj);
    const double cellI = fi - static_cast<double>(i);
    const double cellJ = fj - static_cast<double>(j);
    // Away from the grid lines only cell (i, j) can hold the position. A position below its cell (an
    // index one too high) counts as on a line whatever the tolerance.
    if (scaled.line[0] > cellI || scaled.line[1] > cellJ) [[unlikely]]
        return elevationOffTheCommonPath(x, y, z);
    // The position in the cell, (0, 0) at corner 0 and (1, 1) at corner 2.
    const double s = cellI - scaled.shift[0];
    const double t = cellJ - scaled.shift[1];
    // Nearly always one block holds the cell's four records, found with one lookup, and the cell is
    // the common one. Every other case looks its records up one by one, and the short path stays a
    // leaf.
    const Record* corner0 = m_storeView.cellCornersInOneBlock(i, j);
    if (!corner0 || !isCommonCell(corner0)) [[unlikely]]
        return elevationFromCellRecords(i, j, s, t, x, y, z);
    z = midpointMethodElevation<kCornersInOneBlock>(corner0, s, t);
    return VelkSurfaceStatus::kOk;
}

[[gnu::noinline]] VelkSurfaceStatus::Status
VelkSurfaceGridImp::elevationFromCellRecords(std::int64_t i, std::int64_t j, double s, double t, double x, double y,
                                             double& z)
{
    const auto ui = static_cast<std::uint64_t>(i), uj = static_cast<std::uint64_t>(j);
    const Record* records[4] = {m_storeView.record(ui, uj), m_storeView.record(ui + 1, uj),
                                m_storeView.record(ui + 1, uj + 1), m_storeView.record(ui, uj + 1)};
    return elevationFromCornerRecords(records, s, t, x, y, z);
}

[[gnu::noinline]] VelkSurfaceStatus::Status VelkSurfaceGridImp::elevationOffTheCommonPath(double x, double y, double& z)
{
    const double tolerance = VelkSurfaceTolerances::m_pointLiesOnTriangleEdge;
    LatticeSpot spot;
    if (!latticeSpotOf(x, y, tolerance, spot)) return VelkSurfaceStatus::kOutsideSurface;
    if (spot.onLineI || spot.onLineJ) return elevationInChosenCell(x, y, z);
    // The position in the cell, (0, 0) at corner 0 and (1, 1) at corner 2.
    const double s = spot.fi - spot.i - tolerance * m_xReciprocal;
    const double t = spot.fj - spot.j - tolerance * m_yReciprocal;
    if (isExactlyThisClass()) return elevationFromCellRecords(spot.i, spot.j, s, t, x, y, z);
    const Record* records[4] = {getPointRecord(spot.i, spot.j, false), getPointRecord(spot.i + 1, spot.j, false),
                                getPointRecord(spot.i + 1, spot.j + 1, false), getPointRecord(spot.i, spot.j + 1, false)};
    return elevationFromCornerRecords(records, s, t, x, y, z);
}

VelkSurfaceStatus::Status VelkSurfaceGridImp::elevationFromCornerRecords(const Record* const (&records)[4], double s,
                                                                         double t, double x, double y, double& z)
{
    if (!records[0]) return VelkSurfaceStatus::kOutsideSurface;
    double c[4];
    for (int k = 0; k < 4; ++k) c[k] = records[k] ? records[k]->z : 0.0;
    if (isCommonCell(records[0])) {
        z = midpointMethodElevation<kCornersInArray>(c, s, t);
        return VelkSurfaceStatus::kOk;
    }
    constexpr std::uint32_t kVisible = Record::kActualCell | Record::kVisibleCell;
    const Record* corner0 = records[0];
    const std::uint32_t flags = corner0->flags;
    if ((flags & kVisible) != kVisible) return VelkSurfaceStatus::kOutsideSurface;
    // The link is tested first: it is in the record already read, and nearly always names no midpoint.
    const bool subdivided = corner0->link != Record::kNoLink && (flags & Record::kHasElevation) &&
                            corner0->link < m_subdivisionPoints.size();
    if (subdivided) return elevationInChosenCell(x, y, z);
    return methodPlaneElevation(c, flags, s, t, z) ? VelkSurfaceStatus::kOk : VelkSurfaceStatus::kFailed;
}

[[gnu::noinline]] VelkSurfaceStatus::Status VelkSurfaceGridImp::elevationInChosenCell(double x, double y, double& z)
{
    Cell cell;
    if (!cellContainingXY(x, y, cell) || !cell.isVisible()) return VelkSurfaceStatus::kOutsideSurface;
    if (planeElevationInCell(cell, x, y, 0.0, z)) return VelkSurfaceStatus::kOk;
    // A position just below a grid line counts as on it and so lies a little outside the cell
    // chosen; the visible cell that holds it, when there is one, gives its elevation without
    // extrapolation.
    Cell holding;
    if (cellContainingXY(x, y, holding, 0.0) && holding.isVisible() && planeElevationInCell(holding, x, y, 0.0, z))
        return VelkSurfaceStatus::kOk;
    return elevationInCell(cell, x, y, z);
}
