#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/geometry/KoGeLineSeg3d.h"
#include "platform/math/VelkGeUtils.h"
#include "tin/VelkSurfaceFindPointsAlongLineCallback.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkSurfaceTinTriangleLoc.h"
#include "tin/VelkTinCoordinateLimit.h"

namespace {

// The state of one ray search, fed the walk's records in order.
class RaySearch {
public:
    RaySearch(VelkSurfaceTinImp& tin, const KoGePoint3d& origin, const KoGeVector3d& direction,
              std::vector<KoGePoint3d>& hits, std::uint64_t maxCount)
        : m_tin(tin), m_origin(origin), m_direction(direction), m_hits(hits),
          m_maxCount(maxCount > 0 ? maxCount : std::numeric_limits<std::uint64_t>::max())
    {
    }

    VelkSurfaceStatus::Status status() const { return m_status; }

    // False stops the search.
    bool checkRayAtLocation(const VelkSurfaceTinTriangleLoc& record)
    {
        std::uint32_t tri = record.m_triangle;
        if (tri == kNoIndex) return true;
        VelkSurfaceTinImp::Position vertex = record.m_vertex;
        VelkSurfaceTinImp::Edge edge = record.m_edge;
        // The record's triangle is the one the walk just crossed, so a crossing found between the
        // previous record and this one lies in it; only a hidden one gives way to a visible one here.
        if (!m_tin.findVisibleTriangleAtLocation(tri, vertex, edge, &tri, &vertex, &edge)) {
            m_restart = true;
            return flushTouchingPoints();
        }
        const KoGePoint3d p(record.m_x, record.m_y, record.m_z);
        const double rz = std::fabs(m_direction.x) > std::fabs(m_direction.y)
                              ? m_origin.z + m_direction.z * (p.x - m_origin.x) / m_direction.x
                              : m_origin.z + m_direction.z * (p.y - m_origin.y) / m_direction.y;
        const double d = rz - p.z;
        if (d >= -kTouchTolerance && d <= kTouchTolerance) {
            m_status = VelkSurfaceStatus::kOk;
            m_restart = true;
            // A flat run keeps its first and its latest touching point.
            if (m_pending.size() < 2)
                m_pending.push_back(p);
            else
                m_pending[1] = p;
            return true;
        }
        if (m_restart) {
            m_restart = false;
            remember(p, rz);
            return flushTouchingPoints();
        }
        if (!flushTouchingPoints()) {
            remember(p, rz);
            return false;
        }
        if ((m_previousRayZ - m_previous.z) * d > 0.0) {
            remember(p, rz);
            return true;
        }
        KoGePoint3d hit;
        if (!intersectRayWithTrianglePlane(tri, hit)) {
            m_restart = true;
            return true;
        }
        remember(p, rz);
        m_hits.push_back(hit);
        m_status = VelkSurfaceStatus::kOk;
        return m_hits.size() < m_maxCount;
    }

    // Appends the pending touching points; false once the hits reach the maximum.
    bool flushTouchingPoints()
    {
        if (m_pending.empty()) return true;
        m_hits.insert(m_hits.end(), m_pending.begin(), m_pending.end());
        m_pending.clear();
        return m_hits.size() < m_maxCount;
    }

private:
    // A ray this close above or below the surface touches it.
    static constexpr double kTouchTolerance = 1e-5;

    void remember(const KoGePoint3d& p, double rz)
    {
        m_previous = p;
        m_previousRayZ = rz;
    }

    bool intersectRayWithTrianglePlane(std::uint32_t tri, KoGePoint3d& hit)
    {
        KoGePoint3d p[3];
        m_tin.getPoints(tri, p);
        const KoGeVector3d n = VelkGeUtils::getNormal(p[0], p[1], p[2]);
        const double denominator = n.dotProduct(m_direction);
        if (denominator == 0.0) return false;
        const double t = (n.dotProduct(p[0] - KoGePoint3d()) - n.dotProduct(m_origin - KoGePoint3d())) / denominator;
        if (!(t >= 0.0)) return false;
        hit = m_origin + m_direction * t;
        return std::isfinite(hit.x) && std::isfinite(hit.y) && std::isfinite(hit.z);
    }

    VelkSurfaceTinImp& m_tin;
    KoGePoint3d m_origin;
    KoGeVector3d m_direction;
    VelkSurfaceStatus::Status m_status = VelkSurfaceStatus::kNoOverlap;
    std::vector<KoGePoint3d>& m_hits;
    std::uint64_t m_maxCount;
    bool m_restart = true;
    KoGePoint3d m_previous;
    double m_previousRayZ = 0.0;
    std::vector<KoGePoint3d> m_pending;
};

// Asks the search about every record of the walk along the probe; the walk stops where the
// search does.
class VelkSurfaceFindPointsAlongLineCallbackForStopToSearch : public VelkSurfaceFindPointsAlongLineCallback {
public:
    explicit VelkSurfaceFindPointsAlongLineCallbackForStopToSearch(RaySearch& search) : m_search(search) {}
    bool stopToSearch(const VelkSurfaceTinTriangleLoc& record) override { return !m_search.checkRayAtLocation(record); }

private:
    RaySearch& m_search;
};

// The direction scaled by a power of two so that its largest component lies in [1, 2): the same
// ray, free of overflow in its length and products. False for a ray that has no such form: a zero
// or non-finite direction, or an origin that is not finite or lies beyond the coordinate limit in
// plan (no TIN reaches there; its height is free, as a vertical ray ignores it).
bool scaledRayDirection(const KoGePoint3d& origin, const KoGeVector3d& direction, KoGeVector3d& scaled)
{
    if (!isWithinTinCoordinateLimit(origin.x, origin.y) || !std::isfinite(origin.z)) return false;
    if (!std::isfinite(direction.x) || !std::isfinite(direction.y) || !std::isfinite(direction.z)) return false;
    const double largest = std::max({std::fabs(direction.x), std::fabs(direction.y), std::fabs(direction.z)});
    if (largest == 0.0) return false;
    const int exponent = std::ilogb(largest);
    scaled = KoGeVector3d(std::ldexp(direction.x, -exponent), std::ldexp(direction.y, -exponent),
                          std::ldexp(direction.z, -exponent));
    return true;
}

// Length of the plan probe: the farthest range corner from the origin, a little more.
double probeLength(VelkSurfaceTinImp& tin, const KoGePoint3d& origin)
{
    KoGePoint3d lo, hi;
    tin.getRange(&lo, &hi);
    double reach = 0.0;
    for (const double x : {lo.x, hi.x})
        for (const double y : {lo.y, hi.y}) reach = std::max(reach, std::hypot(x - origin.x, y - origin.y));
    return 1.0078125 * reach;
}

} // namespace

VelkSurfaceStatus::Status VelkSurfaceTinImp::findRayIntersections(const KoGePoint3d& origin,
                                                                  const KoGeVector3d& rawDirection,
                                                                  std::vector<KoGePoint3d>& hits,
                                                                  std::uint64_t maxCount)
{
    if (getNumberOfTriangles() < 3) return VelkSurfaceStatus::kNoTriangles;
    KoGeVector3d direction;
    if (!scaledRayDirection(origin, rawDirection, direction)) return VelkSurfaceStatus::kFailed;
    if (direction.x == 0.0 && direction.y == 0.0) {
        double z = 0.0;
        if (findElevationAtXY(origin.x, origin.y, &z, false) != VelkSurfaceStatus::kOk)
            return VelkSurfaceStatus::kNoOverlap;
        hits.emplace_back(origin.x, origin.y, z);
        return VelkSurfaceStatus::kOk;
    }
    const KoGePoint3d end = origin + direction.normal() * probeLength(*this, origin);
    RaySearch search(*this, origin, direction, hits, maxCount);
    VelkSurfaceFindPointsAlongLineCallbackForStopToSearch stop(search);
    if (!enumPointsAlongLine(KoGeLineSeg3d(origin, end), nullptr, nullptr, kNoIndex, kNoIndex, &stop))
        return VelkSurfaceStatus::kFailed;
    search.flushTouchingPoints();
    if (maxCount > 0 && hits.size() > maxCount) hits.resize(maxCount);
    return search.status();
}

VelkSurfaceStatus::Status VelkSurfaceTinImp::findIntersectionWithSurfaceBruteForce(const KoGePoint3d& origin,
                                                                                   const KoGeVector3d& direction,
                                                                                   KoGePoint3d& hit)
{
    hit = KoGePoint3d(0.0, 0.0, 0.0);
    KoGeVector3d scaled;
    if (!scaledRayDirection(origin, direction, scaled)) return VelkSurfaceStatus::kFailed;
    struct Search {
        VelkSurfaceTinImp* tin;
        const KoGePoint3d& origin;
        const KoGeVector3d& direction;
        KoGePoint3d& hit;
        VelkSurfaceStatus::Status status = VelkSurfaceStatus::kNoOverlap;
    } search{this, origin, scaled, hit};
    enumTriangles(
        [](std::uint32_t tri, void* user) {
            auto& s = *static_cast<Search*>(user);
            if (s.tin->getDeletedFlag(tri)) return true;
            KoGePoint3d p[3];
            s.tin->getPoints(tri, p);
            const bool hitFound =
                VelkGeUtils::intersectRayWithTriangle(p[0], p[1], p[2], s.origin, s.direction, &s.hit) &&
                std::isfinite(s.hit.x) && std::isfinite(s.hit.y) && std::isfinite(s.hit.z);
            s.status = hitFound ? VelkSurfaceStatus::kOk : VelkSurfaceStatus::kNoOverlap;
            return !hitFound;
        },
        &search, true);
    return search.status;
}

VelkSurfaceStatus::Status VelkSurfaceTinImp::findIntersectionWithSurface(const KoGePoint3d& origin,
                                                                         const KoGeVector3d& direction,
                                                                         KoGePoint3d& hit)
{
    std::vector<KoGePoint3d> hits;
    const auto st = findRayIntersections(origin, direction, hits, 1);
    if (st == VelkSurfaceStatus::kOk && !hits.empty()) hit = hits.front();
    return st;
}

VelkSurfaceStatus::Status VelkSurfaceTinImp::findIntersectionsWithSurface(const KoGePoint3d& origin,
                                                                          const KoGeVector3d& direction,
                                                                          std::vector<KoGePoint3d>& hits, int maxCount)
{
    return findRayIntersections(origin, direction, hits, maxCount > 0 ? static_cast<std::uint64_t>(maxCount) : 0);
}
