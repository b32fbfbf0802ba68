#pragma once

#include <memory>

#include "VelkSurfaceExport.h"
#include "foundation/KoArray.h"
#include "platform/geometry/KoGePoint3d.h"

class VelkPolygonRing;

// Repeated inclusion tests against one polygon (x and y, even-odd), prepared once: a query reads
// only the edges near the point's height. The polygon is copied.
class VELK_EXPORT VelkPointInPolygonCheck {
public:
    // tol: points within this distance of an edge are on the border.
    VelkPointInPolygonCheck(const KoArray<KoGePoint3d>& polygon, double tol);
    ~VelkPointInPolygonCheck();
    VelkPointInPolygonCheck(const VelkPointInPolygonCheck&) = delete;
    VelkPointInPolygonCheck& operator=(const VelkPointInPolygonCheck&) = delete;

    // False for a polygon without three distinct vertices or without area: it contains nothing.
    bool isValid() const;
    // Inside, or on the border when borderIsInside.
    bool inPolygon(double x, double y, bool borderIsInside) const;

private:
    std::unique_ptr<VelkPolygonRing> m_ring;
};
