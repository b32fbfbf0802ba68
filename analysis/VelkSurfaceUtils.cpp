/*
 * Derives the mean elevation, centroid and slope of one triangle from its corners, sorts three
 * points by elevation and builds a progress text. The geometry works on its arguments alone, apart
 * from the shared tolerances the slope reads. The two callback setters hand their pointer on to
 * VelkSurfaceFileCallbacks and keep nothing here.
 */
#include "VelkSurfaceUtils.h"

#include <cmath>

#include "VelkSurfaceRes.h"
#include "VelkSurfaceTin.h"
#include "VelkSurfaceTolerances.h"
#include "foundation/VelkSurfaceFileCallbacks.h"
#include "platform/geometry/KoGeTol.h"
#include "platform/math/VelkGeUtils.h"

namespace {

constexpr double kOneThird = 0.3333333333333333;
constexpr double kVerticalFaceSlope = 999999.0;
// "%s (step %d of %d)": a task text, the step and the step count.
constexpr unsigned kStepOfStepsText = 1046;

} // namespace

double VelkSurfaceUtils::getAverageElevation(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c)
{
    return (a.z + b.z + c.z) * kOneThird;
}

double VelkSurfaceTin::getAverageElevation(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c)
{
    return VelkSurfaceUtils::getAverageElevation(a, b, c);
}

void VelkSurfaceUtils::getLowMidHighPoints(const KoArray<KoGePoint3d>& points, KoGePoint3d& low, KoGePoint3d& mid,
                                           KoGePoint3d& high)
{
    // With fewer than three points the outputs keep the caller's values; points past the third are
    // ignored.
    if (points.length() < 3) return;
    const KoGePoint3d &a = points[0], &b = points[1], &c = points[2];
    // A stable sort of three: equal elevations keep array order.
    const KoGePoint3d *first, *second, *third;
    // Elevations 5, 2, 5 end as b, a, c, so the first 5 stays ahead of the last.
    if (a.z > b.z) {
        if (b.z > c.z) first = &c, second = &b, third = &a;
        else if (c.z >= a.z) first = &b, second = &a, third = &c;
        else first = &b, second = &c, third = &a;
    } else {
        if (a.z > c.z) first = &c, second = &a, third = &b;
        else if (c.z >= b.z) first = &a, second = &b, third = &c;
        else first = &a, second = &c, third = &b;
    }
    // Copied before any output is written, because low, mid and high may refer to elements of
    // points.
    const KoGePoint3d l = *first, m = *second, h = *third;
    low = l;
    mid = m;
    high = h;
}

KoGePoint3d VelkSurfaceUtils::getTriangleCentroid(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c)
{
    return {(a.x + b.x + c.x) * kOneThird, (a.y + b.y + c.y) * kOneThird, (a.z + b.z + c.z) * kOneThird};
}

double VelkSurfaceUtils::getTriangleSlope(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c)
{
    const KoGeVector3d n = VelkGeUtils::getNormal(a, b, c);
    const double tol = KoGeContext::gTol.equalPoint();
    // Tested first, so a zero normal counts as vertical and the division below never gets a
    // divisor this small.
    if (-tol <= n.z && n.z <= tol) return kVerticalFaceSlope;
    const double h = VelkSurfaceTolerances::m_triangleFaceIsHorizontal;
    if (-h <= n.x && n.x <= h && -h <= n.y && n.y <= h) return 0.0;
    // The sign follows n.z: a normal of (3, 4, 10) gives 0.5, and (3, 4, -10) gives -0.5.
    return std::sqrt(n.x * n.x + n.y * n.y) / n.z;
}

VelkResString VelkSurfaceUtils::makeProgressStepIofJString(int id, int i, int j)
{
    // Lives until return, so it spans both the loading and the formatting.
    const VelkSurfaceRes scope;
    VelkResString task;
    task.loadString(static_cast<unsigned>(id));
    VelkResString text;
    text.format(kStepOfStepsText, static_cast<const wchar_t*>(task), i, j);
    return text;
}

void VelkSurfaceUtils::setZipOneFileCallback(bool (*callback)(const wchar_t*, const wchar_t*, int))
{
    VelkSurfaceFileCallbacks::setZipOneFile(callback);
}

void VelkSurfaceUtils::setExtractOneFileCallback(bool (*callback)(const wchar_t*, const wchar_t*))
{
    VelkSurfaceFileCallbacks::setExtractOneFile(callback);
}
