/*
 * Builds a small triangulated height field with neighbour links and lets callers walk it through
 * triangle locations. getTriangleLocAtXY classifies a plan position as a vertex, edge or interior
 * of one triangle, and the resulting FakeLoc steps across edges, around vertices or along a
 * direction by making new locations. Hidden and processed flags live in the mesh, so locations on
 * the same mesh share them. A location holds the mesh by plain pointer, so the mesh must outlive
 * it. The LOD managers made here raise and lower a shared count of live managers.
 */
#include "support/VelkFakeSurface.h"

#include <cmath>
#include <map>
#include <utility>

#include "platform/lod/VelkLODDataSource.h"
#include "platform/lod/VelkLODManager.h"

VelkFakeMesh::VelkFakeMesh(int nx, int ny, double x0, double y0, double h,
                           const std::function<double(double, double)>& z)
    : tolerance(1e-9 * h)
{
    // There is one more point than cells in each direction and i runs fastest, which the index
    // formula below relies on: with nx = 2, point (1, 1) is 1 * 3 + 1 = 4.
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            const double x = x0 + i * h, y = y0 + j * h;
            points.push_back({x, y, z(x, y)});
        }
    auto vertex = [nx](int i, int j) { return std::uint32_t(j * (nx + 1) + i); };
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            // The cut is edge 2 of the lower triangle and edge 0 of the upper one.
            triangles.push_back({vertex(i, j), vertex(i + 1, j), vertex(i + 1, j + 1)});
            triangles.push_back({vertex(i, j), vertex(i + 1, j + 1), vertex(i, j + 1)});
        }
    // Maps each directed edge to its triangle. Both triangles of a cell turn the same way, so a
    // shared edge appears once in each direction and no key is overwritten: in a 1 by 1 mesh,
    // triangle {0, 1, 3} owns (3, 0) and {0, 3, 2} owns (0, 3).
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> owner;
    for (std::uint32_t t = 0; t < triangles.size(); ++t)
        for (int k = 0; k < 3; ++k) owner[{triangles[t][k], triangles[t][(k + 1) % 3]}] = t;
    neighbours.resize(triangles.size());
    for (std::uint32_t t = 0; t < triangles.size(); ++t)
        for (int k = 0; k < 3; ++k) {
            // The neighbour is the owner of the reversed edge; if nobody owns it, the edge lies on
            // the mesh border.
            const auto it = owner.find({triangles[t][(k + 1) % 3], triangles[t][k]});
            neighbours[t][k] = it == owner.end() ? kNoIndex : it->second;
        }
    hidden.assign(triangles.size(), 0);
    processed.assign(points.size(), 0);
}

namespace {

enum class LocKind { kVertex, kEdge, kInside };

double cross2d(double ax, double ay, double bx, double by)
{
    return ax * by - ay * bx;
}

class FakeLoc : public VelkSurfaceTriangleLoc {
public:
    FakeLoc(VelkFakeMesh& mesh, std::uint32_t tri, LocKind kind, int index, double x, double y)
        : m_mesh(&mesh), m_tri(tri), m_kind(kind), m_index(index), m_x(x), m_y(y)
    {
    }

    std::unique_ptr<VelkSurfaceTriangleLoc> clone() const override { return std::make_unique<FakeLoc>(*this); }
    // Stricter than isSameLocation: one vertex seen from two triangles is the same location but
    // not an equal one. Both casts are unchecked, so other must be a FakeLoc.
    bool isEqual(const VelkSurfaceTriangleLoc& other) const override
    {
        const auto& o = static_cast<const FakeLoc&>(other);
        return o.m_kind == m_kind && o.m_tri == m_tri && o.m_index == m_index && isSameLocation(other);
    }
    bool isValid() const override { return m_tri != kNoIndex; }
    bool isSameLocation(const VelkSurfaceTriangleLoc& other) const override
    {
        const auto& o = static_cast<const FakeLoc&>(other);
        // A vertex id does not depend on the triangle it is reached through; all other pairs
        // compare by plan position.
        if (m_kind == LocKind::kVertex && o.m_kind == LocKind::kVertex) return vertexId() == o.vertexId();
        return std::abs(m_x - o.m_x) <= m_mesh->tolerance && std::abs(m_y - o.m_y) <= m_mesh->tolerance;
    }
    double getX() const override { return m_x; }
    double getY() const override { return m_y; }
    double getZ() const override
    {
        if (m_kind == LocKind::kVertex) return corner(m_index).z;
        const KoGePoint3d a = corner(0), b = corner(1), c = corner(2);
        const KoGeVector3d n = (b - a).crossProduct(c - a);
        // Solves the corners' plane for z. For cells of side h, n.z is h * h, so a nonzero side
        // keeps the division valid.
        return a.z - (n.x * (m_x - a.x) + n.y * (m_y - a.y)) / n.z;
    }
    bool getTrianglePoints(KoGePoint3d* p0, KoGePoint3d* p1, KoGePoint3d* p2) const override
    {
        *p0 = corner(0);
        *p1 = corner(1);
        *p2 = corner(2);
        return true;
    }
    bool isTriangleVisible() const override { return !m_mesh->hidden[m_tri]; }
    bool isAtPoint() const override { return m_kind == LocKind::kVertex; }
    bool isOnEdge() const override { return m_kind == LocKind::kEdge; }
    bool isInsideTriangle() const override { return m_kind == LocKind::kInside; }
    bool getPointProcessedFlag() const override { return isAtPoint() && m_mesh->processed[vertexId()]; }
    void setPointProcessedFlag(bool on) override
    {
        // The flag belongs to the vertex, so setting it here shows through the other triangles
        // that share the vertex. Edge and inside locations ignore the call.
        if (isAtPoint()) m_mesh->processed[vertexId()] = on;
    }
    bool getEdgePoints(KoGePoint3d* start, KoGePoint3d* end) const override
    {
        if (!isOnEdge()) return false;
        *start = corner(m_index);
        *end = corner((m_index + 1) % 3);
        return true;
    }
    std::unique_ptr<VelkSurfaceTriangleLoc> getEdgeStartLoc() const override
    {
        return isOnEdge() ? vertexLoc(m_tri, m_index) : nullptr;
    }
    std::unique_ptr<VelkSurfaceTriangleLoc> getEdgeEndLoc() const override
    {
        return isOnEdge() ? vertexLoc(m_tri, (m_index + 1) % 3) : nullptr;
    }
    std::unique_ptr<VelkSurfaceTriangleLoc> getNeighborLoc(bool evenIfHidden) const override
    {
        if (!isOnEdge()) return nullptr;
        const std::uint32_t n = m_mesh->neighbours[m_tri][m_index];
        if (n == kNoIndex || (m_mesh->hidden[n] && !evenIfHidden)) return nullptr;
        // The neighbour runs the shared edge backwards, so its copy of the edge starts at the
        // vertex where this one ends.
        const std::uint32_t endVertex = m_mesh->triangles[m_tri][(m_index + 1) % 3];
        for (int e = 0; e < 3; ++e)
            if (m_mesh->triangles[n][e] == endVertex)
                return std::make_unique<FakeLoc>(*m_mesh, n, LocKind::kEdge, e, m_x, m_y);
        return nullptr;
    }
    std::unique_ptr<VelkSurfaceTriangleLoc> getNextLocAroundPoint() const override
    {
        if (!isAtPoint()) return nullptr;
        // Crosses the edge that ends at this vertex, which leads counter-clockwise around it.
        // Hidden triangles are not skipped, and the walk ends with null at the mesh border.
        const std::uint32_t n = m_mesh->neighbours[m_tri][(m_index + 2) % 3];
        if (n == kNoIndex) return nullptr;
        for (int k = 0; k < 3; ++k)
            if (m_mesh->triangles[n][k] == vertexId()) return vertexLoc(n, k);
        return nullptr;
    }
    std::unique_ptr<VelkSurfaceTriangleLoc> getEdgeMidpointLoc() const override
    {
        if (!isAtPoint()) return nullptr;
        // This is the edge getNextLocAroundPoint crosses, so the midpoint's neighbour is the next
        // triangle around the vertex.
        const int edge = (m_index + 2) % 3;
        const KoGePoint3d a = corner(edge), b = corner(m_index);
        return std::make_unique<FakeLoc>(*m_mesh, m_tri, LocKind::kEdge, edge, (a.x + b.x) / 2, (a.y + b.y) / 2);
    }
    std::unique_ptr<VelkSurfaceTriangleLoc> getNextLocAlongDirection(double dx, double dy) const override
    {
        if (std::abs(dx) < 1e-6 && std::abs(dy) < 1e-6) return nullptr;
        // With a unit direction the exit parameter below is a plan distance and can be compared
        // with the tolerance.
        const double len = std::hypot(dx, dy);
        dx /= len;
        dy /= len;
        double tExit = INFINITY;
        int exitEdge = -1;
        for (int e = 0; e < 3; ++e) {
            const KoGePoint3d a = corner(e), b = corner((e + 1) % 3);
            // c0 is the start's offset to the left of the edge and c1 its rate of change along the
            // direction, both scaled by the edge length. Only edges with negative c1 are being
            // approached from inside, and the nearest is the exit: c0 = 2 and c1 = -1 give t = 2.
            const double c0 = cross2d(b.x - a.x, b.y - a.y, m_x - a.x, m_y - a.y);
            const double c1 = cross2d(b.x - a.x, b.y - a.y, dx, dy);
            if (c1 >= 0) continue;
            const double t = -c0 / c1;
            if (t < tExit) {
                tExit = t;
                exitEdge = e;
            }
        }
        // A zero exit distance means the direction leaves this triangle at once, as from a point
        // on its border heading outwards.
        if (exitEdge < 0 || tExit <= m_mesh->tolerance) return nullptr;
        const double x = m_x + tExit * dx, y = m_y + tExit * dy;
        for (int k = 0; k < 3; ++k) {
            const KoGePoint3d c = corner(k);
            // Corners catch exits within 1e-6 of a cell side, so a path through a vertex yields
            // the vertex and not an edge point just beside it.
            if (std::hypot(c.x - x, c.y - y) <= 1e3 * m_mesh->tolerance) return vertexLoc(m_tri, k);
        }
        return std::make_unique<FakeLoc>(*m_mesh, m_tri, LocKind::kEdge, exitEdge, x, y);
    }

    std::uint32_t vertexId() const { return m_mesh->triangles[m_tri][m_index]; }
    KoGePoint3d corner(int k) const { return m_mesh->points[m_mesh->triangles[m_tri][k]]; }
    std::unique_ptr<FakeLoc> vertexLoc(std::uint32_t tri, int k) const
    {
        const KoGePoint3d p = m_mesh->points[m_mesh->triangles[tri][k]];
        return std::make_unique<FakeLoc>(*m_mesh, tri, LocKind::kVertex, k, p.x, p.y);
    }

private:
    VelkFakeMesh* m_mesh;
    std::uint32_t m_tri;
    LocKind m_kind;
    // Corner number for a vertex, edge number for an edge, 0 for an inside location.
    int m_index;
    double m_x;
    double m_y;
};

} // namespace

std::unique_ptr<VelkSurfaceTriangleLoc> VelkFakeSurfaceImp::getTriangleLocAtXY(double x, double y)
{
    if (!m_mesh) return nullptr;
    const double tol = m_mesh->tolerance;
    // The first containing triangle wins, so a point shared by several reports the lowest index.
    // Hidden triangles are found too.
    for (std::uint32_t t = 0; t < m_mesh->triangles.size(); ++t) {
        KoGePoint3d c[3];
        for (int k = 0; k < 3; ++k) c[k] = m_mesh->points[m_mesh->triangles[t][k]];
        double distance[3];
        bool inside = true;
        for (int e = 0; e < 3 && inside; ++e) {
            const KoGePoint3d a = c[e], b = c[(e + 1) % 3];
            // Signed distance from the edge line, positive inside. The loop stops at the first
            // failed edge and leaves later entries unset; they are read only after all three have
            // passed.
            distance[e] = cross2d(b.x - a.x, b.y - a.y, x - a.x, y - a.y) / std::hypot(b.x - a.x, b.y - a.y);
            inside = distance[e] >= -tol;
        }
        if (!inside) continue;
        // Corners are tested before edges because a corner also lies on two edges. In a unit cell
        // at the origin, (0.5, 0.5) has distances 0.5, 0.5 and 0 in the lower triangle and so
        // becomes its edge 2.
        for (int k = 0; k < 3; ++k)
            if (std::abs(c[k].x - x) <= tol && std::abs(c[k].y - y) <= tol)
                return std::make_unique<FakeLoc>(*m_mesh, t, LocKind::kVertex, k, c[k].x, c[k].y);
        for (int e = 0; e < 3; ++e)
            if (std::abs(distance[e]) <= tol) return std::make_unique<FakeLoc>(*m_mesh, t, LocKind::kEdge, e, x, y);
        return std::make_unique<FakeLoc>(*m_mesh, t, LocKind::kInside, 0, x, y);
    }
    return nullptr;
}

std::uint32_t VelkFakeSurfaceImp::getNumberOfSurfaceTriangles()
{
    return m_mesh ? std::uint32_t(m_mesh->triangles.size()) : 0;
}

bool VelkFakeSurfaceImp::enumTriangles(VelkSurfaceImpEnumTrianglesData* request)
{
    // Without a mesh the surface is empty: success, with no callback made and the request left
    // untouched.
    if (!m_mesh) return true;
    request->imp = this;
    KoArray<KoGePoint3d> corners;
    for (std::uint32_t t = 0; t < m_mesh->triangles.size(); ++t) {
        if (m_mesh->hidden[t]) continue;
        corners.setLength(0);
        for (int k = 0; k < 3; ++k) corners.append(m_mesh->points[m_mesh->triangles[t][k]]);
        // A callback that returns false stops the enumeration, and the caller sees false.
        if (!request->callback(corners, request->data)) return false;
    }
    return true;
}

int VelkFakeSurface::s_liveManagers = 0;

namespace {

class CountedManager : public VelkLODManager {
public:
    CountedManager() : VelkLODManager(new VelkLODDataSource) { ++VelkFakeSurface::s_liveManagers; }
    ~CountedManager() override { --VelkFakeSurface::s_liveManagers; }
};

} // namespace

VelkFakeSurface::VelkFakeSurface(std::shared_ptr<VelkFakeMesh> mesh, bool withSnapshot)
    : m_live(std::make_unique<VelkFakeSurfaceImp>(mesh))
{
    // Both implementations share one mesh, so a flag changed through one is seen through the
    // other.
    if (withSnapshot) m_snapshot = std::make_unique<VelkFakeSurfaceImp>(mesh);
}

VelkLODManager* VelkFakeSurface::createTriangleLODManager()
{
    // The count goes down only when the returned manager is deleted.
    return new CountedManager;
}

VelkLODManager* VelkFakeSurface::createContourLODManager()
{
    return new CountedManager;
}
