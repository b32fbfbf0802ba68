#pragma once

#include <cstdint>
#include <functional>

#include "VelkSurfaceStatus.h"
#include "foundation/VelkSurfaceMemoryMappedData.h"

class VelkBlockPool;
class VelkSurfaceTinImp;
class PointToPointMap;

// What the leaf-order traversal hands to VelkSurfaceTinImp::triangulateQuadTreePointCallback.
struct VelkTinQuadTreeInsertContext {
    VelkSurfaceTinImp* tin;
    VelkSurfaceStatus::Status* status;
    std::uint32_t handled;
    std::uint32_t total;
};

// What the breadth-first traversal hands to VelkSurfaceTinImp::insertBatchPointCallback.
struct VelkTinBatchInsertContext {
    std::uint32_t hint;
    bool makeVisible;
    bool legalize;
    bool progress;
    PointToPointMap* merged;
    VelkSurfaceTinImp* tin;
};

// A node of the point quadtree; the root stands for the tree. Nodes come from a block pool and
// hold point indices only: coordinates are read from the TIN. Leaves keep their points in slices
// of one store shared by the tree.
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
    static void clear(VelkTinPointQuadTree* node);

    // With detect set, a point within the tolerance of a live leaf point is marked duplicate and
    // callback gets the existing point.
    static void insertPoint(VelkTinPointQuadTree* node, std::uint32_t point, bool detect,
                            DuplicateCallback callback = nullptr, void* data = nullptr);
    static std::uint32_t findPointAtXY(VelkTinPointQuadTree* node, double x, double y);
    // Direction 0 largest x, 1 largest y, 2 smallest x, 3 smallest y; kNoIndex when no live point.
    static std::uint32_t findExtremePoint(VelkTinPointQuadTree* node, int direction);
    static bool enumPointsInLeafOrder(VelkTinPointQuadTree* node, VelkTinQuadTreeInsertContext* context);
    // Every point goes to the batch callback; kFailed when any could not be triangulated.
    static VelkSurfaceStatus::Status insertPointsBreadthFirst(VelkTinPointQuadTree* root,
                                                              VelkTinBatchInsertContext* context);
    static bool enumNodesPostOrder(VelkTinPointQuadTree* root, NodeCallback callback, void* data);
    // Sorts by x, then y; kNoIndex last.
    static std::function<int(const unsigned&, const unsigned&)> comparePointsByXY(VelkTinPointQuadTree* root);

    bool isLeaf() const { return m_leaf; }
    std::uint32_t count() const { return m_count; }
    std::uint32_t listStart() const { return m_listStart; }
    std::uint32_t representative() const { return m_representative; }
    VelkTinPointQuadTree* child(int k) const { return m_children[k]; }
    std::uint32_t pointAt(std::uint32_t k) const { return (*m_store)[m_listStart + k]; }

private:
    VelkTinPointQuadTree() = default;
    static VelkTinPointQuadTree* newNode(VelkBlockPool* pool);
    void offerRepresentative(std::uint32_t& point, bool& goesOn);
    void widenTo(double x, double y, double z);
    int quadrantOf(double x, double y) const;
    void split();
    void growSlice();
    bool allAtOnePosition(std::uint32_t point);
    bool isLive(std::uint32_t point) const;

    double m_centerX = 0.0, m_centerY = 0.0;
    double m_halfWidthLeft = 0.0, m_halfWidthRight = 0.0;
    double m_halfHeightUp = 0.0, m_halfHeightDown = 0.0;
    double m_zMin = 0.0, m_zMax = 0.0;
    double m_tolerance = 0.0;
    double m_representativeDistance = 0.0;
    bool m_leaf = true;
    std::uint32_t m_representative = kNoIndex;
    std::uint32_t m_count = 0;
    std::uint32_t m_capacity = kLeafCapacity;
    std::uint32_t m_childCapacity = kLeafCapacity;
    VelkTinPointQuadTree* m_children[4] = {nullptr, nullptr, nullptr, nullptr};
    VelkBlockPool* m_pool = nullptr;
    VelkSurfaceTinImp* m_tin = nullptr;
    bool m_keepRepresentative = false;
    VelkTinPointQuadTree* m_parent = nullptr;
    VelkSurfaceMemoryMappedData<unsigned int>* m_store = nullptr;
    std::uint32_t m_listStart = kNoIndex;
};
