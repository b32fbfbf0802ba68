#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "platform/math/VelkGeUtils.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkTinCoordinateLimit.h"

namespace {

using Position = VelkSurfaceTinImp::Position;
using Edge = VelkSurfaceTinImp::Edge;

// One place where the plan segment meets the network: its start, its end, and every vertex or
// edge it passes, with the surface point there. `incoming` is the triangle that the segment
// crosses on its way from the previous sample to this one.
struct SegmentSample {
    double t;
    KoGePoint3d point;
    std::uint32_t tri;
    Position vertex;
    Edge edge;
    std::uint32_t incoming = kNoIndex;
};

double orientation(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& p)
{
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

// Parameter of p's projection on a -> b.
double alongSegment(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& p)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    return ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
}

SegmentSample sampleAtEnd(VelkSurfaceTinImp& tin, const KoGePoint3d& at, double t)
{
    SegmentSample s{t, at, kNoIndex, VelkSurfaceTin::kNoTrianglePoint, VelkSurfaceTin::kNoTriangleEdge};
    if (tin.findTriangleAtXY(at.x, at.y, &s.tri, &s.vertex, &s.edge) != VelkSurfaceStatus::kOk) {
        s.tri = kNoIndex;
        return s;
    }
    s.point.z = tin.findElevationAtXYInTriangle(at.x, at.y, s.tri);
    return s;
}

// The samples of a -> b in order along it. Every network edge is tested once against the segment,
// which costs a pass over the triangles per ray; vertices on the segment are reported once each.
std::vector<SegmentSample> collectSegmentSamples(VelkSurfaceTinImp& tin, const KoGePoint3d& a, const KoGePoint3d& b)
{
    struct Collect {
        VelkSurfaceTinImp* tin;
        KoGePoint3d a, b;
        std::vector<SegmentSample> samples;
        std::unordered_set<std::uint32_t> vertices;
    } collect{&tin, a, b, {}, {}};
    collect.samples.push_back(sampleAtEnd(tin, a, 0.0));
    tin.records().enumTriangles(
        [](std::uint32_t tri, void* user) {
            auto& c = *static_cast<Collect*>(user);
            const VelkSurfaceTinTriangle t = *c.tin->triangleRecord(tri);
            for (std::uint32_t e = 0; e < 3; ++e) {
                const KoGePoint3d s = c.tin->getPoint3d(t.m_points[e]);
                const double os = orientation(c.a, c.b, s);
                if (os == 0.0) {
                    const double ts = alongSegment(c.a, c.b, s);
                    if (ts > 0.0 && ts < 1.0 && c.vertices.insert(t.m_points[e]).second)
                        c.samples.push_back({ts, s, tri, static_cast<Position>(e), VelkSurfaceTin::kNoTriangleEdge});
                }
                const std::uint32_t nb = t.m_neighbors[e];
                if (nb != kNoIndex && nb < tri) continue;
                const KoGePoint3d f = c.tin->getPoint3d(t.m_points[(e + 1) % 3]);
                const double of = orientation(c.a, c.b, f);
                if (!((os < 0.0 && of > 0.0) || (os > 0.0 && of < 0.0))) continue;
                const double oa = orientation(s, f, c.a), ob = orientation(s, f, c.b);
                if ((oa < 0.0 && ob < 0.0) || (oa > 0.0 && ob > 0.0) || oa == 0.0 || ob == 0.0) continue;
                const double onEdge = os / (os - of);
                const double along = oa / (oa - ob);
                const KoGePoint3d p(c.a.x + along * (c.b.x - c.a.x), c.a.y + along * (c.b.y - c.a.y),
                                    s.z + onEdge * (f.z - s.z));
                c.samples.push_back({along, p, tri, VelkSurfaceTin::kNoTrianglePoint, static_cast<Edge>(e)});
            }
            return true;
        },
        &collect, false);
    collect.samples.push_back(sampleAtEnd(tin, b, 1.0));
    std::vector<SegmentSample>& samples = collect.samples;
    std::stable_sort(samples.begin(), samples.end(),
                     [](const SegmentSample& l, const SegmentSample& r) { return l.t < r.t; });
    for (std::size_t k = 1; k < samples.size(); ++k) {
        const double mx = (samples[k - 1].point.x + samples[k].point.x) / 2.0;
        const double my = (samples[k - 1].point.y + samples[k].point.y) / 2.0;
        const std::uint32_t hint = samples[k].tri != kNoIndex ? samples[k].tri : kNoIndex;
        if (tin.findTriangleAtXY(mx, my, &samples[k].incoming, nullptr, nullptr, hint) != VelkSurfaceStatus::kOk)
            samples[k].incoming = kNoIndex;
    }
    return std::move(samples);
}

// The state of one ray search, fed the samples in order.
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
    bool checkRayAtLocation(SegmentSample s)
    {
        if (s.tri == kNoIndex) return true;
        if (!m_tin.findVisibleTriangleAtLocation(s.tri, s.vertex, s.edge, &s.tri, &s.vertex, &s.edge)) {
            m_restart = true;
            return flushTouchingPoints();
        }
        const KoGePoint3d& p = s.point;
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
        // The crossing lies in the triangle between the two samples when that one is visible.
        const bool useIncoming = s.incoming != kNoIndex && !m_tin.getDeletedFlag(s.incoming);
        KoGePoint3d hit;
        if (!intersectRayWithTrianglePlane(useIncoming ? s.incoming : s.tri, hit)) {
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
    for (const SegmentSample& s : collectSegmentSamples(*this, origin, end))
        if (!search.checkRayAtLocation(s)) break;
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
