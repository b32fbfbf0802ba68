#pragma once

#include "platform/math/VelkClipToPolygonBase.h"

// Hands each piece of a clipped triangle as one convex polygon.
class VELK_EXPORT VelkClipTriangleToPolygons : public VelkClipToPolygonBase {
public:
    VelkClipTriangleToPolygons(const KoArray<KoGePoint3d>& polygon, PieceCallback callback, void* data, bool keepInside)
        : VelkClipToPolygonBase(polygon, callback, data, keepInside)
    {
    }

protected:
    bool deliverConvexPiece(KoArray<KoGePoint3d>& piece) const override { return callBack(piece); }
};
