#include "foundation/VelkSurfaceModule.h"

#include "foundation/VelkSurfaceFileCallbacks.h"
#include "foundation/VelkSurfaceResLibrary.h"
#include "platform/os/VelkOsVirtualMemory.h"
#include "tin/VelkSurfaceTinLightWeightImp.h"

namespace {

// Made while the library loads, so that its place among the statics is decided here and not by whoever
// first asks for it.
[[maybe_unused]] VelkSurfaceModule& g_module = VelkSurfaceModule::instance();

} // namespace

VelkSurfaceModule& VelkSurfaceModule::instance()
{
    static VelkSurfaceModule module;
    return module;
}

// Statics are destroyed in the reverse order of their construction: whatever this constructor makes
// stands until the destructor below has run.
VelkSurfaceModule::VelkSurfaceModule()
{
    VelkOs::prepareReservationTable();
    m_resourceLibrary = VelkSurfaceResLibrary::open();
}

VelkSurfaceModule::~VelkSurfaceModule()
{
    m_scratchTin.reset();
    VelkSurfaceResLibrary::close(m_resourceLibrary);
    m_resourceLibrary = nullptr;
    VelkSurfaceFileCallbacks::setZipOneFile(nullptr);
    VelkSurfaceFileCallbacks::setExtractOneFile(nullptr);
}

VelkSurfaceTinLightWeightImp& VelkSurfaceModule::scratchTin()
{
    if (!m_scratchTin) m_scratchTin = std::make_unique<VelkSurfaceTinLightWeightImp>();
    return *m_scratchTin;
}
