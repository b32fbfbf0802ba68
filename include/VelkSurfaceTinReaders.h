#pragma once

#include <cstdint>

#include "VelkSurfaceExport.h"
#include "foundation/KoArray.h"
#include "platform/geometry/KoGePoint3d.h"

// Readers the host implements for the TIN's whole-surface builders, and the records they fill.

// A regular grid delivered row by row: node (r, c) is entry c of row r.
class VELK_EXPORT VelkGridReader {
public:
    virtual ~VelkGridReader() = default;
    virtual std::uint64_t numColumns() = 0;
    virtual std::uint64_t numRows() = 0;
    virtual void startOver() = 0;
    // The next row's points (owned by the reader, valid until the next call); atEnd is set with
    // the last row.
    virtual KoArray<KoGePoint3d>* nextRow(bool* atEnd) = 0;
    // False for a node without data.
    virtual bool isValidPoint(const KoGePoint3d& point) = 0;

protected:
    VelkGridReader() = default;
    VelkGridReader(const VelkGridReader&) = default;
    VelkGridReader& operator=(const VelkGridReader&) = default;
};

// One triangle of an indexed mesh. Neighbour i lies across the edge from point i to point
// i + 1 mod 3 (kNoIndex for none); locked[i] is that edge's lock.
struct VelkIndexedTriangle {
    std::uint32_t point[3];
    std::uint32_t neighbour[3];
    bool visible;
    bool locked[3];
};

// Numbered points (with their type) and numbered triangles with neighbours; the numbers are the
// record indices they become. The host implements it.
class VELK_EXPORT VelkIndexedPointAndTriangleReader {
public:
    virtual ~VelkIndexedPointAndTriangleReader() = default;
    // The highest point index, kNoIndex when unknown.
    virtual std::uint32_t maxPointIndex() = 0;
    virtual std::uint32_t numPoints() = 0;
    virtual void startOverPoints() = 0;
    virtual bool nextPoint() = 0;
    // type: 0 or any unknown value an ordinary point, 1 a range point, 2, 4 and 8 the other types.
    virtual bool currentPoint(std::uint32_t& index, double& x, double& y, double& z, int& type) = 0;
    // The highest triangle index, kNoIndex when unknown.
    virtual std::uint32_t maxTriangleIndex() = 0;
    virtual std::uint32_t numTriangles() = 0;
    virtual void startOverTriangles() = 0;
    virtual bool nextTriangle() = 0;
    // The record keeps what the previous triangle left in any field not written.
    virtual bool currentTriangle(std::uint32_t& index, VelkIndexedTriangle& triangle) = 0;

protected:
    VelkIndexedPointAndTriangleReader() = default;
    VelkIndexedPointAndTriangleReader(const VelkIndexedPointAndTriangleReader&) = default;
    VelkIndexedPointAndTriangleReader& operator=(const VelkIndexedPointAndTriangleReader&) = default;
};

// An edge between two positions of a caller's point list.
struct VelkEdgeCollectionItem {
    std::uint64_t first;
    std::uint64_t second;
};
