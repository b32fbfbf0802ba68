#include "bench/support/VelkTinBenchMeshReaders.h"

#include "tin/VelkSurfaceTinImp.h"

namespace {

bool inNetwork(VelkSurfaceTinImp& tin, std::uint32_t t)
{
    const VelkSurfaceTinTriangle& r = *tin.triangleRecord(t);
    return r.m_points[0] != kNoIndex && !(r.m_flags & VelkSurfaceTinTriangle::kNotInNetwork);
}

bool isDataTriangle(VelkSurfaceTinImp& tin, std::uint32_t t)
{
    return inNetwork(tin, t) && !tin.triangleHasRangePoint(t);
}

} // namespace

std::uint32_t VelkTinBenchIndexedReader::maxPointIndex()
{
    return m_tin.records().pointCount() - 1;
}

std::uint32_t VelkTinBenchIndexedReader::numPoints()
{
    return m_tin.records().pointCount();
}

bool VelkTinBenchIndexedReader::nextPoint()
{
    return ++m_point < m_tin.records().pointCount();
}

bool VelkTinBenchIndexedReader::currentPoint(std::uint32_t& index, double& x, double& y, double& z, int& type)
{
    const VelkSurfaceTinPoint& p = *m_tin.pointRecord(m_point);
    index = m_point, x = p.m_x, y = p.m_y, z = p.m_z;
    type = m_tin.isRangePoint(m_point) ? 1 : 0;
    return true;
}

std::uint32_t VelkTinBenchIndexedReader::maxTriangleIndex()
{
    return m_tin.records().triangleCount() - 1;
}

std::uint32_t VelkTinBenchIndexedReader::numTriangles()
{
    return m_tin.getNumberOfTriangles();
}

bool VelkTinBenchIndexedReader::nextTriangle()
{
    while (++m_triangle < m_tin.records().triangleCount())
        if (inNetwork(m_tin, m_triangle)) return true;
    return false;
}

bool VelkTinBenchIndexedReader::currentTriangle(std::uint32_t& index, VelkIndexedTriangle& triangle)
{
    const VelkSurfaceTinTriangle& r = *m_tin.triangleRecord(m_triangle);
    index = m_triangle;
    triangle.visible = !m_tin.getDeletedFlag(m_triangle);
    for (std::uint32_t k = 0; k < 3; ++k) {
        triangle.point[k] = r.m_points[k];
        triangle.neighbour[k] = r.m_neighbors[k];
        triangle.locked[k] = m_tin.getEdgeLockedFlag(m_triangle, k);
    }
    return true;
}

bool VelkTinBenchFaceReader::nextPoint(bool* atEnd)
{
    const bool more = ++m_point < m_tin.records().pointCount();
    if (atEnd) *atEnd = !more;
    return more;
}

bool VelkTinBenchFaceReader::currentPoint(double& x, double& y, double& z, std::uint32_t& index)
{
    const VelkSurfaceTinPoint& p = *m_tin.pointRecord(m_point);
    x = p.m_x, y = p.m_y, z = p.m_z, index = m_point;
    return true;
}

bool VelkTinBenchFaceReader::nextFace(std::uint32_t& index)
{
    while (++m_triangle < m_tin.records().triangleCount())
        if (isDataTriangle(m_tin, m_triangle)) {
            index = m_triangle + 1;
            return true;
        }
    return false;
}

bool VelkTinBenchFaceReader::currentFaceVisible(std::uint32_t& index, bool& visible)
{
    index = m_triangle + 1;
    visible = !m_tin.getDeletedFlag(m_triangle);
    return true;
}

bool VelkTinBenchFaceReader::currentFacePoints(std::uint32_t& p0, std::uint32_t& p1, std::uint32_t& p2)
{
    const VelkSurfaceTinTriangle& r = *m_tin.triangleRecord(m_triangle);
    p0 = r.m_points[0], p1 = r.m_points[1], p2 = r.m_points[2];
    return true;
}

bool VelkTinBenchFaceReader::currentFaceLockedEdges(bool& e0, bool& e1, bool& e2)
{
    e0 = m_tin.getEdgeLockedFlag(m_triangle, 0);
    e1 = m_tin.getEdgeLockedFlag(m_triangle, 1);
    e2 = m_tin.getEdgeLockedFlag(m_triangle, 2);
    return true;
}

bool VelkTinBenchFaceReader::currentFaceNeighbors(std::uint32_t& n0, std::uint32_t& n1, std::uint32_t& n2)
{
    std::uint32_t n[3];
    const VelkSurfaceTinTriangle& r = *m_tin.triangleRecord(m_triangle);
    for (int k = 0; k < 3; ++k) {
        const std::uint32_t nb = r.m_neighbors[k];
        n[k] = nb == kNoIndex || m_tin.triangleHasRangePoint(nb) ? 0 : nb + 1;
    }
    n0 = n[0], n1 = n[1], n2 = n[2];
    return true;
}

std::uint32_t VelkTinBenchFaceReader::numPoints()
{
    return m_tin.records().pointCount();
}

std::uint32_t VelkTinBenchFaceReader::maxPointIndex()
{
    return m_tin.records().pointCount() - 1;
}

std::uint32_t VelkTinBenchFaceReader::numFaces()
{
    return m_tin.getNumberOfTriangles();
}

std::uint32_t VelkTinBenchFaceReader::maxFaceIndex()
{
    return m_tin.records().triangleCount();
}

KoArray<KoGePoint3d> benchTriangleCorners(VelkSurfaceTinImp& tin)
{
    KoArray<KoGePoint3d> corners;
    for (std::uint32_t t = 0; t < tin.records().triangleCount(); ++t) {
        if (!isDataTriangle(tin, t) || tin.getDeletedFlag(t)) continue;
        KoGePoint3d p[3];
        tin.getPoints(t, p);
        for (const KoGePoint3d& c : p) corners.append(c);
    }
    return corners;
}
