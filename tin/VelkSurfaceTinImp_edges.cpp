/*
 * Loads points and the edges between them into the surface as breaklines. Each edge names its ends
 * by position in the point array, so positions are checked before anything reads through them.
 * When there is a data clip, the edges are chained into polylines, clipped and written back over
 * the caller's two containers. The points are then loaded, and the list of stored indexes turns
 * each edge's positions into the points to join.
 */
#include <bit>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "VelkSurfaceTinReaders.h"
#include "platform/math/VelkClip.h"
#include "platform/math/VelkClippedBreaklineReader.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

// Output points are shared by exact coordinates, compared bit for bit so that the hash (the XOR of
// the six 32-bit halves) and the equality agree.
struct ExactPointHash {
    // The XOR ignores the order of the halves, so (1, 2, 0) and (2, 1, 0) share a hash; the
    // equality tells them apart.
    std::size_t operator()(const KoGePoint3d& p) const
    {
        std::uint64_t h = 0;
        for (const double v : {p.x, p.y, p.z}) {
            const auto bits = std::bit_cast<std::uint64_t>(v);
            h ^= (bits & 0xFFFFFFFFu) ^ (bits >> 32);
        }
        return static_cast<std::size_t>(h);
    }
};
struct ExactPointEqual {
    bool operator()(const KoGePoint3d& a, const KoGePoint3d& b) const
    {
        return std::bit_cast<std::uint64_t>(a.x) == std::bit_cast<std::uint64_t>(b.x) &&
               std::bit_cast<std::uint64_t>(a.y) == std::bit_cast<std::uint64_t>(b.y) &&
               std::bit_cast<std::uint64_t>(a.z) == std::bit_cast<std::uint64_t>(b.z);
    }
};

// chainEdges and the edge loop of addPointsAndEdges index without a check of their own, so this
// must pass first. With 4 points, position 3 fits and 4 does not.
bool positionsFit(const KoArray<KoGePoint3d>& points, const std::vector<VelkEdgeCollectionItem>& edges)
{
    const auto n = static_cast<std::uint64_t>(points.length());
    for (const VelkEdgeCollectionItem& e : edges)
        if (e.first >= n || e.second >= n) return false;
    return true;
}

// Consecutive edges that continue one another form one polyline.
std::vector<KoArray<KoGePoint3d>> chainEdges(const KoArray<KoGePoint3d>& points,
                                             const std::vector<VelkEdgeCollectionItem>& edges)
{
    std::vector<KoArray<KoGePoint3d>> lines;
    const auto at = [&](std::uint64_t k) { return points[static_cast<std::int32_t>(k)]; };
    for (std::size_t k = 0; k < edges.size(); ++k) {
        if (k == 0 || edges[k].first != edges[k - 1].second) {
            lines.emplace_back();
            lines.back().append(at(edges[k].first));
        }
        lines.back().append(at(edges[k].second));
    }
    return lines;
}

// The pieces inside the clip become the new points and edges; a point on no edge is dropped.
void clipPointsAndEdges(const VelkClip& clip, KoArray<KoGePoint3d>& points, std::vector<VelkEdgeCollectionItem>& edges)
{
    // The lines hold copies of the coordinates, so they must be built before the points are
    // emptied.
    const std::vector<KoArray<KoGePoint3d>> lines = chainEdges(points, edges);
    points.setLength(0);
    edges.clear();
    std::unordered_map<KoGePoint3d, std::uint64_t, ExactPointHash, ExactPointEqual> positions;
    std::unordered_set<std::uint64_t> emitted;
    const auto positionOf = [&](const KoGePoint3d& p) {
        // The current length is the position a new point will take; a point met before keeps its
        // first one.
        const auto [it, added] = positions.emplace(p, static_cast<std::uint64_t>(points.length()));
        if (added) points.append(p);
        return it->second;
    };
    std::vector<KoArray<KoGePoint3d>> pieces;
    for (const KoArray<KoGePoint3d>& line : lines) {
        pieces.clear();
        VelkClippedBreaklineReader::getClippedSegmentsInPolygon(clip, line, pieces);
        for (const KoArray<KoGePoint3d>& piece : pieces) {
            std::uint64_t previous = 0;
            for (std::int32_t k = 0; k < piece.length(); ++k) {
                const std::uint64_t current = positionOf(piece[k]);
                if (k > 0 && current != previous) {
                    // The key ignores direction: 3 to 7 and 7 to 3 both give 3 in the high half
                    // and 7 in the low, so only the first is kept, in its own direction.
                    const std::uint64_t lo = std::min(previous, current), hi = std::max(previous, current);
                    if (emitted.insert((lo << 32) | hi).second) edges.push_back({previous, current});
                }
                previous = current;
            }
        }
    }
}

} // namespace

VelkSurfaceStatus::Status VelkSurfaceTinImp::addPointsAndEdges(KoArray<KoGePoint3d>& points,
                                                               std::vector<VelkEdgeCollectionItem>& edges)
{
    if (!positionsFit(points, edges)) return VelkSurfaceStatus::kFailed;
    if (const VelkClip* clip = getDataClip()) clipPointsAndEdges(*clip, points, edges);
    std::vector<std::uint32_t> stored;
    VelkSurfaceStatus::Status status = addPointArray(points, VelkSurfacePoint::kAddedPoint, nullptr, &stored);
    if (status == VelkSurfaceStatus::kOk && stored.size() != static_cast<std::size_t>(points.length()))
        return VelkSurfaceStatus::kFailed;
    for (const VelkEdgeCollectionItem& e : edges) {
        // The first edge that fails ends the loop and gives the result; edges inserted before it
        // stay.
        if (status != VelkSurfaceStatus::kOk) break;
        const std::uint32_t a = stored[e.first], b = stored[e.second];
        // An end that loading skipped (no elevation, outside the limits) has no point to join.
        if (a == kNoIndex || b == kNoIndex || a == b) continue;
        status = insertBreaklineEdge(a, b, true, nullptr, true, false, nullptr, false);
    }
    return status;
}
