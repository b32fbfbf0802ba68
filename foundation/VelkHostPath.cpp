/*
 * Decides whether a path names a file and turns a relative one into a full path by prefixing the
 * current folder.
 */
#include "foundation/VelkHostPath.h"

#include <string>

#include "platform/os/VelkOsFiles.h"

namespace VelkHostPath {

bool namesFile(const VelkSurfaceFilename& path)
{
    VelkSurfaceFilename drive, directory, name, extension;
    path.splitpath(drive, directory, name, extension);
    return !name.empty() || !extension.empty();
}

VelkSurfaceFilename absoluteFile(const VelkSurfaceFilename& path)
{
    if (!namesFile(path)) return {};
    VelkSurfaceFilename drive, directory, name, extension;
    path.splitpath(drive, directory, name, extension);
    if (!drive.empty()) return path;
    const std::string folder = VelkOs::currentDirectory();
    if (folder.empty()) return {};
    std::wstring absolute = VelkSurfaceFilename::FromUtf8(folder.c_str());
    // The root folder already ends in a slash: "/" gives "/a.txt", "/home" gives "/home/a.txt".
    // back() needs the empty check above.
    if (absolute.back() != L'/') absolute += L'/';
    absolute += static_cast<const wchar_t*>(path);
    return VelkSurfaceFilename(absolute.c_str());
}

} // namespace VelkHostPath
