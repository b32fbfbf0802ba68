#pragma once

#include "platform/geometry/KoGePoint3d.h"

// The plane through three points of a triangle, evaluated inline: the walks ask for it once per
// edge they cross.
class VelkTinPlane {
public:
    // The elevation at (x, y) on the plane through p1, p2, p3, with n = (p2 - p1) x (p3 - p1);
    // false, z untouched, when the face is vertical: |n.z| not above verticalTolerance.
    static bool elevationAt(double x, double y, const KoGePoint3d& p1, const KoGePoint3d& p2, const KoGePoint3d& p3,
                            double verticalTolerance, double& z)
    {
        const KoGeVector3d n = (p2 - p1).crossProduct(p3 - p1);
        if (!(n.z > verticalTolerance || n.z < -verticalTolerance)) return false;
        z = ((p1.y - y) * n.y + (p1.x - x) * n.x + n.z * p1.z) / n.z;
        return true;
    }
};
