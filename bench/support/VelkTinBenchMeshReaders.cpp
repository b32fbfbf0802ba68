/*
 * Flattens a TIN's records into plain vectors in the constructors, after which the readers touch
 * only those vectors and never the TIN. Each reader keeps one cursor for points and one for
 * triangles or faces; a next call moves the cursor and the current calls read the entry it stands
 * on, unchecked, so they need a preceding next call that returned true. The cursors start at
 * kNoIndex, and the first increment has to wrap to 0.
 */
#include "bench/support/VelkTinBenchMeshReaders.h"

#include "tin/VelkSurfaceTinImp.h"

namespace {

bool inNetwork(VelkSurfaceTinImp& tin, std::uint32_t t)
{
    const VelkSurfaceTinTriangle& r = *tin.triangleRecord(t);
    // A record whose first point is kNoIndex holds no triangle, so its other fields are not worth
    // reading.
    return r.m_points[0] != kNoIndex && !(r.m_flags & VelkSurfaceTinTriangle::kNotInNetwork);
}

bool isDataTriangle(VelkSurfaceTinImp& tin, std::uint32_t t)
{
    // The network test comes first, so the range point lookup runs only for records that hold a
    // triangle.
    return inNetwork(tin, t) && !tin.triangleHasRangePoint(t);
}

std::vector<VelkTinBenchMeshPoint> meshPoints(VelkSurfaceTinImp& tin)
{
    // One entry per point record, none skipped, so that a position in the vector is the record's
    // index and the point numbers in the triangles need no mapping.
    std::vector<VelkTinBenchMeshPoint> points(tin.records().pointCount());
    for (std::uint32_t p = 0; p < points.size(); ++p) {
        const VelkSurfaceTinPoint& r = *tin.pointRecord(p);
        points[p] = {r.m_x, r.m_y, r.m_z, tin.isRangePoint(p) ? 1 : 0};
    }
    return points;
}

// Triangle t as the host holds it; a neighbour for which keep is false becomes none.
template <typename Keep>
VelkTinBenchMeshTriangle meshTriangle(VelkSurfaceTinImp& tin, std::uint32_t t, std::uint32_t index,
                                      std::uint32_t none, std::uint32_t neighbourBase, Keep keep)
{
    const VelkSurfaceTinTriangle& r = *tin.triangleRecord(t);
    VelkTinBenchMeshTriangle m{index, {}, {}, !tin.getDeletedFlag(t), {}};
    for (std::uint32_t k = 0; k < 3; ++k) {
        const std::uint32_t nb = r.m_neighbors[k];
        m.point[k] = r.m_points[k];
        // The kNoIndex test must precede keep, which looks the neighbour up in the TIN. For faces,
        // with none 0 and base 1, data neighbour 7 becomes 8 and a range neighbour becomes 0.
        m.neighbour[k] = nb == kNoIndex || !keep(nb) ? none : nb + neighbourBase;
        m.locked[k] = tin.getEdgeLockedFlag(t, k);
    }
    return m;
}

} // namespace

VelkTinBenchIndexedReader::VelkTinBenchIndexedReader(VelkSurfaceTinImp& tin)
    : m_points(meshPoints(tin)), m_maxPoint(tin.records().pointCount() - 1),
      m_maxTriangle(tin.records().triangleCount() - 1), m_numTriangles(tin.getNumberOfTriangles())
{
    // Skipped records leave gaps, so each entry carries its own record number, which can differ
    // from its position in m_triangles.
    for (std::uint32_t t = 0; t < tin.records().triangleCount(); ++t)
        if (inNetwork(tin, t)) m_triangles.push_back(meshTriangle(tin, t, t, kNoIndex, 0, [](std::uint32_t) {
                                   return true;
                               }));
}

bool VelkTinBenchIndexedReader::currentPoint(std::uint32_t& index, double& x, double& y, double& z, int& type)
{
    const VelkTinBenchMeshPoint& p = m_points[m_point];
    index = m_point, x = p.x, y = p.y, z = p.z, type = p.type;
    return true;
}

bool VelkTinBenchIndexedReader::currentTriangle(std::uint32_t& index, VelkIndexedTriangle& triangle)
{
    const VelkTinBenchMeshTriangle& t = m_triangles[m_triangle];
    index = t.index;
    triangle.visible = t.visible;
    for (std::uint32_t k = 0; k < 3; ++k) {
        triangle.point[k] = t.point[k];
        triangle.neighbour[k] = t.neighbour[k];
        triangle.locked[k] = t.locked[k];
    }
    return true;
}

VelkTinBenchFaceReader::VelkTinBenchFaceReader(VelkSurfaceTinImp& tin)
    : m_points(meshPoints(tin)), m_numFaces(tin.getNumberOfTriangles()), m_maxFace(tin.records().triangleCount())
{
    const auto isData = [&tin](std::uint32_t t) { return !tin.triangleHasRangePoint(t); };
    // Faces take number t + 1 because 0 stands for no neighbour; the last possible face number is
    // thus the triangle count itself. Point numbers are not shifted.
    for (std::uint32_t t = 0; t < tin.records().triangleCount(); ++t)
        if (isDataTriangle(tin, t)) m_faces.push_back(meshTriangle(tin, t, t + 1, 0, 1, isData));
}

bool VelkTinBenchFaceReader::nextPoint(bool* atEnd)
{
    // The end is reported by the call that finds no point, not along with the last point as the
    // grid reader does with its last row.
    const bool more = ++m_point < m_points.size();
    if (atEnd) *atEnd = !more;
    return more;
}

bool VelkTinBenchFaceReader::currentPoint(double& x, double& y, double& z, std::uint32_t& index)
{
    const VelkTinBenchMeshPoint& p = m_points[m_point];
    x = p.x, y = p.y, z = p.z, index = m_point;
    return true;
}

bool VelkTinBenchFaceReader::nextFace(std::uint32_t& index)
{
    // On false, index keeps the caller's value and face() must not be used until the faces are
    // started over.
    if (++m_face >= m_faces.size()) return false;
    index = face().index;
    return true;
}

bool VelkTinBenchFaceReader::currentFaceVisible(std::uint32_t& index, bool& visible)
{
    index = face().index;
    visible = face().visible;
    return true;
}

bool VelkTinBenchFaceReader::currentFacePoints(std::uint32_t& p0, std::uint32_t& p1, std::uint32_t& p2)
{
    p0 = face().point[0], p1 = face().point[1], p2 = face().point[2];
    return true;
}

bool VelkTinBenchFaceReader::currentFaceLockedEdges(bool& e0, bool& e1, bool& e2)
{
    e0 = face().locked[0], e1 = face().locked[1], e2 = face().locked[2];
    return true;
}

bool VelkTinBenchFaceReader::currentFaceNeighbors(std::uint32_t& n0, std::uint32_t& n1, std::uint32_t& n2)
{
    n0 = face().neighbour[0], n1 = face().neighbour[1], n2 = face().neighbour[2];
    return true;
}

KoArray<KoGePoint3d> benchTriangleCorners(VelkSurfaceTinImp& tin)
{
    KoArray<KoGePoint3d> corners;
    for (std::uint32_t t = 0; t < tin.records().triangleCount(); ++t) {
        // Deleted triangles stay in the readers as invisible ones, but are left out here.
        if (!isDataTriangle(tin, t) || tin.getDeletedFlag(t)) continue;
        KoGePoint3d p[3];
        tin.getPoints(t, p);
        for (const KoGePoint3d& c : p) corners.append(c);
    }
    return corners;
}
