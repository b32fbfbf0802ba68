// A boundary shows or hides the triangles that the polygon walk finds inside a polygon. Inserted
// as breaklines first, the polygon's edges become TIN edges, so that exactly the triangles inside
// it change; otherwise the triangles it crosses keep their state.
#include <cmath>
#include <memory>
#include <vector>

#include "VelkSurfaceRes.h"
#include "VelkSurfaceTolerances.h"
#include "platform/math/VelkPointInPolygonCheck.h"
#include "platform/utility/VelkProgress.h"
#include "platform/utility/VelkResString.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

constexpr std::uint32_t kBoundaryText = 1000;
// Progress is worth showing only above this many triangles in use.
constexpr std::uint32_t kProgressFromTriangles = 1000;
// Centroids within this of a retained border count as inside it.
constexpr double kRetainedBorderTolerance = 1e-4;

// One progress task over the whole boundary, ended on every way out.
class BoundaryProgress {
public:
    BoundaryProgress(bool show, std::uint32_t total) : m_shown(show)
    {
        if (!m_shown) return;
        VelkSurfaceRes resources;
        VelkResString text;
        text.loadString(kBoundaryText);
        VelkProgress::setProgressTaskStart(text, total, 10);
    }
    ~BoundaryProgress()
    {
        if (m_shown) VelkProgress::setProgressEnd();
    }
    BoundaryProgress(const BoundaryProgress&) = delete;
    BoundaryProgress& operator=(const BoundaryProgress&) = delete;
    bool shown() const { return m_shown; }

private:
    bool m_shown;
};

struct BoundaryStep {
    VelkSurfaceTinImp* tin;
    bool hide;
    std::uint32_t handled = 0;
    std::vector<std::unique_ptr<VelkPointInPolygonCheck>> borders;

    bool showsTriangle(std::uint32_t tri) const
    {
        if (borders.empty()) return true;
        const KoGePoint3d c = tin->getCentroid(tri);
        for (const auto& border : borders)
            if (border->inPolygon(c.x, c.y, true)) return true;
        return false;
    }
};

void setVisibility(VelkSurfaceTinImp& tin, std::uint32_t tri, bool hidden)
{
    if (tin.getDeletedFlag(tri) == hidden) return;
    tin.trackEditedTriangle(tri);
    tin.setDeletedFlag(tri, hidden);
}

bool boundaryStepCallback(std::uint32_t tri, void* user)
{
    auto& step = *static_cast<BoundaryStep*>(user);
    ++step.handled;
    if (step.hide)
        setVisibility(*step.tin, tri, true);
    else if (!step.tin->triangleHasRangePoint(tri) && step.showsTriangle(tri))
        setVisibility(*step.tin, tri, false);
    return true;
}

void hideEveryTriangle(VelkSurfaceTinImp& tin)
{
    (void)tin.enumTriangles(
        [](std::uint32_t tri, void* user) {
            setVisibility(*static_cast<VelkSurfaceTinImp*>(user), tri, true);
            return true;
        },
        &tin, true);
}

} // namespace

VelkSurfaceStatus::Status VelkSurfaceTinImp::addBoundary(KoArray<KoGePoint3d>& polygon,
                                                         VelkSurface::VelkSurfaceBoundaryType type, bool asBreaklines)
{
    VelkSurfaceStatus::Status status = applyBoundary(polygon, type, asBreaklines, true);
    const VelkSurfaceStatus::Status angle = processTrianglesForMaximumAngleFaceToBorder();
    if (status == VelkSurfaceStatus::kOk) status = angle;
    const VelkSurfaceStatus::Status side = processTrianglesForMaximumSideLength();
    return status == VelkSurfaceStatus::kOk ? side : status;
}

VelkSurfaceStatus::Status VelkSurfaceTinImp::applyBoundary(const KoArray<KoGePoint3d>& polygon,
                                                           VelkSurface::VelkSurfaceBoundaryType type,
                                                           bool asBreaklines, bool progress)
{
    if (polygon.length() < 3) return VelkSurfaceStatus::kOk;
    std::uint32_t inUse = 0;
    getNumberOfTriangles(nullptr, &inUse, nullptr);
    if (inUse == 0) return VelkSurfaceStatus::kNoTriangles;
    KoArray<KoGePoint3d> prepared;
    bool small = false;
    if (!preparePolygon(polygon, prepared, &small, true)) return VelkSurfaceStatus::kInvalidBoundary;

    const std::uint32_t edges = static_cast<std::uint32_t>(prepared.length() - 1);
    const BoundaryProgress task(progress && inUse > kProgressFromTriangles,
                                edges + inUse + (asBreaklines ? edges : 0));
    if (asBreaklines) {
        if (const VelkSurfaceStatus::Status inserted = insertBoundaryAsNDBreakline(prepared, task.shown());
            inserted != VelkSurfaceStatus::kOk)
            return inserted;
    }
    if (type == VelkSurface::kHideAllShowInside) hideEveryTriangle(*this);
    BoundaryStep step{this, type == VelkSurface::kHideInside, 0, {}};
    if (type == VelkSurface::kShowInside || type == VelkSurface::kHideAllShowInside)
        for (const KoArray<KoGePoint3d>& border : m_retainedBorders)
            if (!border.isEmpty())
                step.borders.push_back(std::make_unique<VelkPointInPolygonCheck>(border, kRetainedBorderTolerance));
    const VelkSurfaceStatus::Status walked =
        enumTrianglesInOrOnPolygon(prepared, boundaryStepCallback, &step, false, small, task.shown());
    if (walked == VelkSurfaceStatus::kOk && step.handled == 0) return VelkSurfaceStatus::kInvalidPoint;
    return walked;
}

namespace {

// The polygon made of the TIN points along the inserted edges, in plan: positions that coincide
// within the snap distance are kept once.
class TracedPolygon {
public:
    explicit TracedPolygon(double snap) : m_tol(snap, KoGeContext::gTol.equalVector()), m_snap(snap) {}

    bool coincidesWithLast(const KoGePoint3d& p) const { return !m_points.isEmpty() && m_points.last().isEqualTo(p, m_tol); }
    void append(const KoGePoint3d& p) { m_points.append(KoGePoint3d(p.x, p.y, 0.0)); }
    // The points an edge from start to end met, the start first on the first edge, the end last.
    void addEdge(const KoGePoint3d& start, const KoGePoint3d& end, const std::vector<KoGePoint3d>& met)
    {
        if (m_points.isEmpty() && (met.empty() || !flat(met.front()).isEqualTo(flat(start), m_tol))) append(start);
        for (const KoGePoint3d& p : met)
            if (!coincidesWithLast(flat(p))) append(p);
        const KoGePoint3d& last = m_points.last();
        if (std::fabs(end.x - last.x) > m_snap || std::fabs(end.y - last.y) > m_snap) append(end);
    }
    // Closed exactly on its first point, as a prepared polygon is.
    KoArray<KoGePoint3d> take()
    {
        if (m_points.length() > 1 && !(m_points.last() == m_points.first())) {
            if (coincidesWithLast(m_points.first()))
                m_points.last() = m_points.first();
            else
                m_points.append(KoGePoint3d(m_points.first()));
        }
        return m_points;
    }
    bool isEmpty() const { return m_points.isEmpty(); }

private:
    static KoGePoint3d flat(const KoGePoint3d& p) { return {p.x, p.y, 0.0}; }

    KoGeTol m_tol;
    double m_snap;
    KoArray<KoGePoint3d> m_points;
};

} // namespace

VelkSurfaceStatus::Status VelkSurfaceTinImp::insertBoundaryAsNDBreakline(KoArray<KoGePoint3d>& prepared, bool progress)
{
    TracedPolygon traced(VelkSurfaceTolerances::getPointLiesOnPoint());
    std::vector<std::uint32_t> along;
    std::vector<KoGePoint3d> met;
    for (std::int32_t i = 1; i < prepared.length(); ++i) {
        KoArray<KoGePoint3d> edge;
        edge.append(prepared[i - 1]);
        edge.append(prepared[i]);
        // Mode 1 also inserts on hidden triangles without a range point: a boundary follows the
        // network's edges through holes too. Unlocked: the boundary adds no breakline.
        const VelkSurfaceStatus::Status inserted = insertNDBreakline(edge, 1, &along, false, false);
        if (inserted != VelkSurfaceStatus::kOk && inserted != VelkSurfaceStatus::kNoOverlap) return inserted;
        met.clear();
        for (const std::uint32_t point : along) met.push_back(getPoint3d(point));
        traced.addEdge(prepared[i - 1], prepared[i], met);
        if (progress) VelkProgress::tickTask();
    }
    if (!traced.isEmpty()) prepared = traced.take();
    return VelkSurfaceStatus::kOk;
}
