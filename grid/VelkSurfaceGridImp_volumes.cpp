// Volumes of the grid against a datum: every cell triangle goes into the volume accumulator, whole
// or clipped to a boundary.
#include "analysis/VelkVolumeAccumulator.h"
#include "grid/VelkSurfaceGridImp.h"
#include "platform/math/VelkClipTriangleToPolygons.h"

namespace {

struct VolumeWalk {
    VelkSurfaceGridImp* grid;
    VelkVolumeAccumulator* accumulator;
    bool visibleOnly;
};

bool addCellTriangles(VelkSurfaceGridCell& cell, void* data)
{
    auto& walk = *static_cast<VolumeWalk*>(data);
    if (walk.visibleOnly && !cell.isVisible()) return true;
    VelkSurfaceGridCellTriangles triangles;
    walk.grid->cellTriangles(cell, triangles);
    for (int t = 0; t < triangles.count; ++t) walk.accumulator->addTriangle(triangles.a(t), triangles.b(t), triangles.c(t));
    return true;
}

} // namespace

bool VelkSurfaceGridImp::volume(double& net, double& below, double& above, double datum)
{
    const std::unique_ptr<VelkVolumeAccumulator> accumulator = VelkVolumeAccumulator::create();
    accumulator->setDatum(datum);
    VolumeWalk walk{this, accumulator.get(), true};
    if (!enumCells(&addCellTriangles, &walk)) return false;
    net = accumulator->sums().net;
    below = accumulator->sums().below;
    above = accumulator->sums().above;
    return true;
}

bool VelkSurfaceGridImp::boundedVolume(const KoArray<KoGePoint3d>& boundary, double& net, double& below, double& above,
                                       double& planArea, double datum)
{
    const std::unique_ptr<VelkVolumeAccumulator> accumulator = VelkVolumeAccumulator::createClipped(boundary);
    if (accumulator->clipper() && !accumulator->clipper()->isValid()) return false;
    accumulator->setDatum(datum);
    // Every cell counts here, hidden ones too: the boundary decides what is measured.
    VolumeWalk walk{this, accumulator.get(), false};
    if (!enumCells(&addCellTriangles, &walk)) return false;
    net = accumulator->sums().net;
    below = accumulator->sums().below;
    above = accumulator->sums().above;
    planArea = accumulator->sums().planArea;
    return true;
}
