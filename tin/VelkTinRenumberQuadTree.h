#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/geometry/KoGePoint3d.h"

class VelkSurfaceTinFile;
class VelkSurfaceTinImp;
class VelkSurfaceTinOldNewIndexMapImp;

// The bucket quadtree that orders a TIN's points for renumbering. A point goes right when
// x > centre x and up when y > centre y, so a point on a centre line goes left or down. A full leaf
// splits, except when its points and the new one share one position or its box can no longer be
// halved: then the bucket grows, so that no input makes the tree deeper without end.
class VelkTinRenumberQuadTree {
public:
    VelkTinRenumberQuadTree(double xmin, double ymin, double xmax, double ymax, VelkSurfaceTinImp* tin,
                            std::uint32_t bucketCapacity);
    VelkTinRenumberQuadTree(const VelkTinRenumberQuadTree&) = delete;
    VelkTinRenumberQuadTree& operator=(const VelkTinRenumberQuadTree&) = delete;

    void insertPoint(std::uint32_t point, const KoGePoint3d& position);
    void split();
    // Leaves depth-first, children lower-left, lower-right, upper-left, upper-right; points in
    // bucket order. Each point is copied to records and mapped old to new.
    void placePoints(VelkSurfaceTinFile& records, VelkSurfaceTinOldNewIndexMapImp& pointMap);
    // Marks each leaf's points processed, then copies every triangle around them whose three
    // vertices are marked and that is not yet placed.
    void placeTriangles(VelkSurfaceTinFile& records, VelkSurfaceTinOldNewIndexMapImp& triangleMap);

    bool isLeaf() const { return m_leaf; }
    const std::vector<std::uint32_t>& bucket() const { return m_bucket; }
    const VelkTinRenumberQuadTree* child(int k) const { return m_children[k].get(); }

private:
    VelkTinRenumberQuadTree& childFor(const KoGePoint3d& position);
    bool canSplit(const KoGePoint3d& position) const;

    double m_centreX, m_centreY;
    double m_xmin, m_xmax, m_ymin, m_ymax;
    bool m_leaf = true;
    std::uint32_t m_bucketCapacity;
    std::vector<std::uint32_t> m_bucket;
    // The bucket's points all lie at the position of its first one.
    bool m_onePosition = true;
    KoGePoint3d m_firstPosition;
    std::unique_ptr<VelkTinRenumberQuadTree> m_children[4];
    VelkSurfaceTinImp* m_tin;
};
