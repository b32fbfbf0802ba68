#include "analysis/VelkVolumeAccumulator.h"
#include "platform/math/VelkClipTriangleToPolygons.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

struct VolumeWalk {
    VelkSurfaceTinImp* tin;
    VelkVolumeAccumulator* accumulator;
};

// Every visible triangle of the network goes to the accumulator; hidden ones (outside a boundary,
// or exterior at the range points) do not count.
bool volumeTriangleCallback(std::uint32_t tri, void* user)
{
    auto& walk = *static_cast<VolumeWalk*>(user);
    if (walk.tin->getDeletedFlag(tri)) return true;
    KoGePoint3d corners[3];
    walk.tin->getPoints(tri, corners);
    walk.accumulator->addTriangle(corners[0], corners[1], corners[2]);
    return true;
}

bool accumulateVisibleTriangles(VelkSurfaceTinImp& tin, VelkVolumeAccumulator& accumulator)
{
    VolumeWalk walk{&tin, &accumulator};
    return tin.enumTriangles(&volumeTriangleCallback, &walk, true);
}

} // namespace

bool VelkSurfaceTinImp::volume(double& net, double& below, double& above, double datum)
{
    const auto accumulator = VelkVolumeAccumulator::create();
    accumulator->setDatum(datum);
    if (!accumulateVisibleTriangles(*this, *accumulator)) return false;
    const VelkVolumeSums& sums = accumulator->sums();
    net = sums.net;
    below = sums.below;
    above = sums.above;
    return true;
}

// A boundary around the whole visible surface clips nothing: the accumulator sums every triangle
// that the boundary misses whole, so such a boundary gives exactly the unclipped numbers.
bool VelkSurfaceTinImp::boundedVolume(const KoArray<KoGePoint3d>& boundary, double& net, double& below, double& above,
                                      double& planArea, double datum)
{
    const auto accumulator = VelkVolumeAccumulator::createClipped(boundary);
    accumulator->setDatum(datum);
    if (accumulator->clipper() && !accumulator->clipper()->isValid()) return false;
    if (!accumulateVisibleTriangles(*this, *accumulator)) return false;
    const VelkVolumeSums& sums = accumulator->sums();
    net = sums.net;
    below = sums.below;
    above = sums.above;
    planArea = sums.planArea;
    return true;
}
