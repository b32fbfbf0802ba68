/*
 * Gives the signs of the in-circle and orientation determinants, spending more precision only
 * while rounding leaves the sign in doubt. An in-circle test starts in the header's inline filter,
 * goes on to incircleAdapt when that cannot decide, and ends in exactDeterminant if the refined
 * bounds fail too. The later stages rest on small routines that split a sum, difference or product
 * into its rounded value and the exact rounding error, then merge such pieces into expansions.
 * They share the constants written by exactinit, which runs at load; split reads its splitter from
 * there. The plain wrappers at the end serve callers that hold raw coordinate arrays.
 */
#include "tin/VelkTinPredicates.h"

#include <cmath>

#include "VelkSurfaceTinRecords.h"

// The in-circle arithmetic follows the published adaptive-precision scheme: a floating-point
// filter with error bound A, then an exact expansion of the rounded differences (bound B), then a
// first-order correction by the differences' rounding tails (bound C), then the exact value.
// Expansions are arrays of non-overlapping doubles in increasing magnitude; their sign is the sign
// of their last (largest) component.

namespace {

struct Expansion2 {
    double lo;
    double hi;
};

// Leaves x + y equal to a + b exactly, x being the rounded sum. Needs a to be at least as large as
// b in magnitude, or a to be 0; otherwise y can miss part of the error and the expansion is no
// longer exact.
inline void fastTwoSum(double a, double b, double& x, double& y)
{
    x = a + b;
    const double bvirt = x - a;
    y = b - bvirt;
}

// The same result as fastTwoSum for operands in either order of size, at the cost of three more
// operations. Use it wherever the larger operand is not known.
inline void twoSum(double a, double b, double& x, double& y)
{
    x = a + b;
    const double bvirt = x - a;
    const double avirt = x - bvirt;
    const double bround = b - bvirt;
    const double around = a - avirt;
    y = around + bround;
}

// x must be the rounded a - b already computed from these same operands. Kept apart from twoDiff
// so that incircleAdapt can form its differences first and pay for the tails only when stage B
// fails.
inline double twoDiffTail(double a, double b, double x)
{
    const double bvirt = a - x;
    const double avirt = x + bvirt;
    const double bround = bvirt - b;
    const double around = a - avirt;
    return around + bround;
}

inline void twoDiff(double a, double b, double& x, double& y)
{
    x = a - b;
    y = twoDiffTail(a, b, x);
}

// Cuts a into two halves short enough that products of halves come out exact, with hi + lo equal
// to a. With the splitter 2^27 + 1 and a = 2^30 + 1, c rounds to 2^57 + 2^30 + 2^27 and abig to
// 2^57 + 2^27, so hi is 2^30 and lo is 1.
inline void split(double a, double& hi, double& lo)
{
    const double c = VelkTinPredicates::constants().splitter * a;
    const double abig = c - a;
    hi = c - abig;
    lo = a - hi;
}

// Recovers the error of x by taking the four partial products away from it, largest first, so that
// each step is exact; x + y is then a * b. The caller passes the halves of b, which lets
// expansionScale split its factor once for the whole expansion.
inline void twoProductPresplit(double a, double b, double bhi, double blo, double& x, double& y)
{
    x = a * b;
    double ahi, alo;
    split(a, ahi, alo);
    const double err1 = x - (ahi * bhi);
    const double err2 = err1 - (alo * bhi);
    const double err3 = err2 - (ahi * blo);
    y = (alo * blo) - err3;
}

inline void twoProduct(double a, double b, double& x, double& y)
{
    double bhi, blo;
    split(b, bhi, blo);
    twoProductPresplit(a, b, bhi, blo, x, y);
}

// (a1 + a0) - (b1 + b0) as four components x[0..3].
inline void twoTwoDiff(double a1, double a0, double b1, double b0, double* x)
{
    // Takes off b0 first and then b1, each time carrying the remainder upwards. Despite its name,
    // zero is the low part of the first step and need not be 0.
    double i, j, k, zero;
    twoDiff(a0, b0, i, x[0]);
    twoSum(a1, i, j, zero);
    twoDiff(zero, b1, k, x[1]);
    twoSum(j, k, x[3], x[2]);
}

// h = e + f, zero components dropped; h needs elen + flen entries. Both inputs hold at least one
// component.
int expansionSum(int elen, const double* e, int flen, const double* f, double* h)
{
    // Merges the components of both inputs by increasing magnitude while q carries the running
    // sum, and each rounding error becomes an output component. h must not overlap e or f, since
    // it is written while they are still being read.
    int eindex = 0;
    int findex = 0;
    int hindex = 0;
    double enow = e[0];
    double fnow = f[0];
    double q;
    auto nextE = [&] { return ++eindex < elen ? e[eindex] : 0.0; };
    auto nextF = [&] { return ++findex < flen ? f[findex] : 0.0; };
    // True when f's component is the larger in magnitude, found without fabs: for 3 against -2
    // both comparisons hold, so the smaller e goes first. For 1 against -2 they differ and f goes
    // first.
    if ((fnow > enow) == (fnow > -enow)) {
        q = enow;
        enow = nextE();
    } else {
        q = fnow;
        fnow = nextF();
    }
    double qnew, hh;
    if (eindex < elen && findex < flen) {
        if ((fnow > enow) == (fnow > -enow)) {
            // The component taken here is at least as large as q, which is a single input
            // component so far, so the short sum is enough. Later q may outgrow the next
            // component, hence twoSum in the loops.
            fastTwoSum(enow, q, qnew, hh);
            enow = nextE();
        } else {
            fastTwoSum(fnow, q, qnew, hh);
            fnow = nextF();
        }
        q = qnew;
        if (hh != 0.0) h[hindex++] = hh;
        while (eindex < elen && findex < flen) {
            if ((fnow > enow) == (fnow > -enow)) {
                twoSum(q, enow, qnew, hh);
                enow = nextE();
            } else {
                twoSum(q, fnow, qnew, hh);
                fnow = nextF();
            }
            q = qnew;
            if (hh != 0.0) h[hindex++] = hh;
        }
    }
    while (eindex < elen) {
        twoSum(q, enow, qnew, hh);
        enow = nextE();
        q = qnew;
        if (hh != 0.0) h[hindex++] = hh;
    }
    while (findex < flen) {
        twoSum(q, fnow, qnew, hh);
        fnow = nextF();
        q = qnew;
        if (hh != 0.0) h[hindex++] = hh;
    }
    // A result that cancels completely is stored as a single 0, so the length is at least 1 and
    // callers may read the last component. For {1} and {-1} the loops write nothing and q is 0,
    // which gives {0}.
    if (q != 0.0 || hindex == 0) h[hindex++] = q;
    return hindex;
}

// h = e * b, zero components dropped; h needs 2 * elen entries.
int expansionScale(int elen, const double* e, double b, double* h)
{
    double bhi, blo;
    split(b, bhi, blo);
    double q, hh;
    twoProductPresplit(e[0], b, bhi, blo, q, hh);
    int hindex = 0;
    if (hh != 0.0) h[hindex++] = hh;
    for (int eindex = 1; eindex < elen; ++eindex) {
        double product1, product0, sum;
        twoProductPresplit(e[eindex], b, bhi, blo, product1, product0);
        twoSum(q, product0, sum, hh);
        if (hh != 0.0) h[hindex++] = hh;
        // The high product outweighs the carried sum, which meets the ordering that fastTwoSum
        // needs.
        fastTwoSum(product1, sum, q, hh);
        if (hh != 0.0) h[hindex++] = hh;
    }
    if (q != 0.0 || hindex == 0) h[hindex++] = q;
    return hindex;
}

// Adds from the smallest component up, which keeps the rounding error small. The result is an
// approximation of the expansion's value, and resulterrbound allows for its error in stage C.
double estimate(int len, const double* e)
{
    double q = e[0];
    for (int i = 1; i < len; ++i) q += e[i];
    return q;
}

// Holds an expansion of up to N components on the stack.
template <int N>
struct Exp {
    // Only the first n entries are set. An object with n still 0 must not be passed to the
    // expansion routines, as they read component 0 unconditionally.
    double c[N];
    int n = 0;
};

// h = e * f for expansions; the buffer of h must hold 2 * e.n * f.n components.
template <int NE, int NF, int NH>
void expansionProduct(const Exp<NE>& e, const Exp<NF>& f, Exp<NH>& h)
{
    static_assert(NH >= 2 * NE * NF);
    double scaled[2 * NE];
    double sum[NH];
    h.n = expansionScale(e.n, e.c, f.c[0], h.c);
    for (int i = 1; i < f.n; ++i) {
        const int sn = expansionScale(e.n, e.c, f.c[i], scaled);
        // The sum goes to a separate buffer and is copied back because expansionSum cannot write
        // over an input.
        const int n = expansionSum(h.n, h.c, sn, scaled, sum);
        for (int k = 0; k < n; ++k) h.c[k] = sum[k];
        h.n = n;
    }
}

template <int NE, int NF, int NH>
void expansionDifference(const Exp<NE>& e, const Exp<NF>& f, Exp<NH>& h)
{
    static_assert(NH >= NE + NF);
    double negated[NF];
    // Negation is exact, so the difference is simply a sum with the signs of f turned.
    for (int i = 0; i < f.n; ++i) negated[i] = -f.c[i];
    h.n = expansionSum(e.n, e.c, f.n, negated, h.c);
}

template <int NE, int NF, int NH>
void expansionAdd(const Exp<NE>& e, const Exp<NF>& f, Exp<NH>& h)
{
    static_assert(NH >= NE + NF);
    h.n = expansionSum(e.n, e.c, f.n, f.c, h.c);
}

Exp<2> exactDifference(double a, double b)
{
    Exp<2> r;
    double x, y;
    twoDiff(a, b, x, y);
    // The tail goes first to keep increasing magnitude. It may be 0; the scaling routines drop the
    // zero products that follow from it.
    r.c[0] = y;
    r.c[1] = x;
    r.n = 2;
    return r;
}

// The exact determinant from the full differences, for the rare inputs that no filter decides.
double exactDeterminant(const double* a, const double* b, const double* c, const double* d)
{
    const Exp<2> ax = exactDifference(a[0], d[0]), ay = exactDifference(a[1], d[1]);
    const Exp<2> bx = exactDifference(b[0], d[0]), by = exactDifference(b[1], d[1]);
    const Exp<2> cx = exactDifference(c[0], d[0]), cy = exactDifference(c[1], d[1]);

    // lift(p) * (q x r) for one row of the determinant.
    auto term = [](const Exp<2>& px, const Exp<2>& py, const Exp<2>& qx, const Exp<2>& qy, const Exp<2>& rx,
                   const Exp<2>& ry, Exp<512>& out) {
        // The sizes follow from the product rule of 2 * NE * NF: 2 * 2 * 2 = 8 for a square, 8 + 8
        // = 16 for lift and crossQR, and 2 * 16 * 16 = 512 for a row. Three rows then need 1536.
        Exp<8> xx, yy, qr, rq;
        expansionProduct(px, px, xx);
        expansionProduct(py, py, yy);
        Exp<16> lift;
        expansionAdd(xx, yy, lift);
        expansionProduct(qx, ry, qr);
        expansionProduct(rx, qy, rq);
        Exp<16> crossQR;
        expansionDifference(qr, rq, crossQR);
        expansionProduct(lift, crossQR, out);
    };
    // These five buffers take about 32 KB of stack.
    Exp<512> ta, tb, tc;
    term(ax, ay, bx, by, cx, cy, ta);
    term(bx, by, cx, cy, ax, ay, tb);
    term(cx, cy, ax, ay, bx, by, tc);
    Exp<1024> tab;
    expansionAdd(ta, tb, tab);
    Exp<1536> det;
    expansionAdd(tab, tc, det);
    // The largest component alone has the exact sign, but it only approximates the determinant's
    // magnitude.
    return det.c[det.n - 1];
}

// The library computes the constants as soon as it is loaded, before any caller can test a circle.
[[gnu::constructor]] void initialisePredicatesAtLoad()
{
    VelkTinPredicates::exactinit();
}

} // namespace

void VelkTinPredicates::exactinit()
{
    // With IEEE doubles rounding to nearest, the loop runs 53 times and leaves epsilon at 2^-53.
    // The splitter doubles on the odd steps, 27 times, and becomes 2^27 + 1 after the loop.
    double epsilon = 1.0;
    double splitter = 1.0;
    double check = 1.0;
    double lastcheck;
    bool everyOther = true;
    // Halve epsilon until 1 + epsilon rounds to 1; the splitter doubles every other step.
    do {
        lastcheck = check;
        epsilon *= 0.5;
        if (everyOther) splitter *= 2.0;
        everyOther = !everyOther;
        check = 1.0 + epsilon;
    } while (check != 1.0 && check != lastcheck);
    splitter += 1.0;
    // The order must match the fields of Constants: epsilon, splitter, resulterrbound, then bounds
    // A, B and C.
    s_constants = {epsilon,
                  splitter,
                  (3.0 + 8.0 * epsilon) * epsilon,
                  (10.0 + 96.0 * epsilon) * epsilon,
                  (4.0 + 48.0 * epsilon) * epsilon,
                  (44.0 + 576.0 * epsilon) * epsilon * epsilon};
}

// Stages B and C; called only when the filter of stage A cannot decide.
double VelkTinPredicates::incircleAdapt(const double* pa, const double* pb, const double* pc, const double* pd,
                                        double permanent)
{
    const auto& k = constants();
    const double adx = pa[0] - pd[0], bdx = pb[0] - pd[0], cdx = pc[0] - pd[0];
    const double ady = pa[1] - pd[1], bdy = pb[1] - pd[1], cdy = pc[1] - pd[1];

    // One row: (p.x^2 + p.y^2) * (exact cross product of the other two), all from rounded differences.
    auto row = [](double px, double py, double qx, double qy, double rx, double ry, double* out) {
        double qr1, qr0, rq1, rq0, cr[4];
        twoProduct(qx, ry, qr1, qr0);
        twoProduct(rx, qy, rq1, rq0);
        twoTwoDiff(qr1, qr0, rq1, rq0, cr);
        double xcr[8], xxcr[16], ycr[8], yycr[16];
        const int xl = expansionScale(4, cr, px, xcr);
        const int xxl = expansionScale(xl, xcr, px, xxcr);
        const int yl = expansionScale(4, cr, py, ycr);
        const int yyl = expansionScale(yl, ycr, py, yycr);
        return expansionSum(xxl, xxcr, yyl, yycr, out);
    };
    // A row has at most 32 components: the 4 of the cross product become 8 and then 16 for each
    // coordinate, and x and y are added.
    double adet[32], bdet[32], cdet[32], abdet[64], fin[96];
    const int alen = row(adx, ady, bdx, bdy, cdx, cdy, adet);
    const int blen = row(bdx, bdy, cdx, cdy, adx, ady, bdet);
    const int clen = row(cdx, cdy, adx, ady, bdx, bdy, cdet);
    const int ablen = expansionSum(alen, adet, blen, bdet, abdet);
    const int finlen = expansionSum(ablen, abdet, clen, cdet, fin);

    double det = estimate(finlen, fin);
    double errbound = k.iccerrboundB * permanent;
    // Accepting equality settles the case where permanent is 0. If d equals a, both det and
    // permanent are 0, the filter's strict comparison fails, and 0 is returned here.
    if (det >= errbound || -det >= errbound) return det;

    const double adxtail = twoDiffTail(pa[0], pd[0], adx), adytail = twoDiffTail(pa[1], pd[1], ady);
    const double bdxtail = twoDiffTail(pb[0], pd[0], bdx), bdytail = twoDiffTail(pb[1], pd[1], bdy);
    const double cdxtail = twoDiffTail(pc[0], pd[0], cdx), cdytail = twoDiffTail(pc[1], pd[1], cdy);
    // With no tails the differences were exact, so the expansion already is the determinant. The
    // unit square's corners end here with 0: its rows are 1, -2 and 1.
    if (adxtail == 0.0 && bdxtail == 0.0 && cdxtail == 0.0 && adytail == 0.0 && bdytail == 0.0 && cdytail == 0.0)
        return det;

    errbound = k.iccerrboundC * permanent + k.resulterrbound * std::fabs(det);
    // Each row adds its squared length times the change in the cross product, plus the change in
    // squared length times the cross product. Products of two tails are left out, and bound C
    // covers them.
    det += ((adx * adx + ady * ady) * ((bdx * cdytail + cdy * bdxtail) - (bdy * cdxtail + cdx * bdytail)) +
            2.0 * (adx * adxtail + ady * adytail) * (bdx * cdy - bdy * cdx)) +
           ((bdx * bdx + bdy * bdy) * ((cdx * adytail + ady * cdxtail) - (cdy * adxtail + adx * cdytail)) +
            2.0 * (bdx * bdxtail + bdy * bdytail) * (cdx * ady - cdy * adx)) +
           ((cdx * cdx + cdy * cdy) * ((adx * bdytail + bdy * adxtail) - (ady * bdxtail + bdx * adytail)) +
            2.0 * (cdx * cdxtail + cdy * cdytail) * (adx * bdy - ady * bdx));
    if (det >= errbound || -det >= errbound) return det;

    return exactDeterminant(pa, pb, pc, pd);
}

double VelkTinPredicates::incircleExact(const double* a, const double* b, const double* c, const double* d)
{
    return exactDeterminant(a, b, c, d);
}

double VelkTinPredicates::incircleFilterOnly(const double* a, const double* b, const double* c, const double* d)
{
    const FilterResult f = incircleFilter(a, b, c, d);
    return f.decided ? f.det : 0.0;
}

// Works from differences to c kept as two components, so nothing is rounded away. Each product
// needs up to 8 components and their difference 16; the last one carries the sign.
int VelkTinPredicates::orientationSignExact(const double* a, const double* b, const double* c)
{
    const Exp<2> acx = exactDifference(a[0], c[0]), acy = exactDifference(a[1], c[1]);
    const Exp<2> bcx = exactDifference(b[0], c[0]), bcy = exactDifference(b[1], c[1]);
    Exp<8> left, right;
    expansionProduct(acx, bcy, left);
    expansionProduct(acy, bcx, right);
    Exp<16> det;
    expansionDifference(left, right, det);
    const double top = det.c[det.n - 1];
    return top > 0.0 ? 1 : (top < 0.0 ? -1 : 0);
}

double VelkTinPredicates::roundedMultiplyAdd(double a, double b, double c)
{
    // With a = b = 1 + 2^-27 and c = -(1 + 2^-26), the rounded product cancels to 0, while a fused
    // operation would give 2^-54.
    return a * b + c;
}

void VelkSurfaceTinTriangle::exactinit()
{
    VelkTinPredicates::exactinit();
}

extern "C" double pointsInCircle(const double* points)
{
    // The stride of 3 reads four (x, y, z) triples, 12 doubles in all, and skips each z.
    return VelkTinPredicates::incircle(points, points + 3, points + 6, points + 9);
}

bool isCounterClockwise(const double* a, const double* b, const double* c)
{
    // The strict comparison makes repeated corners false, as their cross product is 0.
    return VelkTinPredicates::cross(b[0] - a[0], b[1] - a[1], c[0] - a[0], c[1] - a[1]) > 0.0;
}

bool isPointInTriangle(const double* v, double x, double y, double* c0, double* c1, double* c2)
{
    // The vertices must run counter-clockwise for inside points to give positive values. For (0,
    // 0), (4, 0), (0, 4) and p = (1, 1) the results are 4, 8 and 4, which add up to 16, twice the
    // triangle's area. A point on an edge gives 0 there and still counts as inside.
    const double r0 = VelkTinPredicates::cross(v[3] - v[0], v[4] - v[1], x - v[0], y - v[1]);
    const double r1 = VelkTinPredicates::cross(v[6] - v[3], v[7] - v[4], x - v[3], y - v[4]);
    const double r2 = VelkTinPredicates::cross(v[0] - v[6], v[1] - v[7], x - v[6], y - v[7]);
    if (c0) *c0 = r0;
    if (c1) *c1 = r1;
    if (c2) *c2 = r2;
    return r0 >= 0.0 && r1 >= 0.0 && r2 >= 0.0;
}
