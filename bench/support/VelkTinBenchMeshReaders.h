#pragma once

#include <cstdint>
#include <vector>

#include "VelkSurfaceReaders.h"
#include "VelkSurfaceStatus.h"
#include "VelkSurfaceTinReaders.h"

class VelkSurfaceTinImp;

// Readers over a host's own mesh: plain arrays taken once from a TIN's records when the reader is
// made, then read in order as a host's reader reads its arrays, so that a benchmark times the
// loader and not the TIN lookups a host would not make.

struct VelkTinBenchMeshPoint {
    double x, y, z;
    int type;
};

struct VelkTinBenchMeshTriangle {
    std::uint32_t index;
    std::uint32_t point[3];
    std::uint32_t neighbour[3];
    bool visible;
    bool locked[3];
};

// Every point record (range points of type 1) and every triangle in the network, range
// triangles included.
class VelkTinBenchIndexedReader : public VelkIndexedPointAndTriangleReader {
public:
    explicit VelkTinBenchIndexedReader(VelkSurfaceTinImp& tin);
    std::uint32_t maxPointIndex() override { return m_maxPoint; }
    std::uint32_t numPoints() override { return static_cast<std::uint32_t>(m_points.size()); }
    void startOverPoints() override { m_point = kNoIndex; }
    bool nextPoint() override { return ++m_point < m_points.size(); }
    bool currentPoint(std::uint32_t& index, double& x, double& y, double& z, int& type) override;
    std::uint32_t maxTriangleIndex() override { return m_maxTriangle; }
    std::uint32_t numTriangles() override { return m_numTriangles; }
    void startOverTriangles() override { m_triangle = kNoIndex; }
    bool nextTriangle() override { return ++m_triangle < m_triangles.size(); }
    bool currentTriangle(std::uint32_t& index, VelkIndexedTriangle& triangle) override;

private:
    std::vector<VelkTinBenchMeshPoint> m_points;
    std::vector<VelkTinBenchMeshTriangle> m_triangles;
    std::uint32_t m_maxPoint, m_maxTriangle, m_numTriangles;
    std::uint32_t m_point = kNoIndex, m_triangle = kNoIndex;
};

// The triangles without a range point as faces numbered from 1 (triangle t is face t + 1), their
// links to range triangles dropped.
class VelkTinBenchFaceReader : public VelkPointAndFaceReader {
public:
    explicit VelkTinBenchFaceReader(VelkSurfaceTinImp& tin);
    bool nextPoint(bool* atEnd) override;
    bool currentPoint(double& x, double& y, double& z, std::uint32_t& index) override;
    bool nextFace(std::uint32_t& index) override;
    bool currentFaceVisible(std::uint32_t& index, bool& visible) override;
    bool currentFacePoints(std::uint32_t& p0, std::uint32_t& p1, std::uint32_t& p2) override;
    bool currentFaceLockedEdges(bool& e0, bool& e1, bool& e2) override;
    bool currentFaceNeighbors(std::uint32_t& n0, std::uint32_t& n1, std::uint32_t& n2) override;
    void startOverPoints() override { m_point = kNoIndex; }
    void startOverFaces() override { m_face = kNoIndex; }
    std::uint32_t numPoints() override { return static_cast<std::uint32_t>(m_points.size()); }
    std::uint32_t maxPointIndex() override { return static_cast<std::uint32_t>(m_points.size()) - 1; }
    std::uint32_t numFaces() override { return m_numFaces; }
    std::uint32_t maxFaceIndex() override { return m_maxFace; }

private:
    const VelkTinBenchMeshTriangle& face() const { return m_faces[m_face]; }

    std::vector<VelkTinBenchMeshPoint> m_points;
    std::vector<VelkTinBenchMeshTriangle> m_faces;
    std::uint32_t m_numFaces, m_maxFace;
    std::uint32_t m_point = kNoIndex, m_face = kNoIndex;
};

// The corners of the visible triangles without a range point, three per triangle.
KoArray<KoGePoint3d> benchTriangleCorners(VelkSurfaceTinImp& tin);
