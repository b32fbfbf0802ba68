/*
 * Builds the convex hull of a point set in x and y, returned as a closed counter-clockwise ring
 * that repeats its first point. The input is copied and sorted, so the stored points keep their
 * order. The result pointer is never null; input without a hull of positive area gives an empty
 * array.
 */
#include "platform/math/VelkClipPolygon.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/math/VelkPreciseMath.h"

VelkClipPolygon::VelkClipPolygon(const KoArray<KoGePoint3d>& polygon, bool keepCollinear)
    : m_points(polygon), m_keepCollinear(keepCollinear)
{
}

std::unique_ptr<KoArray<KoGePoint3d>> VelkClipPolygon::compileConvexHull() const
{
    auto hull = std::make_unique<KoArray<KoGePoint3d>>();
    std::vector<KoGePoint3d> points(m_points.begin(), m_points.end());
    // This must come before the sort, since NaN coordinates would break the ordering that
    // std::sort requires.
    if (std::any_of(points.begin(), points.end(),
                    [](const auto& p) { return !std::isfinite(p.x) || !std::isfinite(p.y); }))
        return hull;
    const auto lexLess = [](const KoGePoint3d& a, const KoGePoint3d& b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    };
    std::sort(points.begin(), points.end(), lexLess);
    // Points sharing x and y collapse to one whatever their z, and the sort does not determine
    // which z survives.
    points.erase(std::unique(points.begin(), points.end(),
                             [](const auto& a, const auto& b) { return a.x == b.x && a.y == b.y; }),
                 points.end());
    if (points.size() < 3) return hull;
    const auto turn = [](const KoGePoint3d& o, const KoGePoint3d& a, const KoGePoint3d& b) {
        return VelkPreciseMath::cross(a.x - o.x, a.y - o.y, b.x - o.x, b.y - o.y);
    };
    // Andrew's monotone chain: the lower chain left to right, then the upper chain back.
    const auto mustPop = [&](double t) { return m_keepCollinear ? t < 0.0 : t <= 0.0; };
    std::vector<KoGePoint3d> chain;
    for (int pass = 0; pass < 2; ++pass) {
        const std::size_t base = chain.size();
        for (std::size_t k = 0; k < points.size(); ++k) {
            const KoGePoint3d& p = pass == 0 ? points[k] : points[points.size() - 1 - k];
            // The base limit keeps the second pass from popping points of the finished lower
            // chain. For (0, 0), (1, 0), (2, 0) the turn is 0, so the middle point goes unless
            // collinear points are kept.
            while (chain.size() >= base + 2 && mustPop(turn(chain[chain.size() - 2], chain.back(), p)))
                chain.pop_back();
            chain.push_back(p);
        }
        chain.pop_back(); // the last point starts the other chain
    }
    double twiceArea = 0.0;
    for (std::size_t k = 1; k + 1 < chain.size(); ++k) twiceArea += turn(chain[0], chain[k], chain[k + 1]);
    // Collinear input, when kept, gives a chain that runs out and back with zero area. The negated
    // test also rejects a NaN area.
    if (!(twiceArea > 0.0)) return hull;
    for (const auto& p : chain) hull->append(p);
    hull->append(chain.front());
    return hull;
}
