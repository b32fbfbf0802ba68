#pragma once

// What the TIN's and the grid's contour tracers share: the elevation guard, the loop over the levels
// through one triangle, and the order that decides which of two triangles adds a level lying along
// their common edge.

#include "analysis/VelkSurfaceImpEnumContoursData.h"
#include "foundation/VelkSurfaceImp.h"
#include "platform/utility/VelkProgress.h"

// Triangles with a vertex beyond this elevation are taken for invalid data and left out.
constexpr double kContourElevationGuard = 100000.0;

// (p.x, p.y) not above (q.x, q.y) in lexicographic order.
inline bool lexicographicallyNotAbove(const KoGePoint3d& p, const KoGePoint3d& q)
{
    return p.x < q.x || (p.x == q.x && p.y <= q.y);
}

// Adds the segment of every level from level (its index) up to highLimit through the triangle
// (low, mid, high), its corners sorted by z. A level that runs along the low-mid edge (0) or the
// mid-high edge (1) goes to alongEdge(edge, p, q, a, b, index) instead, (p, q) being that edge: the
// two triangles on the edge must not both add it.
template <class AlongEdge>
void traceContourLevels(VelkSurfaceImpEnumContoursData& data, const KoGePoint3d& low, const KoGePoint3d& mid,
                        const KoGePoint3d& high, double horizontal, double highLimit, double level, unsigned index,
                        AlongEdge&& alongEdge)
{
    // A triangle spanning more levels than this polls for cancellation while it is traced.
    constexpr double kManyLevels = 1000.0;
    const bool manyLevels = (highLimit - level) / data.interval > kManyLevels;
    bool cancelled = false;
    while (level <= highLimit && !cancelled) {
        double t1 = 0.0, t2 = 0.0;
        KoGePoint3d a, b;
        VelkSurfaceImp::contourSegmentInTriangle(low, mid, high, level, horizontal, &t1, &t2, &a, &b);
        // Equal ends: the level only touches a vertex.
        if (!a.isEqualTo(b)) {
            if (t1 == 0.0 && t2 == 0.0 && mid.z <= level)
                alongEdge(0, low, mid, a, b, index);
            else if (t1 == 1.0 && t2 == 0.0)
                alongEdge(1, mid, high, a, b, index);
            else
                addContourSegment(data, index, a, b);
        }
        ++index;
        level = getContourLevelElevation(data.levels, static_cast<int>(index));
        // Cancellation only shortens this triangle's level loop; the collection goes on.
        if (manyLevels && VelkProgress::pollCanceled(VelkProgress::kTaskReportIntervalNs)) cancelled = true;
    }
}
