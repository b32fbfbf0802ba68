#include "tin/VelkTinPointQuadTree.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "VelkSurfaceTolerances.h"
#include "foundation/VelkBlockPool.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkTinHilbertOrder.h"

namespace {

constexpr double kNoRepresentative = std::numeric_limits<double>::max();
constexpr std::uint64_t kStoreChunkBytes = 0x100000;
// How far ahead the batch pass fetches the point records of the points it hands out, which lie in
// input order.
constexpr std::uint32_t kRecordsAhead = 4;

// The max-plus-13/32-min estimate of a distance, in single precision: no square root per point.
// Both sums are formed and one is picked by index, as the major axis is a coin toss per point.
double approximateDistance(double dx, double dy)
{
    const float ax = static_cast<float>(std::fabs(dx)), ay = static_cast<float>(std::fabs(dy));
    const float sums[2] = {ax + 0.40625f * ay, ay + 0.40625f * ax};
    const bool yMajor = ay - ax > 0.0001f;
    return static_cast<double>(sums[yMajor]);
}

// The grid cell of v in [lo, hi], clamped to the grid.
std::uint32_t gridCell(double v, double lo, double hi)
{
    const double t = hi > lo ? (v - lo) / (hi - lo) * 65536.0 : 0.0;
    return t <= 0.0 ? 0 : t >= 65535.0 ? 65535 : static_cast<std::uint32_t>(t);
}

} // namespace

VelkTinPointQuadTree* VelkTinPointQuadTree::newNode(VelkBlockPool* pool)
{
    void* memory = VelkBlockPool::allocate(*pool, sizeof(VelkTinPointQuadTree));
    return memory ? new (memory) VelkTinPointQuadTree() : nullptr;
}

bool VelkTinPointQuadTree::moreExtreme(const VelkSurfaceTinPoint& p, const VelkSurfaceTinPoint& q, int direction)
{
    switch (direction) {
    case 0:
        return p.m_x > q.m_x || (p.m_x == q.m_x && p.m_y > q.m_y);
    case 1:
        return p.m_y > q.m_y || (p.m_y == q.m_y && p.m_x < q.m_x);
    case 2:
        return p.m_x < q.m_x || (p.m_x == q.m_x && p.m_y < q.m_y);
    default:
        return p.m_y < q.m_y || (p.m_y == q.m_y && p.m_x > q.m_x);
    }
}

VelkTinPointQuadTree* VelkTinPointQuadTree::create(VelkSurfaceTinImp* tin, double x1, double y1, double x2, double y2,
                                                   VelkBlockPool** pool, bool keepRepresentative)
{
    std::unique_ptr<VelkBlockPool> block = VelkBlockPool::acquireBlock(VelkBlockPool::kMinBlockBytes);
    if (!block) return nullptr;
    VelkTinPointQuadTree* root = newNode(block.get());
    if (!root) return nullptr;
    root->m_pool = block.release();
    *pool = root->m_pool;
    root->m_tin = tin;
    root->m_centerX = (x1 + x2) / 2;
    root->m_centerY = (y1 + y2) / 2;
    root->m_halfWidthLeft = root->m_halfWidthRight = std::fabs(x2 - x1) / 2;
    root->m_halfHeightUp = root->m_halfHeightDown = std::fabs(y2 - y1) / 2;
    root->m_tolerance = VelkSurfaceTolerances::getPointLiesOnPoint();
    root->m_representativeDistance = kNoRepresentative;
    root->m_keepRepresentative = keepRepresentative;
    root->m_store = new VelkSurfaceMemoryMappedData<LeafPoint>(kStoreChunkBytes, 1, LeafPoint{0.0, 0.0, kNoIndex});
    root->m_listStart = root->m_store->handOut(kLeafCapacity);
    return root;
}

void VelkTinPointQuadTree::destroy(VelkTinPointQuadTree* root, VelkBlockPool* pool)
{
    // The nodes go with the pool's blocks. Freeing them one by one would clear the free space
    // they merge with, up to a block, at every node.
    static_assert(std::is_trivially_destructible_v<VelkTinPointQuadTree>);
    if (!root) return;
    delete root->m_store;
    delete pool;
}

bool VelkTinPointQuadTree::isLive(std::uint32_t point) const
{
    return point != kNoIndex && !(m_tin->pointRecord(point)->m_flags & VelkSurfaceTinPoint::kRemovedMask);
}

int VelkTinPointQuadTree::quadrantOf(double x, double y) const
{
    // Indexed by above-or-on the centre line, then right-or-on: no branch on a coin toss.
    static constexpr int kQuadrant[4] = {1, 0, 2, 3};
    const bool up = !(y < m_centerY), right = x >= m_centerX;
    return kQuadrant[up << 1 | right];
}

// True when entry goes on down: it lost, or it displaced an earlier representative, which is
// now entry.
bool VelkTinPointQuadTree::offerRepresentative(LeafPoint& entry)
{
    const double d = approximateDistance(entry.x - m_centerX, entry.y - m_centerY);
    if (d >= m_representativeDistance) return true;
    std::swap(entry, m_representative);
    m_representativeDistance = d;
    return entry.point != kNoIndex;
}

void VelkTinPointQuadTree::widenTo(double x, double y)
{
    m_halfWidthLeft = std::max(m_halfWidthLeft, m_centerX - x);
    m_halfWidthRight = std::max(m_halfWidthRight, x - m_centerX);
    m_halfHeightDown = std::max(m_halfHeightDown, m_centerY - y);
    m_halfHeightUp = std::max(m_halfHeightUp, y - m_centerY);
}

bool VelkTinPointQuadTree::allAtOnePosition(const LeafPoint& entry) const
{
    for (std::uint32_t k = 0; k < m_count; ++k) {
        const LeafPoint& q = leafPoint(k);
        if (q.x != entry.x || q.y != entry.y) return false;
    }
    return true;
}

void VelkTinPointQuadTree::growSlice()
{
    const std::uint32_t start = m_store->handOut(m_capacity * 2);
    for (std::uint32_t k = 0; k < m_count; ++k) (*m_store)[start + k] = leafPoint(k);
    m_listStart = start;
    m_capacity *= 2;
}

void VelkTinPointQuadTree::split()
{
    std::vector<LeafPoint> entries(m_count);
    for (std::uint32_t k = 0; k < m_count; ++k) entries[k] = leafPoint(k);
    const double x0 = m_centerX - m_halfWidthLeft, x1 = m_centerX + m_halfWidthRight;
    const double y0 = m_centerY - m_halfHeightDown, y1 = m_centerY + m_halfHeightUp;
    const double bounds[4][4] = {{m_centerX, y0, x1, m_centerY},
                                 {x0, y0, m_centerX, m_centerY},
                                 {x0, m_centerY, m_centerX, y1},
                                 {m_centerX, m_centerY, x1, y1}};
    for (int k = 0; k < 4; ++k) {
        VelkTinPointQuadTree* c = newNode(m_pool);
        if (!c) throw std::bad_alloc();
        c->m_pool = m_pool;
        c->m_store = m_store;
        c->m_tin = m_tin;
        c->m_capacity = c->m_childCapacity = m_childCapacity;
        c->m_keepRepresentative = m_keepRepresentative;
        c->m_parent = this;
        c->m_tolerance = m_tolerance;
        c->m_representativeDistance = kNoRepresentative;
        c->m_centerX = (bounds[k][0] + bounds[k][2]) / 2;
        c->m_centerY = (bounds[k][1] + bounds[k][3]) / 2;
        c->m_halfWidthLeft = c->m_halfWidthRight = (bounds[k][2] - bounds[k][0]) / 2;
        c->m_halfHeightUp = c->m_halfHeightDown = (bounds[k][3] - bounds[k][1]) / 2;
        if (k == 0) {
            c->m_listStart = m_listStart;
            c->m_capacity = m_capacity;
        } else {
            c->m_listStart = m_store->handOut(c->m_capacity);
        }
        m_children[k] = c;
    }
    m_count = 0;
    m_listStart = kNoIndex;
    m_leaf = false;
    // The first child's slice is the parent's: it is rewritten from the copy. Every point already
    // lost the offer of this node and widened it, so each goes straight to its child.
    for (LeafPoint& entry : entries)
        if (VelkTinPointQuadTree* leaf = leafFor(m_children[quadrantOf(entry.x, entry.y)], entry)) leaf->append(entry);
}

// Takes entry down from node, offering it as representative and widening the box at each level;
// the leaf that is to store entry (which may by then be a displaced representative), or null when
// entry became a representative without displacing one.
VelkTinPointQuadTree* VelkTinPointQuadTree::leafFor(VelkTinPointQuadTree* node, LeafPoint& entry)
{
    for (;;) {
        if (node->m_keepRepresentative && !node->offerRepresentative(entry)) return nullptr;
        node->widenTo(entry.x, entry.y);
        // A leaf of points at one position would split for ever: it grows instead.
        if (node->m_leaf && node->m_count == node->m_capacity) {
            if (node->allAtOnePosition(entry))
                node->growSlice();
            else
                node->split();
        }
        if (node->m_leaf) return node;
        node = node->m_children[node->quadrantOf(entry.x, entry.y)];
    }
}

void VelkTinPointQuadTree::insertPoint(VelkTinPointQuadTree* node, std::uint32_t point, bool detect,
                                       DuplicateCallback callback, void* data)
{
    const VelkSurfaceTinPoint& record = *node->m_tin->pointRecord(point);
    LeafPoint entry{record.m_x, record.m_y, point};
    VelkTinPointQuadTree* leaf = leafFor(node, entry);
    if (!leaf) return;
    if (detect) {
        const double tol = leaf->m_tolerance;
        for (std::uint32_t k = 0; k < leaf->m_count; ++k) {
            const std::uint32_t q = leaf->pointAt(k);
            const VelkSurfaceTinPoint& r = *leaf->m_tin->pointRecord(q);
            if (r.getDeletedFlag() || !r.samePoint(entry.x, entry.y, tol)) continue;
            leaf->m_tin->setDuplicateFlag(entry.point);
            if (callback) callback(q, data);
            return;
        }
    }
    leaf->append(entry);
}

std::uint32_t VelkTinPointQuadTree::findPointAtXY(VelkTinPointQuadTree* node, double x, double y)
{
    const double tol = node->m_tolerance;
    const std::uint32_t rep = node->m_representative.point;
    if (node->isLive(rep) && node->m_tin->pointRecord(rep)->samePoint(x, y, tol)) return rep;
    if (node->m_leaf) {
        for (std::uint32_t k = 0; k < node->m_count; ++k) {
            const std::uint32_t q = node->pointAt(k);
            if (node->isLive(q) && node->m_tin->pointRecord(q)->samePoint(x, y, tol)) return q;
        }
        return kNoIndex;
    }
    const bool right = x + tol >= node->m_centerX, left = x - tol < node->m_centerX;
    const bool up = y + tol >= node->m_centerY, down = y - tol < node->m_centerY;
    const bool touched[4] = {right && down, left && down, left && up, right && up};
    for (const int k : {0, 1, 3, 2}) {
        if (!touched[k]) continue;
        const std::uint32_t found = findPointAtXY(node->m_children[k], x, y);
        if (found != kNoIndex) return found;
    }
    return kNoIndex;
}

std::uint32_t VelkTinPointQuadTree::findExtremePoint(VelkTinPointQuadTree* node, int direction)
{
    VelkSurfaceTinImp* tin = node->m_tin;
    const auto better = [&](std::uint32_t a, std::uint32_t b) {
        if (a == kNoIndex) return b;
        if (b == kNoIndex) return a;
        return moreExtreme(*tin->pointRecord(b), *tin->pointRecord(a), direction) ? b : a;
    };
    std::uint32_t result = kNoIndex;
    if (node->m_leaf) {
        for (std::uint32_t k = 0; k < node->m_count; ++k)
            if (node->isLive(node->pointAt(k))) result = better(result, node->pointAt(k));
    } else {
        static constexpr int kNear[4][2] = {{0, 3}, {2, 3}, {1, 2}, {1, 0}};
        static constexpr int kFar[4][2] = {{1, 2}, {1, 0}, {0, 3}, {2, 3}};
        const int d = direction & 3;
        result = better(findExtremePoint(node->m_children[kNear[d][0]], direction),
                        findExtremePoint(node->m_children[kNear[d][1]], direction));
        if (result == kNoIndex)
            result = better(findExtremePoint(node->m_children[kFar[d][0]], direction),
                            findExtremePoint(node->m_children[kFar[d][1]], direction));
    }
    const std::uint32_t rep = node->m_representative.point;
    if (node->isLive(rep) &&
        (result == kNoIndex || !moreExtreme(*tin->pointRecord(result), *tin->pointRecord(rep), direction)))
        result = rep;
    return result;
}

bool VelkTinPointQuadTree::enumPointsInLeafOrder(VelkTinPointQuadTree* node, VelkTinQuadTreeInsertContext* context)
{
    VelkSurfaceTinImp* tin = node->m_tin;
    if (node->representative() != kNoIndex &&
        !VelkSurfaceTinImp::triangulateQuadTreePointCallback(node->representative(), kNoIndex, context))
        return false;
    if (node->m_leaf) {
        std::uint32_t hint = kNoIndex;
        for (std::uint32_t k = 0; k < node->m_count; ++k) {
            const std::uint32_t p = node->pointAt(k);
            if (!VelkSurfaceTinImp::triangulateQuadTreePointCallback(p, hint, context)) return false;
            if (!tin->pointRecord(p)->getDuplicateFlag()) hint = tin->ownerTriangle(p);
        }
        return true;
    }
    for (VelkTinPointQuadTree* c : node->m_children)
        if (!enumPointsInLeafOrder(c, context)) return false;
    return true;
}

VelkSurfaceStatus::Status VelkTinPointQuadTree::insertPointsBreadthFirst(VelkTinPointQuadTree* root,
                                                                         VelkTinBatchInsertContext* context)
{
    VelkSurfaceTinImp* tin = root->m_tin;
    // A failed point does not stop the others; the first failure is reported. An interrupt stops
    // the traversal at once. False: stop.
    VelkSurfaceStatus::Status status = VelkSurfaceStatus::kOk;
    const auto hand = [&](std::uint32_t p) {
        if (VelkSurfaceTinImp::insertBatchPointCallback(p, context, tin)) return true;
        if (context->interrupted) status = VelkSurfaceStatus::kInterrupted;
        if (status == VelkSurfaceStatus::kOk) status = VelkSurfaceStatus::kFailed;
        return !context->interrupted;
    };
    // A leaf's points go in along a Hilbert curve over its box, so that each is located a few
    // steps from the one before; the sort is stable over the points taken last to first, so
    // points at one position keep their last-to-first order (the same one survives as a duplicate).
    std::vector<VelkTinHilbertOrder::KeyedPoint> keyed, scratch;
    std::vector<VelkTinPointQuadTree*> queue{root};
    for (std::size_t next = 0; next < queue.size(); ++next) {
        VelkTinPointQuadTree* node = queue[next];
        if (node->representative() != kNoIndex && !hand(node->representative())) return status;
        if (node->m_count > 0) {
            const double x0 = node->m_centerX - node->m_halfWidthLeft, x1 = node->m_centerX + node->m_halfWidthRight;
            const double y0 = node->m_centerY - node->m_halfHeightDown, y1 = node->m_centerY + node->m_halfHeightUp;
            keyed.clear();
            for (std::uint32_t k = node->m_count; k-- > 0;) {
                const LeafPoint& entry = node->leafPoint(k);
                const std::uint32_t key =
                    VelkTinHilbertOrder::index(gridCell(entry.x, x0, x1), gridCell(entry.y, y0, y1));
                keyed.push_back({key, entry.point});
            }
            VelkTinHilbertOrder::sortByKey(keyed, scratch);
            const std::size_t n = keyed.size();
            for (std::size_t k = 0; k < n; ++k) {
                if (k + kRecordsAhead < n) __builtin_prefetch(tin->pointRecord(keyed[k + kRecordsAhead].point));
                if (!hand(keyed[k].point)) return status;
            }
        }
        if (!node->m_leaf)
            for (const int c : {2, 3, 1, 0}) queue.push_back(node->m_children[c]);
    }
    return status;
}

bool VelkTinPointQuadTree::enumNodesPostOrder(VelkTinPointQuadTree* root, NodeCallback callback, void* data)
{
    // Each node is pushed twice: first to push its children, then to be reported.
    std::vector<std::pair<VelkTinPointQuadTree*, bool>> stack{{root, false}};
    while (!stack.empty()) {
        auto [node, expanded] = stack.back();
        stack.pop_back();
        if (expanded || node->m_leaf) {
            if (!callback(node, data, node->m_tin)) return false;
            continue;
        }
        stack.push_back({node, true});
        for (int c = 3; c >= 0; --c) stack.push_back({node->m_children[c], false});
    }
    return true;
}

std::function<int(const unsigned&, const unsigned&)> VelkTinPointQuadTree::comparePointsByXY(VelkTinPointQuadTree* root)
{
    return [root](const unsigned& a, const unsigned& b) {
        if (a == b || a == kNoIndex) return 0;
        if (b == kNoIndex) return 1;
        const VelkSurfaceTinPoint& p = *root->m_tin->pointRecord(a);
        const VelkSurfaceTinPoint& q = *root->m_tin->pointRecord(b);
        if (p.m_x != q.m_x) return p.m_x < q.m_x ? 1 : 0;
        return p.m_y < q.m_y ? 1 : 0;
    };
}
