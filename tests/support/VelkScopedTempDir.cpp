/*
 * Gives a test its own temporary directory or current folder for one scope, and reads and writes
 * whole files there. Both scope classes change state of the whole process and put back what they
 * found, so nested scopes must end in reverse order.
 */
#include "support/VelkScopedTempDir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

VelkScopedTempDir::VelkScopedTempDir()
{
    const char* previous = std::getenv("TMPDIR");
    m_hadTmpDir = previous != nullptr;
    // Copied, because the setenv below may invalidate the pointer from getenv.
    if (previous) m_previousTmpDir = previous;
    // The parent is looked up before TMPDIR changes, so a nested instance makes its directory
    // inside the outer one.
    std::string pattern = (std::filesystem::temp_directory_path() / "velk-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the real name. On failure the throw
    // leaves TMPDIR untouched.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary directory");
    m_path = pattern;
    setenv("TMPDIR", m_path.c_str(), 1);
}

VelkScopedTempDir::~VelkScopedTempDir()
{
    // A variable that was unset is removed again, not left behind as an empty one.
    if (m_hadTmpDir)
        setenv("TMPDIR", m_previousTmpDir.c_str(), 1);
    else
        unsetenv("TMPDIR");
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_path, ignored);
}

std::set<std::string> VelkScopedTempDir::listing() const
{
    std::set<std::string> names;
    // Goes one level deep; subdirectories appear by name, their contents do not.
    for (const auto& entry : std::filesystem::directory_iterator(m_path)) names.insert(entry.path().filename());
    return names;
}

VelkScopedCurrentFolder::VelkScopedCurrentFolder(const std::filesystem::path& folder)
    : m_previous(std::filesystem::current_path())
{
    std::filesystem::current_path(folder);
}

VelkScopedCurrentFolder::~VelkScopedCurrentFolder()
{
    std::error_code ignored;
    std::filesystem::current_path(m_previous, ignored);
}

void writeFileBytes(const std::filesystem::path& path, const std::string& bytes)
{
    // The temporary stream closes at the end of this statement, so the bytes can be read back on
    // return.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string readFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

VelkSurfaceFilename surfaceFilename(const std::filesystem::path& path)
{
    const std::wstring text = VelkSurfaceFilename::FromUtf8(path.c_str());
    return VelkSurfaceFilename(text.c_str());
}

std::filesystem::path fileSystemPath(const VelkSurfaceFilename& name)
{
    return VelkSurfaceFilename::ToUtf8(name);
}
