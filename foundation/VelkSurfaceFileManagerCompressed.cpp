/*
 * Closes the working file and then brings its contents back to the compressed target. The stream
 * is closed first so that the write-back reads a finished file, and the working file is removed
 * only after the write-back has succeeded.
 */
#include "foundation/VelkSurfaceFileManagerCompressed.h"

#include <cstdio>

#include "foundation/VelkSurfaceFileCallbacks.h"
#include "platform/os/VelkOsFiles.h"

namespace {

// The zip callback's mode argument; what it selects is the host's convention.
constexpr int kZipMode = 2;

} // namespace

VelkSurfaceFileManagerCompressed::VelkSurfaceFileManagerCompressed(const VelkSurfaceFilename& workingFile,
                                                                   const VelkSurfaceFilename& target,
                                                                   bool removeWorkingFile)
    : VelkSurfaceFileManager(workingFile, false), m_target(target), m_removeWorkingFile(removeWorkingFile)
{
}

VelkSurfaceFileManagerCompressed::~VelkSurfaceFileManagerCompressed()
{
    // The base destructor no longer reaches this override, so the write-back has to happen here;
    // its result is dropped.
    VelkSurfaceFileManagerCompressed::close();
}

bool VelkSurfaceFileManagerCompressed::close()
{
    // Asked first, since closing the stream ends the state this test looks at.
    const bool wasOpen = stream() != nullptr;
    if (!closeStream()) return false;
    if (!wasOpen || m_target.empty()) return true;
    if (!writeBack()) return false;
    if (!m_removeWorkingFile) return true;
    return std::remove(VelkSurfaceFilename::ToUtf8(path()).c_str()) == 0;
}

bool VelkSurfaceFileManagerCompressed::writeBack() const
{
    if (const VelkZipOneFileCallback zip = VelkSurfaceFileCallbacks::zipOneFile())
        return zip(path(), m_target, kZipMode);
    return VelkOs::copyFile(VelkSurfaceFilename::ToUtf8(path()), VelkSurfaceFilename::ToUtf8(m_target));
}
