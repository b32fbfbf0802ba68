#pragma once

#include <memory>

#include "VelkSurfaceExport.h"
#include "foundation/KoArray.h"
#include "platform/geometry/KoGePoint3d.h"

class VelkPolygonRing;

// Splits segments at a polygon's border (in x and y) and hands the inside and the outside pieces
// to two callbacks. The polygon is copied; it may be open or closed, run either way and repeat
// vertices; inclusion is even-odd.
//
// Border rules. A point within the border tolerance of an edge (the equal-point tolerance, widened
// to 1e-12 of the polygon's size) is on the border and counts as inside exactly when borderIsInside.
// A piece running along the border counts the same way while coincident lines are allowed (the
// default); when they are not, it counts as inside when the polygon's interior lies on its left
// and as outside otherwise, so that the edges of a counter-clockwise triangle next to the border
// all go to the triangle's side.
class VELK_EXPORT VelkClip {
public:
    using PieceCallback = bool (*)(const KoGePoint3d& start, const KoGePoint3d& end, void* data);

    VelkClip(const KoArray<KoGePoint3d>& polygon, bool borderIsInside);
    ~VelkClip();
    VelkClip(const VelkClip&) = delete;
    VelkClip& operator=(const VelkClip&) = delete;

    // False for fewer than three distinct vertices, non-finite coordinates or no area; an invalid
    // clip hands every segment whole to the outside callback and contains no point.
    bool isValid() const;
    void setInside(PieceCallback callback, void* data);
    void setOutside(PieceCallback callback, void* data);
    bool getAllowCoincidentLines() const { return m_allowCoincidentLines; }
    void setAllowCoincidentLines(bool allow) { m_allowCoincidentLines = allow; }

    // Hands the pieces of start-end, in order from start to end and each running that way, to the
    // callback of their side; neighbouring pieces of one side are joined, the outer ends are start and
    // end themselves and z is interpolated. A segment of zero length is one piece on the side of its
    // point; a segment with a coordinate that is not finite (or too large to square) goes whole to
    // the outside. Returns false as soon as a callback returns false, else true. A side without callback
    // is skipped. Callbacks may use other clips, and this one, freely.
    bool go(const KoGePoint3d& start, const KoGePoint3d& end) const;
    // The same with callbacks given for this call only (a null one skips its side); the clip's own
    // callbacks stay as they are, so a shared clip can serve several users at once.
    bool go(const KoGePoint3d& start, const KoGePoint3d& end, PieceCallback inside, void* insideData,
            PieceCallback outside, void* outsideData) const;
    // Inclusion of p by the border rule above.
    bool pointInPolygon(const KoGePoint3d& p) const;

private:
    std::unique_ptr<VelkPolygonRing> m_ring;
    bool m_borderIsInside;
    bool m_allowCoincidentLines = true;
    PieceCallback m_inside = nullptr;
    void* m_insideData = nullptr;
    PieceCallback m_outside = nullptr;
    void* m_outsideData = nullptr;
};
