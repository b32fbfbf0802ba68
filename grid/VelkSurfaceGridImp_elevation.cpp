// The elevation query at a position: a short path for a position inside a cell whose four records
// lie in one block, and the cell route for everything else. Built without the straight-line
// vectorizer (see CMakeLists.txt): it packs the two lattice coordinates into vector registers and
// back, which lengthens the short path that most queries take.
#include <array>
#include <cstdint>
#include <emmintrin.h>
#include <typeinfo>

#include "VelkSurfaceTolerances.h"
#include "grid/VelkSurfaceGridImp.h"

namespace {

using Record = VelkSurfaceGridPointRecord;
using Cell = VelkSurfaceGridCell;

// One triangle of a cell split around its midpoint, as the terms of its plane
// c[q] + a (c[p] - c[q]) + b (m2 - c[x] - c[y]), m2 twice the midpoint's elevation: corners q, p, x,
// y, and a, b as indices into (s, t, 1 - s, 1 - t).
struct MidpointTriangle {
    std::uint8_t q, p, x, y, a, b;
};

// The triangle holding (s, t) for each outcome of the three comparisons t <= s (bit 0),
// t > 1 - s (bit 1) and t < 1 - s (bit 2): the first of bottom, right, top, left that holds it, as
// the comparisons round, in two of them. Inside the cell, a position below the rising diagonal
// (t <= s) but not below the falling one has s >= 1 - t too, so the right triangle holds it; above
// the rising diagonal neither the bottom nor the right one can.
constexpr auto kMidpointTriangleOfSides = [] {
    constexpr MidpointTriangle kBottom{0, 1, 0, 1, 0, 1}, kRight{1, 2, 1, 2, 1, 2}, kTop{3, 2, 2, 3, 0, 3},
        kLeft{0, 3, 0, 3, 1, 0};
    std::array<MidpointTriangle, 8> table{};
    for (unsigned sides = 0; sides < 8; ++sides) {
        const bool belowRising = sides & 1, pastFalling = sides & 2, beforeFalling = sides & 4;
        table[sides] = belowRising ? (pastFalling ? kRight : kBottom) : (beforeFalling ? kLeft : kTop);
    }
    return table;
}();

// z at (s, t) of a cell triangulated around its midpoint. The triangle is looked up rather than
// branched to: its side of the diagonals is random from query to query, and a mispredicted jump
// would hold the next queries' memory reads back. Every triangle's plane takes the same
// operations in the same order as the branching form would.
[[gnu::always_inline]] inline double midpointMethodElevation(const double (&c)[4], double s, double t)
{
    const double oneMinusS = 1.0 - s;
    const unsigned sides = unsigned{t <= s} | unsigned{!(t <= oneMinusS)} << 1 | unsigned{!(t >= oneMinusS)} << 2;
    const MidpointTriangle& triangle = kMidpointTriangleOfSides[sides];
    const double weights[4] = {s, t, oneMinusS, 1.0 - t};
    const double m2 = 0.5 * (c[0] + c[1] + c[2] + c[3]);
    const double base = c[triangle.q];
    return base + weights[triangle.a] * (c[triangle.p] - base) +
           weights[triangle.b] * (m2 - c[triangle.x] - c[triangle.y]);
}

// z at (s, t) of a cell, (0, 0) at corner 0 and (1, 1) at corner 2, from the elevations of its
// corners and the triangulation method in the flags of corner 0; false without a method. The
// position lies inside the cell, off its sides, so the method's triangle holding it is found by
// comparisons, and its plane is the affine interpolation of its corners in these coordinates.
[[gnu::always_inline]] inline bool methodPlaneElevation(const double (&c)[4], std::uint32_t flags, double s, double t,
                                                        double& z)
{
    // Method 2, the default, is the one method bit of its mask that neither method 1 nor 0 takes.
    if ((flags & Record::kMethodMask) == Record::kMethod2) {
        z = midpointMethodElevation(c, s, t);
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

// f, or 0 for a negative f or NaN, in one instruction where std::max takes a branch.
[[gnu::always_inline]] inline double nonNegative(double f)
{
    return _mm_cvtsd_f64(_mm_max_sd(_mm_set_sd(f), _mm_setzero_pd()));
}

} // namespace

// Kept small and free of the cell machinery: most queries end here, and the fewer instructions a
// query takes, the more of them overlap their memory accesses. Every position the short path
// refuses takes the general one, which tests the node limits.
VelkSurfaceStatus::Status VelkSurfaceGridImp::findElevationAtXY(double x, double y, double& z)
{
    const double tolerance = VelkSurfaceTolerances::m_pointLiesOnTriangleEdge;
    double fi, fj;
    latticePositionOf(x, y, tolerance, fi, fj);
    const std::int64_t i = offsetFloor(fi);
    const std::int64_t j = offsetFloor(fj);
    // Away from the grid lines only cell (i, j) can hold the position, and nearly always one block
    // holds its four records: one lookup finds them all. A position below its cell (an index one
    // too high) counts as on a line whatever the tolerance, and takes the general path.
    const bool onALine = nonNegative(2.0 * tolerance * m_xReciprocal) > fi - static_cast<double>(i) ||
                         nonNegative(2.0 * tolerance * m_yReciprocal) > fj - static_cast<double>(j);
    const Record* corner0 = onALine ? nullptr : ownCellCornersInOneBlock(i, j);
    if (!corner0) [[unlikely]]
        return elevationOffTheCommonPath(x, y, z);
    const double c[4] = {corner0->z, corner0[VelkSurfaceGridFile::kBlockSide].z,
                         corner0[VelkSurfaceGridFile::kBlockSide + 1].z, corner0[1].z};
    const double s = fi - static_cast<double>(i) - tolerance * m_xReciprocal;
    const double t = fj - static_cast<double>(j) - tolerance * m_yReciprocal;
    return elevationFromCornerValues(s, t, corner0, c, x, y, z);
}

[[gnu::noinline]] VelkSurfaceStatus::Status VelkSurfaceGridImp::elevationOffTheCommonPath(double x, double y, double& z)
{
    const double tolerance = VelkSurfaceTolerances::m_pointLiesOnTriangleEdge;
    LatticeSpot spot;
    if (!latticeSpotOf(x, y, tolerance, spot)) return VelkSurfaceStatus::kOutsideSurface;
    if (spot.onLineI || spot.onLineJ) return elevationInChosenCell(x, y, z);
    const Record* records[4];
    if (typeid(*this) == typeid(VelkSurfaceGridImp)) {
        m_store->cellCornerRecords(spot.i, spot.j, records);
    } else {
        records[0] = getPointRecord(spot.i, spot.j, false);
        records[1] = getPointRecord(spot.i + 1, spot.j, false);
        records[2] = getPointRecord(spot.i + 1, spot.j + 1, false);
        records[3] = getPointRecord(spot.i, spot.j + 1, false);
    }
    double c[4];
    for (int k = 0; k < 4; ++k) c[k] = records[k] ? records[k]->z : 0.0;
    // The position in the cell, (0, 0) at corner 0 and (1, 1) at corner 2.
    const double s = spot.fi - spot.i - tolerance * m_xReciprocal;
    const double t = spot.fj - spot.j - tolerance * m_yReciprocal;
    return elevationFromCornerValues(s, t, records[0], c, x, y, z);
}

[[gnu::always_inline]] inline const VelkSurfaceGridImp::Record*
VelkSurfaceGridImp::ownCellCornersInOneBlock(std::int64_t i, std::int64_t j) const
{
    // The store is read directly only by this class: an implementation derived from it may serve its
    // records otherwise, through getPointRecord. The type records are compared by address, without
    // the name comparison that would need a call: a type that is not this one always fails the test
    // and takes the general path.
    return &typeid(*this) == &typeid(VelkSurfaceGridImp) ? m_storeView.cellCornersInOneBlock(i, j) : nullptr;
}

[[gnu::always_inline]] inline VelkSurfaceStatus::Status
VelkSurfaceGridImp::elevationFromCornerValues(double s, double t, const Record* corner0, const double (&c)[4], double x,
                                              double y, double& z)
{
    // The corner elevations are read before corner 0 is tested, so that their memory is fetched at once.
    if (!corner0) return VelkSurfaceStatus::kOutsideSurface;
    constexpr std::uint32_t kVisible = Record::kActualCell | Record::kVisibleCell;
    const std::uint32_t flags = corner0->flags;
    // The common cell, visible, of method 2 and without a midpoint record, in one test of the flags
    // and one of the link; the tests below give it the same plane.
    if ((flags & (kVisible | Record::kMethodMask)) == (kVisible | Record::kMethod2) &&
        corner0->link == Record::kNoLink) {
        z = midpointMethodElevation(c, s, t);
        return VelkSurfaceStatus::kOk;
    }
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
