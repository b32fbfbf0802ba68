/*
 * Editing entry points of the surface, which hand the work to the implementation object in m_imp
 * and pass its status back to the caller. Some calls go straight through. Others first check their
 * input, put temporary settings in place for one run, or build a short-lived simplifier or refiner
 * that works directly on m_imp. Because those helpers hold the raw pointer, edits made through
 * them land in this surface, not in a copy.
 */
#include <memory>

#include "VelkSurfaceTin.h"
#include "derived/simplify/VelkMultipleChoiceSimplifier.h"
#include "derived/simplify/VelkQTRandomPointsSimplifier.h"
#include "derived/simplify/VelkQuadricPairCompaction.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkTinRefiner.h"

// The index test comes first so that ownerTriangle is asked only about a real point. The point
// must exist but belong to no triangle yet, while the triangle to be split must already be part of
// the network.
VelkSurfaceStatus::Status VelkSurfaceTin::addTrianglesForPointsSpotOnEdge(std::uint32_t point, std::uint32_t tri,
                                                                          VelkSurfaceTinTriangleEdge edge,
                                                                          bool makeVisible, bool legalize)
{
    // A vertex of the network would end up in two stars.
    if (!isPointIndex(point) || m_imp->ownerTriangle(point) != kNoIndex) return VelkSurfaceStatus::kInvalidPoint;
    // A freed record's neighbour field is a list link: the split would stitch free records in.
    if (!m_imp->isInNetwork(tri)) return VelkSurfaceStatus::kFailed;
    return m_imp->addTrianglesForPointsSpotOnEdge(point, tri, edge, makeVisible, legalize);
}

VelkSurfaceStatus::Status VelkSurfaceTin::modifyPoint(std::uint32_t point, double z, bool relative)
{
    return m_imp->modifyPoint(point, z, relative);
}

VelkSurfaceStatus::Status VelkSurfaceTin::modifyPointAtXY(double x, double y, double z, bool relative)
{
    std::uint32_t point = kNoIndex;
    const VelkSurfaceStatus::Status found = m_imp->findPointAtXY(x, y, &point, 1.0);
    // A failed search leaves no usable index, so its status goes back unchanged and no height is
    // touched.
    if (found != VelkSurfaceStatus::kOk) return found;
    return m_imp->modifyPoint(point, z, relative);
}

// Runs the length pass with a one-off limit, then puts the options back. With a stored limit of
// 50, a call with 20 works at 20 and leaves 50 behind; a call with -1 skips the override and works
// at 50.
VelkSurfaceStatus::Status VelkSurfaceTin::processTrianglesForMaximumSideLength(double length)
{
    const double storedLength = m_imp->maximumSideLength();
    const std::uint32_t options = m_imp->generalOptions();
    if (length >= 0.0) m_imp->setMaximumSideLength(length);
    // The pass runs with the option bit added to whatever is already set, so the other options
    // still apply during the run.
    m_imp->setGeneralOptions(options | kApplyMaximumTriangleSideLength);
    const VelkSurfaceStatus::Status status = m_imp->processTrianglesForMaximumSideLength();
    // Writing back the whole saved word, not clearing the bit, keeps the option on for a surface
    // that already had it on.
    m_imp->setGeneralOptions(options);
    if (storedLength >= 0.0) m_imp->setMaximumSideLength(storedLength);
    return status;
}

VelkSurfaceStatus::Status VelkSurfaceTin::processTrianglesForMaximumAngleFaceToBorder(double angle)
{
    const double storedAngle = m_imp->maxAdjacentLinesAngle();
    const std::uint32_t options = m_imp->generalOptions();
    // Unlike the length limit above, the angle is set and later restored without a sign test, so a
    // negative value reaches the implementation too.
    m_imp->setMaxAdjacentLinesAngle(angle);
    m_imp->setGeneralOptions(options | kApplyMaximumAngleFaceToBorder);
    const VelkSurfaceStatus::Status status = m_imp->processTrianglesForMaximumAngleFaceToBorder();
    m_imp->setGeneralOptions(options);
    m_imp->setMaxAdjacentLinesAngle(storedAngle);
    return status;
}

VelkSurfaceStatus::Status VelkSurfaceTin::simplify(SimplifyType type, int flags, double percent, double maxError,
                                                   KoArray<KoGePoint3d>& boundary, double&, std::int32_t& removed,
                                                   VelkSurfaceTin*)
{
    const VelkSimplifyLimits limits{percent, maxError};
    const auto flagWord = static_cast<std::uint32_t>(flags);
    std::unique_ptr<VelkSurfaceSimplifier> simplifier;
    switch (type) {
    case kQuadTreeRandomPoints:
        simplifier = std::make_unique<VelkQTRandomPointsSimplifier>(m_imp.get(), flagWord, limits, boundary);
        break;
    case kMultipleChoice:
        simplifier = std::make_unique<VelkMultipleChoiceSimplifier>(m_imp.get(), flagWord, limits, boundary);
        break;
    // An unsupported type leaves here before any simplifier exists, so the surface is unchanged
    // and removed keeps the caller's value.
    default:
        return VelkSurfaceStatus::kFailed;
    }
    // initialize() must precede simplify(), and the count is read only after the run. It is stored
    // whatever the status, so a caller also gets the number when the run did not return kOk.
    simplifier->initialize();
    const VelkSurfaceStatus::Status status = simplifier->simplify();
    removed = static_cast<std::int32_t>(simplifier->removedCount());
    return status;
}

VelkSurfaceStatus::Status VelkSurfaceTin::getQuadricErrorRange(double percent, double maxError,
                                                               KoArray<KoGePoint3d>& boundary, double& minimum,
                                                               double& maximum)
{
    VelkQuadricPairCompaction compaction(m_imp.get(), 1, {percent, maxError}, boundary);
    compaction.initialize();
    // The range is read straight after initialize(), without a call to simplify(), so a caller can
    // ask for the error bounds before choosing a maxError.
    compaction.getErrorRange(minimum, maximum);
    return VelkSurfaceStatus::kOk;
}

VelkSurfaceStatus::Status VelkSurfaceTin::paste(VelkSurfaceTin* other)
{
    return paste(other, true);
}

// Makes up to two attempts that differ only in the second argument, false and then true. The
// second runs only if the first does not return kOk, and its status then replaces the first one.
VelkSurfaceStatus::Status VelkSurfaceTin::paste(VelkSurfaceTin* other, bool copyHidden)
{
    if (!other) return VelkSurfaceStatus::kFailed;
    const VelkSurfaceStatus::Status first = m_imp->paste(other->m_imp.get(), false, copyHidden);
    if (first == VelkSurfaceStatus::kOk) return first;
    return m_imp->paste(other->m_imp.get(), true, copyHidden);
}

VelkSurfaceStatus::Status VelkSurfaceTin::replacePoints(const KoArray<KoGePoint3d>& newPoints,
                                                        const KoArray<KoGePoint3d>& region, bool clipToRegion)
{
    return m_imp->replacePoints(newPoints, region, clipToRegion);
}

VelkSurfaceStatus::Status VelkSurfaceTin::clipSurface(const KoArray<KoGePoint3d>& polygon, bool insertBoundary)
{
    return m_imp->clipSurface(polygon, insertBoundary);
}

std::unique_ptr<VelkSurfaceTin> VelkSurfaceTin::copyTin(const KoArray<KoGePoint3d>& polygon, bool useConvexHull,
                                                        bool insertBoundary)
{
    std::unique_ptr<VelkSurfaceTinImp> imp = m_imp->copyTin(polygon, useConvexHull, insertBoundary);
    if (!imp) return nullptr;
    auto tin = std::make_unique<VelkSurfaceTin>(L"", nullptr, true);
    // release() ends the local pointer's ownership. Without it the implementation would be deleted
    // on return while the new surface still pointed to it.
    tin->setImp(imp.release());
    return tin;
}

VelkSurfaceStatus::Status VelkSurfaceTin::refine(const RefineOption& option)
{
    VelkTinRefiner refiner(m_imp.get(), option);
    return refiner.refine();
}
