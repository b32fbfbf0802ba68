#pragma once

#include <cstdint>

#include "VelkSurfaceStatus.h"
#include "foundation/KoArray.h"
#include "platform/geometry/KoGePoint3d.h"

class VelkSurfaceTinImp;

// What a simplification asks for: the percentage of the candidate points to remove (0 to 100) and
// the error bound.
struct VelkSimplifyLimits {
    double percent;
    double maxError;
};

// Base of the simplifiers that thin a TIN's points in place. One lives for one call: constructed
// (candidates and target fixed), initialised, run once, destroyed. The TIN is not owned.
class VelkSurfaceSimplifier {
public:
    // The candidates are the simplifiable points, those inside the boundary when it has a point.
    VelkSurfaceSimplifier(VelkSurfaceTinImp* tin, std::uint32_t flags, VelkSimplifyLimits limits,
                          const KoArray<KoGePoint3d>& boundary);
    virtual ~VelkSurfaceSimplifier();
    VelkSurfaceSimplifier(const VelkSurfaceSimplifier&) = delete;
    VelkSurfaceSimplifier& operator=(const VelkSurfaceSimplifier&) = delete;

    // Removes points towards the target; the run's status.
    virtual VelkSurfaceStatus::Status simplify() = 0;
    // The range of the collapse costs seen; (0, 0) for a simplifier that has none.
    virtual void getErrorRange(double& minimum, double& maximum) const;
    // Builds the state the run needs.
    virtual void initialize();

    std::uint32_t pointCount() const { return m_pointCount; }
    std::uint32_t targetCount() const { return m_targetCount; }
    std::uint32_t removedCount() const { return m_removedCount; }
    // count x percent x 0.01, truncated toward zero.
    static std::uint32_t targetCountOf(std::uint32_t count, double percent);

protected:
    VelkSurfaceTinImp* m_tin;
    std::uint32_t m_flags;
    VelkSimplifyLimits m_limits;
    KoArray<KoGePoint3d> m_boundary;
    std::uint32_t m_pointCount = 0;
    std::uint32_t m_targetCount = 0;
    std::uint32_t m_removedCount = 0;
};
