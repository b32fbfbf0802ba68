/*
 * Cuts a ring into triangles by ear clipping and returns them as index triples into that ring. The
 * remaining corners form a circular linked list, a priority queue proposes the smallest corner
 * next, and a grid of vertices limits what each ear test reads. Every cut unlinks a corner and
 * queues its two neighbours again, until three corners remain. A left turn is taken as convex, so
 * the ring is expected counter-clockwise. The triangles are moved out at the end, so a clipper
 * serves for one run.
 */
#include "platform/math/VelkPolygonTriangulator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

#include "platform/math/VelkPreciseMath.h"

namespace {

double orient(const KoGePoint2d& a, const KoGePoint2d& b, const KoGePoint2d& c)
{
    return VelkPreciseMath::cross(b.x - a.x, b.y - a.y, c.x - a.x, c.y - a.y);
}

// Keeps a reference to the ring, not a copy, so the ring must outlive the clipper and stay
// unchanged.
class EarClipper {
public:
    explicit EarClipper(const std::vector<KoGePoint2d>& ring) : m_ring(ring), m_prev(ring.size()), m_next(ring.size())
    {
        const auto n = static_cast<std::int32_t>(ring.size());
        for (std::int32_t k = 0; k < n; ++k) {
            // Adding n keeps the value from going negative: for k = 0 and n = 5 it is 4.
            m_prev[static_cast<std::size_t>(k)] = (k + n - 1) % n;
            m_next[static_cast<std::size_t>(k)] = (k + 1) % n;
        }
        m_remaining = n;
        buildGrid();
    }

    // Small ears first: they keep the triangles well shaped and the ear tests local. A corner is
    // queued again when its neighbours change; when the queue runs dry every corner is queued once
    // more (a removed corner may have unblocked another), and if that finds nothing either, the most
    // convex corner is cut.
    std::vector<std::array<std::int32_t, 3>> run()
    {
        for (std::int32_t k = 0; k < static_cast<std::int32_t>(m_ring.size()); ++k) enqueue(k);
        // True while a full requeue has brought no cut yet. Each cut clears it, and a forced cut
        // also shortens the ring, so the loop ends.
        bool requeuedAll = false;
        while (m_remaining > 3) {
            if (m_queue.empty()) {
                if (!requeuedAll) {
                    std::int32_t k = m_anchor;
                    for (std::int32_t count = 0; count < m_remaining; ++count, k = next(k)) enqueue(k);
                    requeuedAll = true;
                } else {
                    clipCorner(cutMostConvex(m_anchor), false);
                    requeuedAll = false;
                }
                continue;
            }
            const QueueEntry top = m_queue.top();
            m_queue.pop();
            const auto corner = top.corner;
            // Queue entries cannot be changed in place, so outdated ones are recognised here. If
            // corner 7 was queued with stamp 1 and again with stamp 2, the first entry is dropped.
            if (m_removed[static_cast<std::size_t>(corner)] || top.stamp != m_stamp[static_cast<std::size_t>(corner)])
                continue;
            const std::int32_t before = prev(corner);
            const std::int32_t after = next(corner);
            const double turn = orient(pt(before), pt(corner), pt(after));
            if (turn == 0.0) {
                clipCorner(corner, false); // straight or a spike: no area to cover
            } else if (turn > 0.0 && isClearEar(before, corner, after)) {
                clipCorner(corner, true);
            } else {
                // A reflex or blocked corner leaves the queue until a neighbour is cut or
                // everything is requeued.
                continue;
            }
            requeuedAll = false;
        }
        const std::int32_t corner = m_anchor;
        // The last three corners skip the ear test, as no other vertex remains. A triangle without
        // area or turning right is left out.
        if (m_remaining == 3 && orient(pt(prev(corner)), pt(corner), pt(next(corner))) > 0.0)
            m_triangles.push_back({prev(corner), corner, next(corner)});
        return std::move(m_triangles);
    }

private:
    const KoGePoint2d& pt(std::int32_t k) const { return m_ring[static_cast<std::size_t>(k)]; }
    std::int32_t prev(std::int32_t k) const { return m_prev[static_cast<std::size_t>(k)]; }
    std::int32_t next(std::int32_t k) const { return m_next[static_cast<std::size_t>(k)]; }

    // Vertices filed in square cells (about two per cell), so that an ear reads only the vertices
    // near it.
    void buildGrid()
    {
        KoGePoint2d lo = m_ring[0], hi = m_ring[0];
        for (const auto& p : m_ring) {
            lo.set(std::min(lo.x, p.x), std::min(lo.y, p.y));
            hi.set(std::max(hi.x, p.x), std::max(hi.y, p.y));
        }
        m_gridMin = lo;
        // The tiny minimum keeps the cell size above zero when all the points coincide.
        const double side = std::max({hi.x - lo.x, hi.y - lo.y, 1e-300});
        // A ring of 200 vertices gets 10 cells per side: 100 cells, two vertices each on average.
        m_cellsPerSide = std::clamp(static_cast<std::int32_t>(std::sqrt(m_ring.size() / 2.0)), 1, 2048);
        // Slightly enlarged so that the farthest vertex still falls within the last cell.
        m_cellSize = side / m_cellsPerSide * (1.0 + 1e-9);
        m_grid.assign(static_cast<std::size_t>(m_cellsPerSide) * static_cast<std::size_t>(m_cellsPerSide), {});
        m_removed.assign(m_ring.size(), false);
        m_stamp.assign(m_ring.size(), 0);
        // Vertices stay filed after they are cut; isClearEar skips them by m_removed.
        for (std::int32_t k = 0; k < static_cast<std::int32_t>(m_ring.size()); ++k)
            m_grid[cellIndex(cellOf(pt(k).x, m_gridMin.x), cellOf(pt(k).y, m_gridMin.y))].push_back(k);
    }
    std::int32_t cellOf(double v, double origin) const
    {
        return static_cast<std::int32_t>(std::clamp(std::floor((v - origin) / m_cellSize), 0.0, m_cellsPerSide - 1.0));
    }
    std::size_t cellIndex(std::int32_t i, std::int32_t j) const
    {
        return static_cast<std::size_t>(j) * static_cast<std::size_t>(m_cellsPerSide) + static_cast<std::size_t>(i);
    }

    // Unlinks k.
    std::int32_t remove(std::int32_t k)
    {
        m_removed[static_cast<std::size_t>(k)] = true;
        const std::int32_t before = prev(k);
        const std::int32_t after = next(k);
        m_next[static_cast<std::size_t>(before)] = after;
        m_prev[static_cast<std::size_t>(after)] = before;
        --m_remaining;
        return before;
    }

    // No other remaining vertex lies in or on the triangle; copies of its corners (the ends of a
    // bridge) do not count.
    bool isClearEar(std::int32_t a, std::int32_t b, std::int32_t c) const
    {
        const KoGePoint2d &pa = pt(a), &pb = pt(b), &pc = pt(c);
        const double minX = std::min({pa.x, pb.x, pc.x}), maxX = std::max({pa.x, pb.x, pc.x});
        const double minY = std::min({pa.y, pb.y, pc.y}), maxY = std::max({pa.y, pb.y, pc.y});
        for (std::int32_t j = cellOf(minY, m_gridMin.y); j <= cellOf(maxY, m_gridMin.y); ++j)
            for (std::int32_t i = cellOf(minX, m_gridMin.x); i <= cellOf(maxX, m_gridMin.x); ++i)
                for (const std::int32_t v : m_grid[cellIndex(i, j)]) {
                    if (m_removed[static_cast<std::size_t>(v)] || v == a || v == b || v == c) continue;
                    const KoGePoint2d& p = pt(v);
                    if (p.x < minX || p.x > maxX || p.y < minY || p.y > maxY) continue;
                    if (p == pa || p == pb || p == pc) continue;
                    // Zero counts as blocking, so a vertex on a side stops the ear: (2, 2) on the
                    // long side of (0, 0), (4, 0), (0, 4) does.
                    if (orient(pa, pb, p) >= 0.0 && orient(pb, pc, p) >= 0.0 && orient(pc, pa, p) >= 0.0) return false;
                }
        return true;
    }

    // The corner turning most to the left; start is any corner still in the ring.
    std::int32_t cutMostConvex(std::int32_t start) const
    {
        std::int32_t best = start;
        // Lower than any turn, so a corner is chosen even when all of them turn right.
        double bestTurn = -std::numeric_limits<double>::infinity();
        std::int32_t k = start;
        for (std::int32_t count = 0; count < m_remaining; ++count, k = next(k)) {
            // This is twice the signed area of the corner's triangle, so a large corner can win
            // over a sharper small one.
            const double turn = orient(pt(prev(k)), pt(k), pt(next(k)));
            if (turn > bestTurn) {
                bestTurn = turn;
                best = k;
            }
        }
        return best;
    }

    // Removes corner, as a triangle when it turns left and emit is set, and requeues its neighbours.
    void clipCorner(std::int32_t corner, bool emit)
    {
        const std::int32_t before = prev(corner);
        const std::int32_t after = next(corner);
        // The forced cut in run passes emit as false, yet still yields a triangle here when its
        // corner turns left; straight corners yield none.
        if (emit || orient(pt(before), pt(corner), pt(after)) > 0.0) m_triangles.push_back({before, corner, after});
        remove(corner);
        // The cut corner may have been the anchor, and its own links are no longer maintained, so
        // the anchor moves to a corner still in the ring.
        m_anchor = before;
        // Queued after the removal, so that the sizes are measured with the new neighbours.
        enqueue(before);
        enqueue(after);
    }

    struct QueueEntry {
        double size;
        std::int32_t corner;
        std::uint32_t stamp;
        bool operator<(const QueueEntry& other) const { return size > other.size; } // smallest on top
    };

    void enqueue(std::int32_t corner)
    {
        const KoGePoint2d& a = pt(prev(corner));
        const KoGePoint2d& b = pt(corner);
        const KoGePoint2d& c = pt(next(corner));
        // The longest side squared, which orders corners as the length would without a square
        // root: sides 3, 4 and 5 give 25.
        const double size = std::max({(b - a).lengthSqrd(), (c - b).lengthSqrd(), (a - c).lengthSqrd()});
        // Raising the stamp retires every earlier entry of this corner.
        m_queue.push({size, corner, ++m_stamp[static_cast<std::size_t>(corner)]});
    }

    const std::vector<KoGePoint2d>& m_ring;
    std::vector<std::int32_t> m_prev;
    std::vector<std::int32_t> m_next;
    std::int32_t m_remaining = 0;
    std::vector<std::array<std::int32_t, 3>> m_triangles;
    std::vector<bool> m_removed;
    KoGePoint2d m_gridMin;
    double m_cellSize = 1.0;
    std::int32_t m_cellsPerSide = 1;
    std::vector<std::vector<std::int32_t>> m_grid;
    std::priority_queue<QueueEntry> m_queue;
    std::vector<std::uint32_t> m_stamp;
    // A corner still in the ring, where walks over the remaining corners begin.
    std::int32_t m_anchor = 0;
};

} // namespace

// Gives at most two triangles fewer than the ring has vertices: a square takes one cut plus the
// final three corners. Fewer than three points give none, which also spares the clipper an empty
// ring.
std::vector<std::array<std::int32_t, 3>> velkTriangulateRing(const std::vector<KoGePoint2d>& ring)
{
    if (ring.size() < 3) return {};
    return EarClipper(ring).run();
}
