#include "foundation/VelkSurfaceResLibrary.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <link.h>
#include <string>
#include <unistd.h>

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

// Loaded with the engine's static objects and released with them at exit.
class ResourceLibraryOwner {
public:
    ResourceLibraryOwner() : m_handle(openBesideEngine()) {}
    ~ResourceLibraryOwner()
    {
        void* handle = m_handle.exchange(nullptr);
        if (!handle) return;
        // No text may be looked up in a released library.
        if (VelkResString::getResourceHandle() == handle) VelkResString::setResourceHandle(nullptr);
        dlclose(handle);
    }
    ResourceLibraryOwner(const ResourceLibraryOwner&) = delete;
    ResourceLibraryOwner& operator=(const ResourceLibraryOwner&) = delete;

    void* handle() const { return m_handle.load(); }

private:
    std::atomic<void*> m_handle;
};

const ResourceLibraryOwner g_resourceLibrary;

} // namespace

void* VelkSurfaceResLibrary::handle()
{
    return g_resourceLibrary.handle();
}
