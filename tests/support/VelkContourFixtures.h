#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "VelkSurfaceTin.h"
#include "analysis/VelkSurfaceImpEnumContoursData.h"
#include "platform/geometry/KoGePoint3d.h"
#include "tin/VelkSurfaceTinImp.h"

struct VelkFakeMesh;
class VelkSurfaceGridImp;

// A TIN without range points holding exactly the given counter-clockwise triangles, all visible,
// with neighbours matched across shared edges (none across the border).
std::unique_ptr<VelkSurfaceTinImp> buildTinFromTriangles(const std::vector<KoGePoint3d>& points,
                                                         const std::vector<std::array<std::uint32_t, 3>>& triangles);
// The same over a fake mesh's lattice (its hidden marks become hidden triangles).
std::unique_ptr<VelkSurfaceTinImp> buildTinFromMesh(const VelkFakeMesh& mesh);

// A TIN holding the triangles of the grid's visible cells, points at equal positions shared.
std::unique_ptr<VelkSurfaceTinImp> buildTinFromGridTriangles(VelkSurfaceGridImp& grid);

// A TIN surface handle over a given implementation, for the members that VelkSurface implements.
class VelkTestTinSurface : public VelkSurfaceTin {
public:
    explicit VelkTestTinSurface(std::unique_ptr<VelkSurfaceTinImp> tin);
    VelkSurfaceTinImp& tin() const { return *tinImp(); }
};

// The counting and the storing pass of the serial generation over all levels of the request's
// range, as the driver runs them, on a TIN or any other surface; empty when the request makes no
// levels. With storeOverAll the storing pass forgets which triangles the counting pass found levels
// in, and visits them all.
std::unique_ptr<VelkSurfaceImpEnumContoursData> traceTinContours(VelkSurfaceImp& tin, double base, double interval,
                                                                 std::vector<double> specific = {},
                                                                 std::uint32_t options = 0, double maximumSlope = 0.0,
                                                                 bool storeOverAll = false);

// A segment with its ends in lexicographic order, so that the two directions compare equal.
struct VelkPlanSegment {
    KoGePoint3d a, b;
};
VelkPlanSegment canonicalSegment(const KoGePoint3d& p, const KoGePoint3d& q);

// The segments a correct tracer gives for level z, worked out triangle by triangle with no code of
// the library: crossings of triangles that straddle z, edges at z once each (twice never), and the
// boundaries of flat regions at z entered from a traced neighbour, outlined whole when their
// visible surroundings lie on one side and otherwise where the ground falls away or is hidden.
std::vector<VelkPlanSegment> expectedContourSegments(VelkSurfaceTinImp& tin, double z);

// Empty when the two lists hold the same segments (each within tol in every coordinate, matched
// one to one), else a description of what differs.
std::string compareSegmentSets(std::vector<VelkPlanSegment> got, std::vector<VelkPlanSegment> want, double tol);
std::vector<VelkPlanSegment> segmentsOfLevel(const VelkSurfaceContourLevel& level);

// Collects every contour a generation hands to its callback.
struct VelkCollectedPolyline {
    std::vector<KoGePoint3d> points;
    bool major, closed, depression, specific;
};
struct VelkContourSink {
    std::vector<VelkCollectedPolyline> polylines;
    int stopAfter = -1; // the callback returns false on this call (counting from 0); -1 never
    static bool collect(const KoArray<KoGePoint3d>& polyline, bool major, bool closed, bool depression, bool specific,
                        void* sink);
};

double polylineLength(const std::vector<KoGePoint3d>& points);
// Shoelace area of a closed polyline (last point repeating the first), absolute.
double enclosedArea(const std::vector<KoGePoint3d>& points);
