#pragma once

#include <cstdint>
#include <functional>

#include "VelkSurfaceExport.h"
#include "foundation/KoArray.h"
#include "platform/geometry/KoGePoint3d.h"

// One polygon of an inclusion tree; the root carries no polygon.
struct VELK_EXPORT VelkPolygonInclusionTreeNode {
    VelkPolygonInclusionTreeNode* firstChild = nullptr;
    VelkPolygonInclusionTreeNode* nextSibling = nullptr;
    VelkPolygonInclusionTreeNode* parent = nullptr;
    // 0 for the root; -1 for an inserted node until initNodeLevel runs.
    std::int32_t level = -1;
    KoArray<KoGePoint3d>* polygon = nullptr;
};

// Closed polygons arranged by containment: a polygon's parent is the smallest polygon that contains
// it, polygons side by side are siblings, and an invisible root holds the outermost ones. The tree
// keeps the callers' arrays, not copies; with ownsPolygons it deletes them with their nodes. A tree
// owns its nodes, so it cannot be copied.
class VELK_EXPORT VelkPolygonInclusionTree {
public:
    using Node = VelkPolygonInclusionTreeNode;
    // 0: a contains b, 1: a lies inside b, 2: disjoint; any other value makes an insertion fail.
    using PolygonRelationShip = std::function<int(const KoArray<KoGePoint3d>& a, const KoArray<KoGePoint3d>& b)>;
    using NodeCallback = bool (*)(Node* node, void* data);

    explicit VelkPolygonInclusionTree(bool ownsPolygons = false);
    // A null relationship function stands for defaultPolyRelCallback.
    VelkPolygonInclusionTree(PolygonRelationShip relationship, bool ownsPolygons);
    VelkPolygonInclusionTree(const VelkPolygonInclusionTree&) = delete;
    VelkPolygonInclusionTree& operator=(const VelkPolygonInclusionTree&) = delete;
    virtual ~VelkPolygonInclusionTree();

    // 1 when a's first vertex lies inside b, else 0 when b's first vertex lies inside a, else 2.
    static int defaultPolyRelCallback(const KoArray<KoGePoint3d>& a, const KoArray<KoGePoint3d>& b);

    Node* getRoot() const { return m_root; }
    // Nests the polygon below the smallest polygon containing it. An open polygon is first closed in
    // the caller's array, also when it is then refused. False, the tree unchanged, for a null, short
    // or non-simple polygon or an unknown relationship value.
    bool insert(KoArray<KoGePoint3d>* polygon);
    // Breadth first from start (each node's children queued in list order before the node is handed
    // on; the root is never handed on). False as soon as the callback is; true with a null start or
    // callback.
    bool breathFirstSearchOfSubTree(Node* start, NodeCallback callback, void* data);
    bool breathFirstSearch(NodeCallback callback, void* data);
    // Sets every node's level to its parent's level + 1.
    bool initNodeLevel();
    static bool initNodeLevelCallback(Node* node, void* data);
    // Frees the node, and its polygon when the bool behind ownsPolygons is true; always true.
    static bool releaseNodeCallback(Node* node, void* ownsPolygons);

protected:
    void init();
    Node* insertChildNode(Node* parent, KoArray<KoGePoint3d>* polygon);
    bool insertSubTree(Node* parent, Node* node);
    bool eraseSubTree(Node* node);
    // P contains node's polygon: node and every later sibling inside P move below a new node for P.
    bool insertParentOf(KoArray<KoGePoint3d>* polygon, Node* node);
    // Frees every node below the root; the root stays, without children.
    void release();

private:
    Node* m_root = nullptr;
    bool m_ownsPolygons = false;
    PolygonRelationShip m_relationship;
};
