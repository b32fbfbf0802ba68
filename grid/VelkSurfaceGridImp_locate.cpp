// The triangle location of a position: the cell that holds it (a visible neighbour first when it
// lies on a grid line), then the cell point, edge or triangle of the cell's method that holds it.
#include <memory>

#include "VelkSurfaceTolerances.h"
#include "grid/VelkSurfaceGridImp.h"
#include "grid/VelkSurfaceGridTriangleLoc.h"

namespace {

using Loc = VelkSurfaceGridTriangleLoc;
using Record = VelkSurfaceGridPointRecord;

// Positions within this of a diagonal or of a line to the midpoint lie on it; the differences are
// not normalised, so the band is an area.
constexpr double kOnLineBound = 1e-6;

// -1 below the band, 0 within it, 1 above it.
int sideOf(double difference)
{
    return difference < -kOnLineBound ? -1 : difference > kOnLineBound ? 1 : 0;
}

struct InnerSpot {
    std::uint32_t triangle;
    Loc::Spot spot;
    std::uint32_t code;
};

// Where a position strictly inside a cell lies for its method, from its sides a of the diagonal
// P0-P2 and b of the line P3-P1.
InnerSpot innerSpot(int method, int a, int b)
{
    using Spot = Loc::Spot;
    constexpr std::uint32_t kNone = Loc::kNone;
    if (method == 0)
        return a < 0    ? InnerSpot{3, Spot::kInside, kNone}
               : a == 0 ? InnerSpot{3, Spot::kOnEdge, 4}
                        : InnerSpot{2, Spot::kInside, kNone};
    if (method == 1)
        return b < 0    ? InnerSpot{0, Spot::kInside, kNone}
               : b == 0 ? InnerSpot{1, Spot::kOnEdge, 5}
                        : InnerSpot{1, Spot::kInside, kNone};
    static constexpr InnerSpot kMethod2[3][3] = {
        {{7, Spot::kInside, kNone}, {5, Spot::kOnEdge, 7}, {5, Spot::kInside, kNone}},
        {{4, Spot::kOnEdge, 6}, {5, Spot::kAtVertex, Loc::kMidpoint}, {5, Spot::kOnEdge, 8}},
        {{4, Spot::kInside, kNone}, {4, Spot::kOnEdge, 9}, {6, Spot::kInside, kNone}},
    };
    return kMethod2[a + 1][b + 1];
}

} // namespace

std::unique_ptr<VelkSurfaceTriangleLoc> VelkSurfaceGridImp::getTriangleLocAtXY(double x, double y)
{
    Cell cell;
    Edge edge;
    Corner corner;
    locateXY(x, y, cell, edge, corner, VelkSurfaceTolerances::m_pointLiesOnTriangleEdge);
    if (!cell.isSet() || !cell.isVisible()) return nullptr;
    const std::uint32_t flags = cell.corner(0).data.getRecord()->flags;
    // A record without a method bit gives its cell no triangles.
    if (!(flags & Record::kMethodMask)) return nullptr;
    const int method = Loc::methodOfFlags(flags);
    if (corner != VelkSurfaceGrid::kNoCellPoint) {
        const auto k = static_cast<std::uint32_t>(corner);
        return std::make_unique<Loc>(x, y, cell.corner(static_cast<int>(k)).data.getZ(), this, cell,
                                     Loc::triangleOfSide(method, k), Loc::Spot::kAtVertex, k);
    }
    double z = 0.0;
    (void)elevationInCell(cell, x, y, z);
    if (edge != VelkSurfaceGrid::kNoCellEdge) {
        // Cell edges count from the left side, the location's sides from the bottom one.
        const auto side = static_cast<std::uint32_t>((edge + 3) % 4);
        return std::make_unique<Loc>(x, y, z, this, cell, Loc::triangleOfSide(method, side), Loc::Spot::kOnEdge, side);
    }
    const Cell::Corner &p0 = cell.corner(0), &p1 = cell.corner(1), &p2 = cell.corner(2), &p3 = cell.corner(3);
    const int a = sideOf((y - p0.y) * (p2.x - p0.x) - (p2.y - p0.y) * (x - p0.x));
    const int b = sideOf((y - p3.y) * (p1.x - p3.x) - (p1.y - p3.y) * (x - p3.x));
    const InnerSpot at = innerSpot(method, a, b);
    auto loc = std::make_unique<Loc>(x, y, z, this, cell, at.triangle, at.spot, at.code);
    if (at.spot == Loc::Spot::kAtVertex)
        loc = std::make_unique<Loc>(x, y, loc->cellPoint(Loc::kMidpoint).z, this, cell, at.triangle, at.spot, at.code);
    return loc;
}
