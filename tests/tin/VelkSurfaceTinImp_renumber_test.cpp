/*
 * Checks that renumbering a TIN reorders and compacts its records without changing the network,
 * and tests the quadtree and the page statistics connected with it. Record numbers do not survive
 * renumbering, so the main test takes its snapshot by corner coordinates, renumbers, and compares
 * a second snapshot. It then derives the leaf ranges from the point positions alone and uses them
 * to judge the order of the triangles. The other tests cover a TIN with nothing to renumber, stale
 * marks on a damaged one, the tree filled directly, and the share of dead records that makes a TIN
 * ask for renumbering.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "support/VelkDebuggerCapture.h"
#include "support/VelkTinBuiltFixtures.h"
#include "support/VelkTinEditedFixture.h"
#include "support/VelkTinFixtures.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkTinRenumberQuadTree.h"

namespace {

// A block of exactly 1024 points still counts as one leaf; the 1025th point forces a division. The
// tree tests pass the same number as the leaf capacity, so both sides agree on where leaves end.
constexpr std::uint32_t kBucket = 1024;

// The region a block stands for, halved from level to level and never shrunk to fit the points,
// because the centre lines depend on it.
struct Box {
    double xmin, ymin, xmax, ymax;
};

// Independent check of the quadtree order: a block of more than one bucket of points lists its
// quarters lower-left, lower-right, upper-left, upper-right (a point on a centre line counts as
// left or lower), each quarter again in that order. Appends each leaf's [first, end) range.
void checkQuadtreeOrder(VelkSurfaceTinImp& tin, std::uint32_t first, std::uint32_t end, const Box& box,
                        std::vector<std::pair<std::uint32_t, std::uint32_t>>& leaves)
{
    // Order inside a leaf is not checked, even if its points lie in several quarters.
    if (end - first <= kBucket) {
        leaves.emplace_back(first, end);
        return;
    }
    const double cx = (box.xmin + box.xmax) / 2, cy = (box.ymin + box.ymax) / 2;
    // Bit 0 means right and bit 1 means upper. In the box [0, 8]^2 the point (4, 2) gives 0, since
    // 4 > 4 is false, and (5, 4) gives 1.
    const auto quarter = [&](std::uint32_t i) {
        const KoGePoint3d p = tin.getPoint3d(i);
        return (p.x > cx ? 1 : 0) + (p.y > cy ? 2 : 0);
    };
    std::uint32_t start = first;
    // Each quarter claims the unbroken run of its points starting where the previous one stopped.
    // A point out of order ends the scan early, so start stays short of end and the final check
    // reports it.
    for (int q = 0; q < 4; ++q) {
        std::uint32_t stop = start;
        while (stop < end && quarter(stop) == q) ++stop;
        // Quarter 2 of [0, 8]^2 becomes x from 0 to 4 and y from 4 to 8.
        const Box child{q & 1 ? cx : box.xmin, q & 2 ? cy : box.ymin, q & 1 ? box.xmax : cx, q & 2 ? box.ymax : cy};
        if (stop > start) checkQuadtreeOrder(tin, start, stop, child, leaves);
        start = stop;
    }
    ASSERT_EQ(start, end) << "points of block [" << first << ", " << end << ") out of quarter order";
}

// What must survive for a triangle. The data is held as bytes, not as a record number, because
// renumbering moves data records.
struct TriangleFacts {
    bool deleted;
    std::vector<unsigned char> data; // empty without a data record
    bool operator==(const TriangleFacts&) const = default;
};

// The key is made of corner coordinates, so the map can be compared across a renumbering that
// changes both point and triangle numbers.
std::map<VelkTinCorners, TriangleFacts> factsByCorners(VelkSurfaceTinImp& tin)
{
    std::map<VelkTinCorners, TriangleFacts> facts;
    for (std::uint32_t t = 0; t < tin.records().triangleCount(); ++t) {
        if (!tin.isInNetwork(t)) continue;
        VelkTinCorners corners;
        for (const std::uint32_t v : tin.triangleRecord(t)->m_points)
            corners.insert({tin.pointRecord(v)->m_x, tin.pointRecord(v)->m_y});
        TriangleFacts f{tin.getDeletedFlag(t), {}};
        if (const std::uint32_t d = tin.triangleRecord(t)->m_data; d != kNoIndex) {
            const auto* bytes = tin.records().triangleData(d)->bytes;
            f.data.assign(bytes, bytes + 64);
        }
        facts[corners] = f;
    }
    return facts;
}

TEST(TinRenumber, KeepsTheTrianglesAndOrdersRecordsByTheQuadtree)
{
    auto tin = makeEditedRandomTin(3000, 21);
    ASSERT_TRUE(tin->validate(nullptr));
    // Without removed points in the fixture, the compaction checks below would have nothing to
    // prove.
    ASSERT_GT(tin->removedPointCount(), 2u);
    const auto corners = networkTriangleCorners(*tin);
    const auto facts = factsByCorners(*tin);
    std::uint32_t networkPoints = 0;
    // The comma expression adds one and then yields true, which keeps the enumeration going. The
    // count has to be taken now, while dead points are still among the records.
    tin->records().enumPoints([](std::uint32_t, void* n) { return ++*static_cast<std::uint32_t*>(n), true; },
                              &networkPoints, 0xFFFFFFFFu, true);
    const KoGePoint3d lowerLeft = tin->getPoint3d(tin->getLowerLeftPoint());
    const std::uint32_t version = tin->renumberingVersion();

    tin->renumberFile();

    EXPECT_EQ(tin->renumberingVersion(), version + 1);
    EXPECT_TRUE(tin->validate(nullptr));
    EXPECT_EQ(networkTriangleCorners(*tin), corners);
    EXPECT_EQ(factsByCorners(*tin), facts);
    EXPECT_EQ(tin->records().pointCount(), networkPoints);
    EXPECT_EQ(tin->records().triangleCount(), corners.size());
    EXPECT_EQ(tin->removedPointCount(), 0u);
    EXPECT_EQ(tin->freedTriangleCount(), 0u);
    // A remembered triangle number would name a different triangle after the reordering, so it
    // must be reset.
    EXPECT_EQ(tin->lastFoundTriangle(), kNoIndex);
    // The lower-left tree is rebuilt for the new numbering.
    const KoGePoint3d lowerLeftAfter = tin->getPoint3d(tin->getLowerLeftPoint());
    EXPECT_EQ(lowerLeftAfter.x, lowerLeft.x);
    EXPECT_EQ(lowerLeftAfter.y, lowerLeft.y);
    std::uint32_t range[4];
    tin->getRangePoints(&range[0], &range[1], &range[2], &range[3]);
    for (const std::uint32_t r : range)
        EXPECT_EQ(VelkSurfaceTinFile::pointTypeOf(*tin->pointRecord(r)), VelkSurfacePoint::kRangePoint);

    // Data records come out compacted, in the order of the triangles that use them.
    std::uint32_t nextData = 0;
    // Triangles without data are passed over. If triangles 0 and 2 carry data and 1 does not,
    // their data records must be 0 and 1.
    for (std::uint32_t t = 0; t < tin->records().triangleCount(); ++t) {
        if (const std::uint32_t d = tin->triangleRecord(t)->m_data; d != kNoIndex) {
            ASSERT_EQ(d, nextData++) << t;
        }
    }
    EXPECT_EQ(tin->records().triangleDataCount(), nextData);

    // The check has to start from the TIN's full range; another root box would shift the centre
    // lines and so the expected quarters.
    KoGePoint3d lo, hi;
    tin->getRange(&lo, &hi);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> leaves;
    checkQuadtreeOrder(*tin, 0, tin->records().pointCount(), {lo.x, lo.y, hi.x, hi.y}, leaves);
    // With a single leaf the triangle check below would pass whatever the order.
    ASSERT_GT(leaves.size(), 3u);
    // Each triangle follows the leaf of its last-placed vertex.
    std::vector<std::size_t> leafOf(tin->records().pointCount());
    for (std::size_t k = 0; k < leaves.size(); ++k)
        for (std::uint32_t i = leaves[k].first; i < leaves[k].second; ++i) leafOf[i] = k;
    std::size_t previous = 0;
    for (std::uint32_t t = 0; t < tin->records().triangleCount(); ++t) {
        const auto& v = tin->triangleRecord(t)->m_points;
        // Leaves are listed in ascending point order, so the highest vertex number lies in the
        // latest leaf. With leaves [0, 800) and [800, 1600), vertices 10, 900 and 1500 put the
        // triangle in leaf 1.
        const std::size_t leaf = leafOf[*std::max_element(v, v + 3)];
        ASSERT_GE(leaf, previous) << t;
        previous = leaf;
    }
}

TEST(TinRenumber, ATinWithoutActiveTrianglesIsLeftAlone)
{
    VelkSurfaceTinImp tin;
    tin.addPoint(VelkSurfacePoint::kAddedPoint, 3);
    // The only triangle is freed at once. Its record stays in the count of 1 below, which shows
    // that nothing was compacted.
    tin.freeTriangle(tin.addTriangle(1));
    tin.renumberFile();
    EXPECT_EQ(tin.renumberingVersion(), 0u);
    EXPECT_EQ(tin.records().pointCount(), 3u);
    EXPECT_EQ(tin.records().triangleCount(), 1u);
}

// Only a damaged TIN has a triangle at a removed point; a stale processed mark on that point
// once placed the triangle with an unmapped vertex.
TEST(TinRenumber, DropsTrianglesAtRemovedPointsWhateverTheirMarks)
{
    auto tin = makeRangeSquareTin();
    const std::uint32_t p = splitTriangle(*tin, 0, 3, -3, 1);
    splitTriangle(*tin, 1, -3, 3, 2);
    tin->pointRecord(p)->m_flags |= VelkSurfaceTinPoint::kDeleted | VelkSurfaceTinPoint::kProcessed;
    // Point 0 stays in use, so its stale mark must not keep it from being placed.
    tin->pointRecord(0)->m_flags |= VelkSurfaceTinPoint::kProcessed;
    tin->renumberFile();
    const VelkSurfaceTinFile& r = tin->records();
    // Two splits turn two triangles into six and four points into six. Dropping p takes one point
    // and the three triangles around it, leaving five and three.
    EXPECT_EQ(r.pointCount(), 5u);
    EXPECT_EQ(r.triangleCount(), 3u);
    for (std::uint32_t t = 0; t < r.triangleCount(); ++t)
        for (const std::uint32_t v : tin->triangleRecord(t)->m_points) EXPECT_LT(v, r.pointCount()) << t;
}

// Adds up the buckets of the leaves only, so a point left behind in a divided node would be
// missing from the sum. The caller sets deepest to 0, and a divided node must have all four
// children.
std::size_t countLeafPoints(const VelkTinRenumberQuadTree& node, std::size_t& deepest, std::size_t depth = 0)
{
    deepest = std::max(deepest, depth);
    if (node.isLeaf()) return node.bucket().size();
    std::size_t n = 0;
    for (int k = 0; k < 4; ++k) n += countLeafPoints(*node.child(k), deepest, depth + 1);
    return n;
}

TEST(TinRenumberQuadTree, SplitsFullLeavesAndStopsWhereSplittingCannotSeparate)
{
    VelkSurfaceTinImp tin;
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> u(0, 4);
    // One bucket in the lower-left quarter of [0, 8]^2, then a point on its centre line.
    const std::uint32_t first = tin.addPoint(VelkSurfacePoint::kAddedPoint, kBucket + 1);
    for (std::uint32_t i = 0; i < kBucket; ++i) tin.pointRecord(first + i)->setCoordinates(u(rng), u(rng), 0);
    tin.pointRecord(first + kBucket)->setCoordinates(4, 2, 0);
    {
        // The first 1024 points fill the root and the last one divides it. All 1025 fall into the
        // lower-left quarter, which therefore has to divide again.
        VelkTinRenumberQuadTree tree(0, 0, 8, 8, &tin, kBucket);
        for (std::uint32_t i = 0; i <= kBucket; ++i) tree.insertPoint(first + i, tin.getPoint3d(first + i));
        ASSERT_FALSE(tree.isLeaf());
        const VelkTinRenumberQuadTree& lowerLeft = *tree.child(0);
        ASSERT_FALSE(lowerLeft.isLeaf());
        EXPECT_TRUE(tree.child(1)->bucket().empty());
        const auto& lowerRight = lowerLeft.child(1)->bucket(); // (4, 2) lies left of 4 and right of 2
        EXPECT_NE(std::find(lowerRight.begin(), lowerRight.end(), first + kBucket), lowerRight.end());
    }

    // Three buckets at one position never split; points far outside the box split only until
    // the box cannot be halved. Either way the tree keeps every point.
    struct Case {
        const char* name;
        double x0, y0, spread;
        // Coincident points must stay in the root, depth 0. Points outside lie right of and below
        // the box, so each split hands them all to one quarter. Towards y = 0 a height of 8 = 2^3
        // can be halved about 1077 times before doubles end at 2^-1074, which 1100 allows for.
        std::size_t maxDepth;
    };
    for (const Case& c : {Case{"one position", 1, 1, 0, 0}, Case{"outside the box", 50, -70, 10, 1100}}) {
        SCOPED_TRACE(c.name);
        VelkSurfaceTinImp many;
        const std::uint32_t n = 3 * kBucket + 5;
        const std::uint32_t base = many.addPoint(VelkSurfacePoint::kAddedPoint, n);
        for (std::uint32_t i = 0; i < n; ++i)
            many.pointRecord(base + i)->setCoordinates(c.x0 + c.spread * u(rng), c.y0 + c.spread * u(rng), 0);
        VelkTinRenumberQuadTree tree(0, 0, 8, 8, &many, kBucket);
        for (std::uint32_t i = 0; i < n; ++i) tree.insertPoint(base + i, many.getPoint3d(base + i));
        std::size_t deepest = 0;
        EXPECT_EQ(countLeafPoints(tree, deepest), n);
        EXPECT_LE(deepest, c.maxDepth);
    }
}

TEST(TinPageStatistics, PrintTheAveragesAndJudgeTheShareOfDeadRecords)
{
    // 20 point records, 15 of them (4 range points and 11 loaded ones) in the network.
    std::vector<KoGePoint3d> points;
    // 37 and 11 share no factor, so the eleven x values all differ and no two points coincide.
    for (int i = 0; i < 11; ++i) points.emplace_back((i * 37) % 11, (i * 53) % 13 + 0.5 * i, i);
    auto tin = buildDelaunayTin(points);
    tin->addPoint(VelkSurfacePoint::kAddedPoint, 5);
    ASSERT_EQ(tin->records().pointCount(), 20u);
    {
        VelkDebuggerCapture capture;
        VelkSurfaceTin::CoherencyData data{};
        tin->computeCoherencyData(&data);
        EXPECT_EQ(capture.text(), L"Average Point Pages Per Triangle    = 1.000000\n"
                                  L"Average Neighbor Pages Per Triangle    = 0.000000\n"
                                  L"Average Triangle Pages Per Point    = 1.000000\n");
        // 15 of 20 point records are in use, 0.75, while no triangle record is dead.
        EXPECT_DOUBLE_EQ(data.pointsVisitedPerPointRecord, 0.75);
        EXPECT_DOUBLE_EQ(data.trianglesVisitedPerTriangleRecord, 1.0);
        EXPECT_EQ(data.pointPagesPerTriangle, 1.0);
        EXPECT_EQ(data.neighborPagesPerTriangle, 0.0);
        EXPECT_EQ(data.trianglePagesPerPoint, 1.0);
    }
    // A quarter of dead point records is enough to ask for renumbering; afterwards none are left.
    EXPECT_TRUE(tin->fileNeedsRenumbering());
    tin->renumberFile();
    EXPECT_FALSE(tin->fileNeedsRenumbering());

    // Two triangles or fewer: nothing printed, the caller's values stay.
    auto two = makeRangeSquareTin();
    two->addPoint(VelkSurfacePoint::kAddedPoint, 10);
    VelkDebuggerCapture capture;
    // The sevens are markers: a value still at 7 was not written. Only 4 of 14 point records are
    // in use here, yet so few triangles never ask for renumbering.
    VelkSurfaceTin::CoherencyData preset{7, 7, 7, 7, 7};
    two->computeCoherencyData(&preset);
    EXPECT_EQ(preset.pointsVisitedPerPointRecord, 7.0);
    EXPECT_FALSE(two->fileNeedsRenumbering());
    EXPECT_EQ(capture.text(), L"");
}

} // namespace
