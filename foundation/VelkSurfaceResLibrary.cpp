#include "foundation/VelkSurfaceResLibrary.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <link.h>
#include <string>
#include <unistd.h>

#include "foundation/VelkSurfaceModule.h"
#include "platform/utility/VelkResString.h"

namespace {

constexpr const char* kResourceLibraryName = "libVelkSurfaceRes.so";

std::string mainProgramPath()
{
    char exe[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    return length > 0 ? std::string(exe, static_cast<std::size_t>(length)) : std::string();
}

// The absolute path of the object holding this code: the engine's shared library, or the program that the
// engine's objects are linked into (the loader names that one with an empty string).
std::string ownObjectPath()
{
    Dl_info info{};
    link_map* object = nullptr;
    if (dladdr1(reinterpret_cast<void*>(&VelkSurfaceResLibrary::handle), &info, reinterpret_cast<void**>(&object),
                RTLD_DL_LINKMAP) == 0 ||
        !object || !object->l_name)
        return {};
    if (object->l_name[0] == '\0') return mainProgramPath();
    char resolved[PATH_MAX];
    return realpath(object->l_name, resolved) ? std::string(resolved) : std::string();
}

// The library is opened by its full path beside the engine, never through the loader's search path, so that
// no other library of that name can be picked up in its place.
void* openBesideEngine()
{
    const std::string self = ownObjectPath();
    const auto slash = self.rfind('/');
    if (slash == std::string::npos) return nullptr;
    const std::string path = self.substr(0, slash + 1) + kResourceLibraryName;
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

} // namespace

void* VelkSurfaceResLibrary::open()
{
    return openBesideEngine();
}

void VelkSurfaceResLibrary::close(void* handle)
{
    if (!handle) return;
    // No text may be looked up in a released library.
    if (VelkResString::getResourceHandle() == handle) VelkResString::setResourceHandle(nullptr);
    dlclose(handle);
}

void* VelkSurfaceResLibrary::handle()
{
    return VelkSurfaceModule::instance().resourceLibrary();
}
