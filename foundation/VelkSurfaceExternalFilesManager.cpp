/*
 * Reads and writes through one current file, chosen from a set of file managers kept by path.
 * Making or opening a file moves the current one, and the read, write and close calls act on it
 * until the next such move. Files made under generated names are remembered as temporary; the
 * destructor removes those, or every file when the object was built to remove all.
 */
#include <cstdio>

#include "VelkSurfaceFileManagers.h"
#include "foundation/VelkSurfaceFileCallbacks.h"
#include "foundation/VelkSurfaceFileManager.h"
#include "foundation/VelkSurfaceFileManagerCompressed.h"

namespace {

void removeFile(const VelkSurfaceFilename& path)
{
    if (!path.empty()) std::remove(VelkSurfaceFilename::ToUtf8(path).c_str());
}

} // namespace

// The end iterator stands for "no current file", so reads and writes fail until a file is made or
// opened. It is taken from m_files, which must therefore be declared before m_current.
VelkSurfaceExternalFilesManager::VelkSurfaceExternalFilesManager(bool removeAllFiles)
    : m_current(m_files.end()), m_removeAllFiles(removeAllFiles)
{
}

VelkSurfaceExternalFilesManager::~VelkSurfaceExternalFilesManager()
{
    for (auto& [name, manager] : m_files)
        if (m_removeAllFiles || m_temporaryFiles.count(name)) manager->remove();
}

VelkSurfaceFileManager* VelkSurfaceExternalFilesManager::current() const
{
    return m_current == m_files.end() ? nullptr : m_current->second.get();
}

const VelkSurfaceFilename& VelkSurfaceExternalFilesManager::newFile(const VelkSurfaceFilename& name)
{
    auto manager = std::make_unique<VelkSurfaceFileManager>(name, m_deleteOnClose);
    // Copied out before the manager is moved away. It can differ from name: an empty name yields a
    // generated path and a relative one is made absolute.
    const VelkSurfaceFilename key = manager->path();
    return newFile(key, name.empty(), std::move(manager));
}

const VelkSurfaceFilename& VelkSurfaceExternalFilesManager::newCompressedFile(const VelkSurfaceFilename& target)
{
    const VelkSurfaceFilename working = VelkSurfaceFilename::TempFileName(kTempFilePrefix);
    // The false keeps the working file after a close has written it back, so it can be opened
    // again. The map key is the working path, so later openFile calls need the returned name, not
    // target.
    auto manager = std::make_unique<VelkSurfaceFileManagerCompressed>(working, target, false);
    const VelkSurfaceFilename key = manager->path();
    return newFile(key, true, std::move(manager));
}

const VelkSurfaceFilename& VelkSurfaceExternalFilesManager::newFile(const VelkSurfaceFilename& name, bool temporary,
                                                                    std::unique_ptr<VelkSurfaceFileManager> manager)
{
    m_current = m_files.find(name);
    // A path already known keeps its first manager; the new one is dropped when this call returns.
    if (m_current == m_files.end()) m_current = m_files.emplace(name, std::move(manager)).first;
    if (temporary && !m_removeAllFiles) m_temporaryFiles.insert(name);
    return m_current->first;
}

bool VelkSurfaceExternalFilesManager::openFile(const VelkSurfaceFilename& name)
{
    m_current = m_files.find(name);
    // A relative name can miss here although its file is known; newFile then looks it up again by
    // absolute path.
    if (m_current == m_files.end()) newFile(name);
    VelkSurfaceFileManager* manager = current();
    if (!manager || !manager->openForRead()) return false;
    // A manager used before may stand further on, so reading restarts at the first byte.
    manager->setPosition(0);
    return true;
}

bool VelkSurfaceExternalFilesManager::openAsCompressedFile(const VelkSurfaceFilename& name)
{
    const VelkSurfaceFilename working = VelkSurfaceFilename::TempFileName(kTempFilePrefix);
    const VelkExtractOneFileCallback extract = VelkSurfaceFileCallbacks::extractOneFile();
    if (working.empty() || !extract || !extract(name, working)) {
        // The working file made for the extraction is not needed: leave nothing behind.
        removeFile(working);
        return openFile(name);
    }
    const bool opened = openFile(working);
    if (opened && !m_removeAllFiles)
        m_temporaryFiles.insert(working);
    else if (!opened)
        removeFile(working);
    return opened;
}

bool VelkSurfaceExternalFilesManager::closeFile()
{
    VelkSurfaceFileManager* manager = current();
    return manager && manager->close();
}

bool VelkSurfaceExternalFilesManager::readDouble(double* value)
{
    // The value is taken as its in-memory bytes, so the file must have this machine's byte order.
    return readBytes(value, sizeof *value);
}

bool VelkSurfaceExternalFilesManager::readInt32(std::int32_t* value)
{
    return readBytes(value, sizeof *value);
}

bool VelkSurfaceExternalFilesManager::readUInt32(std::uint32_t* value)
{
    return readBytes(value, sizeof *value);
}

bool VelkSurfaceExternalFilesManager::readBytes(void* buffer, std::int32_t count)
{
    VelkSurfaceFileManager* manager = current();
    // A negative count is refused before the cast, which would turn -1 into 4294967295.
    return manager && count >= 0 && manager->readBytes(buffer, static_cast<std::uint32_t>(count));
}

bool VelkSurfaceExternalFilesManager::writeDouble(double value)
{
    return writeBytes(&value, sizeof value);
}

bool VelkSurfaceExternalFilesManager::writeInt32(std::int32_t value)
{
    return writeBytes(&value, sizeof value);
}

bool VelkSurfaceExternalFilesManager::writeUInt32(std::uint32_t value)
{
    return writeBytes(&value, sizeof value);
}

bool VelkSurfaceExternalFilesManager::writeBytes(const void* data, std::int32_t count)
{
    VelkSurfaceFileManager* manager = current();
    return manager && count >= 0 && manager->writeBytes(data, static_cast<std::uint32_t>(count));
}
