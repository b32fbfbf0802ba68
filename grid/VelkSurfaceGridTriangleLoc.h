#pragma once

#include <cstdint>
#include <memory>

#include "VelkSurfaceGridCell.h"
#include "VelkSurfaceGridPoint.h"
#include "foundation/VelkSurfaceTriangleLoc.h"

class VelkSurfaceGridImp;
struct VelkSurfaceGridCellCorners;

// A position on one triangle of one grid cell: at one of the cell's five points, on one of its ten
// edges, or inside. The numbering is the same in every cell, whatever its method:
//
//     P3 ----2---- P2      points P0 to P3 the corners, P4 the midpoint
//      | \9      8/ |      edges 0 to 3 the sides (toward cells (i, j - 1), (i + 1, j),
//      3   \    /   1            (i, j + 1), (i - 1, j)), 4 P0-P2, 5 P1-P3,
//      |   6/P4\7   |            6 to 9 P0..P3 to P4
//      |  /      \  |      triangles (counter-clockwise): method 1: 0 (P0 P1 P3), 1 (P1 P2 P3);
//     P0 ----0---- P1        method 0: 2 (P0 P2 P3), 3 (P0 P1 P2); method 2: 4 (P0 P4 P3),
//                            5 (P1 P2 P4), 6 (P4 P2 P3), 7 (P0 P1 P4)
//
// Edge k of a triangle runs from its vertex k to vertex k + 1; "start" and "end" are always taken
// in the location's own triangle. A location reads the grid's records when asked, so it stays
// meaningful only while the grid is not edited. A location without a grid is invalid; operations
// asked of the wrong kind of location (an edge's ends of a vertex, say) answer false or empty.
class VelkSurfaceGridTriangleLoc : public VelkSurfaceTriangleLoc {
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    static constexpr std::uint32_t kMidpoint = 4;
    enum class Spot { kInside, kOnEdge, kAtVertex };

    VelkSurfaceGridTriangleLoc() = default;
    // On a cell value; code is the edge (kOnEdge) or the vertex (kAtVertex). The cell's points take
    // the elevations of its corner records (0.0 without one); x, y, z are kept as given.
    VelkSurfaceGridTriangleLoc(double x, double y, double z, VelkSurfaceGridImp* grid, const VelkSurfaceGridCell& cell,
                               std::uint32_t triangle, Spot spot = Spot::kInside, std::uint32_t code = kNone);
    // On a cell of the cell walks, inside its triangle.
    VelkSurfaceGridTriangleLoc(double x, double y, double z, VelkSurfaceGridImp* grid,
                               const VelkSurfaceGridCellCorners& cell, std::uint32_t triangle);
    VelkSurfaceGridTriangleLoc(const VelkSurfaceGridTriangleLoc&) = default;
    VelkSurfaceGridTriangleLoc& operator=(const VelkSurfaceGridTriangleLoc&) = default;
    ~VelkSurfaceGridTriangleLoc() override = default;

    std::unique_ptr<VelkSurfaceTriangleLoc> clone() const override;
    bool isEqual(const VelkSurfaceTriangleLoc& other) const override;
    bool isValid() const override { return m_grid != nullptr; }
    bool isSameLocation(const VelkSurfaceTriangleLoc& other) const override;
    double getX() const override { return m_x; }
    double getY() const override { return m_y; }
    double getZ() const override { return m_z; }
    bool getTrianglePoints(KoGePoint3d* p0, KoGePoint3d* p1, KoGePoint3d* p2) const override;
    bool isTriangleVisible() const override;
    bool isAtPoint() const override { return m_vertex != kNone; }
    bool isOnEdge() const override { return m_edge != kNone; }
    bool isInsideTriangle() const override { return m_vertex == kNone && m_edge == kNone; }
    // Kept in the grid's own point marks, not in its records, so that a read-only grid can be
    // walked: vertex 0 to 3 marks the corner's node, the midpoint its cell. Nothing without the
    // record of that node or cell.
    bool getPointProcessedFlag() const override;
    void setPointProcessedFlag(bool on) override;
    bool getEdgePoints(KoGePoint3d* start, KoGePoint3d* end) const override;
    std::unique_ptr<VelkSurfaceTriangleLoc> getEdgeStartLoc() const override;
    std::unique_ptr<VelkSurfaceTriangleLoc> getEdgeEndLoc() const override;
    std::unique_ptr<VelkSurfaceTriangleLoc> getNeighborLoc(bool evenIfHidden) const override;
    std::unique_ptr<VelkSurfaceTriangleLoc> getNextLocAroundPoint() const override;
    std::unique_ptr<VelkSurfaceTriangleLoc> getEdgeMidpointLoc() const override;
    std::unique_ptr<VelkSurfaceTriangleLoc> getNextLocAlongDirection(double dx, double dy) const override;

    // Value forms, invalid (no grid) where the pointer forms are empty.
    // The middle of the triangle's edge k (0 to 2), on that edge.
    VelkSurfaceGridTriangleLoc getTriangleEdgeMidpointLoc(std::uint32_t k) const;
    // The middle of the edge that follows the location's edge in its triangle.
    VelkSurfaceGridTriangleLoc getNextEdgeMidpointLoc() const;
    VelkSurfaceGridTriangleLoc edgeStartLoc() const;
    VelkSurfaceGridTriangleLoc edgeEndLoc() const;
    // The same position on the same edge seen from the triangle across it.
    VelkSurfaceGridTriangleLoc neighborLoc(bool evenIfHidden) const;
    // The vertex of the visible triangle across the location's edge that is not on that edge.
    VelkSurfaceGridTriangleLoc getOppositeVertexLocInNeighbor() const;
    // The triangle's vertices by elevation, ties in vertex order; ccw when low, mid, high keep the
    // triangle's counter-clockwise order. Returns lowMidEdge; midHighEdge joins mid and high.
    std::uint32_t getLowMidHighPoints(KoGePoint3d& low, KoGePoint3d& mid, KoGePoint3d& high, bool& ccw,
                                      std::uint32_t& lowMidEdge, std::uint32_t& midHighEdge) const;

    VelkSurfaceGridImp* grid() const { return m_grid; }
    std::int32_t cellI() const { return m_cellI; }
    std::int32_t cellJ() const { return m_cellJ; }
    std::uint32_t triangle() const { return m_triangle; }
    std::uint32_t vertex() const { return m_vertex; }
    std::uint32_t edge() const { return m_edge; }
    const KoGePoint3d& cellPoint(std::uint32_t k) const { return m_points[k]; }
    // The flags of the cell's corner-0 record, 0 without one.
    std::uint32_t cellFlags() const;
    // Another triangle of the same cell, the position kept, inside it.
    void setTriangle(std::uint32_t triangle)
    {
        m_triangle = triangle;
        m_vertex = m_edge = kNone;
    }

    // The triangle holding cell side e (0 to 3) in a cell of method m (0, 1 or 2).
    static std::uint32_t triangleOfSide(int method, std::uint32_t side);
    // The method a corner-0 record's flags give: 1 for 0x100, else 0 for 0x200, else 2.
    static int methodOfFlags(std::uint32_t flags)
    {
        if (flags & VelkSurfaceGridPointRecord::kMethod1) return 1;
        if (flags & VelkSurfaceGridPointRecord::kMethod0) return 0;
        return 2;
    }

private:
    // The position (0 to 2) of an edge code or a vertex code in the triangle; kNone when it is not
    // one of the triangle's.
    std::uint32_t edgePosition(std::uint32_t edgeCode) const;
    std::uint32_t vertexPosition(std::uint32_t vertexCode) const;
    // A copy at the triangle's vertex at position k.
    VelkSurfaceGridTriangleLoc atVertexPosition(std::uint32_t k) const;
    // Where the mark of the vertex's point is kept; false when not at a vertex or without its record.
    bool pointMark(std::int32_t& i, std::int32_t& j, std::uint8_t& mark) const;
    // The node the corner vertex lies on.
    void cornerNode(std::uint32_t vertex, std::int32_t& i, std::int32_t& j) const;
    const KoGePoint3d& vertexPoint(std::uint32_t k) const;

    VelkSurfaceGridImp* m_grid = nullptr;
    std::int32_t m_cellI = -1;
    std::int32_t m_cellJ = -1;
    // The handle of the cell's corner-0 record, which carries the cell's flags.
    VelkSurfaceGridPointDataEx m_cellData;
    double m_x = 0.0, m_y = 0.0, m_z = 0.0;
    KoGePoint3d m_points[5];
    std::uint32_t m_triangle = 0;
    std::uint32_t m_vertex = kNone;
    std::uint32_t m_edge = kNone;
};
