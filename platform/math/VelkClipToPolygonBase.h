#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "VelkSurfaceExport.h"
#include "foundation/KoArray.h"
#include "platform/geometry/KoGePoint2d.h"
#include "platform/geometry/KoGePoint3d.h"

class VelkPolygonRing;

// Cuts triangles to the part inside a polygon (keepInside true) or outside it (false), in x and y;
// the pieces take their z from the triangle's plane. Points and stretches on the border belong to
// both sides, so a triangle touching the polygon only along its border gives no piece of zero
// area. Pieces run counter-clockwise and are open (the first point is not repeated); their areas
// add up to the area of the triangle's part on the wanted side. The polygon is copied and must be
// simple (it may be open or closed, run either way and repeat vertices).
class VELK_EXPORT VelkClipToPolygonBase {
public:
    // Receives one piece; it may change or take the points. False stops the clipping.
    using PieceCallback = bool (*)(KoArray<KoGePoint3d>& piece, void* data);

    virtual ~VelkClipToPolygonBase();
    VelkClipToPolygonBase(const VelkClipToPolygonBase&) = delete;
    VelkClipToPolygonBase& operator=(const VelkClipToPolygonBase&) = delete;

    // False for a polygon that is not simple, has fewer than three distinct vertices, a
    // non-finite coordinate or no area; an invalid clipper hands out nothing.
    bool isValid() const { return m_valid; }
    // Hands the pieces of triangle a, b, c (either orientation) to the callback; false when the
    // callback returned false. A triangle without plan area gives no piece. Re-entrant: the
    // callback may clip with this or any other clipper.
    bool clipTriangle(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c) const;

protected:
    VelkClipToPolygonBase(const KoArray<KoGePoint3d>& polygon, PieceCallback callback, void* data, bool keepInside);

    // A piece smaller than this share of its triangle is what rounding leaves where a polygon
    // vertex touches a cut; dropping it changes the total area by far less than the data's precision.
    static constexpr double kResidueFraction = 1e-12;

    // Delivers one convex, counter-clockwise piece of at least three points.
    virtual bool deliverConvexPiece(KoArray<KoGePoint3d>& piece) const = 0;
    bool callBack(KoArray<KoGePoint3d>& piece) const { return m_callback == nullptr || m_callback(piece, m_data); }

private:
    using Triangle = std::array<KoGePoint2d, 3>;
    struct Plane;

    void buildRegion();
    bool isWhollyOnOneSide(const Triangle& tri, bool& inside) const;
    bool clipAgainstRegion(const Triangle& tri, const Plane& plane) const;
    bool emit(const std::vector<KoGePoint2d>& piece, const Plane& plane) const;

    std::unique_ptr<VelkPolygonRing> m_ring;
    PieceCallback m_callback;
    void* m_data;
    bool m_keepInside;
    bool m_valid = false;
    // The wanted side within the frame (the polygon's box, widened) as triangles in the ring's
    // local coordinates, filed in a grid of cells by their boxes.
    std::vector<Triangle> m_region;
    KoGePoint2d m_frameMin;
    KoGePoint2d m_frameMax;
    std::int32_t m_gridSize = 1;
    std::vector<std::vector<std::int32_t>> m_grid;
};
