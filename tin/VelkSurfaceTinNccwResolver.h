#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/geometry/KoGePoint3d.h"
#include "tin/VelkTinEdgeRecord.h"

class VelkSurfaceTinImp;

// Kind bits of a triangle that does not turn counter-clockwise.
enum VelkTinNonCcwKind : std::uint32_t {
    // Some triangle around its vertices is itself a problem, or shares a triangle with another
    // problem's surroundings: the problems must be repaired together.
    kNonCcwRelated = 0x1,
    // Visible, with a triangle of a range point around its vertices.
    kNonCcwBesideRange = 0x4,
    // It has a range point as a vertex.
    kNonCcwRangeTriangle = 0x8,
};

// One problem triangle: its kind and the problem triangles that set its related bit.
struct VelkTinNonCcwProblem {
    std::uint32_t kind = 0;
    std::set<std::uint32_t> related;
};
using VelkTinNonCcwProblemMap = std::map<std::uint32_t, VelkTinNonCcwProblem>;

// The problem triangles by kind (each list in the order found) and by triangle.
struct VelkTinNonCcwClassification {
    std::map<std::uint32_t, std::vector<std::uint32_t>> byKind;
    VelkTinNonCcwProblemMap problems;
};

// Every triangle of the network, range triangles included, in index order, whose corners do not
// turn counter-clockwise (collinear ones included).
std::vector<std::uint32_t> collectNonCcwTriangles(VelkSurfaceTinImp& tin);
// Kinds and related sets of the given problem triangles. The surroundings of a triangle are the
// triangles around its three vertices, itself excluded.
VelkTinNonCcwClassification classifyNonCcwTriangles(VelkSurfaceTinImp& tin, const std::vector<std::uint32_t>& problems);

// A repair strategy for the problem triangles of one kind. The isolated and grouped strategies cut
// out the triangles around the problem, refill the hole and put its points and locked edges back;
// the range strategy rebuilds the exterior ring; the no-op strategy fails. A repair works in place
// and stops at its first failure, so the caller repairs a copy of the TIN.
class VelkSurfaceTinNonCcwResolverImp {
public:
    // No TIN or no triangles, or a kind without a strategy: the no-op strategy. problems (not
    // owned) must outlive the resolver.
    static std::unique_ptr<VelkSurfaceTinNonCcwResolverImp> create(std::uint32_t kind, VelkSurfaceTinImp* tin,
                                                                   const std::vector<std::uint32_t>& triangles,
                                                                   const VelkTinNonCcwProblemMap* problems);
    virtual ~VelkSurfaceTinNonCcwResolverImp();
    VelkSurfaceTinNonCcwResolverImp(const VelkSurfaceTinNonCcwResolverImp&) = delete;
    VelkSurfaceTinNonCcwResolverImp& operator=(const VelkSurfaceTinNonCcwResolverImp&) = delete;

    // True when every listed problem was repaired.
    virtual bool resolve() = 0;

    // The rim of the union of the stars of the region's vertices, as a closed loop with the union on
    // the right of every record (each record's start the next one's end), and the union's triangles
    // in ascending order. False, both empty, when the rim is not one closed loop of three records or
    // more. Chords (interior edges between two rim points) cancel out.
    bool collectRegionBoundary(std::deque<VelkTinEdgeRecord>& loop, const std::vector<std::uint32_t>& region,
                               std::vector<std::uint32_t>& enlarged);

protected:
    VelkSurfaceTinNonCcwResolverImp(VelkSurfaceTinImp* tin, const std::vector<std::uint32_t>& triangles)
        : m_tin(tin), m_triangles(triangles)
    {
    }

    // An edge by its end points, the smaller first.
    using PointPair = std::pair<std::uint32_t, std::uint32_t>;
    static PointPair pairOf(std::uint32_t a, std::uint32_t b) { return a < b ? PointPair(a, b) : PointPair(b, a); }
    // A region cut out of the TIN and refilled: what it takes to give it its points and locks back.
    struct RegionCut {
        std::deque<VelkTinEdgeRecord> loop;
        // The loop as it was found, before the fill took it.
        std::vector<VelkTinEdgeRecord> rim;
        std::vector<std::uint32_t> enlarged;
        // Rim edges locked for the repair only.
        std::vector<VelkTinEdgeRecord> lockedForRepair;
        // Points inside the rim, ascending, with their positions and types.
        std::vector<std::uint32_t> innerPoints;
        std::vector<KoGePoint3d> positions;
        std::vector<std::uint32_t> types;
        // Every locked edge inside the rim, by old point indices.
        std::set<PointPair> lockedEdges;
        // Old index of each re-inserted point -> its new index.
        std::unordered_map<std::uint32_t, std::uint32_t> newIndex;
    };

    // Cuts out the enlarged region of the triangles and fills the hole, the rim locked meanwhile.
    // The inner points leave the network (marked deleted); their positions, types and locked edges
    // are kept in cut. False at the first step that fails.
    bool cutAndRefill(const std::vector<std::uint32_t>& region, RegionCut& cut);
    // Inserts the inner points not yet re-inserted, in ascending order, each at its position with
    // its type; false when one gets no index.
    bool reinsertInnerPoints(RegionCut& cut);
    // One point at the position with the type, visibility taken from the triangle it lands in;
    // kNoIndex when it got no index.
    std::uint32_t reinsertPoint(const KoGePoint3d& position, std::uint32_t type);
    // Releases the rim, then locks again every locked edge of the cut between the new indices of its
    // ends (but those in except) and each owed edge between new points (by the walk that crosses
    // only plain edges). False when a rim edge locked for the repair has gone, or when a lock does
    // not come back as one edge locked on both sides: checked once all are in, since a later
    // insertion could cut an earlier one.
    bool restoreLocks(const RegionCut& cut, const std::vector<PointPair>& owed, const std::set<PointPair>& except);
    // The old point's new index (the point itself when it was not re-inserted).
    static std::uint32_t mapped(const RegionCut& cut, std::uint32_t point);

    VelkSurfaceTinImp* m_tin;
    std::vector<std::uint32_t> m_triangles;

private:
    void lockBoundaryEdges(RegionCut& cut);
    bool unlockBoundaryEdges(const RegionCut& cut);
    // Inserts a-b as a locked breakline edge; false unless it comes out as one edge locked on both
    // sides. simple uses the direct walk that crosses only plain edges.
    bool insertLockedEdge(std::uint32_t a, std::uint32_t b, bool simple);
    // The rim's own locks and every expected lock are there, each one edge locked on both sides.
    bool locksAreInPlace(const RegionCut& cut, const std::vector<PointPair>& expected);
    // The inner points with positions and types, and every locked edge inside the rim: those at the
    // inner points (whose stars must lie closed inside the region) and the chords between rim
    // points. False when an inner point's star is open or leaves the region.
    bool collectInnerPointsAndLocks(RegionCut& cut);
};

// Fails: nothing to repair, or a kind no strategy mends.
class VelkSurfaceTinNonCcwResolverImpNoop : public VelkSurfaceTinNonCcwResolverImp {
public:
    VelkSurfaceTinNonCcwResolverImpNoop(VelkSurfaceTinImp* tin, const std::vector<std::uint32_t>& triangles)
        : VelkSurfaceTinNonCcwResolverImp(tin, triangles)
    {
    }
    bool resolve() override { return false; }
};

// Rebuilds the ring of exterior triangles.
class VelkSurfaceTinNonCcwResolverImpRangeOnly : public VelkSurfaceTinNonCcwResolverImp {
public:
    VelkSurfaceTinNonCcwResolverImpRangeOnly(VelkSurfaceTinImp* tin, const std::vector<std::uint32_t>& triangles)
        : VelkSurfaceTinNonCcwResolverImp(tin, triangles)
    {
    }
    bool resolve() override;
};

// Repairs each listed triangle on its own: cuts out the stars of its vertices, refills the hole and
// puts the triangle's points back (coinciding vertices as one point, a nearly collinear vertex onto
// the line of its opposite edge) with the locks of its edges and surroundings.
class VelkSurfaceTinNonCcwResolverImpIsolated : public VelkSurfaceTinNonCcwResolverImp {
public:
    VelkSurfaceTinNonCcwResolverImpIsolated(VelkSurfaceTinImp* tin, const std::vector<std::uint32_t>& triangles)
        : VelkSurfaceTinNonCcwResolverImp(tin, triangles)
    {
    }
    bool resolve() override;

private:
    bool resolveTriangle(std::uint32_t tri);
    void recordTriangle(std::uint32_t tri);
    // The triangle's points back in (their new indices in m_newPoints); owedLocks receives the
    // edges between them to lock once every point is back. False when a point gets no index.
    bool reinsertTrianglePoints(std::vector<PointPair>& owedLocks);
    bool reinsertCoincidingPair(std::vector<PointPair>& owedLocks);
    bool reinsertDistinctPoints(std::vector<PointPair>& owedLocks);
    // The vertex within the edge tolerance of its opposite edge's line (the nearest, ties to the
    // lower), moved onto that line; 3 when none.
    std::uint32_t moveNearlyCollinearVertex();
    // Vertices i and j (next to each other) share a position within the point tolerance.
    bool coincide(std::uint32_t i, std::uint32_t j) const { return m_coincide[j == (i + 1) % 3 ? i : j]; }

    std::uint32_t m_points[3] = {kNoIndex, kNoIndex, kNoIndex};
    KoGePoint3d m_positions[3];
    // Vertices 0 and 1, 1 and 2, 2 and 0 coincide.
    bool m_coincide[3] = {false, false, false};
    // Edges 0, 1 and 2 locked.
    bool m_locked[3] = {false, false, false};
    std::uint32_t m_types[3] = {0, 0, 0};
    std::uint32_t m_newPoints[3] = {kNoIndex, kNoIndex, kNoIndex};
};

// Repairs the related problem triangles group by group: each group's surroundings are cut out
// together and refilled, and every point inside comes back with its locks. A group that reaches a
// range triangle, or one beside it while visible, fails.
class VelkSurfaceTinNonCcwResolverImpGrouped : public VelkSurfaceTinNonCcwResolverImp {
public:
    VelkSurfaceTinNonCcwResolverImpGrouped(VelkSurfaceTinImp* tin, const std::vector<std::uint32_t>& triangles,
                                           const VelkTinNonCcwProblemMap* problems)
        : VelkSurfaceTinNonCcwResolverImp(tin, triangles), m_problems(problems)
    {
    }
    bool resolve() override;

private:
    // The related triangles reached from first that are not yet processed, first included; empty
    // when one of them is missing from the map or touches the range.
    std::vector<std::uint32_t> nextGroup(std::uint32_t first, std::set<std::uint32_t>& processed);

    const VelkTinNonCcwProblemMap* m_problems;
};
