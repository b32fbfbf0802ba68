/*
 * Keeps the record of what an edit touched and answers questions about it. The sets of edited
 * points and triangles can be set aside and brought back around a nested tracking, and the tests
 * for a significant height change and a changed border read the current sets. Beside this stands a
 * counted service that finds triangles from a remembered start.
 */
#include <cmath>

#include "platform/geometry/KoGeTol.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkSurfaceTinTriangleServices.h"

namespace {

// A corner of tri lies more than a tenth of the z range away from z.
bool cornerMovedFar(VelkSurfaceTinImp& imp, std::uint32_t tri, double z, double range)
{
    KoGePoint3d corners[3];
    imp.getPoints(tri, corners);
    // The division needs a range above zero, which hasSignificantEditChange ensures. With a range
    // of 50 and z at 100, a corner at 106 gives 0.12 and counts; one at 104 gives 0.08 and does
    // not.
    for (const KoGePoint3d& c : corners)
        if (std::fabs(c.z - z) / range > 0.1) return true;
    return false;
}

} // namespace

// Calls nest by count. Only the step up from zero resets the start triangles, so an inner enable
// keeps the starts already found.
std::int32_t VelkSurfaceTinTriangleServices::enable()
{
    if (m_enableCount < 1) {
        if (!m_imp) return m_enableCount;
        for (std::uint32_t& start : m_startTriangles) start = kNoIndex;
    }
    return ++m_enableCount;
}

std::int32_t VelkSurfaceTinTriangleServices::disable()
{
    if (m_enableCount < 1) return m_enableCount;
    return --m_enableCount;
}

// start is read as the place to begin and overwritten with the triangle found, so it must not be
// null; tri may be. On failure both keep their values.
VelkSurfaceStatus::Status
VelkSurfaceTinTriangleServices::findTriangleAtXY(double x, double y, std::uint32_t* tri,
                                                 VelkSurfaceTin::VelkSurfaceTinTrianglePoint* vertex,
                                                 VelkSurfaceTin::VelkSurfaceTinTriangleEdge* edge, std::uint32_t* start)
{
    std::uint32_t found = kNoIndex;
    const auto st = m_imp->findTriangleAtXY(x, y, &found, vertex, edge, *start);
    if (st != VelkSurfaceStatus::kOk) return st;
    if (tri) *tri = found;
    *start = found;
    return st;
}

void VelkSurfaceTinImp::growEffectedBoxBy(std::uint32_t tri)
{
    KoGePoint3d corners[3];
    getPoints(tri, corners);
    KoGePoint3d lo = effectedMin(), hi = effectedMax();
    for (const KoGePoint3d& p : corners) {
        if (p.x < lo.x) lo.x = p.x;
        if (p.y < lo.y) lo.y = p.y;
        if (p.z < lo.z) lo.z = p.z;
        if (p.x > hi.x) hi.x = p.x;
        if (p.y > hi.y) hi.y = p.y;
        if (p.z > hi.z) hi.z = p.z;
    }
    setEffectedBox(lo, hi);
}

bool VelkSurfaceTinImp::startNewBoundingBoxTracking()
{
    // The sets recorded so far become the saved ones; the former saved contents are dropped.
    m_editedPoints.swap(m_savedEditedPoints);
    m_editedTriangles.swap(m_savedEditedTriangles);
    m_editedPoints.clear();
    m_editedTriangles.clear();
    return VelkSurfaceImp::startNewBoundingBoxTracking();
}

// Undoes one start: the saved sets become current again and those recorded since are dropped. Only
// one level is kept, so a second restore in a row leaves both sets empty.
bool VelkSurfaceTinImp::restoreBoundingBoxTrackingStatus()
{
    m_editedPoints.swap(m_savedEditedPoints);
    m_editedTriangles.swap(m_savedEditedTriangles);
    m_savedEditedPoints.clear();
    m_savedEditedTriangles.clear();
    return VelkSurfaceImp::restoreBoundingBoxTrackingStatus();
}

void VelkSurfaceTinImp::getEffectedPointsInEdit(std::unordered_set<std::uint32_t>& out) const
{
    out.clear();
    out.insert(m_editedPoints.begin(), m_editedPoints.end());
}

void VelkSurfaceTinImp::getEffectedTrianglesInEdit(std::unordered_set<std::uint32_t>& out) const
{
    out.clear();
    out.insert(m_editedTriangles.begin(), m_editedTriangles.end());
}

// A point still present is compared with the corners of the triangles around it, a removed one
// with the edited triangles that now cover its place. A surface flat within the tolerance has no
// range to measure against and gives false.
bool VelkSurfaceTinImp::hasSignificantEditChange()
{
    KoGePoint3d lo, hi;
    getRange(&lo, &hi);
    const double range = std::fabs(hi.z - lo.z);
    const double tol = KoGeContext::gTol.equalPoint();
    if ((-tol <= range && range <= tol) || m_editedPoints.empty()) return false;

    struct Test {
        VelkSurfaceTinImp* imp;
        double z;
        double range;
        bool significant = false;
    };
    for (const std::uint32_t point : m_editedPoints) {
        if (point >= m_records->pointCount()) continue;
        const VelkSurfaceTinPoint p = *pointRecord(point);
        if (!(p.m_flags & VelkSurfaceTinPoint::kRemovedMask)) {
            Test test{this, p.m_z, range};
            enumTrianglesAtPoint(
                point,
                [](std::uint32_t tri, void* user) {
                    auto& t = *static_cast<Test*>(user);
                    // Each triangle overwrites the result, so the walk must stop at the first hit
                    // or a later triangle could clear it.
                    t.significant = cornerMovedFar(*t.imp, tri, t.z, t.range);
                    return !t.significant;
                },
                &test, VelkSurfaceTin::kClockwise);
            if (test.significant) return true;
            continue;
        }
        for (const std::uint32_t tri : m_editedTriangles) {
            // The index tests come first, so that the flag and network checks get only indexes
            // within the records.
            if (tri == kNoIndex || tri >= m_records->triangleCount() || getDeletedFlag(tri) || !isInNetwork(tri))
                continue;
            double cross[3];
            if (testPointInTriangle(tri, p.m_x, p.m_y, nullptr, nullptr, cross) &&
                cornerMovedFar(*this, tri, p.m_z, range))
                return true;
        }
    }
    return false;
}

bool VelkSurfaceTinImp::enableServices(bool on, int services)
{
    // The result tells whether the service number is known, not whether the service is now on.
    if (services != 1) return false;
    if (!m_triangleServices) m_triangleServices = std::make_unique<VelkSurfaceTinTriangleServices>(this);
    if (on)
        m_triangleServices->enable();
    else
        m_triangleServices->disable();
    return true;
}

bool VelkSurfaceTinImp::isBorderChanged()
{
    if (!isTrackingBoundingBox()) return false;
    for (const std::uint32_t tri : m_editedTriangles) {
        // A removed triangle stays in the set, but its neighbour fields are list links and
        // kNoIndex; an index past the records (the triangles were emptied) names nothing.
        if (!isInNetwork(tri)) continue;
        const bool hidden = getDeletedFlag(tri);
        // A side counts when nothing lies beyond it or when just one of the two triangles is
        // hidden; two hidden neighbours form no border.
        for (const std::uint32_t nb : triangleRecord(tri)->m_neighbors)
            if (nb == kNoIndex || getDeletedFlag(nb) != hidden) return true;
    }
    return false;
}
