#pragma once

#include "VelkSurfaceExport.h"

// The process-wide tolerances that the geometric code compares against. They are plain exported statics
// (a host may also read and write them directly); set them before the library is used from several threads.
// Every setter but setContourElevation ignores a negative value or a NaN; -0.0 is stored.
class VELK_EXPORT VelkSurfaceTolerances {
public:
    VelkSurfaceTolerances() = delete;

    static double getPointLiesOnPoint();
    static void setPointLiesOnPoint(double v);
    static double getPointLiesOnTriangleEdge();
    static void setPointLiesOnTriangleEdge(double v);
    static double getPointLiesToLeftOfEdge();
    static void setPointLiesToLeftOfEdge(double v);
    static double getContourBandingScaleIsZero();
    static void setContourBandingScaleIsZero(double v);
    static double getContourBandingPointsAreEqual();
    static void setContourBandingPointsAreEqual(double v);
    static double getContourIsMajorContour();
    static void setContourIsMajorContour(double v);
    static double getContourElevation();
    static void setContourElevation(double v); // stores any value, negative ones included
    static double getQuadrilateralIsFlat();
    static void setQuadrilateralIsFlat(double v);
    static double getTriangleFaceIsVertical();
    static void setTriangleFaceIsVertical(double v);
    static double getTriangleFaceIsHorizontal();
    static void setTriangleFaceIsHorizontal(double v);
    static double getTrianglePointsHaveCommonElevation();
    static void setTrianglePointsHaveCommonElevation(double v);
    static double getTriangleIsDegenerate();
    static void setTriangleIsDegenerate(double v);
    static double getRayLiesOnPlane();
    static void setRayLiesOnPlane(double v);
    static double getRayIsParallelToPlane();
    static void setRayIsParallelToPlane(double v);

    // A position coincides with a vertex when |dx| and |dy| are both within this (a square, not a circle).
    static double m_pointLiesOnPoint;
    // A position lies on an edge when its distance from the edge's line is within this.
    static double m_pointLiesOnTriangleEdge;
    static double m_pointLiesToLeftOfEdge;
    static double m_contourBandingScaleIsZero;
    static double m_contourBandingPointsAreEqual;
    static double m_contourIsMajorContour;
    static double m_contourElevation;
    static double m_quadrilateralIsFlat;
    static double m_triangleFaceIsVertical;
    // A face whose normal has x and y components within plus or minus this counts as horizontal.
    static double m_triangleFaceIsHorizontal;
    static double m_trianglePointsHaveCommonElevation;
    static double m_triangleIsDegenerate;
    static double m_rayLiesOnPlane;
    static double m_rayIsParallelToPlane;
};
