#pragma once

#include <random>
#include <vector>

#include "foundation/KoArray.h"
#include "platform/geometry/KoGePoint3d.h"

// Independent references for the geometry tests: exact integer predicates, brute force and
// simple textbook constructions that share no code with the library.
namespace velktest {

// A simple star-shaped polygon of n vertices around centre, counter-clockwise, with integer
// coordinates (relative to centre) between radius / 4 and radius.
KoArray<KoGePoint3d> makeStarPolygon(std::mt19937& rng, int n, const KoGePoint3d& centre, int radius);
KoArray<KoGePoint3d> makePolygon(const std::vector<KoGePoint3d>& points);

// Winding number of the ring around (x, y), by long double arithmetic.
int windingNumber(double x, double y, const KoArray<KoGePoint3d>& polygon);
// Plan distance from (x, y) to the ring's border.
double distanceToBorder(double x, double y, const KoArray<KoGePoint3d>& polygon);
// Exact (128-bit integer) test that closed segments a-b and c-d meet; coordinates must be integers.
bool integerSegmentsMeet(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c, const KoGePoint3d& d);
// Area of triangle a, b, c intersected with the polygon: the polygon cut by the triangle's three
// half-planes (Sutherland-Hodgman keeps the area right even for a concave polygon).
double triangleIntersectionArea(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c,
                                const KoArray<KoGePoint3d>& polygon);
double shoelaceArea(const std::vector<KoGePoint3d>& ring);

// Volumes between the plane through triangle a, b, c and a horizontal datum over the part of the
// triangle inside a simple polygon, signed like the triangle's turn: the polygon is cut by the
// triangle's three edge half-planes, the piece split at the datum by the half-plane z >= datum, and
// the height integrated exactly over each part (long double, relative to a).
struct PrismVolumes {
    double below = 0.0;
    double above = 0.0;
    double planArea = 0.0;
};
PrismVolumes clippedPrismVolumes(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c,
                                 const KoArray<KoGePoint3d>& polygon, double datum);
// The same over the whole triangle.
PrismVolumes prismVolumes(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c, double datum);

} // namespace velktest
