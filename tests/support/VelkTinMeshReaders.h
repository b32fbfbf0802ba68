#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "VelkSurfaceReaders.h"
#include "VelkSurfaceTinReaders.h"
#include "tin/VelkSurfaceTinImp.h"

namespace velktest {

// Rows held in memory; a node is no-data when its z is kNoData. The faults a host reader may
// have are switched on one by one.
class VelkTestGridReader : public VelkGridReader {
public:
    static constexpr double kNoData = -9999.0;
    std::vector<KoArray<KoGePoint3d>> rows;
    std::uint64_t columns = 0;
    std::uint64_t rowCount = 0;          // what numRows answers
    std::uint64_t nullRowAt = ~0ull;     // nextRow answers null there
    std::uint64_t endMarkAt = ~0ull;     // the at-end mark comes with this row instead of the last

    std::uint64_t numColumns() override { return columns; }
    std::uint64_t numRows() override { return rowCount; }
    void startOver() override { m_next = 0; }
    KoArray<KoGePoint3d>* nextRow(bool* atEnd) override;
    bool isValidPoint(const KoGePoint3d& p) override { return p.z != kNoData; }

private:
    std::uint64_t m_next = 0;
};

// Node (r, c) at origin + c * columnStep + r * rowStep with z(x, y), kNoData where noData(r, c).
VelkTestGridReader makeGridReader(std::uint64_t columns, std::uint64_t rows, KoGePoint3d origin, KoGePoint3d columnStep,
                                  KoGePoint3d rowStep, const std::function<double(double, double)>& z,
                                  const std::function<bool(std::uint64_t, std::uint64_t)>& noData);

// An indexed mesh as plain records, readable both ways.
struct VelkTestMeshPoint {
    std::uint32_t index;
    double x, y, z;
    int type;
};
struct VelkTestMeshTriangle {
    std::uint32_t index;
    VelkIndexedTriangle triangle;
};
struct VelkTestMesh {
    std::vector<VelkTestMeshPoint> points;
    std::vector<VelkTestMeshTriangle> triangles;
    std::uint32_t maxPointIndex = kNoIndex;
    std::uint32_t maxTriangleIndex = kNoIndex;
};

// The TIN's records in use: every point record (range points of reader type 1), and the triangles
// in the network, with range triangles only when asked (their links to range triangles then
// dropped); the highest indices are named.
VelkTestMesh meshOf(VelkSurfaceTinImp& tin, bool withRange);

class VelkTestIndexedReader : public VelkIndexedPointAndTriangleReader {
public:
    explicit VelkTestIndexedReader(VelkTestMesh mesh) : m_mesh(std::move(mesh)) {}
    std::uint32_t maxPointIndex() override { return m_mesh.maxPointIndex; }
    std::uint32_t numPoints() override { return static_cast<std::uint32_t>(m_mesh.points.size()); }
    void startOverPoints() override { m_point = 0; }
    bool nextPoint() override { return m_point++ < m_mesh.points.size(); }
    bool currentPoint(std::uint32_t& index, double& x, double& y, double& z, int& type) override;
    std::uint32_t maxTriangleIndex() override { return m_mesh.maxTriangleIndex; }
    std::uint32_t numTriangles() override { return static_cast<std::uint32_t>(m_mesh.triangles.size()); }
    void startOverTriangles() override { m_triangle = 0; }
    bool nextTriangle() override { return m_triangle++ < m_mesh.triangles.size(); }
    bool currentTriangle(std::uint32_t& index, VelkIndexedTriangle& triangle) override;

private:
    VelkTestMesh m_mesh;
    std::size_t m_point = 0, m_triangle = 0;
};

// The same mesh as numbered faces: face k + 1 is triangle k, a neighbour 0 is none.
class VelkTestPointAndFaceReader : public VelkPointAndFaceReader {
public:
    explicit VelkTestPointAndFaceReader(VelkTestMesh mesh);
    std::uint32_t knownMaxPoint = 0, knownMaxFace = 0;

    bool nextPoint(bool* atEnd) override;
    bool currentPoint(double& x, double& y, double& z, std::uint32_t& index) override;
    bool nextFace(std::uint32_t& index) override;
    bool currentFaceVisible(std::uint32_t& index, bool& visible) override;
    bool currentFacePoints(std::uint32_t& p0, std::uint32_t& p1, std::uint32_t& p2) override;
    bool currentFaceLockedEdges(bool& e0, bool& e1, bool& e2) override;
    bool currentFaceNeighbors(std::uint32_t& n0, std::uint32_t& n1, std::uint32_t& n2) override;
    void startOverPoints() override { m_point = 0; }
    void startOverFaces() override { m_face = 0; }
    std::uint32_t numPoints() override { return static_cast<std::uint32_t>(m_mesh.points.size()); }
    std::uint32_t maxPointIndex() override { return knownMaxPoint; }
    std::uint32_t numFaces() override { return static_cast<std::uint32_t>(m_mesh.triangles.size()); }
    std::uint32_t maxFaceIndex() override { return knownMaxFace; }

    VelkTestMesh m_mesh;

private:
    const VelkTestMeshTriangle& face() const { return m_mesh.triangles[m_face - 1]; }
    std::size_t m_point = 0, m_face = 0;
};

// Each triangle in the network as (sorted vertex coordinates, hidden, locks by edge from the
// lowest vertex), sorted: equal for two TINs with the same triangles whatever their numbering.
struct VelkTriangleSignature {
    double corners[3][3];
    bool hidden;
    bool locked[3];
    bool operator<(const VelkTriangleSignature& o) const;
    bool operator==(const VelkTriangleSignature& o) const;
};
std::vector<VelkTriangleSignature> triangleSignatures(VelkSurfaceTinImp& tin, bool withRange, bool visibleOnly);

} // namespace velktest
