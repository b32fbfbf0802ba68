#include "VelkSurfaceRes.h"

#include "foundation/VelkSurfaceResLibrary.h"
#include "platform/utility/VelkResString.h"

VelkSurfaceRes::VelkSurfaceRes() : m_savedHandle(VelkResString::getResourceHandle())
{
    if (void* library = VelkSurfaceResLibrary::handle()) VelkResString::setResourceHandle(library);
}

// The saved handle is given back even when it was null: the utility library starts without a resource
// module, and an outermost scope should leave it that way.
VelkSurfaceRes::~VelkSurfaceRes()
{
    VelkResString::setResourceHandle(m_savedHandle);
}
