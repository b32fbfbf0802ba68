/*
 * Keeps a live surface implementation and a snapshot of it as separate copies. imp() hands out
 * whatever m_imp points to, so a snapshot is edited by moving pointers: startEditSnapshot parks
 * the live one in m_savedLive and puts the snapshot in its place, and endEditSnapshot moves both
 * back. Restoring copies the snapshot over the live data but carries the current settings, name
 * and description across.
 */
#include "VelkSurfaceTin.h"

#include <cstdlib>

#include "tin/VelkSurfaceTinImp.h"

VelkSurfaceTin::VelkSurfaceTin(const wchar_t* name, const wchar_t* description, bool createRangePoints)
    : m_imp(std::make_unique<VelkSurfaceTinImp>(name, description, createRangePoints))
{
}

VelkSurfaceTin::VelkSurfaceTin(const VelkSurfaceTin& other)
    : VelkSurface(other), m_imp(std::make_unique<VelkSurfaceTinImp>(*other.m_imp))
{
    // The snapshot gets its own copy too, so the two surfaces share no implementation object.
    if (other.m_snapshot) m_snapshot = std::make_unique<VelkSurfaceTinImp>(*other.m_snapshot);
}

VelkSurfaceTin& VelkSurfaceTin::operator=(const VelkSurfaceTin& other)
{
    if (this == &other) return *this;
    *m_imp = *other.m_imp;
    m_snapshot = other.m_snapshot ? std::make_unique<VelkSurfaceTinImp>(*other.m_snapshot) : nullptr;
    resetLODManager(static_cast<LODComponentType>(0xFFFFFFFF), true);
    return *this;
}

VelkSurfaceTin::~VelkSurfaceTin() = default;

VelkSurface* VelkSurfaceTin::clone()
{
    return new VelkSurfaceTin(*this);
}

VelkSurfaceImp* VelkSurfaceTin::imp() const
{
    return m_imp.get();
}

VelkSurfaceImp* VelkSurfaceTin::snapshotImp() const
{
    return m_snapshot.get();
}

void VelkSurfaceTin::setImp(VelkSurfaceTinImp* imp)
{
    // Takes ownership of imp and destroys the previous implementation; pointers obtained earlier
    // from imp() dangle afterwards.
    m_imp.reset(imp);
}

VelkSurfaceStatus::Status VelkSurfaceTin::createSnapshot()
{
    removeSnapshot();
    m_snapshot = std::make_unique<VelkSurfaceTinImp>(*m_imp);
    return VelkSurfaceStatus::kOk;
}

VelkSurfaceStatus::Status VelkSurfaceTin::removeSnapshot()
{
    m_snapshot.reset();
    return VelkSurfaceStatus::kOk;
}

namespace {

// What a restore keeps of the surface it replaces.
struct SurfaceSettings {
    VelkSurfaceTin::VelkSurfaceTinTriangulateCallbacks triangulate;
    std::uint32_t options;
    double excludeBelow, excludeAbove, maximumSideLength, maximumAngle;
    VelkSurface::VelkSurfaceBuildCallbacks build;
    bool testElevation;
    // Both strings belong to this object: the getters fill them in and the destructor frees them.
    wchar_t* name = nullptr;
    wchar_t* description = nullptr;

    explicit SurfaceSettings(const VelkSurfaceTinImp& tin)
        : triangulate(tin.triangulateCallbacks()), options(tin.generalOptions()), excludeBelow(tin.excludeLessThan()),
          excludeAbove(tin.excludeGreaterThan()), maximumSideLength(tin.maximumSideLength()),
          maximumAngle(tin.maxAdjacentLinesAngle()), build(tin.buildCallbacks()),
          testElevation(tin.testPointElevationInRange())
    {
        tin.getName(&name);
        tin.getDescription(&description);
    }
    // A copy would hold the same two string pointers and free them a second time.
    SurfaceSettings(const SurfaceSettings&) = delete;
    SurfaceSettings& operator=(const SurfaceSettings&) = delete;
    ~SurfaceSettings()
    {
        std::free(name);
        std::free(description);
    }

    void applyTo(VelkSurfaceTinImp& tin) const
    {
        tin.setTriangulateCallbacks(triangulate);
        tin.setGeneralOptions(options);
        tin.setExcludeLessThan(excludeBelow);
        tin.setExcludeGreaterThan(excludeAbove);
        // A negative length is not passed on, so the restored surface then keeps the snapshot's
        // own value.
        if (maximumSideLength >= 0.0) tin.setMaximumSideLength(maximumSideLength);
        tin.setMaxAdjacentLinesAngle(maximumAngle);
        tin.setBuildCallbacks(build);
        tin.setTestPointElevationInRange(testElevation);
        tin.setName(name);
        tin.setDescription(description);
    }
};

} // namespace

VelkSurfaceStatus::Status VelkSurfaceTin::restoreSnapshot()
{
    if (!m_snapshot) return VelkSurfaceStatus::kNoSnapshot;
    // The settings must be read here, because the next line destroys the implementation they come
    // from.
    const SurfaceSettings kept(*m_imp);
    // Restores from a copy, so the snapshot stays available for another restore.
    m_imp = std::make_unique<VelkSurfaceTinImp>(*m_snapshot);
    kept.applyTo(*m_imp);
    return VelkSurfaceStatus::kOk;
}

void VelkSurfaceTin::startEditSnapshot()
{
    // Without a snapshot there is nothing to edit; the live implementation must stay in place.
    if (!m_snapshot || m_savedLive) return;
    // The live implementation has to move out first; assigning the snapshot to m_imp while it was
    // still there would destroy it.
    m_savedLive = std::move(m_imp);
    m_imp = std::move(m_snapshot);
}

void VelkSurfaceTin::endEditSnapshot()
{
    if (!m_savedLive) return;
    m_imp->renumberFile();
    // The edited snapshot leaves m_imp before the live one returns, for the same reason as in
    // startEditSnapshot.
    m_snapshot = std::move(m_imp);
    m_imp = std::move(m_savedLive);
}
