#include <cmath>
#include <utility>
#include <vector>

#include "VelkSurfaceTolerances.h"
#include "foundation/VelkSurfaceImp.h"
#include "platform/geometry/KoGeTol.h"
#include "platform/math/VelkGeUtils.h"

namespace {

// Whether a triangle spanning [lowZ, highZ] has a part in the band [lo, hi]. A flat triangle belongs
// to the band holding its elevation, and to the last band also at its upper end.
bool triangleReachesBand(double lowZ, double highZ, double lo, double hi, bool flat, bool lastBand, double t)
{
    if (flat) return (lowZ - lo >= -t && hi - lowZ > t) || (lastBand && std::fabs(lowZ - hi) <= t);
    return hi - lowZ > t && highZ - lo >= -t;
}

// The triangle low, mid, high cut by the band, as one open ring of its edges' clipped parts.
KoArray<KoGePoint3d> clipTriangleToBand(const KoGePoint3d& low, const KoGePoint3d& mid, const KoGePoint3d& high,
                                        double lo, double hi, double t)
{
    KoArray<KoGePoint3d> polygon;
    const KoGePoint3d* edges[3][2] = {{&low, &mid}, {&mid, &high}, {&high, &low}};
    for (const auto& edge : edges) {
        KoGePoint3d a = *edge[0], b = *edge[1];
        VelkSurfaceImp::clipEdgeToBand(a, b, lo, hi, polygon, t);
    }
    return polygon;
}

bool differsBeyondTolerance(const KoGePoint3d& p, const KoGePoint3d& q, double tol)
{
    return std::fabs(p.x - q.x) > tol || std::fabs(p.y - q.y) > tol || std::fabs(p.z - q.z) > tol;
}

// The closed polygon whole, or from five points on (a quadrilateral or more) with split as a fan of
// closed triangles around its first point. False as soon as the callback returns false.
bool handBandPolygon(const KoArray<KoGePoint3d>& polygon, int band, const VelkSurfaceImpEnumContourBandsData& request)
{
    const int n = polygon.length();
    if (!request.split || n < 5) return request.callback(polygon, request.data, band);
    KoArray<KoGePoint3d> fan(4);
    for (int i = 1; i <= n - 3; ++i) {
        fan.setLength(0);
        fan.append(polygon[0]);
        fan.append(polygon[i]);
        fan.append(polygon[i + 1]);
        fan.append(polygon[0]);
        if (!request.callback(fan, request.data, band)) return false;
    }
    return true;
}

// The point of edge a-b at elevation z.
KoGePoint3d pointAtElevation(const KoGePoint3d& a, const KoGePoint3d& b, double z)
{
    const double t = (z - a.z) / (b.z - a.z);
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
}

double zeroWithin(double difference, double tol)
{
    return std::fabs(difference) <= tol ? 0.0 : difference;
}

void appendUnlessLast(KoArray<KoGePoint3d>& polygon, const KoGePoint3d& p)
{
    const double tol = VelkSurfaceTolerances::m_contourBandingPointsAreEqual;
    if (polygon.isEmpty() || differsBeyondTolerance(polygon.last(), p, tol)) polygon.append(p);
}

} // namespace

bool VelkSurfaceImp::enumContourBandsInTriangle(const KoGePoint3d& low, const KoGePoint3d& mid,
                                                const KoGePoint3d& high, VelkSurfaceImpEnumContourBandsData* request)
{
    if (!request || !request->bands || !request->callback) return true;
    const double t = VelkSurfaceTolerances::m_contourBandingScaleIsZero;
    const bool flat = std::fabs(high.z - low.z) <= t;
    const std::vector<std::pair<double, double>>& bands = *request->bands;
    for (std::size_t k = 0; k < bands.size(); ++k) {
        const auto [lo, hi] = bands[k];
        if (!triangleReachesBand(low.z, high.z, lo, hi, flat, k + 1 == bands.size(), t)) continue;
        KoArray<KoGePoint3d> polygon = clipTriangleToBand(low, mid, high, lo, hi, t);
        if (polygon.length() < 3) continue;
        if (differsBeyondTolerance(polygon.last(), polygon.first(), KoGeContext::gTol.equalPoint()))
            polygon.append(polygon.first());
        VelkGeUtils::setPolygonDirection(polygon, false);
        // A host that says stop (view closed, buffer full) is not called again.
        if (!handBandPolygon(polygon, static_cast<int>(k), *request)) return false;
    }
    return true;
}

bool VelkSurfaceImp::clipEdgeToBand(KoGePoint3d& a, KoGePoint3d& b, double low, double high,
                                    KoArray<KoGePoint3d>& polygon, double tolerance)
{
    // Equal limits cut nothing: the band is one elevation.
    if (low != high) {
        const double da = zeroWithin(low - a.z, tolerance), db = zeroWithin(low - b.z, tolerance);
        if (!(da == 0.0 && db == 0.0)) {
            if (da >= 0.0 && db >= 0.0) return false;
            if (da > 0.0 && db < 0.0) a = pointAtElevation(a, b, low);
            else if (db > 0.0 && da < 0.0) b = pointAtElevation(a, b, low);
        }
        const double ea = zeroWithin(high - a.z, tolerance), eb = zeroWithin(high - b.z, tolerance);
        if (!(ea == 0.0 && eb == 0.0)) {
            if (ea == 0.0 && eb < 0.0) return false;
            if (ea < 0.0 && eb <= 0.0) return false;
            if (ea > 0.0 && eb < 0.0) b = pointAtElevation(a, b, high);
            else if (ea < 0.0 && eb > 0.0) a = pointAtElevation(a, b, high);
        }
    }
    if (polygon.isEmpty()) {
        polygon.append(a);
        polygon.append(b);
        return true;
    }
    appendUnlessLast(polygon, a);
    appendUnlessLast(polygon, b);
    return true;
}

