#include "platform/math/VelkClipTriangleToTriangles.h"

bool VelkClipTriangleToTriangles::deliverConvexPiece(KoArray<KoGePoint3d>& piece) const
{
    // A fan from the first corner covers a convex piece.
    for (std::int32_t k = 1; k + 1 < piece.length(); ++k) {
        KoArray<KoGePoint3d> triangle(3);
        triangle.append(piece[0]);
        triangle.append(piece[k]);
        triangle.append(piece[k + 1]);
        if (!callBack(triangle)) return false;
    }
    return true;
}
