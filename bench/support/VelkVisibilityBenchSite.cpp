/*
 * Expects absolute coordinates: at x = 500,000 the slope term alone adds 5,000.
 */
#include "bench/support/VelkVisibilityBenchSite.h"

#include <cmath>

double VelkVisibilityBenchSite::height(double x, double y)
{
    return 100.0 + 20.0 * std::sin(x / 300.0) * std::cos(y / 170.0) + 0.01 * x;
}
