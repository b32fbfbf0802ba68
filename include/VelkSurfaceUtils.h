#pragma once

#include <list>
#include <utility>
#include <vector>

#include "VelkSurfaceExport.h"
#include "foundation/KoArray.h"
#include "platform/geometry/KoGePoint3d.h"
#include "platform/utility/VelkResString.h"

class VelkSurface;

// Surface analysis helpers for the host and the library. Every member is static; the class holds no
// data, so assigning one does nothing.
class VELK_EXPORT VelkSurfaceUtils {
public:
    VelkSurfaceUtils() = default;
    VelkSurfaceUtils(const VelkSurfaceUtils&) = default;
    VelkSurfaceUtils& operator=(const VelkSurfaceUtils&) { return *this; }
    VelkSurfaceUtils& operator=(VelkSurfaceUtils&&) { return *this; }

    // The mean z: (a.z + b.z + c.z) times the double nearest 1/3.
    static double getAverageElevation(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c);
    // Copies of the first three points ordered by z, equal z in array order; with fewer than three
    // points the outputs stay as they are.
    static void getLowMidHighPoints(const KoArray<KoGePoint3d>& points, KoGePoint3d& low, KoGePoint3d& mid,
                                    KoGePoint3d& high);
    static KoGePoint3d getTriangleCentroid(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c);
    // Rise over run: 999999.0 for a vertical face, 0.0 for a horizontal one, negative when the
    // corners run clockwise (the normal points down).
    static double getTriangleSlope(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c);
    // The progress text for step i of j of the task named by the resource text id.
    static VelkResString makeProgressStepIofJString(int id, int i, int j);

    // Install the host's zip and extract callbacks for compressed files; null removes one. Set them
    // before the library is used from several threads.
    static void setZipOneFileCallback(bool (*callback)(const wchar_t* file, const wchar_t* target, int mode));
    static void setExtractOneFileCallback(bool (*callback)(const wchar_t* source, const wchar_t* file));

    // Sight lines. The first point where the surface blocks the sight segment from -> to, or to
    // itself when nothing does; a sight line within a tenth of the point-on-point tolerance of the
    // ground touches it and is not blocked, one that starts below the ground is blocked where it
    // comes out. gaps receive the stretches of the line over no visible surface, up to the first
    // obstruction, each from the last walk point on the surface to the last one off it. False,
    // firstObstruct unchanged and gaps empty, for a null surface, a coordinate that is not finite
    // or a line the surface walk could not follow.
    static bool getFirstObstructPointsAlongLines(VelkSurface* surface, const KoGePoint3d& from, const KoGePoint3d& to,
                                                 KoGePoint3d& firstObstruct,
                                                 std::list<std::pair<KoGePoint3d, KoGePoint3d>>& gaps);
    // The same over a stack of surfaces: later surfaces are asked only inside the gaps of the first
    // one, and the obstruction nearest to from wins. False for no surfaces or a failure on the first.
    static bool getFirstObstructPoint(const std::vector<VelkSurface*>& surfaces, const KoGePoint3d& from,
                                      const KoGePoint3d& to, KoGePoint3d& firstObstruct);
};
