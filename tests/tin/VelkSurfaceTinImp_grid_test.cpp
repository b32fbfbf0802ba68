/*
 * Checks that createFromGrid turns a grid of nodes into a TIN with one fixed cell diagonal, hidden
 * holes and a cut border. The expected answers are worked out apart from the TIN: by interpolating
 * over the grid nodes, by flooding the no-data mask and counting vertices, edges and triangles,
 * and by digests of written streams. A typical test builds a reader from an origin, two step
 * vectors, terrain() and a no-data predicate, loads it into a fresh TIN and compares. Node (r, c)
 * of a grid with n columns is expected as point 4 + r * n + c.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/VelkTinFixtures.h"
#include "support/VelkTinMemoryStream.h"
#include "support/VelkTinMeshReaders.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

using velktest::makeGridReader;
using velktest::VelkTestGridReader;

double terrain(double x, double y)
{
    return 20.0 + 3.0 * std::sin(x / 3.0) + 0.25 * x * y;
}

// 12 x 9 nodes: an interior hole of two diagonal nodes and another of one, and a no-data strip on
// the first column, so that both the edge cut and the hole refill run.
bool noDataNode(std::uint64_t r, std::uint64_t c)
{
    // Nodes (3, 4) and (4, 5) are opposite corners of one cell whose diagonal joins the other two,
    // (4, 4) and (3, 5). They touch without sharing a triangle edge, yet both halves of that cell
    // lose a corner.
    return (r == 3 && c == 4) || (r == 4 && c == 5) || (r == 6 && c == 8) || (c == 0 && r >= 3 && r <= 5);
}

// The steps lead from a node to the next one in its row and to the same column of the next row.
// The sign of their cross product tells whether the grid is mirrored in the plane.
struct GridDirection {
    const char* name;
    KoGePoint3d columnStep, rowStep;
};
// Three of the six have a positive cross product and three a negative one, so cells have to come
// out counter-clockwise from both kinds: {2, 0} x {0, 1.5} gives 3, and {2, 0} x {0, -1.5} gives
// -3.
const GridDirection kDirections[] = {
    {"rows down in y, x grows along them", {2, 0, 0}, {0, -1.5, 0}},
    {"rows up in y, x grows along them", {2, 0, 0}, {0, 1.5, 0}},
    {"rows down in y, x falls along them", {-2, 0, 0}, {0, -1.5, 0}},
    {"rows up in y, x falls along them", {-2, 0, 0}, {0, 1.5, 0}},
    {"columns along y, rows across", {0, 1.5, 0}, {2, 0, 0}},
    {"turned by 30 degrees", {1.732, 1, 0}, {-0.75, 1.299, 0}},
};

// The plane of the cell half that holds node coordinates (u, v): the diagonal runs from node (r, c-1)
// to node (r-1, c); none when a corner of that half holds no data.
bool expectedElevation(const VelkTestGridReader& g, double u, double v, double* z)
{
    // Needs 0 <= u < columns - 1 and 0 <= v < rows - 1, or the corner lookups run off the grid.
    // For u = 3.25 this gives c = 4, the cell's far column, and s = 0.25 from its near one.
    const auto c = static_cast<std::uint64_t>(u) + 1, r = static_cast<std::uint64_t>(v) + 1;
    const double s = u - double(c - 1), t = v - double(r - 1);
    const auto node = [&](std::uint64_t row, std::uint64_t col) { return g.rows[row][static_cast<int>(col)].z; };
    // The diagonal is the line s + t = 1, so the lower half is the one at node (r-1, c-1). Nodes b
    // and d end the diagonal and belong to both halves; a is the corner that only the chosen half
    // has.
    const bool lower = s + t < 1.0;
    const double a = lower ? node(r - 1, c - 1) : node(r, c);
    const double b = node(r - 1, c), d = node(r, c - 1);
    // The fourth corner is left out on purpose: when it alone has no data, this half is still
    // visible.
    if (a == VelkTestGridReader::kNoData || b == VelkTestGridReader::kNoData || d == VelkTestGridReader::kNoData)
        return false;
    *z = lower ? a + s * (b - a) + t * (d - a) : a + (1.0 - s) * (d - a) + (1.0 - t) * (b - a);
    // In the upper half the weights count back from node (r, c). At s = 0.75, t = 0.5 the
    // elevation is a + 0.25 * (d - a) + 0.5 * (b - a).
    return true;
}

// Each direction is checked twice over: first the point records node by node, then the surface at
// 300 random places against expectedElevation(), which works in node coordinates and so needs no
// knowledge of the direction.
TEST(TinFromGrid, EveryDirectionGivesCounterClockwiseCellsOnTheDiagonalWithHiddenHoles)
{
    // Declared outside the loop, so the six directions sample different places while a rerun of
    // the same build repeats them.
    std::mt19937 rng(7);
    // The upper ends are excluded, which keeps the cell found by expectedElevation() at column 11
    // and row 8 at most, the last nodes of the 12 x 9 grid.
    std::uniform_real_distribution<double> uAt(0.0, 11.0), vAt(0.0, 8.0);
    for (const GridDirection& dir : kDirections) {
        SCOPED_TRACE(dir.name);
        VelkTestGridReader reader = makeGridReader(12, 9, {100, 50, 0}, dir.columnStep, dir.rowStep, terrain, noDataNode);
        VelkSurfaceTinImp tin(true);
        ASSERT_EQ(tin.createFromGrid(&reader), VelkSurfaceStatus::kOk);
        EXPECT_TRUE(tin.validate(nullptr));
        for (std::uint64_t r = 0; r < 9; ++r)
            for (std::uint64_t c = 0; c < 12; ++c) {
                // Nodes without data use up an index too, so the numbering has no gaps: node (3,
                // 4) is point 4 + 36 + 4 = 44 although it is a hole.
                const std::uint32_t point = 4 + static_cast<std::uint32_t>(r * 12 + c);
                const KoGePoint3d& node = reader.rows[r][static_cast<int>(c)];
                EXPECT_EQ(tin.getPoint3d(point).z, node.z);
                // A no-data node keeps its record and its z and is marked deleted, whereas a node
                // with data must belong to some triangle.
                if (noDataNode(r, c))
                    EXPECT_TRUE(tin.pointRecord(point)->getDeletedFlag()) << r << "," << c;
                else
                    EXPECT_NE(tin.ownerTriangle(point), kNoIndex) << r << "," << c;
            }
        for (int k = 0; k < 300; ++k) {
            const double u = uAt(rng), v = vAt(rng);
            // Node coordinates go to the plane through the same origin and steps as the reader's.
            // With the first direction, u = 1.5 and v = 2 give x = 103 and y = 47.
            const double x = 100 + u * dir.columnStep.x + v * dir.rowStep.x;
            const double y = 50 + u * dir.columnStep.y + v * dir.rowStep.y;
            double want = 0.0, got = 0.0;
            const bool visible = expectedElevation(reader, u, v, &want);
            const auto st = tin.findElevationAtXY(x, y, &got, false);
            if (visible) {
                ASSERT_EQ(st, VelkSurfaceStatus::kOk) << u << " " << v;
                // The tolerance grows with the elevation: around 1270, as near the grid's origin,
                // it is about 1.3e-6.
                EXPECT_NEAR(got, want, 1e-9 * std::abs(want)) << u << " " << v;
            } else {
                // Which status reports a hidden or cut place is left open here; it just may not be
                // kOk.
                EXPECT_NE(st, VelkSurfaceStatus::kOk) << u << " " << v;
            }
        }
    }
}

TEST(TinFromGrid, TwoByTwoGridIsTwoTrianglesOnTheDiagonal)
{
    VelkTestGridReader reader =
        makeGridReader(2, 2, {0, 1, 0}, {1, 0, 0}, {0, -1, 0}, terrain, [](auto, auto) { return false; });
    VelkSurfaceTinImp tin(true);
    ASSERT_EQ(tin.createFromGrid(&reader), VelkSurfaceStatus::kOk);
    EXPECT_TRUE(tin.validate(nullptr));
    // Nodes 4 (0, 0), 5 (0, 1), 6 (1, 0), 7 (1, 1): A = (4, 6, 5), B = (5, 6, 7) across 6-5.
    std::set<std::uint32_t> a(tin.triangleRecord(0)->m_points, tin.triangleRecord(0)->m_points + 3);
    std::set<std::uint32_t> b(tin.triangleRecord(1)->m_points, tin.triangleRecord(1)->m_points + 3);
    EXPECT_EQ(a, (std::set<std::uint32_t>{4, 5, 6}));
    EXPECT_EQ(b, (std::set<std::uint32_t>{5, 6, 7}));
    // The edges of a triangle are numbered 0 to 2, so 3 is the answer for a triangle that is no
    // neighbour. Sharing points 5 and 6 is not enough; the neighbour link has to be there as well.
    EXPECT_NE(tin.triangleRecord(0)->findEdgeFacingNeighbor(1), 3u);
    EXPECT_FALSE(tin.getDeletedFlag(0));
}

// A TIN of range points only may hold their two triangles; the grid replaces them.
TEST(TinFromGrid, ReplacesTheRangeTrianglesOfAnEmptyTin)
{
    auto tin = makeRangeSquareTin();
    VelkTestGridReader reader = makeGridReader(4, 3, {-2, -2, 0}, {1, 0, 0}, {0, 1, 0}, terrain, [](auto, auto) { return false; });
    ASSERT_EQ(tin->createFromGrid(&reader), VelkSurfaceStatus::kOk);
    EXPECT_TRUE(tin->validate(nullptr));
    EXPECT_EQ(checkTinTopology(*tin), "");
}

// The diagonals make the centre's neighbours the four nodes beside it plus (0, 2) and (2, 0).
// Corners (0, 0) and (2, 2) are not among them, so the half cells at those two corners survive.
TEST(TinFromGrid, CentreHoleIsRefilledHiddenOverItsSixNeighbours)
{
    VelkTestGridReader reader = makeGridReader(3, 3, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, terrain,
                                               [](auto r, auto c) { return r == 1 && c == 1; });
    VelkSurfaceTinImp tin(true);
    ASSERT_EQ(tin.createFromGrid(&reader), VelkSurfaceStatus::kOk);
    EXPECT_TRUE(tin.validate(nullptr));
    EXPECT_TRUE(tin.pointRecord(4 + 4)->getDeletedFlag());
    double z;
    // Slightly off the centre node, so the lookup lands in the refilled area. The next one, at
    // (0.1, 0.1), falls in the triangle of nodes (0, 0), (0, 1) and (1, 0), which all have data.
    EXPECT_NE(tin.findElevationAtXY(1.05, 1.02, &z, false), VelkSurfaceStatus::kOk);
    EXPECT_EQ(tin.findElevationAtXY(0.1, 0.1, &z, false), VelkSurfaceStatus::kOk);
}

// One way to spoil a sound 6 x 5 grid, with the status that must follow. A case may also expect
// kOk, when the loader should cope with the damage.
struct GridFault {
    const char* name;
    std::function<void(VelkTestGridReader&)> damage;
    VelkSurfaceStatus::Status want;
    // Whether the build got as far as the cells: before them no point may name an owner.
    bool cellsWritten;
};

TEST(TinFromGrid, RefusesGridsItCannotTriangulate)
{
    const auto none = [](auto, auto) { return false; };
    // An empty grid and one too large to count must be told apart: 2^33 columns times 2^31 rows is
    // 2^64, which is 0 in 64-bit arithmetic, yet the answer has to be kFailed and not
    // kInsufficientData.
    const GridFault kFaults[] = {
        {"no columns", [](VelkTestGridReader& g) { g.columns = 0; }, VelkSurfaceStatus::kInsufficientData, false},
        {"every node without data",
         [](VelkTestGridReader& g) {
             for (auto& row : g.rows)
                 for (auto& p : row) p.z = VelkTestGridReader::kNoData;
         },
         VelkSurfaceStatus::kInsufficientData, false},
        {"a null row", [](VelkTestGridReader& g) { g.nullRowAt = 2; }, VelkSurfaceStatus::kFailed, false},
        {"a short row", [](VelkTestGridReader& g) { g.rows[1].setLength(3); }, VelkSurfaceStatus::kFailed, false},
        {"the reader ends early", [](VelkTestGridReader& g) { g.endMarkAt = 2; }, VelkSurfaceStatus::kFailed, false},
        {"node count wraps", [](VelkTestGridReader& g) { g.columns = 1ull << 33, g.rowCount = 1ull << 31; },
         VelkSurfaceStatus::kFailed, false},
        {"a whole row without data splits it",
         [](VelkTestGridReader& g) {
             // Row 2 reaches both outer columns, so it belongs to the border region. Cutting it
             // leaves rows 0 to 1 and rows 3 to 4 as two pieces, which is found after the cells
             // are written.
             for (auto& p : g.rows[2]) p.z = VelkTestGridReader::kNoData;
         },
         VelkSurfaceStatus::kFailed, true},
        {"only one row has data",
         [](VelkTestGridReader& g) {
             // With data in row 0 alone no cell half has three usable corners, so the build stops
             // before it writes cells.
             for (std::size_t r = 1; r < g.rows.size(); ++r)
                 for (auto& p : g.rows[r]) p.z = VelkTestGridReader::kNoData;
         },
         VelkSurfaceStatus::kFailed, false},
        {"non-finite elevations are no data",
         [](VelkTestGridReader& g) { g.rows[2][2].z = std::nan(""), g.rows[2][3].z = INFINITY; }, VelkSurfaceStatus::kOk,
         true},
    };
    for (const GridFault& f : kFaults) {
        SCOPED_TRACE(f.name);
        VelkTestGridReader reader = makeGridReader(6, 5, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, terrain, none);
        f.damage(reader);
        VelkSurfaceTinImp tin(true);
        EXPECT_EQ(tin.createFromGrid(&reader), f.want);
        if (f.want == VelkSurfaceStatus::kOk) {
            EXPECT_TRUE(tin.validate(nullptr));
        }
        if (!f.cellsWritten) {
            // Grid nodes start at point 4. A build refused before it added points leaves the loop
            // without a pass.
            for (std::uint32_t point = 4; point < tin.records().pointCount(); ++point) {
                EXPECT_EQ(tin.ownerTriangle(point), kNoIndex) << point;
            }
        }
    }
    // One column, turned either way, spans no cell.
    for (const KoGePoint3d rowStep : {KoGePoint3d(0, 1, 0), KoGePoint3d(1, 0, 0)}) {
        // The column step (1, 1) and the two row steps have cross products 1 and -1, so both turns
        // are tried. All five nodes have data, hence kFailed and not kInsufficientData.
        VelkTestGridReader reader = makeGridReader(1, 5, {0, 0, 0}, {1, 1, 0}, rowStep, terrain, none);
        VelkSurfaceTinImp tin(true);
        EXPECT_EQ(tin.createFromGrid(&reader), VelkSurfaceStatus::kFailed);
    }
    VelkTestGridReader reader = makeGridReader(3, 3, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, terrain, none);
    VelkSurfaceTinImp loaded(true);
    ASSERT_EQ(loaded.createFromGrid(&reader), VelkSurfaceStatus::kOk);
    // Data triangles block a second grid, unlike the mere range triangles of the test above, which
    // are replaced.
    EXPECT_EQ(loaded.createFromGrid(&reader), VelkSurfaceStatus::kFailed);
    EXPECT_EQ(loaded.createFromGrid(nullptr), VelkSurfaceStatus::kFailed);
}

// The no-data nodes 8-connected to the outer rows or columns, found by a flood of the mask.
std::vector<std::vector<bool>> borderRegionNodes(const std::vector<std::vector<bool>>& noData)
{
    // The mask needs at least one row, and rows of equal length.
    const int rows = static_cast<int>(noData.size()), columns = static_cast<int>(noData[0].size());
    std::vector<std::vector<bool>> cut(rows, std::vector<bool>(columns, false));
    std::vector<std::pair<int, int>> work;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            if (noData[r][c] && (r == 0 || c == 0 || r + 1 == rows || c + 1 == columns)) work.emplace_back(r, c);
    while (!work.empty()) {
        const auto [r, c] = work.back();
        work.pop_back();
        // A node can be pushed by several neighbours before its turn comes, so repeats are dropped
        // here.
        if (cut[r][c]) continue;
        cut[r][c] = true;
        // Diagonal steps count: two no-data nodes at opposite corners of a cell belong to one
        // region. The step (0, 0) does nothing, since the node is already cut.
        for (int dr = -1; dr <= 1; ++dr)
            for (int dc = -1; dc <= 1; ++dc) {
                const int nr = r + dr, nc = c + dc;
                if (nr >= 0 && nc >= 0 && nr < rows && nc < columns && noData[nr][nc] && !cut[nr][nc])
                    work.emplace_back(nr, nc);
            }
    }
    return cut;
}

// Vertices - edges + triangles of the cell triangles without a vertex in a border region.
int eulerCharacteristicOfKeptCells(const std::vector<std::vector<bool>>& cut)
{
    using Node = std::pair<int, int>;
    std::set<Node> vertices;
    std::set<std::pair<Node, Node>> edges;
    int triangles = 0;
    for (int r = 1; r < static_cast<int>(cut.size()); ++r)
        for (int c = 1; c < static_cast<int>(cut[0].size()); ++c) {
            // Both halves share the diagonal (r, c-1) to (r-1, c). It has to stay the diagonal the
            // loader uses, or the count describes another mesh.
            const Node a[3] = {{r - 1, c - 1}, {r, c - 1}, {r - 1, c}}, b[3] = {{r - 1, c}, {r, c - 1}, {r, c}};
            for (const Node* t : {a, b}) {
                if (cut[t[0].first][t[0].second] || cut[t[1].first][t[1].second] || cut[t[2].first][t[2].second])
                    continue;
                ++triangles;
                for (int k = 0; k < 3; ++k) {
                    vertices.insert(t[k]);
                    // Ordering the two ends makes an edge the same from both of its triangles, so
                    // the set counts it once.
                    edges.insert(std::minmax(t[k], t[(k + 1) % 3]));
                }
            }
        }
    // One disc gives 1: a full 3 x 3 grid has 9 - 16 + 8. A second separate disc adds 1, a hole
    // takes 1 away, and no triangles at all give 0.
    return static_cast<int>(vertices.size()) - static_cast<int>(edges.size()) + triangles;
}

// Cutting the border regions must leave one piece without holes: random no-data masks, the status
// against a brute-force count over the cells that keep all their nodes.
TEST(TinFromGrid, FailsExactlyWhenTheBorderCutLeavesMoreOrLessThanOneDisc)
{
    std::mt19937 rng(11);
    int failed = 0, built = 0;
    for (int trial = 0; trial < 300; ++trial) {
        // Sizes run over 3 to 8 columns and 3 to 7 rows. Trial 17 has 3 + 5 = 8 columns and 3 + 2
        // = 5 rows.
        const int columns = 3 + trial % 6, rows = 3 + (trial / 6) % 5;
        std::bernoulli_distribution noDataAt(0.1 + 0.05 * (trial % 5));
        std::vector<std::vector<bool>> mask(rows, std::vector<bool>(columns));
        for (auto& row : mask)
            for (std::size_t c = 0; c < row.size(); ++c) row[c] = noDataAt(rng);
        const int euler = eulerCharacteristicOfKeptCells(borderRegionNodes(mask));
        const KoGePoint3d rowStep = trial % 2 ? KoGePoint3d(0, 1, 0) : KoGePoint3d(0, -1, 0);
        VelkTestGridReader reader = makeGridReader(columns, rows, {0, 0, 0}, {1, 0, 0}, rowStep, terrain,
                                                   [&](auto r, auto c) { return mask[r][c]; });
        VelkSurfaceTinImp tin(true);
        const auto st = tin.createFromGrid(&reader);
        SCOPED_TRACE(testing::Message() << "trial " << trial << " euler " << euler);
        // The comparison goes both ways: a mask that leaves one disc must not fail, and any other
        // must.
        EXPECT_EQ(st == VelkSurfaceStatus::kFailed, euler != 1);
        if (st == VelkSurfaceStatus::kOk) {
            EXPECT_TRUE(tin.validate(nullptr));
        }
        (st == VelkSurfaceStatus::kFailed ? failed : built) += 1;
    }
    // Both answers occur often enough for the comparison to mean something.
    EXPECT_GT(failed, 30);
    EXPECT_GT(built, 30);
}

// 3 x 3 no-data blobs on a 37-node lattice and no-data strips down the first and last columns, on
// a grid long enough that the exterior and hole fills clip loops of more than a hundred points.
bool blobsAndStrips(std::uint64_t r, std::uint64_t c)
{
    // The bounds drop the lattice blobs that would touch the border, leaving rows from 37, 74 and
    // 111 and columns from 37, 74, 111 and 148: twelve separate holes. The strips cover rows 41 to
    // 55 of both outer columns and are cut instead of refilled.
    const bool blob = r > 4 && c > 4 && r < 115 && c < 155 && r % 37 < 3 && c % 37 < 3;
    return blob || ((c == 0 || c == 159) && r > 40 && r < 56);
}

// Folds the bytes one by one into a 64-bit value with wrapping multiplication, so their order
// counts as well as their values. A change to either constant makes the recorded digests useless.
std::uint64_t fnv1a(const std::vector<unsigned char>& bytes)
{
    std::uint64_t h = 1469598103934665603ull;
    for (const unsigned char b : bytes) h = (h ^ b) * 1099511628211ull;
    return h;
}

// The streams were recorded before the fills of long loops were made faster: how fast a grid
// becomes a TIN changes no record, index or byte of it.
TEST(TinFromGrid, LongBorderRunsAndHolesKeepTheirStreamBytes)
{
    struct StreamCase {
        const char* name;
        KoGePoint3d rowStep;
        std::uint64_t digest;
    };
    const StreamCase kCases[] = {
        {"rows up in y (cells written reversed)", {0, 1, 0}, 0xf901098c01d230d0},
        {"rows down in y", {0, -1, 0}, 0xb39e9671bb385dec},
    };
    for (const StreamCase& c : kCases) {
        SCOPED_TRACE(c.name);
        VelkTestGridReader reader = makeGridReader(160, 120, {0, 0, 0}, {1, 0, 0}, c.rowStep, terrain, blobsAndStrips);
        VelkSurfaceTinImp tin(true);
        ASSERT_EQ(tin.createFromGrid(&reader), VelkSurfaceStatus::kOk);
        VelkTinMemoryStream out;
        ASSERT_TRUE(tin.writeTin(VelkTinMemoryStream::writeUInt, VelkTinMemoryStream::writeBytes, &out));
        // A renumbered triangle changes the digest even where the surface is the same. On a
        // mismatch the new digest is printed in hexadecimal, the form used in the table.
        EXPECT_EQ(fnv1a(out.bytes), c.digest) << std::hex << fnv1a(out.bytes);
    }
}

} // namespace
