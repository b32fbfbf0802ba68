/*
 * Serves grids and meshes held in memory through the reader interfaces, and reduces a TIN to forms
 * that tests can compare. meshOf copies the used records of a TIN into a plain mesh, which the
 * indexed reader serves as it is and the face reader after renumbering. The mesh readers are
 * cursors: a next call moves on, and the current calls then read the entry it passed.
 * triangleSignatures leaves numbering aside and describes triangles by their coordinates.
 */
#include "support/VelkTinMeshReaders.h"

#include <algorithm>
#include <tuple>

namespace velktest {

// The counter moves on even when the answer is null, so a null row 2 is followed by row 3. The
// pointer leads into the reader's own rows and holds only while they are not changed.
KoArray<KoGePoint3d>* VelkTestGridReader::nextRow(bool* atEnd)
{
    const std::uint64_t r = m_next++;
    // With three rows the mark comes with r = 2; an endMarkAt of 1 gives it with row 1 as well,
    // though row 2 can still be fetched.
    if (atEnd) *atEnd = r + 1 >= rows.size() || r == endMarkAt;
    if (r == nullRowAt || r >= rows.size()) return nullptr;
    return &rows[r];
}

VelkTestGridReader makeGridReader(std::uint64_t columns, std::uint64_t rows, KoGePoint3d origin, KoGePoint3d columnStep,
                                  KoGePoint3d rowStep, const std::function<double(double, double)>& z,
                                  const std::function<bool(std::uint64_t, std::uint64_t)>& noData)
{
    VelkTestGridReader reader;
    reader.columns = columns;
    reader.rowCount = rows;
    for (std::uint64_t r = 0; r < rows; ++r) {
        KoArray<KoGePoint3d> row;
        for (std::uint64_t c = 0; c < columns; ++c) {
            // Only x and y of the origin and steps count. With origin (10, 20), columnStep (2, 0)
            // and rowStep (0, 5), node r = 1, c = 3 lies at x = 10 + 6 + 0 = 16, y = 20 + 0 + 5 =
            // 25.
            const double x = origin.x + double(c) * columnStep.x + double(r) * rowStep.x;
            const double y = origin.y + double(c) * columnStep.y + double(r) * rowStep.y;
            row.append(KoGePoint3d(x, y, noData(r, c) ? VelkTestGridReader::kNoData : z(x, y)));
        }
        reader.rows.push_back(row);
    }
    return reader;
}

VelkTestMesh meshOf(VelkSurfaceTinImp& tin, bool withRange)
{
    VelkTestMesh mesh;
    for (std::uint32_t p = 0; p < tin.records().pointCount(); ++p) {
        const VelkSurfaceTinPoint& r = *tin.pointRecord(p);
        if (r.m_flags & VelkSurfaceTinPoint::kRemovedMask) continue;
        if (!withRange && tin.isRangePoint(p)) continue;
        mesh.points.push_back({p, r.m_x, r.m_y, r.m_z, tin.isRangePoint(p) ? 1 : 0});
    }
    for (std::uint32_t t = 0; t < tin.records().triangleCount(); ++t) {
        const VelkSurfaceTinTriangle& r = *tin.triangleRecord(t);
        if (r.m_points[0] == kNoIndex || (r.m_flags & VelkSurfaceTinTriangle::kNotInNetwork)) continue;
        if (!withRange && tin.triangleHasRangePoint(t)) continue;
        VelkIndexedTriangle out{};
        out.visible = !tin.getDeletedFlag(t);
        for (int k = 0; k < 3; ++k) {
            out.point[k] = r.m_points[k];
            const std::uint32_t nb = r.m_neighbors[k];
            // A link to a range triangle that is left out would lead to nothing in the mesh, so it
            // becomes none; nb is tested first because kNoIndex names no triangle to ask about.
            out.neighbour[k] = nb != kNoIndex && !withRange && tin.triangleHasRangePoint(nb) ? kNoIndex : nb;
            out.locked[k] = tin.getEdgeLockedFlag(t, k);
        }
        mesh.triangles.push_back({t, out});
    }
    // Records were visited in rising order, so the last one kept has the highest index.
    mesh.maxPointIndex = mesh.points.empty() ? kNoIndex : mesh.points.back().index;
    mesh.maxTriangleIndex = mesh.triangles.empty() ? kNoIndex : mesh.triangles.back().index;
    return mesh;
}

bool VelkTestIndexedReader::currentPoint(std::uint32_t& index, double& x, double& y, double& z, int& type)
{
    // nextPoint has already counted past the entry, so the current one is at m_point - 1; this
    // holds only after a nextPoint that answered true.
    const VelkTestMeshPoint& p = m_mesh.points[m_point - 1];
    index = p.index, x = p.x, y = p.y, z = p.z, type = p.type;
    return true;
}

bool VelkTestIndexedReader::currentTriangle(std::uint32_t& index, VelkIndexedTriangle& triangle)
{
    const VelkTestMeshTriangle& t = m_mesh.triangles[m_triangle - 1];
    index = t.index;
    triangle = t.triangle;
    return true;
}

// Faces are numbered from 1: triangle index t becomes face t + 1, and neighbour none becomes 0.
VelkTestPointAndFaceReader::VelkTestPointAndFaceReader(VelkTestMesh mesh) : m_mesh(std::move(mesh))
{
    for (VelkTestMeshTriangle& t : m_mesh.triangles) {
        ++t.index;
        for (std::uint32_t& nb : t.triangle.neighbour) nb = nb == kNoIndex ? 0 : nb + 1;
    }
}

bool VelkTestPointAndFaceReader::nextPoint(bool* atEnd)
{
    const bool more = m_point++ < m_mesh.points.size();
    // The mark comes with the failing call after the last point, not with the last point itself as
    // in the grid reader.
    if (atEnd) *atEnd = !more;
    return more;
}

bool VelkTestPointAndFaceReader::currentPoint(double& x, double& y, double& z, std::uint32_t& index)
{
    const VelkTestMeshPoint& p = m_mesh.points[m_point - 1];
    x = p.x, y = p.y, z = p.z, index = p.index;
    return true;
}

bool VelkTestPointAndFaceReader::nextFace(std::uint32_t& index)
{
    if (m_face++ >= m_mesh.triangles.size()) return false;
    index = face().index;
    return true;
}

bool VelkTestPointAndFaceReader::currentFaceVisible(std::uint32_t& index, bool& visible)
{
    index = face().index;
    visible = face().triangle.visible;
    return true;
}

bool VelkTestPointAndFaceReader::currentFacePoints(std::uint32_t& p0, std::uint32_t& p1, std::uint32_t& p2)
{
    const std::uint32_t* p = face().triangle.point;
    p0 = p[0], p1 = p[1], p2 = p[2];
    return true;
}

bool VelkTestPointAndFaceReader::currentFaceLockedEdges(bool& e0, bool& e1, bool& e2)
{
    const bool* l = face().triangle.locked;
    e0 = l[0], e1 = l[1], e2 = l[2];
    return true;
}

bool VelkTestPointAndFaceReader::currentFaceNeighbors(std::uint32_t& n0, std::uint32_t& n1, std::uint32_t& n2)
{
    const std::uint32_t* n = face().triangle.neighbour;
    n0 = n[0], n1 = n[1], n2 = n[2];
    return true;
}

bool VelkTriangleSignature::operator<(const VelkTriangleSignature& o) const
{
    // Only x and y order the triangles. Two TINs that differ just in a height, a lock or a hidden
    // flag therefore still sort alike, and operator== finds the difference at the same place.
    return std::tie(corners[0][0], corners[0][1], corners[1][0], corners[1][1], corners[2][0], corners[2][1]) <
           std::tie(o.corners[0][0], o.corners[0][1], o.corners[1][0], o.corners[1][1], o.corners[2][0],
                    o.corners[2][1]);
}

bool VelkTriangleSignature::operator==(const VelkTriangleSignature& o) const
{
    for (int k = 0; k < 3; ++k)
        for (int d = 0; d < 3; ++d)
            if (corners[k][d] != o.corners[k][d]) return false;
    return hidden == o.hidden && std::equal(locked, locked + 3, o.locked);
}

std::vector<VelkTriangleSignature> triangleSignatures(VelkSurfaceTinImp& tin, bool withRange, bool visibleOnly)
{
    std::vector<VelkTriangleSignature> out;
    for (std::uint32_t t = 0; t < tin.records().triangleCount(); ++t) {
        const VelkSurfaceTinTriangle& r = *tin.triangleRecord(t);
        if (r.m_points[0] == kNoIndex || (r.m_flags & VelkSurfaceTinTriangle::kNotInNetwork)) continue;
        if (!withRange && tin.triangleHasRangePoint(t)) continue;
        if (visibleOnly && tin.getDeletedFlag(t)) continue;
        KoGePoint3d p[3];
        tin.getPoints(t, p);
        int first = 0;
        // Starts from the corner with the lowest x, then the lowest y. Corners (5, 0), (0, 3), (0,
        // 1) give first = 2 and the order (0, 1), (5, 0), (0, 3), so the turning direction is
        // kept.
        for (int k = 1; k < 3; ++k)
            if (std::tie(p[k].x, p[k].y) < std::tie(p[first].x, p[first].y)) first = k;
        VelkTriangleSignature s{};
        s.hidden = tin.getDeletedFlag(t);
        for (int k = 0; k < 3; ++k) {
            const int from = (first + k) % 3;
            s.corners[k][0] = p[from].x, s.corners[k][1] = p[from].y, s.corners[k][2] = p[from].z;
            s.locked[k] = tin.getEdgeLockedFlag(t, static_cast<std::uint32_t>(from));
        }
        out.push_back(s);
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace velktest
