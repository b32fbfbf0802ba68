#pragma once

#include "foundation/VelkSurfaceFileManager.h"

// A working file that stands for a compressed target: closing the working file writes it back,
// through the host's zip callback when one is installed, else by copying it over the target.
class VelkSurfaceFileManagerCompressed : public VelkSurfaceFileManager {
public:
    VelkSurfaceFileManagerCompressed(const VelkSurfaceFilename& workingFile, const VelkSurfaceFilename& target,
                                     bool removeWorkingFile);
    ~VelkSurfaceFileManagerCompressed() override;

    // False when closing or the write-back failed. Only a close that closed an open stream writes
    // back, so a second close does not repeat it and an unopened working file never replaces the
    // target.
    bool close() override;

    const VelkSurfaceFilename& target() const { return m_target; }

private:
    bool writeBack() const;

    VelkSurfaceFilename m_target;
    bool m_removeWorkingFile;
};
