/*
 * Settles at construction how many points a simplification may choose from and how many it should
 * remove. The constructor counts the candidates, in the whole TIN or inside the boundary, and
 * turns the percentage into the target; the removal itself is left to simplify in the derived
 * classes.
 */
#include "derived/simplify/VelkSurfaceSimplifier.h"

#include "tin/VelkSurfaceTinImp.h"

namespace {

std::uint32_t countSimplifiablePointsInside(VelkSurfaceTinImp& tin, const KoArray<KoGePoint3d>& boundary)
{
    std::uint32_t count = 0;
    // The callback captures nothing, so the counter reaches it through the user pointer; a call
    // with kNoIndex is not counted.
    tin.enumSimplifiablePointsPolygon(
        boundary,
        [](std::uint32_t point, void* user) {
            if (point != kNoIndex) ++*static_cast<std::uint32_t*>(user);
            return true;
        },
        &count, nullptr, nullptr);
    return count;
}

} // namespace

VelkSurfaceSimplifier::VelkSurfaceSimplifier(VelkSurfaceTinImp* tin, std::uint32_t flags, VelkSimplifyLimits limits,
                                             const KoArray<KoGePoint3d>& boundary)
    : m_tin(tin), m_flags(flags), m_limits(limits), m_boundary(boundary)
{
    // Any boundary with a point, even a single one, limits the candidates to its inside.
    m_pointCount = m_boundary.isEmpty() ? m_tin->getNumberOfSimplifiablePoints()
                                        : countSimplifiablePointsInside(*m_tin, m_boundary);
    m_targetCount = targetCountOf(m_pointCount, m_limits.percent);
}

VelkSurfaceSimplifier::~VelkSurfaceSimplifier() = default;

void VelkSurfaceSimplifier::getErrorRange(double& minimum, double& maximum) const
{
    minimum = 0.0;
    maximum = 0.0;
}

void VelkSurfaceSimplifier::initialize() {}

std::uint32_t VelkSurfaceSimplifier::targetCountOf(std::uint32_t count, double percent)
{
    // 255 candidates at 10 percent give 25.5, so the target is 25. A zero, negative or NaN product
    // fails the comparison below and gives 0, which keeps negative values away from the unsigned
    // cast.
    const double target = count * percent * 0.01;
    return target > 0.0 ? static_cast<std::uint32_t>(target) : 0u;
}
