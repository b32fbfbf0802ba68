#include "foundation/VelkSurfaceResLibrary.h"

#include <atomic>
#include <climits>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

#include "platform/utility/VelkResString.h"

namespace {

constexpr const char* kResourceLibraryName = "libVelkSurfaceRes.so";

// The path of the object (the engine's shared library, or the program it is linked into) holding this code.
std::string ownObjectPath()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&VelkSurfaceResLibrary::handle), &info) == 0 || !info.dli_fname) return {};
    std::string path = info.dli_fname;
    // The main program may be named as it was started, relative to a directory it may have left since.
    if (path.empty() || path.front() != '/') {
        char exe[PATH_MAX];
        const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (length <= 0) return {};
        path.assign(exe, static_cast<std::size_t>(length));
    }
    return path;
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
