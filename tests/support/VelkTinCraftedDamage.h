#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/geometry/KoGePoint3d.h"
#include "support/VelkTinHandleProbe.h"

// Damage a topology repair must mend, made on a sound TIN by moving points: every neighbour link
// stays as it was and only the geometry folds. Each builder tries its candidates in a fixed order
// and keeps the first move whose newly folded triangles are what it promises; it returns those
// triangles (ascending), or nothing, the TIN untouched, when no candidate fits.

// A handle over the Delaunay TIN of squareTerrainPoints(count, seed): the data hull is the square
// [0, 100]^2, its sides sampled every 5 units.
std::unique_ptr<VelkTinHandleProbe> makeSquareTerrainHandle(int count, unsigned seed);

// Triangles of the network, range triangles included, whose corners do not turn counter-clockwise
// (cross product in long double, zero included).
std::vector<std::uint32_t> foldedTrianglesBruteForce(VelkSurfaceTinImp& tin);

// A vertex of an interior triangle near (x, y) moved a fifth beyond the middle of its opposite
// edge: that triangle alone folds. moved (optional) receives the vertex.
std::vector<std::uint32_t> flipOneTriangle(VelkSurfaceTinImp& tin, double x, double y, std::uint32_t* moved = nullptr);
// A sliver: a vertex of an interior triangle near (x, y) moved to `beyond` across the line of its
// opposite edge, next to the foot point; that triangle alone folds. moved receives the vertex.
std::vector<std::uint32_t> makeSliver(VelkSurfaceTinImp& tin, double x, double y, double beyond, std::uint32_t* moved);
// count - 1 vertices (1 or 2) of an interior triangle near (x, y) moved onto its first vertex, each
// within a third of the point tolerance; tri receives that triangle. Its surroundings fold.
std::vector<std::uint32_t> makeCoincidentVertices(VelkSurfaceTinImp& tin, double x, double y, int count,
                                                  std::uint32_t* tri);
// An interior vertex near (x, y) moved a third of the way beyond one of its neighbours: several
// triangles in a row fold, none near the range. moved (optional) receives the vertex.
std::vector<std::uint32_t> foldGroup(VelkSurfaceTinImp& tin, double x, double y, std::uint32_t* moved = nullptr);
// A point next to the bottom side moved a third of the way beyond its neighbour on the side:
// triangles fold both at the hull and away from it.
std::vector<std::uint32_t> foldGroupAtHull(VelkSurfaceTinImp& tin);
// A point on the bottom side moved outward until exterior triangles fold, and no data triangle.
std::vector<std::uint32_t> foldExteriorFan(VelkSurfaceTinImp& tin);
// A point on the bottom side moved inward until one triangle folds, and nothing else: a visible
// data triangle at the hull.
std::vector<std::uint32_t> foldBesideRange(VelkSurfaceTinImp& tin);

// Locks, on both sides, every edge between two data points that chosen takes (by its end points);
// the number of edges locked.
int lockEdgesWhere(VelkSurfaceTinImp& tin, const std::function<bool(std::uint32_t a, std::uint32_t b)>& chosen);

// What a repair must keep: the positions of the live network points (range points aside) and
// every locked edge by the positions of its ends.
struct VelkTinKeptFeatures {
    std::vector<KoGePoint3d> positions;
    std::vector<std::pair<KoGePoint3d, KoGePoint3d>> lockedEdges;
};
VelkTinKeptFeatures keptFeatures(VelkSurfaceTinImp& tin);
// Empty when every position has a live network vertex within the point tolerance (a square) and
// every locked edge runs between two such vertices as a chain of edges locked on both sides whose
// inner vertices lie on the segment within the edge tolerance.
std::string findLostFeatures(VelkSurfaceTinImp& tin, const VelkTinKeptFeatures& kept);
