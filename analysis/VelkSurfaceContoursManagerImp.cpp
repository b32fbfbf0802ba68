/*
 * Keeps finished contours and hands them out by index or through an iterator. The joining code
 * delivers polylines to the two save callbacks, which end in addContour: it appends the contour
 * and enters its index in a sorted key map. Indices are positions in the store, so they hold until
 * the contours are cleared, and the store and the key map must change together. User data is a
 * separate set of byte blocks under text keys.
 */
#include "analysis/VelkSurfaceContoursManagerImp.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "analysis/VelkSurfaceContoursParams.h"

namespace {

const VelkSurfaceContour& emptyContour()
{
    static const VelkSurfaceContour kEmpty;
    return kEmpty;
}

// A null key and an empty one name the same user-data block.
std::wstring keyText(const wchar_t* key)
{
    return key ? std::wstring(key) : std::wstring();
}

bool addContourCallback(const KoArray<KoGePoint3d>& polyline, bool major, bool closed, bool depression, bool specific,
                        void* manager, bool outside)
{
    // The polyline is the joiner's own array, handed on as const only by the callback type: the
    // manager takes its points over instead of copying them.
    auto& points = const_cast<KoArray<KoGePoint3d>&>(polyline);
    const double elevation = points.isEmpty() ? 0.0 : points[0].z;
    // The data must have been passed as a VelkSurfaceContoursManagerImp pointer, since a cast from
    // void* adjusts nothing. All contours saved this way share one id, so their keys are told
    // apart by elevation.
    static_cast<VelkSurfaceContoursManagerImp*>(manager)->addContour(points, elevation, 0xFFFFFFFFu, specific, closed,
                                                                     depression, KoGePoint3d(), KoGePoint3d(), major,
                                                                     false, outside);
    return true;
}

} // namespace

// Orders by name, then id, then elevation: under one name, id 3 at elevation 50 comes before id 7
// at elevation 10. The plan extent takes no part, so contours with different extents can have
// equal keys; the multimap keeps them in the order added. A NaN elevation would break the ordering
// the map relies on.
bool VelkSurfaceContourKey::operator<(const VelkSurfaceContourKey& other) const
{
    if (const int c = name.compare(other.name); c != 0) return c < 0;
    if (id != other.id) return id < other.id;
    return elevation < other.elevation;
}

VelkSurfaceContoursManager::~VelkSurfaceContoursManager() = default;

std::unique_ptr<VelkSurfaceContoursManager> VelkSurfaceContoursManager::create(bool parallel)
{
    if (parallel) return std::make_unique<VelkSurfaceContoursManagerImpParallel>();
    return std::make_unique<VelkSurfaceContoursManagerImpSerial>();
}

VelkSurfaceContoursManagerImp::~VelkSurfaceContoursManagerImp() = default;

void VelkSurfaceContoursManagerImp::clear()
{
    clearContours();
    m_userData.clear();
}

bool VelkSurfaceContoursManagerImp::setUserData(const wchar_t* key, const void* data, int size)
{
    const auto bytes = static_cast<std::size_t>(data && size > 0 ? size : 0);
    // The first block stored under a key stays: try_emplace leaves an existing entry alone, and
    // the call still returns true. Null data or a size of 0 or less creates an empty block, which
    // getUserData finds but copies nothing from.
    const auto [entry, added] = m_userData.try_emplace(keyText(key));
    if (added && bytes > 0) {
        const auto* first = static_cast<const unsigned char*>(data);
        entry->second.assign(first, first + bytes);
    }
    return true;
}

bool VelkSurfaceContoursManagerImp::getUserData(const wchar_t* key, void* data, int size) const
{
    const auto entry = m_userData.find(keyText(key));
    if (entry == m_userData.end()) return false;
    // The stored size bounds the copy: asking for more never reads past the block.
    const std::size_t bytes = std::min(entry->second.size(), static_cast<std::size_t>(std::max(size, 0)));
    if (bytes > 0 && data) std::memcpy(data, entry->second.data(), bytes);
    return true;
}

bool VelkSurfaceContoursManagerImp::getContour(int index, VelkSurfaceContour& out) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_contours.size()) return false;
    out = m_contours[static_cast<std::size_t>(index)];
    return true;
}

const VelkSurfaceContour& VelkSurfaceContoursManagerImp::getContour(const VelkSurfaceContoursIterator& iterator) const
{
    const std::uint32_t index = iterator.getIndex();
    return index < m_contours.size() ? m_contours[index] : emptyContour();
}

VelkSurfaceContour& VelkSurfaceContoursManagerImp::getContour(const VelkSurfaceContoursIterator& iterator)
{
    const std::uint32_t index = iterator.getIndex();
    if (index < m_contours.size()) return m_contours[index];
    // Reset on every miss, so that what a caller wrote into the blank does not reach the next one.
    // References from earlier misses name this same object.
    m_blank = VelkSurfaceContour();
    return m_blank;
}

std::uint32_t VelkSurfaceContoursManagerImp::getNumberOfPoints() const
{
    std::uint32_t total = 0;
    for (const VelkSurfaceContour& contour : m_contours) total += static_cast<std::uint32_t>(contour.points.length());
    return total;
}

KoArray<KoGePoint3d> VelkSurfaceContoursManagerImp::getContourPoints(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_contours.size()) return KoArray<KoGePoint3d>();
    return m_contours[static_cast<std::size_t>(index)].points;
}

int VelkSurfaceContoursManagerImp::addContour(KoArray<KoGePoint3d>& points, double elevation, std::uint32_t id,
                                              bool specific, bool closed, bool depression, const KoGePoint3d& first,
                                              const KoGePoint3d& second, bool major, bool spare, bool outside,
                                              const VelkSurfaceContourKey* extent)
{
    // Taken before the append, when the size equals the new contour's position.
    const auto index = static_cast<std::uint32_t>(m_contours.size());
    VelkSurfaceContour& contour = m_contours.emplace_back();
    contour.firstPoint = first;
    contour.secondPoint = second;
    contour.elevation = elevation;
    contour.id = id;
    contour.specific = specific;
    contour.closed = closed;
    contour.depression = depression;
    contour.major = major;
    contour.spare = spare;
    contour.outside = outside;
    contour.points.swap(points);
    points.setCapacity(0);
    points.setGrowLength(KoArray<KoGePoint3d>::kDefaultGrowLength);
    // The extent must come from contour.points, because the swap has already emptied the caller's
    // array. Elevation and id are set afterwards and replace whatever a given extent holds there.
    VelkSurfaceContourKey key = extent ? *extent : planExtent(contour.points);
    key.elevation = contour.elevation;
    key.id = contour.id;
    m_keys.emplace(key, index);
    return static_cast<int>(index);
}

VelkSurfaceContourKey VelkSurfaceContoursManagerImp::planExtent(const KoArray<KoGePoint3d>& points)
{
    VelkSurfaceContourKey key;
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // Starting from inverted infinities lets the first point set all four bounds: (2, 5) and (-1,
    // 7) give x from -1 to 2 and y from 5 to 7. Without points the box stays inverted, minimum
    // above maximum.
    key.minX = kInf;
    key.maxX = -kInf;
    key.minY = kInf;
    key.maxY = -kInf;
    for (const KoGePoint3d& p : points) {
        key.minX = std::min(key.minX, p.x);
        key.maxX = std::max(key.maxX, p.x);
        key.minY = std::min(key.minY, p.y);
        key.maxY = std::max(key.maxY, p.y);
    }
    return key;
}

// Iterators made earlier keep their old indices, which afterwards find an empty contour or
// whichever new one has taken that place.
void VelkSurfaceContoursManagerImp::clearContours()
{
    m_contours.clear();
    m_keys.clear();
}

bool addInsideContourCallback(const KoArray<KoGePoint3d>& polyline, bool major, bool closed, bool depression,
                              bool specific, void* manager)
{
    return addContourCallback(polyline, major, closed, depression, specific, manager, false);
}

bool addOutsideContourCallback(const KoArray<KoGePoint3d>& polyline, bool major, bool closed, bool depression,
                               bool specific, void* manager)
{
    return addContourCallback(polyline, major, closed, depression, specific, manager, true);
}
