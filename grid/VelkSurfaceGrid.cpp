// The grid handle's own work: factories of file-backed grids, construction and copies, snapshots.
#include "VelkSurfaceGrid.h"

#include <optional>
#include <string>

#include "grid/VelkSurfaceGridImp.h"

namespace {

// The version that grid files are opened and closed with.
constexpr short kGridFileVersion = 701;

// Makes an owned copy of a text that may be null. Null becomes an empty optional while an empty
// text stays a value, so applyTo can tell the two apart.
std::optional<std::wstring> copyOf(const wchar_t* text)
{
    return text ? std::optional<std::wstring>(text) : std::nullopt;
}

// What a restore keeps of the implementation it replaces.
struct KeptSettings {
    std::uint32_t options;
    double excludeBelow, excludeAbove;
    VelkSurface::VelkSurfaceBuildCallbacks callbacks;
    bool testElevation;
    // Owned copies rather than pointers, because restoreSnapshot destroys the implementation they
    // were read from before applyTo uses them.
    std::optional<std::wstring> name, description;

    explicit KeptSettings(const VelkSurfaceGridImp& grid)
        : options(grid.generalOptions()), excludeBelow(grid.excludeBelow()), excludeAbove(grid.excludeAbove()),
          callbacks(grid.buildCallbacks()), testElevation(grid.testPointElevationInRange()), name(copyOf(grid.name())),
          description(copyOf(grid.description()))
    {
    }

    void applyTo(VelkSurfaceGridImp& grid) const
    {
        grid.setGeneralOptions(options);
        grid.setExcludeBelow(excludeBelow);
        grid.setExcludeAbove(excludeAbove);
        grid.setBuildCallbacks(callbacks);
        grid.setTestPointElevationInRange(testElevation);
        // A grid that had no name or description passes none on, so the ones that came with the
        // snapshot stay.
        if (name) grid.setName(name->c_str());
        if (description) grid.setDescription(description->c_str());
    }
};

} // namespace

// The file is opened before a handle exists, so a failure returns null and the unique_ptr frees
// the implementation. The last two arguments are ignored. The caller owns the result and ends it
// with close.
VelkSurfaceGrid* VelkSurfaceGrid::create(const wchar_t* path, const wchar_t*, const wchar_t*)
{
    auto imp = std::make_unique<VelkSurfaceGridImp>();
    if (!imp->openGridFile(path, true)) return nullptr;
    auto* grid = new VelkSurfaceGrid();
    grid->setImp(imp.release());
    return grid;
}

// Differs from create only in the false given to openGridFile.
VelkSurfaceGrid* VelkSurfaceGrid::open(const wchar_t* path, const wchar_t*, const wchar_t*)
{
    auto imp = std::make_unique<VelkSurfaceGridImp>();
    if (!imp->openGridFile(path, false)) return nullptr;
    auto* grid = new VelkSurfaceGrid();
    grid->setImp(imp.release());
    return grid;
}

// The grid is deleted even when writing fails, so the pointer is dead afterwards and the false
// result is the only sign of the failure. A null grid counts as closed.
bool VelkSurfaceGrid::close(VelkSurfaceGrid* grid, bool discard)
{
    if (!grid) return true;
    bool written = true;
    const VelkSurfaceGridImp& live = *grid->m_imp;
    // A grid bound without a file name has nowhere to go.
    if (!discard && live.isFileBacked() && live.file() && !live.file()->empty())
        written = !live.writeGRSFile(*live.file(), kGridFileVersion).empty();
    delete grid;
    return written;
}

VelkSurfaceGrid::VelkSurfaceGrid() : m_imp(std::make_unique<VelkSurfaceGridImp>()) {}

VelkSurfaceGrid::VelkSurfaceGrid(double originX, double originY, double xSpacing, double ySpacing, double orientation)
    : m_imp(std::make_unique<VelkSurfaceGridImp>(originX, originY, xSpacing, ySpacing, orientation))
{
}

VelkSurfaceGrid::VelkSurfaceGrid(const VelkSurfaceGrid& other)
    : VelkSurface(other), m_imp(std::make_unique<VelkSurfaceGridImp>(*other.m_imp))
{
    // The snapshot is copied in depth as well, so each grid can later restore or drop its own.
    if (other.m_snapshot) m_snapshot = std::make_unique<VelkSurfaceGridImp>(*other.m_snapshot);
}

VelkSurfaceGrid& VelkSurfaceGrid::operator=(const VelkSurfaceGrid& other)
{
    if (this == &other) return *this;
    // Copies first, so that a failed copy leaves this grid as it was.
    auto live = std::make_unique<VelkSurfaceGridImp>(*other.m_imp);
    auto snapshot = other.m_snapshot ? std::make_unique<VelkSurfaceGridImp>(*other.m_snapshot) : nullptr;
    // From here the steps replace what this grid holds. The old implementation is destroyed, so
    // pointers taken from imp() earlier must not be used any more.
    m_imp = std::move(live);
    resetLODManager(static_cast<LODComponentType>(0xFF), true);
    m_snapshot = std::move(snapshot);
    return *this;
}

VelkSurfaceGrid::~VelkSurfaceGrid() = default;

VelkSurface* VelkSurfaceGrid::clone()
{
    return new VelkSurfaceGrid(*this);
}

VelkSurfaceImp* VelkSurfaceGrid::imp() const
{
    return m_imp.get();
}

VelkSurfaceImp* VelkSurfaceGrid::snapshotImp() const
{
    return m_snapshot.get();
}

// Takes ownership of imp and destroys the implementation held until now.
void VelkSurfaceGrid::setImp(VelkSurfaceGridImp* imp)
{
    m_imp.reset(imp);
}

VelkLODManager* VelkSurfaceGrid::createTriangleLODManager()
{
    return nullptr;
}

VelkSurfaceStatus::Status VelkSurfaceGrid::createSnapshot()
{
    // The earlier snapshot is released before the copy is made, so the two need not fit in memory
    // together.
    removeSnapshot();
    m_snapshot = std::make_unique<VelkSurfaceGridImp>(*m_imp);
    return VelkSurfaceStatus::kOk;
}

// The live grid becomes a copy of the snapshot, which itself stays and can be restored again.
VelkSurfaceStatus::Status VelkSurfaceGrid::restoreSnapshot()
{
    if (!m_snapshot) return VelkSurfaceStatus::kNoSnapshot;
    // Has to be read before the next line destroys the current implementation.
    const KeptSettings kept(*m_imp);
    m_imp = std::make_unique<VelkSurfaceGridImp>(*m_snapshot);
    kept.applyTo(*m_imp);
    return VelkSurfaceStatus::kOk;
}

VelkSurfaceStatus::Status VelkSurfaceGrid::removeSnapshot()
{
    m_snapshot.reset();
    return VelkSurfaceStatus::kOk;
}

void VelkSurfaceGrid::startEditSnapshot()
{
    // Without a snapshot there is nothing to edit; during an edit the saved grid must stay.
    if (!m_snapshot || m_saved) return;
    // The two grids change roles without copying, so calls on this grid now work on the snapshot.
    // Until endEditSnapshot, m_snapshot is empty and restoreSnapshot answers kNoSnapshot.
    m_saved = std::move(m_imp);
    m_imp = std::move(m_snapshot);
}

void VelkSurfaceGrid::endEditSnapshot()
{
    if (!m_saved) return;
    // The edited grid must be moved out first; moving m_saved into m_imp before that would destroy
    // the edit. The second move empties m_saved, which marks the edit as over.
    m_snapshot = std::move(m_imp);
    m_imp = std::move(m_saved);
}
