#pragma once

#include "platform/math/VelkClipToPolygonBase.h"

// Hands each piece of a clipped triangle as counter-clockwise triangles of three points.
class VELK_EXPORT VelkClipTriangleToTriangles : public VelkClipToPolygonBase {
public:
    VelkClipTriangleToTriangles(const KoArray<KoGePoint3d>& polygon, PieceCallback callback, void* data,
                                bool keepInside)
        : VelkClipToPolygonBase(polygon, callback, data, keepInside)
    {
    }

protected:
    bool deliverConvexPiece(KoArray<KoGePoint3d>& piece) const override;
};
