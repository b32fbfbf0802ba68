#include "analysis/VelkPolygonTriangleClassifier.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/math/VelkPolygonRing.h"
#include "tin/VelkTinPredicates.h"

namespace {

// Cell states. An edge cell's code carries its reference's side and which candidate it is.
constexpr std::uint8_t kEmptyOutside = 0;
constexpr std::uint8_t kEmptyInside = 1;
constexpr std::uint8_t kNoReference = 2;
// Marks a cell without edges whose eight neighbours have none either: a triangle within one cell's
// width and height of a point in it lies on the cell's side.
constexpr std::uint8_t kClear = 0x10;
constexpr std::uint8_t kEdgeCell = 0x80;
constexpr std::uint8_t kReferenceInside = 0x40;
constexpr std::uint8_t kCandidateMask = 0x0F;
constexpr std::uint8_t kTooManyCells = 0xFF; // not a cell state: the answer of combinedState

// About 64 cells per edge keeps few edges in a cell and the cells with edges a small share of the
// polygon's box, so that most triangles of a fine surface fall in cells without edges.
constexpr double kCellsPerEdge = 64.0;
constexpr double kMinCells = 4096.0;
constexpr double kMaxCells = 1048576.0;
constexpr std::int32_t kMaxSide = 4096;
// A triangle over more cells than this goes to the clipper rather than through a long cell scan.
constexpr std::int32_t kMaxCellsPerTriangle = 64;

// Without branches: the comparisons of a triangle's coordinates are too random to predict.
double min3(double a, double b, double c)
{
    return std::min(std::min(a, b), c);
}

double max3(double a, double b, double c)
{
    return std::max(std::max(a, b), c);
}

int turn(const KoGePoint2d& a, const KoGePoint2d& b, const KoGePoint2d& c)
{
    const double pa[2] = {a.x, a.y}, pb[2] = {b.x, b.y}, pc[2] = {c.x, c.y};
    return VelkTinPredicates::orientationSignIfCertain(pa, pb, pc);
}

// The closed segment u-w certainly misses the closed counter-clockwise triangle t: both ends lie
// beyond one side of it, or all three corners on one side of the segment's line (the separating
// axes of a triangle and a segment).
bool certainlyApart(const KoGePoint2d t[3], const KoGePoint2d& u, const KoGePoint2d& w)
{
    for (int k = 0; k < 3; ++k) {
        const KoGePoint2d& p = t[k];
        const KoGePoint2d& q = t[(k + 1) % 3];
        if (turn(p, q, u) < 0 && turn(p, q, w) < 0) return true;
    }
    const int s0 = turn(u, w, t[0]), s1 = turn(u, w, t[1]), s2 = turn(u, w, t[2]);
    return s0 != 0 && s0 == s1 && s1 == s2;
}

} // namespace

VelkPolygonTriangleClassifier::VelkPolygonTriangleClassifier(const KoArray<KoGePoint3d>& polygon)
{
    for (const KoGePoint3d& p : polygon) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
        const KoGePoint2d q(p.x, p.y);
        if (m_vertices.empty() || !(m_vertices.back() == q)) m_vertices.push_back(q);
    }
    while (m_vertices.size() > 1 && m_vertices.front() == m_vertices.back()) m_vertices.pop_back();
    if (m_vertices.size() < 3) return;
    const VelkPolygonRing ring(polygon);
    if (!ring.isValid()) return;
    buildGrid();
    fileEdges();
    classifyCells(ring);
    m_valid = true;
}

VelkPolygonTriangleClassifier::~VelkPolygonTriangleClassifier() = default;

void VelkPolygonTriangleClassifier::buildGrid()
{
    m_gridMin = m_gridMax = m_vertices[0];
    for (const KoGePoint2d& p : m_vertices) {
        m_gridMin.set(std::min(m_gridMin.x, p.x), std::min(m_gridMin.y, p.y));
        m_gridMax.set(std::max(m_gridMax.x, p.x), std::max(m_gridMax.y, p.y));
    }
    const double width = m_gridMax.x - m_gridMin.x, height = m_gridMax.y - m_gridMin.y;
    const double cells = std::clamp(kCellsPerEdge * static_cast<double>(m_vertices.size()), kMinCells, kMaxCells);
    const double side = std::sqrt(width * height / cells);
    m_columns = std::clamp(static_cast<std::int32_t>(std::ceil(width / side)), 1, kMaxSide);
    m_rows = std::clamp(static_cast<std::int32_t>(std::ceil(height / side)), 1, kMaxSide);
    m_cellWidth = width / m_columns;
    m_cellHeight = height / m_rows;
    m_columnsPerUnit = 1.0 / m_cellWidth;
    m_rowsPerUnit = 1.0 / m_cellHeight;
    m_lastColumn = m_columns - 1;
    m_lastRow = m_rows - 1;
    const double magnitude =
        std::max({std::fabs(m_gridMin.x), std::fabs(m_gridMin.y), std::fabs(m_gridMax.x), std::fabs(m_gridMax.y)});
    m_slack =
        std::max(1e-7 * std::min(m_cellWidth, m_cellHeight), 64.0 * std::numeric_limits<double>::epsilon() * magnitude);
}

// Clamped first, so that truncation is the floor; a NaN falls in the first cell. Filing and lookup
// share these, and the slack covers the rounding of the scaled offset.
std::int32_t VelkPolygonTriangleClassifier::column(double x) const
{
    return static_cast<std::int32_t>(std::min(m_lastColumn, std::max(0.0, (x - m_gridMin.x) * m_columnsPerUnit)));
}

std::int32_t VelkPolygonTriangleClassifier::row(double y) const
{
    return static_cast<std::int32_t>(std::min(m_lastRow, std::max(0.0, (y - m_gridMin.y) * m_rowsPerUnit)));
}

void VelkPolygonTriangleClassifier::fileEdges()
{
    const std::size_t cellCount = static_cast<std::size_t>(m_columns) * static_cast<std::size_t>(m_rows);
    std::vector<std::uint32_t> counts(cellCount, 0);
    const auto edgeCount = static_cast<std::int32_t>(m_vertices.size());
    for (std::int32_t e = 0; e < edgeCount; ++e) fileEdge(e, counts, false);
    m_edgeStart.assign(cellCount + 1, 0);
    for (std::size_t k = 0; k < cellCount; ++k) m_edgeStart[k + 1] = m_edgeStart[k] + counts[k];
    m_edges.resize(m_edgeStart[cellCount]);
    std::copy(m_edgeStart.begin(), m_edgeStart.end() - 1, counts.begin());
    for (std::int32_t e = 0; e < edgeCount; ++e) fileEdge(e, counts, true);
}

// Files the edge in every cell that it comes within the slack of: row by row, the columns spanned
// by the part of the edge inside the row's band, widened for rounding. The first pass counts
// (cursor = per-cell counts), the second stores (cursor = per-cell write positions).
void VelkPolygonTriangleClassifier::fileEdge(std::int32_t edge, std::vector<std::uint32_t>& cursor, bool store)
{
    const KoGePoint2d& u = m_vertices[static_cast<std::size_t>(edge)];
    const KoGePoint2d& w = m_vertices[(static_cast<std::size_t>(edge) + 1) % m_vertices.size()];
    const double dx = w.x - u.x, dy = w.y - u.y;
    const double pad = m_slack + 1e-15 * (std::fabs(u.x) + std::fabs(w.x) + std::fabs(dx));
    const std::int32_t r0 = row(std::min(u.y, w.y) - m_slack), r1 = row(std::max(u.y, w.y) + m_slack);
    for (std::int32_t r = r0; r <= r1; ++r) {
        double xLow = std::min(u.x, w.x), xHigh = std::max(u.x, w.x);
        if (dy != 0.0) {
            const double bandLow = m_gridMin.y + r * m_cellHeight - m_slack;
            const double bandHigh = m_gridMin.y + (r + 1) * m_cellHeight + m_slack;
            double tA = (bandLow - u.y) / dy, tB = (bandHigh - u.y) / dy;
            if (tA > tB) std::swap(tA, tB);
            tA = std::max(tA, 0.0);
            tB = std::min(tB, 1.0);
            if (tA > tB) continue;
            const double xA = u.x + tA * dx, xB = u.x + tB * dx;
            xLow = std::min(xA, xB);
            xHigh = std::max(xA, xB);
        }
        const std::int32_t c1 = column(xHigh + pad);
        for (std::int32_t c = column(xLow - pad); c <= c1; ++c) {
            const auto k = static_cast<std::size_t>(cellIndex(c, r));
            if (store)
                m_edges[cursor[k]++] = edge;
            else
                ++cursor[k];
        }
    }
}

void VelkPolygonTriangleClassifier::classifyCells(const VelkPolygonRing& ring)
{
    m_cellState.assign(static_cast<std::size_t>(m_columns) * static_cast<std::size_t>(m_rows), kNoReference);
    for (std::int32_t r = 0; r < m_rows; ++r) {
        // Neighbouring cells without edges lie on one side: the segment between their centres
        // stays in the two cells, which no edge comes near. One lookup serves a whole run.
        int runState = -1;
        for (std::int32_t c = 0; c < m_columns; ++c) {
            const std::int32_t k = cellIndex(c, r);
            if (m_edgeStart[static_cast<std::size_t>(k) + 1] != m_edgeStart[static_cast<std::size_t>(k)]) {
                if (!findReference(k, ring)) m_cellState[static_cast<std::size_t>(k)] = kNoReference;
                runState = -1;
                continue;
            }
            if (runState < 0) {
                const KoGePoint2d centre = referenceCandidate(k, 0);
                const VelkPolygonRing::Side side = ring.classify(centre.x, centre.y);
                if (side == VelkPolygonRing::Side::kBorder) continue; // rounding only: stays kNoReference
                runState = side == VelkPolygonRing::Side::kInside ? kEmptyInside : kEmptyOutside;
            }
            m_cellState[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(runState);
        }
    }
    markClearCells();
}

void VelkPolygonTriangleClassifier::markClearCells()
{
    // Neighbours past the grid lie beyond the polygon's box, outside like the empty border cells.
    const auto empty = [&](std::int32_t col, std::int32_t r) {
        return col < 0 || r < 0 || col >= m_columns || r >= m_rows ||
               (m_cellState[static_cast<std::size_t>(cellIndex(col, r))] & ~kClear) <= kEmptyInside;
    };
    std::vector<std::uint8_t> clear(m_cellState.size(), 0);
    for (std::int32_t r = 0; r < m_rows; ++r)
        for (std::int32_t c = 0; c < m_columns; ++c) {
            bool all = true;
            for (std::int32_t dr = -1; dr <= 1 && all; ++dr)
                for (std::int32_t dc = -1; dc <= 1 && all; ++dc) all = empty(c + dc, r + dr);
            if (all) clear[static_cast<std::size_t>(cellIndex(c, r))] = kClear;
        }
    for (std::size_t k = 0; k < m_cellState.size(); ++k) m_cellState[k] |= clear[k];
}

// The first candidate clear of every edge of the cell, with its side from the ring.
bool VelkPolygonTriangleClassifier::findReference(std::int32_t cell, const VelkPolygonRing& ring)
{
    const double margin = std::max(4.0 * m_slack, 1e-6 * std::min(m_cellWidth, m_cellHeight));
    const auto first = m_edges.begin() + m_edgeStart[static_cast<std::size_t>(cell)];
    const auto last = m_edges.begin() + m_edgeStart[static_cast<std::size_t>(cell) + 1];
    for (int candidate = 0; candidate < 9; ++candidate) {
        const KoGePoint2d p = referenceCandidate(cell, candidate);
        const bool clear = std::none_of(first, last, [&](std::int32_t e) {
            return velkDistanceToSegment(p, m_vertices[static_cast<std::size_t>(e)],
                                         m_vertices[(static_cast<std::size_t>(e) + 1) % m_vertices.size()]) <= margin;
        });
        if (!clear) continue;
        const VelkPolygonRing::Side side = ring.classify(p.x, p.y);
        if (side == VelkPolygonRing::Side::kBorder) continue;
        m_cellState[static_cast<std::size_t>(cell)] = static_cast<std::uint8_t>(
            kEdgeCell | (side == VelkPolygonRing::Side::kInside ? kReferenceInside : 0) | candidate);
        return true;
    }
    return false;
}

// Candidate 0 is the cell's centre, the others lie around it at three tenths of the cell.
KoGePoint2d VelkPolygonTriangleClassifier::referenceCandidate(std::int32_t cell, int candidate) const
{
    static constexpr double kOffsets[9][2] = {{0, 0},   {-1, 0}, {1, 0},  {0, -1}, {0, 1},
                                              {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    const std::int32_t c = cell % m_columns, r = cell / m_columns;
    return {m_gridMin.x + (c + 0.5 + 0.3 * kOffsets[candidate][0]) * m_cellWidth,
            m_gridMin.y + (r + 0.5 + 0.3 * kOffsets[candidate][1]) * m_cellHeight};
}

// The cells' states or-ed together: the common side of cells without edges (neighbouring such cells
// share it), more than kEmptyInside when an edge cell is among them; kTooManyCells past the limit.
inline std::uint8_t VelkPolygonTriangleClassifier::combinedState(const CellRange& range) const
{
    const auto at = [&](std::int32_t col, std::int32_t r) {
        return m_cellState[static_cast<std::size_t>(cellIndex(col, r))];
    };
    // Most triangles of a fine surface span one to four cells: read the four corners unconditionally.
    if (((range.c1 - range.c0) | (range.r1 - range.r0)) <= 1)
        return (at(range.c0, range.r0) | at(range.c1, range.r0) | at(range.c0, range.r1) | at(range.c1, range.r1)) &
               ~kClear;
    if ((range.c1 - range.c0 + 1) * (range.r1 - range.r0 + 1) > kMaxCellsPerTriangle) return kTooManyCells;
    std::uint8_t combined = 0;
    for (std::int32_t r = range.r0; r <= range.r1; ++r)
        for (std::int32_t col = range.c0; col <= range.c1; ++col) combined |= at(col, r);
    return combined & ~kClear;
}

VelkPolygonTriangleClassifier::Relation
VelkPolygonTriangleClassifier::classify(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c) const
{
    if (!m_valid) return Relation::kMayMeetBorder;
    // Most triangles: within a cell's size of their first corner, in a clear cell. The tests are
    // false for a coordinate that is not a number.
    const std::uint8_t first = m_cellState[static_cast<std::size_t>(cellIndex(column(a.x), row(a.y)))];
    const bool near = (std::fabs(b.x - a.x) < m_cellWidth) & (std::fabs(c.x - a.x) < m_cellWidth) &
                      (std::fabs(b.y - a.y) < m_cellHeight) & (std::fabs(c.y - a.y) < m_cellHeight);
    if ((first & kClear) && near) return (first & kEmptyInside) ? Relation::kInside : Relation::kOutside;
    const double minX = min3(a.x, b.x, c.x), maxX = max3(a.x, b.x, c.x);
    const double minY = min3(a.y, b.y, c.y), maxY = max3(a.y, b.y, c.y);
    // Beyond the polygon's box the cells are clamped to its border cells: those without edges lie
    // outside (a border point inside would have the border within the slack), so no separate test.
    const CellRange range{column(minX), column(maxX), row(minY), row(maxY)};
    const std::uint8_t cellsState = combinedState(range);
    // Off the critical path: the sum is only needed for the last branch. A sum that overflows sends
    // a finite triangle to the clipper, which is merely slower.
    const double sum = (a.x + a.y) + (b.x + b.y) + (c.x + c.y);
    const bool finite = sum * 0.0 == 0.0;
    if (!finite || cellsState == kTooManyCells) return Relation::kMayMeetBorder;
    // The cells form one block that no edge comes near, so one side for all of it.
    if (cellsState <= kEmptyInside) return cellsState == kEmptyInside ? Relation::kInside : Relation::kOutside;

    KoGePoint2d tri[3] = {{a.x, a.y}, {b.x, b.y}, {c.x, c.y}};
    const int triangleTurn = turn(tri[0], tri[1], tri[2]);
    if (triangleTurn == 0) return Relation::kMayMeetBorder;
    if (triangleTurn < 0) std::swap(tri[1], tri[2]);
    if (anyEdgeMayMeet(tri, range)) return Relation::kMayMeetBorder;
    // No edge meets the closed triangle: all of it lies on the side of any of its corners.
    return locate(tri[0]);
}

bool VelkPolygonTriangleClassifier::anyEdgeMayMeet(const KoGePoint2d tri[3], const CellRange& range) const
{
    const double minX = min3(tri[0].x, tri[1].x, tri[2].x), maxX = max3(tri[0].x, tri[1].x, tri[2].x);
    const double minY = min3(tri[0].y, tri[1].y, tri[2].y), maxY = max3(tri[0].y, tri[1].y, tri[2].y);
    for (std::int32_t r = range.r0; r <= range.r1; ++r)
        for (std::int32_t col = range.c0; col <= range.c1; ++col) {
            const auto k = static_cast<std::size_t>(cellIndex(col, r));
            if ((m_cellState[k] & ~kClear) <= kEmptyInside) continue;
            for (std::uint32_t i = m_edgeStart[k]; i < m_edgeStart[k + 1]; ++i) {
                const auto e = static_cast<std::size_t>(m_edges[i]);
                const KoGePoint2d& u = m_vertices[e];
                const KoGePoint2d& w = m_vertices[(e + 1) % m_vertices.size()];
                if (std::max(u.x, w.x) < minX || std::min(u.x, w.x) > maxX || std::max(u.y, w.y) < minY ||
                    std::min(u.y, w.y) > maxY)
                    continue;
                if (!certainlyApart(tri, u, w)) return true;
            }
        }
    return false;
}

// The side of a point that lies on no edge, from its cell: an empty cell's side, or the reference's
// side flipped once per edge of the cell crossing the segment from the reference to the point
// (that segment stays in the cell, so no other edge can cross it).
VelkPolygonTriangleClassifier::Relation VelkPolygonTriangleClassifier::locate(const KoGePoint2d& p) const
{
    if (p.x < m_gridMin.x || p.x > m_gridMax.x || p.y < m_gridMin.y || p.y > m_gridMax.y) return Relation::kOutside;
    const std::int32_t cell = cellIndex(column(p.x), row(p.y));
    const std::uint8_t state = m_cellState[static_cast<std::size_t>(cell)] & ~kClear;
    if (state == kEmptyInside) return Relation::kInside;
    if (state == kEmptyOutside) return Relation::kOutside;
    if (state == kNoReference) return Relation::kMayMeetBorder;
    const KoGePoint2d reference = referenceCandidate(cell, state & kCandidateMask);
    bool inside = (state & kReferenceInside) != 0;
    const auto k = static_cast<std::size_t>(cell);
    for (std::uint32_t i = m_edgeStart[k]; i < m_edgeStart[k + 1]; ++i) {
        const auto e = static_cast<std::size_t>(m_edges[i]);
        const KoGePoint2d& u = m_vertices[e];
        const KoGePoint2d& w = m_vertices[(e + 1) % m_vertices.size()];
        const int su = turn(reference, p, u), sw = turn(reference, p, w);
        if (su == 0 || sw == 0) return Relation::kMayMeetBorder;
        if (su == sw) continue;
        const int sr = turn(u, w, reference), sp = turn(u, w, p);
        if (sr == 0 || sp == 0) return Relation::kMayMeetBorder;
        if (sr != sp) inside = !inside;
    }
    return inside ? Relation::kInside : Relation::kOutside;
}
