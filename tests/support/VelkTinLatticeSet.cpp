/*
 * Turns a selection of lattice triangles into a linked TIN and answers questions about the
 * selection by index arithmetic alone. Corners, neighbours and the kept flags all use the same
 * triangle number k, so the connectivity test can run without reading the TIN. It does need the
 * count that buildLatticeSet leaves behind.
 */
#include "support/VelkTinLatticeSet.h"

#include "tin/VelkTinEdgeTable.h"

// Rows hold n + 1 points: for n = 2, column 1 of row 2 is point 7.
std::uint32_t latticePoint(int n, int col, int row)
{
    return static_cast<std::uint32_t>(row * (n + 1) + col);
}

// For n = 2, k = 5 is the upper half of cell 2 (column 0, row 1), with points 3, 7 and 6.
std::vector<std::uint32_t> latticeCorners(int n, int k)
{
    const int cell = k / 2, col = cell % n, row = cell / n;
    if (k % 2 == 0) return {latticePoint(n, col, row), latticePoint(n, col + 1, row), latticePoint(n, col + 1, row + 1)};
    return {latticePoint(n, col, row), latticePoint(n, col + 1, row + 1), latticePoint(n, col, row + 1)};
}

// Expects n and 2 * n * n kept flags to be set. The count and leftmost point build on the values
// passed in, so the set should be fresh.
void buildLatticeSet(LatticeSet& set)
{
    const int n = set.n;
    set.tin = std::make_unique<VelkSurfaceTinImp>(false);
    VelkSurfaceTinImp& tin = *set.tin;
    // The triangles below use lattice numbers directly as point indices, which relies on first
    // being 0.
    const std::uint32_t first = tin.addPoint(VelkSurfacePoint::kAddedPoint, static_cast<std::uint32_t>((n + 1) * (n + 1)));
    for (int row = 0; row <= n; ++row)
        for (int col = 0; col <= n; ++col) tin.setCoordinates(first + latticePoint(n, col, row), col, row, 0.0);
    VelkTinEdgeTable table(&tin);
    for (int k = 0; k < 2 * n * n; ++k) {
        if (!set.kept[static_cast<std::size_t>(k)]) continue;
        const std::vector<std::uint32_t> c = latticeCorners(n, k);
        const std::uint32_t tri = tin.addTriangle(1);
        tin.setPoints(tri, c[0], c[1], c[2]);
        for (std::uint32_t edge = 0; edge < 3; ++edge) table.linkOrInsert(tri, edge);
        ++set.count;
        for (const std::uint32_t v : c) {
            const KoGePoint3d p = tin.getPoint3d(v);
            const KoGePoint3d best = set.leftmost == kNoIndex ? p : tin.getPoint3d(set.leftmost);
            if (set.leftmost == kNoIndex || p.x < best.x || (p.x == best.x && p.y < best.y)) set.leftmost = v;
        }
    }
}

// For n = 2, triangle 0 has nothing below it, 3 to its right and 1 across the diagonal: {-1, 3,
// 1}.
std::vector<int> latticeNeighbours(int n, int k)
{
    const int cell = k / 2, col = cell % n, row = cell / n;
    auto at = [n](int c, int r, int half) { return c < 0 || r < 0 || c >= n || r >= n ? -1 : 2 * (r * n + c) + half; };
    if (k % 2 == 0) return {at(col, row - 1, 1), at(col + 1, row, 1), k + 1};
    return {k - 1, at(col, row + 1, 0), at(col - 1, row, 0)};
}

// Floods from the first kept triangle. Marking on push keeps a triangle from being stacked, and
// counted, twice; an empty set counts as connected.
bool isEdgeConnected(const LatticeSet& set)
{
    const int total = 2 * set.n * set.n;
    std::vector<bool> seen(static_cast<std::size_t>(total), false);
    std::vector<int> stack;
    for (int k = 0; k < total && stack.empty(); ++k)
        if (set.kept[static_cast<std::size_t>(k)]) stack.push_back(k), seen[static_cast<std::size_t>(k)] = true;
    std::uint64_t reached = 0;
    while (!stack.empty()) {
        const int k = stack.back();
        stack.pop_back();
        ++reached;
        for (const int nb : latticeNeighbours(set.n, k))
            if (nb >= 0 && set.kept[static_cast<std::size_t>(nb)] && !seen[static_cast<std::size_t>(nb)])
                seen[static_cast<std::size_t>(nb)] = true, stack.push_back(nb);
    }
    return reached == set.count;
}
