// A boundary shows or hides the triangles that the polygon walk finds inside a polygon. Inserted
// as breaklines first, the polygon's edges become TIN edges, so that exactly the triangles inside
// it change; otherwise the triangles it crosses keep their state.
#include <memory>

#include "VelkSurfaceRes.h"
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

// TODO(issue 13): the insertion through the network comes with breakline loading.
VelkSurfaceStatus::Status VelkSurfaceTinImp::insertBoundaryAsNDBreakline(KoArray<KoGePoint3d>&, bool)
{
    return VelkSurfaceStatus::kFailed;
}
