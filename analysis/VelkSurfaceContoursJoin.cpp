/*
 * Turns the loose segments of contour levels into polylines and reports them to the request's
 * callbacks. Each segment passes through polygon clippers, or straight on when there are none,
 * into a joiner for the inside or the outside; the joined polylines then run through
 * filterContour, which drops small loops and works out the flags. The clippers live as long as the
 * VelkContourLevelJoiner but the joiners only for one level, so the clippers must be wired anew
 * for each level before segments go in.
 */
#include "analysis/VelkSurfaceContoursJoin.h"

#include <cmath>

#include "VelkSurfaceTolerances.h"
#include "analysis/VelkSurfaceContoursParams.h"
#include "foundation/VelkSurfaceImp.h"
#include "platform/math/VelkClip.h"
#include "platform/math/VelkGeUtils.h"

namespace {

// The joiner's first allocation; any value works.
constexpr std::uint32_t kExpectedSegments = 47;
// Half the major tolerance's default: values just below a major level still count.
constexpr double kMajorOffset = 5e-5;
// A closed contour is a depression when the ground inside lies lower by more than this.
constexpr double kDepressionDepth = 1e-8;

using ClipperList = std::vector<std::unique_ptr<VelkClip>>;

} // namespace

// The clippers of a request: one per polygon, or the single one over the one inside polygon.
struct VelkContourLevelJoiner::Clippers {
    ClipperList inside;
    ClipperList outside;
    std::unique_ptr<VelkClip> single;
    // When this is false, joinLevel makes no outside joiner and sends whole segments to the inside
    // one.
    bool any() const { return single || !inside.empty() || !outside.empty(); }
};

void addValidClippers(ClipperList& clippers, const std::vector<KoArray<KoGePoint3d>>& polygons)
{
    for (const KoArray<KoGePoint3d>& polygon : polygons) {
        auto clip = std::make_unique<VelkClip>(polygon, false);
        // An invalid polygon is left out; with none left the segments go unclipped.
        if (clip->isValid()) clippers.push_back(std::move(clip));
    }
}

namespace {

using ContourClippers = VelkContourLevelJoiner::Clippers;

ContourClippers makeClippers(const VelkSurfaceContoursParams& request)
{
    ContourClippers clippers;
    if (request.clipPerPolygon) {
        if (request.insideCallback) addValidClippers(clippers.inside, request.insidePolygons);
        if (request.outsideCallback) addValidClippers(clippers.outside, request.outsidePolygons);
        return clippers;
    }
    const bool anyCallback = request.insideCallback || request.outsideCallback;
    // One clipper serves both sides, but only with exactly one inside polygon and no outside ones.
    // Any other mix leaves the clippers empty, and the segments then go unclipped.
    if (anyCallback && request.outsidePolygons.empty() && request.insidePolygons.size() == 1) {
        auto clip = std::make_unique<VelkClip>(request.insidePolygons.front(), false);
        if (clip->isValid()) clippers.single = std::move(clip);
    }
    return clippers;
}

// Joins one level: every segment through the clippers (or straight) into the two joiners, then
// both flushed. Nonzero when a callback asked to stop.
std::int32_t joinLevel(const VelkSurfaceContourLevel& level, ContourClippers& clippers,
                       VelkContourFilterContext& context)
{
    auto inside = makeContourLineCombine(filterInsideContour, &context);
    std::unique_ptr<VelkLineCombine> outside;
    if (clippers.any()) outside = makeContourLineCombine(filterOutsideContour, &context);
    if (clippers.single) {
        // A side is wired only when it has a callback. The pointers handed over are good for this
        // level only, since both joiners are destroyed when the function returns.
        if (context.insideCallback) clippers.single->setInside(clipSegmentToLineCombine, inside.get());
        if (context.outsideCallback) clippers.single->setOutside(clipSegmentToLineCombine, outside.get());
    }
    for (auto& clip : clippers.inside) clip->setInside(clipSegmentToLineCombine, inside.get());
    for (auto& clip : clippers.outside) clip->setOutside(clipSegmentToLineCombine, outside.get());

    for (const VelkSurfaceContourSegment& segment : level.segments) {
        if (clippers.single) {
            clippers.single->go(segment.start, segment.end);
        } else if (!clippers.any()) {
            inside->go(segment.start, segment.end);
        } else {
            for (auto& clip : clippers.inside) clip->go(segment.start, segment.end);
            for (auto& clip : clippers.outside) clip->go(segment.start, segment.end);
        }
    }
    // A stop from the inside joiner returns at once and leaves the outside one unflushed.
    const std::int32_t stop = inside->flush(true);
    if (stop != 0 || !outside) return stop;
    return outside->flush(true);
}

// Compares the level with the ground at one point inside the loop: level 10 over ground at 9.5 is
// a depression, over ground at 10.5 it is not. Without a surface, an inner point or an elevation
// there, the answer is false.
bool isDepression(const KoArray<KoGePoint3d>& polyline, double z, VelkSurfaceImp* surface)
{
    KoGePoint3d inner;
    if (!surface || !VelkGeUtils::findPointInsidePolygon(polyline, inner)) return false;
    double ground = 0.0;
    if (surface->findElevationAtXY(inner.x, inner.y, ground) != VelkSurfaceStatus::kOk) return false;
    return z - ground > kDepressionDepth;
}

bool isSpecificElevation(const VelkContourFilterContext& context, double z)
{
    for (const double e : context.specificElevations)
        if (std::fabs(e - z) < VelkSurfaceTolerances::m_contourElevation) return true;
    return false;
}

} // namespace

bool joinContourSegments(const std::vector<VelkSurfaceContourLevel>& levels, const VelkSurfaceContoursParams& request)
{
    VelkContourLevelJoiner joiner(request);
    for (const VelkSurfaceContourLevel& level : levels)
        if (!joiner.joinLevel(level, request.insideData, request.outsideData)) return false;
    return true;
}

VelkContourLevelJoiner::VelkContourLevelJoiner(const VelkSurfaceContoursParams& request)
    : m_clippers(std::make_unique<Clippers>(makeClippers(request)))
{
    initContourFilterContext(m_context, request);
    m_context.insideCallback = request.insideCallback;
    m_context.outsideCallback = request.outsideCallback;
    m_context.surface = request.surface;
    m_context.options = request.options;
    m_context.minimumArea = request.minimumArea;
}

// Defined here because unique_ptr needs the complete Clippers type to delete it, and the header
// only declares that type.
VelkContourLevelJoiner::~VelkContourLevelJoiner() = default;

bool VelkContourLevelJoiner::joinLevel(const VelkSurfaceContourLevel& level, void* insideData, void* outsideData)
{
    // Set on every call, so a driver can send each level to a different store while the clippers
    // and the rest of the context stay as they are.
    m_context.insideData = insideData;
    m_context.outsideData = outsideData;
    // The :: picks the free function above; a plain joinLevel would name this member.
    return ::joinLevel(level, *m_clippers, m_context) == 0;
}

void initContourFilterContext(VelkContourFilterContext& context, const VelkSurfaceContoursParams& request)
{
    context.base = request.base;
    context.interval = request.interval;
    context.minorsPerMajor = request.minorsPerMajor;
    context.specificElevations.clear();
    if (request.specificElevations && request.specificCount > 0)
        context.specificElevations.assign(request.specificElevations,
                                          request.specificElevations + request.specificCount);
}

bool isMajorContour(const VelkContourFilterContext& context, double z)
{
    // The offset follows the side of the base the level lies on, so that levels just below a major
    // one count on either side of it.
    double x = z - context.base;
    x = x >= 0.0 ? x + kMajorOffset : x - kMajorOffset;
    const std::uint32_t spacingInIntervals = context.minorsPerMajor + 1u;
    const double y = spacingInIntervals * context.interval;
    // With base 0, interval 1 and 4 minors, y is 5. Level 4.99996 becomes 5.00001 and leaves
    // 0.00001, a major level; without the offset fmod would leave 4.99996 and miss it. The
    // remainder takes the sign of x, so -4.99996 leaves -0.00001, and both signs are tested. An
    // interval of 0 makes the remainder NaN, which fails both comparisons: not major.
    const double r = std::fmod(x, y);
    const double t = VelkSurfaceTolerances::m_contourIsMajorContour;
    return -t <= r && r <= t;
}

std::int32_t filterContour(const KoArray<KoGePoint3d>& polyline, bool closed, const VelkContourFilterContext& context,
                           VelkSurface::ContourCallback callback, void* data)
{
    if (!callback || polyline.isEmpty()) return 0;
    const double z = polyline[0].z;
    // Open polylines are never dropped here. The negated comparison drops a loop whose area equals
    // the minimum, and also one whose area is NaN. Testing this first spares dropped loops the
    // surface lookup of the depression test.
    if (closed && (context.options & VelkSurface::kContourAreaFilter) &&
        !(VelkGeUtils::polygonArea(polyline, false) > context.minimumArea))
        return 0;
    const bool depression =
        closed && (context.options & VelkSurface::kContourDepressionTest) && isDepression(polyline, z, context.surface);
    const bool major = isMajorContour(context, z);
    const bool specific = isSpecificElevation(context, z);
    // The two conventions are opposite: the callback returns true to go on, while the joiner's
    // filter returns 0 for that.
    return callback(polyline, major, closed, depression, specific, data) ? 0 : 1;
}

std::int32_t filterInsideContour(KoArray<KoGePoint3d>& polyline, bool closed, void* context)
{
    const auto& c = *static_cast<const VelkContourFilterContext*>(context);
    return filterContour(polyline, closed, c, c.insideCallback, c.insideData);
}

std::int32_t filterOutsideContour(KoArray<KoGePoint3d>& polyline, bool closed, void* context)
{
    const auto& c = *static_cast<const VelkContourFilterContext*>(context);
    return filterContour(polyline, closed, c, c.outsideCallback, c.outsideData);
}

bool clipSegmentToLineCombine(const KoGePoint3d& start, const KoGePoint3d& end, void* combiner)
{
    // The cast is valid only because joinLevel passes a VelkLineCombine pointer as the data; a
    // pointer to another type must not be wired to this callback.
    static_cast<VelkLineCombine*>(combiner)->go(start, end);
    return true;
}

std::unique_ptr<VelkLineCombine> makeContourLineCombine(VelkLineCombine::Callback callback, void* data)
{
    auto combine = std::make_unique<VelkLineCombine>(nullptr, nullptr, kExpectedSegments);
    // The closed flag decides whether filterContour applies the area filter and the depression
    // test, so an open contour must not be turned into a loop.
    combine->setCloseOpenPolylines(false);
    combine->setAllowDuplicateSegments(true);
    combine->setCallbackFunction(callback);
    combine->setCallbackData(data);
    return combine;
}
