// Points, triangles and edges handed out by their side of a polygon. Where a walk visits every
// triangle, a classifier answers for the triangles that lie certainly on one side, so that only
// those near the polygon's border are clipped; the answers are those of the clip.
#include <memory>
#include <vector>

#include "analysis/VelkPolygonTriangleClassifier.h"
#include "platform/math/VelkClip.h"
#include "platform/math/VelkClipTriangleToPolygons.h"
#include "platform/math/VelkGeUtils.h"
#include "platform/math/VelkPointInPolygonCheck.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkTinCoordinateLimit.h"
#include "tin/VelkTinPolygonWalls.h"
#include "tin/VelkTinTrianglesByPolygon.h"

namespace {

using Relation = VelkPolygonTriangleClassifier::Relation;

// Points within this of the polygon's border count as inside it.
constexpr double kPointBorderTolerance = 1e-6;
// Every point type but range points.
constexpr std::uint32_t kSurfacePointTypes = 0xFFFFFFFEu;

// The classifier of a simple polygon, else none: it answers only for simple polygons.
std::unique_ptr<VelkPolygonTriangleClassifier> classifierFor(const KoArray<KoGePoint3d>& polygon)
{
    if (!VelkGeUtils::isSimplePolygon(polygon)) return nullptr;
    auto classifier = std::make_unique<VelkPolygonTriangleClassifier>(polygon);
    // A null result is not a failure: the callers then treat every triangle as one that may meet
    // the border and give it the full test.
    if (!classifier->isValid()) return nullptr;
    return classifier;
}

struct PointsBySide {
    VelkSurfaceTinImp* tin;
    const VelkPointInPolygonCheck* check;
    VelkSurfaceTinImp::PointCallback inside;
    void* insideUser;
    VelkSurfaceTinImp::PointCallback outside;
    void* outsideUser;
};

bool pointBySideCallback(std::uint32_t point, void* user)
{
    auto& walk = *static_cast<PointsBySide*>(user);
    const VelkSurfaceTinPoint& p = *walk.tin->pointRecord(point);
    // A side without a callback answers true, so the walk goes on to points of the other side. A
    // callback's own false is passed back to the walk.
    if (walk.check->inPolygon(p.m_x, p.m_y, true)) return !walk.inside || walk.inside(point, walk.insideUser);
    return !walk.outside || walk.outside(point, walk.outsideUser);
}

// The point record itself is the surface point view: its flag word first, x, y, z after.
struct SurfacePointsBySide {
    VelkSurfaceTinImp* tin;
    VelkSurface::SurfacePointCallback inside;
    void* insideData;
    VelkSurface::SurfacePointCallback outside;
    void* outsideData;
};

VelkSurfacePoint& surfacePointOf(VelkSurfaceTinImp& tin, std::uint32_t point)
{
    // The cast relies on both types keeping the same leading layout, as enumSurfacePoints does. A
    // field moved in either one would still compile and hand out wrong values.
    return *reinterpret_cast<VelkSurfacePoint*>(tin.pointRecord(point));
}

// Pieces of one edge of a crossed triangle: a piece that is the whole edge reports the edge whole,
// a shorter one reports it as partial when asked.
struct EdgePieces {
    VelkSurfaceTinImp::EdgePolygonCallback inside;
    void* insideUser;
    VelkSurfaceTinImp::EdgePolygonCallback outside;
    void* outsideUser;
    bool reportPartial;
    // Set anew for each edge before it is clipped. Edges run from 0 to 2, so 3 stands for none.
    std::uint32_t triangle = kNoIndex;
    std::uint32_t edge = 3;
    KoGePoint3d start, end;

    // Called once per piece, so an edge that the clip cuts into several pieces on one side is
    // reported that many times. For an edge from (0,0) to (10,0), a piece with the same two ends
    // is reported with false, and a piece from (0,0) to (4,0) with true, or not at all when
    // reportPartial is off. The ends must match in the edge's own direction.
    bool piece(VelkSurfaceTinImp::EdgePolygonCallback callback, void* user, const KoGePoint3d& from,
               const KoGePoint3d& to) const
    {
        const auto e = static_cast<VelkSurfaceTinImp::Edge>(edge);
        if (from.isEqualTo(start) && to.isEqualTo(end)) return callback(triangle, e, user, false);
        return !reportPartial || callback(triangle, e, user, true);
    }
    // The clip takes plain functions, so the edge being clipped travels in the context. The
    // callback of this side must be set, since piece calls it without a check.
    static bool insidePiece(const KoGePoint3d& from, const KoGePoint3d& to, void* context)
    {
        const auto& self = *static_cast<const EdgePieces*>(context);
        return self.piece(self.inside, self.insideUser, from, to);
    }
    static bool outsidePiece(const KoGePoint3d& from, const KoGePoint3d& to, void* context)
    {
        const auto& self = *static_cast<const EdgePieces*>(context);
        return self.piece(self.outside, self.outsideUser, from, to);
    }
};

bool reportAllEdges(VelkSurfaceTinImp::EdgePolygonCallback callback, void* user,
                    const std::vector<std::uint32_t>& triangles)
{
    // Edges are taken triangle by triangle: one shared by two triangles of the list comes twice,
    // each time with that triangle's index and its own edge number.
    for (const std::uint32_t tri : triangles)
        for (std::uint32_t e = 0; e < 3; ++e)
            if (!callback(tri, static_cast<VelkSurfaceTinImp::Edge>(e), user, false)) return false;
    return true;
}

// One polygon of enumTrianglesOutsidePolygons with what decides whether a triangle lies outside it.
struct OutsideTest {
    std::unique_ptr<VelkClip> clip;
    // This and the classifier stay null in centroid mode, which asks only the clip.
    std::unique_ptr<VelkClipTriangleToPolygons> area;
    std::unique_ptr<VelkPolygonTriangleClassifier> classifier;
    // Carries the answer out of the clip callback; mutable because sharesArea is const.
    mutable bool pieceFound = false;

    static bool stopAtFirstPiece(KoArray<KoGePoint3d>&, void* test)
    {
        static_cast<const OutsideTest*>(test)->pieceFound = true;
        // One piece already proves a shared area, so false asks the clip to stop there.
        return false;
    }
    // The triangle's interior and the polygon's share some area; touching along the border is not sharing.
    bool sharesArea(const KoGePoint3d corners[3]) const
    {
        if (classifier) {
            const Relation relation = classifier->classify(corners[0], corners[1], corners[2]);
            // A certain answer needs no clip: inside means shared area, outside means none. Only
            // triangles that may meet the border go on.
            if (relation != Relation::kMayMeetBorder) return relation == Relation::kInside;
        }
        // The flag still holds the previous triangle's answer, so it is cleared first. It alone is
        // the result; the clip's return value is not used.
        pieceFound = false;
        (void)area->clipTriangle(corners[0], corners[1], corners[2]);
        return pieceFound;
    }
};

} // namespace

bool VelkSurfaceTinImp::enumPointsPolygon(const KoArray<KoGePoint3d>& polygon, PointCallback inside, void* insideUser,
                                          PointCallback outside, void* outsideUser, std::uint32_t typeMask)
{
    // With nobody to report to, the polygon is not looked at, so even an unusable one gives true
    // here.
    if (!inside && !outside) return true;
    KoArray<KoGePoint3d> prepared;
    // False has two meanings for the caller: the polygon could not be prepared, or a callback
    // ended the walk.
    if (!preparePolygon(polygon, prepared, nullptr, true)) return false;
    const VelkPointInPolygonCheck check(prepared, kPointBorderTolerance);
    PointsBySide walk{this, &check, inside, insideUser, outside, outsideUser};
    return enumPoints(pointBySideCallback, &walk, typeMask, true);
}

bool VelkSurfaceTinImp::enumSurfacePointsPolygon(KoArray<KoGePoint3d>& polygon,
                                                 VelkSurface::SurfacePointCallback inside, void* insideData,
                                                 VelkSurface::SurfacePointCallback outside, void* outsideData)
{
    SurfacePointsBySide walk{this, inside, insideData, outside, outsideData};
    const auto onInside = [](std::uint32_t point, void* user) {
        auto& w = *static_cast<SurfacePointsBySide*>(user);
        return w.inside(surfacePointOf(*w.tin, point), w.insideData);
    };
    const auto onOutside = [](std::uint32_t point, void* user) {
        auto& w = *static_cast<SurfacePointsBySide*>(user);
        return w.outside(surfacePointOf(*w.tin, point), w.outsideData);
    };
    // The unary plus turns each lambda into a plain function pointer, which the conditional needs
    // beside nullptr. An absent side stays null, so the lambdas never call a missing callback.
    return enumPointsPolygon(polygon, inside ? +onInside : nullptr, &walk, outside ? +onOutside : nullptr, &walk,
                             kSurfacePointTypes);
}

// Each live triangle is settled by the cheapest test that can decide it. The classifier answers
// for those clear of the border; of the rest, centroid mode gives each one whole to the side its
// centroid lies on, and otherwise its edges are clipped, with the callbacks held in walk.
bool VelkSurfaceTinImp::enumTrianglesPolygon(const KoArray<KoGePoint3d>& polygon, TriangleCallback inside,
                                             void* insideUser, TriangleCallback outside, void* outsideUser,
                                             bool centroidMode)
{
    const std::uint32_t count = m_records->triangleCount();
    // An empty TIN or a call without callbacks is done before the polygon is checked, so it gives
    // true for any polygon.
    if (count == 0 || (!inside && !outside)) return true;
    if (!isPolygonWithinTinCoordinateLimit(polygon)) return false;
    VelkClip clip(polygon, false);
    if (!clip.isValid()) return false;
    // A triangle's edge along the border goes to the triangle's own side.
    clip.setAllowCoincidentLines(false);
    const auto classifier = classifierFor(polygon);
    VelkTinTrianglesByPolygonContext walk{inside, insideUser, outside, outsideUser, &clip};
    walk.centroidMode = centroidMode ? 1 : 0;
    walk.tin = this;
    // A triangle on a side without a callback is passed over, and true keeps the walk going.
    const auto report = [&](std::uint32_t tri, bool insideSide) {
        const TriangleCallback callback = insideSide ? inside : outside;
        return !callback || callback(tri, insideSide ? insideUser : outsideUser);
    };
    for (std::uint32_t tri = 0; tri < count; ++tri) {
        if (!isInNetwork(tri) || getDeletedFlag(tri)) continue;
        KoGePoint3d corners[3];
        getPoints(tri, corners);
        const Relation relation =
            classifier ? classifier->classify(corners[0], corners[1], corners[2]) : Relation::kMayMeetBorder;
        bool result;
        if (relation != Relation::kMayMeetBorder)
            result = report(tri, relation == Relation::kInside);
        else if (centroidMode)
            result = report(tri, clip.pointInPolygon(getCentroid(tri)));
        else
            result = walk.clipTriangleEdges(tri, corners);
        if (!result) return false;
    }
    return true;
}

bool VelkSurfaceTinImp::enumTrianglesPolygon(const KoArray<KoGePoint3d>& polygon,
                                             VelkSurface::TriangleCallback callback, void* data, bool inside)
{
    struct Adapter {
        VelkSurfaceTinImp* tin;
        VelkSurface::TriangleCallback callback;
        void* data;
    } adapter{this, callback, data};
    const auto handOn = [](std::uint32_t tri, void* user) {
        auto& a = *static_cast<Adapter*>(user);
        KoArray<KoGePoint3d> corners;
        corners.setLength(3);
        a.tin->getPoints(tri, corners.asArrayPtr());
        return a.callback(corners, a.data);
    };
    // Wrapping a null callback in handOn would end in a call through null. With both sides null
    // the walk returns true at once.
    if (!callback) return enumTrianglesPolygon(polygon, nullptr, nullptr, nullptr, nullptr, false);
    // Just one side gets a callback, so triangles found on the other are dropped silently.
    return inside ? enumTrianglesPolygon(polygon, +handOn, &adapter, nullptr, nullptr, false)
                  : enumTrianglesPolygon(polygon, nullptr, nullptr, +handOn, &adapter, false);
}

VelkSurfaceStatus::Status VelkSurfaceTinImp::enumTrianglesInOrOnPolygon(const KoArray<KoGePoint3d>& polygon,
                                                                       VelkSurface::TriangleInOrOnCallback callback,
                                                                       void* data, bool includeOnPolygon)
{
    struct Wrapper {
        VelkSurfaceTinImp* tin;
        VelkSurface::TriangleInOrOnCallback callback;
        void* data;
    } wrapper{this, callback, data};
    const auto handOn = [](std::uint32_t tri, void* user) {
        auto& w = *static_cast<Wrapper*>(user);
        VelkSurfaceTinImp& tin = *w.tin;
        if (tin.getDeletedFlag(tri)) return true;
        KoArray<KoGePoint3d> corners;
        corners.setLength(3);
        tin.getPoints(tri, corners.asArrayPtr());
        bool border[3];
        for (std::uint32_t e = 0; e < 3; ++e) {
            const std::uint32_t nb = tin.getNeighborTriangleFromEdge(tri, e);
            // An edge is a border when no live triangle lies across it. Neighbours kNoIndex, 7
            // (live) and 9 (deleted) give true, false, true.
            border[e] = nb == kNoIndex || tin.getDeletedFlag(nb);
        }
        // Without a callback the search still runs on, so the caller gets its status.
        return !w.callback || w.callback(corners, border[0], border[1], border[2], w.data);
    };
    KoArray<KoGePoint3d> prepared;
    bool small = false;
    (void)preparePolygon(polygon, prepared, &small, true);
    return enumTrianglesInOrOnPolygon(prepared, +handOn, &wrapper, includeOnPolygon, small, false);
}

// Works in two stages. Triangles met by the polygon's ring have each edge clipped and reported in
// pieces; these triangles then act as walls, and the floods on either side of them collect
// triangles whose edges are reported whole, without clipping.
bool VelkSurfaceTinImp::enumEdgesPolygon(const KoArray<KoGePoint3d>& polygon, EdgePolygonCallback inside,
                                         void* insideUser, EdgePolygonCallback outside, void* outsideUser,
                                         bool reportPartial)
{
    // The empty polygon must leave here, because first() and last() below need a vertex.
    if (polygon.isEmpty() || (!inside && !outside)) return true;
    if (!isPolygonWithinTinCoordinateLimit(polygon)) return false;
    KoArray<KoGePoint3d> ring(polygon);
    // With z flattened, the closing test below compares plan positions only: a ring from (0,0,5)
    // back to (0,0,7) counts as closed and gets no extra vertex.
    for (KoGePoint3d& p : ring) p.z = 0.0;
    // The vertex is copied before the append, so the argument does not refer into the array that
    // is growing.
    if (!ring.first().isEqualTo(ring.last())) ring.append(KoGePoint3d(ring.first()));
    VelkGeUtils::setPolygonDirection(ring, false);
    const VelkClip clip(ring, false);
    if (!clip.isValid()) return false;

    VelkTinPolygonWalls walls(m_records->triangleCount());
    if (collectTrianglesAlongPolygon(ring, walls, false) != VelkSurfaceStatus::kOk) return false;
    EdgePieces pieces{inside, insideUser, outside, outsideUser, reportPartial, kNoIndex, 3, {}, {}};
    for (const std::uint32_t tri : walls.met()) {
        if (getDeletedFlag(tri)) continue;
        pieces.triangle = tri;
        for (pieces.edge = 0; pieces.edge < 3; ++pieces.edge) {
            // Start and end must hold the full edge before the clip runs, since piece compares
            // each piece with them.
            endPointsOfEdge(tri, pieces.edge, pieces.start, pieces.end);
            if (!clip.go(pieces.start, pieces.end, inside ? &EdgePieces::insidePiece : nullptr, &pieces,
                         outside ? &EdgePieces::outsidePiece : nullptr, &pieces))
                return false;
        }
    }
    const VelkPointInPolygonCheck check(ring, kPointBorderTolerance);
    // One array serves both rounds, so the outside flood starts with what the inside flood marked.
    VelkBitArray visited(m_records->triangleCount());
    for (const bool side : {true, false}) {
        const EdgePolygonCallback callback = side ? inside : outside;
        if (!callback) continue;
        std::vector<std::uint32_t> flooded;
        (void)floodTrianglesInsidePolygon(walls, &check, visited, side, flooded, &clip, false);
        // The flood is finished before any of its triangles is reported, so no callback runs in
        // the middle of it.
        if (!reportAllEdges(callback, side ? insideUser : outsideUser, flooded)) return false;
    }
    return true;
}

// Reports a triangle only when it lies outside every usable polygon. Centroid mode asks where the
// centroid lies; otherwise any shared area rules the triangle out.
bool VelkSurfaceTinImp::enumTrianglesOutsidePolygons(const KoArray<void*>& polygons, TriangleCallback callback,
                                                     void* user, bool centroidMode)
{
    if (!callback) return true;
    std::vector<std::unique_ptr<OutsideTest>> tests;
    for (const void* entry : polygons) {
        // Null entries, and below them polygons beyond the coordinate limit or refused by the
        // clip, are skipped rather than failing the call. If none remains, every triangle in the
        // network counts as outside.
        if (!entry) continue;
        const auto& polygon = *static_cast<const KoArray<KoGePoint3d>*>(entry);
        if (!isPolygonWithinTinCoordinateLimit(polygon)) continue;
        // Allocated on its own because the area clipper keeps this address as its callback
        // context; it must not change when the vector grows.
        auto test = std::make_unique<OutsideTest>();
        // Built in both modes: its validity decides whether the polygon takes part, though only
        // centroid mode queries it later.
        test->clip = std::make_unique<VelkClip>(polygon, true);
        if (!test->clip->isValid()) continue;
        if (!centroidMode) {
            test->area = std::make_unique<VelkClipTriangleToPolygons>(polygon, &OutsideTest::stopAtFirstPiece,
                                                                      test.get(), true);
            if (!test->area->isValid()) continue;
            test->classifier = classifierFor(polygon);
        }
        tests.push_back(std::move(test));
    }
    const std::uint32_t count = m_records->triangleCount();
    for (std::uint32_t tri = 0; tri < count; ++tri) {
        // Only membership in the network is tested here, not the deleted flag that
        // enumTrianglesPolygon tests as well.
        if (!isInNetwork(tri)) continue;
        KoGePoint3d corners[3];
        // Centroid mode leaves the corners unfilled, as only sharesArea reads them.
        if (!centroidMode) getPoints(tri, corners);
        bool isOutside = true;
        // Stops at the first polygon that claims the triangle: if the second of three does, the
        // third is not asked. With no polygons the loop does not run and isOutside stays true.
        for (std::size_t k = 0; k < tests.size() && isOutside; ++k)
            isOutside = centroidMode ? !tests[k]->clip->pointInPolygon(getCentroid(tri)) : !tests[k]->sharesArea(corners);
        if (isOutside && !callback(tri, user)) return false;
    }
    return true;
}
