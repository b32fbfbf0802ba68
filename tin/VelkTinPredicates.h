#pragma once

#include <cmath>
#include <cstdint>

#if defined(__FAST_MATH__)
#error "The exact in-circle arithmetic must not be compiled with fast-math."
#endif

// The geometric decisions of the TIN in one place. Only the in-circle test is exact (adaptive
// precision with error-bounded filters); the orientation helpers are plain double arithmetic, as
// the callers that use them expect. This file's source is compiled without floating-point
// contraction and without fast-math: the exact stages rely on every product being rounded alone.
class VelkTinPredicates {
public:
    struct Constants {
        double epsilon;
        double splitter;
        double resulterrbound;
        double iccerrboundA;
        double iccerrboundB;
        double iccerrboundC;
    };

    // Computes the constants from the arithmetic of this machine; idempotent.
    static void exactinit();
    static const Constants& constants() { return s_constants; }

    // Positive when d lies inside the circle through a, b, c taken counter-clockwise, negative
    // outside, exactly 0 when the four points are cocircular; the sign flips for clockwise a, b, c.
    // Each argument points at an (x, y) pair.
    // The filter stage is inline: it decides nearly every call.
    static double incircle(const double* a, const double* b, const double* c, const double* d)
    {
        const FilterResult f = incircleFilter(a, b, c, d);
        return f.decided ? f.det : incircleAdapt(a, b, c, d, f.permanent);
    }
    // The exact determinant's sign-carrying value by expansion arithmetic alone, the last stage of
    // incircle; exposed so that tests reach it on inputs that the earlier stages would decide.
    static double incircleExact(const double* a, const double* b, const double* c, const double* d);
    // The same decided by the fast filter alone: 0 when the filter cannot tell. For benchmarks.
    static double incircleFilterOnly(const double* a, const double* b, const double* c, const double* d);

    // ux * vy - uy * vx in plain doubles.
    static double cross(double ux, double uy, double vx, double vy) { return ux * vy - uy * vx; }
    // Twice the signed area of (a, b, c), each an (x, y) pair, crossed from a: above 0 exactly
    // when isCounterClockwise holds. Inline for the passes over every triangle, which rely on the
    // same corners giving the same value wherever it is taken.
    static double twiceSignedArea(const double* a, const double* b, const double* c)
    {
        return cross(b[0] - a[0], b[1] - a[1], c[0] - a[0], c[1] - a[1]);
    }
    // The turn of (a, b, c), each an (x, y) pair, where the orientation filter's error bound proves
    // it: 1 counter-clockwise, -1 clockwise, 0 when collinear or too close to tell. For callers
    // that can send the undecided cases down a slower path.
    static int orientationSignIfCertain(const double* a, const double* b, const double* c)
    {
        constexpr double kErrorBound = (3.0 + 16.0 * 0x1p-53) * 0x1p-53;
        const double left = (a[0] - c[0]) * (b[1] - c[1]);
        const double right = (a[1] - c[1]) * (b[0] - c[0]);
        const double det = left - right;
        const double bound = kErrorBound * (std::fabs(left) + std::fabs(right));
        return det > bound ? 1 : (-det > bound ? -1 : 0);
    }

    // The exact turn of (a, b, c), each an (x, y) pair: 1 counter-clockwise, -1 clockwise, 0
    // collinear. The filter above decides nearly every call; the rest is exact expansion arithmetic.
    static int orientationSign(const double* a, const double* b, const double* c)
    {
        const int sign = orientationSignIfCertain(a, b, c);
        return sign != 0 ? sign : orientationSignExact(a, b, c);
    }
    static int orientationSignExact(const double* a, const double* b, const double* c);

    // a * b + c with the product rounded on its own, as every product in this file must be; a fused
    // multiply-add would keep the product exact. Lets a test confirm that the build flags hold.
    static double roundedMultiplyAdd(double a, double b, double c);

private:
    struct FilterResult {
        double det;
        double permanent;
        bool decided;
    };
    // The determinant in doubles and whether its error bound decides the sign.
    static FilterResult incircleFilter(const double* pa, const double* pb, const double* pc, const double* pd)
    {
        const double adx = pa[0] - pd[0], bdx = pb[0] - pd[0], cdx = pc[0] - pd[0];
        const double ady = pa[1] - pd[1], bdy = pb[1] - pd[1], cdy = pc[1] - pd[1];
        const double bdxcdy = bdx * cdy, cdxbdy = cdx * bdy, alift = adx * adx + ady * ady;
        const double cdxady = cdx * ady, adxcdy = adx * cdy, blift = bdx * bdx + bdy * bdy;
        const double adxbdy = adx * bdy, bdxady = bdx * ady, clift = cdx * cdx + cdy * cdy;
        const double det = alift * (bdxcdy - cdxbdy) + blift * (cdxady - adxcdy) + clift * (adxbdy - bdxady);
        const double permanent = (std::fabs(bdxcdy) + std::fabs(cdxbdy)) * alift +
                                 (std::fabs(cdxady) + std::fabs(adxcdy)) * blift +
                                 (std::fabs(adxbdy) + std::fabs(bdxady)) * clift;
        const double errbound = s_constants.iccerrboundA * permanent;
        return {det, permanent, det > errbound || -det > errbound};
    }
    // The later stages, for points the filter cannot tell apart from cocircular.
    static double incircleAdapt(const double* pa, const double* pb, const double* pc, const double* pd,
                                double permanent);

    // The IEEE double values until exactinit runs, so that a test run before the load-time
    // initialisation is still right.
    static constexpr double kIeeeEpsilon = 0x1p-53;
    inline static Constants s_constants = {kIeeeEpsilon,
                                           0x1p27 + 1.0,
                                           (3.0 + 8.0 * kIeeeEpsilon) * kIeeeEpsilon,
                                           (10.0 + 96.0 * kIeeeEpsilon) * kIeeeEpsilon,
                                           (4.0 + 48.0 * kIeeeEpsilon) * kIeeeEpsilon,
                                           (44.0 + 576.0 * kIeeeEpsilon) * kIeeeEpsilon * kIeeeEpsilon};
};

// True when (a, b, c), each an (x, y) pair, turn strictly counter-clockwise; collinear gives false.
bool isCounterClockwise(const double* a, const double* b, const double* c);

// p = (x, y) in the closed triangle whose vertices are three (x, y, z) triples at v; the three cross
// products c0 (edge v0-v1), c1 (v1-v2), c2 (v2-v0) go to the outputs that are given, whatever the
// answer. Each is twice the signed area that p forms with that edge.
bool isPointInTriangle(const double* v, double x, double y, double* c0, double* c1, double* c2);
