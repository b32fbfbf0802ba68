#pragma once

#include <filesystem>
#include <set>
#include <string>

#include "VelkSurfaceFilename.h"

// A fresh directory that serves as the temporary directory ($TMPDIR) for one test and is removed
// with everything in it afterwards.
class VelkScopedTempDir {
public:
    VelkScopedTempDir();
    ~VelkScopedTempDir();
    VelkScopedTempDir(const VelkScopedTempDir&) = delete;
    VelkScopedTempDir& operator=(const VelkScopedTempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // The names of the files in the directory now.
    std::set<std::string> listing() const;

private:
    std::filesystem::path m_path;
    std::string m_previousTmpDir;
    bool m_hadTmpDir;
};

// Makes a folder the current folder for one scope and restores the previous one afterwards.
class VelkScopedCurrentFolder {
public:
    explicit VelkScopedCurrentFolder(const std::filesystem::path& folder);
    ~VelkScopedCurrentFolder();
    VelkScopedCurrentFolder(const VelkScopedCurrentFolder&) = delete;
    VelkScopedCurrentFolder& operator=(const VelkScopedCurrentFolder&) = delete;

private:
    std::filesystem::path m_previous;
};

// Writes bytes to a file, replacing it; reads a whole file.
void writeFileBytes(const std::filesystem::path& path, const std::string& bytes);
std::string readFileBytes(const std::filesystem::path& path);

// A file system path as the engine's wide file name, and back.
VelkSurfaceFilename surfaceFilename(const std::filesystem::path& path);
std::filesystem::path fileSystemPath(const VelkSurfaceFilename& name);
