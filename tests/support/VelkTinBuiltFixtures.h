#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/geometry/KoGePoint3d.h"
#include "support/VelkTinHandleProbe.h"
#include "tin/VelkSurfaceTinImp.h"

// A TIN with range points loaded from the points in one batch; a failed load fails the test.
std::unique_ptr<VelkSurfaceTinImp> buildDelaunayTin(const std::vector<KoGePoint3d>& points);

// The visible triangle whose closed plan area holds (x, y), by testing every triangle.
std::uint32_t findVisibleTriangleBruteForce(VelkSurfaceTinImp& tin, double x, double y);
// The same over every triangle of the network, hidden ones included.
std::uint32_t findNetworkTriangleBruteForce(VelkSurfaceTinImp& tin, double x, double y);

// Points on z = 50 + 10 sin(x / 17) cos(y / 23): `count` random ones over [0, 100]^2 and one every
// 5 units along the square's sides, so that the data hull is the square.
std::vector<KoGePoint3d> squareTerrainPoints(int count, unsigned seed);
// The same surface over [0, 100]^2: a fifth of the points uniform, the rest in eight tight
// clusters (spreads 0.5 to 2 units), so that densities differ by a thousand times.
std::vector<KoGePoint3d> clusteredTerrainPoints(int count, unsigned seed);
// The same surface sampled at every unit of [0, perSide - 1]^2: cocircular quadruples everywhere.
std::vector<KoGePoint3d> latticeTerrainPoints(int perSide);

// The same as a TIN handle whose live implementation the test may reach.
std::unique_ptr<VelkTinHandleProbe> buildTinHandle(const std::vector<KoGePoint3d>& points);

// The posts of a rectilinear lattice, every x with every y, at z(x, y). Its Delaunay cells are the
// rectangles, each cut by one diagonal, so a z linear in x or in y along every cell stays exact.
std::vector<KoGePoint3d> rectilinearPoints(const std::vector<double>& xs, const std::vector<double>& ys,
                                           const std::function<double(double, double)>& z);

// Hides every triangle whose centroid lies inside the box.
void hideTrianglesInBox(VelkSurfaceTinImp& tin, double minX, double minY, double maxX, double maxY);
