#pragma once

#include <memory>

#include "foundation/KoArray.h"
#include "platform/geometry/KoGePoint3d.h"

class VelkClipTriangleToPolygons;
class VelkPolygonTriangleClassifier;

// Volumes between surface triangles and a horizontal datum plane, with the plan area they cover.
// Everything is signed by the triangle's turn in plan: a counter-clockwise triangle gives a positive
// area and non-negative volumes above and below, a clockwise one the negatives.
struct VelkVolumeSums {
    double net = 0.0;   // above - below
    double below = 0.0; // between the datum and the parts of the surface under it
    double above = 0.0; // between the datum and the parts of the surface over it
    double planArea = 0.0;

    VelkVolumeSums& operator+=(const VelkVolumeSums& other)
    {
        net += other.net;
        below += other.below;
        above += other.above;
        planArea += other.planArea;
        return *this;
    }
};

// Sums the volumes of the triangles handed to it, whole or, with a boundary, only their parts inside
// the boundary (even-odd, in plan). One object serves one volume computation; the caller owns it.
class VelkVolumeAccumulator {
public:
    // All sums 0, datum 0, no boundary.
    static std::unique_ptr<VelkVolumeAccumulator> create();
    // As create; a boundary with at least one point clips every triangle added (an empty one clips
    // nothing). The boundary is copied. Check clipper()->isValid() before use: an invalid clipper
    // (not simple, fewer than three distinct vertices, no area, a coordinate not finite) keeps nothing.
    static std::unique_ptr<VelkVolumeAccumulator> createClipped(const KoArray<KoGePoint3d>& boundary);
    ~VelkVolumeAccumulator();
    VelkVolumeAccumulator(const VelkVolumeAccumulator&) = delete;
    VelkVolumeAccumulator& operator=(const VelkVolumeAccumulator&) = delete;

    double datum() const { return m_datum; }
    void setDatum(double datum) { m_datum = datum; }
    // Null unless made by createClipped over a non-empty boundary.
    const VelkClipTriangleToPolygons* clipper() const { return m_clipper.get(); }
    const VelkVolumeSums& sums() const { return m_sums; }

    // Adds the triangle's volumes, or those of its parts inside the boundary.
    void addTriangle(const KoGePoint3d& p1, const KoGePoint3d& p2, const KoGePoint3d& p3);
    // The clipper's piece callback (data is the accumulator): fans the polygon from its first point
    // into triangles and adds their volumes (subtracts them while the pieces of a clockwise triangle
    // arrive); a closing repeat of the first point is ignored and fewer than three points add
    // nothing. Always true.
    static bool addClippedPiece(KoArray<KoGePoint3d>& piece, void* accumulator);
    // The four numbers of one triangle against the current datum.
    VelkVolumeSums triangleVolumes(const KoGePoint3d& p1, const KoGePoint3d& p2, const KoGePoint3d& p3) const;

private:
    VelkVolumeAccumulator();

    std::unique_ptr<VelkClipTriangleToPolygons> m_clipper;
    // Sorts out the triangles that the boundary misses, so that only those it may cut are clipped.
    std::unique_ptr<VelkPolygonTriangleClassifier> m_classifier;
    double m_datum = 0.0;
    VelkVolumeSums m_sums;
    // -1 while the pieces of a clockwise triangle arrive.
    double m_pieceSign = 1.0;
};
