// Stitching a border into a TIN as locked edges, as paste and point replacement do. The half-edge
// table keeps, for every border piece, the half-edge of the triangle outside the border; a piece
// stitched from both sides cancels. Pieces the line walk split are remembered with their points.
#include <cmath>
#include <set>
#include <utility>

#include "foundation/VelkBitArray.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkTinEdgeTable.h"
#include "tin/VelkTinPasteStitch.h"
#include "tin/VelkTinPredicates.h"

// The list owns its entries: append takes them over, and remove and this destructor free them.
NonSimpleChildFootprintEdgeList::~NonSimpleChildFootprintEdgeList()
{
    for (NonSimpleChildFootprintEdge* entry : m_entries) delete entry;
}

// Direction counts: an entry for 4->9 is not found under 9, 4, so callers that want the other side
// swap the ends.
NonSimpleChildFootprintEdge* NonSimpleChildFootprintEdgeList::find(std::uint32_t start, std::uint32_t end) const
{
    for (NonSimpleChildFootprintEdge* entry : m_entries)
        if (entry->start == start && entry->end == end) return entry;
    return nullptr;
}

void NonSimpleChildFootprintEdgeList::append(std::unique_ptr<NonSimpleChildFootprintEdge> entry)
{
    // Stored before the release, so that the unique_ptr still frees the entry if append throws.
    m_entries.append(entry.get());
    (void)entry.release();
}

void NonSimpleChildFootprintEdgeList::remove(const NonSimpleChildFootprintEdge* entry)
{
    std::int32_t at = 0;
    if (!m_entries.find(const_cast<NonSimpleChildFootprintEdge*>(entry), at)) return;
    delete m_entries[at];
    m_entries.removeAt(at);
}

void VelkSurfaceFindPointsAlongLineCallbackForPaste::setTriangle(const std::vector<KoGePoint3d>& triangle)
{
    for (int k = 0; k < 3; ++k) m_triangle[k] = triangle[static_cast<std::size_t>(k)];
}

bool VelkSurfaceFindPointsAlongLineCallbackForPaste::acceptPoint(std::uint32_t point, bool testPosition)
{
    // Points from m_first up to but not including m_end are refused whatever their position: with
    // 100 and 110, point 109 is refused and 110 goes on to the next tests.
    if (m_first != kNoIndex && m_end != kNoIndex && point >= m_first && point < m_end) return false;
    if (!m_tin || !testPosition) return true;
    const KoGePoint3d p = m_tin->getPoint3d(point);
    const double v[9] = {m_triangle[0].x, m_triangle[0].y, m_triangle[0].z, m_triangle[1].x, m_triangle[1].y,
                         m_triangle[1].z, m_triangle[2].x, m_triangle[2].y, m_triangle[2].z};
    double c1 = 0.0, c2 = 0.0;
    (void)isPointInTriangle(v, p.x, p.y, nullptr, &c1, &c2);
    return c1 > 0.0 && c2 > 0.0;
}

namespace {

// The piece from -> to is a TIN edge now: its outside half-edge to -> from cancels a waiting
// from -> to, or waits itself. kFailed when the network lacks it.
VelkSurfaceStatus::Status recordOutsideHalfEdge(VelkSurfaceTinImp& tin, VelkTinEdgeTable& table, std::uint32_t from,
                                                std::uint32_t to)
{
    std::uint32_t tri = kNoIndex;
    VelkSurfaceTinImp::Edge edge = VelkSurfaceTin::kNoTriangleEdge;
    if (!tin.findConnectingEdge(to, from, &tri, &edge)) return VelkSurfaceStatus::kFailed;
    if (!table.take(from, to, nullptr, nullptr)) table.insert(tri, edge);
    return VelkSurfaceStatus::kOk;
}

// Position of m between a and b along the axis in which they differ most.
double fractionAlong(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& m)
{
    // Dividing by the larger difference keeps the result steady on lines nearly parallel to an
    // axis. From (0, 0) to (10, 4), m = (2.5, 1) gives 2.5 / 10 = 0.25. Ends that coincide in plan
    // give 0, which means the elevation of a.
    if (std::fabs(a.x - b.x) > std::fabs(a.y - b.y)) return (m.x - a.x) / (b.x - a.x);
    return b.y == a.y ? 0.0 : (m.y - a.y) / (b.y - a.y);
}

} // namespace

// Puts a->b in as a breakline and records its outside half-edges. If the insertion created no
// points that is a single half-edge; otherwise each part between neighbouring points gets its own,
// and the points are kept in list so that the piece can later be walked backwards or redone.
VelkSurfaceStatus::Status VelkSurfaceTinImp::insertFootprintEdge(
    std::uint32_t a, std::uint32_t b, VelkTinEdgeTable& table, NonSimpleChildFootprintEdgeList& list,
    VelkSurfaceFindPointsAlongLineCallbackForPaste* callback)
{
    std::vector<std::uint32_t> created;
    if (const VelkSurfaceStatus::Status inserted = insertBreaklineEdge(a, b, true, &created, false, true, callback, false);
        inserted != VelkSurfaceStatus::kOk)
        return inserted;
    if (created.empty()) return recordOutsideHalfEdge(*this, table, a, b);
    auto entry = std::make_unique<NonSimpleChildFootprintEdge>();
    entry->start = a;
    entry->end = b;
    // The points along the piece lie on the straight line from a to b in elevation too.
    const KoGePoint3d pa = getPoint3d(a), pb = getPoint3d(b);
    std::uint32_t previous = a;
    VelkSurfaceStatus::Status status = VelkSurfaceStatus::kOk;
    for (const std::uint32_t m : created) {
        // A repeated point would ask for an edge from a vertex to itself.
        if (m == previous) continue;
        // With elevations 10 at a and 20 at b, a point at fraction 0.25 gets 10 + 0.25 * 10 =
        // 12.5.
        pointRecord(m)->m_z = pa.z + fractionAlong(pa, pb, getPoint3d(m)) * (pb.z - pa.z);
        entry->points.push_back(m);
        status = recordOutsideHalfEdge(*this, table, previous, m);
        if (status != VelkSurfaceStatus::kOk) break;
        previous = m;
    }
    if (!entry->points.empty()) list.append(std::move(entry));
    if (status != VelkSurfaceStatus::kOk) return status;
    return recordOutsideHalfEdge(*this, table, previous, b);
}

VelkSurfaceStatus::Status VelkSurfaceTinImp::stitchFootprintEdge(
    std::uint32_t a, std::uint32_t b, VelkTinEdgeTable& table, NonSimpleChildFootprintEdgeList& list,
    VelkSurfaceFindPointsAlongLineCallbackForPaste* callback, const std::vector<KoGePoint3d>* triangle)
{
    // Two border points merged into one vertex give a piece without length, so there is nothing to
    // insert.
    if (a == b) return VelkSurfaceStatus::kOk;
    if (table.take(b, a, nullptr, nullptr)) return VelkSurfaceStatus::kOk;
    if (const NonSimpleChildFootprintEdge* reverse = list.find(b, a)) {
        // Stitched from the other side and split there: walk its points backwards.
        auto entry = std::make_unique<NonSimpleChildFootprintEdge>();
        entry->start = a;
        entry->end = b;
        // If 9->4 was split at 20 and 21, this piece runs 4, 21, 20, 9. The first side left the
        // half-edges 4->21, 21->20 and 20->9 waiting, and recording the parts 4->21, 21->20 and
        // 20->9 takes each of them out.
        entry->points.assign(reverse->points.rbegin(), reverse->points.rend());
        std::uint32_t previous = a;
        VelkSurfaceStatus::Status status = VelkSurfaceStatus::kOk;
        std::vector<std::uint32_t> steps(entry->points);
        steps.push_back(b);
        list.append(std::move(entry));
        for (const std::uint32_t m : steps) {
            status = recordOutsideHalfEdge(*this, table, previous, m);
            if (status != VelkSurfaceStatus::kOk) break;
            previous = m;
        }
        return status;
    }
    if (callback && triangle && triangle->size() == 3) callback->setTriangle(*triangle);
    return insertFootprintEdge(a, b, table, list, callback);
}

VelkSurfaceStatus::Status VelkSurfaceTinImp::resolveUnmatchedFootprintEdges(VelkTinEdgeTable& table,
                                                                            NonSimpleChildFootprintEdgeList& list)
{
    // The lost half-edges arrive as a flat list of start, end, start, end, hence the steps of two
    // below.
    std::vector<std::uint32_t> lost;
    table.relocate(lost);
    if (lost.empty()) return VelkSurfaceStatus::kOk;
    // Half-edges taken out by an earlier re-insertion of this pass are not lost any more.
    std::set<std::pair<std::uint32_t, std::uint32_t>> taken;
    VelkSurfaceStatus::Status status = VelkSurfaceStatus::kOk;
    for (std::size_t k = 0; k + 1 < lost.size() && status == VelkSurfaceStatus::kOk; k += 2) {
        const std::uint32_t p = lost[k], q = lost[k + 1];
        if (taken.count({p, q})) continue;
        const NonSimpleChildFootprintEdge* owner = nullptr;
        for (std::int32_t i = 0; i < list.size() && !owner; ++i) {
            const NonSimpleChildFootprintEdge& entry = list.at(i);
            std::uint32_t previous = entry.start;
            for (std::size_t j = 0; j <= entry.points.size(); ++j) {
                const std::uint32_t m = j < entry.points.size() ? entry.points[j] : entry.end;
                // The table holds outside half-edges, which run against the piece: the part
                // previous->m waits as m->previous, so the comparison is crossed.
                if (previous == q && m == p) owner = &entry;
                previous = m;
            }
        }
        // The whole piece is redone, not just the lost part, so the half-edges of all its parts
        // leave the table first; leftovers would get mixed up with the ones the re-insertion
        // records.
        if (owner) {
            std::uint32_t previous = owner->start;
            for (std::size_t j = 0; j <= owner->points.size(); ++j) {
                const std::uint32_t m = j < owner->points.size() ? owner->points[j] : owner->end;
                (void)table.take(m, previous, nullptr, nullptr);
                taken.insert({m, previous});
                previous = m;
            }
            // Copied out because remove deletes the entry that owner points to.
            const std::uint32_t start = owner->start, end = owner->end;
            list.remove(owner);
            status = insertFootprintEdge(start, end, table, list, nullptr);
        } else if (table.take(p, q, nullptr, nullptr)) {
            taken.insert({p, q});
            // An unsplit half-edge p->q stands for the piece q->p, so the ends are swapped.
            status = insertFootprintEdge(q, p, table, list, nullptr);
        } else {
            status = VelkSurfaceStatus::kFailed;
        }
    }
    // A re-insertion can disturb other border edges, so the table is checked again. There is no
    // second round: a half-edge still missing fails the stitch.
    lost.clear();
    table.relocate(lost);
    return lost.empty() ? status : VelkSurfaceStatus::kFailed;
}

void VelkSurfaceTinImp::collectTrianglesInsideFootprint(const VelkTinEdgeTable& table, std::vector<std::uint32_t>& out)
{
    out.clear();
    VelkBitArray visited(m_records->triangleCount());
    VelkTinEdgeTable::Iterator it(table);
    std::uint32_t p = kNoIndex, q = kNoIndex;
    while (it.next(&p, &q)) {
        std::uint32_t seed = kNoIndex, opposite = kNoIndex;
        // The triangle holding q->p lies across the outside half-edge p->q, so it is inside and
        // starts a flood. Seeds already reached are skipped, so separate insides are each
        // collected once.
        if (!findConnectingEdgeOppositePoint(q, p, &seed, &opposite) || visited[seed]) continue;
        visited.set(seed, true);
        out.push_back(seed);
        // The output doubles as the queue: it grows while it is walked, starting at the new seed.
        for (std::size_t k = out.size() - 1; k < out.size(); ++k) {
            const VelkSurfaceTinTriangle t = *triangleRecord(out[k]);
            for (std::uint32_t edge = 0; edge < 3; ++edge) {
                const std::uint32_t nb = t.m_neighbors[edge];
                if (nb == kNoIndex || visited[nb]) continue;
                // The neighbour's side of this edge runs opposite to the triangle's own; if that
                // half-edge is in the table, the neighbour is outside and the flood stops.
                if (table.find(t.m_points[(edge + 1) % 3], t.m_points[edge], nullptr, nullptr)) continue;
                visited.set(nb, true);
                out.push_back(nb);
            }
        }
    }
}
