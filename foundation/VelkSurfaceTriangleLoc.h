#pragma once

#include <memory>

#include "platform/geometry/KoGePoint3d.h"

// A position on a surface with its triangle: at a vertex, on an edge or inside. Code shared by
// TIN and grid steps across triangles with it. Operations that return a location return a new,
// uniquely owned one, empty when there is no such location.
class VelkSurfaceTriangleLoc {
public:
    VelkSurfaceTriangleLoc() = default;
    virtual ~VelkSurfaceTriangleLoc() = default;

    virtual std::unique_ptr<VelkSurfaceTriangleLoc> clone() const = 0;
    // Same kind, same triangle and the same location.
    virtual bool isEqual(const VelkSurfaceTriangleLoc& other) const = 0;
    // It refers to a triangle.
    virtual bool isValid() const = 0;
    // The same vertex, the same edge or the same point, possibly seen from another triangle.
    virtual bool isSameLocation(const VelkSurfaceTriangleLoc& other) const = 0;
    virtual double getX() const = 0;
    virtual double getY() const = 0;
    virtual double getZ() const = 0;
    // The triangle's three corners, counter-clockwise.
    virtual bool getTrianglePoints(KoGePoint3d* p0, KoGePoint3d* p1, KoGePoint3d* p2) const = 0;
    virtual bool isTriangleVisible() const = 0;
    virtual bool isAtPoint() const = 0;
    virtual bool isOnEdge() const = 0;
    virtual bool isInsideTriangle() const = 0;
    // The processed mark of the vertex the position sits on; false when not at a vertex.
    virtual bool getPointProcessedFlag() const = 0;
    // Nothing when not at a vertex.
    virtual void setPointProcessedFlag(bool on) = 0;
    // The ends of the position's edge in its counter-clockwise direction around the triangle.
    virtual bool getEdgePoints(KoGePoint3d* start, KoGePoint3d* end) const = 0;
    virtual std::unique_ptr<VelkSurfaceTriangleLoc> getEdgeStartLoc() const = 0;
    virtual std::unique_ptr<VelkSurfaceTriangleLoc> getEdgeEndLoc() const = 0;
    // The position seen from the neighbour across its edge; empty at the border, and when the
    // neighbour is hidden unless evenIfHidden.
    virtual std::unique_ptr<VelkSurfaceTriangleLoc> getNeighborLoc(bool evenIfHidden) const = 0;
    // The vertex seen from the next triangle around it, across the edge that ends at the vertex;
    // empty at the border or when not at a vertex.
    virtual std::unique_ptr<VelkSurfaceTriangleLoc> getNextLocAroundPoint() const = 0;
    // The midpoint of the edge that ends at the position's vertex, as a position on that edge.
    virtual std::unique_ptr<VelkSurfaceTriangleLoc> getEdgeMidpointLoc() const = 0;
    // Where the horizontal ray (dx, dy) from the position leaves the triangle; empty when both
    // |dx| and |dy| are below 1e-6 or there is no exit.
    virtual std::unique_ptr<VelkSurfaceTriangleLoc> getNextLocAlongDirection(double dx, double dy) const = 0;

protected:
    VelkSurfaceTriangleLoc(const VelkSurfaceTriangleLoc&) = default;
    VelkSurfaceTriangleLoc& operator=(const VelkSurfaceTriangleLoc&) = default;
};
