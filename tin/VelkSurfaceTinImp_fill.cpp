#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "platform/math/VelkGeUtils.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkTinEdgeRecord.h"
#include "tin/VelkTinEdgeTable.h"
#include "tin/VelkTinPredicates.h"

VelkTinEdgeRecord::VelkTinEdgeRecord(std::uint32_t tri, std::uint32_t e, VelkSurfaceTinImp* tin)
    : triangle(tri), edge(e)
{
    tin->endPointsOfEdge(tri, e, start, end);
    locked = tin->getEdgeLockedFlag(tri, e) ? 1 : 0;
}

std::vector<std::uint32_t> VelkSurfaceTinImp::edgeLoopToPointLoop(const std::deque<VelkTinEdgeRecord>& loop)
{
    std::vector<std::uint32_t> points;
    edgeLoopToPointLoop(loop, points);
    return points;
}

void VelkSurfaceTinImp::edgeLoopToPointLoop(const std::deque<VelkTinEdgeRecord>& loop, std::vector<std::uint32_t>& points)
{
    points.clear();
    if (loop.size() < 3 || loop.front().end != loop.back().start) return;
    points.reserve(loop.size());
    points.push_back(loop.front().end);
    for (auto it = loop.begin(); it + 1 != loop.end(); ++it) points.push_back(it->start);
}

namespace {

// A box round every point that the outside test with tolerance tol may find inside the triangle:
// the triangle grown by tol on every side is the triangle scaled about its incentre by
// (r + tol) / r, r the inradius. A little slack covers rounding; a point outside the box is
// outside the triangle by more than tol.
class EarReach {
public:
    EarReach() = default;
    EarReach(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c, double tol)
    {
        const double la = std::hypot(c.x - b.x, c.y - b.y), lb = std::hypot(a.x - c.x, a.y - c.y),
                     lc = std::hypot(b.x - a.x, b.y - a.y);
        const double perimeter = la + lb + lc;
        const double twiceArea = std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
        const double size = std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(b.x), std::fabs(b.y),
                                      std::fabs(c.x), std::fabs(c.y), perimeter});
        if (!(perimeter > 0.0) || !(twiceArea > 1e-6 * perimeter * perimeter) || !std::isfinite(size)) return;
        const double ix = (la * a.x + lb * b.x + lc * c.x) / perimeter, iy = (la * a.y + lb * b.y + lc * c.y) / perimeter;
        const double grow = 1.0 + tol * perimeter / twiceArea;
        m_slack = 1e-9 * size + 1e-6 * tol;
        m_minX = m_minY = std::numeric_limits<double>::max();
        m_maxX = m_maxY = std::numeric_limits<double>::lowest();
        double reach = 0.0;
        for (int k = 0; k < 3; ++k) {
            const KoGePoint3d& v = k == 0 ? a : k == 1 ? b : c;
            m_x[k] = ix + (v.x - ix) * grow, m_y[k] = iy + (v.y - iy) * grow;
            m_minX = std::min(m_minX, m_x[k] - m_slack), m_maxX = std::max(m_maxX, m_x[k] + m_slack);
            m_minY = std::min(m_minY, m_y[k] - m_slack), m_maxY = std::max(m_maxY, m_y[k] + m_slack);
            reach = std::max({reach, std::fabs(m_x[k]), std::fabs(m_y[k])});
        }
        // The grown corners can lie far beyond the triangle's own size: the slab cuts below round
        // at their scale.
        m_slack += 1e-9 * reach;
        m_bounded = true;
    }
    // Triangles too thin for the box to be trusted hold everything.
    bool mayHold(const KoGePoint3d& q) const
    {
        return !m_bounded || (q.x >= m_minX && q.x <= m_maxX && q.y >= m_minY && q.y <= m_maxY);
    }
    bool isBounded() const { return m_bounded; }
    double minX() const { return m_minX; }
    double minY() const { return m_minY; }
    double maxX() const { return m_maxX; }
    double maxY() const { return m_maxY; }

    // The x range, inside the box, of the points in the reach whose y lies in [y0, y1]: false when
    // there are none. A long thin ear crosses many rows of its box but few cells in each.
    bool xRangeAcross(double y0, double y1, double& x0, double& x1) const
    {
        const double lo = std::max(y0, m_minY) - m_slack, hi = std::min(y1, m_maxY) + m_slack;
        if (!(lo <= hi)) return false;
        x0 = std::numeric_limits<double>::max(), x1 = std::numeric_limits<double>::lowest();
        const auto take = [&](double x) { x0 = std::min(x0, x), x1 = std::max(x1, x); };
        for (int k = 0; k < 3; ++k) {
            const double ax = m_x[k], ay = m_y[k], bx = m_x[(k + 1) % 3], by = m_y[(k + 1) % 3];
            if (ay >= lo && ay <= hi) take(ax);
            // Where the side crosses a slab line; the quotient has a small relative error, so the
            // crossing moves by a few units in the last place of the corners' coordinates.
            for (const double y : {lo, hi})
                if (std::min(ay, by) <= y && y <= std::max(ay, by) && ay != by)
                    take(ax + std::clamp((y - ay) / (by - ay), 0.0, 1.0) * (bx - ax));
        }
        if (x0 > x1) return false;
        x0 = std::max(x0 - m_slack, m_minX), x1 = std::min(x1 + m_slack, m_maxX);
        return x0 <= x1;
    }

private:
    bool m_bounded = false;
    double m_minX = 0.0, m_minY = 0.0, m_maxX = 0.0, m_maxY = 0.0;
    // The corners of the grown triangle and the rounding allowance round it.
    double m_x[3] = {}, m_y[3] = {};
    double m_slack = 0.0;
};

// The loop's points in a uniform grid of about two cells per point, so that an ear's inside test
// visits the points near it instead of the whole loop. Points keep their loop positions; a cell's
// positions are ascending. Loops too short to gain, or with a coordinate that is not finite, get
// no grid and are scanned whole.
class LoopPointGrid {
public:
    explicit LoopPointGrid(const std::vector<KoGePoint3d>& xyz)
    {
        constexpr std::size_t kLeastPoints = 64;
        const std::size_t n = xyz.size();
        if (n < kLeastPoints) return;
        double x0 = std::numeric_limits<double>::max(), y0 = x0;
        double x1 = std::numeric_limits<double>::lowest(), y1 = x1;
        for (const KoGePoint3d& p : xyz) {
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        }
        const double w = x1 - x0, h = y1 - y0;
        if (!std::isfinite(w) || !std::isfinite(h) || !(w > 0.0) || !(h > 0.0)) return;
        const double cells = 2.0 * static_cast<double>(n);
        m_columns = std::clamp<std::size_t>(static_cast<std::size_t>(std::sqrt(cells * w / h)), 1, n);
        m_rows = std::clamp<std::size_t>(static_cast<std::size_t>(cells / static_cast<double>(m_columns)), 1, n);
        m_x0 = x0, m_y0 = y0;
        m_scaleX = static_cast<double>(m_columns) / w, m_scaleY = static_cast<double>(m_rows) / h;
        // Rows are cut by their y range, widened by a whole row each way, which must dwarf the
        // rounding of a row's bounds.
        m_rowHeight = h / static_cast<double>(m_rows);
        m_rowsCanBeCut = m_rowHeight > 1e-9 * std::max(std::fabs(y0), std::fabs(y1));
        m_start.assign(m_columns * m_rows + 1, 0);
        std::vector<std::size_t> cellOf(n);
        for (std::size_t q = 0; q < n; ++q) ++m_start[(cellOf[q] = cell(xyz[q].x, xyz[q].y)) + 1];
        for (std::size_t c = 1; c < m_start.size(); ++c) m_start[c] += m_start[c - 1];
        m_positions.resize(n);
        std::vector<std::uint32_t> fill(m_start.begin(), m_start.end() - 1);
        for (std::size_t q = 0; q < n; ++q) m_positions[fill[cellOf[q]]++] = static_cast<std::uint32_t>(q);
    }
    bool isBuilt() const { return !m_positions.empty(); }

    // The cells of one row that the reach meets, columns first to last.
    struct RowSpan {
        std::size_t row, first, last;
    };

    // The cells that the reach meets, row by row: within the reach's box, each row only from where
    // the grown triangle enters its y range to where it leaves it, so that a long thin ear visits a
    // band of cells instead of its whole box. The answer is whether visiting them is cheaper than a
    // plain scan of the loop.
    bool gatherCells(const EarReach& reach, std::vector<RowSpan>& spans) const
    {
        spans.clear();
        const std::size_t r0 = row(reach.minY()), r1 = row(reach.maxY());
        const std::size_t c0 = column(reach.minX()), c1 = column(reach.maxX());
        std::size_t visited = 0;
        for (std::size_t r = r0; r <= r1; ++r) {
            std::size_t first = c0, last = c1;
            if (m_rowsCanBeCut && r0 < r1) {
                // The outer rows also hold the points clamped into them from beyond the grid.
                const double lowest = std::numeric_limits<double>::lowest(),
                             highest = std::numeric_limits<double>::max();
                const double y0 = r == 0 ? lowest : m_y0 + (static_cast<double>(r) - 1.0) * m_rowHeight;
                const double y1 = r + 1 == m_rows ? highest : m_y0 + (static_cast<double>(r) + 2.0) * m_rowHeight;
                double x0, x1;
                if (!reach.xRangeAcross(y0, y1, x0, x1)) continue;
                first = column(x0), last = column(x1);
            }
            spans.push_back({r, first, last});
            visited += last - first + 1;
            if (visited >= m_positions.size()) return false;
        }
        return true;
    }

    // Calls test(q) for every position whose point lies in one of the cells, until a test is false;
    // the answer is whether all were true.
    template <class Test>
    bool allIn(const std::vector<RowSpan>& spans, Test test) const
    {
        for (const RowSpan& span : spans) {
            const std::size_t from = m_start[span.row * m_columns + span.first];
            const std::size_t to = m_start[span.row * m_columns + span.last + 1];
            for (std::size_t k = from; k < to; ++k)
                if (!test(m_positions[k])) return false;
        }
        return true;
    }

private:
    // Monotone in the coordinate, so a point inside a box lies in a cell between the box's corners'.
    std::size_t column(double x) const { return index((x - m_x0) * m_scaleX, m_columns); }
    std::size_t row(double y) const { return index((y - m_y0) * m_scaleY, m_rows); }
    static std::size_t index(double scaled, std::size_t count)
    {
        if (!(scaled > 0.0)) return 0;
        if (scaled >= static_cast<double>(count)) return count - 1;
        return static_cast<std::size_t>(scaled);
    }
    std::size_t cell(double x, double y) const { return row(y) * m_columns + column(x); }

    std::size_t m_columns = 0, m_rows = 0;
    double m_x0 = 0.0, m_y0 = 0.0, m_scaleX = 0.0, m_scaleY = 0.0;
    double m_rowHeight = 0.0;
    bool m_rowsCanBeCut = false;
    std::vector<std::uint32_t> m_start;
    std::vector<std::uint32_t> m_positions;
};

// Whether direction d lies strictly inside the angle swept counter-clockwise from a to b at a
// corner of a counter-clockwise loop (the hole's side, reflex angles included).
bool insideCornerAngle(double ax, double ay, double bx, double by, double dx, double dy)
{
    const double turn = VelkTinPredicates::cross(ax, ay, bx, by);
    const double fromA = VelkTinPredicates::cross(ax, ay, dx, dy), toB = VelkTinPredicates::cross(dx, dy, bx, by);
    if (turn > 0.0) return fromA > 0.0 && toB > 0.0;
    if (turn < 0.0) return fromA > 0.0 || toB > 0.0;
    // A straight corner takes the half-plane on a's left, a spike everything off its ray.
    return ax * bx + ay * by < 0.0 ? fromA > 0.0 : (fromA != 0.0 || ax * dx + ay * dy < 0.0);
}

// The ear's angle at corner c (towards next, then prev) against the hole's angle at another visit
// of the same point, whose loop neighbours are visitNext and visitPrev: they overlap when a
// direction inside the ear lies inside the visit's angle, or a side of the visit's angle enters
// the ear.
bool earOverlapsVisit(const KoGePoint3d& c, const KoGePoint3d& next, const KoGePoint3d& prev,
                      const KoGePoint3d& visitNext, const KoGePoint3d& visitPrev)
{
    const double ax = next.x - c.x, ay = next.y - c.y, bx = prev.x - c.x, by = prev.y - c.y;
    const double vax = visitNext.x - c.x, vay = visitNext.y - c.y, vbx = visitPrev.x - c.x, vby = visitPrev.y - c.y;
    const double mx = (next.x + prev.x) * 0.5 - c.x, my = (next.y + prev.y) * 0.5 - c.y;
    return insideCornerAngle(vax, vay, vbx, vby, mx, my) || insideCornerAngle(ax, ay, bx, by, vax, vay) ||
           insideCornerAngle(ax, ay, bx, by, vbx, vby);
}

// The corners an ear clipping has left, in loop order, which is the order of their positions;
// each marked whether its candidate ear (it and the next two) may still turn left.
class EarCandidates {
public:
    static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

    explicit EarCandidates(std::uint32_t n)
        : m_next(n), m_previous(n), m_mayTurn((n + 63) / 64, ~std::uint64_t{0}), m_size(n)
    {
        for (std::uint32_t k = 0; k < n; ++k) m_next[k] = (k + 1) % n, m_previous[k] = (k + n - 1) % n;
    }
    std::uint32_t size() const { return m_size; }
    std::uint32_t first() const { return m_first; }
    std::uint32_t last() const { return m_previous[m_first]; }
    std::uint32_t next(std::uint32_t k) const { return m_next[k]; }
    std::uint32_t previous(std::uint32_t k) const { return m_previous[k]; }
    void setMayTurn(std::uint32_t k, bool value)
    {
        const std::uint64_t bit = std::uint64_t{1} << (k % 64);
        m_mayTurn[k / 64] = value ? m_mayTurn[k / 64] | bit : m_mayTurn[k / 64] & ~bit;
    }
    void cut(std::uint32_t k)
    {
        setMayTurn(k, false);
        m_next[m_previous[k]] = m_next[k];
        m_previous[m_next[k]] = m_previous[k];
        if (k == m_first) m_first = m_next[k];
        --m_size;
    }
    // The first corner from k to the last one whose candidate may turn; kNone when there is none.
    std::uint32_t nextThatMayTurn(std::uint32_t k) const
    {
        const std::uint32_t end = last();
        if (k > end) return kNone;
        std::size_t word = k / 64;
        std::uint64_t bits = m_mayTurn[word] & (~std::uint64_t{0} << (k % 64));
        while (bits == 0) {
            if (++word > end / 64) return kNone;
            bits = m_mayTurn[word];
        }
        const auto found = static_cast<std::uint32_t>(word * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
        return found <= end ? found : kNone;
    }

private:
    std::vector<std::uint32_t> m_next, m_previous;
    // Cut corners are cleared too, so that a search meets only corners left.
    std::vector<std::uint64_t> m_mayTurn;
    std::uint32_t m_first = 0;
    std::uint32_t m_size;
};

} // namespace

bool VelkSurfaceTinImp::earClipPolygon(const std::vector<std::uint32_t>& points, std::vector<std::uint32_t>& ears)
{
    ears.clear();
    const std::uint32_t n = static_cast<std::uint32_t>(points.size());
    if (n < 3) return false;
    std::vector<KoGePoint3d> xyz(n);
    for (std::uint32_t k = 0; k < n; ++k) xyz[k] = getPoint3d(points[k]);
    const LoopPointGrid grid(xyz);
    std::vector<LoopPointGrid::RowSpan> spans;
    // Whether (i, j, k) is an ear at tolerance tol, for the turn and for the inside test alike.
    const auto isEar = [&](std::uint32_t i, std::uint32_t j, std::uint32_t k, double tol) {
        // Most candidates of a long loop fail the turn; only the others pay for the inside test,
        // and only the points within the ear's reach.
        if (!VelkGeUtils::pointsInCcwOrder(xyz[i], xyz[j], xyz[k], tol)) return false;
        const VelkGeUtils::OutsideTriangleTest outside(xyz[i], xyz[j], xyz[k]);
        const EarReach reach(xyz[i], xyz[j], xyz[k], tol);
        // Every point of the loop counts, those already cut off included. A loop that touches
        // itself (both sides of an edge in the hole, or two parts of the hole meeting at a point)
        // visits a point twice: such a second visit of a corner blocks the ear only when the hole's
        // angle at that visit overlaps the ear's, so that a loop winding twice round is never filled.
        // The answer is the same whichever order the points are tested in.
        const auto keepsEar = [&](std::uint32_t q) {
            if (q == i || q == j || q == k || !reach.mayHold(xyz[q])) return true;
            const std::uint32_t corner[3] = {i, j, k};
            int c = 0;
            while (c < 3 && points[corner[c]] != points[q]) ++c;
            if (c == 3) return outside.isOutside(xyz[q], tol);
            return !earOverlapsVisit(xyz[corner[c]], xyz[corner[(c + 1) % 3]], xyz[corner[(c + 2) % 3]],
                                     xyz[(q + 1) % n], xyz[(q + n - 1) % n]);
        };
        if (grid.isBuilt() && reach.isBounded() && grid.gatherCells(reach, spans)) return grid.allIn(spans, keepsEar);
        for (std::uint32_t q = 0; q < n; ++q)
            if (!keepsEar(q)) return false;
        return true;
    };
    // The answer for a candidate depends only on its three corners and the tolerance (the inside
    // test counts all loop points, cut or not), and a candidate that fails at one tolerance fails
    // at every larger one. Each candidate remembers the finest tolerance step it failed at, until a
    // cut changes its corners, so that the passes repeated after each cut test only what is new:
    // a chain of ears that each need a finer step than the reset one would otherwise cost a whole
    // pass per ear. Candidates that cannot turn left at all are skipped without a visit.
    constexpr int kUntested = -1, kNeverTurns = std::numeric_limits<int>::max();
    std::vector<int> failedAtStep(n, kUntested);
    EarCandidates loop(n);
    double tol = 0.1;
    int step = 0;
    // The candidate is the corner after i; the passes run in loop order from the first point left.
    std::uint32_t i = loop.nextThatMayTurn(loop.first());
    while (loop.size() > 3) {
        if (i == EarCandidates::kNone) {
            // A whole pass without an ear: retry with smaller tolerances, down to none.
            if (tol == 0.0) return false;
            tol *= 0.1;
            ++step;
            i = loop.nextThatMayTurn(loop.first());
            continue;
        }
        const std::uint32_t j = loop.next(i), k = loop.next(j);
        bool ear = false;
        if (failedAtStep[i] < step) {
            ear = isEar(i, j, k, tol);
            // A corner that does not turn left fails at every tolerance, none included.
            if (!ear && !VelkGeUtils::pointsInCcwOrder(xyz[i], xyz[j], xyz[k], 0.0)) {
                failedAtStep[i] = kNeverTurns;
                loop.setMayTurn(i, false);
            } else if (!ear) {
                failedAtStep[i] = step;
            }
        }
        if (!ear) {
            i = i == loop.last() ? EarCandidates::kNone : loop.nextThatMayTurn(loop.next(i));
            continue;
        }
        ears.insert(ears.end(), {i, j, k});
        // The pass starts over from the first candidate, but those before the one ending at i keep
        // their corners and failed at a tolerance no stricter than the reset one: they fail again,
        // whatever was cut (the inside test counts cut points too), so the scan resumes there.
        const std::uint32_t before = loop.previous(i);
        const bool resumeAtFirst = j == loop.first() || i == loop.first();
        loop.cut(j);
        // The candidates at i and before it lose corner j.
        for (const std::uint32_t changed : {i, before}) {
            failedAtStep[changed] = kUntested;
            loop.setMayTurn(changed, true);
        }
        tol = 0.1;
        step = 0;
        i = resumeAtFirst ? loop.first() : before;
    }
    const std::uint32_t a = loop.first(), b = loop.next(a);
    ears.insert(ears.end(), {a, b, loop.next(b)});
    return true;
}

bool VelkSurfaceTinImp::buildTrianglesFromEars(std::deque<VelkTinEdgeRecord>& loop,
                                               const std::vector<std::uint32_t>& ears, std::uint32_t* nextTriangle,
                                               VelkTinEdgeTable* table, bool hideAll, bool legalise,
                                               std::vector<std::uint32_t>* created, bool reuseFreed)
{
    std::vector<std::uint32_t> points;
    if (legalise) edgeLoopToPointLoop(loop, points);
    // Only open rim edges wait in a table: a refill inside the network needs none.
    std::optional<VelkTinEdgeTable> local;
    if (created) created->clear();
    // An open record keeps its lock too: the edge a breakline closes its chains with is one.
    const auto link = [&](std::uint32_t tri, std::uint32_t e, const VelkTinEdgeRecord& rec) {
        if (rec.locked) setEdgeLockedFlag(tri, e, true);
        if (rec.triangle != kNoIndex) {
            setNeighborPair(tri, e, rec.triangle, rec.edge);
            return;
        }
        if (!table && !local) local.emplace(this);
        (table ? *table : *local).linkOrInsert(tri, e);
    };
    const std::size_t count = ears.size() / 3;
    for (std::size_t m = 0; m < count; ++m) {
        const std::uint32_t i = ears[3 * m], j = ears[3 * m + 1], k = ears[3 * m + 2];
        const VelkTinEdgeRecord a = loop[i], b = loop[j];
        std::uint32_t tri = kNoIndex;
        if (nextTriangle && *nextTriangle != kNoIndex)
            tri = (*nextTriangle)++;
        else if (reuseFreed)
            tri = reuseFreedTriangle();
        if (tri == kNoIndex) tri = addTriangle(1);
        if (created) created->push_back(tri);
        setPoints(tri, a.end, a.start, b.start);
        trackEditedTriangle(tri);
        setDeletedFlag(tri, hideAll || triangleHasRangePoint(tri));
        link(tri, 0, a);
        link(tri, 1, b);
        if (m + 1 == count)
            link(tri, 2, loop[k]);
        else {
            VelkTinEdgeRecord side = VelkTinEdgeRecord::open(b.start, a.end);
            side.triangle = tri;
            side.edge = 2;
            loop[i] = side;
        }
    }
    loop.clear();
    // The swaps keep the caller's table up to date; the local one is dropped here unread.
    if (legalise) legalizeInsideLoop(points, table);
    return true;
}

int VelkSurfaceTinImp::fillPolygonByEarClipping(std::deque<VelkTinEdgeRecord>& loop, std::uint32_t* nextTriangle,
                                                VelkTinEdgeTable* table, bool hideAll, bool legalise,
                                                std::vector<std::uint32_t>* created)
{
    std::vector<std::uint32_t> ears;
    if (!earClipPolygon(edgeLoopToPointLoop(loop), ears)) return 1;
    return buildTrianglesFromEars(loop, ears, nextTriangle, table, hideAll, legalise, created) ? 0 : 2;
}

void VelkSurfaceTinImp::legalizeInsideLoop(const std::vector<std::uint32_t>& points, VelkTinEdgeTable* table)
{
    const std::size_t n = points.size();
    const auto processed = [&](std::uint32_t p) {
        return (pointRecord(p)->m_flags & VelkSurfaceTinPoint::kProcessed) != 0;
    };
    for (const std::uint32_t p : points) pointRecord(p)->m_flags |= VelkSurfaceTinPoint::kProcessed;
    // The loop's own edges border triangles outside it: the repair never swaps them, even where an
    // outside triangle's far vertex is a loop point too.
    std::vector<std::uint64_t> loopEdges(n);
    const auto key = [](std::uint32_t a, std::uint32_t b) {
        return (std::uint64_t{std::min(a, b)} << 32) | std::max(a, b);
    };
    for (std::size_t i = 0; i < n; ++i) loopEdges[i] = key(points[i], points[(i + 1) % n]);
    std::sort(loopEdges.begin(), loopEdges.end());
    const auto isLoopEdge = [&](std::uint32_t a, std::uint32_t b) {
        return std::binary_search(loopEdges.begin(), loopEdges.end(), key(a, b));
    };
    // The triangle that holds the edge p -> w: the one the turn round p came to next, which a
    // network's links make the only one, else the search round p from its owner. A loop point
    // with a long fan (the apex of a breakline's chain) would otherwise pay a turn round the
    // whole fan for every edge of it.
    const auto edgeFrom = [&](std::uint32_t p, std::uint32_t w, std::uint32_t next, std::uint32_t& t, Edge& e) {
        if (next != kNoIndex) {
            const VelkSurfaceTinTriangle& rec = *triangleRecord(next);
            const std::uint32_t k = rec.findPointIndexFromPoint(p);
            if (k < 3 && rec.m_points[(k + 1) % 3] == w) {
                t = next, e = static_cast<Edge>(k);
                return true;
            }
        }
        return findConnectingEdge(p, w, &t, &e);
    };
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t p = points[i], q = points[(i + 1) % n], r = points[(i + n - 1) % n];
        std::uint32_t w = q, next = kNoIndex;
        for (std::uint32_t guard = 0; guard <= m_records->triangleCount(); ++guard) {
            std::uint32_t t;
            Edge e;
            if (!edgeFrom(p, w, next, t, e)) break;
            const VelkSurfaceTinTriangle rec = *triangleRecord(t);
            const std::uint32_t x = rec.m_points[(e + 2) % 3];
            if (x == r || !processed(x)) break;
            const std::uint32_t nb = rec.m_neighbors[(e + 1) % 3];
            const std::uint32_t y = nb == kNoIndex ? kNoIndex : findOppositePointFromNeighbor(nb, t);
            if (y != kNoIndex && processed(y) && !isLoopEdge(w, x) && swapEdgeIfNotDelaunay(t, p, nb)) {
                // t is now (p, w, y) and nb (p, y, x).
                if (table) {
                    table->update(p, w, t, 0);
                    table->update(w, y, t, 1);
                    table->update(y, x, nb, 1);
                    table->update(x, p, nb, 2);
                }
                w = y, next = nb;
            } else {
                // p -> x lies across t's edge x -> p.
                w = x, next = rec.m_neighbors[(e + 2) % 3];
            }
            if (w == r || w == q) break;
        }
    }
    for (const std::uint32_t p : points) pointRecord(p)->m_flags &= ~VelkSurfaceTinPoint::kProcessed;
}

bool VelkSurfaceTinImp::splitSelfTouchingBoundary(std::deque<VelkTinEdgeRecord>& loop)
{
    // A record whose own triangle lies across an earlier record's edge sees that edge's other side:
    // the region runs along the edge twice, and both records become open ones.
    std::unordered_set<std::uint32_t> across;
    for (std::size_t k = 0; k < loop.size(); ++k) {
        VelkTinEdgeRecord& rec = loop[k];
        if (rec.triangle == kNoIndex) continue;
        const std::uint32_t nb = getNeighborTriangleFromEdge(rec.triangle, rec.edge);
        if (across.erase(rec.triangle) == 0) {
            if (nb != kNoIndex) across.insert(nb);
            continue;
        }
        std::size_t twin = 0;
        while (twin < k && !(loop[twin].triangle == nb && nb != kNoIndex &&
                             getNeighborTriangleFromEdge(nb, loop[twin].edge) == rec.triangle))
            ++twin;
        if (twin == k) return false;
        for (VelkTinEdgeRecord* side : {&loop[twin], &rec}) {
            side->triangle = kNoIndex;
            side->edge = 3;
        }
    }
    return true;
}

namespace {

// One refill of a star: builds triangles against the loop, repairing each by in-circle flips.
struct HoleRefill {
    VelkSurfaceTinImp& tin;
    const std::deque<VelkTinEdgeRecord>& loop;
    const std::unordered_map<std::uint32_t, std::size_t>& position;
    bool hideAll;
    std::vector<std::uint32_t>* created;
    VelkTinEdgeTable matches;
    VelkTinEdgeTable built;

    bool isLoopPoint(std::uint32_t p) const { return position.count(p) != 0; }

    void remove(std::uint32_t tri)
    {
        const VelkSurfaceTinTriangle t = *tin.triangleRecord(tri);
        for (std::uint32_t e = 0; e < 3; ++e) {
            const std::uint32_t a = t.m_points[e], b = t.m_points[(e + 1) % 3];
            built.take(a, b, nullptr, nullptr);
            matches.take(a, b, nullptr, nullptr);
        }
        tin.removeTriangle(tri);
        // The new triangles that faced it wait for their twins again.
        for (std::uint32_t e = 0; e < 3; ++e) {
            std::uint32_t nb, nbEdge;
            if (built.find(t.m_points[(e + 1) % 3], t.m_points[e], &nb, &nbEdge)) matches.insert(nb, nbEdge);
        }
        if (created) created->erase(std::find(created->begin(), created->end(), tri));
    }

    bool build(std::uint32_t v, std::uint32_t nx, std::uint32_t pv)
    {
        const std::uint32_t tri = tin.addTriangle(1);
        if (tri == kNoIndex) return false;
        tin.setPoints(tri, v, nx, pv);
        tin.trackEditedTriangle(tri);
        const std::uint32_t corners[3] = {v, nx, pv};
        for (std::uint32_t e = 0; e < 3; ++e) {
            const std::uint32_t from = corners[e], to = corners[(e + 1) % 3];
            // Loop record k ends at point k; it is this edge's outer side when it starts at `to`.
            const VelkTinEdgeRecord& rec = loop[position.at(from)];
            if (rec.start == to && rec.triangle != kNoIndex) {
                tin.setNeighborPair(tri, e, rec.triangle, rec.edge);
                if (rec.locked) tin.setEdgeLockedFlag(tri, e, true);
            } else {
                matches.linkOrInsert(tri, e);
            }
            built.insert(tri, e);
        }
        tin.setDeletedFlag(tri, hideAll || tin.triangleHasRangePoint(tri));
        if (created) created->push_back(tri);
        return true;
    }

    bool insert(std::uint32_t v, std::uint32_t nx, std::uint32_t pv)
    {
        std::uint32_t across, acrossEdge;
        if (built.find(pv, nx, &across, &acrossEdge)) {
            const std::uint32_t q = tin.triangleRecord(across)->m_points[(acrossEdge + 2) % 3];
            const KoGePoint3d a = tin.getPoint3d(pv), b = tin.getPoint3d(nx), c = tin.getPoint3d(q),
                              d = tin.getPoint3d(v);
            const double pa[2] = {a.x, a.y}, pb[2] = {b.x, b.y}, pc[2] = {c.x, c.y}, pd[2] = {d.x, d.y};
            if (isLoopPoint(q) && VelkTinPredicates::incircle(pa, pb, pc, pd) > 0.0) {
                remove(across);
                return insert(v, nx, q) && insert(v, q, pv);
            }
        }
        return build(v, nx, pv);
    }
};

} // namespace

bool VelkSurfaceTinImp::retriangulateHoleRandomized(const std::deque<VelkTinEdgeRecord>& loop, bool hideAll,
                                                    std::vector<std::uint32_t>* created)
{
    const std::size_t n = loop.size();
    if (n < 3) return false;
    if (created) created->clear();
    std::vector<std::size_t> prev(n), next(n), order(n);
    for (std::size_t k = 0; k < n; ++k) {
        prev[k] = (k + n - 1) % n;
        next[k] = (k + 1) % n;
        order[k] = k;
    }
    // A fixed permutation, so that one loop is always refilled the same way.
    static constexpr std::size_t kPrimes[] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47};
    std::size_t s = 47;
    for (std::size_t k = 0; k < std::size(kPrimes); ++k)
        if (kPrimes[k] >= n) {
            s = kPrimes[k == 0 ? 0 : k - 1];
            break;
        }
    for (std::size_t i = 0; i < n; ++i) std::swap(order[i], order[(s + i) % (n - i)]);
    // Take the points out in reverse order, remembering their neighbours at that moment.
    std::vector<std::size_t> keptPrev(n), keptNext(n);
    for (std::size_t k = n - 1; k >= 3; --k) {
        const std::size_t v = order[k];
        keptPrev[k] = prev[v];
        keptNext[k] = next[v];
        next[prev[v]] = next[v];
        prev[next[v]] = prev[v];
    }
    const std::vector<std::uint32_t> points = edgeLoopToPointLoop(loop);
    if (points.size() != n) return false;
    std::unordered_map<std::uint32_t, std::size_t> position;
    for (std::size_t k = 0; k < n; ++k)
        if (!position.emplace(points[k], k).second) return false;

    HoleRefill refill{*this, loop, position, hideAll, created, VelkTinEdgeTable(this), VelkTinEdgeTable(this)};
    const std::size_t first = order[0];
    if (!refill.build(points[first], points[next[first]], points[prev[first]])) return false;
    for (std::size_t k = 3; k < n; ++k) {
        const std::size_t v = order[k];
        if (!refill.insert(points[v], points[keptNext[k]], points[keptPrev[k]])) return false;
    }
    return true;
}
