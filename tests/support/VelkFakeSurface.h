/*
 * Declares a lattice mesh, a surface implementation that answers location and triangle queries
 * from it, and a surface handle that exposes such implementations to the base class. The base
 * reaches them through imp() and snapshotImp(), while tests reach the same objects through live()
 * and snapshot(). The mesh is shared by pointer, so a test can change its flags or points and the
 * next query sees the change. The remaining overrides are fixed answers, mostly failure, zero or
 * no action, and leave their output arguments unwritten.
 */
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "VelkSurface.h"
#include "foundation/VelkSurfaceImp.h"
#include "foundation/VelkSurfaceTriangleLoc.h"

// A triangulated square lattice over an analytic height function: nx by ny cells of side h from
// (x0, y0), each cut by its diagonal from lower left to upper right.
//    (i,j+1)---(i+1,j+1)
//       | upper  /  |
//       |      /    |
//       |    / lower|
//     (i,j)-----(i+1,j)
struct VelkFakeMesh {
    // Needs a positive h: a negative one would make the tolerance negative, and the location tests
    // compare against it. The height function is called once for each lattice point, during
    // construction only.
    VelkFakeMesh(int nx, int ny, double x0, double y0, double h, const std::function<double(double, double)>& z);

    // Row by row from y0 upwards, with (nx + 1) * (ny + 1) entries; a 2 by 1 mesh has 6 points and
    // 4 triangles.
    std::vector<KoGePoint3d> points;
    std::vector<std::array<std::uint32_t, 3>> triangles;  // counter-clockwise corners
    std::vector<std::array<std::uint32_t, 3>> neighbours; // across edge k (corner k to k + 1)
    // One entry per triangle, nonzero when hidden. The constructor leaves all triangles visible;
    // tests set entries directly.
    std::vector<char> hidden;
    // One entry per point, not per triangle, so the mark is common to the triangles around a
    // vertex.
    std::vector<char> processed;
    // Plan distance within which positions count as equal, 1e-9 of the cell side, so it scales
    // with the mesh.
    double tolerance;
};

// A surface implementation over a fake mesh: only what the base's own operations call is real.
class VelkFakeSurfaceImp : public VelkSurfaceImp {
public:
    // A null mesh is allowed and makes an empty surface: no location is found and the triangle
    // count is 0.
    explicit VelkFakeSurfaceImp(std::shared_ptr<VelkFakeMesh> mesh = nullptr) : m_mesh(std::move(mesh)) {}
    // Dereferences the mesh, so call it only on an implementation that was given one.
    VelkFakeMesh& mesh() { return *m_mesh; }

    // Null when the position is outside the mesh or there is no mesh. The result refers to the
    // mesh without owning it.
    std::unique_ptr<VelkSurfaceTriangleLoc> getTriangleLocAtXY(double x, double y) override;
    // Counts hidden triangles as well, unlike enumTriangles, which skips them.
    std::uint32_t getNumberOfSurfaceTriangles() override;
    bool enumTriangles(VelkSurfaceImpEnumTrianglesData* request) override;

    // Returns false without writing the volumes, so a caller must check the result before reading
    // them.
    bool volume(double&, double&, double&, double) override { return false; }
    bool boundedVolume(const KoArray<KoGePoint3d>&, double&, double&, double&, double&, double) override
    {
        return false;
    }
    // Both range queries leave the points as the caller set them.
    void getRange(KoGePoint3d*, KoGePoint3d*) override {}
    void getUserDataRange(KoGePoint3d*, KoGePoint3d*) override {}
    VelkSurfaceStatus::Status findElevationAtXY(double, double, double&) override { return VelkSurfaceStatus::kFailed; }
    VelkSurfaceStatus::Status findElevationAtXYByNaturalNeighbor(double, double, double&) override
    {
        return VelkSurfaceStatus::kFailed;
    }
    VelkSurfaceStatus::Status findIntersectionWithSurface(const KoGePoint3d&, const KoGeVector3d&,
                                                          KoGePoint3d&) override
    {
        return VelkSurfaceStatus::kFailed;
    }
    VelkSurfaceStatus::Status findIntersectionsWithSurface(const KoGePoint3d&, const KoGeVector3d&,
                                                           std::vector<KoGePoint3d>&, int) override
    {
        return VelkSurfaceStatus::kFailed;
    }
    bool enumBorders(VelkSurface::BorderCallback, void*, VelkSurface::VelkSurfaceBorderType, bool, bool) override
    {
        return false;
    }
    bool enumSurfacePoints(VelkSurface::SurfacePointCallback, void*) override { return false; }
    bool enumSurfacePointsPolygon(KoArray<KoGePoint3d>&, VelkSurface::SurfacePointCallback, void*,
                                  VelkSurface::SurfacePointCallback, void*) override
    {
        return false;
    }
    bool enumPointsAlongLine(const KoGePoint3d&, const KoGePoint3d&, VelkSurface::PointAlongLineCallback,
                             void*) override
    {
        return false;
    }
    bool enumPointsAlongLine(const KoGeLineSeg3d&, VelkSurface::PointsAlongSegmentCallback, void*) override
    {
        return false;
    }
    // Stays 0 even with a mesh, so it does not bound the triangle indices used by the locations.
    std::uint64_t getTriangleIdCount() override { return 0; }
    bool getElevationRange(bool, double&, double&) override { return false; }
    // Does nothing: marks set through a location stay until they are reset through a location or
    // in the mesh itself.
    void clearProcessedFlagTriangles() override {}
    bool enumContourBands(VelkSurfaceImpEnumContourBandsData*) override { return false; }
    bool enumPoints(VelkSurfaceImpEnumPointsData*) override { return false; }
    void emptyAll(bool, bool) override {}
    void resetForRebuild() override {}
    VelkSurfaceStatus::Status addBoundary(KoArray<KoGePoint3d>&, VelkSurface::VelkSurfaceBoundaryType, bool) override
    {
        return VelkSurfaceStatus::kFailed;
    }
    VelkSurfaceStatus::Status raiseLower(double) override { return VelkSurfaceStatus::kFailed; }
    VelkSurfaceStatus::Status deleteLineAtXY(double, double) override { return VelkSurfaceStatus::kFailed; }
    VelkSurfaceStatus::Status transformBy(const KoGeMatrix3d&) override { return VelkSurfaceStatus::kFailed; }
    bool pointIsVisible(VelkSurfacePoint*) override { return false; }
    bool isVisiblePoint(double, double) override { return false; }
    bool pointsConnected(double, double, double, double) override { return false; }
    bool enableWrite(bool) override { return false; }

private:
    // Shared with the test and with a snapshot made from the same mesh; the last holder frees it.
    std::shared_ptr<VelkFakeMesh> m_mesh;
};

// A surface handle over a live and an optional snapshot fake implementation.
class VelkFakeSurface : public VelkSurface {
public:
    // The snapshot, when requested, uses the same mesh as the live implementation and is not a
    // copy of its state.
    explicit VelkFakeSurface(std::shared_ptr<VelkFakeMesh> mesh = nullptr, bool withSnapshot = false);
    // Copies the base part; the copy gets a fresh implementation.
    VelkFakeSurface(const VelkFakeSurface& other) : VelkSurface(other), m_live(std::make_unique<VelkFakeSurfaceImp>())
    {
    }
    // Present in copies as well, but a copy's implementation has no mesh, so mesh() must not be
    // called on it.
    VelkFakeSurfaceImp& live() { return *m_live; }
    // Null unless the surface was built with a snapshot; copies have none.
    VelkFakeSurfaceImp* snapshot() { return m_snapshot.get(); }

    VelkSurface* clone() override { return nullptr; }
    // The snapshot calls change nothing: whether a snapshot exists is settled in the constructor.
    VelkSurfaceStatus::Status createSnapshot() override { return VelkSurfaceStatus::kFailed; }
    VelkSurfaceStatus::Status restoreSnapshot() override { return VelkSurfaceStatus::kFailed; }
    VelkSurfaceStatus::Status removeSnapshot() override { return VelkSurfaceStatus::kFailed; }
    void startEditSnapshot() override {}
    void endEditSnapshot() override {}
    std::uint32_t getNumberOfSurfacePoints() override { return 0; }
    // A fixed 0 that ignores the mesh; the real count comes from live().
    std::uint32_t getNumberOfSurfaceTriangles() override { return 0; }
    bool enumContourBandsPolygon(const KoArray<KoGePoint3d>&, ContourBandCallback, void*, ContourBandCallback, void*,
                                 std::vector<std::pair<double, double>>&, bool) override
    {
        return false;
    }
    bool enumTrianglesPolygon(const KoArray<KoGePoint3d>&, TriangleCallback, void*, bool) override { return false; }
    bool enumTrianglesInOrOnPolygon(const KoArray<KoGePoint3d>&, TriangleInOrOnCallback, void*, bool) override
    {
        return false;
    }
    std::uint32_t getAllActivePoints() const override { return 0; }
    bool reConfigureSurface() override { return false; }
    VelkSurfaceStatus::Status findPointsAlongLine(const KoGeLineSeg3d&, KoArray<KoGePoint3d>&) override
    {
        // Fails without touching the point array.
        return VelkSurfaceStatus::kFailed;
    }
    // Creates counted stand-in managers, so that ownership can be observed.
    static int s_liveManagers;

protected:
    // Ownership stays with this object; the pointer is valid as long as the surface lives.
    VelkSurfaceImp* imp() const override { return m_live.get(); }
    VelkSurfaceImp* snapshotImp() const override { return m_snapshot.get(); }
    // Each call makes a new manager and raises s_liveManagers by one.
    VelkLODManager* createTriangleLODManager() override;
    VelkLODManager* createContourLODManager() override;

private:
    std::unique_ptr<VelkFakeSurfaceImp> m_live;
    std::unique_ptr<VelkFakeSurfaceImp> m_snapshot;
};
