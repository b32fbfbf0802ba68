// Rays against a grid: the ray's plan line is walked across the lattice, and in each visible cell
// the ray's elevation is compared with the surface where its plan line meets the edges of the cell's
// triangles; a change of side between two samples of one triangle is a crossing, found on that
// triangle's plane, and a run of samples on the surface reports its first and last point.
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <vector>

#include "grid/VelkSurfaceGridImp.h"
#include "platform/geometry/KoGeTol.h"
#include "platform/math/VelkGeUtils.h"

namespace {

using Status = VelkSurfaceStatus::Status;
using Cell = VelkSurfaceGridCell;

// The probe reaches a little past the farthest range corner.
constexpr double kProbeReach = 1.0078125;
// Plan bounds of the edge candidates, and the band of the ray's height in which it touches.
constexpr double kPlanBound = 1e-4;
constexpr double kTouchBound = 1e-5;
constexpr int kNoCode = 4;

// One ray search, shared with the walk step.
struct VelkSurfaceGridRayIntersectionData {
    VelkSurfaceGridImp* grid = nullptr;
    KoGePoint3d origin;
    KoGeVector3d direction; // not normalised
    std::vector<KoGePoint3d>* hits = nullptr;
    std::uint64_t maxCount = 0;
    Status status = VelkSurfaceStatus::kNoOverlap;
    // The first and the last point of the current run on the surface.
    std::vector<KoGePoint3d> touching;
    // 0 before the first report, 1 after it, 2 from the second on.
    int state = 0;
    double firstX = 0.0, firstY = 0.0;
    std::int32_t firstI = 0, firstJ = 0;
    int firstEdge = kNoCode, firstCorner = kNoCode;
    // The report before the current one, and the cell searched last.
    struct Report {
        std::int32_t i = 0, j = 0;
        int edge = kNoCode, corner = kNoCode;
        double x = 0.0, y = 0.0;
    } previous;
    bool searched = false;
    std::int32_t searchedI = 0, searchedJ = 0;
};

// The samples of one cell by squared plan distance from the origin: the point last entered and
// the cell's triangles (bits by their trianglesForCell index) whose edges gave it.
struct Candidate {
    KoGePoint3d point;
    unsigned triangles = 0;
};
using CandidateMap = std::map<double, Candidate>;

// Appends the touching points; whether the hits may still grow.
bool flushGridTouchingPoints(VelkSurfaceGridRayIntersectionData& ray)
{
    for (const KoGePoint3d& p : ray.touching) ray.hits->push_back(p);
    ray.touching.clear();
    return ray.hits->size() < ray.maxCount;
}

// The candidate on edge (a, b) accepted or not: ahead of the origin, at an end or strictly between.
bool validateRayEdgeCandidate(const VelkSurfaceGridRayIntersectionData& ray, const KoGePoint3d& a, const KoGePoint3d& b,
                              bool alongEdge, KoGePoint3d& c)
{
    const KoGePoint3d& o = ray.origin;
    const KoGeVector3d& d = ray.direction;
    if ((c.x - o.x) * d.x + (c.y - o.y) * d.y < -kPlanBound) return false;
    if (std::fabs(c.x - a.x) < kPlanBound && std::fabs(c.y - a.y) < kPlanBound) {
        c = a;
        return true;
    }
    if (std::fabs(c.x - b.x) < kPlanBound && std::fabs(c.y - b.y) < kPlanBound) {
        c = b;
        return true;
    }
    if (!((c.x - a.x) * (c.x - b.x) + (c.y - a.y) * (c.y - b.y) < 0.0)) return false;
    if (alongEdge && (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) > kPlanBound) return false;
    (void)ray.grid->findElevationAtXY(c.x, c.y, c.z);
    return true;
}

// Where the ray's plan line meets the edge from a to b of triangle k.
void rayEdgeCandidate(const VelkSurfaceGridRayIntersectionData& ray, const KoGePoint3d& a, const KoGePoint3d& b, int k,
                      CandidateMap& candidates)
{
    const KoGePoint3d& o = ray.origin;
    const KoGeVector3d& d = ray.direction;
    const double ex = b.x - a.x, ey = b.y - a.y;
    // A direction equal to the edge vector runs along the edge: the origin itself is the candidate.
    const bool alongEdge = std::fabs(d.x - ex) < kPlanBound && std::fabs(d.y - ey) < kPlanBound;
    KoGePoint3d c = o;
    if (!alongEdge) {
        const double t = ((a.y - o.y) * d.x - (a.x - o.x) * d.y) / (d.y * ex - d.x * ey);
        if (!std::isfinite(t)) return; // parallel to the edge
        c = {a.x + t * ex, a.y + t * ey, a.z + t * (b.z - a.z)};
    }
    if (!validateRayEdgeCandidate(ray, a, b, alongEdge, c)) return;
    Candidate& entry = candidates[VelkGeUtils::distanceSquared2d(c, o)];
    entry.point = c;
    entry.triangles |= 1u << k;
}

// The ray's hit with the plane of a triangle; false for a ray parallel to it or behind the origin.
bool intersectRayWithCellTrianglePlane(const VelkSurfaceGridRayIntersectionData& ray, const KoGePoint3d& p1,
                                       const KoGePoint3d& p2, const KoGePoint3d& p3, KoGePoint3d& hit)
{
    const KoGeVector3d n = VelkGeUtils::getNormal(p1, p2, p3);
    const KoGeVector3d& d = ray.direction;
    const double denominator = n.dotProduct(d);
    if (denominator == 0.0) return false;
    const KoGeVector3d toP1(p1.x - ray.origin.x, p1.y - ray.origin.y, p1.z - ray.origin.z);
    const double t = n.dotProduct(toP1) / denominator;
    if (t < 0.0) return false;
    hit = {ray.origin.x + t * d.x, ray.origin.y + t * d.y, ray.origin.z + t * d.z};
    return true;
}

// The ray's height over the plan position of a sample, along its larger plan component.
double rayHeightAt(const VelkSurfaceGridRayIntersectionData& ray, const KoGePoint3d& p)
{
    const KoGePoint3d& o = ray.origin;
    const KoGeVector3d& d = ray.direction;
    return std::fabs(d.x) > std::fabs(d.y) ? o.z + d.z * (p.x - o.x) / d.x : o.z + d.z * (p.y - o.y) / d.y;
}

struct CellTriangles {
    KoArray<KoGePoint3d> a, b, c;
};

// The cell's samples in order along the ray: touching runs, and crossings between two samples of
// one triangle. Whether the walk may go on.
bool crossCellSamples(VelkSurfaceGridRayIntersectionData& ray, const CandidateMap& candidates,
                      const CellTriangles& triangles)
{
    bool restart = true;
    double previousDifference = 0.0;
    unsigned previousTriangles = 0;
    const auto remember = [&](double difference, unsigned set) {
        previousDifference = difference;
        previousTriangles = set;
    };
    for (const auto& [key, sample] : candidates) {
        const KoGePoint3d& p = sample.point;
        const double difference = rayHeightAt(ray, p) - p.z;
        if (difference >= -kTouchBound && difference <= kTouchBound) {
            ray.status = VelkSurfaceStatus::kOk;
            if (ray.touching.size() < 2)
                ray.touching.push_back(p);
            else
                ray.touching.back() = p;
            restart = true;
            continue;
        }
        if (restart) {
            restart = false;
            remember(difference, sample.triangles);
            if (!flushGridTouchingPoints(ray)) return false;
            continue;
        }
        if (!flushGridTouchingPoints(ray) || previousDifference * difference > 0.0) {
            remember(difference, sample.triangles);
            continue;
        }
        const unsigned common = previousTriangles & sample.triangles;
        KoGePoint3d hit;
        const int k = common ? __builtin_ctz(common) : -1;
        if (k < 0 || !intersectRayWithCellTrianglePlane(ray, triangles.a[k], triangles.b[k], triangles.c[k], hit)) {
            restart = true;
            continue;
        }
        remember(difference, sample.triangles);
        ray.hits->push_back(hit);
        ray.status = VelkSurfaceStatus::kOk;
        if (ray.hits->size() >= ray.maxCount) return false;
    }
    return ray.hits->size() < ray.maxCount;
}

// The cell searched for a report: its own, or, when the stretch before it ran along a side of a
// hidden cell, the visible cell across that side, whose edge the stretch is (the walk gives such a
// stretch to the cell on its left, visible or not). Null when there is nothing to search.
const Cell* cellToSearch(VelkSurfaceGridRayIntersectionData& ray, const Cell& cell, int edge, int corner, double x,
                         double y, Cell& beside)
{
    if (cell.isVisible()) return &cell;
    if (ray.state < 2 || (x == ray.previous.x && y == ray.previous.y)) return nullptr;
    Cell previous;
    ray.grid->cellAtIJ(previous, ray.previous.i, ray.previous.j);
    int previousEdge = kNoCode, previousCorner = kNoCode;
    if (!ray.grid->translateCellLocation(previous, ray.previous.edge, ray.previous.corner, cell, previousEdge,
                                         previousCorner))
        return nullptr;
    const int side = VelkSurfaceGridImp::commonEdge(previousEdge, previousCorner, edge, corner);
    if (side == kNoCode) return nullptr;
    static constexpr int kAcrossDi[4] = {-1, 0, 1, 0};
    static constexpr int kAcrossDj[4] = {0, -1, 0, 1};
    std::int32_t i, j;
    cell.corner(0).locator.topLevelCoords(i, j);
    const std::int64_t bi = std::int64_t{i} + kAcrossDi[side], bj = std::int64_t{j} + kAcrossDj[side];
    if (!VelkSurfaceGridImp::isNodeIndex(bi) || !VelkSurfaceGridImp::isNodeIndex(bj)) return nullptr;
    if (bi == ray.searchedI && bj == ray.searchedJ && ray.searched) return nullptr;
    ray.grid->cellAtIJ(beside, static_cast<std::int32_t>(bi), static_cast<std::int32_t>(bj));
    return beside.isVisible() ? &beside : nullptr;
}

// The samples of the cell and the crossings between them; whether the walk may go on.
bool searchCell(VelkSurfaceGridRayIntersectionData& ray, const Cell& cell, double x, double y, double z)
{
    cell.corner(0).locator.topLevelCoords(ray.searchedI, ray.searchedJ);
    ray.searched = true;
    CellTriangles triangles;
    ray.grid->trianglesForCell(cell, triangles.a, triangles.b, triangles.c, nullptr, nullptr, nullptr);
    CandidateMap candidates;
    for (int k = 0; k < triangles.a.length(); ++k) {
        rayEdgeCandidate(ray, triangles.a[k], triangles.b[k], k, candidates);
        rayEdgeCandidate(ray, triangles.b[k], triangles.c[k], k, candidates);
        rayEdgeCandidate(ray, triangles.c[k], triangles.a[k], k, candidates);
    }
    const KoGePoint3d& o = ray.origin;
    if (std::fabs(x - o.x) <= kPlanBound && std::fabs(y - o.y) <= kPlanBound) {
        const KoGePoint3d at(x, y, z);
        for (int k = 0; k < triangles.a.length(); ++k) {
            if (VelkGeUtils::pointOutsideTriangle(o, triangles.a[k], triangles.b[k], triangles.c[k], 0.0)) continue;
            Candidate& entry = candidates[VelkGeUtils::distanceSquared2d(at, o)];
            entry.point = at;
            entry.triangles |= 1u << k;
        }
    }
    return crossCellSamples(ray, candidates, triangles);
}

bool stepOnReport(VelkSurfaceGridRayIntersectionData& ray, VelkSurfaceGridCell& cell, int edge, int corner, double x,
                  double y, double z)
{
    if (ray.state == 0) {
        ray.state = 1;
        ray.firstX = x, ray.firstY = y;
        cell.corner(0).locator.topLevelCoords(ray.firstI, ray.firstJ);
        ray.firstEdge = edge, ray.firstCorner = corner;
    } else if (ray.state == 1) {
        // The first report's cell was searched whole at that report.
        ray.state = 2;
        std::int32_t i, j;
        cell.corner(0).locator.topLevelCoords(i, j);
        Cell first;
        ray.grid->cellAtIJ(first, ray.firstI, ray.firstJ);
        if ((i == ray.firstI && j == ray.firstJ) ||
            ray.grid->sameRayWalkLocation(first, ray.firstEdge, ray.firstCorner, ray.firstX, ray.firstY, cell, edge,
                                          corner, x, y))
            return true;
    }
    Cell beside;
    const Cell* searched = cellToSearch(ray, cell, edge, corner, x, y, beside);
    if (!searched) return flushGridTouchingPoints(ray);
    return searchCell(ray, *searched, x, y, z);
}

bool gridRayIntersectionStepCallback(VelkSurfaceGridCell& cell, VelkSurfaceGrid::VelkSurfaceGridCellEdge edge,
                                     VelkSurfaceGrid::VelkSurfaceGridCellPoint corner, double x, double y, double z,
                                     void* data)
{
    auto& ray = *static_cast<VelkSurfaceGridRayIntersectionData*>(data);
    const bool more = stepOnReport(ray, cell, edge, corner, x, y, z);
    cell.corner(0).locator.topLevelCoords(ray.previous.i, ray.previous.j);
    ray.previous.edge = edge, ray.previous.corner = corner;
    ray.previous.x = x, ray.previous.y = y;
    return more;
}

Status findRayIntersections(VelkSurfaceGridImp& grid, const KoGePoint3d& origin, const KoGeVector3d& direction,
                            std::vector<KoGePoint3d>& hits, std::uint64_t maxCount)
{
    if (grid.numCells() < 1) return VelkSurfaceStatus::kNoTriangles;
    if (direction.x == 0.0 && direction.y == 0.0) {
        if (direction.z == 0.0) return VelkSurfaceStatus::kFailed;
        // A vertical ray meets the surface where it stands, whichever way it points.
        double z = 0.0;
        if (grid.findElevationAtXY(origin.x, origin.y, z) != VelkSurfaceStatus::kOk)
            return VelkSurfaceStatus::kNoOverlap;
        hits.push_back({origin.x, origin.y, z});
        return VelkSurfaceStatus::kOk;
    }
    KoGePoint3d min, max;
    grid.getRange(&min, &max);
    if (!(max.x > min.x) || !(max.y > min.y)) return VelkSurfaceStatus::kInsufficientData;

    double reach = 0.0;
    for (const KoGePoint3d& corner : {min, KoGePoint3d(max.x, min.y, 0), max, KoGePoint3d(min.x, max.y, 0)})
        reach = std::max(reach, std::hypot(corner.x - origin.x, corner.y - origin.y));
    double dx = direction.x, dy = direction.y;
    const double planLength = std::hypot(dx, dy);
    if (planLength > KoGeContext::gTol.equalVector()) dx /= planLength, dy /= planLength;
    const double endX = origin.x + kProbeReach * reach * dx, endY = origin.y + kProbeReach * reach * dy;

    VelkSurfaceGridRayIntersectionData ray;
    ray.grid = &grid;
    ray.origin = origin;
    ray.direction = direction;
    ray.hits = &hits;
    ray.maxCount = maxCount;
    grid.enumCellPointsAlongLine(origin.x, origin.y, endX, endY, gridRayIntersectionStepCallback, &ray);
    flushGridTouchingPoints(ray);
    if (hits.size() > maxCount) hits.resize(static_cast<std::size_t>(maxCount));
    return ray.status;
}

} // namespace

bool VelkSurfaceGridImp::sameRayWalkLocation(const Cell& first, int firstEdge, int firstCorner, double firstX,
                                             double firstY, const Cell& second, int edge, int corner, double x,
                                             double y)
{
    std::int32_t i1, j1, i2, j2;
    first.corner(0).locator.topLevelCoords(i1, j1);
    second.corner(0).locator.topLevelCoords(i2, j2);
    if (std::llabs(std::int64_t{i2} - i1) > 1 || std::llabs(std::int64_t{j2} - j1) > 1) return false;
    int edgeHere = kNoCode, cornerHere = kNoCode;
    if (!translateCellLocation(first, firstEdge, firstCorner, second, edgeHere, cornerHere)) return false;
    if (edgeHere != edge || cornerHere != corner) return false;
    if (edge != kNoCode || corner != kNoCode) return true;
    return std::fabs(x - firstX) <= kPlanBound && std::fabs(y - firstY) <= kPlanBound;
}

VelkSurfaceStatus::Status VelkSurfaceGridImp::findIntersectionWithSurface(const KoGePoint3d& origin,
                                                                          const KoGeVector3d& direction,
                                                                          KoGePoint3d& hit)
{
    std::vector<KoGePoint3d> hits;
    const Status status = findRayIntersections(*this, origin, direction, hits, 1);
    if (status == VelkSurfaceStatus::kOk && !hits.empty()) hit = hits.front();
    return status;
}

VelkSurfaceStatus::Status VelkSurfaceGridImp::findIntersectionsWithSurface(const KoGePoint3d& origin,
                                                                           const KoGeVector3d& direction,
                                                                           std::vector<KoGePoint3d>& hits, int maxCount)
{
    const std::uint64_t limit =
        maxCount > 0 ? static_cast<std::uint64_t>(maxCount) : std::numeric_limits<std::uint64_t>::max();
    return findRayIntersections(*this, origin, direction, hits, limit);
}
