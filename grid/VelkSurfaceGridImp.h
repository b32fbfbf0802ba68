#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

#include "VelkSurfaceGrid.h"
#include "VelkSurfaceGridCell.h"
#include "VelkSurfaceGridPoint.h"
#include "VelkSurfaceTolerances.h"
#include "foundation/VelkSurfaceImp.h"
#include "grid/VelkSurfaceGridFile.h"
#include "grid/VelkSurfaceGridMarks.h"

class VelkClip;
class VelkGridStreamIn;
class VelkGridStreamOut;
struct VelkSurfaceGridPolygonCells;
class VelkSurfaceGridTriangleLoc;

// Origin, spacings and orientation (radians counter-clockwise from the world x axis) of a lattice.
struct VelkSurfaceGridGeometry {
    double originX = 0.0;
    double originY = 0.0;
    double xSpacing = 1.0;
    double ySpacing = 1.0;
    double orientation = 0.0;

    bool isFinite() const
    {
        return std::isfinite(originX) && std::isfinite(originY) && std::isfinite(xSpacing) && std::isfinite(ySpacing) &&
               std::isfinite(orientation);
    }
};

// The triangles of one cell: its corners 0 to 3 and, for method 2, its midpoint as point 4, with
// each triangle a triple of point indices, counter-clockwise.
struct VelkSurfaceGridCellTriangles {
    KoGePoint3d points[5];
    int count = 0;
    const int (*corners)[3] = nullptr;

    const KoGePoint3d& a(int t) const { return points[corners[t][0]]; }
    const KoGePoint3d& b(int t) const { return points[corners[t][1]]; }
    const KoGePoint3d& c(int t) const { return points[corners[t][2]]; }
    // The cell edge that side s (0 from a to b, 1 from b to c, 2 from c to a) of triangle t lies
    // on; 4 for a side inside the cell.
    int edge(int t, int side) const;
};

// One actual cell, or leaf sub-cell, as the cell walks hand it out: the lattice cell (i, j) that
// holds it, its corners 0 to 3 with the z of their records (0.0 without one) and the flags of its
// corner-0 record (0 without one).
struct VelkSurfaceGridCellCorners {
    std::int32_t i = 0, j = 0;
    KoGePoint3d corners[4];
    std::uint32_t flags = 0;
    VelkSurfaceGridPointDataEx cornerData; // the handle of the corner-0 record
};

// The implementation of a grid surface: the lattice, its counters and options, the block store of
// its node records and the two arrays of extra points of subdivided cells (filled only from streams
// and copies). Every host index enters through the limits below, so that i + 1, i - 1 and the block
// arithmetic of a stored node never leave 32 bits.
class VelkSurfaceGridImp : public VelkSurfaceImp {
public:
    using Cell = VelkSurfaceGridCell;
    using Edge = VelkSurfaceGrid::VelkSurfaceGridCellEdge;
    using Corner = VelkSurfaceGrid::VelkSurfaceGridCellPoint;
    using Link = VelkSurfaceGridPointLocator::VelkSurfaceGridPointLinkIdentifier;
    using Record = VelkSurfaceGridPointRecord;
    using SubdivisionRecord = VelkSurfaceGridSubdivisionRecord;

    // Node indices a record may have (the unset index 0x80000001 and the ends of the i32 range stay
    // out); the index rectangle's limits; the subdivision depth a stream may bring.
    static constexpr std::int32_t kMinIndex = std::numeric_limits<std::int32_t>::min() + 2;
    static constexpr std::int32_t kMaxIndex = std::numeric_limits<std::int32_t>::max() - 1;
    static constexpr std::int64_t kMaxSpan = std::int64_t{1} << 24;
    static constexpr std::uint64_t kMaxPointNumbers = 0xFFFFFFFFu;
    static constexpr std::int64_t kMaxExtraRecords = std::int64_t{1} << 22;
    static constexpr int kMaxSubdivisionDepth = 32;
    static constexpr std::uint32_t kNoPointNumber = 0xFFFFFFFFu;

    VelkSurfaceGridImp();
    explicit VelkSurfaceGridImp(const VelkSurfaceGridGeometry& geometry);
    VelkSurfaceGridImp(double originX, double originY, double xSpacing, double ySpacing, double orientation);
    // Base defaults (name, callbacks, caches); the grid, its options and its data clip are copied.
    VelkSurfaceGridImp(const VelkSurfaceGridImp& other);
    VelkSurfaceGridImp& operator=(const VelkSurfaceGridImp&) = delete;
    ~VelkSurfaceGridImp() override;

    // Slots of the surface implementation.
    bool volume(double& net, double& below, double& above, double datum) override;
    bool boundedVolume(const KoArray<KoGePoint3d>& boundary, double& net, double& below, double& above,
                       double& planArea, double datum) override;
    void getRange(KoGePoint3d* min, KoGePoint3d* max) override;
    void getUserDataRange(KoGePoint3d* min, KoGePoint3d* max) override;
    std::uint32_t getNumberOfSurfaceTriangles() override;
    VelkSurfaceStatus::Status findElevationAtXY(double x, double y, double& z) override;
    // findElevationAtXY of an object of exactly this class, which reads its own store directly (an
    // implementation derived from it may serve its records otherwise, through getPointRecord). Inlined
    // into the query's two entries, beside which it is defined.
    VelkSurfaceStatus::Status elevationFromOwnStore(double x, double y, double& z);
    // The type records are compared by address, without the name comparison that would need a call:
    // a type that is not this one always fails.
    bool isExactlyThisClass() const { return &typeid(*this) == &typeid(VelkSurfaceGridImp); }
    // Not supported on a grid: z = 0, kFailed.
    VelkSurfaceStatus::Status findElevationAtXYByNaturalNeighbor(double x, double y, double& z) override;
    VelkSurfaceStatus::Status findIntersectionWithSurface(const KoGePoint3d& origin, const KoGeVector3d& direction,
                                                          KoGePoint3d& hit) override;
    VelkSurfaceStatus::Status findIntersectionsWithSurface(const KoGePoint3d& origin, const KoGeVector3d& direction,
                                                           std::vector<KoGePoint3d>& hits, int mode) override;
    std::unique_ptr<VelkSurfaceTriangleLoc> getTriangleLocAtXY(double x, double y) override;
    bool enumBorders(VelkSurface::BorderCallback callback, void* data, VelkSurface::VelkSurfaceBorderType mask,
                     bool showProgress, bool useCache) override;
    bool enumSurfacePoints(VelkSurface::SurfacePointCallback callback, void* data) override;
    bool enumSurfacePointsPolygon(KoArray<KoGePoint3d>& polygon, VelkSurface::SurfacePointCallback inside,
                                  void* insideData, VelkSurface::SurfacePointCallback outside,
                                  void* outsideData) override;
    bool enumPointsAlongLine(const KoGePoint3d& from, const KoGePoint3d& to,
                             VelkSurface::PointAlongLineCallback callback, void* data) override;
    bool enumPointsAlongLine(const KoGeLineSeg3d& line, VelkSurface::PointsAlongSegmentCallback callback,
                             void* data) override;
    // Eight ids per cell of the index rectangle, whatever the cells' methods.
    std::uint64_t getTriangleIdCount() override;
    bool getElevationRange(bool showProgress, double& zMin, double& zMax) override;
    bool collectContourSegments(VelkSurfaceImpEnumContoursData* contours) override;
    bool collectContourSegmentsInLevelSpan(VelkSurfaceImpEnumContoursData* contours) override;
    std::uint64_t getContourProgressTotal() override;
    // Clears the eight triangle marks of every stored record.
    void clearProcessedFlagTriangles() override;
    bool enumContourBands(VelkSurfaceImpEnumContourBandsData* request) override;
    bool enumPoints(VelkSurfaceImpEnumPointsData* request) override;
    bool enumTriangles(VelkSurfaceImpEnumTrianglesData* request) override;
    // Returns the grid to an empty grid with its construction geometry; the options stay.
    void emptyAll(bool resetRangePoints, bool removeDataClip) override;
    void resetForRebuild() override;
    VelkSurfaceStatus::Status addBoundary(KoArray<KoGePoint3d>& polygon, VelkSurface::VelkSurfaceBoundaryType type,
                                          bool asBreaklines) override;
    VelkSurfaceStatus::Status raiseLower(double dz) override;
    VelkSurfaceStatus::Status deleteLineAtXY(double x, double y) override;
    VelkSurfaceStatus::Status transformBy(const KoGeMatrix3d& matrix) override;
    bool pointIsVisible(VelkSurfacePoint* point) override;
    bool isVisiblePoint(double x, double y) override;
    bool pointsConnected(double x1, double y1, double x2, double y2) override;
    bool enableWrite(bool on) override;

    // The grid's own slots.
    virtual std::int32_t numCells() const { return m_numCells; }
    // Column-major rank of a regular point in the index rectangle; then the subdivision points, then
    // the side points. kNoPointNumber for a point the grid does not hold.
    virtual std::uint32_t getPointNumber(const VelkSurfaceGridPoint& point);
    virtual std::uint32_t maxPointNumber();
    // Every actual cell, and of a subdivided cell every leaf sub-cell, visible or not.
    virtual bool enumCells(VelkSurfaceGrid::CellCallback callback, void* data);
    // Every node with an elevation and every subdivision and side point; block by block, or column by
    // column across the whole table. False also on cancellation through the progress service.
    virtual bool enumGridPoints(VelkSurfaceGrid::GridPointCallback callback, void* data, bool byColumns);
    // The bands of the visible cells found by the cell-side test, unclipped.
    virtual bool enumContourBandsPolygon(const KoArray<KoGePoint3d>& polygon, VelkSurface::ContourBandCallback inside,
                                         void* insideData, VelkSurface::ContourBandCallback outside, void* outsideData,
                                         std::vector<std::pair<double, double>>& bands, bool split);
    // The triangles of the cells found by the cell-side test (hidden ones too); false also when a cell
    // has no triangles.
    virtual bool enumTrianglesPolygon(const KoArray<KoGePoint3d>& polygon, VelkSurface::TriangleCallback callback,
                                      void* data, bool inside);
    // The triangles of the visible cells filled inside the polygon, then, with includeCrossed, of the
    // visible cells it crosses, each with the border flags of its edges; false for an empty polygon,
    // one that is not simple or not valid for clipping, or when the callback stops.
    virtual bool enumTrianglesInOrOnPolygon(const KoArray<KoGePoint3d>& polygon,
                                            VelkSurface::TriangleInOrOnCallback callback, void* data,
                                            bool includeCrossed);
    // The handle of a node that has an elevation; the unset handle otherwise.
    virtual VelkSurfaceGridPointDataEx getGridPointData(const VelkSurfaceGridPointLocator& locator);
    // The record of node (i, j). With create a missing record is made and the index rectangle
    // widened to hold (i, j); null, nothing changed, past the index limits. Storage exhaustion
    // throws std::bad_alloc with the grid as it was.
    virtual Record* getPointRecord(std::int32_t i, std::int32_t j, bool create);

    // Lattice.
    const VelkSurfaceGridGeometry& geometry() const { return m_geometry; }
    const VelkSurfaceGridGeometry& constructionGeometry() const { return m_construction; }
    void setSpacing(double xSpacing, double ySpacing);
    void setOrigin(double x, double y);
    void setOrientation(double radians);
    // A spacing that is not positive becomes 1.0; then the rotation terms follow the geometry.
    void computeRotationTerms();
    void nodePosition(std::int32_t i, std::int32_t j, double& x, double& y) const
    {
        const double di = static_cast<double>(i);
        const double dj = static_cast<double>(j);
        x = m_geometry.originX + di * m_ax + dj * m_bx;
        y = m_geometry.originY + di * m_ay + dj * m_by;
    }
    // The node indices of the cell holding (x, y): a position within tolerance below a grid line
    // counts as on it. The line flags tell whether it lies on a line of constant i or j. False, the
    // outputs untouched, when an index would pass the node limits (also for a non-finite position).
    bool ijFromXY(double x, double y, std::int32_t& i, std::int32_t& j, bool* onLineI, bool* onLineJ,
                  double tolerance) const;
    // Where a position lies on the lattice: fi and fj in cells from the origin, moved up by the
    // tolerance, the node indices of the cell and whether it lies on a line of constant i or j.
    struct LatticeSpot {
        double fi, fj;
        std::int32_t i, j;
        bool onLineI, onLineJ;
    };
    // The lattice position of (x, y) in cells from the origin, moved up by the tolerance, so that a
    // position just below a line counts as on it. Inline: every elevation query starts here.
    void latticePositionOf(double x, double y, double tolerance, double& fi, double& fj) const
    {
        const double dx = x - m_geometry.originX;
        const double dy = y - m_geometry.originY;
        // Grid-aligned coordinates first; the divisions by the spacings are products with their
        // reciprocals.
        const double u = (dx * m_ax + dy * m_ay) * m_xReciprocal;
        const double v = (dx * m_bx + dy * m_by) * m_yReciprocal;
        fi = (u + tolerance) * m_xReciprocal;
        fj = (v + tolerance) * m_yReciprocal;
    }
    bool latticeSpotOf(double x, double y, double tolerance, LatticeSpot& spot) const
    {
        latticePositionOf(x, y, tolerance, spot.fi, spot.fj);
        // The floors must lie within the node limits: written so that NaN fails too. Inside them
        // the floor is the truncation, one less below zero off the integers.
        constexpr double kLow = kMinIndex;
        constexpr double kHigh = double{kMaxIndex} + 1.0;
        if (!(spot.fi >= kLow && spot.fi < kHigh && spot.fj >= kLow && spot.fj < kHigh)) return false;
        const auto truncatedI = static_cast<std::int32_t>(spot.fi);
        const auto truncatedJ = static_cast<std::int32_t>(spot.fj);
        spot.i = truncatedI - (spot.fi < truncatedI);
        spot.j = truncatedJ - (spot.fj < truncatedJ);
        spot.onLineI = 2.0 * tolerance * m_xReciprocal > spot.fi - spot.i;
        spot.onLineJ = 2.0 * tolerance * m_yReciprocal > spot.fj - spot.j;
        return true;
    }
    static bool isNodeIndex(std::int64_t index) { return index >= kMinIndex && index <= kMaxIndex; }
    // A handle of node (i, j) that resolves through this grid.
    VelkSurfaceGridPointDataEx handleOf(std::int32_t i, std::int32_t j)
    {
        VelkSurfaceGridPointDataEx data;
        data.i = i;
        data.j = j;
        data.owner = this;
        return data;
    }

    // Counters, index rectangle and options.
    std::int32_t numRows() const { return m_numRows; }
    std::int32_t rowBase() const { return m_rowBase; }
    std::int32_t numCols() const { return m_numCols; }
    std::int32_t colBase() const { return m_colBase; }
    std::int32_t numPoints() const { return m_numPoints; }
    double zMin() const { return m_zMin; }
    double zMax() const { return m_zMax; }
    std::uint32_t generalOptions() const { return m_generalOptions; }
    void setGeneralOptions(std::uint32_t options) { m_generalOptions = options; }
    double excludeBelow() const { return m_excludeBelow; }
    void setExcludeBelow(double z) { m_excludeBelow = z; }
    double excludeAbove() const { return m_excludeAbove; }
    void setExcludeAbove(double z) { m_excludeAbove = z; }
    const VelkSurfaceGridFile& store() const { return *m_store; }
    const std::vector<SubdivisionRecord>& subdivisionPoints() const { return m_subdivisionPoints; }
    const std::vector<Record>& sidePoints() const { return m_sidePoints; }
    // The processed marks of triangle-location vertices: kNodeProcessedMark of a node and
    // kMidpointProcessedMark of a cell's midpoint (on its corner 0), made when first asked for.
    static constexpr std::uint8_t kNodeProcessedMark = 0x1;
    static constexpr std::uint8_t kMidpointProcessedMark = 0x2;
    VelkSurfaceGridMarks& pointMarks();

    // Subdivisions. The midpoint record reached from a point through sub-link k (0 for a regular
    // point, 0 to 3 for a midpoint), as a handle whose first record pointer is the midpoint's record
    // (null when none is reached).
    VelkSurfaceGridPointDataEx subLinkData(const VelkSurfaceGridPointDataEx& point, Link k);
    // The side point of side link k (4 to 7) of a midpoint, as a handle whose second record pointer is
    // its record; both pointers null when none.
    VelkSurfaceGridPointDataEx sideLinkData(const VelkSurfaceGridPointDataEx& subdivisionPoint, Link k);
    // The index in the subdivision or side-point array, or the column-major rank; -1 without record.
    std::int64_t extraPointIndex(const VelkSurfaceGridPointDataEx& point);
    // Empties the grid: records, extra points, counters, z range; geometry and options stay.
    void freePointArrays();

    // Cells.
    // Cell (i, j) of indices that leave room for i + 1 and j + 1, without a test of its records.
    void cellAtIJ(Cell& cell, std::int32_t i, std::int32_t j);
    // The handle of the record of the cell chosen at (x, y) and its corner-0 indices (a visible cell
    // sharing a grid line or node first); the unset handle when none.
    VelkSurfaceGridPointDataEx pointDataAtXY(double x, double y, std::int32_t& i, std::int32_t& j,
                                             double tolerance = VelkSurfaceTolerances::m_pointLiesOnTriangleEdge);
    VelkSurfaceGridPointDataEx chooseCellAtNode(std::int32_t& i, std::int32_t& j, bool onLineI, bool onLineJ);
    bool cellContainingXY(double x, double y, Cell& cell,
                          double tolerance = VelkSurfaceTolerances::m_pointLiesOnTriangleEdge);
    void locateXY(double x, double y, Cell& cell, Edge& edge, Corner& corner, double tolerance);
    // False, the outputs untouched, for a cell that is not set or lies at the index limits.
    bool getCellNeighbors(const Cell& cell, Cell& below, Cell& right, Cell& left, Cell& above);
    VelkSurfaceGridPointDataEx neighborCornerData(const Cell& cell, int edge);
    // The cell across the edge is missing, not actual or hidden.
    bool isBorderEdge(const Cell& cell, int edge);
    // Corner k (0 to 2, any other value 3) with the z of its record (0.0 without one).
    static void cornerPoint(const Cell& cell, int k, KoGePoint3d& point);
    // The cell's triangles in their order; their count, -1 for a cell that is not set, 0 for a
    // record without a method bit.
    int cellTriangles(const Cell& cell, VelkSurfaceGridCellTriangles& triangles);
    // The same from the corner points and the corner-0 flags.
    static int trianglesOfCorners(const KoGePoint3d (&corners)[4], std::uint32_t flags,
                                  VelkSurfaceGridCellTriangles& triangles);
    // The cell's midpoint: x and y halfway between corners 0 and 2, z by the method; false, z
    // untouched, without a method bit.
    static bool midpointOfCorners(const KoGePoint3d (&corners)[4], std::uint32_t flags, KoGePoint3d& midpoint);
    bool trianglesForCell(const Cell& cell, KoArray<KoGePoint3d>& a, KoArray<KoGePoint3d>& b, KoArray<KoGePoint3d>& c,
                          KoArray<int>* flagsAB, KoArray<int>* flagsBC, KoArray<int>* flagsCA);
    bool trianglesForPoint(const VelkSurfaceGridPoint& point, KoArray<KoGePoint3d>& a, KoArray<KoGePoint3d>& b,
                           KoArray<KoGePoint3d>& c);
    // z of the plane of the triangle holding (x, y), else of the first within the edge tolerance:
    // kOk; kFailed when none is; z = 0 and kOk for a cell that is not actual.
    VelkSurfaceStatus::Status elevationInCell(const Cell& cell, double x, double y, double& z);
    // z of the first triangle holding (x, y) within the tolerance; false, z untouched, when none does.
    bool planeElevationInCell(const Cell& cell, double x, double y, double tolerance, double& z);
    void XYZRange(double& xMin, double& yMin, double& zMin, double& xMax, double& yMax, double& zMax) const;
    // Edge and corner codes of a location in cell A in terms of cell B (A itself or one of its eight
    // neighbours); false when B does not share the location.
    bool translateCellLocation(const Cell& a, int edge, int corner, const Cell& b, int& edgeInB, int& cornerInB);
    static int commonEdge(int edge1, int corner1, int edge2, int corner2);
    // Two reports of a walk (a cell with an edge or a corner code, and a position) name one place:
    // the first one's codes, expressed in the second's cell, are the second's, and inside a cell the
    // positions agree within 1e-4.
    bool sameRayWalkLocation(const Cell& first, int firstEdge, int firstCorner, double firstX, double firstY,
                             const Cell& second, int edge, int corner, double x, double y);
    bool onCommonVisibleEdge(const Cell& cell1, int edge1, int corner1, const Cell& cell2, int edge2, int corner2,
                             bool& onCommonEdge);

    // The walk along a segment: its start (in the cell locateXY chooses), every crossing with a grid
    // line or node in order along it, and its end; each report after the start names the cell that
    // holds the stretch before it, so consecutive reports share a cell. Ends off the grid are reported
    // in the cell at their indices with z 0.0. The last callback result; false, nothing reported, when
    // an end lies past the index limits; true for a null callback.
    bool enumCellPointsAlongLine(double x1, double y1, double x2, double y2,
                                 VelkSurfaceGrid::CellPointAlongLineCallback callback, void* data);
    // The crossings of the stretch from (x1, y1) to (x2, y2) with the inner triangle edges of a visible
    // cell, ordered from (x1, y1) without repeats, z along the inner edge; empty for a hidden cell.
    void cellInnerEdgeCrossings(double x1, double y1, double x2, double y2, const Cell& cell,
                                KoArray<KoGePoint3d>& points);

    // Cells against a polygon, which must be closed and counter-clockwise. The crossed cells: the
    // actual cells whose inside the polygon's edges pass through; where an edge runs along a cell side,
    // the two cells beside it. 0, or kFailed when a walk fails.
    int collectPolygonCrossedCells(const KoArray<KoGePoint3d>& polygon, VelkSurfaceGridPolygonCells& cells);
    // Fills the actual cells on the requested side that are not crossed, each run of such cells one
    // above the other decided by one midpoint test (inside, only cells within the polygon's box can
    // be), whether it touches a crossed cell or not. Always 0.
    int fillPolygonCells(const KoArray<KoGePoint3d>& polygon, const VelkClip& clip, bool inside,
                         VelkSurfaceGridPolygonCells& cells);
    // Closes the polygon in plan (z 0 first with flattenZ) and turns it counter-clockwise: kOk, or
    // kInvalidBoundary for an empty polygon or one that is not simple.
    static VelkSurfaceStatus::Status preparePolygon(KoArray<KoGePoint3d>& polygon, bool flattenZ);
    // The cells whose corner 0 lies within one cell of the lattice box of the polygon's vertices.
    void polygonCellRange(const KoArray<KoGePoint3d>& polygon, std::int64_t& iMin, std::int64_t& iMax,
                          std::int64_t& jMin, std::int64_t& jMax) const;

    // Construction.
    void setGridStructure(const VelkSurfaceGridGeometry& geometry, const KoGePoint3d& p1, const KoGePoint3d& p2);
    VelkSurfaceGridStatus::Status addPoint(std::int32_t i, std::int32_t j, double z);
    void setPointProcessedFlag(std::int32_t i, std::int32_t j, bool on);
    bool getPointProcessedFlag(std::int32_t i, std::int32_t j);

    // Edits. kNoPoint without a record at (i, j); a second delete finds the record and is kOk. The
    // counters and the z range stay.
    VelkSurfaceGridStatus::Status deletePoint(std::int32_t i, std::int32_t j);
    // kNoPoint, nothing changed, for a node without an elevation; kFailed for a z that is not finite.
    VelkSurfaceGridStatus::Status modifyPoint(std::int32_t i, std::int32_t j, double value, bool relative);
    // The x/y extents of every stored block from its points with an elevation, in the current
    // geometry; a block without such a point has none.
    void recomputeBlockExtents();

    // Polygon enumerations; false for a polygon not valid for clipping. The cells with a side piece
    // inside the polygon (inside pair), or outside it when an outside callback is given, hidden ones
    // too; a polygon inside one cell finds no cell inside. A null callback of the pair used reports
    // nothing.
    bool enumCellsPolygon(KoArray<KoGePoint3d>& polygon, VelkSurfaceGrid::CellCallback inside, void* insideData,
                          VelkSurfaceGrid::CellCallback outside, void* outsideData);
    // The edges of the crossed visible cells by their pieces on each side (whole, or parts when asked
    // for), then every edge of the cells filled on each side with a callback, whatever their
    // visibility. True for an empty polygon.
    bool enumEdgesPolygon(const KoArray<KoGePoint3d>& polygon, VelkSurfaceGrid::EdgePolygonCallback inside,
                          void* insideData, VelkSurfaceGrid::EdgePolygonCallback outside, void* outsideData,
                          bool reportPartial);

    // Clears the bits on every record of the block store.
    void clearFlagsOfAllRecords(std::uint32_t bits);

    // Point enumerations over the point walk.
    bool enumPointsPolygon(KoArray<KoGePoint3d>& polygon, VelkSurfaceGrid::GridPointCallback inside, void* insideData,
                           VelkSurfaceGrid::GridPointCallback outside, void* outsideData);
    // Every triangle of every visible cell, as three points.
    bool enumVisibleCellTriangles(VelkSurface::TriangleCallback callback, void* data);
    // The triangles of every actual cell, or leaf sub-cell, in the order of the cell walk (with
    // visibleOnly, of the visible ones only); false as soon as the callback is.
    using CellTrianglesCallback = bool (*)(const VelkSurfaceGridCellTriangles& triangles, void* data);
    bool walkCellTriangles(bool visibleOnly, CellTrianglesCallback callback, void* data);
    // Every triangle of every actual cell, or leaf sub-cell, visible or not, as one location per
    // cell placed at the point all its triangles share; false as soon as the callback is.
    using CellTriangleLocCallback = bool (*)(VelkSurfaceGridTriangleLoc* location, void* data);
    bool enumCellTriangleLocs(CellTriangleLocCallback callback, void* data);
    // From a location on an edge of a flat region, the next boundary edge round the edge's end
    // vertex (the region on its left): out is on it, seen from the flat side; neighbourVisible tells
    // whether a visible triangle lies across it, and then flatIsHigher whether that triangle's far
    // vertex lies below the region. False when no next edge is found within the eight triangles of
    // a turn (a tolerance can make every triangle round a vertex flat).
    bool stepAroundPointAcrossFlatEdges(const VelkSurfaceGridTriangleLoc& from, VelkSurfaceGridTriangleLoc& out,
                                        bool& neighbourVisible, bool& flatIsHigher);
    // The same cells as their corners, in the same order.
    using CellCornersCallback = bool (*)(const VelkSurfaceGridCellCorners& cell, void* data);
    bool walkCellCorners(bool visibleOnly, CellCornersCallback callback, void* data);
    // The same walk for passes that decide most cells on their elevations: filter(z, flags) sees each
    // cell's corner elevations (0.0 without a record) and corner-0 flags first, and false passes the
    // cell over before its positions are worked out; callback(corners) then as above. Defined in
    // grid/VelkSurfaceGridCellCornersWalk.h.
    template <class Filter, class Callback>
    bool walkFilteredCellCorners(bool visibleOnly, Filter&& filter, Callback&& callback);

    // The "GRS01" stream. A failed read leaves the object as it was.
    bool writeGridInternals(VelkStreamWriteDoubleCallback writeDouble, VelkStreamWriteIntCallback writeInt,
                            VelkStreamWriteBytesCallback writeBytes, void* user, short version) const;
    bool readGridInternals(VelkStreamReadDoubleCallback readDouble, VelkStreamReadIntCallback readInt,
                           VelkStreamReadBytesCallback readBytes, void* user, short version);
    // The name written, empty when the file could not be opened, written or closed.
    VelkSurfaceFilename writeGRSFile(const VelkSurfaceFilename& name, short version) const;
    bool readGRSFile(const VelkSurfaceFilename& name, short version);
    // Binds the object to its grid file: reads it (create false) or only names it (create true).
    // False for open without a path, or when the file cannot be read.
    bool openGridFile(const wchar_t* path, bool create);

    // Stream parts, for the handle's snapshot part and the file form. A geometry read must be finite.
    static bool writeGeometry(const VelkGridStreamOut& out, const VelkSurfaceGridGeometry& geometry);
    static bool readGeometry(const VelkGridStreamIn& in, VelkSurfaceGridGeometry& geometry);
    bool writeInternals(const VelkGridStreamOut& out, short version) const;
    // Reads into this fresh object; the caller swaps it in on success.
    bool readInternals(const VelkGridStreamIn& in, short version);
    // An empty grid with this one's geometry, construction values, options and limits: what a read
    // starts from before the stream overwrites them.
    std::unique_ptr<VelkSurfaceGridImp> emptyCopyForReading() const;
    // Exchanges everything a stream carries (grid, counters, options, geometry) with other; this
    // object's border caches no longer describe it and are dropped.
    void swapGrid(VelkSurfaceGridImp& other);

private:
    // The index rectangle widened to hold (i, j), within the limits; false when past them.
    bool widenedRectangle(std::int32_t i, std::int32_t j, std::int32_t& colBase, std::int32_t& numCols,
                          std::int32_t& rowBase, std::int32_t& numRows) const;
    bool fitsPointNumbers(std::int64_t numCols, std::int64_t numRows, std::int64_t extraRecords) const;
    // The elevation at (x, y), at (s, t) in cell (i, j) away from the grid lines, from the cell's
    // own store's records looked up one by one: for a cell whose records lie in several blocks or
    // outside the store, or a cell other than the common one (visible, method 2, no midpoint).
    VelkSurfaceStatus::Status elevationFromCellRecords(std::int64_t i, std::int64_t j, double s, double t, double x,
                                                       double y, double& z);
    // The elevation at (x, y), at (s, t) in its cell away from the grid lines, from the records of
    // the cell's corners (null for a node without one, read as 0.0).
    VelkSurfaceStatus::Status elevationFromCornerRecords(const Record* const (&records)[4], double s, double t,
                                                         double x, double y, double& z);
    // findElevationAtXY at a spot on a grid line, or whose cell's records lie in several blocks or
    // are served by a derived implementation.
    VelkSurfaceStatus::Status elevationOffTheCommonPath(double x, double y, double& z);
    // The elevation in the visible cell chosen at (x, y), or the one that holds it; the other cases.
    VelkSurfaceStatus::Status elevationInChosenCell(double x, double y, double& z);
    // getPointRecord with create, the source record (when given) copied in.
    Record* createRecord(std::int32_t i, std::int32_t j, const Record* source);
    // The index of a record in the subdivision or the side-point array; -1 when it is not one of them.
    std::int64_t subdivisionIndexOf(const Record* record) const;
    std::int64_t sideIndexOf(const Record* record) const;
    void descendIntoSubCells(double x, double y, VelkSurfaceGridPointDataEx midpoint, Cell& cell);
    void subCell(const Cell& cell, const VelkSurfaceGridPointDataEx& midpoint, int quadrant, Cell& sub);
    bool enumSubCells(const Cell& cell, const VelkSurfaceGridPointDataEx& midpoint,
                      VelkSurfaceGrid::CellCallback callback, void* data, int depth);
    bool enumPointsAtNode(std::int32_t i, std::int32_t j, Record& record, VelkSurfaceGrid::GridPointCallback callback,
                          void* data);
    bool enumSubdivisionPoints(const Cell& cell, const VelkSurfaceGridPointDataEx& midpoint,
                               const VelkSurfaceGridPointLocator& locator, VelkSurfaceGrid::GridPointCallback callback,
                               void* data, int depth);
    void becomeActualCellsAround(std::int32_t i, std::int32_t j);
    // The part of the plan segment within two cells of the index rectangle, where every actual cell
    // lies; false when none is. The ends are kept exactly when they lie inside.
    bool clipToIndexRectangle(const KoGePoint3d& from, const KoGePoint3d& to, KoGePoint3d& start,
                              KoGePoint3d& end) const;
    // Shows or hides the filled cells of a boundary by its type.
    void applyBoundary(VelkSurface::VelkSurfaceBoundaryType type, const VelkSurfaceGridPolygonCells& cells);
    // Clears the visible flag of every cell and leaf sub-cell.
    void hideAllCells();
    // Inserts the point before the first one not nearer to (x, y), unless that one is the same point.
    static void insertByDistance(KoArray<KoGePoint3d>& points, const KoGePoint3d& point, double x, double y);
    bool indexRectangleIsValid() const;
    bool writePointColumns(const VelkGridStreamOut& out) const;
    bool readPointColumns(const VelkGridStreamIn& in, std::vector<std::uint32_t>& storeLinks);
    bool readExtraPoints(const VelkGridStreamIn& in, const std::vector<std::uint32_t>& storeLinks);
    // The blocks that the spans of the column tables fall in (the spans lie in the rectangle).
    std::uint64_t blocksOfSpans(const std::int32_t* firstRow, const std::int32_t* cumulative) const;

    // Fields, in the order of the data model.
    std::int32_t m_numRows = 0;
    std::int32_t m_rowBase = 0;
    std::int32_t m_numCols = 0;
    std::int32_t m_colBase = 0;
    std::int32_t m_numPoints = 0;
    std::int32_t m_numCells = 0;
    double m_zMin = std::numeric_limits<double>::infinity();
    double m_zMax = -std::numeric_limits<double>::infinity();
    VelkSurfaceGridGeometry m_geometry;
    VelkSurfaceGridGeometry m_construction;
    double m_ax = 1.0, m_ay = 0.0, m_bx = 0.0, m_by = 1.0;
    double m_xReciprocal = 1.0, m_yReciprocal = 1.0;
    // The edge tolerance in lattice units as the elevation query takes it, for the tolerance it was
    // computed from, compared by its bits: a host may change the tolerance at any time.
    struct LatticeTolerance {
        std::uint64_t toleranceBits = 0;
        double line[2] = {0.0, 0.0};  // nonnegative 2 tol / spacing: a position closer above a grid line lies on it
        double shift[2] = {0.0, 0.0}; // tol / spacing, by which the lattice position is moved up
    };
    LatticeTolerance latticeToleranceOf(double tolerance) const
    {
        const double lineI = 2.0 * tolerance * m_xReciprocal, lineJ = 2.0 * tolerance * m_yReciprocal;
        return {std::bit_cast<std::uint64_t>(tolerance),
                {lineI > 0.0 ? lineI : 0.0, lineJ > 0.0 ? lineJ : 0.0},
                {tolerance * m_xReciprocal, tolerance * m_yReciprocal}};
    }
    LatticeTolerance m_latticeTolerance; // that of a zero tolerance until the lattice is set
    // The store's cell view, kept up to date by the store itself, beside the lattice terms the
    // elevation query reads with it.
    VelkSurfaceGridFile::CellView m_storeView;
    std::vector<Record> m_sidePoints;                   // array A
    std::vector<SubdivisionRecord> m_subdivisionPoints; // array B
    std::uint32_t m_generalOptions = 0;
    double m_excludeBelow = 0.0;
    double m_excludeAbove = 0.0;
    std::unique_ptr<VelkSurfaceGridFile> m_store;
    // The processed marks of the triangle locations' vertices (waterdrops), kept beside the records
    // and bound to the store: dropped whenever the store is emptied or exchanged.
    std::unique_ptr<VelkSurfaceGridMarks> m_pointMarks;
};
