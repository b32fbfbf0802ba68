#include "foundation/VelkSurfaceImp.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <cwchar>

#include "VelkSurfaceFilename.h"
#include "foundation/VelkSurfaceTriangleLoc.h"
#include "platform/math/VelkClip.h"

namespace {

constexpr const wchar_t* kNoNameText = L"<No Name Provided>";

wchar_t* duplicateText(const wchar_t* text)
{
    return wcsdup(text);
}

void replaceText(wchar_t*& stored, const wchar_t* text)
{
    if (!text) return;
    wchar_t* copy = duplicateText(text);
    std::free(stored);
    stored = copy;
}

const KoGePoint3d kEmptyBoxMin{DBL_MAX, DBL_MAX, DBL_MAX};
const KoGePoint3d kEmptyBoxMax{-DBL_MAX, -DBL_MAX, -DBL_MAX};

void moveInto(std::vector<KoArray<KoGePoint3d>>& cache, KoArray<KoGePoint3d>& polygon)
{
    cache.push_back(polygon);
    polygon.setCapacity(0);
    polygon.setGrowLength(KoArray<KoGePoint3d>::kDefaultGrowLength);
}

bool enumCache(const std::vector<KoArray<KoGePoint3d>>& cache, VelkSurface::BorderCallback callback, void* data)
{
    for (const KoArray<KoGePoint3d>& polygon : cache) callback(polygon, data);
    return true;
}

} // namespace

VelkSurfaceImp::VelkSurfaceImp() : m_effectedMin(kEmptyBoxMin), m_effectedMax(kEmptyBoxMax) {}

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

const wchar_t* VelkSurfaceImp::getName(wchar_t** copy) const
{
    const wchar_t* name = m_name ? m_name : kNoNameText;
    if (copy) *copy = duplicateText(name);
    return name;
}

const wchar_t* VelkSurfaceImp::getDescription(wchar_t** copy) const
{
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
    VelkSurfaceImpEnumTrianglesData request{callback, data, nullptr};
    return enumTriangles(&request);
}

void VelkSurfaceImp::clearOuterBorderCache()
{
    m_outerBorderCache.clear();
    m_outerBorderCacheValid = false;
}

void VelkSurfaceImp::clearInnerBorderCache()
{
    m_innerBorderCache.clear();
    m_innerBorderCacheValid = false;
}

void VelkSurfaceImp::cacheOuterBorder(KoArray<KoGePoint3d>& polygon)
{
    moveInto(m_outerBorderCache, polygon);
}

void VelkSurfaceImp::cacheInnerBorder(KoArray<KoGePoint3d>& polygon)
{
    moveInto(m_innerBorderCache, polygon);
}

bool VelkSurfaceImp::enumCachedOuterBorders(VelkSurface::BorderCallback callback, void* data) const
{
    return enumCache(m_outerBorderCache, callback, data);
}

bool VelkSurfaceImp::enumCachedInnerBorders(VelkSurface::BorderCallback callback, void* data) const
{
    return enumCache(m_innerBorderCache, callback, data);
}

void VelkSurfaceImp::setFile(std::unique_ptr<VelkSurfaceFilename> file)
{
    m_file = std::move(file);
    m_fileBacked = m_file != nullptr;
}

VelkSurfaceStatus::Status VelkSurfaceImp::setDataClip(KoArray<KoGePoint3d>& polygon)
{
    auto clip = std::make_unique<VelkClip>(polygon, true);
    if (!clip->isValid()) return VelkSurfaceStatus::kInvalidBoundary;
    m_dataClip = std::move(clip);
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

VelkClip* VelkSurfaceImp::getDataClip() const
{
    return m_dataClipEnabled ? m_dataClip.get() : nullptr;
}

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

// The triangle clipper these two enumerations cut with is not part of the math layer yet; until it
// is, no polygon can be made a clipper and both report it as their failure.
bool VelkSurfaceImp::enumClippedTrianglesOutsidePolygons(const KoArray<void*>&, VelkSurface::TriangleCallback, void*)
{
    return false;
}

bool VelkSurfaceImp::enumTrianglesPolygonClip(const KoArray<KoGePoint3d>&, VelkSurface::TriangleCallback, void*, bool)
{
    return false;
}
