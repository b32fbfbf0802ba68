/*
 * Computes the two-dimensional cross product from two separately named products.
 */
#include "platform/math/VelkPreciseMath.h"

double VelkPreciseMath::cross(double ux, double uy, double vx, double vy)
{
    const double first = ux * vy;
    const double second = uy * vx;
    return first - second;
}
