#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "VelkSurfaceExport.h"
#include "VelkSurfaceStatus.h"
#include "foundation/KoArray.h"
#include "platform/geometry/KoGePoint3d.h"
#include "platform/geometry/KoGeVector3d.h"

class KoGeLineSeg3d;
class KoGeMatrix3d;
class VelkClip;
class VelkLODManager;
class VelkSurfaceContoursManager;
class VelkSurfaceImp;
class VelkSurfacePoint;
struct VelkSurfaceRegionData;

// Abstract base of the public surface handles. A derived handle owns its implementations and
// returns them from imp() and snapshotImp(); this base owns the two level-of-detail managers.
class VELK_EXPORT VelkSurface {
public:
    // The five host callbacks called while points are loaded; a null function reports nothing.
    struct VelkSurfaceBuildCallbacks {
        // Polled during long builds; false stops the build with kInterrupted.
        bool (*interrupt)(void* data) = nullptr;
        void* interruptData = nullptr;
        // An incoming point merged into an existing vertex: its x, y, the kept z, its own z.
        void (*duplicatePoint)(double x, double y, double zKept, double zDuplicate, void* data) = nullptr;
        void* duplicatePointData = nullptr;
        void (*pointExcludedTooHigh)(double x, double y, double z, void* data) = nullptr;
        void* pointExcludedTooHighData = nullptr;
        void (*pointExcludedTooLow)(double x, double y, double z, void* data) = nullptr;
        void* pointExcludedTooLowData = nullptr;
        // z was -1e20, the mark of a point without elevation.
        void (*pointExcludedNoZ)(double x, double y, void* data) = nullptr;
        void* pointExcludedNoZData = nullptr;
    };

    // Read as a bit set.
    enum VelkSurfaceBorderType : int { kOuterBorder = 1, kInnerBorder = 2 };
    enum VelkSurfaceBoundaryType : int {
        kShowInside = 1,
        kHideInside = 2,
        kShowInsideIgnoringBorders = 3,
        kHideAllShowInside = 4,
    };
    enum EnumPointsAlongPolylinePointCode : int {
        kStartPointOffSurface = 1,
        kStartPointOnSurface = 2,
        kInteriorPointOffSurface = 4,
        kInteriorPointOnSurface = 8,
        kEndPointOffSurface = 16,
        kEndPointOnSurface = 32,
    };
    // 4 names the contour component, every other bit a component of the triangle manager.
    enum LODComponentType : int {
        kLODTriangles = 1,
        kLODComponent2 = 2,
        kLODContours = 4,
        kLODComponent8 = 8,
        kLODComponent16 = 16,
        kLODComponent32 = 32,
        kLODComponent64 = 64,
        kLODComponent128 = 128,
    };
    // Bits of a contour request.
    enum VelkSurfaceContourOptions : std::uint32_t {
        kContourNoOptions = 0,
        kContourAreaFilter = 1,     // drop closed contours whose plan area is not above the minimum area
        kContourSlopeFilter = 2,    // trace no triangle whose slope in percent is at least the maximum slope
        kContourDepressionTest = 4, // flag closed contours around lower ground
    };
    struct _SmoothParams;

    using BorderCallback = bool (*)(const KoArray<KoGePoint3d>& polyline, void* data);
    using SurfacePointCallback = bool (*)(VelkSurfacePoint& point, void* data);
    using PointCallback = bool (*)(KoGePoint3d* point, void* data);
    using TriangleCallback = bool (*)(KoArray<KoGePoint3d>& corners, void* data);
    using TriangleInOrOnCallback = bool (*)(KoArray<KoGePoint3d>& corners, bool, bool, bool, void* data);
    using ContourBandCallback = bool (*)(const KoArray<KoGePoint3d>& polygon, void* data, int bandIndex);
    using PointAlongLineCallback = bool (*)(const KoGePoint3d& point, EnumPointsAlongPolylinePointCode code,
                                            void* data);
    using PointsAlongSegmentCallback = bool (*)(const KoArray<KoGePoint3d>& points, const KoGeLineSeg3d& segment,
                                                void* data);
    // One contour polyline and its flags; false asks the generation to stop. The polyline is the
    // generator's own array: the callback may change it or take its points.
    using ContourCallback = bool (*)(const KoArray<KoGePoint3d>& polyline, bool major, bool closed, bool depression,
                                     bool specific, void* data);

    VelkSurface();
    // A copy never shares the level-of-detail managers; it makes its own on request.
    VelkSurface(const VelkSurface&);
    VelkSurface& operator=(const VelkSurface&);
    virtual ~VelkSurface();

    virtual int lowHeapMemoryWarning();
    // A new surface owned by the caller.
    virtual VelkSurface* clone() = 0;
    virtual VelkSurfaceStatus::Status createSnapshot() = 0;
    virtual VelkSurfaceStatus::Status restoreSnapshot() = 0;
    virtual VelkSurfaceStatus::Status removeSnapshot() = 0;
    virtual void startEditSnapshot() = 0;
    virtual void endEditSnapshot() = 0;
    // The name, or "<No Name Provided>"; a non-null copy receives a heap copy released with free.
    virtual const wchar_t* getName(wchar_t** copy) const;
    // Null changes nothing.
    virtual void setName(const wchar_t* name);
    // The stored description, possibly null; a non-null copy receives a heap copy (of "" when none).
    virtual const wchar_t* getDescription(wchar_t** copy) const;
    virtual void setDescription(const wchar_t* description);
    // Volumes of the visible surface against a horizontal datum: net (above - below), below, above;
    // bounded: only within the boundary (even-odd), with its plan area; an empty boundary takes the
    // whole surface. False, outputs untouched, for a boundary that is not simple or has no area.
    virtual bool volume(double& net, double& below, double& above, double datum);
    virtual bool boundedVolume(const KoArray<KoGePoint3d>& boundary, double& net, double& below, double& above,
                               double& planArea, double datum);
    virtual void getRange(KoGePoint3d* min, KoGePoint3d* max);
    virtual void getUserDataRange(KoGePoint3d* min, KoGePoint3d* max);
    virtual std::uint32_t getNumberOfSurfacePoints() = 0;
    virtual std::uint32_t getNumberOfSurfaceTriangles() = 0;
    virtual VelkSurfaceStatus::Status findElevationAtXY(double x, double y, double& z);
    virtual VelkSurfaceStatus::Status findElevationAtXYByNaturalNeighbor(double x, double y, double& z);
    // Slope and direction of the triangle at (x, y); kInvalidPoint and outputs untouched off the surface.
    virtual VelkSurfaceStatus::Status findSlopeAndDirectionAtXY(double x, double y, double& slope, double& direction);
    virtual VelkSurfaceStatus::Status findIntersectionWithSurface(const KoGePoint3d& origin,
                                                                  const KoGeVector3d& direction, KoGePoint3d& hit);
    virtual VelkSurfaceStatus::Status findIntersectionsWithSurface(const KoGePoint3d& origin,
                                                                   const KoGeVector3d& direction,
                                                                   std::vector<KoGePoint3d>& hits, int mode);
    virtual bool enumBorders(BorderCallback callback, void* data, VelkSurfaceBorderType type, bool progress,
                             bool useCache);
    virtual bool enumSurfacePoints(SurfacePointCallback callback, void* data);
    virtual bool enumSurfacePointsPolygon(KoArray<KoGePoint3d>& polygon, SurfacePointCallback inside, void* insideData,
                                          SurfacePointCallback outside, void* outsideData);
    virtual bool enumContourBandsPolygon(const KoArray<KoGePoint3d>& polygon, ContourBandCallback inside,
                                         void* insideData, ContourBandCallback outside, void* outsideData,
                                         std::vector<std::pair<double, double>>& bands, bool split) = 0;
    virtual bool enumTrianglesPolygon(const KoArray<KoGePoint3d>& polygon, TriangleCallback callback, void* data,
                                      bool inside) = 0;
    virtual bool enumClippedTrianglesOutsidePolygons(const KoArray<void*>& polygons, TriangleCallback callback,
                                                     void* data);
    virtual bool enumTrianglesPolygonClip(const KoArray<KoGePoint3d>& polygon, TriangleCallback callback, void* data,
                                          bool inside);
    virtual bool enumTrianglesInOrOnPolygon(const KoArray<KoGePoint3d>& polygon, TriangleInOrOnCallback callback,
                                            void* data, bool inside) = 0;
    virtual std::uint32_t getAllActivePoints() const = 0;
    virtual bool reConfigureSurface() = 0;
    virtual void emptyAll(bool resetRangePoints);
    virtual void resetForRebuild();
    virtual VelkSurfaceStatus::Status addBoundary(KoArray<KoGePoint3d>& polygon, VelkSurfaceBoundaryType type,
                                                  bool asBreaklines);
    virtual VelkSurfaceStatus::Status raiseLower(double dz);
    virtual VelkSurfaceStatus::Status deleteLineAtXY(double x, double y);
    virtual VelkSurfaceStatus::Status transformBy(const KoGeMatrix3d& matrix);
    // kOk or kInvalidBoundary (previous clip kept); with alsoOnSnapshot a success is repeated there.
    virtual VelkSurfaceStatus::Status setDataClip(KoArray<KoGePoint3d>& polygon, bool alsoOnSnapshot);
    virtual void removeDataClip();
    virtual VelkClip* getDataClip() const;
    virtual bool getDataClipPoly(KoArray<KoGePoint3d>& polygon) const;
    virtual bool setEnableDataClip(bool on);
    virtual bool pointIsVisible(VelkSurfacePoint* point);
    virtual bool isVisiblePoint(double x, double y);
    virtual bool pointsConnected(double x1, double y1, double x2, double y2);
    virtual VelkSurfaceStatus::Status findPointsAlongLine(const KoGeLineSeg3d& line, KoArray<KoGePoint3d>& points) = 0;
    // Paths are new KoArray<KoGePoint3d>* that the caller deletes.
    virtual VelkSurfaceStatus::Status waterdropPaths(double x, double y, KoArray<void*>& paths);
    virtual bool enableServices(bool on, int services) const;

protected:
    virtual VelkSurfaceImp* imp() const = 0;
    virtual VelkSurfaceImp* snapshotImp() const = 0;

public:
    // Null for an unknown component type, or when none exists and create is false.
    virtual VelkLODManager* LODManager(LODComponentType type, bool create);
    // Deletes (destroy) or marks out of date the managers the mask names; always true.
    virtual bool resetLODManager(LODComponentType mask, bool destroy);

protected:
    virtual VelkLODManager* createTriangleLODManager();
    virtual VelkLODManager* createContourLODManager();

public:
    bool isNamed() const;
    // Null clears all five pairs.
    void setSurfaceBuildCallbacks(const VelkSurfaceBuildCallbacks* callbacks);
    void getSurfaceBuildCallbacks(VelkSurfaceBuildCallbacks& callbacks) const;
    void setTestPointElevationInRange(bool on);
    bool getTestPointElevationInRange() const;
    bool startNewBoundingBoxTracking();
    bool restoreBoundingBoxTrackingStatus();
    bool enableBoundingBoxState() const;
    void getEffectedBoundingBox(KoGePoint3d& min, KoGePoint3d& max) const;
    void invalidBorderCache();
    bool enableWrite(bool on);
    bool enumPoints(PointCallback callback, void* data, bool visibleOnly);
    bool enumTriangles(TriangleCallback callback, void* data);
    bool enumPointsAlongLine(const KoGePoint3d& from, const KoGePoint3d& to, PointAlongLineCallback callback,
                             void* data);
    bool enumPointsAlongLine(const KoGeLineSeg3d& line, PointsAlongSegmentCallback callback, void* data);
    // Contours of the levels base + k x interval over the surface's range and of the count specific
    // elevations, each handed to the callback joined into polylines; false when a callback stopped
    // the generation or it was refused. A null callback does nothing and returns true.
    bool enumContours(ContourCallback callback, void* data, double base, double interval, std::uint32_t minorsPerMajor,
                      VelkSurfaceContourOptions options, double minimumArea, double maximumSlope,
                      std::uint32_t count, double* elevations);
    // The pieces inside the polygon to inside, those outside it to outside (either may be null).
    bool enumContoursPolygon(const KoArray<KoGePoint3d>& polygon, ContourCallback inside, void* insideData,
                             ContourCallback outside, void* outsideData, double base, double interval,
                             std::uint32_t minorsPerMajor, VelkSurfaceContourOptions options, double minimumArea,
                             double maximumSlope, std::uint32_t count, double* elevations);
    // The pieces inside each inside polygon to inside, those outside each outside polygon to outside;
    // false for a null polygon entry.
    bool enumContoursPolygons(KoArray<KoArray<KoGePoint3d>*>& insidePolygons, ContourCallback inside,
                              void* insideData, KoArray<KoArray<KoGePoint3d>*>& outsidePolygons,
                              ContourCallback outside, void* outsideData, double base, double interval,
                              std::uint32_t minorsPerMajor, VelkSurfaceContourOptions options, double minimumArea,
                              double maximumSlope, std::uint32_t count, double* elevations);
    // The same contours stored in a manager made by VelkSurfaceContoursManager::create (the manager's
    // status tells a refusal); false for any other manager and for a null polygon entry.
    bool saveContours(VelkSurfaceContoursManager* manager, double base, double interval, std::uint32_t minorsPerMajor,
                      VelkSurfaceContourOptions options, double minimumArea, double maximumSlope,
                      std::uint32_t count, double* elevations);
    bool saveContoursPolygon(VelkSurfaceContoursManager* manager, const KoArray<KoGePoint3d>& polygon, double base,
                             double interval, std::uint32_t minorsPerMajor, VelkSurfaceContourOptions options,
                             double minimumArea, double maximumSlope, std::uint32_t count, double* elevations);
    bool saveContoursPolygons(VelkSurfaceContoursManager* manager, KoArray<KoArray<KoGePoint3d>*>& insidePolygons,
                              KoArray<KoArray<KoGePoint3d>*>& outsidePolygons, double base, double interval,
                              std::uint32_t minorsPerMajor, VelkSurfaceContourOptions options, double minimumArea,
                              double maximumSlope, std::uint32_t count, double* elevations);
    // The part of every visible triangle inside each band (low, high) as a closed counter-clockwise
    // polygon, or with split as a fan of closed triangles; false when the callback stopped it.
    bool enumContourBands(ContourBandCallback callback, void* data, std::vector<std::pair<double, double>>& bands,
                          bool split);
    // Parallel lines at a bearing (radians clockwise from +y) and a perpendicular spacing over the box
    // (its two points, minimum corner first) or the surface's range, cut by the regions and sampled
    // along the surface: each visible run goes to the callback. False when a callback stopped it or a
    // sampling failed; a spacing that is not positive or an angle that is not finite gives no lines
    // and false.
    bool enumGridLinesAlongOrientation(double angle, double spacing, PointsAlongSegmentCallback callback, void* data,
                                       std::vector<VelkSurfaceRegionData>& regions, KoArray<KoGePoint3d>* box);
    // Appends the lines themselves; nothing for a spacing that is not positive or an angle that is not finite.
    void generateGridsAlongGivenOrientation(double angle, double spacing, std::vector<KoGeLineSeg3d>& lines,
                                            KoArray<KoGePoint3d>* box);
    bool addPointToSample(KoGePoint3d& position, KoGePoint3d& sample);
    std::uint32_t addPointsWithinPolygonToSample(KoArray<KoGePoint3d>& polygon, KoArray<KoGePoint3d>& samples,
                                                 std::uint32_t maximum);
    bool addAllPointsToSample(KoArray<KoGePoint3d>& samples);
    bool addOutputSmoothPoints(KoArray<KoGePoint3d>& region, _SmoothParams* params, KoArray<KoGePoint3d>& outputs);
    bool useLODVisibilityCheck();
    void setLODVisibilityCheck(bool on);
    void updateLODClustersBound(LODComponentType mask);

private:
    std::unique_ptr<VelkLODManager> m_triangleLODManager;
    std::unique_ptr<VelkLODManager> m_contourLODManager;
};
