#include "platform/math/VelkLineCombine.h"

#include <algorithm>
#include <cmath>

#include "platform/math/VelkGeUtils.h"

namespace {

// Ends are filed in square cells much larger than the match tolerance, so that an end can match
// only ends in its own cell or, when it lies within the tolerance of the cell's border, in the
// neighbouring one.
constexpr double kCellSize = 1e-6;
constexpr std::uint32_t kNoNode = 0xFFFFFFFFu;
// An empty slot of the cell table: no cell key maps to it (keys are mixed, see cellKey).
constexpr std::uint64_t kEmptyCell = ~std::uint64_t{0};

std::int64_t cellIndex(double v)
{
    return static_cast<std::int64_t>(std::clamp(std::floor(v / kCellSize), -4e18, 4e18));
}

std::uint64_t cellKey(std::int64_t i, std::int64_t j)
{
    const std::uint64_t key = static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(j);
    return key == kEmptyCell ? 0 : key;
}

std::size_t slotOf(std::uint64_t key, std::size_t mask)
{
    return static_cast<std::size_t>((key ^ (key >> 29)) * 0xBF58476D1CE4E5B9ull >> 17) & mask;
}

std::uint64_t pairKey(std::uint32_t a, std::uint32_t b)
{
    return (std::uint64_t{std::min(a, b)} << 32) | std::max(a, b);
}

// The cell indices an end may share a match with along one axis: its own, and a neighbour when the
// end lies within tol of the border between them.
int neighbourCells(double v, double tol, std::int64_t own, std::int64_t out[2])
{
    int count = 0;
    if (cellIndex(v - tol) != own) out[count++] = own - 1;
    if (cellIndex(v + tol) != own) out[count++] = own + 1;
    return count;
}

} // namespace

VelkLineCombine::VelkLineCombine(Callback callback, void* data, std::uint32_t expectedSegments)
    : m_callback(callback), m_data(data)
{
    m_segments.reserve(std::min<std::uint32_t>(expectedSegments, 1u << 16));
}

std::uint32_t VelkLineCombine::findNodeInCell(std::uint64_t cell, const KoGePoint3d& p) const
{
    if (m_cellKeys.empty()) return kNoNode;
    const std::size_t mask = m_cellKeys.size() - 1;
    for (std::size_t slot = slotOf(cell, mask);; slot = (slot + 1) & mask) {
        if (m_cellKeys[slot] == kEmptyCell) return kNoNode;
        if (m_cellKeys[slot] != cell) continue;
        // Of several ends within the tolerance the one filed first wins.
        const double tol = KoGeContext::gTol.equalPoint();
        std::uint32_t found = kNoNode;
        for (std::uint32_t node = m_cellHeads[slot]; node != kNoNode; node = m_nextInCell[node])
            if (VelkGeUtils::distance2d(m_nodes[node], p) <= tol) found = node;
        return found;
    }
}

void VelkLineCombine::growCellTable()
{
    const std::size_t capacity = std::max<std::size_t>(64, m_cellKeys.size() * 2);
    std::vector<std::uint64_t> keys(capacity, kEmptyCell);
    std::vector<std::uint32_t> heads(capacity, kNoNode);
    const std::size_t mask = capacity - 1;
    for (std::size_t old = 0; old < m_cellKeys.size(); ++old) {
        if (m_cellKeys[old] == kEmptyCell) continue;
        std::size_t slot = slotOf(m_cellKeys[old], mask);
        while (keys[slot] != kEmptyCell) slot = (slot + 1) & mask;
        keys[slot] = m_cellKeys[old];
        heads[slot] = m_cellHeads[old];
    }
    m_cellKeys.swap(keys);
    m_cellHeads.swap(heads);
}

void VelkLineCombine::fileNode(std::uint64_t cell, std::uint32_t node)
{
    if (2 * (m_cellsUsed + 1) > m_cellKeys.size()) growCellTable();
    const std::size_t mask = m_cellKeys.size() - 1;
    std::size_t slot = slotOf(cell, mask);
    while (m_cellKeys[slot] != kEmptyCell && m_cellKeys[slot] != cell) slot = (slot + 1) & mask;
    if (m_cellKeys[slot] == kEmptyCell) {
        m_cellKeys[slot] = cell;
        ++m_cellsUsed;
    }
    m_nextInCell.push_back(m_cellHeads[slot]);
    m_cellHeads[slot] = node;
}

std::uint32_t VelkLineCombine::findOrAddNode(const KoGePoint3d& p)
{
    for (std::size_t k = 0; k < m_recentUsed; ++k)
        if (m_recent[k].x == p.x && m_recent[k].y == p.y) return m_recent[k].node;
    const std::uint32_t node = lookUpOrAddNode(p);
    m_recent[m_recentNext] = {p.x, p.y, node};
    m_recentNext = (m_recentNext + 1) % kRecentLookups;
    m_recentUsed = std::min(m_recentUsed + 1, kRecentLookups);
    return node;
}

std::uint32_t VelkLineCombine::lookUpOrAddNode(const KoGePoint3d& p)
{
    const std::int64_t ci = cellIndex(p.x);
    const std::int64_t cj = cellIndex(p.y);
    const double tol = KoGeContext::gTol.equalPoint();
    std::int64_t is[3] = {ci}, js[3] = {cj};
    const int ni = 1 + neighbourCells(p.x, tol, ci, is + 1);
    const int nj = 1 + neighbourCells(p.y, tol, cj, js + 1);
    std::uint32_t best = kNoNode;
    for (int a = 0; a < ni; ++a)
        for (int b = 0; b < nj; ++b)
            best = std::min(best, findNodeInCell(cellKey(is[a], js[b]), p));
    if (best != kNoNode) return best;
    const auto node = static_cast<std::uint32_t>(m_nodes.size());
    m_nodes.push_back(p);
    fileNode(cellKey(ci, cj), node);
    return node;
}

void VelkLineCombine::growPairTable()
{
    std::vector<std::uint64_t> keys(std::max<std::size_t>(64, m_pairKeys.size() * 2), kEmptyCell);
    const std::size_t mask = keys.size() - 1;
    for (const std::uint64_t key : m_pairKeys) {
        if (key == kEmptyCell) continue;
        std::size_t slot = slotOf(key, mask);
        while (keys[slot] != kEmptyCell) slot = (slot + 1) & mask;
        keys[slot] = key;
    }
    m_pairKeys.swap(keys);
}

bool VelkLineCombine::recordPair(std::uint32_t from, std::uint32_t to)
{
    // No pair key is the empty mark: that would take two nodes numbered 0xFFFFFFFF.
    if (2 * (m_pairsUsed + 1) > m_pairKeys.size()) growPairTable();
    const std::uint64_t key = pairKey(from, to);
    const std::size_t mask = m_pairKeys.size() - 1;
    std::size_t slot = slotOf(key, mask);
    for (; m_pairKeys[slot] != kEmptyCell; slot = (slot + 1) & mask)
        if (m_pairKeys[slot] == key) return false;
    m_pairKeys[slot] = key;
    ++m_pairsUsed;
    return true;
}

void VelkLineCombine::go(const KoGePoint3d& start, const KoGePoint3d& end)
{
    if (!std::isfinite(start.x) || !std::isfinite(start.y) || !std::isfinite(end.x) || !std::isfinite(end.y)) return;
    const std::uint32_t from = findOrAddNode(start);
    const std::uint32_t to = findOrAddNode(end);
    if (from == to) return;
    if (!m_allowDuplicates && !recordPair(from, to)) return;
    m_segments.push_back({from, to});
}

void VelkLineCombine::clear()
{
    m_nodes.clear();
    m_segments.clear();
    m_cellKeys.clear();
    m_cellHeads.clear();
    m_nextInCell.clear();
    m_cellsUsed = 0;
    m_pairKeys.clear();
    m_pairsUsed = 0;
    m_recentNext = 0;
    m_recentUsed = 0;
}

VelkLineCombine::Incidence VelkLineCombine::buildIncidence() const
{
    Incidence in;
    in.first.assign(m_nodes.size() + 1, 0);
    for (const Segment& seg : m_segments) {
        ++in.first[seg.from + 1];
        ++in.first[seg.to + 1];
    }
    for (std::size_t k = 1; k < in.first.size(); ++k) in.first[k] += in.first[k - 1];
    in.incident.resize(2 * m_segments.size());
    std::vector<std::uint32_t> fill(in.first.begin(), in.first.end() - 1);
    for (std::uint32_t s = 0; s < m_segments.size(); ++s) {
        in.incident[fill[m_segments[s].from]++] = s;
        in.incident[fill[m_segments[s].to]++] = s;
    }
    return in;
}

std::int32_t VelkLineCombine::flush(bool all)
{
    // Incidence lists in segment order keep the result independent of hashing.
    const Incidence in = buildIncidence();
    std::vector<bool> used(m_segments.size(), false);
    std::vector<std::uint32_t> cursor(in.first.begin(), in.first.end() - 1);
    const auto nextUnused = [&](std::uint32_t node) -> std::int64_t {
        std::uint32_t& at = cursor[node];
        while (at < in.first[node + 1] && used[in.incident[at]]) ++at;
        return at < in.first[node + 1] ? std::int64_t{in.incident[at]} : -1;
    };

    std::vector<Segment> kept;
    std::int32_t stop = 0;
    std::vector<std::uint32_t> chain;
    // Walks one chain from start (a closed one back to start) and delivers it, or keeps it when it
    // is open and only closed ones are wanted. Chains after a stop are dropped.
    const auto walkAndDeliver = [&](std::uint32_t start, bool stopAtStart) {
        chain.clear();
        chain.push_back(start);
        std::uint32_t node = start;
        for (std::int64_t s = nextUnused(node); s >= 0; s = nextUnused(node)) {
            used[static_cast<std::size_t>(s)] = true;
            const Segment& seg = m_segments[static_cast<std::size_t>(s)];
            node = seg.from == node ? seg.to : seg.from;
            chain.push_back(node);
            if (stopAtStart && node == start) break;
        }
        const bool closed = chain.front() == chain.back();
        if (!closed && !all) {
            for (std::size_t k = 1; k < chain.size(); ++k) kept.push_back({chain[k - 1], chain[k]});
            return;
        }
        if (stop != 0 || m_callback == nullptr) return;
        KoArray<KoGePoint3d> polyline(static_cast<std::int32_t>(chain.size() + 1));
        for (const std::uint32_t n : chain) polyline.append(m_nodes[n]);
        if (!closed && m_closeOpen) polyline.append(m_nodes[chain.front()]);
        stop = m_callback(polyline, closed || m_closeOpen, m_data);
    };

    // Open chains first, from the ends where an odd number of segments meet; then closed ones.
    for (std::uint32_t node = 0; node < m_nodes.size(); ++node)
        if ((in.first[node + 1] - in.first[node]) % 2 == 1)
            while (nextUnused(node) >= 0) walkAndDeliver(node, false);
    for (std::uint32_t node = 0; node < m_nodes.size(); ++node)
        while (nextUnused(node) >= 0) walkAndDeliver(node, true);

    // What stays keeps its original end points.
    std::vector<KoGePoint3d> nodes;
    nodes.swap(m_nodes);
    clear();
    if (stop == 0)
        for (const Segment& seg : kept) go(nodes[seg.from], nodes[seg.to]);
    return stop;
}
