/*
 * Finds the sign of the in-circle determinant without rounding. Integer points go straight into
 * wide integers, while doubles are first split and shifted to a common exponent; both then share
 * one determinant template.
 */
#include "VelkTinExactInteger.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Positive when p[3] is inside the circle of counter-clockwise p[0], p[1], p[2]; a clockwise order
// flips the sign. (0,0), (2,0), (0,2) with (1,1) give 8.
template <class X>
int inCircleSign(const X p[4][2])
{
    const X adx = p[0][0] - p[3][0], ady = p[0][1] - p[3][1];
    const X bdx = p[1][0] - p[3][0], bdy = p[1][1] - p[3][1];
    const X cdx = p[2][0] - p[3][0], cdy = p[2][1] - p[3][1];
    const X det = (adx * adx + ady * ady) * (bdx * cdy - cdx * bdy) +
                  (bdx * bdx + bdy * bdy) * (cdx * ady - adx * cdy) + (cdx * cdx + cdy * cdy) * (adx * bdy - bdx * ady);
    return det.sign();
}

} // namespace

int velkTinExactInCircleSign(const std::int64_t a[2], const std::int64_t b[2], const std::int64_t c[2],
                             const std::int64_t d[2])
{
    using X = VelkTinExactInteger;
    const X p[4][2] = {{X(a[0]), X(a[1])}, {X(b[0]), X(b[1])}, {X(c[0]), X(c[1])}, {X(d[0]), X(d[1])}};
    return inCircleSign(p);
}

namespace {

template <int Limbs>
int scaledInCircleSign(const std::int64_t mantissa[8], const int shift[8])
{
    using X = VelkTinExactIntegerN<Limbs>;
    X p[4][2];
    for (int k = 0; k < 8; ++k) p[k / 2][k % 2] = mantissa[k] == 0 ? X(0) : X(mantissa[k]).shiftedLeft(shift[k]);
    return inCircleSign(p);
}

} // namespace

int velkTinExactInCircleSign(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c, const KoGePoint3d& d)
{
    const double coords[8] = {a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y};
    // Each coordinate as mantissa * 2^exponent with a 53-bit integer mantissa.
    std::int64_t mantissa[8];
    int exponent[8], lowest = INT_MAX, highest = INT_MIN;
    for (int k = 0; k < 8; ++k) {
        int e = 0;
        const double f = std::frexp(coords[k], &e);
        mantissa[k] = static_cast<std::int64_t>(std::ldexp(f, 53));
        exponent[k] = e - 53;
        // Zero has no exponent of its own and must not widen the span.
        if (mantissa[k] == 0) continue;
        lowest = std::min(lowest, exponent[k]);
        highest = std::max(highest, exponent[k]);
    }
    int shift[8];
    // 6.0 and 0.75 have exponents -50 and -53, so they shift by 3 and 0.
    for (int k = 0; k < 8; ++k) shift[k] = mantissa[k] == 0 ? 0 : exponent[k] - lowest;
    // Integers below 2^(54 + span): the determinant's terms stay below 2^(4 (55 + span) + 3).
    return highest - lowest <= 70 ? scaledInCircleSign<16>(mantissa, shift) : scaledInCircleSign<32>(mantissa, shift);
}
