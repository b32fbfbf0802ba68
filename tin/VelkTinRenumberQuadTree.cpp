/*
 * Sorts point numbers into a quadtree by position, then copies points and triangles leaf by leaf
 * into new records, so that neighbours in plan get nearby numbers. Insert the points first, then
 * call placePoints before placeTriangles: the latter sets kProcessed on the TIN's own point
 * records, and points copied afterwards would carry that mark. Leaves hold numbers without
 * positions, and a split reads the positions from the TIN again, so points must not move while the
 * tree is built.
 */
#include "tin/VelkTinRenumberQuadTree.h"

#include "platform/utility/VelkProgress.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkSurfaceTinOldNewIndexMapImp.h"

VelkTinRenumberQuadTree::VelkTinRenumberQuadTree(double xmin, double ymin, double xmax, double ymax,
                                                 VelkSurfaceTinImp* tin, std::uint32_t bucketCapacity)
    : m_centreX((xmin + xmax) / 2), m_centreY((ymin + ymax) / 2), m_xmin(xmin), m_xmax(xmax), m_ymin(ymin),
      m_ymax(ymax), m_bucketCapacity(bucketCapacity), m_tin(tin)
{
    m_bucket.reserve(bucketCapacity);
}

VelkTinRenumberQuadTree& VelkTinRenumberQuadTree::childFor(const KoGePoint3d& position)
{
    // Bit 0 means right and bit 1 means up, the numbering split() uses for its boxes; the two must
    // agree. With the centre at (5, 5), a point at (7, 5) goes to child 1.
    const int k = (position.x > m_centreX ? 1 : 0) + (position.y > m_centreY ? 2 : 0);
    return *m_children[k];
}

bool VelkTinRenumberQuadTree::canSplit(const KoGePoint3d& position) const
{
    const bool samePosition = m_onePosition && position.x == m_firstPosition.x && position.y == m_firstPosition.y;
    // One axis that can still be halved is enough. An axis is used up when the rounded centre
    // falls on one of its bounds.
    const bool halvable = (m_centreX > m_xmin && m_centreX < m_xmax) || (m_centreY > m_ymin && m_centreY < m_ymax);
    return !samePosition && halvable;
}

void VelkTinRenumberQuadTree::insertPoint(std::uint32_t point, const KoGePoint3d& position)
{
    VelkTinRenumberQuadTree* node = this;
    while (true) {
        if (!node->m_leaf) {
            node = &node->childFor(position);
            continue;
        }
        if (node->m_bucket.size() >= node->m_bucketCapacity && node->canSplit(position)) {
            node->split();
            continue;
        }
        // These two fields sum up the whole bucket, so canSplit need not read its points again.
        if (node->m_bucket.empty())
            node->m_firstPosition = position;
        else if (position.x != node->m_firstPosition.x || position.y != node->m_firstPosition.y)
            node->m_onePosition = false;
        node->m_bucket.push_back(point);
        return;
    }
}

void VelkTinRenumberQuadTree::split()
{
    const double xs[3] = {m_xmin, m_centreX, m_xmax};
    const double ys[3] = {m_ymin, m_centreY, m_ymax};
    for (int k = 0; k < 4; ++k) {
        const int i = k & 1, j = k >> 1;
        m_children[k] =
            std::make_unique<VelkTinRenumberQuadTree>(xs[i], ys[j], xs[i + 1], ys[j + 1], m_tin, m_bucketCapacity);
    }
    // Points go straight into the children, which may split in turn when most of them land in one
    // quadrant.
    m_leaf = false;
    std::vector<std::uint32_t> bucket;
    bucket.swap(m_bucket);
    for (const std::uint32_t point : bucket) {
        const KoGePoint3d position = m_tin->getPoint3d(point);
        childFor(position).insertPoint(point, position);
    }
}

void VelkTinRenumberQuadTree::placePoints(VelkSurfaceTinFile& records, VelkSurfaceTinOldNewIndexMapImp& pointMap)
{
    if (!m_leaf) {
        for (auto& child : m_children) child->placePoints(records, pointMap);
        return;
    }
    for (const std::uint32_t point : m_bucket) {
        VelkProgress::tickTask();
        pointMap.setNewIndex(point, records.appendPoints(m_tin->pointRecord(point), 1));
    }
}

// A triangle is placed at the leaf where the last of its vertices gets marked: with corners in the
// first, third and fourth leaves, it goes in with the fourth. This needs kProcessed to be clear on
// the points beforehand.
void VelkTinRenumberQuadTree::placeTriangles(VelkSurfaceTinFile& records, VelkSurfaceTinOldNewIndexMapImp& triangleMap)
{
    if (!m_leaf) {
        for (auto& child : m_children) child->placeTriangles(records, triangleMap);
        return;
    }
    for (const std::uint32_t point : m_bucket) m_tin->pointRecord(point)->m_flags |= VelkSurfaceTinPoint::kProcessed;
    struct Place {
        VelkSurfaceTinImp* tin;
        VelkSurfaceTinFile* records;
        VelkSurfaceTinOldNewIndexMapImp* map;
    } place{m_tin, &records, &triangleMap};
    for (const std::uint32_t point : m_bucket) {
        m_tin->enumTrianglesAtPoint(
            point,
            [](std::uint32_t tri, void* user) {
                auto& p = *static_cast<Place*>(user);
                // Up to three points of a leaf meet the same triangle; the map entry keeps it from
                // being copied twice.
                if (p.map->getNewIndex(tri) != kNoIndex) return true;
                const VelkSurfaceTinTriangle record = *p.tin->triangleRecord(tri);
                for (const std::uint32_t v : record.m_points)
                    if (v == kNoIndex || !(p.tin->pointRecord(v)->m_flags & VelkSurfaceTinPoint::kProcessed))
                        return true;
                VelkProgress::tickTask();
                // The record handed over still holds the old vertex numbers.
                p.map->setNewIndex(tri, p.records->appendTriangleCopies(record, 1, false));
                return true;
            },
            &place, VelkSurfaceTin::kClockwise);
    }
}
