/*
 * Holds tolerances for the whole process as static doubles, each read and changed through its own
 * getter and setter. All setters but the one for the contour elevation go through
 * storeIfNotNegative, which keeps the old value when the new one is negative or NaN. There is no
 * locking and no scope: a change holds for every later reader until somebody sets the value again.
 */
#include "VelkSurfaceTolerances.h"

namespace {

// NaN fails the comparison and is ignored too; -0.0 passes.
void storeIfNotNegative(double& tolerance, double v)
{
    // A refused value is dropped without any report: -1.0 offered over 1e-4 leaves 1e-4 in place,
    // while positive infinity passes the comparison and is stored.
    if (v >= 0.0) tolerance = v;
}

} // namespace

// These eight non-zero defaults are constant expressions, so they too are in place before any
// static constructor runs.
double VelkSurfaceTolerances::m_pointLiesOnPoint = 1e-4;
double VelkSurfaceTolerances::m_pointLiesOnTriangleEdge = 1e-4;
double VelkSurfaceTolerances::m_pointLiesToLeftOfEdge = 1e-10;
double VelkSurfaceTolerances::m_contourBandingScaleIsZero = 1e-8;
double VelkSurfaceTolerances::m_contourBandingPointsAreEqual = 1e-6;
double VelkSurfaceTolerances::m_contourIsMajorContour = 1e-4;
double VelkSurfaceTolerances::m_contourElevation = 1e-10;
double VelkSurfaceTolerances::m_quadrilateralIsFlat = 1e-4;
// The six zero defaults are zero-initialised, so they hold before any static constructor runs.
double VelkSurfaceTolerances::m_triangleFaceIsVertical;
double VelkSurfaceTolerances::m_triangleFaceIsHorizontal;
double VelkSurfaceTolerances::m_trianglePointsHaveCommonElevation;
double VelkSurfaceTolerances::m_triangleIsDegenerate;
double VelkSurfaceTolerances::m_rayLiesOnPlane;
double VelkSurfaceTolerances::m_rayIsParallelToPlane;

// Hands out a copy, so a caller that keeps the result does not follow later changes.
double VelkSurfaceTolerances::getPointLiesOnPoint()
{
    return m_pointLiesOnPoint;
}
// For a temporary change, the caller reads the old value first and sets it again afterwards. The
// old value passes the check on the way back, because nothing negative gets in here.
void VelkSurfaceTolerances::setPointLiesOnPoint(double v)
{
    storeIfNotNegative(m_pointLiesOnPoint, v);
}
double VelkSurfaceTolerances::getPointLiesOnTriangleEdge()
{
    return m_pointLiesOnTriangleEdge;
}
void VelkSurfaceTolerances::setPointLiesOnTriangleEdge(double v)
{
    storeIfNotNegative(m_pointLiesOnTriangleEdge, v);
}
double VelkSurfaceTolerances::getPointLiesToLeftOfEdge()
{
    return m_pointLiesToLeftOfEdge;
}
void VelkSurfaceTolerances::setPointLiesToLeftOfEdge(double v)
{
    storeIfNotNegative(m_pointLiesToLeftOfEdge, v);
}
double VelkSurfaceTolerances::getContourBandingScaleIsZero()
{
    return m_contourBandingScaleIsZero;
}
void VelkSurfaceTolerances::setContourBandingScaleIsZero(double v)
{
    storeIfNotNegative(m_contourBandingScaleIsZero, v);
}
double VelkSurfaceTolerances::getContourBandingPointsAreEqual()
{
    return m_contourBandingPointsAreEqual;
}
void VelkSurfaceTolerances::setContourBandingPointsAreEqual(double v)
{
    storeIfNotNegative(m_contourBandingPointsAreEqual, v);
}
double VelkSurfaceTolerances::getContourIsMajorContour()
{
    return m_contourIsMajorContour;
}
void VelkSurfaceTolerances::setContourIsMajorContour(double v)
{
    storeIfNotNegative(m_contourIsMajorContour, v);
}
double VelkSurfaceTolerances::getContourElevation()
{
    return m_contourElevation;
}
// Stores the value as given, negative numbers included, so readers of this tolerance cannot count
// on the sign rule that holds for the others.
void VelkSurfaceTolerances::setContourElevation(double v)
{
    m_contourElevation = v;
}
double VelkSurfaceTolerances::getQuadrilateralIsFlat()
{
    return m_quadrilateralIsFlat;
}
void VelkSurfaceTolerances::setQuadrilateralIsFlat(double v)
{
    storeIfNotNegative(m_quadrilateralIsFlat, v);
}
double VelkSurfaceTolerances::getTriangleFaceIsVertical()
{
    return m_triangleFaceIsVertical;
}
// Zero is the default here and passes the check, so the setting can be put back to it.
void VelkSurfaceTolerances::setTriangleFaceIsVertical(double v)
{
    storeIfNotNegative(m_triangleFaceIsVertical, v);
}
double VelkSurfaceTolerances::getTriangleFaceIsHorizontal()
{
    return m_triangleFaceIsHorizontal;
}
void VelkSurfaceTolerances::setTriangleFaceIsHorizontal(double v)
{
    storeIfNotNegative(m_triangleFaceIsHorizontal, v);
}
double VelkSurfaceTolerances::getTrianglePointsHaveCommonElevation()
{
    return m_trianglePointsHaveCommonElevation;
}
void VelkSurfaceTolerances::setTrianglePointsHaveCommonElevation(double v)
{
    storeIfNotNegative(m_trianglePointsHaveCommonElevation, v);
}
double VelkSurfaceTolerances::getTriangleIsDegenerate()
{
    return m_triangleIsDegenerate;
}
void VelkSurfaceTolerances::setTriangleIsDegenerate(double v)
{
    storeIfNotNegative(m_triangleIsDegenerate, v);
}
double VelkSurfaceTolerances::getRayLiesOnPlane()
{
    return m_rayLiesOnPlane;
}
void VelkSurfaceTolerances::setRayLiesOnPlane(double v)
{
    storeIfNotNegative(m_rayLiesOnPlane, v);
}
double VelkSurfaceTolerances::getRayIsParallelToPlane()
{
    return m_rayIsParallelToPlane;
}
void VelkSurfaceTolerances::setRayIsParallelToPlane(double v)
{
    storeIfNotNegative(m_rayIsParallelToPlane, v);
}
