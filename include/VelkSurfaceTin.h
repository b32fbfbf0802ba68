#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "VelkSurface.h"
#include "VelkSurfaceExport.h"
#include "VelkSurfaceFilename.h"
#include "VelkSurfacePoint.h"
#include "VelkSurfaceStreamCallbacks.h"

class KoGeVector2d;
class VelkLODManager;
class VelkBreaklinesReader;
class VelkFaceReader;
class VelkGridReader;
class VelkIndexedPointAndTriangleReader;
class VelkPointAndFaceReader;
struct VelkEdgeCollectionItem;
class VelkPointReader;
class VelkSurfaceTinImp;

// The TIN surface handle that the host holds. It owns its live implementation, an optional
// snapshot copy and, while the snapshot is being edited, the saved live implementation.
class VELK_EXPORT VelkSurfaceTin : public VelkSurface {
public:
    // Position of a vertex in a triangle record; 3 means none.
    enum VelkSurfaceTinTrianglePoint : std::uint32_t {
        kTrianglePoint0 = 0,
        kTrianglePoint1 = 1,
        kTrianglePoint2 = 2,
        kNoTrianglePoint = 3,
    };
    // Edge k of a triangle runs from vertex k to vertex k + 1 mod 3; 3 means none.
    enum VelkSurfaceTinTriangleEdge : std::uint32_t {
        kTriangleEdge0 = 0,
        kTriangleEdge1 = 1,
        kTriangleEdge2 = 2,
        kNoTriangleEdge = 3,
    };
    // Direction of a turn around a vertex: 0 crosses the edge that ends at the vertex
    // (counter-clockwise), 1 the edge that starts at it (clockwise).
    enum ClockwiseType : std::uint32_t {
        kCounterClockwise = 0,
        kClockwise = 1,
    };
    // A half-edge: a triangle and one of its edges.
    struct VelkSurfaceTinEdge {
        std::uint32_t triangle;
        std::uint32_t edge;
    };
    // A point reported along a line with its code and the walk's record there: the record's
    // triangle, its border bit (the leg to it runs along a border edge with no triangle on its
    // left), its vertex and its edge code; kNoIndex, false, 3, 3 for a point without a record.
    // False stops the report.
    using PointAlongLineLocationCallback = bool (*)(const KoGePoint3d& point, EnumPointsAlongPolylinePointCode code,
                                                    void* data, std::uint32_t triangle, bool borderLeg,
                                                    VelkSurfaceTinTrianglePoint vertex,
                                                    VelkSurfaceTinTriangleEdge edge);

    // The per-TIN option word; the default is 0xF0000008.
    enum VelkSurfaceTinGeneralOptions : std::uint32_t {
        kApplyMaximumTriangleSideLength = 0x1,
        kReportTriangulateProgress = 0x8,
        kExcludeElevationsLessThan = 0x10,
        kExcludeElevationsGreaterThan = 0x20,
        kCrossingBreaklinesUseExistingElevation = 0x100,
        kCrossingBreaklinesUseNewElevation = 0x200,
        kCrossingBreaklinesUseAverageElevation = 0x400,
        kApplyMaximumAngleFaceToBorder = 0x1000,
        kLowerLeftPointUsesType4Points = 0x1000000,
        kLowerLeftPointUsesType2And8Points = 0x10000000,
    };
    static constexpr std::uint32_t kDefaultGeneralOptions = 0xF0000008u;

    // Phase codes handed to the percent-complete callback.
    using VelkSurfaceTinTriangulatePhase = std::uint32_t;

    // Four (function, user data) pairs in this order: draw, percent complete, breakline crosses
    // breakline, breakline crosses point.
    struct VelkSurfaceTinTriangulateCallbacks {
        void (*draw)(unsigned triangle, VelkSurfaceTinTriangleEdge edge, bool, void* data) = nullptr;
        void* drawData = nullptr;
        void (*percentComplete)(VelkSurfaceTinTriangulatePhase phase, double percent, void* data) = nullptr;
        void* percentCompleteData = nullptr;
        bool (*breaklineCrossesBreakline)(unsigned firstEnd, unsigned secondEnd, unsigned triangle,
                                          VelkSurfaceTinTriangleEdge edge, double x, double y, void* data) = nullptr;
        void* breaklineCrossesBreaklineData = nullptr;
        bool (*breaklineCrossesPoint)(unsigned firstEnd, unsigned secondEnd, unsigned point, void* data) = nullptr;
        void* breaklineCrossesPointData = nullptr;
    };

    // Renumbering and page statistics: the five values computeCoherencyData fills, in this order.
    struct CoherencyData {
        double pointsVisitedPerPointRecord;
        double trianglesVisitedPerTriangleRecord;
        double pointPagesPerTriangle;
        double neighborPagesPerTriangle;
        double trianglePagesPerPoint;
    };

    // The simplifier that simplify builds.
    enum SimplifyType : int {
        kQuadTreeRandomPoints = 0,
        kMultipleChoice = 1,
    };

    // What refine inserts and where. Angles in degrees; polygons in x and y.
    struct RefineOption {
        bool useCircumcenters = false; // circumcentres, else off-centres
        double maxCircumradius = 0.0;  // above 0 a larger circumradius makes a triangle bad too
        double minAngle = 0.0;         // above 0 it sets the quality bound
        // z of new points: 0 constantElevation, 1 a vertex of the triangle or edge met, 2 the
        // unrefined surface, 3 its natural-neighbour elevation; other values as 0.
        int elevationMode = 3;
        bool limitToSplitFloor = true; // leave triangles at or under the split floor
        double constantElevation = 0.0;
        std::vector<KoArray<KoGePoint3d>> includePolygons; // refine only inside one of them
        std::vector<KoArray<KoGePoint3d>> excludePolygons; // never inside any of them
    };

    // Handle: construction, copies and snapshots.
    VelkSurfaceTin(const wchar_t* name, const wchar_t* description, bool createRangePoints);
    // Takes copies of the other's live implementation and snapshot; no level-of-detail managers.
    VelkSurfaceTin(const VelkSurfaceTin& other);
    // Keeps the saved implementation of an edit in progress; drops the level-of-detail managers.
    VelkSurfaceTin& operator=(const VelkSurfaceTin& other);
    ~VelkSurfaceTin() override;
    VelkSurface* clone() override;
    VelkSurfaceStatus::Status createSnapshot() override;
    // kNoSnapshot without a snapshot. The triangles come from the snapshot; settings, callbacks,
    // name and description stay those of the surface.
    VelkSurfaceStatus::Status restoreSnapshot() override;
    VelkSurfaceStatus::Status removeSnapshot() override;
    // Without a snapshot nothing happens.
    void startEditSnapshot() override;
    // The edited copy is renumbered and becomes the snapshot; without an edit in progress nothing
    // happens.
    void endEditSnapshot() override;
    bool hasSnapshot() const { return m_snapshot != nullptr; }
    // A new TIN of this one's name and description, with range points, from this one's live points
    // (each added alone with its type), and with keepLockedEdges its locked edges inserted again. The
    // snapshot goes; with snapshotAfter it becomes a copy of the result. The first failing status
    // (kFailed for a locked edge that cannot go back) leaves the TIN as it was.
    VelkSurfaceStatus::Status rebuildFromPoints(bool keepLockedEdges, bool snapshotAfter);

    // Settings and limits.
    VelkSurfaceTinGeneralOptions getGeneralOptions() const;
    void setGeneralOptions(const VelkSurfaceTinGeneralOptions& options);
    bool getIncProgressTaskStatusInAddPointArray() const;
    void setIncProgressTaskStatusInAddPointArray(bool on);
    double getMaximumTriangleSideLength() const;
    // A negative length is ignored.
    void setMaximumTriangleSideLength(double length);
    double getExcludePointsWithElevationsLessThan() const;
    void setExcludePointsWithElevationsLessThan(double z);
    double getExcludePointsWithElevationsGreaterThan() const;
    void setExcludePointsWithElevationsGreaterThan(double z);
    double getMaxAdjacentTinLinesAngle() const;
    void setMaxAdjacentTinLinesAngle(double angle);
    // Null clears all four pairs.
    void setTriangulateCallbacks(const VelkSurfaceTinTriangulateCallbacks* callbacks);
    void getTriangulateCallbacks(VelkSurfaceTinTriangulateCallbacks& callbacks) const;
    int getRenumberingVersion() const;
    void incrRenumberingVersion();

    // Building.
    // Stores one point without triangulating it: kOk, or kFailed when no record can be added.
    VelkSurfaceStatus::Status addPoint(double x, double y, double z, VelkSurfacePoint::VelkSurfacePointType type);
    // Record primitives: the first new index.
    std::uint32_t addPoint(VelkSurfacePoint::VelkSurfacePointType type, std::uint32_t count);
    std::uint32_t addTriangle(std::uint32_t count);
    // Stores a feature line's points with its start, end and closed flags: kOk or kFailed.
    VelkSurfaceStatus::Status addFeature(KoArray<KoGePoint3d>& points, VelkSurfacePoint::VelkSurfacePointType type,
                                         bool closed);

    VelkSurfaceStatus::Status addPointList(VelkPointReader* reader, VelkSurfacePoint::VelkSurfacePointType type,
                                           bool makeVisible, bool legalize, std::uint32_t* firstIndex);
    // newIndices (optional) maps each input point to its stored index or the vertex it merged into.
    VelkSurfaceStatus::Status addPointArray(const KoArray<KoGePoint3d>& points,
                                            VelkSurfacePoint::VelkSurfacePointType type,
                                            std::vector<std::uint32_t>* newIndices);
    // kInvalidPoint, the surface unchanged, for |x| or |y| beyond 1e15 or not finite.
    VelkSurfaceStatus::Status insertPoint(double x, double y, double z, VelkSurfacePoint::VelkSurfacePointType type,
                                          std::uint32_t* index, bool makeVisible, bool legalize);
    // Splits the edge of tri, and the triangle across it, at the stored point, which must lie on
    // the edge: the split's status (kOk and nothing done for an open edge or edge 3), kInvalidPoint
    // for a point without a record or already in the network, kFailed for a triangle that is not
    // in the network.
    VelkSurfaceStatus::Status addTrianglesForPointsSpotOnEdge(std::uint32_t point, std::uint32_t tri,
                                                              VelkSurfaceTinTriangleEdge edge, bool makeVisible,
                                                              bool legalize);

    // Surfaces from faces, indexed input, edges and grids (readers in VelkSurfaceTinReaders.h).
    // Faces become points; on a TIN without triangles and without retriangulate each face is
    // filled as it is and the faces are linked, otherwise the points are triangulated, the face
    // edges forced in (locked with lockFaceEdges) and the faces applied as boundaries. kFailed
    // without a reader or faces; the points added stay whatever the outcome.
    VelkSurfaceStatus::Status addFaceList(VelkFaceReader* reader, bool retriangulate, bool lockFaceEdges);
    // Rebuild the whole surface from numbered points and triangles (faces numbered from 1, a
    // neighbour 0 meaning none). kFailed on a TIN with more than two triangles in use, nothing
    // changed; any other failure leaves the TIN empty: kNotCounterClockwise, kBoundaryNotSimple,
    // kInconsistentTopology, kCannotAddRecord or kFailed.
    VelkSurfaceStatus::Status addPointsAndFaces(VelkPointAndFaceReader* reader);
    VelkSurfaceStatus::Status createFromPointsAndTriangles(VelkIndexedPointAndTriangleReader* reader);
    // Adds the points, then each edge (positions into points) as a locked breakline edge; an edge
    // whose end was skipped by loading is left out. With a data clip both lists are replaced by
    // their clipped form. kFailed, nothing added, for a position beyond the points.
    VelkSurfaceStatus::Status addPointsAndEdges(KoArray<KoGePoint3d>& points, std::vector<VelkEdgeCollectionItem>& edges);
    // Every grid node a point, every cell two triangles; nodes without data are cut from the edge
    // or become hidden holes. kFailed on a TIN holding more than its range points; kInsufficientData
    // for an empty grid or one without data; on a later failure the TIN keeps what was built.
    VelkSurfaceStatus::Status createFromGrid(VelkGridReader* reader);

    // Breaklines: each segment of the polyline, or of every polyline the reader gives, becomes a
    // chain of edges (locked with lock); the vertices are added as points (-1e20 or a position
    // that is not finite: no elevation, reported and skipped). With a data clip only the pieces
    // inside it are loaded. kOk or the first failure; what was added before it stays.
    VelkSurfaceStatus::Status addBreakline(const KoArray<KoGePoint3d>& points, bool minimizeFlatFaces, bool lock);
    VelkSurfaceStatus::Status addBreakline(VelkBreaklinesReader* reader, bool minimizeFlatFaces, bool lock);
    // A polyline without elevations: points at the surface's elevation wherever it meets the
    // visible surface, the pieces between them locked with lock. kNoOverlap when it misses the
    // range box altogether.
    VelkSurfaceStatus::Status insertNDBreakline(KoArray<KoGePoint3d>& points, bool lock);
    // Breakline edges between two points of the network, locked with lock. A segment that meets a
    // vertex or a locked edge goes in only when the option word says how crossings get their
    // elevation (0x100, 0x200, 0x400); newPoints (optional) then receives the crossing points in order.
    // kOk, or kFailed (also for an index without a record); what was inserted before a failure stays.
    VelkSurfaceStatus::Status insertBreaklineEdge(std::uint32_t p1, std::uint32_t p2, bool lock,
                                                  std::vector<std::uint32_t>* newPoints);
    // For a segment that crosses only unlocked edges: kFailed, the surface unchanged, when it meets a
    // vertex or a locked edge, leaves the network, or an index names no record.
    VelkSurfaceStatus::Status insertSimpleBreaklineEdge(std::uint32_t p1, std::uint32_t p2, bool lock);

    // Editing.
    // Sets the point's z (relative: moves it by z) and keeps the z range in step; the triangles
    // are not re-legalised. kOk, or kInvalidPoint for an index without a record.
    VelkSurfaceStatus::Status modifyPoint(std::uint32_t point, double z, bool relative);
    // The same for the vertex within 1.0 of (x, y); the search's status when there is none.
    VelkSurfaceStatus::Status modifyPointAtXY(double x, double y, double z, bool relative);
    // One pass with the given limit and its option bit; the stored limit and option word stay.
    VelkSurfaceStatus::Status processTrianglesForMaximumSideLength(double length);
    VelkSurfaceStatus::Status processTrianglesForMaximumAngleFaceToBorder(double angle);
    // Thins the points in place (inside the boundary when it has a point); removed receives the
    // count of points removed. kFailed for another type. The double and the TIN are not used.
    VelkSurfaceStatus::Status simplify(SimplifyType type, int flags, double percent, double maxError,
                                       KoArray<KoGePoint3d>& boundary, double& unused, std::int32_t& removed,
                                       VelkSurfaceTin* unusedTin);
    // The range of the initial edge-collapse costs: (largest double, lowest double) without any
    // collapsible edge. Always kOk; the TIN is not changed.
    VelkSurfaceStatus::Status getQuadricErrorRange(double percent, double maxError, KoArray<KoGePoint3d>& boundary,
                                                   double& minimum, double& maximum);
    // Inserts points until the triangles of the region are well shaped, keeping locked edges:
    // kOk, the status of a failed set-up (its locks undone, its points kept), or of a failed step
    // of the loop (the points so far kept). A cancel through the progress service keeps the work.
    VelkSurfaceStatus::Status refine(const RefineOption& option);

    // Range, exterior and storage maintenance. Range coordinates that are not finite change nothing.
    void updateRange(double x, double y, double z, bool* grew);
    void setRange(double minX, double minY, double minZ, double maxX, double maxY, double maxZ);
    // The four indices are sorted into lower-left, lower-right, upper-right, upper-left first;
    // nothing changes unless each names a point record.
    void setRangePoints(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, bool rebuild);
    // Rebuilds the exterior ring when its fans are not counter-clockwise (always with skipCheck);
    // false when it cannot be found.
    bool recomputeExteriorTriangles(bool updateAll, bool hideAll, bool skipCheck);
    // extremes holds left, bottom, right, top, left; the point replaces a holder it beats. Nothing
    // unless the point and the holders it is compared with name point records.
    void updateExtremePoint(std::uint32_t* const extremes, int which, std::uint32_t point);
    void updateExtremePoints(std::uint32_t* const extremes, std::uint32_t point);
    // Closes a network of data triangles with an open border (and no exterior) to the range points:
    // hidden triangles fill the four corners between the border and the range quadrilateral. The
    // extremes are the border's left, bottom, right and top points. False when a corner could not be
    // closed (the corners before stay) or an extreme names no point in the network.
    bool triangulateExteriorRegion(std::uint32_t left, std::uint32_t bottom, std::uint32_t right, std::uint32_t top);
    // Every type (0xFFFFFFFF) empties the points and the range points too, any other type only the
    // triangles.
    void emptyPoints(VelkSurfacePoint::VelkSurfacePointType type);
    // The triangles go; the points stay, outside the network.
    void emptyTriangles();

    // Edit tracking: what the edits since the last start of tracking touched.
    void getEffectedPointsInEdit(std::unordered_set<std::uint32_t>& out) const;
    void getEffectedTrianglesInEdit(std::unordered_set<std::uint32_t>& out) const;
    // Some edited point moved a triangle's vertex by more than a tenth of the z range.
    bool hasSignificantEditChange();
    // While tracking: an edited triangle in the network lies on the border of the visible surface.
    bool isBorderChanged() const;
    // The triangle level-of-detail manager's update after edits; false without a manager.
    bool updateLeafClusters();

    // Editing. An index without a record, or an edge code past 3, gets the failure result.
    // Removes the point and refills its star, then runs the maximum side length pass: kOk, or
    // kFailed with the TIN as it was (a range point, a point on an open border, no refill).
    VelkSurfaceStatus::Status deletePoint(std::uint32_t point);
    // The vertex within 1.0 of (x, y), deleted as by deletePoint; the search's status when none.
    VelkSurfaceStatus::Status deletePointAtXY(double x, double y);
    // A new point of the same type at to (a new index) in place of the old one: kInvalidPoint,
    // nothing changed, for a position that loading would skip; an insertion that fails returns its
    // status with the point back where it was.
    VelkSurfaceStatus::Status movePoint(std::uint32_t point, const KoGePoint3d& to);
    // Flips the edge whatever its lock: kOk, kTriangleNotVisible or kNotSwappable.
    VelkSurfaceStatus::Status swapTriangleEdge(std::uint32_t tri, VelkSurfaceTinTriangleEdge edge);
    // Hides the triangles on both sides of the edge; edge 3 hides the one triangle. kOk.
    VelkSurfaceStatus::Status deleteLine(std::uint32_t tri, VelkSurfaceTinTriangleEdge edge);
    // Flat-face reducers for surfaces from contours; each count starts at 0. kOk, except that
    // minimizeFlatEdgesBySmoothing gives kFailed when a locked-line point has an open star.
    VelkSurfaceStatus::Status connectNeighboringSameElevationLockedEdges(std::int32_t& connected);
    VelkSurfaceStatus::Status minimizeFlatFaces(std::int32_t& swapped);
    VelkSurfaceStatus::Status minimizeFlatFacesBySmoothing(std::int32_t& inserted);
    VelkSurfaceStatus::Status minimizeFlatEdgesBySmoothing(std::int32_t& inserted);
    // Pastes the other TIN's surface into this one: inside its footprint this TIN's triangles give
    // way to the other's, stitched along the border with locked edges. A failed first attempt is
    // retried once with border points snapped to nearby edges; the second result is final. copyHidden
    // (true in the one-argument form) keeps the other's hidden triangles hidden. This TIN changes
    // only on kOk; kFailed for a null TIN.
    VelkSurfaceStatus::Status paste(VelkSurfaceTin* other);
    VelkSurfaceStatus::Status paste(VelkSurfaceTin* other, bool copyHidden);
    // The points inside the region give way to the new ones (with clipToRegion only those in the
    // region, within 1e-4), inserted with their z; the region's border is locked. kOk,
    // kInvalidBoundary, kNoPointFound, kFailed or an insertion's status, the TIN unchanged unless kOk.
    VelkSurfaceStatus::Status replacePoints(const KoArray<KoGePoint3d>& newPoints, const KoArray<KoGePoint3d>& region,
                                            bool clipToRegion);
    // Keeps the triangles wholly inside the polygon; with insertBoundary the polygon's edges become
    // TIN edges first, so that the result follows it. kOk (also when nothing or everything is
    // inside), kNoTriangles, kNoRangePoints, kInvalidBoundary or kFailed; the TIN is replaced only
    // on kOk.
    VelkSurfaceStatus::Status clipSurface(const KoArray<KoGePoint3d>& polygon, bool insertBoundary);
    // A new TIN, owned by the caller, of the triangles in or on the polygon (or its convex hull),
    // with insertBoundary hidden outside the polygon; empty when nothing connected lies there or the
    // copy cannot be closed. This TIN is not changed.
    std::unique_ptr<VelkSurfaceTin> copyTin(const KoArray<KoGePoint3d>& polygon, bool useConvexHull,
                                            bool insertBoundary);

    // Counts and measures.
    std::uint32_t getNumberOfPoints(std::uint32_t typeMask, std::uint32_t* total, std::uint32_t* active,
                                    std::uint32_t* removed);
    std::uint32_t getNumberOfTriangles(std::uint32_t* total, std::uint32_t* active, std::uint32_t* deleted);
    std::uint32_t getNumberOfSurfacePoints() override;
    std::uint32_t getNumberOfSurfaceTriangles() override;
    std::uint32_t getAllActivePoints() const override;
    bool reConfigureSurface() override { return true; }
    // Plan area to a and c, surface area to b and d, over the visible triangles; each optional.
    void getArea(double* a, double* b, double* c, double* d);
    // Slope range (rise over run) of the visible triangles; (0, 0) without any.
    void getSlopeRange(double* minimum, double* maximum);
    // Plan length of the outer borders; nothing for a null pointer.
    void getPerimeterLength(double* length);
    // True when the topology is sound; each count optional.
    bool validate(int* nonCcw, int* boundary, int* badNeighbors, int* nonSharedPoints);
    // The snapshot's validation; true without a snapshot.
    bool validateSnapshot();

    // Streams, files, renumbering and page statistics. The factories give an empty pointer when
    // the read fails; from version 197 the stream carries the snapshot after a flag word. File
    // paths: a relative one names a file in the current folder; one ending in a separator names no
    // file and fails; only regular files are read.
    static std::unique_ptr<VelkSurfaceTin> CreateFromMMS(const VelkSurfaceFilename& path, const wchar_t* name,
                                                         const wchar_t* description);
    static std::unique_ptr<VelkSurfaceTin> CreateFromPtsTri(const VelkSurfaceFilename& path, const wchar_t* name,
                                                            const wchar_t* description);
    bool writeTin(VelkStreamWriteUIntCallback writeUInt, VelkStreamWriteBytesCallback writeBytes, void* user,
                  short version);
    bool readTin(VelkStreamReadUIntCallback readUInt, VelkStreamReadBytesCallback readBytes, void* user, short version);
    // The path written (a new temporary file for an empty path); the empty path when writing failed.
    VelkSurfaceFilename writeMMSFile(const VelkSurfaceFilename& path, short version);
    bool readMMSFile(const VelkSurfaceFilename& path, short version);
    // The raw record files path + ".tda" (only with triangle data), ".pnt" and ".tri"; false on failure.
    bool writeTo(const VelkSurfaceFilename& path);
    void renumberFile();
    bool fileNeedsRenumbering();
    // Validation, then (data not null) the page statistics; the result is the validation's.
    bool checkTin(CoherencyData* data);
    // (Points + triangles) x 32 bytes of the live storage and of the snapshot.
    std::uint64_t getSurfaceSize() const;

    // Location and elevation.
    VelkSurfaceStatus::Status findTriangleAtXY(double x, double y, std::uint32_t* tri,
                                               VelkSurfaceTinTrianglePoint* vertex, VelkSurfaceTinTriangleEdge* edge,
                                               std::uint32_t hint);
    VelkSurfaceStatus::Status findPointAtXY(double x, double y, std::uint32_t* point);
    VelkSurfaceStatus::Status findPointAtXY(double x, double y, std::uint32_t* point, double tolerance);
    VelkSurfaceStatus::Status findEdgeAtXY(double x, double y, std::uint32_t* tri, VelkSurfaceTinTriangleEdge* edge,
                                           double tolerance);
    // False for an index without a record.
    bool pointIsVisible(std::uint32_t point);
    using VelkSurface::pointIsVisible;
    // kOk with z (optional) from the located triangle's plane; kTriangleNotVisible on hidden
    // triangles only, unless acceptHidden; else the location status. z is written only on kOk.
    VelkSurfaceStatus::Status findElevationAtXY(double x, double y, double* z, bool acceptHidden);
    using VelkSurface::findElevationAtXY;
    // The first visible triangle in record order that the ray hits: kOk, or kNoOverlap.
    VelkSurfaceStatus::Status findIntersectionWithSurfaceBruteForce(const KoGePoint3d& origin,
                                                                    const KoGeVector3d& direction, KoGePoint3d& hit);
    // False without the lower-left or upper-right range point.
    bool isPointWithinSurfaceRange(double x, double y);
    // The live point with the smallest x, ties to the smallest y; kNoIndex without points.
    std::uint32_t getLowerLeftPoint();
    // The plane of the triangle at (x, y); 0.0 for an index without a record.
    double findElevationAtXYInTriangle(double x, double y, std::uint32_t tri);

    // Enumeration of point records by coordinates: liveOnly skips points outside the network,
    // deleted and duplicate ones. False when the callback stopped the walk.
    bool enumPoints(bool (*callback)(const KoGePoint3d& point, void* data), void* data, std::uint32_t typeMask,
                    bool liveOnly);
    using VelkSurface::enumPoints;
    using IndexCallback = bool (*)(std::uint32_t index, void* data);
    // Point indices whose type has a bit in common with the mask; liveOnly as above.
    bool enumPoints(IndexCallback callback, void* data, std::uint32_t typeMask, bool liveOnly);
    // Triangles in the network in index order, range triangles only with includeRange.
    bool enumTriangles(IndexCallback callback, void* data, bool includeRange);
    using VelkSurface::enumTriangles;
    // Enumerations by polygon. A polygon may be given open or closed, either way round; one that
    // cannot be used (not simple for the points, without a valid clip for the triangles and edges)
    // gives false, as does a callback that stops the walk. A null callback's side is passed over.
    // Live points of the mask's types inside (the border included) and outside the polygon.
    bool enumPointsPolygon(const KoArray<KoGePoint3d>& polygon, IndexCallback inside, void* insideData,
                           IndexCallback outside, void* outsideData, std::uint32_t typeMask);
    // Each visible triangle to the side of its first edge piece (of its centroid in centroid mode),
    // once; with one callback only, the triangles that reach it.
    bool enumTrianglesPolygon(const KoArray<KoGePoint3d>& polygon, IndexCallback inside, void* insideData,
                              IndexCallback outside, void* outsideData, bool centroidMode);
    // The triangles inside the polygon, hidden ones too, then with includeOnPolygon those it crosses.
    bool enumTrianglesInOrOnPolygon(const KoArray<KoGePoint3d>& polygon, IndexCallback callback, void* data,
                                    bool includeOnPolygon);
    // Triangles in the network outside every polygon (each a KoArray<KoGePoint3d>*): by centroid in
    // centroid mode, else those sharing no area with any. Polygons without a valid clip (and, outside
    // centroid mode, self-touching ones) are passed over; with none, every triangle is outside.
    bool enumTrianglesOutsidePolygons(const KoArray<void*>& polygons, IndexCallback callback, void* data,
                                      bool centroidMode);
    using EdgePolygonCallback = bool (*)(std::uint32_t triangle, VelkSurfaceTinTriangleEdge edge, void* data,
                                         bool partial);
    // The edges of the visible triangles the polygon crosses by their pieces (partial true for a cut
    // edge's pieces, only with reportPartial), then those of the triangles inside and outside, whole.
    bool enumEdgesPolygon(const KoArray<KoGePoint3d>& polygon, EdgePolygonCallback inside, void* insideData,
                          EdgePolygonCallback outside, void* outsideData, bool reportPartial);
    bool enumTrianglesAtPoint(std::uint32_t point, IndexCallback callback, void* data, ClockwiseType turn);
    bool enumPointsAtPoint(std::uint32_t point, IndexCallback callback, void* data, ClockwiseType turn);
    using EdgeCallback = bool (*)(VelkSurfaceTinEdge edge, void* data);
    // The half-edges leaving the point, in the turn's order; true for an index without a record.
    bool enumEdgesAtPoint(std::uint32_t point, EdgeCallback callback, void* data, ClockwiseType turn);
    // The points a simplifier may remove, counted or handed out (inside and outside the polygon).
    std::uint32_t getNumberOfSimplifiablePoints();
    bool enumSimplifiablePoints(IndexCallback callback, void* data);
    bool enumSimplifiablePointsPolygon(const KoArray<KoGePoint3d>& polygon, IndexCallback inside, void* insideData,
                                       IndexCallback outside, void* outsideData);
    // The triangle at (x, y) by the walk without hint, and its three corners (optional).
    VelkSurfaceStatus::Status findTriangleAtXY(double x, double y, std::uint32_t* tri, KoGePoint3d* const corners);
    // Each position snapped to a vertex, a run of positions at one vertex giving one point; codes:
    // 0 starts a run after a gap, 1 continues it.
    void findSurfacePointsFromProximityPoints(const KoArray<KoGePoint3d>& positions, KoArray<KoGePoint3d>& points,
                                              KoArray<int>& codes);

    // Neighbourhood: turns around a vertex; an index without a record gives kInvalidPoint or kNoIndex.
    VelkSurfaceStatus::Status findTrianglesAtPoint(std::uint32_t point, std::vector<std::uint32_t>& out);
    // Appends, without clearing, the points around the point in counter-clockwise order.
    VelkSurfaceStatus::Status findPointsConnectedToPoint(std::uint32_t point, std::vector<std::uint32_t>& out);
    // Appends, without clearing, the neighbour across each surrounding triangle's far edge.
    VelkSurfaceStatus::Status findTriangleNeighborsAtPoint(std::uint32_t point, std::vector<std::uint32_t>& out);
    // The next triangle around the point, also stored in tri; kNoIndex at an open end.
    std::uint32_t nextTriangleAtPoint(std::uint32_t point, std::uint32_t& tri, ClockwiseType turn);
    // The vertex across the next triangle's edge in the turn, tri updated; kNoIndex when none.
    std::uint32_t nextPointAtPoint(std::uint32_t point, std::uint32_t& tri, ClockwiseType turn);
    bool findConnectingEdge(std::uint32_t p1, std::uint32_t p2, std::uint32_t* tri, VelkSurfaceTinTriangleEdge* edge);
    // From tri, turns counter-clockwise around the border point to the border edge that ends
    // there: tri and edge name it, nextPoint (also the result) is its start. For indices without
    // records kNoIndex, edge 3 and tri unchanged.
    std::uint32_t findNextBoundaryEdge(std::uint32_t point, std::uint32_t& tri, VelkSurfaceTinTriangleEdge& edge,
                                       std::uint32_t& nextPoint);
    // The neighbour's half-edge across the given one; the given one on an open edge; {kNoIndex, 3}
    // for a half-edge without a record.
    VelkSurfaceTinEdge getOppositeHalfEdge(VelkSurfaceTinEdge halfEdge);

    // Points along a line: the segment's start, every vertex it passes, every edge it crosses and
    // its end, each with its code (start, interior or end; on or off the visible surface). False
    // when the callback stopped the report or the walk failed.
    bool enumPointsAlongLine(const KoGeLineSeg3d& segment, PointAlongLineLocationCallback callback, void* data);
    using VelkSurface::enumPointsAlongLine;
    // The same along each segment of the polyline: one start, one end, each joint once. It stops
    // at the first false.
    bool enumPointsAlongPolyline(std::vector<KoGePoint3d>* points, PointAlongLineLocationCallback callback, void* data);
    // Whether the piece between two locations (a triangle with a vertex or an edge code each) runs
    // over the visible surface; onCommonEdge: both lie on one edge. False for an index without a
    // record or a code above 3.
    bool segmentIsVisible(std::uint32_t tri1, VelkSurfaceTinTrianglePoint p1, VelkSurfaceTinTriangleEdge e1,
                          std::uint32_t tri2, VelkSurfaceTinTrianglePoint p2, VelkSurfaceTinTriangleEdge e2,
                          bool& onCommonEdge);

    // Record access; an index without a record gives the neutral answer (kNoIndex, false, nothing).
    std::uint32_t getPointType(std::uint32_t point);
    KoGePoint3d getPoint3d(std::uint32_t point) const;
    bool getCoordinates(std::uint32_t point, double& x, double& y, double& z) const;
    void setCoordinates(std::uint32_t point, double x, double y, double z);
    bool getDuplicateFlag(std::uint32_t point) const;
    std::uint32_t getOwnerTriangle(std::uint32_t point);
    bool isRangePoint(std::uint32_t point) const;
    void getRangePoints(std::uint32_t* ll, std::uint32_t* lr, std::uint32_t* ur, std::uint32_t* ul) const;
    void getPoints(std::uint32_t tri, std::uint32_t* a, std::uint32_t* b, std::uint32_t* c) const;
    void getNeighbors(std::uint32_t tri, std::uint32_t* n0, std::uint32_t* n1, std::uint32_t* n2) const;
    bool getDeletedFlag(std::uint32_t tri) const;
    bool triangleHasRangePoint(std::uint32_t tri) const;
    double getSlope(std::uint32_t tri) const;
    void getPoints(std::uint32_t tri, KoGePoint3d* const corners) const;
    bool getEdgeLockedFlag(std::uint32_t tri, VelkSurfaceTinTriangleEdge edge) const;
    std::uint32_t getNeighborTriangleFromEdge(std::uint32_t tri, VelkSurfaceTinTriangleEdge edge) const;
    KoGePoint3d getCentroid(std::uint32_t tri) const;
    // Radians from the x axis, counter-clockwise, of steepest descent (ascent when uphill).
    double getDirection(std::uint32_t tri, bool uphill) const;
    // Copies the 64 bytes in, appending a data record when the triangle has none; a null data
    // zeroes the record.
    void setTriangleData(std::uint32_t tri, const unsigned char* data);
    // False when the triangle has no data record or out is null.
    bool getTriangleData(std::uint32_t tri, unsigned char* out) const;
    // The triangle's 64-byte record, null without one.
    unsigned char* getTriangleDataRef(std::uint32_t tri) const;
    unsigned char* getTriangleDataNoRef(std::uint32_t tri) const;
    void setPointType(std::uint32_t point, VelkSurfacePoint::VelkSurfacePointType type);
    void setElevation(std::uint32_t point, double z);
    bool getPointDeletedFlag(std::uint32_t point) const;
    bool getPointProcessedFlag(std::uint32_t point) const;
    void setPointProcessedFlag(std::uint32_t point, bool on);
    void setOwnerTriangle(std::uint32_t point, std::uint32_t tri);
    void getPointsAndNeighbors(std::uint32_t tri, std::uint32_t* a, std::uint32_t* b, std::uint32_t* c,
                               std::uint32_t* n0, std::uint32_t* n1, std::uint32_t* n2) const;
    void setPoints(std::uint32_t tri, std::uint32_t a, std::uint32_t b, std::uint32_t c);
    void setNeighbors(std::uint32_t tri, std::uint32_t n0, std::uint32_t n1, std::uint32_t n2);
    void setDeletedFlag(std::uint32_t tri, bool on);
    bool getProcessedFlag(std::uint32_t tri) const;
    void setProcessedFlag(std::uint32_t tri, bool on);
    bool getNotInNetwork(std::uint32_t tri) const;
    void setNotInNetwork(std::uint32_t tri, bool on);
    // Only true acts: the point joins the removed points, once; a deleted point stays deleted.
    void setPointDeletedFlag(std::uint32_t point, bool on);
    // Links both sides of a shared edge (kNoIndex or edge 3 leaves that side alone); nothing when
    // a triangle index names no record.
    void setNeighbors(std::uint32_t tri, VelkSurfaceTinTriangleEdge edge, std::uint32_t nb,
                      VelkSurfaceTinTriangleEdge nbEdge);
    void setEdgeLockedFlag(std::uint32_t tri, VelkSurfaceTinTriangleEdge edge, bool on);
    // Tolerance 0.0 asks for exactly equal z.
    bool isHorizontal(std::uint32_t tri, double tolerance) const;
    VelkSurfaceTinTriangleEdge findEdgeFacingNeighbor(std::uint32_t tri, std::uint32_t nb) const;
    std::uint32_t findOppositePointFromNeighbor(std::uint32_t tri, std::uint32_t nb) const;
    VelkSurfaceTinTrianglePoint findPointIndexFromPoint(std::uint32_t tri, std::uint32_t point) const;
    std::uint32_t findPointFromPointIndex(std::uint32_t tri, VelkSurfaceTinTrianglePoint position) const;
    void endPointsOfEdge(std::uint32_t tri, VelkSurfaceTinTriangleEdge edge, std::uint32_t& a, std::uint32_t& b) const;
    void endPointsOfEdge(std::uint32_t tri, VelkSurfaceTinTriangleEdge edge, KoGePoint3d& a, KoGePoint3d& b) const;
    void clearProcessedFlagTriangles();
    void clearProcessedFlagPoints();

    // Static edge and vector arithmetic: 0 -> 1 -> 2 -> 0, anything else 3.
    static VelkSurfaceTinTriangleEdge nextEdge(VelkSurfaceTinTriangleEdge edge);
    static VelkSurfaceTinTrianglePoint nextPoint(VelkSurfaceTinTrianglePoint point);
    static VelkSurfaceTinTrianglePoint nextPoint(VelkSurfaceTinTriangleEdge edge);
    // The edge leaving a vertex / the vertex starting an edge: same number, anything else 3.
    static VelkSurfaceTinTriangleEdge nextEdge(VelkSurfaceTinTrianglePoint point);
    static VelkSurfaceTinTrianglePoint prevPoint(VelkSurfaceTinTriangleEdge edge);
    // 0 -> 2 -> 1 -> 0, anything else 3.
    static VelkSurfaceTinTriangleEdge prevEdge(VelkSurfaceTinTriangleEdge edge);
    static VelkSurfaceTinTriangleEdge prevEdge(VelkSurfaceTinTrianglePoint point);
    static VelkSurfaceTinTrianglePoint prevPoint(VelkSurfaceTinTrianglePoint point);
    static KoGeVector3d getNormal(const KoGePoint3d& p0, const KoGePoint3d& p1, const KoGePoint3d& p2);
    static double getSlope(const KoGePoint3d& p0, const KoGePoint3d& p1, const KoGePoint3d& p2);
    static double getDirection(const KoGePoint3d& p0, const KoGePoint3d& p1, const KoGePoint3d& p2, bool uphill);
    // p1 - p0, p2 - p1 and p0 - p2, in plan or in space; each output optional.
    static void getVectors2d(const KoGePoint3d& p0, const KoGePoint3d& p1, const KoGePoint3d& p2, KoGeVector2d* a,
                             KoGeVector2d* b, KoGeVector2d* c);
    static void getVectors3d(const KoGePoint3d& p0, const KoGePoint3d& p1, const KoGePoint3d& p2, KoGeVector3d* a,
                             KoGeVector3d* b, KoGeVector3d* c);
    // The same function as VelkSurfaceUtils::getAverageElevation.
    static double getAverageElevation(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c);

    // The bands of every visible triangle; false as soon as the callback gives false.
    bool enumContourBands(ContourBandCallback callback, void* data, std::vector<std::pair<double, double>>& bands,
                          bool split);
    // With an outside callback the bands of the triangles outside the polygon go to it, whole
    // triangles, and the inside callback is not used; otherwise those of the triangles inside go to
    // the inside callback. True with neither callback; false for a polygon without a valid clip.
    bool enumContourBandsPolygon(const KoArray<KoGePoint3d>& polygon, ContourBandCallback inside, void* insideData,
                                 ContourBandCallback outside, void* outsideData,
                                 std::vector<std::pair<double, double>>& bands, bool split) override;
    // The visible triangles that some part of lies inside (outside) the polygon, each once.
    bool enumTrianglesPolygon(const KoArray<KoGePoint3d>& polygon, TriangleCallback callback, void* data,
                              bool inside) override;
    // The visible triangles inside the polygon, and those it crosses when inside is true, each with
    // whether each edge borders the visible surface (no neighbour or a hidden one).
    bool enumTrianglesInOrOnPolygon(const KoArray<KoGePoint3d>& polygon, TriangleInOrOnCallback callback, void* data,
                                    bool inside) override;
    // Appends the points along the line that lie on the visible surface; the walk's status.
    VelkSurfaceStatus::Status findPointsAlongLine(const KoGeLineSeg3d& line, KoArray<KoGePoint3d>& points) override;

protected:
    VelkSurfaceImp* imp() const override;
    VelkSurfaceImp* snapshotImp() const override;
    // Deletes the live implementation and takes ownership of the given one.
    void setImp(VelkSurfaceTinImp* imp);
    VelkSurfaceTinImp* tinImp() const { return m_imp.get(); }
    // A new manager over a level-of-detail data source of this TIN; the caller owns it.
    VelkLODManager* createTriangleLODManager() override;

private:
    // The resolver repairs the live implementation in place.
    friend class VelkSurfaceTinTopologyResolver;

    bool isPointIndex(std::uint32_t point) const;
    bool isTriangleIndex(std::uint32_t tri) const;

    std::unique_ptr<VelkSurfaceTinImp> m_imp;
    std::unique_ptr<VelkSurfaceTinImp> m_snapshot;
    std::unique_ptr<VelkSurfaceTinImp> m_savedLive;
};
