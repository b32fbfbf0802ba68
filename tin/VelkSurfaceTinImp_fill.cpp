#include <algorithm>

#include "platform/math/VelkGeUtils.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkTinEdgeRecord.h"
#include "tin/VelkTinEdgeTable.h"

VelkTinEdgeRecord::VelkTinEdgeRecord(std::uint32_t tri, std::uint32_t e, VelkSurfaceTinImp* tin)
    : triangle(tri), edge(e)
{
    tin->endPointsOfEdge(tri, e, start, end);
    locked = tin->getEdgeLockedFlag(tri, e) ? 1 : 0;
}

std::vector<std::uint32_t> VelkSurfaceTinImp::edgeLoopToPointLoop(const std::deque<VelkTinEdgeRecord>& loop)
{
    std::vector<std::uint32_t> points;
    if (loop.size() < 3 || loop.front().end != loop.back().start) return points;
    points.push_back(loop.front().end);
    for (std::size_t k = 0; k + 1 < loop.size(); ++k) points.push_back(loop[k].start);
    return points;
}

bool VelkSurfaceTinImp::earClipPolygon(const std::vector<std::uint32_t>& points, std::vector<std::uint32_t>& ears)
{
    ears.clear();
    const std::uint32_t n = static_cast<std::uint32_t>(points.size());
    if (n < 3) return false;
    std::vector<KoGePoint3d> xyz(n);
    for (std::uint32_t k = 0; k < n; ++k) xyz[k] = getPoint3d(points[k]);
    std::vector<std::uint32_t> remaining(n);
    for (std::uint32_t k = 0; k < n; ++k) remaining[k] = k;
    double tolCcw = 0.1, tolInside = 0.1;
    std::size_t at = 0, mark = 0;
    while (remaining.size() > 3) {
        const std::size_t m = remaining.size();
        const std::uint32_t i = remaining[at], j = remaining[(at + 1) % m], k = remaining[(at + 2) % m];
        bool ear = VelkGeUtils::pointsInCcwOrder(xyz[i], xyz[j], xyz[k], tolCcw);
        // Every point of the loop counts, those already cut off included.
        for (std::uint32_t q = 0; ear && q < n; ++q)
            if (q != i && q != j && q != k)
                ear = VelkGeUtils::pointOutsideTriangle(xyz[q], xyz[i], xyz[j], xyz[k], tolInside);
        if (ear) {
            ears.insert(ears.end(), {i, j, k});
            remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>((at + 1) % m));
            tolCcw = tolInside = 0.1;
            at = mark = 0;
            continue;
        }
        at = (at + 1) % m;
        if (at != mark) continue;
        // A whole pass without an ear: retry with smaller tolerances, down to none.
        if (tolCcw == 0.0 && tolInside == 0.0) return false;
        tolCcw *= 0.1;
        tolInside *= 0.1;
    }
    ears.insert(ears.end(), remaining.begin(), remaining.end());
    return true;
}

bool VelkSurfaceTinImp::buildTrianglesFromEars(std::deque<VelkTinEdgeRecord>& loop,
                                               const std::vector<std::uint32_t>& ears, std::uint32_t* nextTriangle,
                                               VelkTinEdgeTable* table, bool hideAll, bool legalise,
                                               std::vector<std::uint32_t>* created)
{
    const std::vector<std::uint32_t> points = edgeLoopToPointLoop(loop);
    VelkTinEdgeTable local(this);
    VelkTinEdgeTable& matches = table ? *table : local;
    if (created) created->clear();
    const auto link = [&](std::uint32_t tri, std::uint32_t e, const VelkTinEdgeRecord& rec) {
        if (rec.triangle == kNoIndex) {
            matches.linkOrInsert(tri, e);
            return;
        }
        setNeighborPair(tri, e, rec.triangle, rec.edge);
        if (rec.locked) setEdgeLockedFlag(tri, e, true);
    };
    const std::size_t count = ears.size() / 3;
    for (std::size_t m = 0; m < count; ++m) {
        const std::uint32_t i = ears[3 * m], j = ears[3 * m + 1], k = ears[3 * m + 2];
        const VelkTinEdgeRecord a = loop[i], b = loop[j];
        std::uint32_t tri;
        if (nextTriangle && *nextTriangle != kNoIndex)
            tri = (*nextTriangle)++;
        else
            tri = addTriangle(1);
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
    if (legalise) legalizeInsideLoop(points, &matches);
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
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t p = points[i], q = points[(i + 1) % n], r = points[(i + n - 1) % n];
        std::uint32_t w = q;
        for (std::uint32_t guard = 0; guard <= m_records->triangleCount(); ++guard) {
            std::uint32_t t;
            Edge e;
            if (!findConnectingEdge(p, w, &t, &e)) break;
            const VelkSurfaceTinTriangle rec = *triangleRecord(t);
            const std::uint32_t x = rec.m_points[(e + 2) % 3];
            if (x == r || !processed(x)) break;
            const std::uint32_t nb = rec.m_neighbors[(e + 1) % 3];
            const std::uint32_t y = nb == kNoIndex ? kNoIndex : findOppositePointFromNeighbor(nb, t);
            if (y != kNoIndex && processed(y) && swapEdgeIfNotDelaunay(t, p, nb)) {
                // t is now (p, w, y) and nb (p, y, x).
                if (table) {
                    table->update(p, w, t, 0);
                    table->update(w, y, t, 1);
                    table->update(y, x, nb, 1);
                    table->update(x, p, nb, 2);
                }
                w = y;
            } else {
                w = x;
            }
            if (w == r || w == q) break;
        }
    }
    for (const std::uint32_t p : points) pointRecord(p)->m_flags &= ~VelkSurfaceTinPoint::kProcessed;
}
