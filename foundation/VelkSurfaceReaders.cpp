/*
 * Feeds points and faces, one per call, from arrays that the readers point to but do not copy, so
 * the arrays must outlive them. Each reader keeps a cursor that the next call advances and
 * startOver rewinds; counts and limits come from the whole source and leave the cursor alone. The
 * abstract readers get default answers here for queries a derived reader need not support.
 */
#include "VelkSurfaceReaders.h"

#include <algorithm>
#include <limits>

namespace {

// The limits start inverted, so the first point sets all four. Without points they stay that way,
// and a minimum above its maximum tells the caller that the source was empty.
struct XYLimits {
    double minX = std::numeric_limits<double>::max();
    double minY = std::numeric_limits<double>::max();
    double maxX = std::numeric_limits<double>::lowest();
    double maxY = std::numeric_limits<double>::lowest();

    void add(const KoArray<KoGePoint3d>& points)
    {
        for (const KoGePoint3d& p : points) {
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
        }
    }
    void copyTo(double& outMinX, double& outMinY, double& outMaxX, double& outMaxY) const
    {
        outMinX = minX;
        outMinY = minY;
        outMaxX = maxX;
        outMaxY = maxY;
    }
};

// The end is reported by the call that delivers nothing, not together with the last item. atEnd
// may be null.
bool reportEnd(bool delivered, bool* atEnd)
{
    if (atEnd) *atEnd = !delivered;
    return delivered;
}

} // namespace

bool VelkPointReader::query()
{
    return false;
}

VelkPointReader::~VelkPointReader() = default;

VelkFaceReader::~VelkFaceReader() = default;

// By default no edge is locked. The visibility itself is dropped; the call is made for its return
// value, which becomes the result here.
bool VelkPointAndFaceReader::currentFaceLockedEdges(bool& e0, bool& e1, bool& e2)
{
    e0 = e1 = e2 = false;
    std::uint32_t index;
    bool visible;
    return currentFaceVisible(index, visible);
}

std::uint32_t VelkPointAndFaceReader::maxPointIndex()
{
    return 0;
}

std::uint32_t VelkPointAndFaceReader::maxFaceIndex()
{
    return 0;
}

VelkPointAndFaceReader::~VelkPointAndFaceReader() = default;

VelkSinglePointReader::VelkSinglePointReader(double x, double y, double z) : m_x(x), m_y(y), m_z(z) {}

bool VelkSinglePointReader::nextPoint(double& x, double& y, double& z, bool* atEnd)
{
    if (m_delivered) return reportEnd(false, atEnd);
    x = m_x;
    y = m_y;
    z = m_z;
    m_delivered = true;
    return reportEnd(true, atEnd);
}

void VelkSinglePointReader::startOver()
{
    m_delivered = false;
}

std::int32_t VelkSinglePointReader::numPoints()
{
    return 1;
}

VelkArrayPointReader::VelkArrayPointReader(const KoArray<KoGePoint3d>& points) : m_points(&points) {}

bool VelkArrayPointReader::nextPoint(double& x, double& y, double& z, bool* atEnd)
{
    if (m_next >= static_cast<std::uint32_t>(m_points->length())) return reportEnd(false, atEnd);
    const KoGePoint3d& p = (*m_points)[static_cast<std::int32_t>(m_next++)];
    x = p.x;
    y = p.y;
    z = p.z;
    return reportEnd(true, atEnd);
}

void VelkArrayPointReader::startOver()
{
    m_next = 0;
}

std::int32_t VelkArrayPointReader::numPoints()
{
    return m_points->length();
}

VelkMultiTriFaceReader::VelkMultiTriFaceReader(const KoArray<KoGePoint3d>& points) : m_points(&points) {}

bool VelkMultiTriFaceReader::nextFace(KoArray<KoGePoint3d>& face)
{
    const std::int64_t length = m_points->length();
    // A face needs three remaining points. With 7 points, faces start at 0 and 3; at 6 the test 6
    // + 2 >= 7 ends the reading, and the leftover point is dropped, in agreement with numFaces, 7
    // / 3 = 2. The 64-bit sum cannot wrap.
    if (static_cast<std::int64_t>(m_next) + 2 >= length) return false;
    face.setLength(0);
    for (int corner = 0; corner < 3; ++corner) face.append((*m_points)[static_cast<std::int32_t>(m_next) + corner]);
    m_next += 3;
    return true;
}

void VelkMultiTriFaceReader::startOver()
{
    m_next = 0;
}

std::uint64_t VelkMultiTriFaceReader::numFaces()
{
    return static_cast<std::uint64_t>(m_points->length() / 3);
}

void VelkMultiTriFaceReader::getXYLimits(double& minX, double& minY, double& maxX, double& maxY)
{
    // Takes in every point of the array, including one or two leftovers that belong to no face.
    XYLimits limits;
    limits.add(*m_points);
    limits.copyTo(minX, minY, maxX, maxY);
}

VelkMultiPolyFaceReader::VelkMultiPolyFaceReader(const std::vector<KoArray<KoGePoint3d>>& polygons)
    : m_polygons(&polygons)
{
}

bool VelkMultiPolyFaceReader::nextFace(KoArray<KoGePoint3d>& face)
{
    if (m_next >= m_polygons->size()) return false;
    const KoArray<KoGePoint3d>& polygon = (*m_polygons)[m_next++];
    // The caller may pass one of the source polygons as the target; it already holds the right
    // points, so the copy is skipped.
    if (&polygon != &face) face = polygon;
    return true;
}

void VelkMultiPolyFaceReader::startOver()
{
    m_next = 0;
}

std::uint64_t VelkMultiPolyFaceReader::numFaces()
{
    // Empty polygons count too, just as nextFace delivers them as empty faces.
    return m_polygons->size();
}

void VelkMultiPolyFaceReader::getXYLimits(double& minX, double& minY, double& maxX, double& maxY)
{
    XYLimits limits;
    for (const KoArray<KoGePoint3d>& polygon : *m_polygons) limits.add(polygon);
    limits.copyTo(minX, minY, maxX, maxY);
}
