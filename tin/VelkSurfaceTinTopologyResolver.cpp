#include "VelkSurfaceTinTopologyResolver.h"

#include "VelkSurfaceTin.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkSurfaceTinNccwResolver.h"

namespace {

// Each kind with a strategy, in the order they run: the isolated and grouped repairs work inside
// the data, the range ones rebuild the exterior ring around it last.
constexpr std::uint32_t kResolvedKinds[] = {0, kNonCcwRelated, kNonCcwRangeTriangle,
                                            kNonCcwRangeTriangle | kNonCcwRelated};

// Runs the strategies on the TIN; false at the first that fails, or when some problem has a kind
// that none of them mends.
bool repairNonCcwTriangles(VelkSurfaceTinImp& tin)
{
    const std::vector<std::uint32_t> problems = collectNonCcwTriangles(tin);
    const VelkTinNonCcwClassification classes = classifyNonCcwTriangles(tin, problems);
    std::size_t handled = 0;
    for (const std::uint32_t kind : kResolvedKinds) {
        const auto it = classes.byKind.find(kind);
        if (it == classes.byKind.end()) continue;
        const auto resolver = VelkSurfaceTinNonCcwResolverImp::create(kind, &tin, it->second, &classes.problems);
        if (!resolver->resolve()) return false;
        handled += it->second.size();
    }
    return handled > 0 && handled == problems.size();
}

} // namespace

struct VelkSurfaceTinTopologyResolver::Private {
    VelkSurfaceTinImp* tin = nullptr;
};

VelkSurfaceTinTopologyResolver::VelkSurfaceTinTopologyResolver(VelkSurfaceTin* tin)
    : m_private(std::make_unique<Private>())
{
    if (tin) m_private->tin = dynamic_cast<VelkSurfaceTinImp*>(tin->imp());
}

VelkSurfaceTinTopologyResolver::~VelkSurfaceTinTopologyResolver() = default;

bool VelkSurfaceTinTopologyResolver::validate(int* nonCcw, int* boundary, int* badNeighbors, int* nonSharedPoints) const
{
    if (!m_private->tin) return false;
    VelkTinValidationCounts counts;
    const bool valid = m_private->tin->validate(&counts);
    if (nonCcw) *nonCcw = static_cast<int>(counts.nonCcwTriangles);
    if (boundary) *boundary = static_cast<int>(counts.boundaryTriangles);
    if (badNeighbors) *badNeighbors = static_cast<int>(counts.badNeighbors);
    if (nonSharedPoints) *nonSharedPoints = static_cast<int>(counts.nonSharedPoints);
    return valid;
}

bool VelkSurfaceTinTopologyResolver::resolve(bool checkFirst)
{
    VelkSurfaceTinImp* tin = m_private->tin;
    if (!tin) return false;
    if (checkFirst) {
        VelkTinValidationCounts counts;
        const bool valid = tin->validate(&counts);
        const bool onlyNonCcw = counts.nonCcwTriangles > 0 && counts.boundaryTriangles == 4 &&
                                counts.badNeighbors == 0 && counts.nonSharedPoints == 0;
        if (!onlyNonCcw) return valid;
    }
    // The repair runs on a copy, given back in place (the TIN's implementation object stays the
    // same) only when it succeeded: a failed repair leaves the TIN as it was.
    VelkSurfaceTinImp work(*tin);
    work.setName(tin->getName(nullptr));
    if (!repairNonCcwTriangles(work)) return false;
    if (checkFirst && !work.validate(nullptr)) return false;
    *tin = work;
    return true;
}
