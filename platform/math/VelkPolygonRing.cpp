#include "platform/math/VelkPolygonRing.h"

#include <algorithm>
#include <cmath>

#include "platform/math/VelkPreciseMath.h"

double velkDistanceToSegment(const KoGePoint2d& p, const KoGePoint2d& a, const KoGePoint2d& b)
{
    const KoGeVector2d ab = b - a;
    const double lenSq = ab.lengthSqrd();
    const double t = lenSq > 0.0 ? std::clamp((p - a).dotProduct(ab) / lenSq, 0.0, 1.0) : 0.0;
    return p.distanceTo(a + ab * t);
}

VelkPolygonRing::VelkPolygonRing(const KoArray<KoGePoint3d>& polygon, double tol)
{
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    for (std::int32_t k = 0; k < polygon.length(); ++k) {
        const KoGePoint3d& p = polygon[k];
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
        minX = k == 0 ? p.x : std::min(minX, p.x);
        minY = k == 0 ? p.y : std::min(minY, p.y);
        maxX = k == 0 ? p.x : std::max(maxX, p.x);
        maxY = k == 0 ? p.y : std::max(maxY, p.y);
    }
    m_origin.set(0.5 * (minX + maxX), 0.5 * (minY + maxY));
    const double size = std::max(maxX - minX, maxY - minY);
    m_tol = tol >= 0.0 ? tol : std::max(KoGeContext::gTol.equalPoint(), 1e-12 * size);
    for (std::int32_t k = 0; k < polygon.length(); ++k) {
        const KoGePoint2d p = toLocal(polygon[k].x, polygon[k].y);
        if (m_local.empty() || !(m_local.back() == p)) m_local.push_back(p);
    }
    while (m_local.size() > 1 && m_local.front() == m_local.back()) m_local.pop_back();
    if (m_local.size() < 3) return;

    double twice = 0.0;
    for (std::size_t k = 1; k + 1 < m_local.size(); ++k)
        twice += VelkPreciseMath::cross(m_local[k].x - m_local[0].x, m_local[k].y - m_local[0].y,
                                        m_local[k + 1].x - m_local[0].x, m_local[k + 1].y - m_local[0].y);
    m_signedArea = 0.5 * twice;
    m_valid = m_signedArea != 0.0;

    // About one band per edge, so that a typical band holds a handful of edges.
    const std::size_t bandCount = std::clamp<std::size_t>(m_local.size(), 1, 4096);
    m_bandLow = minY - m_origin.y - m_tol;
    m_bandHeight = std::max((maxY - minY + 2.0 * m_tol) / static_cast<double>(bandCount), 1e-300);
    m_bands.assign(bandCount, {});
    for (std::int32_t e = 0; e < vertexCount(); ++e) {
        const double lowY = std::min(local(e).y, localNext(e).y) - m_tol;
        const double highY = std::max(local(e).y, localNext(e).y) + m_tol;
        for (std::int32_t band = bandOf(lowY); band <= bandOf(highY); ++band)
            m_bands[static_cast<std::size_t>(band)].push_back(e);
    }
}

std::int32_t VelkPolygonRing::bandOf(double y) const
{
    const double slot = std::floor((y - m_bandLow) / m_bandHeight);
    const double last = static_cast<double>(m_bands.size() - 1);
    return static_cast<std::int32_t>(std::clamp(slot, 0.0, last));
}

void VelkPolygonRing::collectEdges(double yLow, double yHigh, std::vector<std::int32_t>& edges) const
{
    if (m_bands.empty()) return;
    const std::int32_t first = bandOf(yLow);
    const std::int32_t last = bandOf(yHigh);
    if (first == last) {
        const auto& band = m_bands[static_cast<std::size_t>(first)];
        edges.insert(edges.end(), band.begin(), band.end());
        return;
    }
    const std::size_t start = edges.size();
    for (std::int32_t band = first; band <= last; ++band) {
        const auto& list = m_bands[static_cast<std::size_t>(band)];
        edges.insert(edges.end(), list.begin(), list.end());
    }
    std::sort(edges.begin() + static_cast<std::ptrdiff_t>(start), edges.end());
    edges.erase(std::unique(edges.begin() + static_cast<std::ptrdiff_t>(start), edges.end()), edges.end());
}

VelkPolygonRing::Side VelkPolygonRing::classifyLocal(const KoGePoint2d& p) const
{
    if (m_bands.empty()) return Side::kOutside;
    bool inside = false;
    for (const std::int32_t e : m_bands[static_cast<std::size_t>(bandOf(p.y))]) {
        const KoGePoint2d& a = local(e);
        const KoGePoint2d& b = localNext(e);
        if (velkDistanceToSegment(p, a, b) <= m_tol) return Side::kBorder;
        if ((a.y <= p.y) != (b.y <= p.y)) {
            const double side = VelkPreciseMath::cross(b.x - a.x, b.y - a.y, p.x - a.x, p.y - a.y);
            if ((b.y > a.y) ? side > 0.0 : side < 0.0) inside = !inside;
        }
    }
    return inside ? Side::kInside : Side::kOutside;
}
