#include "platform/math/VelkLineCombine.h"

#include <algorithm>
#include <cmath>

#include "platform/math/VelkGeUtils.h"

namespace {

// Ends are filed in square cells much larger than the match tolerance, so that matching ends lie
// in the same or a neighbouring cell.
constexpr double kCellSize = 1e-6;

std::int64_t cellIndex(double v)
{
    return static_cast<std::int64_t>(std::clamp(std::floor(v / kCellSize), -4e18, 4e18));
}

std::uint64_t cellKey(std::int64_t i, std::int64_t j)
{
    return static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(j);
}

std::uint64_t pairKey(std::uint32_t a, std::uint32_t b)
{
    return (std::uint64_t{std::min(a, b)} << 32) | std::max(a, b);
}

} // namespace

VelkLineCombine::VelkLineCombine(Callback callback, void* data, std::uint32_t expectedSegments)
    : m_callback(callback), m_data(data)
{
    m_segments.reserve(std::min<std::uint32_t>(expectedSegments, 1u << 16));
}

std::uint32_t VelkLineCombine::findOrAddNode(const KoGePoint3d& p)
{
    const std::int64_t ci = cellIndex(p.x);
    const std::int64_t cj = cellIndex(p.y);
    const double tol = KoGeContext::gTol.equalPoint();
    for (std::int64_t di = -1; di <= 1; ++di)
        for (std::int64_t dj = -1; dj <= 1; ++dj) {
            const auto found = m_cells.find(cellKey(ci + di, cj + dj));
            if (found == m_cells.end()) continue;
            for (const std::uint32_t node : found->second)
                if (VelkGeUtils::distance2d(m_nodes[node], p) <= tol) return node;
        }
    const auto node = static_cast<std::uint32_t>(m_nodes.size());
    m_nodes.push_back(p);
    m_cells[cellKey(ci, cj)].push_back(node);
    return node;
}

bool VelkLineCombine::isDuplicate(std::uint32_t from, std::uint32_t to) const
{
    return m_pairs.count(pairKey(from, to)) > 0;
}

void VelkLineCombine::go(const KoGePoint3d& start, const KoGePoint3d& end)
{
    if (!std::isfinite(start.x) || !std::isfinite(start.y) || !std::isfinite(end.x) || !std::isfinite(end.y)) return;
    const std::uint32_t from = findOrAddNode(start);
    const std::uint32_t to = findOrAddNode(end);
    if (from == to) return;
    if (!m_allowDuplicates && isDuplicate(from, to)) return;
    ++m_pairs[pairKey(from, to)];
    m_segments.push_back({from, to});
}

void VelkLineCombine::clear()
{
    m_nodes.clear();
    m_segments.clear();
    m_cells.clear();
    m_pairs.clear();
}

std::int32_t VelkLineCombine::flush(bool all)
{
    // Incidence lists in segment order keep the result independent of hashing.
    std::vector<std::vector<std::uint32_t>> incident(m_nodes.size());
    for (std::uint32_t s = 0; s < m_segments.size(); ++s) {
        incident[m_segments[s].from].push_back(s);
        incident[m_segments[s].to].push_back(s);
    }
    std::vector<bool> used(m_segments.size(), false);
    std::vector<std::size_t> cursor(m_nodes.size(), 0);
    const auto nextUnused = [&](std::uint32_t node) -> std::int64_t {
        auto& at = cursor[node];
        while (at < incident[node].size() && used[incident[node][at]]) ++at;
        return at < incident[node].size() ? std::int64_t{incident[node][at]} : -1;
    };

    struct Chain {
        std::vector<std::uint32_t> nodes;
        std::vector<std::uint32_t> segments;
    };
    const auto walk = [&](std::uint32_t start, bool stopAtStart) {
        Chain chain;
        chain.nodes.push_back(start);
        std::uint32_t node = start;
        for (std::int64_t s = nextUnused(node); s >= 0; s = nextUnused(node)) {
            used[static_cast<std::size_t>(s)] = true;
            const Segment& seg = m_segments[static_cast<std::size_t>(s)];
            node = seg.from == node ? seg.to : seg.from;
            chain.nodes.push_back(node);
            chain.segments.push_back(static_cast<std::uint32_t>(s));
            if (stopAtStart && node == start) break;
        }
        return chain;
    };

    std::vector<Chain> chains;
    for (std::uint32_t node = 0; node < m_nodes.size(); ++node)
        if (incident[node].size() % 2 == 1)
            while (nextUnused(node) >= 0) chains.push_back(walk(node, false));
    for (std::uint32_t node = 0; node < m_nodes.size(); ++node)
        while (nextUnused(node) >= 0) chains.push_back(walk(node, true));

    std::vector<Segment> kept;
    std::int32_t stop = 0;
    for (const Chain& chain : chains) {
        const bool closed = chain.nodes.front() == chain.nodes.back();
        if (!closed && !all) {
            for (const std::uint32_t s : chain.segments) kept.push_back(m_segments[s]);
            continue;
        }
        if (stop != 0 || m_callback == nullptr) continue;
        KoArray<KoGePoint3d> polyline(static_cast<std::int32_t>(chain.nodes.size() + 1));
        for (const std::uint32_t node : chain.nodes) polyline.append(m_nodes[node]);
        if (!closed && m_closeOpen) polyline.append(m_nodes[chain.nodes.front()]);
        stop = m_callback(polyline, closed || m_closeOpen, m_data);
    }

    // What stays keeps its original end points.
    std::vector<KoGePoint3d> nodes;
    nodes.swap(m_nodes);
    clear();
    if (stop == 0)
        for (const Segment& seg : kept) go(nodes[seg.from], nodes[seg.to]);
    return stop;
}
