/*
 * Sorts closed polygons into a tree in which each node's polygon lies inside its parent's, under a
 * root that has no polygon. insert walks down from the root, asking the relationship function
 * about one node at a time, and either adds a leaf or slips the new polygon in above existing
 * nodes. Level numbers are not kept up to date by insertion, so initNodeLevel has to run after the
 * last insert. Level numbering and release both go through the breadth-first walk, which reaches
 * parents before their children.
 */
#include "VelkPolygonInclusionTree.h"

#include <deque>

#include "platform/math/VelkGeUtils.h"

namespace {

// These values are also the contract for a relationship function passed to the constructor: it
// describes the first polygon relative to the second, and insert gives up on other values.
constexpr int kContains = 0;
constexpr int kInside = 1;
constexpr int kDisjoint = 2;
constexpr double kClosedTolerance = 0.0001;

} // namespace

VelkPolygonInclusionTree::VelkPolygonInclusionTree(bool ownsPolygons) : m_ownsPolygons(ownsPolygons)
{
    init();
}

VelkPolygonInclusionTree::VelkPolygonInclusionTree(PolygonRelationShip relationship, bool ownsPolygons)
    : m_ownsPolygons(ownsPolygons), m_relationship(std::move(relationship))
{
    init();
}

VelkPolygonInclusionTree::~VelkPolygonInclusionTree()
{
    release();
    delete m_root;
}

void VelkPolygonInclusionTree::init()
{
    m_root = new Node;
    m_root->level = 0;
    // An empty function object passed by the caller also falls back to the default.
    if (!m_relationship) m_relationship = &VelkPolygonInclusionTree::defaultPolyRelCallback;
}

int VelkPolygonInclusionTree::defaultPolyRelCallback(const KoArray<KoGePoint3d>& a, const KoArray<KoGePoint3d>& b)
{
    // One vertex stands for the whole polygon, which is enough as long as the outlines do not
    // cross. An empty polygon is disjoint from everything.
    if (!a.isEmpty() && VelkGeUtils::pointInPolygon(a[0], b, false)) return kInside;
    if (!b.isEmpty() && VelkGeUtils::pointInPolygon(b[0], a, false)) return kContains;
    return kDisjoint;
}

bool VelkPolygonInclusionTree::insert(KoArray<KoGePoint3d>* polygon)
{
    if (!polygon || polygon->length() < 3) return false;
    // The first point is copied because append may reallocate the array it lives in. The closing
    // point stays in the caller's polygon even if the next check rejects it.
    if (!VelkGeUtils::isPolygonClosed(*polygon, kClosedTolerance)) polygon->append(KoGePoint3d((*polygon)[0]));
    if (!VelkGeUtils::isSimplePolygon(*polygon)) return false;

    Node* last = nullptr;
    int relation = kDisjoint;
    for (Node* node = m_root->firstChild; node;) {
        last = node;
        relation = m_relationship(*polygon, *node->polygon);
        // Siblings before this node were found disjoint on the way here, so only this one and
        // later ones can move under the new polygon.
        if (relation == kContains) return insertParentOf(polygon, node);
        if (relation == kInside)
            node = node->firstChild;
        else if (relation == kDisjoint)
            node = node->nextSibling;
        else
            return false;
    }
    // Take A with child B, and a new polygon inside A but outside B: the walk ends at B as
    // disjoint, so the parent is B's parent, A. Ending on kInside means that the last node has no
    // children yet and becomes the parent.
    Node* parent = !last ? m_root : relation == kInside ? last : last->parent;
    insertChildNode(parent, polygon);
    return true;
}

VelkPolygonInclusionTree::Node* VelkPolygonInclusionTree::insertChildNode(Node* parent, KoArray<KoGePoint3d>* polygon)
{
    Node* node = new Node;
    node->polygon = polygon;
    insertSubTree(parent, node);
    return node;
}

bool VelkPolygonInclusionTree::insertSubTree(Node* parent, Node* node)
{
    node->parent = parent;
    // New children go to the front of the list. The node must already be detached, since its old
    // sibling link is overwritten.
    node->nextSibling = parent->firstChild;
    parent->firstChild = node;
    return true;
}

// Only unlinks: the node keeps its children and is not freed. The root and nodes already detached
// are left alone and count as success.
bool VelkPolygonInclusionTree::eraseSubTree(Node* node)
{
    if (!node || node == m_root || !node->parent) return true;
    Node** link = &node->parent->firstChild;
    while (*link && *link != node) link = &(*link)->nextSibling;
    if (*link) *link = node->nextSibling;
    node->parent = nullptr;
    node->nextSibling = nullptr;
    return true;
}

bool VelkPolygonInclusionTree::insertParentOf(KoArray<KoGePoint3d>* polygon, Node* node)
{
    // Read first, because detaching the node clears its parent link; the sibling link is saved in
    // the loop for the same reason.
    Node* parent = node->parent;
    // Containment of the later siblings is asked of the relationship function too, so that a tree
    // built with its own notion of "inside" keeps it here.
    std::deque<Node*> moved;
    for (Node* sibling = node; sibling;) {
        Node* next = sibling->nextSibling;
        const bool inside = sibling == node || (sibling->polygon && !sibling->polygon->isEmpty() &&
                                                m_relationship(*sibling->polygon, *polygon) == kInside);
        if (inside) {
            eraseSubTree(sibling);
            moved.push_back(sibling);
        }
        sibling = next;
    }
    Node* container = insertChildNode(parent, polygon);
    for (Node* child : moved) insertSubTree(container, child);
    return true;
}

bool VelkPolygonInclusionTree::breathFirstSearchOfSubTree(Node* start, NodeCallback callback, void* data)
{
    if (!start || !callback) return true;
    std::deque<Node*> queue{start};
    bool result = true;
    while (!queue.empty()) {
        Node* node = queue.front();
        queue.pop_front();
        // Children are queued before the callback runs, as releaseNodeCallback deletes the node.
        for (Node* child = node->firstChild; child; child = child->nextSibling) queue.push_back(child);
        if (node == m_root) continue;
        result = callback(node, data);
        if (!result) return false;
    }
    return result;
}

bool VelkPolygonInclusionTree::breathFirstSearch(NodeCallback callback, void* data)
{
    return breathFirstSearchOfSubTree(m_root, callback, data);
}

bool VelkPolygonInclusionTree::initNodeLevel()
{
    return breathFirstSearch(&VelkPolygonInclusionTree::initNodeLevelCallback, nullptr);
}

bool VelkPolygonInclusionTree::initNodeLevelCallback(Node* node, void*)
{
    // The parent was visited earlier, so its level is final. The root is skipped by the walk and
    // keeps 0, which puts the outermost polygons at level 1.
    node->level = node->parent ? node->parent->level + 1 : 0;
    return true;
}

bool VelkPolygonInclusionTree::releaseNodeCallback(Node* node, void* ownsPolygons)
{
    if (ownsPolygons && *static_cast<bool*>(ownsPolygons)) {
        delete node->polygon;
        node->polygon = nullptr;
    }
    delete node;
    return true;
}

void VelkPolygonInclusionTree::release()
{
    breathFirstSearch(&VelkPolygonInclusionTree::releaseNodeCallback, &m_ownsPolygons);
    // The freed nodes must not stay reachable: a tree used again after release starts empty.
    m_root->firstChild = nullptr;
}
