#include <cstdint>

#include "platform/math/VelkGeUtils.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkTinEdgeRecord.h"
#include "tin/VelkTinEdgeTable.h"

namespace {

// Entry 0 and 4 left (smallest x, ties smaller y), 1 bottom (smallest y, ties larger x),
// 2 right (largest x, ties larger y), 3 top (largest y, ties smaller x).
bool winsExtreme(const VelkSurfaceTinPoint& p, const VelkSurfaceTinPoint& holder, int which)
{
    switch (which) {
    case 1:
        return p.m_y < holder.m_y || (p.m_y == holder.m_y && p.m_x > holder.m_x);
    case 2:
        return p.m_x > holder.m_x || (p.m_x == holder.m_x && p.m_y > holder.m_y);
    case 3:
        return p.m_y > holder.m_y || (p.m_y == holder.m_y && p.m_x < holder.m_x);
    default:
        return p.m_x < holder.m_x || (p.m_x == holder.m_x && p.m_y < holder.m_y);
    }
}

} // namespace

void VelkSurfaceTinImp::updateExtremePoint(std::uint32_t extremes[5], int which, std::uint32_t point)
{
    if (which == 4) which = 0;
    if (!winsExtreme(*pointRecord(point), *pointRecord(extremes[which]), which)) return;
    extremes[which] = point;
    if (which == 0) extremes[4] = point;
}

void VelkSurfaceTinImp::updateExtremePoints(std::uint32_t extremes[5], std::uint32_t point)
{
    for (int which = 0; which < 4; ++which) updateExtremePoint(extremes, which, point);
}

bool VelkSurfaceTinImp::recomputeExteriorTriangles(bool updateAll, bool hideAll, bool skipCheck)
{
    if (getNumberOfTriangles() == 0) return true;
    const std::uint32_t* r = m_rangePoints;
    const std::uint32_t guardLimit = m_records->triangleCount();
    // The triangle of each hull edge ri -> r(i+1): the last one of a clockwise turn around ri.
    std::uint32_t hull[4];
    for (int i = 0; i < 4; ++i) {
        std::uint32_t t = ownerTriangle(r[i]);
        for (std::uint32_t guard = 0; t != kNoIndex && guard <= guardLimit; ++guard) {
            const std::uint32_t next = nextTriangleAtPoint(r[i], t, VelkSurfaceTin::kClockwise);
            if (next == kNoIndex) break;
            t = next;
        }
        if (t == kNoIndex) return false;
        hull[i] = t;
    }
    // Fan i: counter-clockwise around ri from hull[i] up to, not including, hull[i - 1].
    std::vector<std::uint32_t> fans[4];
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t stop = hull[(i + 3) % 4];
        std::uint32_t t = hull[i];
        for (std::uint32_t guard = 0; t != kNoIndex && t != stop && guard <= guardLimit; ++guard) {
            fans[i].push_back(t);
            t = nextTriangleAtPoint(r[i], t, VelkSurfaceTin::kCounterClockwise);
        }
    }
    if (!skipCheck) {
        bool allCcw = true;
        for (const auto& fan : fans)
            for (const std::uint32_t t : fan) {
                KoGePoint3d p[3];
                getPoints(t, p);
                allCcw = allCcw && VelkGeUtils::pointsInCcwOrder2d({p[0].x, p[0].y}, {p[1].x, p[1].y},
                                                                   {p[2].x, p[2].y}) == VelkGeUtils::kCounterClockwise;
            }
        if (allCcw) return true;
    }

    VelkBitArray marked(guardLimit);
    for (const auto& fan : fans)
        for (const std::uint32_t t : fan) marked.set(t, true);
    const auto oppositeOf = [&](std::uint32_t t, std::uint32_t corner, std::uint32_t& u, std::uint32_t& v) {
        const VelkSurfaceTinTriangle& rec = *triangleRecord(t);
        const std::uint32_t k = rec.findPointIndexFromPoint(corner);
        u = rec.m_points[(k + 1) % 3];
        v = rec.m_points[(k + 2) % 3];
    };
    std::uint32_t s[4];
    for (int i = 0; i < 4; ++i) {
        std::uint32_t u;
        oppositeOf(hull[i], r[i], u, s[i]);
    }
    std::uint32_t ext[5] = {s[3], s[0], s[1], s[2], s[3]};
    for (int i = 0; i < 4; ++i)
        for (std::size_t k = 1; k < fans[i].size(); ++k) {
            std::uint32_t u, v;
            oppositeOf(fans[i][k], r[i], u, v);
            for (const std::uint32_t p : k == 1 ? std::vector<std::uint32_t>{u, v} : std::vector<std::uint32_t>{v}) {
                if (updateAll) {
                    updateExtremePoints(ext, p);
                } else {
                    updateExtremePoint(ext, i, p);
                    updateExtremePoint(ext, i + 1, p);
                }
            }
        }

    // The border of the data as seen from the fans, clockwise around the data.
    std::vector<VelkTinEdgeRecord> border;
    std::vector<std::uint32_t> removal;
    constexpr std::size_t kNoStart = SIZE_MAX;
    std::size_t chainStart[4] = {kNoStart, kNoStart, kNoStart, kNoStart};
    for (int i = 3; i >= 0; --i)
        for (std::size_t k = 1; k < fans[i].size(); ++k) {
            const std::uint32_t t = fans[i][k];
            const std::uint32_t nb = triangleRecord(t)->findOppositeNeighborFromPoint(r[i]);
            const std::uint32_t e = nb == kNoIndex ? 3u : static_cast<std::uint32_t>(findEdgeFacingNeighbor(nb, t));
            VelkTinEdgeRecord rec;
            if (nb == kNoIndex || marked[nb]) {
                std::uint32_t u, v;
                oppositeOf(t, r[i], u, v);
                rec = VelkTinEdgeRecord::open(v, u);
            } else {
                rec = VelkTinEdgeRecord(nb, e, this);
            }
            if (rec.end == ext[i + 1]) chainStart[i] = border.size();
            border.push_back(rec);
            removal.push_back(t);
        }
    // An extreme inside a straight run of the hull can end a record of the neighbouring fan.
    for (int i = 0; i < 4; ++i)
        for (std::size_t k = 0; chainStart[i] == kNoStart && k < border.size(); ++k)
            if (border[k].end == ext[i + 1]) chainStart[i] = k;
    std::deque<VelkTinEdgeRecord> chains[4];
    for (int i = 0; i < 4 && !border.empty(); ++i) {
        if (ext[i] == ext[i + 1] || chainStart[i] == kNoStart) continue;
        for (std::size_t k = 0; k < border.size(); ++k) {
            const VelkTinEdgeRecord& rec = border[(chainStart[i] + k) % border.size()];
            if (rec.end == ext[i]) break;
            chains[i].push_back(rec);
        }
    }
    removeTriangles(removal);
    for (int i = 0; i < 4; ++i) {
        setPoints(hull[i], r[(i + 1) % 4], ext[i + 1], r[i]);
        setAllNeighbors(hull[i], kNoIndex, kNoIndex, kNoIndex);
        setDeletedFlag(hull[i], true);
        marked.set(hull[i], false);
    }
    // Chain edges stay locked while the corners fill, so the fill's own edges along them do too.
    std::vector<VelkTinEdgeRecord> lockedForFill;
    for (auto& chain : chains)
        for (VelkTinEdgeRecord& rec : chain) {
            if (rec.triangle == kNoIndex || rec.locked) continue;
            setEdgeLockedFlag(rec.triangle, rec.edge, true);
            rec.locked = 1;
            lockedForFill.push_back(rec);
        }
    bool closed = true;
    VelkTinEdgeTable table(this);
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t before = hull[(i + 3) % 4];
        if (ext[i] == ext[i + 1]) {
            setNeighborPair(before, 0, hull[i], 1);
            continue;
        }
        std::deque<VelkTinEdgeRecord> loop = chains[i];
        loop.emplace_back(before, 0, this);
        loop.emplace_back(hull[i], 1, this);
        closed = fillPolygonByEarClipping(loop, nullptr, &table, hideAll, true) == 0 && closed;
    }
    for (const VelkTinEdgeRecord& rec : lockedForFill) setEdgeLockedFlagBothSides(rec.triangle, rec.edge, false);
    return closed;
}

namespace {

// The border walk of one corner of triangulateExteriorRegion: backwards along the open border from
// the corner's later extreme to its earlier one. Where the border touches itself at a point, the
// pocket it closes is filled at once, so that the corner's own loop stays simple.
class CornerBorderWalk {
public:
    CornerBorderWalk(VelkSurfaceTinImp& tin, const std::uint32_t extremes[5]) : m_tin(tin), m_extremes(extremes) {}
    ~CornerBorderWalk() { clearMarks(); }
    CornerBorderWalk(const CornerBorderWalk&) = delete;
    CornerBorderWalk& operator=(const CornerBorderWalk&) = delete;

    // The border from extreme corner + 1 back to extreme corner; false when it meets another
    // extreme first or a point that beats one, leaves the network or runs longer than the network.
    bool walk(int corner, std::deque<VelkTinEdgeRecord>& loop);

private:
    bool isOtherExtreme(std::uint32_t point, std::uint32_t target) const
    {
        for (int k = 0; k < 4; ++k)
            if (m_extremes[k] == point && point != target) return true;
        return false;
    }
    // Extremes given by the caller that a border point beats are none: the corners would not close.
    bool beatsAnExtreme(std::uint32_t point)
    {
        const VelkSurfaceTinPoint& p = *m_tin.pointRecord(point);
        for (int k = 0; k < 4; ++k)
            if (winsExtreme(p, *m_tin.pointRecord(m_extremes[k]), k)) return true;
        return false;
    }
    bool isMarked(std::uint32_t point) { return m_tin.pointRecord(point)->m_flags & VelkSurfaceTinPoint::kProcessed; }
    void mark(std::uint32_t point)
    {
        m_tin.pointRecord(point)->m_flags |= VelkSurfaceTinPoint::kProcessed;
        m_marked.push_back(point);
    }
    void unmark(std::uint32_t point) { m_tin.pointRecord(point)->m_flags &= ~VelkSurfaceTinPoint::kProcessed; }
    void clearMarks()
    {
        for (const std::uint32_t point : m_marked) unmark(point);
        m_marked.clear();
    }
    // False when no record of the loop left the point where the border touches itself, or the
    // pocket could not be filled.
    bool fillPocket(std::deque<VelkTinEdgeRecord>& loop, const VelkTinEdgeRecord& closing);

    VelkSurfaceTinImp& m_tin;
    const std::uint32_t* m_extremes;
    std::vector<std::uint32_t> m_marked;
};

bool CornerBorderWalk::walk(int corner, std::deque<VelkTinEdgeRecord>& loop)
{
    const std::uint32_t target = m_extremes[corner];
    std::uint32_t point = m_extremes[corner + 1];
    std::uint32_t tri = m_tin.ownerTriangle(point);
    mark(point);
    for (std::uint32_t guard = 0; point != target; ++guard) {
        if (tri == kNoIndex || guard > m_tin.records().triangleCount()) return false;
        VelkSurfaceTinImp::Edge edge = VelkSurfaceTin::kNoTriangleEdge;
        std::uint32_t previous = kNoIndex;
        m_tin.findNextBoundaryEdge(point, tri, edge, previous);
        if (previous == kNoIndex || isOtherExtreme(previous, target) || beatsAnExtreme(previous)) return false;
        const VelkTinEdgeRecord rec(tri, edge, &m_tin);
        if (isMarked(previous)) {
            if (!fillPocket(loop, rec)) return false;
        } else {
            mark(previous);
            loop.push_back(rec);
        }
        point = previous;
    }
    clearMarks();
    return true;
}

// The records collected since the walk left the point where the border touches itself, closed by
// the edge that comes back to it, form a pocket of the exterior: filled hidden, taken off the loop.
bool CornerBorderWalk::fillPocket(std::deque<VelkTinEdgeRecord>& loop, const VelkTinEdgeRecord& closing)
{
    std::size_t from = loop.size();
    do {
        if (from == 0) return false;
        --from;
    } while (loop[from].end != closing.start);
    std::deque<VelkTinEdgeRecord> pocket(loop.begin() + static_cast<std::ptrdiff_t>(from), loop.end());
    loop.erase(loop.begin() + static_cast<std::ptrdiff_t>(from), loop.end());
    for (const VelkTinEdgeRecord& rec : pocket) unmark(rec.start);
    pocket.push_back(closing);
    mark(closing.start);
    return m_tin.fillPolygonByEarClipping(pocket, nullptr, nullptr, true, true) == 0;
}

} // namespace

bool VelkSurfaceTinImp::triangulateExteriorRegion(std::uint32_t left, std::uint32_t bottom, std::uint32_t right,
                                                  std::uint32_t top, bool tryScratch)
{
    const std::uint32_t extremes[5] = {left, bottom, right, top, left};
    const std::uint32_t* r = m_rangePoints;
    for (int i = 0; i < 4; ++i)
        if (r[i] == kNoIndex || isRangePoint(extremes[i]) || ownerTriangle(extremes[i]) == kNoIndex) return false;
    std::uint32_t owners[4];
    for (int i = 0; i < 4; ++i) owners[i] = ownerTriangle(extremes[i]);
    // The hidden triangle on each range edge ri -> r(i+1), with extreme i + 1 as its apex.
    std::uint32_t corners[4];
    for (int i = 0; i < 4; ++i) {
        corners[i] = addTriangle(1);
        setPoints(corners[i], r[i], r[(i + 1) % 4], extremes[i + 1]);
        trackEditedTriangle(corners[i]);
        setDeletedFlag(corners[i], true);
    }
    for (int i = 0; i < 4; ++i) pointRecord(extremes[i])->m_owner = owners[i];

    for (int i = 0; i < 4; ++i) {
        const std::uint32_t before = corners[(i + 3) % 4];
        if (extremes[i] == extremes[i + 1]) {
            setNeighbors(before, 1, corners[i], 2);
            continue;
        }
        std::deque<VelkTinEdgeRecord> loop;
        if (!CornerBorderWalk(*this, extremes).walk(i, loop)) return false;
        loop.emplace_back(before, 1, this);
        loop.emplace_back(corners[i], 2, this);
        if (tryScratch) {
            const int scratch = fillPolygonByScratchTin(loop, nullptr, nullptr, true);
            if (scratch == 0) continue;
            if (scratch == 2) return false;
        }
        if (fillPolygonByEarClipping(loop, nullptr, nullptr, true, true) != 0) return false;
    }
    return true;
}
