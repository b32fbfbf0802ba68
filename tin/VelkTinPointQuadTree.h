#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "VelkSurfaceStatus.h"
#include "foundation/VelkSurfaceMemoryMappedData.h"

class VelkBlockPool;
class VelkSurfaceTinImp;
class VelkSurfaceTinPoint;
class PointToPointMap;

// What the leaf-order traversal hands to VelkSurfaceTinImp::triangulateQuadTreePointCallback.
struct VelkTinQuadTreeInsertContext {
    VelkSurfaceTinImp* tin;
    VelkSurfaceStatus::Status* status;
    std::uint32_t handled;
    std::uint32_t total;
};

// What the breadth-first traversal hands to VelkSurfaceTinImp::insertBatchPointCallback. The
// build's interrupt is polled when untilInterruptPoll counts down to 0; interrupted tells a false
// result of the callback from a failed point.
struct VelkTinBatchInsertContext {
    std::uint32_t hint;
    bool makeVisible;
    bool legalize;
    bool progress;
    PointToPointMap* merged;
    VelkSurfaceTinImp* tin;
    std::uint32_t untilInterruptPoll = 0;
    bool interrupted = false;
};

// A node of the point quadtree; the root stands for the tree. Nodes come from a block pool. Leaves
// keep their points in slices of one store shared by the tree, each point with a copy of its x and
// y taken when it was inserted, so that splitting and ordering never read the scattered point
// records; the queries read the records, which also hold the removed flags.
//   children: 0 lower-right, 1 lower-left, 2 upper-left, 3 upper-right; a point on a centre
//   line counts as right of it or above it.
class VelkTinPointQuadTree {
public:
    using DuplicateCallback = void (*)(std::uint32_t existing, void* data);
    using NodeCallback = bool (*)(VelkTinPointQuadTree* node, void* data, VelkSurfaceTinImp* tin);
    static constexpr std::uint32_t kLeafCapacity = 2048;

    // The root over (x1, y1)-(x2, y2), or null when no memory; pool receives the tree's pool,
    // to be handed to destroy.
    static VelkTinPointQuadTree* create(VelkSurfaceTinImp* tin, double x1, double y1, double x2, double y2,
                                        VelkBlockPool** pool, bool keepRepresentative);
    static void destroy(VelkTinPointQuadTree* root, VelkBlockPool* pool);

    // With detect set, a point within the tolerance of a live leaf point is marked duplicate and
    // callback gets the existing point.
    static void insertPoint(VelkTinPointQuadTree* node, std::uint32_t point, bool detect,
                            DuplicateCallback callback = nullptr, void* data = nullptr);
    static std::uint32_t findPointAtXY(VelkTinPointQuadTree* node, double x, double y);
    // Direction 0 largest x, 1 largest y, 2 smallest x, 3 smallest y; kNoIndex when no live point.
    static std::uint32_t findExtremePoint(VelkTinPointQuadTree* node, int direction);
    // True when p is strictly more extreme than q in that direction (ties on the main coordinate
    // by the second one).
    static bool moreExtreme(const VelkSurfaceTinPoint& p, const VelkSurfaceTinPoint& q, int direction);
    static bool enumPointsInLeafOrder(VelkTinPointQuadTree* node, VelkTinQuadTreeInsertContext* context);
    // Every point goes to the batch callback; kFailed when any could not be triangulated,
    // kInterrupted (the rest not handed on) when the build's interrupt asked to stop.
    static VelkSurfaceStatus::Status insertPointsBreadthFirst(VelkTinPointQuadTree* root,
                                                              VelkTinBatchInsertContext* context);
    static bool enumNodesPostOrder(VelkTinPointQuadTree* root, NodeCallback callback, void* data);
    // Sorts by x, then y; kNoIndex last.
    static std::function<int(const unsigned&, const unsigned&)> comparePointsByXY(VelkTinPointQuadTree* root);

    bool isLeaf() const { return m_leaf; }
    std::uint32_t count() const { return m_count; }
    std::uint32_t listStart() const { return m_listStart; }
    std::uint32_t representative() const { return m_representative.point; }
    VelkTinPointQuadTree* child(int k) const { return m_children[k]; }
    std::uint32_t pointAt(std::uint32_t k) const { return leafPoint(k).point; }

private:
    // A point with the position it was inserted at.
    struct LeafPoint {
        double x;
        double y;
        std::uint32_t point;
    };

    VelkTinPointQuadTree() = default;
    static VelkTinPointQuadTree* newNode(VelkBlockPool* pool);
    static VelkTinPointQuadTree* leafFor(VelkTinPointQuadTree* node, LeafPoint& entry);
    // Run at every level of every insertion, hence inline; defined where they are used.
    inline bool offerRepresentative(LeafPoint& entry);
    inline void widenTo(double x, double y);
    inline int quadrantOf(double x, double y) const;
    void split();
    void growSlice();
    bool allAtOnePosition(const LeafPoint& entry) const;
    void append(const LeafPoint& entry) { (*m_store)[m_listStart + m_count++] = entry; }
    const LeafPoint& leafPoint(std::uint32_t k) const { return std::as_const(*m_store)[m_listStart + k]; }
    bool isLive(std::uint32_t point) const;

    // What an insertion reads at every level comes first, in as few cache lines as may be.
    double m_centerX = 0.0, m_centerY = 0.0;
    double m_halfWidthLeft = 0.0, m_halfWidthRight = 0.0;
    double m_halfHeightUp = 0.0, m_halfHeightDown = 0.0;
    double m_representativeDistance = 0.0;
    bool m_keepRepresentative = false;
    bool m_leaf = true;
    std::uint32_t m_count = 0;
    VelkTinPointQuadTree* m_children[4] = {nullptr, nullptr, nullptr, nullptr};
    VelkSurfaceMemoryMappedData<LeafPoint>* m_store = nullptr;
    std::uint32_t m_listStart = kNoIndex;
    std::uint32_t m_capacity = kLeafCapacity;
    LeafPoint m_representative = {0.0, 0.0, kNoIndex};
    std::uint32_t m_childCapacity = kLeafCapacity;
    double m_tolerance = 0.0;
    VelkBlockPool* m_pool = nullptr;
    VelkSurfaceTinImp* m_tin = nullptr;
    VelkTinPointQuadTree* m_parent = nullptr;
};
