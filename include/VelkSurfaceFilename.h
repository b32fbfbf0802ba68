#pragma once

#include <iosfwd>
#include <string>

#include "VelkSurfaceExport.h"

// A path as a wide string, with the path operations of the engine's files. '\' and '/' both
// separate components, and a double quote counts as a separator wherever a path is normalised or
// split; a normalised path uses '/' only (a network path keeps its two leading '\'). No operation
// checks that a path exists; only TempFileName touches the file system.
class VELK_EXPORT VelkSurfaceFilename {
public:
    VelkSurfaceFilename() = default;
    // The text as it is, not normalised; null gives the empty path.
    VelkSurfaceFilename(const wchar_t* text);
    VelkSurfaceFilename(const VelkSurfaceFilename&) = default;
    VelkSurfaceFilename& operator=(const VelkSurfaceFilename& other);
    VelkSurfaceFilename& operator=(const wchar_t* text);

    bool empty() const { return m_path.empty(); }
    std::size_t length() const { return m_path.length(); }
    void clear() { m_path.clear(); }
    operator const wchar_t*() const { return m_path.c_str(); }
    std::wstring stringForFileOpen() const { return m_path; }

    // Exact comparison: letter case matters.
    bool operator==(const wchar_t* text) const;
    bool operator==(const VelkSurfaceFilename& other) const { return m_path == other.m_path; }
    bool operator<(const VelkSurfaceFilename& other) const { return m_path < other.m_path; }

    // Appends the text as it is.
    VelkSurfaceFilename& operator+=(const wchar_t* text);
    VelkSurfaceFilename operator+(const wchar_t* text) const;
    // Joins other as a component below this path, both normalised; returns a copy of the result.
    VelkSurfaceFilename operator^=(const wchar_t* other);
    VelkSurfaceFilename operator^(const wchar_t* other) const;

    // Collapses runs of separators and quotes into one '/', keeping a leading root or network
    // prefix and a trailing separator.
    void normalize();
    // Two leading '\' ('/' does not count).
    bool isUNC() const;
    // The last character other than trailing quotes is '\' or '/'.
    bool isDirectory() const;
    // Appends '/' unless the path already ends as a directory.
    void formatDirectory();
    // Removes trailing separators, unless the path holds nothing else.
    void formatFile();

    // First component (leading quotes and separators skipped); the whole path when it has none.
    VelkSurfaceFilename Head() const;
    // Removes the first component and the separator after it.
    void TruncHead();
    // Last component (trailing quotes and separators skipped); the whole path when it has none.
    VelkSurfaceFilename Tail() const;
    // Cuts the path before the separator that precedes the last component.
    void TruncTail();

    // Splits into drive, directory, name and extension as the parts stand in the text. A rooted
    // path ("/..." or "\...") has the drive "/" and keeps its leading separator in the directory;
    // drive letters mean nothing here. An extension starts at the last '.' of the name that is not
    // its first character.
    void local_splitpath(VelkSurfaceFilename& drive, VelkSurfaceFilename& directory, VelkSurfaceFilename& name,
                         VelkSurfaceFilename& extension) const;
    // As local_splitpath; for a network directory (\\server\share\dir\) the drive becomes
    // "server/share/" and the directory the rest ("dir\").
    void splitpath(VelkSurfaceFilename& drive, VelkSurfaceFilename& directory, VelkSurfaceFilename& name,
                   VelkSurfaceFilename& extension) const;

    // Creates a new, uniquely named, owner-only file in the temporary directory whose name starts
    // with prefix, and returns its path; the empty path on failure (also for a prefix holding a
    // separator).
    static VelkSurfaceFilename TempFileName(const VelkSurfaceFilename& prefix);

    // UTF-8 to wide (UTF-32) and back, over every code point. Null or empty input gives an empty
    // result. A malformed or truncated sequence becomes U+FFFD and decoding never reads past it;
    // a wide value that is no code point is written as U+FFFD, a lone surrogate as its three bytes.
    static std::wstring FromUtf8(const char* text);
    static std::string ToUtf8(const wchar_t* text);

protected:
    void CommonSet(const wchar_t* text);

private:
    std::wstring m_path;
};

// The path between two double quotes; the narrow stream gets its UTF-8 form.
VELK_EXPORT std::wostream& operator<<(std::wostream& out, const VelkSurfaceFilename& path);
VELK_EXPORT std::ostream& operator<<(std::ostream& out, const VelkSurfaceFilename& path);

// The constant paths of the engine: the empty path and the prefix of temporary file names.
inline const VelkSurfaceFilename kEmptyFilename;
inline const VelkSurfaceFilename kTempFilePrefix(L"tmp");
