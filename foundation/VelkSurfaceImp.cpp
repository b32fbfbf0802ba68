/*
 * Gives a surface its common state and default answers: texts, a box grown point by point, border
 * caches, a data clip and clipped triangle enumeration. Clipping builds on enumTriangles, whose
 * triangles go to a callback that cuts them and passes the pieces on to the caller. The border
 * caches are filled, marked valid and read in separate calls, each under one mutex, so the caller
 * has to keep that order.
 */
#include "foundation/VelkSurfaceImp.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <vector>

#include "VelkSurfaceFilename.h"
#include "foundation/VelkSurfaceTriangleLoc.h"
#include "platform/math/VelkClip.h"
#include "platform/math/VelkClipTriangleToTriangles.h"

namespace {

constexpr const wchar_t* kNoNameText = L"<No Name Provided>";

// The copy comes from malloc by way of wcsdup, so it must be released with free, not delete.
wchar_t* duplicateText(const wchar_t* text)
{
    return wcsdup(text);
}

void replaceText(wchar_t*& stored, const wchar_t* text)
{
    // Null leaves the stored text alone, so a text can be replaced but not taken away.
    if (!text) return;
    // Copied before the old text is freed, because text may be the stored string itself, as when
    // getName's result is passed to setName.
    wchar_t* copy = duplicateText(text);
    std::free(stored);
    stored = copy;
}

// An empty box has its corners inside out, so the first point replaces both: after (3, 1, 0) each
// corner is (3, 1, 0).
const KoGePoint3d kEmptyBoxMin{DBL_MAX, DBL_MAX, DBL_MAX};
const KoGePoint3d kEmptyBoxMax{-DBL_MAX, -DBL_MAX, -DBL_MAX};

// Stores the polygon, then gives the caller's array zero capacity and default growth so that it
// can collect the next border.
void moveInto(std::vector<KoArray<KoGePoint3d>>& cache, KoArray<KoGePoint3d>& polygon)
{
    cache.push_back(polygon);
    polygon.setCapacity(0);
    polygon.setGrowLength(KoArray<KoGePoint3d>::kDefaultGrowLength);
}

// The callback is called without a null test, so it is required. An empty cache gives true as
// well.
bool enumCache(const std::vector<KoArray<KoGePoint3d>>& cache, VelkSurface::BorderCallback callback, void* data)
{
    for (const KoArray<KoGePoint3d>& polygon : cache) callback(polygon, data);
    return true;
}

// One link of the chain that cuts every triangle by each polygon in turn: a piece at depth d has
// passed the first d clippers and goes on to the next, or to the caller after the last one.
struct ClipChain {
    // Each clipper has a pointer to this chain as its callback data, so the chain must stay in
    // place while they are in use.
    std::vector<std::unique_ptr<VelkClipTriangleToTriangles>> clippers;
    std::size_t depth = 0;
    VelkSurface::TriangleCallback callback = nullptr;
    void* data = nullptr;
};

// With two polygons, a triangle enters at depth 0 and is cut by clipper 0; its pieces re-enter at
// depth 1 for clipper 1, whose pieces arrive at depth 2 and go to the caller. With no polygons,
// triangles reach the caller uncut.
bool passThroughChain(KoArray<KoGePoint3d>& piece, void* state)
{
    auto& chain = *static_cast<ClipChain*>(state);
    if (chain.depth == chain.clippers.size()) return !chain.callback || chain.callback(piece, chain.data);
    // The clipper's pieces re-enter here and the caller may change them, so cut a copy.
    const KoGePoint3d a = piece[0], b = piece[1], c = piece[2];
    const VelkClipTriangleToTriangles& clipper = *chain.clippers[chain.depth];
    // Raised just for the duration of this cut: sibling pieces and the next triangle must find the
    // old depth again.
    ++chain.depth;
    const bool result = clipper.clipTriangle(a, b, c);
    --chain.depth;
    return result;
}

bool clipOneTriangle(KoArray<KoGePoint3d>& corners, void* clipper)
{
    return static_cast<const VelkClipTriangleToTriangles*>(clipper)->clipTriangle(corners[0], corners[1], corners[2]);
}

} // namespace

VelkSurfaceImp::VelkSurfaceImp() : m_effectedMin(kEmptyBoxMin), m_effectedMax(kEmptyBoxMax) {}

// Takes nothing from the source: if the text pointers were shared, both destructors would free
// them. The new object starts with an empty box.
VelkSurfaceImp::VelkSurfaceImp(const VelkSurfaceImp&) : VelkSurfaceImp() {}

VelkSurfaceImp::~VelkSurfaceImp()
{
    std::free(m_name);
    std::free(m_description);
}

int VelkSurfaceImp::lowHeapMemoryWarning()
{
    return 0;
}

// Collects nothing yet reports success, while the sample, smoothing and service defaults below
// answer false or 0.
bool VelkSurfaceImp::collectContourSegments(VelkSurfaceImpEnumContoursData*)
{
    return true;
}

bool VelkSurfaceImp::collectContourSegmentsInLevelSpan(VelkSurfaceImpEnumContoursData*)
{
    return true;
}

std::uint64_t VelkSurfaceImp::getContourProgressTotal()
{
    return 0;
}

bool VelkSurfaceImp::addPointToSample(KoGePoint3d&, KoGePoint3d&)
{
    return false;
}

std::uint32_t VelkSurfaceImp::addPointsWithinPolygonToSample(KoArray<KoGePoint3d>&, KoArray<KoGePoint3d>&,
                                                             std::uint32_t)
{
    return 0;
}

bool VelkSurfaceImp::addAllPointsToSample(KoArray<KoGePoint3d>&)
{
    return false;
}

bool VelkSurfaceImp::addOutputSmoothPoints(KoArray<KoGePoint3d>&, VelkSurface::_SmoothParams*, KoArray<KoGePoint3d>&)
{
    return false;
}

bool VelkSurfaceImp::enableServices(bool, int)
{
    return false;
}

// The result is never null, as a placeholder stands in for a missing name. A stored name belongs
// to this object and its pointer ends when the name is replaced; the optional copy belongs to the
// caller, who releases it with free.
const wchar_t* VelkSurfaceImp::getName(wchar_t** copy) const
{
    const wchar_t* name = m_name ? m_name : kNoNameText;
    if (copy) *copy = duplicateText(name);
    return name;
}

const wchar_t* VelkSurfaceImp::getDescription(wchar_t** copy) const
{
    // Without a description the copy is an empty text, but the return value is null.
    if (copy) *copy = duplicateText(m_description ? m_description : L"");
    return m_description;
}

void VelkSurfaceImp::setName(const wchar_t* name)
{
    replaceText(m_name, name);
}

void VelkSurfaceImp::setDescription(const wchar_t* description)
{
    replaceText(m_description, description);
}

// Saves the flag and the box, then tracks from an empty box. There is one saved set, so restore
// before starting again, or the first state is overwritten.
bool VelkSurfaceImp::startNewBoundingBoxTracking()
{
    const bool previous = m_trackingOn;
    m_savedTrackingOn = m_trackingOn;
    m_savedEffectedMin = m_effectedMin;
    m_savedEffectedMax = m_effectedMax;
    m_trackingOn = true;
    m_effectedMin = kEmptyBoxMin;
    m_effectedMax = kEmptyBoxMax;
    return previous;
}

// Returns the flag just restored, not the one it replaces.
bool VelkSurfaceImp::restoreBoundingBoxTrackingStatus()
{
    m_trackingOn = m_savedTrackingOn;
    m_effectedMin = m_savedEffectedMin;
    m_effectedMax = m_savedEffectedMax;
    return m_trackingOn;
}

void VelkSurfaceImp::addToEffectedBox(const KoGePoint3d& point)
{
    m_effectedMin.set(std::min(m_effectedMin.x, point.x), std::min(m_effectedMin.y, point.y),
                      std::min(m_effectedMin.z, point.z));
    m_effectedMax.set(std::max(m_effectedMax.x, point.x), std::max(m_effectedMax.y, point.y),
                      std::max(m_effectedMax.z, point.z));
}

void VelkSurfaceImp::setEffectedBox(const KoGePoint3d& min, const KoGePoint3d& max)
{
    m_effectedMin = min;
    m_effectedMax = max;
}

bool VelkSurfaceImp::enumTriangles(VelkSurface::TriangleCallback callback, void* data)
{
    // The request lives on the stack, so its pointer must not be kept beyond the call.
    VelkSurfaceImpEnumTrianglesData request{callback, data, nullptr};
    return enumTriangles(&request);
}

bool VelkSurfaceImp::isOuterBorderCacheValid() const
{
    const std::lock_guard lock(m_borderCacheMutex);
    return m_outerBorderCacheValid;
}

bool VelkSurfaceImp::isInnerBorderCacheValid() const
{
    const std::lock_guard lock(m_borderCacheMutex);
    return m_innerBorderCacheValid;
}

void VelkSurfaceImp::setOuterBorderCacheValid(bool valid)
{
    const std::lock_guard lock(m_borderCacheMutex);
    m_outerBorderCacheValid = valid;
}

void VelkSurfaceImp::setInnerBorderCacheValid(bool valid)
{
    const std::lock_guard lock(m_borderCacheMutex);
    m_innerBorderCacheValid = valid;
}

void VelkSurfaceImp::clearOuterBorderCache()
{
    // List and flag change under one lock, so no other thread finds the flag still set over a list
    // just emptied.
    const std::lock_guard lock(m_borderCacheMutex);
    m_outerBorderCache.clear();
    m_outerBorderCacheValid = false;
}

void VelkSurfaceImp::clearInnerBorderCache()
{
    const std::lock_guard lock(m_borderCacheMutex);
    m_innerBorderCache.clear();
    m_innerBorderCacheValid = false;
}

// The valid flag is not raised here; the caller does that with setOuterBorderCacheValid after the
// last polygon.
void VelkSurfaceImp::cacheOuterBorder(KoArray<KoGePoint3d>& polygon)
{
    const std::lock_guard lock(m_borderCacheMutex);
    moveInto(m_outerBorderCache, polygon);
}

void VelkSurfaceImp::cacheInnerBorder(KoArray<KoGePoint3d>& polygon)
{
    const std::lock_guard lock(m_borderCacheMutex);
    moveInto(m_innerBorderCache, polygon);
}

bool VelkSurfaceImp::enumCachedOuterBorders(VelkSurface::BorderCallback callback, void* data) const
{
    // The mutex stays locked while the callback runs, so cache calls from other threads wait until
    // the end. The valid flag is not tested here; callers ask isOuterBorderCacheValid first.
    const std::lock_guard lock(m_borderCacheMutex);
    return enumCache(m_outerBorderCache, callback, data);
}

bool VelkSurfaceImp::enumCachedInnerBorders(VelkSurface::BorderCallback callback, void* data) const
{
    const std::lock_guard lock(m_borderCacheMutex);
    return enumCache(m_innerBorderCache, callback, data);
}

// Takes ownership; null drops the former file and clears the file-backed mark.
void VelkSurfaceImp::setFile(std::unique_ptr<VelkSurfaceFilename> file)
{
    m_file = std::move(file);
    m_fileBacked = m_file != nullptr;
}

VelkSurfaceStatus::Status VelkSurfaceImp::setDataClip(KoArray<KoGePoint3d>& polygon)
{
    auto clip = std::make_unique<VelkClip>(polygon, true);
    // Tested before anything is replaced, so a rejected polygon leaves the former clip in force.
    if (!clip->isValid()) return VelkSurfaceStatus::kInvalidBoundary;
    m_dataClip = std::move(clip);
    // The stored polygon may itself be passed in; emptying it first would lose its points.
    if (&polygon != &m_dataClipPolygon) {
        m_dataClipPolygon.setLength(0);
        m_dataClipPolygon.append(polygon);
    }
    m_dataClipEnabled = true;
    return VelkSurfaceStatus::kOk;
}

void VelkSurfaceImp::removeDataClip()
{
    m_dataClip.reset();
    m_dataClipPolygon.setLength(0);
    m_dataClipEnabled = false;
}

// The clip stays owned here, and the pointer ends with the next successful setDataClip or with
// removeDataClip. A disabled clip reads as null but is kept for enabling again.
VelkClip* VelkSurfaceImp::getDataClip() const
{
    return m_dataClipEnabled ? m_dataClip.get() : nullptr;
}

// Hands out the polygon even while the clip is disabled; the result tells whether it is in effect.
bool VelkSurfaceImp::getDataClipPoly(KoArray<KoGePoint3d>& polygon) const
{
    if (&polygon != &m_dataClipPolygon) polygon = m_dataClipPolygon;
    return m_dataClipEnabled && m_dataClip;
}

bool VelkSurfaceImp::setEnableDataClip(bool on)
{
    const bool previous = m_dataClipEnabled;
    m_dataClipEnabled = on;
    return previous;
}

bool VelkSurfaceImp::enumClippedTrianglesOutsidePolygons(const KoArray<void*>& polygons,
                                                         VelkSurface::TriangleCallback callback, void* data)
{
    ClipChain chain;
    chain.callback = callback;
    chain.data = data;
    chain.clippers.reserve(static_cast<std::size_t>(polygons.length()));
    for (void* element : polygons) {
        // A missing polygon cannot be a clipper any more than a degenerate one can.
        if (!element) return false;
        // The final false asks for the parts outside the polygon, the same choice that inside
        // makes in enumTrianglesPolygonClip.
        auto clipper = std::make_unique<VelkClipTriangleToTriangles>(*static_cast<const KoArray<KoGePoint3d>*>(element),
                                                                     passThroughChain, &chain, false);
        if (!clipper->isValid()) return false;
        chain.clippers.push_back(std::move(clipper));
    }
    // Must follow the loop: the number of clippers tells a piece when it has passed the last one.
    return enumTriangles(passThroughChain, &chain);
}

bool VelkSurfaceImp::enumTrianglesPolygonClip(const KoArray<KoGePoint3d>& polygon,
                                              VelkSurface::TriangleCallback callback, void* data, bool inside)
{
    VelkClipTriangleToTriangles clipper(polygon, callback, data, inside);
    if (!clipper.isValid()) return false;
    // The clipper already holds the caller's callback and data, so it alone travels as the data
    // here.
    return enumTriangles(clipOneTriangle, &clipper);
}
