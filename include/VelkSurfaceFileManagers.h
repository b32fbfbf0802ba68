#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include "VelkSurfaceExport.h"
#include "VelkSurfaceFilename.h"

class VelkSurfaceFileManager;

// A set of named files with their file managers, of which one is current; reads and writes
// typed values in the current file, keeps working copies of compressed files through the host's
// zip and extract callbacks, and removes its temporary files when it is destroyed (every file in
// removeAllFiles mode). It owns its file managers, so it cannot be copied.
class VELK_EXPORT VelkSurfaceExternalFilesManager {
public:
    explicit VelkSurfaceExternalFilesManager(bool removeAllFiles = false);
    VelkSurfaceExternalFilesManager(const VelkSurfaceExternalFilesManager&) = delete;
    VelkSurfaceExternalFilesManager& operator=(const VelkSurfaceExternalFilesManager&) = delete;
    virtual ~VelkSurfaceExternalFilesManager();

    // Registers a manager for the name (a new temporary file when it is empty) and makes it
    // current; returns the registered name.
    const VelkSurfaceFilename& newFile(const VelkSurfaceFilename& name);
    // Registers a new temporary working file that is written back to target when it is closed;
    // returns the working file's name.
    const VelkSurfaceFilename& newCompressedFile(const VelkSurfaceFilename& target);
    // Makes the named file current (registering it when needed) and opens it for reading at
    // position 0; false when the open fails.
    bool openFile(const VelkSurfaceFilename& name);
    // Extracts the named compressed file into a temporary working file and opens that; without
    // an extract callback, or when extraction fails, opens the named file itself.
    bool openAsCompressedFile(const VelkSurfaceFilename& name);
    // False without a current file or when closing (or a compressed file's write-back) failed.
    bool closeFile();

    // All false without a current file or when not every byte was transferred.
    bool readDouble(double* value);
    bool readInt32(std::int32_t* value);
    bool readUInt32(std::uint32_t* value);
    bool readBytes(void* buffer, std::int32_t count);
    bool writeDouble(double value);
    bool writeInt32(std::int32_t value);
    bool writeUInt32(std::uint32_t value);
    bool writeBytes(const void* data, std::int32_t count);

protected:
    // When the manager's path is already registered that entry becomes current and the manager
    // is dropped; otherwise it is stored and becomes current.
    const VelkSurfaceFilename& newFile(const VelkSurfaceFilename& name, bool temporary,
                                       std::unique_ptr<VelkSurfaceFileManager> manager);

private:
    using FileMap = std::map<VelkSurfaceFilename, std::unique_ptr<VelkSurfaceFileManager>>;

    VelkSurfaceFileManager* current() const;

    FileMap m_files;
    FileMap::iterator m_current;
    bool m_removeAllFiles;
    bool m_deleteOnClose = false;
    std::set<VelkSurfaceFilename> m_temporaryFiles;
};
