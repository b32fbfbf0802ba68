#pragma once

#include <cstdint>
#include <vector>

#include "foundation/KoArray.h"
#include "platform/geometry/KoGePoint2d.h"
#include "platform/geometry/KoGePoint3d.h"

// A polygon prepared for many queries in x and y: vertices moved next to the origin (so that
// coordinates at large offsets keep their precision), consecutive repeats and the closing repeat
// dropped, and its edges filed in a grid of square cells, each cell knowing whether a reference
// point in it lies inside. A query then reads only the edges of the cells it touches.
// Inclusion is even-odd; "border" means within the ring's tolerance of an edge.
class VelkPolygonRing {
public:
    enum class Side { kOutside, kInside, kBorder };

    // tol < 0 chooses the default: the equal-point tolerance, widened to 1e-12 of the polygon's size.
    explicit VelkPolygonRing(const KoArray<KoGePoint3d>& polygon, double tol = -1.0);

    // At least three distinct finite vertices and a nonzero area.
    bool isValid() const { return m_valid; }
    double tolerance() const { return m_tol; }
    // Signed area, counter-clockwise positive.
    double signedArea() const { return m_signedArea; }
    std::int32_t vertexCount() const { return static_cast<std::int32_t>(m_local.size()); }
    // Vertex k in local coordinates (world minus origin()).
    const KoGePoint2d& local(std::int32_t k) const { return m_local[static_cast<std::size_t>(k)]; }
    const KoGePoint2d& localNext(std::int32_t k) const
    {
        return m_local[static_cast<std::size_t>(k + 1 == vertexCount() ? 0 : k + 1)];
    }
    const KoGePoint2d& origin() const { return m_origin; }
    KoGePoint2d toLocal(double x, double y) const { return {x - m_origin.x, y - m_origin.y}; }

    Side classifyLocal(const KoGePoint2d& p) const;
    Side classify(double x, double y) const { return classifyLocal(toLocal(x, y)); }
    // Appends, each once, the edges that may come within the tolerance of the segment a-b (local
    // coordinates); a superset, in no particular order.
    void collectEdgesNear(const KoGePoint2d& a, const KoGePoint2d& b, std::vector<std::int32_t>& edges) const;

private:
    struct Cell {
        std::vector<std::int32_t> edges; // edges passing within the tolerance of the cell
        KoGePoint2d reference;           // a point of the cell away from every edge
        bool hasReference = false;
        bool referenceInside = false;
    };

    // Edges are filed in every cell they come within this of, so that rounding at a cell's side
    // never hides an edge from a query on the other side.
    double filingSlack() const { return m_tol + 1e-9 * m_cellSize; }
    void buildGrid();
    void findReferences();
    Side classifyByScan(const KoGePoint2d& p) const;
    std::int32_t column(double x) const;
    std::int32_t row(double y) const;
    const Cell& cellAt(std::int32_t col, std::int32_t r) const
    {
        return m_cells[static_cast<std::size_t>(r) * static_cast<std::size_t>(m_columns) +
                       static_cast<std::size_t>(col)];
    }

    std::vector<KoGePoint2d> m_local;
    KoGePoint2d m_origin;
    double m_tol = 0.0;
    double m_signedArea = 0.0;
    bool m_valid = false;
    KoGePoint2d m_gridMin;
    KoGePoint2d m_gridMax;
    double m_cellSize = 1.0;
    std::int32_t m_columns = 0;
    std::int32_t m_rows = 0;
    std::vector<Cell> m_cells;
};

// Plan distance from p to the segment a-b.
double velkDistanceToSegment(const KoGePoint2d& p, const KoGePoint2d& a, const KoGePoint2d& b);
