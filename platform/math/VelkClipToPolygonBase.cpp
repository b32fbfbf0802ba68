/*
 * Cuts triangles against one polygon by reducing both to convex parts. Construction splits the
 * wanted side, within a frame a little larger than the polygon's box, into triangles filed in a
 * grid; clipping afterwards only reads them. A triangle is first tested for lying wholly on one
 * side, which settles it without a cut. Otherwise it is cut by the region triangles near it and,
 * when the outside is wanted, by the strips beyond the frame too. Pieces leave through one exit
 * that drops residue, restores world coordinates and z, and passes them to the derived class;
 * false from there ends the work.
 */
#include "platform/math/VelkClipToPolygonBase.h"

#include <algorithm>
#include <cmath>

#include "platform/math/VelkGeUtils.h"
#include "platform/math/VelkPolygonRing.h"
#include "platform/math/VelkPolygonTriangulator.h"
#include "platform/math/VelkPreciseMath.h"

namespace {

// Twice the signed area of a, b, c: positive when c lies left of the line a-b, zero on it. For
// (0,0), (1,0), (0,1) it is 1.
double orient(const KoGePoint2d& a, const KoGePoint2d& b, const KoGePoint2d& c)
{
    return VelkPreciseMath::cross(b.x - a.x, b.y - a.y, c.x - a.x, c.y - a.y);
}

// Sums a fan from the first vertex. Fan triangles that fall outside a non-convex ring count
// negative and cancel, so the ring need not be convex; fewer than three vertices give 0.
double twiceArea(const std::vector<KoGePoint2d>& ring)
{
    double sum = 0.0;
    for (std::size_t k = 1; k + 1 < ring.size(); ++k) sum += orient(ring[0], ring[k], ring[k + 1]);
    return sum;
}

// Keeps the part of the convex polygon on the left of (or on) the directed line p-q.
void clipByHalfPlane(std::vector<KoGePoint2d>& poly, const KoGePoint2d& p, const KoGePoint2d& q)
{
    std::vector<KoGePoint2d> out;
    // Cutting a convex polygon by one line adds at most one corner.
    out.reserve(poly.size() + 1);
    for (std::size_t k = 0; k < poly.size(); ++k) {
        const KoGePoint2d& s = poly[k];
        const KoGePoint2d& e = poly[(k + 1) % poly.size()];
        const double ss = orient(p, q, s);
        const double se = orient(p, q, e);
        if (ss >= 0.0) out.push_back(s);
        // Only ends strictly on opposite sides give a crossing; an end on the line is already kept
        // as itself and would otherwise appear twice. With ss = 2 and se = -1 the point lies 2/3
        // of the way from s to e.
        if ((ss > 0.0 && se < 0.0) || (ss < 0.0 && se > 0.0)) out.push_back(s + (e - s) * (ss / (ss - se)));
    }
    poly.swap(out);
}

// Touching counts as crossing, and so do segments on one common line even when they lie apart.
// Erring this way only sends a triangle to the full cut, whereas a missed contact would hand out
// an uncut triangle.
bool segmentsCross(const KoGePoint2d& a, const KoGePoint2d& b, const KoGePoint2d& c, const KoGePoint2d& d)
{
    const double d1 = orient(a, b, c), d2 = orient(a, b, d), d3 = orient(c, d, a), d4 = orient(c, d, b);
    return ((d1 >= 0.0) != (d2 >= 0.0) || d1 == 0.0 || d2 == 0.0) &&
           ((d3 >= 0.0) != (d4 >= 0.0) || d3 == 0.0 || d4 == 0.0);
}

} // namespace

// The triangle's plane in the ring's local plan coordinates: z = z0 + gx (x - x0) + gy (y - y0).
struct VelkClipToPolygonBase::Plane {
    KoGePoint2d origin;
    double z0;
    double gx;
    double gy;
    // The ring's local origin, added back when a piece is handed out.
    KoGePoint2d world;
    // Pieces at or below this twice-area are rounding residue along the polygon's border.
    double minTwiceArea;
    double zAt(const KoGePoint2d& p) const { return z0 + gx * (p.x - origin.x) + gy * (p.y - origin.y); }
};

// An early return leaves m_valid false, and clipTriangle then hands out nothing.
VelkClipToPolygonBase::VelkClipToPolygonBase(const KoArray<KoGePoint3d>& polygon, PieceCallback callback, void* data,
                                             bool keepInside)
    : m_ring(std::make_unique<VelkPolygonRing>(polygon)), m_callback(callback), m_data(data), m_keepInside(keepInside)
{
    if (!m_ring->isValid() || !VelkGeUtils::isSimplePolygon(polygon)) return;
    buildRegion();
}

VelkClipToPolygonBase::~VelkClipToPolygonBase() = default;

void VelkClipToPolygonBase::buildRegion()
{
    std::vector<KoGePoint2d> ring;
    for (std::int32_t k = 0; k < m_ring->vertexCount(); ++k) ring.push_back(m_ring->local(k));
    // Counter-clockwise order makes the wanted area positive, which the relative comparison with
    // the covered area relies on.
    if (m_ring->signedArea() < 0.0) std::reverse(ring.begin(), ring.end());
    KoGePoint2d low = ring[0], high = ring[0];
    for (const auto& p : ring) {
        low.set(std::min(low.x, p.x), std::min(low.y, p.y));
        high.set(std::max(high.x, p.x), std::max(high.y, p.y));
    }
    // The margin keeps the polygon strictly inside the frame, so that the bridge below has a
    // length. A box of 200 by 50 gets a margin of 1 + 2 = 3.
    const double margin = 1.0 + 0.01 * std::max(high.x - low.x, high.y - low.y);
    m_frameMin.set(low.x - margin, low.y - margin);
    m_frameMax.set(high.x + margin, high.y + margin);

    double wantedTwiceArea = twiceArea(ring);
    if (!m_keepInside) {
        // The frame with the polygon as a hole, joined by a bridge from the hole's rightmost vertex
        // straight to the frame's right side: a weakly simple counter-clockwise ring.
        std::reverse(ring.begin(), ring.end());
        // Nothing of the ring lies further right than this vertex, so a horizontal bridge from it
        // to the frame meets no other edge. On equal x the upper vertex wins.
        const auto rightmost = std::max_element(ring.begin(), ring.end(), [](const auto& a, const auto& b) {
            return a.x < b.x || (a.x == b.x && a.y < b.y);
        });
        // The bridge's inner end becomes ring[0]. Both bridge ends are entered twice below, so the
        // bridge is walked in and back out and encloses no area.
        std::rotate(ring.begin(), rightmost, ring.end());
        const KoGePoint2d bridge(m_frameMax.x, ring[0].y);
        std::vector<KoGePoint2d> outer = {m_frameMin, {m_frameMax.x, m_frameMin.y}, bridge};
        outer.insert(outer.end(), ring.begin(), ring.end());
        outer.push_back(ring[0]);
        outer.push_back(bridge);
        outer.push_back(m_frameMax);
        outer.push_back({m_frameMin.x, m_frameMax.y});
        ring.swap(outer);
        // Frame minus polygon, both doubled: a 10 by 10 frame around an area of 12 leaves 200 - 24
        // = 176.
        wantedTwiceArea = 2.0 * (m_frameMax.x - m_frameMin.x) * (m_frameMax.y - m_frameMin.y) - wantedTwiceArea;
    }
    double coveredTwiceArea = 0.0;
    for (const auto& t : velkTriangulateRing(ring)) {
        const Triangle tri = {ring[static_cast<std::size_t>(t[0])], ring[static_cast<std::size_t>(t[1])],
                              ring[static_cast<std::size_t>(t[2])]};
        coveredTwiceArea += orient(tri[0], tri[1], tri[2]);
        m_region.push_back(tri);
    }
    // A triangulation that does not cover the region exactly (rounding on a nearly degenerate
    // polygon) would give wrong pieces: refuse the polygon instead.
    if (std::fabs(coveredTwiceArea - wantedTwiceArea) > 1e-9 * wantedTwiceArea) return;

    // Aims at about as many cells as triangles: 100 triangles give a 10 by 10 grid.
    m_gridSize = std::clamp(static_cast<std::int32_t>(std::sqrt(static_cast<double>(m_region.size()))), 1, 512);
    m_grid.assign(static_cast<std::size_t>(m_gridSize) * static_cast<std::size_t>(m_gridSize), {});
    const double cellW = (m_frameMax.x - m_frameMin.x) / m_gridSize;
    const double cellH = (m_frameMax.y - m_frameMin.y) / m_gridSize;
    // A coordinate on the frame's upper side would floor to m_gridSize; the clamp puts it in the
    // last cell. Clamping before the cast also keeps far values within the integer's range.
    const auto cell = [&](double v, double origin, double size) {
        return static_cast<std::int32_t>(std::clamp(std::floor((v - origin) / size), 0.0, m_gridSize - 1.0));
    };
    // Each triangle is filed in every cell its box touches, so a later lookup can meet it more
    // than once.
    for (std::int32_t t = 0; t < static_cast<std::int32_t>(m_region.size()); ++t) {
        const Triangle& tri = m_region[static_cast<std::size_t>(t)];
        const auto [minX, maxX] = std::minmax({tri[0].x, tri[1].x, tri[2].x});
        const auto [minY, maxY] = std::minmax({tri[0].y, tri[1].y, tri[2].y});
        for (std::int32_t i = cell(minX, m_frameMin.x, cellW); i <= cell(maxX, m_frameMin.x, cellW); ++i)
            for (std::int32_t j = cell(minY, m_frameMin.y, cellH); j <= cell(maxY, m_frameMin.y, cellH); ++j)
                m_grid[static_cast<std::size_t>(j * m_gridSize + i)].push_back(t);
    }
    // Set last, so that a refused polygon stays invalid even though part of the region has been
    // filled.
    m_valid = true;
}

bool VelkClipToPolygonBase::clipTriangle(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c) const
{
    if (!m_valid) return true;
    Triangle tri = {m_ring->toLocal(a.x, a.y), m_ring->toLocal(b.x, b.y), m_ring->toLocal(c.x, c.y)};
    std::array<double, 3> z = {a.z, b.z, c.z};
    const double turn = orient(tri[0], tri[1], tri[2]);
    // The negated comparison also catches NaN. True here means "carry on", not that a piece was
    // delivered.
    if (!(std::fabs(turn) > 0.0) || !std::isfinite(turn)) return true;
    if (turn < 0.0) {
        // The half-plane cuts keep the left side and need counter-clockwise corners. The heights
        // must swap along, or they would belong to the wrong corners.
        std::swap(tri[1], tri[2]);
        std::swap(z[1], z[2]);
    }
    // The plane from the corners: solve the gradient by Cramer's rule.
    const KoGeVector2d u = tri[1] - tri[0], v = tri[2] - tri[0];
    // Example: corners (0,0), (2,0), (0,2) with z 0, 2, 0 give det 4, gx = (2*2 - 0*0) / 4 = 1 and
    // gy = 0.
    const double det = std::fabs(turn);
    const Plane plane{tri[0],
                      z[0],
                      ((z[1] - z[0]) * v.y - (z[2] - z[0]) * u.y) / det,
                      ((z[2] - z[0]) * u.x - (z[1] - z[0]) * v.x) / det,
                      m_ring->origin(),
                      kResidueFraction * det};

    bool inside = false;
    // Saves the cut for triangles that no ring edge touches: they are passed on whole or skipped.
    if (isWhollyOnOneSide(tri, inside)) {
        if (inside != m_keepInside) return true;
        return emit({tri[0], tri[1], tri[2]}, plane);
    }
    if (!m_keepInside) {
        // What lies beyond the frame is outside: the four strips around it, each convex.
        const KoGePoint2d lo = m_frameMin, hi = m_frameMax;
        std::vector<std::vector<KoGePoint2d>> beyond;
        const auto keepLeftOf = [](std::vector<KoGePoint2d> poly, const KoGePoint2d& p, const KoGePoint2d& q) {
            clipByHalfPlane(poly, p, q);
            return poly;
        };
        const std::vector<KoGePoint2d> whole = {tri[0], tri[1], tri[2]};
        // Each strip is the part left of a directed line: upward lines keep smaller x, downward larger.
        beyond.push_back(keepLeftOf(whole, {lo.x, 0.0}, {lo.x, 1.0})); // x <= lo.x
        beyond.push_back(keepLeftOf(whole, {hi.x, 1.0}, {hi.x, 0.0})); // x >= hi.x
        // The upper and lower strips are cut from this middle band only; taken from the whole
        // triangle they would overlap the left and right strips at the frame's corners and count
        // that area twice.
        const auto middle = keepLeftOf(keepLeftOf(whole, {lo.x, 1.0}, {lo.x, 0.0}), {hi.x, 0.0}, {hi.x, 1.0});
        beyond.push_back(keepLeftOf(middle, {1.0, lo.y}, {0.0, lo.y})); // y <= lo.y
        beyond.push_back(keepLeftOf(middle, {0.0, hi.y}, {1.0, hi.y})); // y >= hi.y
        for (const auto& piece : beyond)
            if (!emit(piece, plane)) return false;
    }
    // When the inside is wanted this is all there is, since nothing beyond the frame belongs to
    // the polygon.
    return clipAgainstRegion(tri, plane);
}

// False means "mixed or undecided" and leaves inside unset; the caller then makes the full cut,
// which is right in either case.
bool VelkClipToPolygonBase::isWhollyOnOneSide(const Triangle& tri, bool& inside) const
{
    std::vector<std::int32_t> edges;
    for (int k = 0; k < 3; ++k)
        m_ring->collectEdgesNear(tri[static_cast<std::size_t>(k)], tri[static_cast<std::size_t>((k + 1) % 3)], edges);
    const auto contains = [&](const KoGePoint2d& p) {
        return orient(tri[0], tri[1], p) >= 0.0 && orient(tri[1], tri[2], p) >= 0.0 && orient(tri[2], tri[0], p) >= 0.0;
    };
    // When no edge meets the triangle's sides, the ring lies wholly in it or wholly apart from it.
    if (contains(m_ring->local(0))) return false;
    for (const std::int32_t e : edges) {
        const KoGePoint2d& p = m_ring->local(e);
        const KoGePoint2d& q = m_ring->localNext(e);
        if (contains(p)) return false;
        for (int k = 0; k < 3; ++k)
            if (segmentsCross(tri[static_cast<std::size_t>(k)], tri[static_cast<std::size_t>((k + 1) % 3)], p, q))
                return false;
    }
    // With no edge touching the triangle all of it lies on one side, so a single inner point
    // decides.
    const KoGePoint2d centroid((tri[0].x + tri[1].x + tri[2].x) / 3.0, (tri[0].y + tri[1].y + tri[2].y) / 3.0);
    const auto side = m_ring->classifyLocal(centroid);
    if (side == VelkPolygonRing::Side::kBorder) return false;
    inside = side == VelkPolygonRing::Side::kInside;
    return true;
}

bool VelkClipToPolygonBase::clipAgainstRegion(const Triangle& tri, const Plane& plane) const
{
    const auto [minX, maxX] = std::minmax({tri[0].x, tri[1].x, tri[2].x});
    const auto [minY, maxY] = std::minmax({tri[0].y, tri[1].y, tri[2].y});
    // Beyond the frame there are no region triangles. Without this test the clamped cell numbers
    // would still search the border cells.
    if (maxX < m_frameMin.x || minX > m_frameMax.x || maxY < m_frameMin.y || minY > m_frameMax.y) return true;
    const double cellW = (m_frameMax.x - m_frameMin.x) / m_gridSize;
    const double cellH = (m_frameMax.y - m_frameMin.y) / m_gridSize;
    const auto cell = [&](double v, double origin, double size) {
        return static_cast<std::int32_t>(std::clamp(std::floor((v - origin) / size), 0.0, m_gridSize - 1.0));
    };
    std::vector<std::int32_t> candidates;
    for (std::int32_t i = cell(minX, m_frameMin.x, cellW); i <= cell(maxX, m_frameMin.x, cellW); ++i)
        for (std::int32_t j = cell(minY, m_frameMin.y, cellH); j <= cell(maxY, m_frameMin.y, cellH); ++j) {
            const auto& list = m_grid[static_cast<std::size_t>(j * m_gridSize + i)];
            candidates.insert(candidates.end(), list.begin(), list.end());
        }
    // A region triangle found through several cells must be cut once only, or its piece would be
    // delivered repeatedly.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    for (const std::int32_t t : candidates) {
        const Triangle& region = m_region[static_cast<std::size_t>(t)];
        // Boxes apart: the triangles share no point, and the piece would be empty.
        if (std::max({region[0].x, region[1].x, region[2].x}) < minX ||
            std::min({region[0].x, region[1].x, region[2].x}) > maxX ||
            std::max({region[0].y, region[1].y, region[2].y}) < minY ||
            std::min({region[0].y, region[1].y, region[2].y}) > maxY)
            continue;
        // The part common to two triangles is convex: start with the whole triangle and cut it by
        // each edge of the region triangle, stopping once fewer than three corners remain.
        std::vector<KoGePoint2d> piece = {tri[0], tri[1], tri[2]};
        for (int k = 0; k < 3 && piece.size() >= 3; ++k)
            clipByHalfPlane(piece, region[static_cast<std::size_t>(k)], region[static_cast<std::size_t>((k + 1) % 3)]);
        if (!emit(piece, plane)) return false;
    }
    return true;
}

bool VelkClipToPolygonBase::emit(const std::vector<KoGePoint2d>& piece, const Plane& plane) const
{
    // Drop repeated corners and pieces without area.
    std::vector<KoGePoint2d> corners;
    for (const auto& p : piece)
        if (corners.empty() || !(corners.back() == p)) corners.push_back(p);
    while (corners.size() > 1 && corners.front() == corners.back()) corners.pop_back();
    // The limit scales with the triangle: twice-area 2 gives 2e-12. A dropped piece returns true,
    // so that clipping goes on.
    if (corners.size() < 3 || !(twiceArea(corners) > plane.minTwiceArea)) return true;
    KoArray<KoGePoint3d> out(static_cast<std::int32_t>(corners.size()));
    // zAt expects local coordinates, so z is taken from p before the world offset is added.
    for (const auto& p : corners) out.append({p.x + plane.world.x, p.y + plane.world.y, plane.zAt(p)});
    return deliverConvexPiece(out);
}
