/*
 * Classifies points against a polygon, in the usual case reading the edges of a single grid cell.
 * The constructor shifts the vertices, finds the area, files the edges in cells and then gives
 * cells a reference point of known side; the order matters, as each step uses what the earlier
 * ones stored. A query starts from the side of its cell's reference and flips it for each edge
 * crossed on the way to the point. Where a cell has no reference, a scan of the whole ring
 * decides. Queries only read this state.
 */
#include "platform/math/VelkPolygonRing.h"

#include <algorithm>
#include <cmath>

#include "platform/math/VelkPreciseMath.h"

namespace {

// Positive when c lies to the left of the line from a to b, zero when the three are in line.
double orient(const KoGePoint2d& a, const KoGePoint2d& b, const KoGePoint2d& c)
{
    return VelkPreciseMath::cross(b.x - a.x, b.y - a.y, c.x - a.x, c.y - a.y);
}

// Segment a-b meets the box [lo, hi] (Liang-Barsky).
bool segmentMeetsBox(const KoGePoint2d& a, const KoGePoint2d& b, const KoGePoint2d& lo, const KoGePoint2d& hi)
{
    // t0 to t1 is the stretch of the segment still within the limits clipped so far. From (0, 0)
    // to (4, 0) with x limits 1 and 2, it shrinks to 0.25 to 0.5.
    double t0 = 0.0, t1 = 1.0;
    const auto clip = [&](double delta, double fromLow, double toHigh) {
        // A segment parallel to these limits has no parameter to divide out: it lies wholly
        // between them or wholly outside.
        if (delta == 0.0) return fromLow >= 0.0 && toHigh >= 0.0;
        double ta = -fromLow / delta, tb = toHigh / delta;
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        return t0 <= t1;
    };
    return clip(b.x - a.x, a.x - lo.x, hi.x - a.x) && clip(b.y - a.y, a.y - lo.y, hi.y - a.y);
}

// Segment r-p crosses edge a-b. A vertex on the line r-p counts as lying on its right, the same
// for both edges that share it, so crossings along r-p have the right parity; r and p must not
// lie on the edge.
bool crosses(const KoGePoint2d& r, const KoGePoint2d& p, const KoGePoint2d& a, const KoGePoint2d& b)
{
    if ((orient(r, p, a) > 0.0) == (orient(r, p, b) > 0.0)) return false;
    return (orient(a, b, r) > 0.0) != (orient(a, b, p) > 0.0);
}

} // namespace

double velkDistanceToSegment(const KoGePoint2d& p, const KoGePoint2d& a, const KoGePoint2d& b)
{
    const KoGeVector2d ab = b - a;
    const double lenSq = ab.lengthSqrd();
    // Clamping makes an end the nearest point when p projects beyond it: for p (5, 1) and the
    // segment (0, 0) to (2, 0), t is 2.5, cut to 1. An edge of zero length is measured from a.
    const double t = lenSq > 0.0 ? std::clamp((p - a).dotProduct(ab) / lenSq, 0.0, 1.0) : 0.0;
    return p.distanceTo(a + ab * t);
}

VelkPolygonRing::VelkPolygonRing(const KoArray<KoGePoint3d>& polygon, double tol)
{
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    for (std::int32_t k = 0; k < polygon.length(); ++k) {
        const KoGePoint3d& p = polygon[k];
        // Leaves m_valid false and the ring without vertices.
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
    // A fan of signed triangles from vertex 0; the parts a concave outline does not cover cancel
    // out. A counter-clockwise square of side 2 gives 4 + 4 = 8, hence an area of 4.
    for (std::size_t k = 1; k + 1 < m_local.size(); ++k) twice += orient(m_local[0], m_local[k], m_local[k + 1]);
    m_signedArea = 0.5 * twice;
    m_valid = m_signedArea != 0.0;
    if (!m_valid) return;
    // Widened by the tolerance, since classifyLocal rejects points outside this box and a border
    // point may lie slightly beyond the outermost vertex.
    m_gridMin = toLocal(minX, minY) - KoGeVector2d(m_tol, m_tol);
    m_gridMax = toLocal(maxX, maxY) + KoGeVector2d(m_tol, m_tol);
    buildGrid();
    findReferences();
}

void VelkPolygonRing::buildGrid()
{
    // About four cells per edge keeps a few edges per cell for ordinary outlines.
    const double width = m_gridMax.x - m_gridMin.x;
    const double height = m_gridMax.y - m_gridMin.y;
    const double cells = std::clamp(4.0 * static_cast<double>(m_local.size()), 16.0, 1048576.0);
    // The second term keeps a long thin outline within 1024 cells along its length. A box of 100 x
    // 100 with 100 edges gets 400 cells of side 5; one of 1000 x 0.001 with four edges gets side
    // 0.98 instead of 0.25.
    m_cellSize = std::max(std::sqrt(width * height / cells), std::max(width, height) / 1024.0);
    m_columns = std::clamp(static_cast<std::int32_t>(std::ceil(width / m_cellSize)), 1, 1024);
    m_rows = std::clamp(static_cast<std::int32_t>(std::ceil(height / m_cellSize)), 1, 1024);
    m_cells.assign(static_cast<std::size_t>(m_columns) * static_cast<std::size_t>(m_rows), {});
    const KoGeVector2d slack(filingSlack(), filingSlack());
    for (std::int32_t e = 0; e < vertexCount(); ++e) {
        const KoGePoint2d& a = local(e);
        const KoGePoint2d& b = localNext(e);
        // The edge's bounding box only proposes cells; the box test below then drops those a
        // diagonal edge passes by.
        for (std::int32_t r = row(std::min(a.y, b.y) - m_tol); r <= row(std::max(a.y, b.y) + m_tol); ++r)
            for (std::int32_t c = column(std::min(a.x, b.x) - m_tol); c <= column(std::max(a.x, b.x) + m_tol); ++c) {
                const KoGePoint2d lo(m_gridMin.x + c * m_cellSize, m_gridMin.y + r * m_cellSize);
                if (segmentMeetsBox(a, b, lo - slack, lo + KoGeVector2d(m_cellSize, m_cellSize) + slack))
                    m_cells[static_cast<std::size_t>(r) * static_cast<std::size_t>(m_columns) +
                            static_cast<std::size_t>(c)]
                        .edges.push_back(e);
            }
    }
}

// Needs the filled grid. The first pass picks the points, the second finds their sides, which the
// crossing tests of classifyLocal start from.
void VelkPolygonRing::findReferences()
{
    // A reference point must sit clearly off every edge of its cell so that the crossing test
    // from it is sound; the centre is tried first, then eight points around it.
    const double margin = std::max(10.0 * m_tol, 1e-9 * m_cellSize);
    for (std::int32_t r = 0; r < m_rows; ++r)
        for (std::int32_t c = 0; c < m_columns; ++c) {
            Cell& cell = m_cells[static_cast<std::size_t>(r) * static_cast<std::size_t>(m_columns) +
                                 static_cast<std::size_t>(c)];
            const KoGePoint2d centre(m_gridMin.x + (c + 0.5) * m_cellSize, m_gridMin.y + (r + 0.5) * m_cellSize);
            for (int attempt = 0; attempt < 9 && !cell.hasReference; ++attempt) {
                // Offsets of 0.3 of a cell keep the probe well within the cell: attempt 5 moves it
                // 0.3 to the right and not at all in y.
                const KoGePoint2d candidate =
                    centre + KoGeVector2d((attempt % 3 - 1) * 0.3 * m_cellSize, (attempt / 3 - 1) * 0.3 * m_cellSize);
                const KoGePoint2d probe = attempt == 0 ? centre : candidate;
                // True at once for a cell without edges, so its centre is taken.
                const bool clear = std::none_of(cell.edges.begin(), cell.edges.end(), [&](std::int32_t e) {
                    return velkDistanceToSegment(probe, local(e), localNext(e)) <= margin;
                });
                if (!clear) continue;
                cell.reference = probe;
                cell.hasReference = true;
            }
        }
    // Their sides: the first by a scan of every edge, then each from the previous one along a
    // serpentine walk through the cells, whose consecutive cells are neighbours: the segment between
    // their references lies in the two cells, so only those cells' edges can cross it.
    const Cell* previous = nullptr;
    std::vector<std::int32_t> edges;
    for (std::int32_t r = 0; r < m_rows; ++r)
        for (std::int32_t k = 0; k < m_columns; ++k) {
            const std::int32_t c = r % 2 == 0 ? k : m_columns - 1 - k;
            Cell& cell = m_cells[static_cast<std::size_t>(r) * static_cast<std::size_t>(m_columns) +
                                 static_cast<std::size_t>(c)];
            if (!cell.hasReference) {
                // Breaks the chain, so the next cell with a reference is scanned afresh. Stepping
                // over this cell instead could miss edges filed only here.
                previous = nullptr;
                continue;
            }
            if (previous == nullptr) {
                cell.referenceInside = classifyByScan(cell.reference) == Side::kInside;
            } else {
                edges.assign(previous->edges.begin(), previous->edges.end());
                edges.insert(edges.end(), cell.edges.begin(), cell.edges.end());
                // An edge filed in both cells must count once, because two flips would cancel.
                // Sorting is needed since unique removes only adjacent repeats.
                std::sort(edges.begin(), edges.end());
                edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
                bool inside = previous->referenceInside;
                for (const std::int32_t e : edges)
                    if (crosses(previous->reference, cell.reference, local(e), localNext(e))) inside = !inside;
                cell.referenceInside = inside;
            }
            previous = &cell;
        }
}

std::int32_t VelkPolygonRing::column(double x) const
{
    // Clamped before the conversion, as a double beyond the integer range has no defined result. A
    // point on the far side of 20 columns gives 20 and is put in column 19. NaN passes through the
    // clamp, so callers must exclude it first.
    return static_cast<std::int32_t>(std::clamp(std::floor((x - m_gridMin.x) / m_cellSize), 0.0, m_columns - 1.0));
}

std::int32_t VelkPolygonRing::row(double y) const
{
    return static_cast<std::int32_t>(std::clamp(std::floor((y - m_gridMin.y) / m_cellSize), 0.0, m_rows - 1.0));
}

VelkPolygonRing::Side VelkPolygonRing::classifyByScan(const KoGePoint2d& p) const
{
    bool inside = false;
    for (std::int32_t e = 0; e < vertexCount(); ++e) {
        const KoGePoint2d& a = local(e);
        const KoGePoint2d& b = localNext(e);
        if (velkDistanceToSegment(p, a, b) <= m_tol) return Side::kBorder;
        // Half-open in y: a vertex level with p counts as below. For edges from y 0 to 2 and 2 to
        // 5 with p at 2, only the second counts, so a shared vertex is not counted twice; level
        // edges never count.
        if ((a.y <= p.y) != (b.y <= p.y)) {
            const double side = orient(a, b, p);
            // Counts the crossings to the right of p: an upward edge has p on its left, a downward
            // one on its right.
            if ((b.y > a.y) ? side > 0.0 : side < 0.0) inside = !inside;
        }
    }
    return inside ? Side::kInside : Side::kOutside;
}

VelkPolygonRing::Side VelkPolygonRing::classifyLocal(const KoGePoint2d& p) const
{
    // Written so that a coordinate that is not a number falls outside too.
    if (!m_valid || !(p.x >= m_gridMin.x && p.x <= m_gridMax.x && p.y >= m_gridMin.y && p.y <= m_gridMax.y))
        return Side::kOutside;
    const Cell& cell = cellAt(column(p.x), row(p.y));
    // Checked before any crossing, because crosses requires a point that is not on the edge.
    for (const std::int32_t e : cell.edges)
        if (velkDistanceToSegment(p, local(e), localNext(e)) <= m_tol) return Side::kBorder;
    if (!cell.hasReference) return classifyByScan(p);
    bool inside = cell.referenceInside;
    for (const std::int32_t e : cell.edges)
        if (crosses(cell.reference, p, local(e), localNext(e))) inside = !inside;
    return inside ? Side::kInside : Side::kOutside;
}

void VelkPolygonRing::collectEdgesNear(const KoGePoint2d& a, const KoGePoint2d& b,
                                       std::vector<std::int32_t>& edges) const
{
    if (!m_valid || !std::isfinite(a.x + a.y + b.x + b.y)) return;
    // Entries the caller already had stay untouched; only the part appended from here on is sorted
    // and freed of repeats.
    const std::size_t start = edges.size();
    const KoGeVector2d slack(filingSlack(), filingSlack());
    const std::int32_t c0 = column(std::min(a.x, b.x) - m_tol), c1 = column(std::max(a.x, b.x) + m_tol);
    const std::int32_t r0 = row(std::min(a.y, b.y) - m_tol), r1 = row(std::max(a.y, b.y) + m_tol);
    for (std::int32_t r = r0; r <= r1; ++r)
        for (std::int32_t c = c0; c <= c1; ++c) {
            const Cell& cell = cellAt(c, r);
            if (cell.edges.empty()) continue;
            const KoGePoint2d lo(m_gridMin.x + c * m_cellSize, m_gridMin.y + r * m_cellSize);
            // With a single candidate cell the box test is skipped, which at worst adds edges that
            // are not near, as a superset may.
            if ((c0 != c1 || r0 != r1) &&
                !segmentMeetsBox(a, b, lo - slack, lo + KoGeVector2d(m_cellSize, m_cellSize) + slack))
                continue;
            edges.insert(edges.end(), cell.edges.begin(), cell.edges.end());
        }
    std::sort(edges.begin() + static_cast<std::ptrdiff_t>(start), edges.end());
    edges.erase(std::unique(edges.begin() + static_cast<std::ptrdiff_t>(start), edges.end()), edges.end());
}
