#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/KoArray.h"
#include "platform/geometry/KoGePoint2d.h"
#include "platform/geometry/KoGePoint3d.h"

class VelkPolygonRing;

// Tells, in plan and in constant time for most triangles, whether a triangle lies wholly inside a
// simple polygon (even-odd), wholly outside it, or may meet its border, so that only the last kind
// needs clipping. The first two answers are certain: wherever rounding could decide, and for
// triangles spanning many cells, the answer is kMayMeetBorder.
//
// The polygon's edges are filed in a grid of cells over its box, each cell with room to spare for
// rounding. A cell that no edge comes near lies wholly on one side; a cell with edges keeps a
// reference point of known side, from which a point in the cell is located by the crossings with
// the cell's edges alone.
class VelkPolygonTriangleClassifier {
public:
    enum class Relation : std::uint8_t { kOutside, kInside, kMayMeetBorder };

    // The polygon may be open or closed, run either way and repeat vertices; it should be valid for
    // the clipper (simple, finite, with area). Otherwise isValid() is false.
    explicit VelkPolygonTriangleClassifier(const KoArray<KoGePoint3d>& polygon);
    ~VelkPolygonTriangleClassifier();
    VelkPolygonTriangleClassifier(const VelkPolygonTriangleClassifier&) = delete;
    VelkPolygonTriangleClassifier& operator=(const VelkPolygonTriangleClassifier&) = delete;

    bool isValid() const { return m_valid; }
    // kMayMeetBorder for an invalid classifier, a coordinate that is not finite and a triangle near
    // the border without a certain turn.
    Relation classify(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c) const;

private:
    struct CellRange {
        std::int32_t c0, c1, r0, r1;
    };

    void buildGrid();
    void fileEdges();
    void fileEdge(std::int32_t edge, std::vector<std::uint32_t>& counts, bool store);
    void classifyCells(const VelkPolygonRing& ring);
    bool findReference(std::int32_t cell, const VelkPolygonRing& ring);
    void markClearCells();
    KoGePoint2d referenceCandidate(std::int32_t cell, int candidate) const;
    Relation locate(const KoGePoint2d& p) const;
    std::uint8_t combinedState(const CellRange& range) const;
    bool anyEdgeMayMeet(const KoGePoint2d tri[3], const CellRange& range) const;
    std::int32_t column(double x) const;
    std::int32_t row(double y) const;
    std::int32_t cellIndex(std::int32_t col, std::int32_t r) const { return r * m_columns + col; }

    std::vector<KoGePoint2d> m_vertices; // edge k runs from vertex k to vertex k + 1 (cyclic)
    bool m_valid = false;
    KoGePoint2d m_gridMin;
    KoGePoint2d m_gridMax;
    double m_cellWidth = 1.0;
    double m_cellHeight = 1.0;
    double m_columnsPerUnit = 1.0;
    double m_rowsPerUnit = 1.0;
    double m_lastColumn = 0.0;
    double m_lastRow = 0.0;
    // Edges within this of a cell are filed in it: far more than rounding in locating a point.
    double m_slack = 0.0;
    std::int32_t m_columns = 0;
    std::int32_t m_rows = 0;
    // Per cell: kEmptyOutside, kEmptyInside, or the edge-cell code with the reference's side and
    // candidate; kNoReference when no reference could be placed.
    std::vector<std::uint8_t> m_cellState;
    std::vector<std::uint32_t> m_edgeStart; // per cell, into m_edges; one more entry at the end
    std::vector<std::int32_t> m_edges;
};
