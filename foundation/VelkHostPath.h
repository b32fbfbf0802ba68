#pragma once

#include "VelkSurfaceFilename.h"

// Paths as a Linux host means them. The file forms split a path into drive, folder and name, which
// fits the designed host's full paths; a relative path names a file in the current folder, so it is
// made absolute before it is split or kept.
namespace VelkHostPath {

// True when the path's last component names a file: not empty and not ending in a separator.
bool namesFile(const VelkSurfaceFilename& path);

// The path, joined to the current folder when it is relative; empty when it names no file or the
// current folder cannot be read.
VelkSurfaceFilename absoluteFile(const VelkSurfaceFilename& path);

} // namespace VelkHostPath
