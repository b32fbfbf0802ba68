#pragma once

#include <cstdint>

#include "VelkSurfaceStatus.h"
#include "platform/geometry/KoGePoint3d.h"

class VelkClip;
class VelkSurfaceTinImp;

// One walk of triangles against a polygon's clip. Each triangle's edges are clipped in turn, and
// the clip's piece callbacks below report the current triangle to the user's callback of the side
// of its first piece, once: later pieces of the same triangle pass. The TIN and its level-of-detail
// clusters walk their triangles with this one context and these callbacks.
struct VelkTinTrianglesByPolygonContext {
    using TriangleCallback = bool (*)(std::uint32_t triangle, void* user);

    TriangleCallback inside = nullptr;
    void* insideUser = nullptr;
    TriangleCallback outside = nullptr;
    void* outsideUser = nullptr;
    const VelkClip* clip = nullptr;
    std::uint32_t currentTriangle = kNoIndex;
    std::uint8_t reported = 0;
    std::uint8_t centroidMode = 0;
    VelkSurfaceTinImp* tin = nullptr;

    // The clip's inside and outside piece callbacks; context is this struct. The user's result,
    // or true when the triangle was reported already. The piece's points are not used.
    static bool insidePieceCallback(const KoGePoint3d& start, const KoGePoint3d& end, void* context);
    static bool outsidePieceCallback(const KoGePoint3d& start, const KoGePoint3d& end, void* context);
    // Clips the triangle's edges (corner 0 to 1, 1 to 2, 2 to 0) until one run returns false or the
    // triangle has been reported; the last run's result.
    bool clipTriangleEdges(std::uint32_t triangle, const KoGePoint3d corners[3]);
};
