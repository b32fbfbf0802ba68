/*
 * Reduces the pieces of a triangle's clipped edges to at most one user call: clipTriangleEdges
 * resets the shared state, the clip calls back per piece, and reportOnce forwards the first.
 */
#include "tin/VelkTinTrianglesByPolygon.h"

#include "platform/math/VelkClip.h"

namespace {

bool reportOnce(VelkTinTrianglesByPolygonContext& walk, VelkTinTrianglesByPolygonContext::TriangleCallback callback,
                void* user)
{
    if (walk.reported) return true;
    // Set before the call, so the edge loop ends after this triangle's report even when the user
    // returns true.
    walk.reported = 1;
    return callback(walk.currentTriangle, user);
}

} // namespace

bool VelkTinTrianglesByPolygonContext::insidePieceCallback(const KoGePoint3d&, const KoGePoint3d&, void* context)
{
    auto& walk = *static_cast<VelkTinTrianglesByPolygonContext*>(context);
    return reportOnce(walk, walk.inside, walk.insideUser);
}

bool VelkTinTrianglesByPolygonContext::outsidePieceCallback(const KoGePoint3d&, const KoGePoint3d&, void* context)
{
    auto& walk = *static_cast<VelkTinTrianglesByPolygonContext*>(context);
    return reportOnce(walk, walk.outside, walk.outsideUser);
}

bool VelkTinTrianglesByPolygonContext::clipTriangleEdges(std::uint32_t triangle, const KoGePoint3d corners[3])
{
    currentTriangle = triangle;
    // Left at 1 from the previous triangle, this would keep the loop below from clipping any edge.
    reported = 0;
    // A side without a user callback gets no piece callback: its pieces are passed over.
    const VelkClip::PieceCallback onInside = inside ? &insidePieceCallback : nullptr;
    // Passed-over pieces leave reported at 0, so later edges can still report the other side.
    const VelkClip::PieceCallback onOutside = outside ? &outsidePieceCallback : nullptr;
    bool result = true;
    for (int k = 0; k < 3 && result && !reported; ++k)
        result = clip->go(corners[k], corners[(k + 1) % 3], onInside, this, onOutside, this);
    return result;
}
