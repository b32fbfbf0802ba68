// Volumes of the grid against a datum: every cell triangle goes into the volume accumulator, whole
// or clipped to a boundary.
#include "analysis/VelkVolumeAccumulator.h"
#include "grid/VelkSurfaceGridImp.h"
#include "platform/math/VelkClipTriangleToPolygons.h"

namespace {

bool addCellTriangles(const VelkSurfaceGridCellTriangles& triangles, void* accumulator)
{
    for (int t = 0; t < triangles.count; ++t)
        static_cast<VelkVolumeAccumulator*>(accumulator)->addTriangle(triangles.a(t), triangles.b(t), triangles.c(t));
    return true;
}

} // namespace

bool VelkSurfaceGridImp::volume(double& net, double& below, double& above, double datum)
{
    const std::unique_ptr<VelkVolumeAccumulator> accumulator = VelkVolumeAccumulator::create();
    accumulator->setDatum(datum);
    if (!walkCellTriangles(true, &addCellTriangles, accumulator.get())) return false;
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
    if (!walkCellTriangles(false, &addCellTriangles, accumulator.get())) return false;
    net = accumulator->sums().net;
    below = accumulator->sums().below;
    above = accumulator->sums().above;
    planArea = accumulator->sums().planArea;
    return true;
}
