#pragma once

#include <memory>

#include "VelkSurfaceExport.h"
#include "foundation/KoArray.h"
#include "platform/geometry/KoGePoint3d.h"

// A polygon's vertices as a point set (x and y), for its convex hull.
class VELK_EXPORT VelkClipPolygon {
public:
    // keepCollinear keeps vertices that lie on a hull edge between its corners.
    VelkClipPolygon(const KoArray<KoGePoint3d>& polygon, bool keepCollinear);

    // A new array owned by the caller: the hull's vertices counter-clockwise, starting at the
    // lowest-x (then lowest-y) vertex, with the first repeated at the end; each keeps its z.
    // Empty when the vertices have no area (fewer than three, or all on one line) or one is not finite.
    std::unique_ptr<KoArray<KoGePoint3d>> compileConvexHull() const;

private:
    KoArray<KoGePoint3d> m_points;
    bool m_keepCollinear;
};
