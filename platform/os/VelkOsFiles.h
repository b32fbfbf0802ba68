#pragma once

#include <cstdio>
#include <string>

// File-system services that the engine's paths and file managers need. Names are the system's own
// narrow (UTF-8) file names.
namespace VelkOs {

// The directory for temporary files: $TMPDIR when it names a directory, else /tmp. Empty when
// neither is a directory.
std::string temporaryDirectory();

// Creates a new file named prefix followed by six unique characters inside directory, exclusively
// (an existing file is never reused or truncated), readable and writable by the owner only.
// Returns its path, or an empty string when prefix holds a separator or no file could be created.
std::string createUniqueFile(const std::string& directory, const std::string& prefix);

// Copies the file from over the file to (an existing target is overwritten); false when either
// cannot be opened or not every byte was written.
bool copyFile(const std::string& from, const std::string& to);

// The current working directory, empty when it cannot be read.
std::string currentDirectory();

// Opens path for reading with the stdio mode given ("rb"), only when it is a regular file: a FIFO,
// a device or a directory is refused at once, without waiting for a writer. Null on failure.
std::FILE* openRegularFileForRead(const std::string& path, const char* mode);

} // namespace VelkOs
