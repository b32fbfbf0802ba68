/*
 * Keeps a quadtree over selected surface points and finds an extreme point in it on request. The
 * query takes a mutex, builds the tree if none is held, then searches it. Dropping the tree makes
 * the next query build it again from the current records.
 */
#include <mutex>

#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkTinPointQuadTree.h"

void VelkSurfaceTinImp::LowerLeftTreeRelease::operator()(VelkTinPointQuadTree* root) const
{
    VelkTinPointQuadTree::destroy(root, pool);
}

void VelkSurfaceTinImp::buildPointQuadTree()
{
    notifyTriangulateProgress(5, 0, 0);
    // Without range points the root has no box, so a first query finds no tree and returns
    // kNoIndex.
    if (m_rangePoints[0] == kNoIndex) return;
    dropPointQuadTree();
    const KoGePoint3d ll = getPoint3d(m_rangePoints[0]), ur = getPoint3d(m_rangePoints[2]);
    VelkBlockPool* pool = nullptr;
    VelkTinPointQuadTree* root = VelkTinPointQuadTree::create(this, ll.x, ll.y, ur.x, ur.y, &pool, true);
    if (!root) return;
    // The deleter carries the pool because destroy needs it along with the root.
    m_lowerLeftTree = std::unique_ptr<VelkTinPointQuadTree, LowerLeftTreeRelease>(root, LowerLeftTreeRelease{pool});
    const bool ordinary = m_generalOptions & VelkSurfaceTin::kLowerLeftPointUsesType2And8Points;
    const bool type4 = m_generalOptions & VelkSurfaceTin::kLowerLeftPointUsesType4Points;
    for (std::uint32_t p = 0; p < m_records->pointCount(); ++p) {
        const VelkSurfaceTinPoint& r = *pointRecord(p);
        if (r.getDeletedFlag()) continue;
        const std::uint32_t type = getPointType(p);
        // With neither option set nothing is inserted, yet the empty tree is kept, so later
        // queries don't rebuild it.
        const bool wanted =
            (ordinary && (type == VelkSurfacePoint::kAddedPoint || type == VelkSurfacePoint::kPointType8)) ||
            (type4 && type == VelkSurfacePoint::kPointType4);
        if (wanted) VelkTinPointQuadTree::insertPoint(root, p, false);
    }
    notifyTriangulateProgress(7, 1, 1);
}

void VelkSurfaceTinImp::dropPointQuadTree()
{
    m_lowerLeftTree.reset();
}

// Readers build the tree once, under the lock; edits drop it without the lock, since editing while
// others read is the caller's fault.
std::uint32_t VelkSurfaceTinImp::getLowerLeftPoint()
{
    const std::lock_guard lock(m_lowerLeftTreeMutex);
    if (!m_lowerLeftTree) buildPointQuadTree();
    return m_lowerLeftTree ? VelkTinPointQuadTree::findExtremePoint(m_lowerLeftTree.get(), 2) : kNoIndex;
}
