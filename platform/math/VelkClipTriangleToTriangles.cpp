#include "platform/math/VelkClipTriangleToTriangles.h"

#include "platform/math/VelkPreciseMath.h"

namespace {

double twiceArea(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c)
{
    return VelkPreciseMath::cross(b.x - a.x, b.y - a.y, c.x - a.x, c.y - a.y);
}

} // namespace

bool VelkClipTriangleToTriangles::deliverConvexPiece(KoArray<KoGePoint3d>& piece) const
{
    // A fan from the first corner covers a convex piece; a corner that rounding left next to
    // another gives a fan triangle without area, which is skipped.
    double pieceTwiceArea = 0.0;
    for (std::int32_t k = 1; k + 1 < piece.length(); ++k) pieceTwiceArea += twiceArea(piece[0], piece[k], piece[k + 1]);
    for (std::int32_t k = 1; k + 1 < piece.length(); ++k) {
        if (!(twiceArea(piece[0], piece[k], piece[k + 1]) > kResidueFraction * pieceTwiceArea)) continue;
        KoArray<KoGePoint3d> triangle(3);
        triangle.append(piece[0]);
        triangle.append(piece[k]);
        triangle.append(piece[k + 1]);
        if (!callBack(triangle)) return false;
    }
    return true;
}
