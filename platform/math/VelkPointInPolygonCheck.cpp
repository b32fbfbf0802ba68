/*
 * Answers inclusion queries through a ring prepared once in the constructor, reducing its
 * three-way result to yes or no.
 */
#include "platform/math/VelkPointInPolygonCheck.h"

#include <algorithm>

#include "platform/math/VelkPolygonRing.h"

// Raised to zero because the ring takes a negative tolerance as a request for its default.
VelkPointInPolygonCheck::VelkPointInPolygonCheck(const KoArray<KoGePoint3d>& polygon, double tol)
    : m_ring(std::make_unique<VelkPolygonRing>(polygon, std::max(tol, 0.0)))
{
}

// Defined where VelkPolygonRing is complete, as unique_ptr needs to delete it.
VelkPointInPolygonCheck::~VelkPointInPolygonCheck() = default;

bool VelkPointInPolygonCheck::isValid() const
{
    return m_ring->isValid();
}

bool VelkPointInPolygonCheck::inPolygon(double x, double y, bool borderIsInside) const
{
    if (!m_ring->isValid()) return false;
    const auto side = m_ring->classify(x, y);
    return side == VelkPolygonRing::Side::kBorder ? borderIsInside : side == VelkPolygonRing::Side::kInside;
}
