/*
 * Checks a tree that places each polygon under the smallest polygon enclosing it, using rectangles
 * whose nesting can be worked out independently. Helpers build the rings, the tests insert them by
 * address, and a map from ring to node, filled by the tree's own breadth-first walk, lets each
 * test find the node of a given ring. Nodes point at the caller's arrays, so those must stay in
 * place while the tree is examined. Levels are compared only after initNodeLevel has run, which
 * comes after the last insert.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <type_traits>
#include <vector>

#include "VelkPolygonInclusionTree.h"

namespace {

struct Rect {
    double x0, y0, x1, y1;
    // All four comparisons are strict, so a rectangle does not contain itself and one that shares
    // an edge is not contained. The oracle loop below relies on this, as it compares each
    // rectangle with the whole list, itself included.
    bool contains(const Rect& o) const { return x0 < o.x0 && y0 < o.y0 && o.x1 < x1 && o.y1 < y1; }
    double area() const { return (x1 - x0) * (y1 - y0); }
};

// Runs counter-clockwise from the lower left corner. A closed ring repeats its first point and has
// five points; with closed false it has four.
KoArray<KoGePoint3d> square(double x0, double y0, double side, bool closed = true)
{
    KoArray<KoGePoint3d> ring;
    ring.append({x0, y0, 0});
    ring.append({x0 + side, y0, 0});
    ring.append({x0 + side, y0 + side, 0});
    ring.append({x0, y0 + side, 0});
    if (closed) ring.append({x0, y0, 0});
    return ring;
}

KoArray<KoGePoint3d> ringOf(const Rect& r)
{
    KoArray<KoGePoint3d> ring;
    for (const KoGePoint3d& p : {KoGePoint3d(r.x0, r.y0, 0), KoGePoint3d(r.x1, r.y0, 0), KoGePoint3d(r.x1, r.y1, 0),
                                 KoGePoint3d(r.x0, r.y1, 0), KoGePoint3d(r.x0, r.y0, 0)})
        ring.append(p);
    return ring;
}

// Rectangles that are pairwise nested or apart, never touching: each parent gets up to three
// children in disjoint vertical strips of its interior.
void growFamily(std::mt19937& rng, const Rect& parent, int depth, std::vector<Rect>& out)
{
    if (depth == 0) return;
    std::uniform_int_distribution<int> children(0, 3);
    const int n = children(rng);
    // With no children the loop does not run, but the width is still computed, so the divisor is
    // kept at 1 or more.
    const double w = (parent.x1 - parent.x0) / std::max(n, 1);
    std::uniform_real_distribution<double> u(0.1, 0.4);
    for (int k = 0; k < n; ++k) {
        const double left = parent.x0 + k * w;
        // Each side moves in by 5 to 20 percent of the strip, since u gives 0.1 to 0.4 and is
        // halved. In a strip from 0 to 300 the left side falls between 15 and 60 and the right
        // side between 240 and 285, so siblings stay apart and the child stays strictly inside its
        // parent.
        const Rect child{left + u(rng) * w * 0.5, parent.y0 + u(rng) * (parent.y1 - parent.y0) * 0.5,
                         left + w - u(rng) * w * 0.5, parent.y1 - u(rng) * (parent.y1 - parent.y0) * 0.5};
        out.push_back(child);
        // The recursion gets the local child, not the element in out, because a later push_back
        // may reallocate the vector and leave a reference into it dangling.
        growFamily(rng, child, depth - 1, out);
    }
}

std::map<const KoArray<KoGePoint3d>*, VelkPolygonInclusionTree::Node*> nodesByPolygon(VelkPolygonInclusionTree& tree)
{
    std::map<const KoArray<KoGePoint3d>*, VelkPolygonInclusionTree::Node*> nodes;
    // The lambda captures nothing, so it converts to a plain function pointer, and the map travels
    // through the void pointer. Returning true keeps the walk going to the last node.
    tree.breathFirstSearch(
        [](VelkPolygonInclusionTree::Node* node, void* data) {
            (*static_cast<decltype(nodes)*>(data))[node->polygon] = node;
            return true;
        },
        &nodes);
    return nodes;
}

TEST(PolygonInclusionTree, ParentIsTheSmallestContainerInAnyInsertionOrder)
{
    std::mt19937 rng(7);
    for (int trial = 0; trial < 40; ++trial) {
        std::vector<Rect> rects;
        for (int top = 0; top < 3; ++top) {
            // The families start 1000 apart and are 900 wide, so rectangles of different families
            // never meet.
            const Rect outer{top * 1000.0, 0.0, top * 1000.0 + 900.0, 900.0};
            rects.push_back(outer);
            growFamily(rng, outer, 3, rects);
        }
        std::shuffle(rects.begin(), rects.end(), rng);
        std::vector<KoArray<KoGePoint3d>> rings;
        // All rings are stored before the first insert. Growing the vector afterwards would move
        // the arrays and invalidate the addresses held by the tree.
        for (const Rect& r : rects) rings.push_back(ringOf(r));

        VelkPolygonInclusionTree tree;
        for (auto& ring : rings) ASSERT_TRUE(tree.insert(&ring));
        ASSERT_TRUE(tree.initNodeLevel());
        auto nodes = nodesByPolygon(tree);
        ASSERT_EQ(nodes.size(), rects.size());
        for (std::size_t k = 0; k < rects.size(); ++k) {
            int smallest = -1;
            // Polygons directly below the root are expected at level 1, and each container adds
            // one.
            int depth = 1;
            for (std::size_t c = 0; c < rects.size(); ++c)
                if (rects[c].contains(rects[k])) {
                    ++depth;
                    // The containers of one rectangle are nested in each other, so the one with
                    // the least area is the innermost and must be the parent.
                    if (smallest < 0 || rects[c].area() < rects[smallest].area()) smallest = static_cast<int>(c);
                }
            const VelkPolygonInclusionTree::Node* node = nodes[&rings[k]];
            SCOPED_TRACE(testing::Message() << "trial " << trial << " rect " << k);
            if (smallest < 0)
                EXPECT_EQ(node->parent, tree.getRoot());
            else
                EXPECT_EQ(node->parent->polygon, &rings[smallest]);
            EXPECT_EQ(node->level, depth);
        }
    }
}

TEST(PolygonInclusionTree, NestedSquaresInBothOrders)
{
    // A 10 x 10 square holding two 2 x 2 squares apart; the first of them holds a 1 x 1 square.
    for (const bool bigFirst : {true, false}) {
        SCOPED_TRACE(bigFirst ? "big first" : "big last");
        auto big = square(0, 0, 10), first = square(1, 1, 2), inner = square(1.5, 1.5, 1), second = square(6, 6, 2);
        VelkPolygonInclusionTree tree;
        // With the big square last, first and second already hang below the root and have to move
        // under it, while inner stays below first.
        const std::vector<KoArray<KoGePoint3d>*> order =
            bigFirst ? std::vector{&big, &first, &inner, &second} : std::vector{&first, &inner, &second, &big};
        for (auto* ring : order) ASSERT_TRUE(tree.insert(ring));
        ASSERT_TRUE(tree.initNodeLevel());
        auto nodes = nodesByPolygon(tree);
        EXPECT_EQ(nodes[&big]->parent, tree.getRoot());
        EXPECT_EQ(nodes[&first]->parent, nodes[&big]);
        EXPECT_EQ(nodes[&second]->parent, nodes[&big]);
        EXPECT_EQ(nodes[&inner]->parent, nodes[&first]);
        EXPECT_EQ(nodes[&big]->level, 1);
        EXPECT_EQ(nodes[&first]->level, 2);
        EXPECT_EQ(nodes[&second]->level, 2);
        EXPECT_EQ(nodes[&inner]->level, 3);
    }
}

TEST(PolygonInclusionTree, ClosesOpenPolygonsAndRefusesSelfIntersectingOnes)
{
    VelkPolygonInclusionTree tree;
    auto open = square(0, 0, 4, false);
    ASSERT_TRUE(tree.insert(&open));
    // The missing closing point is appended to the caller's own array, which grows from four
    // points to five.
    EXPECT_EQ(open.length(), 5);

    // The two diagonals cross at (2, 2). The ring is closed and lies inside the open square, so
    // only the crossing can be the reason for refusing it.
    KoArray<KoGePoint3d> bowtie;
    for (const KoGePoint3d& p :
         {KoGePoint3d(1, 1, 0), KoGePoint3d(3, 3, 0), KoGePoint3d(3, 1, 0), KoGePoint3d(1, 3, 0), KoGePoint3d(1, 1, 0)})
        bowtie.append(p);
    EXPECT_FALSE(tree.insert(&bowtie));
    EXPECT_FALSE(tree.insert(nullptr));
    auto nodes = nodesByPolygon(tree);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(tree.getRoot()->firstChild->polygon, &open);
    EXPECT_EQ(tree.getRoot()->firstChild->firstChild, nullptr);
}

TEST(PolygonInclusionTree, WalkStopsWhenTheCallbackSaysSo)
{
    auto a = square(0, 0, 10), b = square(1, 1, 2), c = square(5, 5, 2);
    VelkPolygonInclusionTree tree;
    for (auto* ring : {&a, &b, &c}) ASSERT_TRUE(tree.insert(ring));
    int visits = 0;
    // The count becomes 1 on the first node and the walk goes on; it becomes 2 on the second, 2 <
    // 2 is false, and the third node is not visited.
    EXPECT_FALSE(tree.breathFirstSearch(
        [](VelkPolygonInclusionTree::Node*, void* data) { return ++*static_cast<int*>(data) < 2; }, &visits));
    EXPECT_EQ(visits, 2);
}

// release is protected; a tree reused after it must not reach the nodes it freed.
class ReleasableTree : public VelkPolygonInclusionTree {
public:
    using VelkPolygonInclusionTree::release;
    using VelkPolygonInclusionTree::VelkPolygonInclusionTree;
};

TEST(PolygonInclusionTree, ReleaseLeavesAnEmptyReusableTree)
{
    ReleasableTree tree(true);
    tree.insert(new KoArray<KoGePoint3d>(square(0, 0, 10)));
    tree.insert(new KoArray<KoGePoint3d>(square(1, 1, 2)));
    tree.release();
    EXPECT_EQ(tree.getRoot()->firstChild, nullptr);
    EXPECT_TRUE(tree.insert(new KoArray<KoGePoint3d>(square(0, 0, 3))));
    // A child here would be a node left over from before the release, as only one polygon has been
    // inserted since.
    EXPECT_EQ(tree.getRoot()->firstChild->firstChild, nullptr);
    static_assert(!std::is_copy_constructible_v<VelkPolygonInclusionTree>);
    static_assert(!std::is_copy_assignable_v<VelkPolygonInclusionTree>);
}

} // namespace
