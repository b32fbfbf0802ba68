#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "VelkSurface.h"
#include "VelkSurfaceExport.h"
#include "VelkSurfaceFilename.h"
#include "VelkSurfaceGridCell.h"
#include "VelkSurfaceGridPoint.h"
#include "VelkSurfaceStreamCallbacks.h"

class KoGeLineSeg3d;
class VelkSurfaceGridImp;

// Result of the grid-only edits.
struct VelkSurfaceGridStatus {
    enum Status : int {
        kOk = 0,          // also a point dropped by the exclusion limits or the data clip
        kPointExists = 1, // the node already has an elevation
        kNoPoint = 2,     // no record stored at the node
        kFailed = 3,      // no record can be had there (outside the index limits), a non-finite z
        kCellNotSet = 4,  // the cell value is not set
    };
};

// The grid surface handle that the host holds: elevations at the nodes of a regular lattice that may
// be rotated about its origin. Node (i, j) lies at origin + i * (xs cos t, xs sin t) + j * (-ys sin t,
// ys cos t). The handle owns its live implementation, an optional snapshot and, while the snapshot is
// being edited, the saved live implementation.
//
// Index limits: node indices lie in [-2^31 + 2, 2^31 - 2], the index rectangle spans at most 2^24
// columns and 2^24 rows and at most 2^32 - 1 point numbers, and the block table at most 2^20 blocks
// of 64 x 64 nodes. A record that would pass a limit is not created.
class VELK_EXPORT VelkSurfaceGrid : public VelkSurface {
public:
    // Cell corners counter-clockwise from the lower left; 4 means none.
    enum VelkSurfaceGridCellPoint : int {
        kLowerLeft = 0,
        kLowerRight = 1,
        kUpperRight = 2,
        kUpperLeft = 3,
        kNoCellPoint = 4,
    };
    // Edge e joins corner e - 1 to corner e; 4 means none.
    enum VelkSurfaceGridCellEdge : int {
        kLeftEdge = 0,
        kBottomEdge = 1,
        kRightEdge = 2,
        kTopEdge = 3,
        kNoCellEdge = 4,
    };
    enum GridCellTriangulation : int {
        kDiagonal02 = 0,    // (3, 0, 2), (1, 2, 0)
        kDiagonal13 = 1,    // (0, 1, 3), (2, 3, 1)
        kFourTriangles = 2, // four triangles around the cell's midpoint
    };
    enum VelkSurfaceGridGeneralOptions : std::uint32_t {
        kExcludeElevationsLessThan = 0x2,
        kExcludeElevationsGreaterThan = 0x4,
    };
    // The grid keeps no callbacks of its own beyond the build callbacks of every surface.
    struct VelkSurfaceGridCallbacks {};

    using CellCallback = bool (*)(VelkSurfaceGridCell& cell, void* data);
    using GridPointCallback = bool (*)(VelkSurfaceGridPoint& point, void* data);
    // One report of the walk along a segment: the cell, the edge or corner the point lies on (at most
    // one of them other than 4), its position and elevation.
    using CellPointAlongLineCallback = bool (*)(VelkSurfaceGridCell& cell, VelkSurfaceGridCellEdge edge,
                                                VelkSurfaceGridCellPoint corner, double x, double y, double z,
                                                void* data);
    using EdgePolygonCallback = bool (*)(VelkSurfaceGridCell& cell, VelkSurfaceGridCellEdge edge, void* data,
                                         bool partial);

    // Factories of file-backed grids; the host hands what they return to close. The second and third
    // strings are accepted and not used.
    // A grid bound to path (the file is written by close); null only when the binding fails.
    static VelkSurfaceGrid* create(const wchar_t* path, const wchar_t* unused1, const wchar_t* unused2);
    // The grid read from the file at path; null for a null or empty path or a file that cannot be read.
    static VelkSurfaceGrid* open(const wchar_t* path, const wchar_t* unused1, const wchar_t* unused2);
    // Writes a file-backed grid to its file unless discard (nothing without a file name), then deletes
    // it. False when the write failed; the grid is deleted either way.
    static bool close(VelkSurfaceGrid* grid, bool discard);

    VelkSurfaceGrid();
    VelkSurfaceGrid(double originX, double originY, double xSpacing, double ySpacing, double orientation);
    // A copy of the other's live implementation and snapshot, with default name, description and
    // callbacks; no level-of-detail managers.
    VelkSurfaceGrid(const VelkSurfaceGrid& other);
    // The saved implementation of an edit in progress stays.
    VelkSurfaceGrid& operator=(const VelkSurfaceGrid& other);
    ~VelkSurfaceGrid() override;
    VelkSurface* clone() override;

    VelkSurfaceStatus::Status createSnapshot() override;
    // kNoSnapshot without one. The cells come from the snapshot; name, description, options, limits,
    // callbacks and the elevation test stay those of the live grid.
    VelkSurfaceStatus::Status restoreSnapshot() override;
    VelkSurfaceStatus::Status removeSnapshot() override;
    // Without a snapshot (or during an edit) nothing happens.
    void startEditSnapshot() override;
    // Without an edit in progress nothing happens.
    void endEditSnapshot() override;
    bool hasSnapshot() const { return m_snapshot != nullptr; }

    // Options, limits and structure.
    VelkSurfaceGridGeneralOptions getGeneralOptions() const;
    void setGeneralOptions(const VelkSurfaceGridGeneralOptions& options);
    double getExcludePointsWithElevationsLessThan() const;
    void setExcludePointsWithElevationsLessThan(double z);
    double getExcludePointsWithElevationsGreaterThan() const;
    void setExcludePointsWithElevationsGreaterThan(double z);
    std::int32_t numCols() const;
    std::int32_t numRows() const;
    // Cells that became actual by additions, and points added; neither is ever lowered.
    std::int32_t numCells() const;
    std::int32_t numPoints() const;
    double XSpacing() const;
    double YSpacing() const;
    // A spacing that is not positive becomes 1.0. Changes of geometry move no stored extents.
    void setSpacing(double xSpacing, double ySpacing);
    void origin(double& x, double& y) const;
    void setOrigin(double x, double y);
    double orientation() const;
    void setOrientation(double radians);
    // Sets the geometry and the index rectangle covering the box of p1 and p2 (on a grid holding
    // records the rectangle only widens; a box past the index limits keeps the rectangle).
    void setGridStructure(double originX, double originY, double xSpacing, double ySpacing, double orientation,
                          const KoGePoint3d& p1, const KoGePoint3d& p2);
    void indexRange(std::int32_t& iMin, std::int32_t& jMin, std::int32_t& iMax, std::int32_t& jMax) const;
    // x and y from the stored block extents (the largest double and its negative when empty); z from
    // the elevations added (+infinity and -infinity when none).
    void XYZRange(double& xMin, double& yMin, double& zMin, double& xMax, double& yMax, double& zMax) const;
    // The node indices of the cell holding (x, y); false, i and j untouched, when they pass the index
    // limits (a far or non-finite position lies in no cell).
    bool ijFromXY(double x, double y, std::int32_t& i, std::int32_t& j) const;
    void xyFromIJ(std::int32_t i, std::int32_t j, double& x, double& y) const;
    // The other lattice's nodes coincide with this grid's: its origin is on a node, and it is turned
    // by a multiple of pi with equal spacings or by a quarter turn more with swapped spacings.
    bool isCompatibleWith(double xSpacing, double ySpacing, double originX, double originY, double orientation) const;
    int gridVersionNumber() const { return 1; }
    // The point's number in 0 .. maxPointNumber - 1; 0xFFFFFFFF for a point the grid does not hold.
    std::uint32_t getPointNumber(VelkSurfaceGridPoint& point) const;
    std::uint32_t maxPointNumber() const;
    static VelkSurfaceGridCellEdge nextEdge(VelkSurfaceGridCellEdge edge);
    static VelkSurfaceGridCellPoint nextPoint(VelkSurfaceGridCellEdge edge);
    void getSurfaceGridCallbacks(VelkSurfaceGridCallbacks& callbacks) const;
    void setSurfaceGridCallbacks(VelkSurfaceGridCallbacks* callbacks);
    bool reConfigureSurface() override;

    // Points, cells and edits.
    // True, the point set, when node (i, j) has an elevation; else the point is left as it is.
    bool gridPointAtIJ(VelkSurfaceGridPoint& point, std::int32_t i, std::int32_t j) const;
    // True when cell (i, j) is actual; otherwise the cell is reset.
    bool cellAtIJ(std::int32_t i, std::int32_t j, VelkSurfaceGridCell& cell) const;
    // The actual cell, or leaf sub-cell, holding (x, y); false with the cell reset when none does.
    bool cellContainingXY(double x, double y, VelkSurfaceGridCell& cell) const;
    // The cell of (x, y) with the edge or corner it lies on within tolerance; false (cell reset, edge
    // and corner 4) when that cell is not actual.
    bool locateXY(double x, double y, VelkSurfaceGridCell& cell, VelkSurfaceGridCellEdge& edge,
                  VelkSurfaceGridCellPoint& corner, double tolerance) const;
    static bool cellCorners(const VelkSurfaceGridCell& cell, VelkSurfaceGridPoint& p00, VelkSurfaceGridPoint& p10,
                            VelkSurfaceGridPoint& p01, VelkSurfaceGridPoint& p11);
    // The cells below, right, left and above, set without a test; all reset for a cell that is not set
    // or whose neighbours pass the index limits.
    void getCellNeighbors(const VelkSurfaceGridCell& cell, VelkSurfaceGridCell& below, VelkSurfaceGridCell& right,
                          VelkSurfaceGridCell& left, VelkSurfaceGridCell& above) const;
    static bool cellMidPoint(const VelkSurfaceGridCell& cell, double& x, double& y, double& z);
    void setTriangulationMethod(VelkSurfaceGridCell& cell, GridCellTriangulation method);
    bool getTriangulationMethod(VelkSurfaceGridCell& cell, GridCellTriangulation& method) const;
    bool trianglesForCell(VelkSurfaceGridCell& cell, KoArray<KoGePoint3d>& a, KoArray<KoGePoint3d>& b,
                          KoArray<KoGePoint3d>& c) const;
    // The triangles of the actual cells around the point that have it as a vertex; always false.
    bool trianglesForPoint(const VelkSurfaceGridPoint& point, KoArray<KoGePoint3d>& a, KoArray<KoGePoint3d>& b,
                           KoArray<KoGePoint3d>& c) const;
    VelkSurfaceGridStatus::Status addPoint(std::int32_t i, std::int32_t j, double z);
    VelkSurfaceGridStatus::Status deletePoint(std::int32_t i, std::int32_t j);
    VelkSurfaceGridStatus::Status modifyPoint(std::int32_t i, std::int32_t j, double value, bool relative);
    // Not supported: kFailed, nothing changes.
    VelkSurfaceGridStatus::Status subdivideCell(VelkSurfaceGridCell& cell, double z, double* right, double* bottom,
                                                double* left, double* top);
    VelkSurfaceGridStatus::Status setVisibility(VelkSurfaceGridCell& cell, bool visible);
    // Straight to the live implementation, without the base's lookup of it: hosts query elevations
    // by the million.
    VelkSurfaceStatus::Status findElevationAtXY(double x, double y, double& z) override;
    // numCells x 4, whatever the cells' methods.
    std::uint32_t getNumberOfSurfaceTriangles() override;
    std::uint32_t getNumberOfSurfacePoints() override;
    std::uint32_t getAllActivePoints() const override;

    // Enumerations and queries; false when a callback stopped them.
    bool enumCells(CellCallback callback, void* data);
    using VelkSurface::enumPoints;
    bool enumPoints(GridPointCallback callback, void* data, bool byColumns) const;
    bool enumPointsPolygon(KoArray<KoGePoint3d>& polygon, GridPointCallback inside, void* insideData,
                           GridPointCallback outside, void* outsideData) const;
    // Every triangle of every visible cell as three points, in the cell's triangle order.
    bool enumTriangles(TriangleCallback callback, void* data);
    bool enumPointsAlongLine(double x1, double y1, double x2, double y2, CellPointAlongLineCallback callback,
                             void* data);
    using VelkSurface::enumPointsAlongLine;
    bool enumEdgesPolygon(const KoArray<KoGePoint3d>& polygon, EdgePolygonCallback inside, void* insideData,
                          EdgePolygonCallback outside, void* outsideData, bool reportPartial);
    bool enumCellsPolygon(KoArray<KoGePoint3d>& polygon, CellCallback inside, void* insideData, CellCallback outside,
                          void* outsideData);
    bool enumContourBandsPolygon(const KoArray<KoGePoint3d>& polygon, ContourBandCallback inside, void* insideData,
                                 ContourBandCallback outside, void* outsideData,
                                 std::vector<std::pair<double, double>>& bands, bool split) override;
    bool enumTrianglesPolygon(const KoArray<KoGePoint3d>& polygon, TriangleCallback callback, void* data,
                              bool inside) override;
    bool enumTrianglesInOrOnPolygon(const KoArray<KoGePoint3d>& polygon, TriangleInOrOnCallback callback, void* data,
                                    bool inside) override;
    // kOk when the walk along the segment succeeded, else kFailed.
    VelkSurfaceStatus::Status findPointsAlongLine(const KoGeLineSeg3d& line, KoArray<KoGePoint3d>& points) override;

    // The "GRS01" stream through host callbacks, the live grid and (from version 197) its snapshot.
    // A failed read leaves the grid and its snapshot as they were.
    bool writeGridInternals(VelkStreamWriteDoubleCallback writeDouble, VelkStreamWriteIntCallback writeInt,
                            VelkStreamWriteBytesCallback writeBytes, void* user, short version) const;
    bool readGridInternals(VelkStreamReadDoubleCallback readDouble, VelkStreamReadIntCallback readInt,
                           VelkStreamReadBytesCallback readBytes, void* user, short version);
    // The grid file: the current geometry, then the live grid's internals. The name written (a new
    // temporary file for an empty name), empty when the file could not be opened, written or closed.
    VelkSurfaceFilename writeGRSFile(const VelkSurfaceFilename& name, short version) const;
    // False, the grid as it was, when the file cannot be opened or read.
    bool readGRSFile(const VelkSurfaceFilename& name, short version);

protected:
    VelkSurfaceImp* imp() const override;
    VelkSurfaceImp* snapshotImp() const override;
    // None until grid level of detail exists.
    VelkLODManager* createTriangleLODManager() override;
    // Deletes the live implementation and takes ownership of the given one.
    void setImp(VelkSurfaceGridImp* imp);

private:
    std::unique_ptr<VelkSurfaceGridImp> m_imp;
    std::unique_ptr<VelkSurfaceGridImp> m_snapshot;
    std::unique_ptr<VelkSurfaceGridImp> m_saved;
};
