#pragma once

#include <cstdint>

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
    static const Constants& constants();

    // Positive when d lies inside the circle through a, b, c taken counter-clockwise, negative
    // outside, exactly 0 when the four points are cocircular; the sign flips for clockwise a, b, c.
    // Each argument points at an (x, y) pair.
    static double incircle(const double* a, const double* b, const double* c, const double* d);
    // The exact determinant's sign-carrying value by expansion arithmetic alone, the last stage of
    // incircle; exposed so that tests reach it on inputs that the earlier stages would decide.
    static double incircleExact(const double* a, const double* b, const double* c, const double* d);
    // The same decided by the fast filter alone: 0 when the filter cannot tell. For benchmarks.
    static double incircleFilterOnly(const double* a, const double* b, const double* c, const double* d);

    // ux * vy - uy * vx in plain doubles.
    static double cross(double ux, double uy, double vx, double vy) { return ux * vy - uy * vx; }

    // a * b + c with the product rounded on its own, as every product in this file must be; a fused
    // multiply-add would keep the product exact. Lets a test confirm that the build flags hold.
    static double roundedMultiplyAdd(double a, double b, double c);
};

// True when (a, b, c), each an (x, y) pair, turn strictly counter-clockwise; collinear gives false.
bool isCounterClockwise(const double* a, const double* b, const double* c);

// p = (x, y) in the closed triangle whose vertices are three (x, y, z) triples at v; the three cross
// products c0 (edge v0-v1), c1 (v1-v2), c2 (v2-v0) go to the outputs that are given, whatever the
// answer. Each is twice the signed area that p forms with that edge.
bool isPointInTriangle(const double* v, double x, double y, double* c0, double* c1, double* c2);
