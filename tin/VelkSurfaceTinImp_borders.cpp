/*
 * Finds the closed lines between visible and hidden triangles and hands them to a host as
 * polylines, or edge by edge. A breadth-first flood through hidden triangles, starting at the
 * first range point, finds the outer loops. A scan over the triangles then picks up hidden ones
 * that no outer trace has marked, which gives the loops around holes. Both passes share one tracer
 * and one set of traced marks, so the outer pass has to run before the inner one. Results can be
 * kept in two border caches, each marked valid only after a complete pass.
 */
#include <deque>
#include <mutex>

#include "VelkSurfaceRes.h"
#include "platform/utility/VelkProgress.h"
#include "platform/utility/VelkResString.h"
#include "tin/VelkSurfaceTinImp.h"

// A border separates visible triangles from hidden ones. Each is traced from a hidden triangle's
// edge with the hidden side on the left: outer borders run clockwise around the visible surface,
// inner borders counter-clockwise around their holes.

namespace {

constexpr std::uint32_t kOuterBorderText = 1026;
constexpr std::uint32_t kInnerBorderText = 1027;

// State handed through the void pointer to the captureless lambdas of both passes; it lives on the
// stack of enumBorders for the length of the call.
struct BorderPass {
    VelkSurfaceTinImp* imp;
    VelkSurface::BorderCallback callback;
    void* data;
    // False when only inner borders were asked for: outer loops are then still traced for their
    // marks, but not handed to the host.
    bool report;
    bool useCache;
    bool progress;
    VelkBitArray* traced;
    // One buffer for all loops, emptied and refilled by each trace.
    KoArray<KoGePoint3d> polyline;
};

void startTask(bool show, unsigned text, std::uint32_t total)
{
    if (!show) return;
    VelkResString title;
    title.loadString(text);
    VelkProgress::setProgressTaskStart(title, total, 50);
}

} // namespace

// Walks one loop from a hidden triangle's edge, turning around each end vertex to find the next
// edge. A null polyline requires a callback, which then gets the hidden triangle and edge, the
// starting edge first and again when the loop closes. For a hole of one triangle with points a, b,
// c and edge 0, the polyline becomes a, b, c, a: the first point is repeated at the end.
bool VelkSurfaceTinImp::traceBorderLoop(std::uint32_t tri, std::uint32_t edge, VelkBitArray& traced,
                                        KoArray<KoGePoint3d>* polyline, BorderEdgeCallback callback, void* user)
{
    const std::uint32_t t0 = tri;
    const auto e0 = static_cast<Edge>(edge < 3 ? edge : 2);
    if (polyline) {
        polyline->setLength(0);
        polyline->append(getPoint3d(triangleRecord(t0)->m_points[e0]));
    } else if (!callback(t0, e0, user)) {
        return false;
    }
    std::uint32_t t = t0;
    Edge e = e0;
    // A triangle has three edges, so a loop cannot have more steps than this; with 10 triangles
    // the limit is 33. It ends the walk even if the neighbor links never lead back to the start.
    const std::uint32_t bound = 3 * m_records->triangleCount() + 3;
    for (std::uint32_t step = 0; step < bound; ++step) {
        // Marks only triangles that hold a border edge; those merely passed while turning around a
        // vertex stay unmarked.
        traced.set(t, true);
        const std::uint32_t v = triangleRecord(t)->m_points[(e + 1) % 3];
        if (polyline) polyline->append(getPoint3d(v));
        // Turn clockwise around v through the hidden triangles; the last one holds the next edge.
        std::uint32_t next = nextTriangleAtPoint(v, t, VelkSurfaceTin::kClockwise);
        for (std::uint32_t guard = 0; next != kNoIndex && getDeletedFlag(next) && guard < bound; ++guard) {
            t = next;
            next = nextTriangleAtPoint(v, t, VelkSurfaceTin::kClockwise);
        }
        // No triangle follows around v, so the walk ends here and the polyline stays open.
        if (next == kNoIndex) return true;
        e = static_cast<Edge>(findPointIndexFromPoint(t, v));
        if (callback && !polyline && !callback(t, e, user)) return false;
        // Triangle and edge must both match, since a loop can pass the same triangle on more than
        // one of its edges.
        if (t == t0 && e == e0) return true;
    }
    return true;
}

// Crosses only edges between two hidden triangles, so holes enclosed by visible ones are not
// reached. The onLoop function must trace the loop it is given: the marks it sets keep the same
// loop from being started again at a later triangle.
bool VelkSurfaceTinImp::floodExterior(VelkBitArray& traced, bool progress, bool (*onLoop)(std::uint32_t, Edge, void*),
                                      void* loopData)
{
    const std::uint32_t start = m_rangePoints[0] == kNoIndex ? kNoIndex : ownerTriangle(m_rangePoints[0]);
    if (start == kNoIndex || start >= m_records->triangleCount()) return true;
    VelkBitArray visited(m_records->triangleCount());
    std::deque<std::uint32_t> queue;
    visited.set(start, true);
    queue.push_back(start);
    while (!queue.empty()) {
        if (progress) VelkProgress::tickTask();
        const std::uint32_t t = queue.front();
        queue.pop_front();
        for (std::uint32_t e = 0; e < 3; ++e) {
            const std::uint32_t nb = getNeighborTriangleFromEdge(t, e);
            if (nb == kNoIndex) continue;
            if (getDeletedFlag(nb)) {
                if (!visited[nb]) {
                    // Marked when queued rather than when taken out, so that a triangle reached
                    // from two neighbors enters the queue once.
                    visited.set(nb, true);
                    queue.push_back(nb);
                }
            } else if (!traced[t] && !onLoop(t, static_cast<Edge>(e), loopData)) {
                return false;
            }
        }
    }
    return true;
}

bool VelkSurfaceTinImp::enumBorders(VelkSurface::BorderCallback callback, void* data,
                                    VelkSurface::VelkSurfaceBorderType type, bool progress, bool useCache)
{
    const bool outer = (type & VelkSurface::kOuterBorder) != 0, inner = (type & VelkSurface::kInnerBorder) != 0;
    if (!callback || (!outer && !inner)) return true;
    // With the cache, one caller at a time serves or fills it, so that concurrent readers trace once
    // and never see it half filled; the host's callbacks run under the lock. Without it only the
    // clearing below touches the caches.
    std::unique_lock<VelkOwnedMutex> cacheLock(borderCacheMutex(), std::defer_lock);
    if (useCache) cacheLock.lock();
    const std::uint32_t inUse = getNumberOfTriangles();
    const bool show = progress && inUse >= 1000;
    VelkSurfaceRes texts;
    VelkBitArray traced(m_records->triangleCount());
    BorderPass pass{this, callback, data, outer, useCache, show, &traced, {}};

    bool result = true;
    // A valid outer cache is not enough when inner borders are wanted but not cached, because
    // cached polylines set no traced marks; the outer loops are then traced again.
    if (useCache && isOuterBorderCacheValid() && (isInnerBorderCacheValid() || !inner)) {
        if (outer) enumCachedOuterBorders(callback, data);
    } else {
        // The inner pass needs the traced marks of this trace even when outer borders were not asked for.
        clearOuterBorderCache();
        startTask(show, kOuterBorderText, inUse);
        result = floodExterior(
            traced, show,
            [](std::uint32_t tri, Edge edge, void* user) {
                auto& p = *static_cast<BorderPass*>(user);
                p.imp->traceBorderLoop(tri, edge, *p.traced, &p.polyline, nullptr, nullptr);
                if (p.report && !p.callback(p.polyline, p.data)) return false;
                if (p.useCache) p.imp->cacheOuterBorder(p.polyline);
                return true;
            },
            &pass);
        // After a stop by the host the cache holds only part of the loops, so it is not marked
        // valid.
        if (useCache && result) setOuterBorderCacheValid(true);
        if (show) VelkProgress::setProgressEnd();
        if (!result) return false;
    }
    if (!inner) return result;

    if (useCache && isInnerBorderCacheValid()) return enumCachedInnerBorders(callback, data);
    clearInnerBorderCache();
    startTask(show, kInnerBorderText, inUse);
    result = enumTriangles(
        [](std::uint32_t tri, void* user) {
            auto& p = *static_cast<BorderPass*>(user);
            if (p.progress) VelkProgress::tickTask();
            // The flood has already traced the outer loops, so a hidden, unmarked triangle with a
            // visible neighbor lies on the rim of a hole.
            if (!p.imp->getDeletedFlag(tri) || (*p.traced)[tri]) return true;
            for (std::uint32_t e = 0; e < 3; ++e) {
                const std::uint32_t nb = p.imp->getNeighborTriangleFromEdge(tri, e);
                if (nb == kNoIndex || p.imp->getDeletedFlag(nb)) continue;
                p.imp->traceBorderLoop(tri, e, *p.traced, &p.polyline, nullptr, nullptr);
                const bool go = p.callback(p.polyline, p.data);
                if (go && p.useCache) p.imp->cacheInnerBorder(p.polyline);
                return go;
            }
            return true;
        },
        &pass, false);
    if (useCache && result) setInnerBorderCacheValid(true);
    if (show) VelkProgress::setProgressEnd();
    return result;
}

// Works with its own traced marks and neither reads nor fills the border caches.
bool VelkSurfaceTinImp::enumOuterBorderEdges(BorderEdgeCallback callback, void* user)
{
    struct Loops {
        VelkSurfaceTinImp* imp;
        VelkBitArray traced;
        BorderEdgeCallback callback;
        void* user;
    } loops{this, VelkBitArray(m_records->triangleCount()), callback, user};
    // A callback's false ends only the loop it is on; the flood goes on.
    floodExterior(
        loops.traced, false,
        [](std::uint32_t tri, Edge edge, void* data) {
            auto& l = *static_cast<Loops*>(data);
            l.imp->traceBorderLoop(tri, edge, l.traced, nullptr, l.callback, l.user);
            return true;
        },
        &loops);
    return true;
}
