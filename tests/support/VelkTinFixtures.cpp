/*
 * Builds small TINs by hand and offers the checks and edits that tests run on them. The hole
 * fixture starts from the range square and refines it through repeated calls of splitTriangle,
 * whose numbering of new triangles it depends on. Removing a point chains the rim of its star
 * first and then passes that loop to the refill. The remaining functions turn a TIN or a triangle
 * into text, bytes or a key that can be compared.
 */
#include "VelkTinFixtures.h"

#include <sstream>

#include <gtest/gtest.h>

#include "support/VelkTinMemoryStream.h"

#include "tin/VelkTinPredicates.h"

std::unique_ptr<VelkSurfaceTinImp> makeRangeSquareTin()
{
    auto tin = std::make_unique<VelkSurfaceTinImp>(true);
    std::uint32_t r[4];
    tin->getRangePoints(&r[0], &r[1], &r[2], &r[3]);
    tin->setCoordinates(r[0], -10, -10, 0);
    tin->setCoordinates(r[1], 10, -10, 0);
    tin->setCoordinates(r[2], 10, 10, 0);
    tin->setCoordinates(r[3], -10, 10, 0);
    const std::uint32_t t0 = tin->addTriangle(2), t1 = t0 + 1;
    tin->setPoints(t0, r[0], r[1], r[2]);
    tin->setPoints(t1, r[0], r[2], r[3]);
    // Edge e runs from corner e to corner e + 1, so the diagonal is edge 2 of t0 (UR to LL) and
    // edge 0 of t1 (LL to UR).
    tin->setNeighbors(t0, 2, t1, 0);
    tin->setNeighbor(t1, 0, t0);
    return tin;
}

std::uint32_t splitTriangle(VelkSurfaceTinImp& tin, std::uint32_t tri, double x, double y, double z)
{
    const std::uint32_t p = tin.addPoint(VelkSurfacePoint::kAddedPoint, 1);
    tin.setCoordinates(p, x, y, z);
    // Taken by value: setPoints on tri overwrites corners and the links below still need the old
    // neighbours.
    const VelkSurfaceTinTriangle old = *tin.triangleRecord(tri);
    const std::uint32_t t1 = tin.addTriangle(2), t2 = t1 + 1;
    tin.setPoints(tri, old.m_points[0], old.m_points[1], p);
    tin.setPoints(t1, old.m_points[1], old.m_points[2], p);
    tin.setPoints(t2, old.m_points[2], old.m_points[0], p);
    // In each of the three, edge 0 is the old outer edge, edge 1 leads to p and edge 2 comes back
    // from it.
    tin.setAllNeighbors(tri, old.m_neighbors[0], t1, t2);
    tin.setAllNeighbors(t1, old.m_neighbors[1], t2, tri);
    tin.setAllNeighbors(t2, old.m_neighbors[2], tri, t1);
    // The neighbour across old edge 0 still borders tri and needs no change. The other two must
    // now name t1 and t2, unless the edge was open.
    if (old.m_neighbors[1] != kNoIndex) tin.replaceNeighbor(old.m_neighbors[1], tri, t1);
    if (old.m_neighbors[2] != kNoIndex) tin.replaceNeighbor(old.m_neighbors[2], tri, t2);
    return p;
}

VelkHoleTin makeHoleTin()
{
    VelkHoleTin h{makeRangeSquareTin(), 0, 0, 0, 0, 0, kNoIndex};
    VelkSurfaceTinImp& tin = *h.tin;
    // Each split keeps (a, b, new) in the split triangle and appends (b, c, new), (c, a, new).
    h.p = splitTriangle(tin, 0, 4, -4, 1);     // t2 = (LR, UR, p)
    h.q = splitTriangle(tin, 2, 7, -1, 2);     // t4 = (UR, p, q)
    h.s = splitTriangle(tin, 4, 7, 1.5, 3);    // t6 = (p, q, s)
    h.w = splitTriangle(tin, 6, 6, -1.2, 4);   // t6 = (p, q, w), t8 = (q, s, w), t9 = (s, p, w)
    h.a = splitTriangle(tin, 6, 5.6, -2.1, 5); // t6 = (p, q, a), t10 = (q, w, a), t11 = (w, p, a)
    h.hole = 10;
    // What stays visible is t6, t8, t9 and t11, the four triangles that surround t10 within (p, q,
    // s).
    for (std::uint32_t t = 0; t < tin.records().triangleCount(); ++t)
        if (tin.triangleHasRangePoint(t) || t == h.hole) tin.setDeletedFlag(t, true);
    return h;
}

std::string checkTinTopology(VelkSurfaceTinImp& tin)
{
    std::ostringstream faults;
    int openEdges = 0;
    for (std::uint32_t tri = 0; tri < tin.records().triangleCount(); ++tri) {
        if (!tin.isInNetwork(tri)) continue;
        const VelkSurfaceTinTriangle t = *tin.triangleRecord(tri);
        const KoGePoint3d p0 = tin.getPoint3d(t.m_points[0]), p1 = tin.getPoint3d(t.m_points[1]),
                          p2 = tin.getPoint3d(t.m_points[2]);
        if (!isCounterClockwise(&p0.x, &p1.x, &p2.x)) faults << "triangle " << tri << " is not counter-clockwise\n";
        for (std::uint32_t e = 0; e < 3; ++e) {
            const std::uint32_t nb = t.m_neighbors[e];
            if (nb == kNoIndex) {
                ++openEdges;
                continue;
            }
            const VelkSurfaceTinTriangle n = *tin.triangleRecord(nb);
            const std::uint32_t f = n.findEdgeFacingNeighbor(tri);
            // Two counter-clockwise triangles run along their shared edge in opposite directions,
            // so the corners must match crosswise. An f of 3 or more means that the neighbour does
            // not name this triangle at all.
            if (f >= 3 || n.m_points[f] != t.m_points[(e + 1) % 3] || n.m_points[(f + 1) % 3] != t.m_points[e])
                faults << "triangle " << tri << " edge " << e << " and neighbour " << nb << " disagree\n";
        }
    }
    // The four sides of the range square are the only edges allowed to have no neighbour.
    if (openEdges != 4) faults << openEdges << " open edges, expected 4\n";
    return faults.str();
}

std::deque<VelkTinEdgeRecord> starLoop(VelkSurfaceTinImp& tin, std::uint32_t point, std::vector<std::uint32_t>& star)
{
    tin.findTrianglesAtPoint(point, star);
    std::vector<VelkTinEdgeRecord> rim;
    for (const std::uint32_t t : star) {
        const std::uint32_t i = tin.findPointIndexFromPoint(t, point);
        // The edge opposite corner i starts at corner i + 1, so this is the triangle outside the
        // star.
        const std::uint32_t nb = tin.getNeighborTriangleFromEdge(t, (i + 1) % 3);
        if (nb != kNoIndex) {
            rim.emplace_back(nb, tin.findEdgeFacingNeighbor(nb, t), &tin);
            continue;
        }
        // A hull edge of the range: the outer side runs against the star triangle's edge.
        std::uint32_t from = kNoIndex, to = kNoIndex;
        tin.endPointsOfEdge(t, (i + 1) % 3, from, to);
        rim.push_back(VelkTinEdgeRecord::open(to, from));
    }
    // The rim follows the order of the star, so each link is searched for. The star must be closed
    // and not empty: the loop ends only once every start has met a matching end.
    std::deque<VelkTinEdgeRecord> loop{rim[0]};
    while (loop.size() < rim.size())
        for (const VelkTinEdgeRecord& r : rim)
            if (r.end == loop.back().start) {
                loop.push_back(r);
                break;
            }
    return loop;
}

bool removePointByRefill(VelkSurfaceTinImp& tin, std::uint32_t point)
{
    std::vector<std::uint32_t> star;
    // The loop has to be taken before the removal, because it is read from the star's triangles
    // and their neighbours. If the refill then fails, the star is already gone and the point stays
    // marked deleted.
    const std::deque<VelkTinEdgeRecord> loop = starLoop(tin, point, star);
    if (!tin.removeTriangles(star)) return false;
    tin.setPointDeletedFlag(point, true);
    return tin.retriangulateHoleRandomized(loop, false, nullptr);
}

std::vector<unsigned char> tinStreamBytes(VelkSurfaceTinImp& tin)
{
    VelkTinMemoryStream out;
    // A failed write fails the running test, but the bytes gathered so far are still returned.
    EXPECT_TRUE(tin.writeTin(VelkTinMemoryStream::writeUInt, VelkTinMemoryStream::writeBytes, &out));
    return out.bytes;
}

VelkTriangleKey triangleKey(VelkSurfaceTinImp& tin, std::uint32_t tri)
{
    KoGePoint3d c[3];
    tin.getPoints(tri, c);
    int first = 0;
    // Corners (2,0), (2,3), (0,1) start at the third and give the key 0, 1, 2, 0, 2, 3; equal x is
    // decided by y.
    for (int k = 1; k < 3; ++k)
        if (c[k].x < c[first].x || (c[k].x == c[first].x && c[k].y < c[first].y)) first = k;
    VelkTriangleKey key{};
    for (int k = 0; k < 3; ++k) {
        key[static_cast<std::size_t>(2 * k)] = c[(first + k) % 3].x;
        key[static_cast<std::size_t>(2 * k + 1)] = c[(first + k) % 3].y;
    }
    return key;
}
