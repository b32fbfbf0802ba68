#pragma once

#include <cstdint>

#include "VelkSurfaceReaders.h"
#include "VelkSurfaceStatus.h"
#include "VelkSurfaceTinReaders.h"

class VelkSurfaceTinImp;

// Readers that hand a TIN's own records to the indexed loaders as they are read, so that a
// benchmark times the loader and not a copy of the mesh.

// Every point record (range points of type 1) and every triangle in the network, range
// triangles included.
class VelkTinBenchIndexedReader : public VelkIndexedPointAndTriangleReader {
public:
    explicit VelkTinBenchIndexedReader(VelkSurfaceTinImp& tin) : m_tin(tin) {}
    std::uint32_t maxPointIndex() override;
    std::uint32_t numPoints() override;
    void startOverPoints() override { m_point = kNoIndex; }
    bool nextPoint() override;
    bool currentPoint(std::uint32_t& index, double& x, double& y, double& z, int& type) override;
    std::uint32_t maxTriangleIndex() override;
    std::uint32_t numTriangles() override;
    void startOverTriangles() override { m_triangle = kNoIndex; }
    bool nextTriangle() override;
    bool currentTriangle(std::uint32_t& index, VelkIndexedTriangle& triangle) override;

private:
    VelkSurfaceTinImp& m_tin;
    std::uint32_t m_point = kNoIndex, m_triangle = kNoIndex;
};

// The triangles without a range point as faces numbered from 1 (triangle t is face t + 1), their
// links to range triangles dropped.
class VelkTinBenchFaceReader : public VelkPointAndFaceReader {
public:
    explicit VelkTinBenchFaceReader(VelkSurfaceTinImp& tin) : m_tin(tin) {}
    bool nextPoint(bool* atEnd) override;
    bool currentPoint(double& x, double& y, double& z, std::uint32_t& index) override;
    bool nextFace(std::uint32_t& index) override;
    bool currentFaceVisible(std::uint32_t& index, bool& visible) override;
    bool currentFacePoints(std::uint32_t& p0, std::uint32_t& p1, std::uint32_t& p2) override;
    bool currentFaceLockedEdges(bool& e0, bool& e1, bool& e2) override;
    bool currentFaceNeighbors(std::uint32_t& n0, std::uint32_t& n1, std::uint32_t& n2) override;
    void startOverPoints() override { m_point = kNoIndex; }
    void startOverFaces() override { m_triangle = kNoIndex; }
    std::uint32_t numPoints() override;
    std::uint32_t maxPointIndex() override;
    std::uint32_t numFaces() override;
    std::uint32_t maxFaceIndex() override;

private:
    VelkSurfaceTinImp& m_tin;
    std::uint32_t m_point = kNoIndex, m_triangle = kNoIndex;
};

// The corners of the visible triangles without a range point, three per triangle.
KoArray<KoGePoint3d> benchTriangleCorners(VelkSurfaceTinImp& tin);
