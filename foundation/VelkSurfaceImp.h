#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "VelkSurface.h"
#include "VelkSurfaceStatus.h"
#include "foundation/KoArray.h"
#include "foundation/VelkOwnedMutex.h"
#include "platform/geometry/KoGePoint3d.h"
#include "platform/geometry/KoGeVector3d.h"

class KoGeLineSeg3d;
class KoGeMatrix3d;
class VelkClip;
class VelkSurfaceContoursManager;
class VelkSurfaceFilename;
class VelkSurfacePoint;
class VelkSurfaceTriangleLoc;
struct VelkSurfaceImpEnumContoursData;
struct VelkSurfaceRegionData;
class VelkTriangleElevationSpans;

// Point-enumeration request of enumPoints.
struct VelkSurfaceImpEnumPointsData {
    VelkSurfaceImp* imp = nullptr;
    VelkSurface::PointCallback callback = nullptr;
    void* data = nullptr;
    bool visibleOnly = false;
};

// Triangle-enumeration request of enumTriangles; the body fills in imp before use.
struct VelkSurfaceImpEnumTrianglesData {
    VelkSurface::TriangleCallback callback = nullptr;
    void* data = nullptr;
    VelkSurfaceImp* imp = nullptr;
};

// Contour-band request of enumContourBands. The band builder calls only the first pair; the polygon
// forms keep the inside pair second and the outside pair third and copy the one in use first.
struct VelkSurfaceImpEnumContourBandsData {
    VelkSurface::ContourBandCallback callback = nullptr;
    void* data = nullptr;
    VelkSurface::ContourBandCallback insideCallback = nullptr;
    void* insideData = nullptr;
    VelkSurface::ContourBandCallback outsideCallback = nullptr;
    void* outsideData = nullptr;
    // Each band is (low elevation, high elevation).
    std::vector<std::pair<double, double>>* bands = nullptr;
    bool split = false;
    VelkSurfaceImp* imp = nullptr;
};

// The eight values of a contour request as the host passes them.
struct VelkSurfaceContourValues {
    double base;
    double interval;
    std::uint32_t minorsPerMajor;
    std::uint32_t options;
    double minimumArea;
    double maximumSlope;
    std::uint32_t count;
    double* elevations;
};

using VelkSurfaceTriangleLocList = std::vector<std::unique_ptr<VelkSurfaceTriangleLoc>>;

// Abstract base of every surface implementation (TIN, grid and their variants). It holds what
// every kind of surface shares and implements the operations that need nothing but other slots:
// the data clip, bounding-box tracking, the clipped-triangle enumerations and waterdrop tracing.
// Slots without a base body here are supplied by the implementations; slots that a kind of
// surface may not support answer with their "nothing done" result.
class VelkSurfaceImp {
public:
    VelkSurfaceImp();
    // An implementation made as a copy starts with the base defaults; the derived copy takes
    // over the data clip and tracking state itself.
    VelkSurfaceImp(const VelkSurfaceImp&);
    VelkSurfaceImp& operator=(const VelkSurfaceImp&) = delete;
    virtual ~VelkSurfaceImp();

    virtual int lowHeapMemoryWarning();
    // Volumes against a horizontal datum: net (above - below), below, above; bounded: within the
    // boundary, with the plan area. False leaves the outputs untouched.
    virtual bool volume(double& net, double& below, double& above, double datum) = 0;
    virtual bool boundedVolume(const KoArray<KoGePoint3d>& boundary, double& net, double& below, double& above,
                               double& planArea, double datum) = 0;
    virtual void getRange(KoGePoint3d* min, KoGePoint3d* max) = 0;
    virtual void getUserDataRange(KoGePoint3d* min, KoGePoint3d* max) = 0;
    virtual std::uint32_t getNumberOfSurfaceTriangles() = 0;
    virtual VelkSurfaceStatus::Status findElevationAtXY(double x, double y, double& z) = 0;
    virtual VelkSurfaceStatus::Status findElevationAtXYByNaturalNeighbor(double x, double y, double& z) = 0;
    virtual VelkSurfaceStatus::Status findIntersectionWithSurface(const KoGePoint3d& origin,
                                                                  const KoGeVector3d& direction, KoGePoint3d& hit) = 0;
    virtual VelkSurfaceStatus::Status findIntersectionsWithSurface(const KoGePoint3d& origin,
                                                                   const KoGeVector3d& direction,
                                                                   std::vector<KoGePoint3d>& hits, int mode) = 0;
    // Empty when (x, y) lies on no triangle.
    virtual std::unique_ptr<VelkSurfaceTriangleLoc> getTriangleLocAtXY(double x, double y) = 0;
    virtual bool enumBorders(VelkSurface::BorderCallback callback, void* data, VelkSurface::VelkSurfaceBorderType type,
                             bool progress, bool useCache) = 0;
    virtual bool enumSurfacePoints(VelkSurface::SurfacePointCallback callback, void* data) = 0;
    virtual bool enumSurfacePointsPolygon(KoArray<KoGePoint3d>& polygon, VelkSurface::SurfacePointCallback inside,
                                          void* insideData, VelkSurface::SurfacePointCallback outside,
                                          void* outsideData) = 0;
    virtual bool enumPointsAlongLine(const KoGePoint3d& from, const KoGePoint3d& to,
                                     VelkSurface::PointAlongLineCallback callback, void* data) = 0;
    virtual bool enumPointsAlongLine(const KoGeLineSeg3d& line, VelkSurface::PointsAlongSegmentCallback callback,
                                     void* data) = 0;
    // Size of the triangle id space.
    virtual std::uint64_t getTriangleIdCount() = 0;
    virtual bool getElevationRange(bool showProgress, double& zMin, double& zMax) = 0;
    // getElevationRange in the same pass filling spans, one per triangle id, for the counting
    // collections of a parallel generation (VelkSurfaceImpEnumContoursData::triangleSpans), on up to
    // `tasks` threads; progress ticks only on the caller's. This body leaves spans empty: the
    // collections then read every triangle.
    virtual bool getElevationRangeAndSpans(bool showProgress, double& zMin, double& zMax,
                                           VelkTriangleElevationSpans& spans, std::uint32_t tasks);
    virtual bool collectContourSegments(VelkSurfaceImpEnumContoursData* contours);
    virtual bool collectContourSegmentsInLevelSpan(VelkSurfaceImpEnumContoursData* contours);
    virtual std::uint64_t getContourProgressTotal();
    virtual void clearProcessedFlagTriangles() = 0;
    virtual bool enumContourBands(VelkSurfaceImpEnumContourBandsData* request) = 0;
    virtual bool enumPoints(VelkSurfaceImpEnumPointsData* request) = 0;
    // Calls the request's callback once per triangle not marked deleted, until it returns false.
    virtual bool enumTriangles(VelkSurfaceImpEnumTrianglesData* request) = 0;
    // Only what lies outside every polygon (each a KoArray<KoGePoint3d>*) reaches the callback;
    // false when a polygon is null or cannot be made a clipper.
    virtual bool enumClippedTrianglesOutsidePolygons(const KoArray<void*>& polygons,
                                                     VelkSurface::TriangleCallback callback, void* data);
    // The triangles cut to the polygon (inside or outside part); false when it cannot be a clipper.
    virtual bool enumTrianglesPolygonClip(const KoArray<KoGePoint3d>& polygon, VelkSurface::TriangleCallback callback,
                                          void* data, bool inside);
    virtual bool addPointToSample(KoGePoint3d& position, KoGePoint3d& sample);
    virtual std::uint32_t addPointsWithinPolygonToSample(KoArray<KoGePoint3d>& polygon, KoArray<KoGePoint3d>& sample,
                                                         std::uint32_t maximum);
    virtual bool addAllPointsToSample(KoArray<KoGePoint3d>& sample);
    virtual bool addOutputSmoothPoints(KoArray<KoGePoint3d>& region, VelkSurface::_SmoothParams* params,
                                       KoArray<KoGePoint3d>& outputs);
    virtual void emptyAll(bool resetRangePoints, bool removeDataClip) = 0;
    virtual void resetForRebuild() = 0;
    virtual VelkSurfaceStatus::Status addBoundary(KoArray<KoGePoint3d>& polygon,
                                                  VelkSurface::VelkSurfaceBoundaryType type, bool asBreaklines) = 0;
    virtual VelkSurfaceStatus::Status raiseLower(double dz) = 0;
    virtual VelkSurfaceStatus::Status deleteLineAtXY(double x, double y) = 0;
    virtual VelkSurfaceStatus::Status transformBy(const KoGeMatrix3d& matrix) = 0;
    // kOk, or kInvalidBoundary with the previous clip kept.
    virtual VelkSurfaceStatus::Status setDataClip(KoArray<KoGePoint3d>& polygon);
    virtual void removeDataClip();
    // The clipper while clipping is enabled, else null.
    virtual VelkClip* getDataClip() const;
    // Copies the stored polygon out; true when clipping is enabled and a clipper exists.
    virtual bool getDataClipPoly(KoArray<KoGePoint3d>& polygon) const;
    // Returns the previous value; the clipper is kept either way.
    virtual bool setEnableDataClip(bool on);
    virtual bool pointIsVisible(VelkSurfacePoint* point) = 0;
    virtual bool isVisiblePoint(double x, double y) = 0;
    virtual bool pointsConnected(double x1, double y1, double x2, double y2) = 0;
    // kOutsideSurface, kNoDownhillExit or kFailed besides kOk; the paths made so far stay in paths
    // (each a new KoArray<KoGePoint3d>* the caller deletes).
    virtual VelkSurfaceStatus::Status waterdropPaths(double x, double y, KoArray<void*>& paths);
    // Returns the previous tracking flag.
    virtual bool startNewBoundingBoxTracking();
    // Returns the restored tracking flag.
    virtual bool restoreBoundingBoxTrackingStatus();
    virtual bool enableServices(bool on, int services);
    virtual bool enableWrite(bool on) = 0;
    virtual VelkSurfaceStatus::Status traceWaterdropFromPoint(KoArray<void*>& paths, int pathIndex,
                                                              VelkSurfaceTriangleLoc* location,
                                                              VelkSurfaceTriangleLocList* visited);
    virtual VelkSurfaceStatus::Status traceWaterdropFromEdge(KoArray<void*>& paths, int pathIndex,
                                                             VelkSurfaceTriangleLoc* location,
                                                             VelkSurfaceTriangleLocList* visited);
    virtual VelkSurfaceStatus::Status traceWaterdropInTriangle(KoArray<void*>& paths, int pathIndex,
                                                               VelkSurfaceTriangleLoc* location,
                                                               VelkSurfaceTriangleLocList* visited);
    // On an edge whose two triangles both slope toward it.
    virtual bool isValleyEdge(VelkSurfaceTriangleLoc* location);
    // On an edge, and the triangle's downhill direction crosses it outward.
    virtual bool slopesTowardEdge(VelkSurfaceTriangleLoc* location);

    // Name and description: null until set. getName falls back to "<No Name Provided>"; a non-null
    // copy receives a heap copy released with free.
    const wchar_t* getName(wchar_t** copy) const;
    const wchar_t* getDescription(wchar_t** copy) const;
    const wchar_t* name() const { return m_name; }
    const wchar_t* description() const { return m_description; }
    // Null changes nothing.
    void setName(const wchar_t* name);
    void setDescription(const wchar_t* description);

    const VelkSurface::VelkSurfaceBuildCallbacks& buildCallbacks() const { return m_buildCallbacks; }
    void setBuildCallbacks(const VelkSurface::VelkSurfaceBuildCallbacks& callbacks) { m_buildCallbacks = callbacks; }
    bool testPointElevationInRange() const { return m_testElevationInRange; }
    void setTestPointElevationInRange(bool on) { m_testElevationInRange = on; }

    bool isTrackingBoundingBox() const { return m_trackingOn; }
    const KoGePoint3d& effectedMin() const { return m_effectedMin; }
    const KoGePoint3d& effectedMax() const { return m_effectedMax; }
    // Widens the effected box by a point an edit touched.
    void addToEffectedBox(const KoGePoint3d& point);
    void setEffectedBox(const KoGePoint3d& min, const KoGePoint3d& max);
    void setTrackingOn(bool on) { m_trackingOn = on; }

    // Runs the request form of enumTriangles over {callback, data}.
    bool enumTriangles(VelkSurface::TriangleCallback callback, void* data);

    // Contour services behind the surface's members of the same names (see VelkSurface).
    bool enumContoursPolygons(KoArray<KoArray<KoGePoint3d>*>& insidePolygons, VelkSurface::ContourCallback inside,
                              void* insideData, KoArray<KoArray<KoGePoint3d>*>& outsidePolygons,
                              VelkSurface::ContourCallback outside, void* outsideData,
                              const VelkSurfaceContourValues& values);
    bool saveContours(VelkSurfaceContoursManager* manager, const VelkSurfaceContourValues& values);
    bool saveContoursPolygon(VelkSurfaceContoursManager* manager, const KoArray<KoGePoint3d>& polygon,
                             const VelkSurfaceContourValues& values);
    bool saveContoursPolygons(VelkSurfaceContoursManager* manager, KoArray<KoArray<KoGePoint3d>*>& insidePolygons,
                              KoArray<KoArray<KoGePoint3d>*>& outsidePolygons, const VelkSurfaceContourValues& values);
    bool enumGridLinesAlongOrientation(double angle, double spacing, VelkSurface::PointsAlongSegmentCallback callback,
                                       void* data, std::vector<VelkSurfaceRegionData>& regions,
                                       KoArray<KoGePoint3d>* box);
    void generateGridsAlongGivenOrientation(double angle, double spacing, std::vector<KoGeLineSeg3d>& lines,
                                            KoArray<KoGePoint3d>* box);

    // The bands of one triangle (corners by z, lowest first) handed to the request's first callback;
    // false as soon as the callback returns false.
    static bool enumContourBandsInTriangle(const KoGePoint3d& low, const KoGePoint3d& mid, const KoGePoint3d& high,
                                           VelkSurfaceImpEnumContourBandsData* request);
    // Appends the part of edge a-b between low and high to polygon (a and b may move); false when the
    // edge only touches the band from outside. Elevation differences within tolerance count as 0.
    static bool clipEdgeToBand(KoGePoint3d& a, KoGePoint3d& b, double low, double high,
                               KoArray<KoGePoint3d>& polygon, double tolerance);
    // The crossing of level z with a triangle (low.z <= mid.z <= high.z): a on the low-high edge at
    // fraction t1, b on the mid-high edge (z >= mid.z) or the low-mid edge at fraction t2; a fraction
    // over a rise within tolerance is 0. Inline: the tracers call it for every level of every triangle.
    static void contourSegmentInTriangle(const KoGePoint3d& low, const KoGePoint3d& mid, const KoGePoint3d& high,
                                         double z, double tolerance, double* t1, double* t2, KoGePoint3d* a,
                                         KoGePoint3d* b);

    // The border caches are read and written under borderCacheMutex(), which each of these takes
    // itself; a caller that fills or serves the caches in several steps holds it across them.
    VelkOwnedMutex& borderCacheMutex() const { return m_borderCacheMutex; }
    bool isOuterBorderCacheValid() const;
    bool isInnerBorderCacheValid() const;
    void setOuterBorderCacheValid(bool valid);
    void setInnerBorderCacheValid(bool valid);
    void clearOuterBorderCache();
    void clearInnerBorderCache();
    // Moves the polygon into the cache; the source is left empty with grow length 8.
    void cacheOuterBorder(KoArray<KoGePoint3d>& polygon);
    void cacheInnerBorder(KoArray<KoGePoint3d>& polygon);
    // Hands every cached polygon to the callback in cache order, ignoring its result; true.
    bool enumCachedOuterBorders(VelkSurface::BorderCallback callback, void* data) const;
    bool enumCachedInnerBorders(VelkSurface::BorderCallback callback, void* data) const;

    bool isFileBacked() const { return m_fileBacked; }
    const VelkSurfaceFilename* file() const { return m_file.get(); }
    // Binds the implementation to a file (null unbinds it).
    void setFile(std::unique_ptr<VelkSurfaceFilename> file);

private:
    bool m_testElevationInRange = false;
    VelkSurface::VelkSurfaceBuildCallbacks m_buildCallbacks;
    KoArray<KoGePoint3d> m_dataClipPolygon;
    std::unique_ptr<VelkClip> m_dataClip;
    bool m_dataClipEnabled = false;
    wchar_t* m_name = nullptr;
    wchar_t* m_description = nullptr;
    bool m_trackingOn = false;
    bool m_savedTrackingOn = false;
    KoGePoint3d m_effectedMin;
    KoGePoint3d m_effectedMax;
    KoGePoint3d m_savedEffectedMin;
    KoGePoint3d m_savedEffectedMax;
    bool m_outerBorderCacheValid = false;
    bool m_innerBorderCacheValid = false;
    std::vector<KoArray<KoGePoint3d>> m_outerBorderCache;
    std::vector<KoArray<KoGePoint3d>> m_innerBorderCache;
    mutable VelkOwnedMutex m_borderCacheMutex;
    bool m_fileBacked = false;
    std::unique_ptr<VelkSurfaceFilename> m_file;
};

inline void VelkSurfaceImp::contourSegmentInTriangle(const KoGePoint3d& low, const KoGePoint3d& mid,
                                                     const KoGePoint3d& high, double z, double tolerance, double* t1,
                                                     double* t2, KoGePoint3d* a, KoGePoint3d* b)
{
    const auto fraction = [tolerance](double from, double to, double at) {
        return std::fabs(to - from) > tolerance ? (at - from) / (to - from) : 0.0;
    };
    const auto along = [](const KoGePoint3d& p, const KoGePoint3d& q, double t) {
        return KoGePoint3d(p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), p.z + t * (q.z - p.z));
    };
    *t1 = fraction(low.z, high.z, z);
    *a = along(low, high, *t1);
    if (z >= mid.z) {
        *t2 = fraction(mid.z, high.z, z);
        *b = along(mid, high, *t2);
    } else {
        *t2 = fraction(low.z, mid.z, z);
        *b = along(low, mid, *t2);
    }
}
