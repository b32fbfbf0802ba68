/*
 * Serves the engine's file requests with POSIX calls: it finds directories, and creates, copies
 * and opens files. A failed system call comes back as an empty string, false or null, for the
 * caller to test.
 */
#include "platform/os/VelkOsFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace VelkOs {
namespace {

bool isDirectory(const char* path)
{
    struct stat info {};
    // The pointer and empty tests come first, so an unset variable can be passed straight in.
    return path && *path && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// write() may take fewer bytes than offered; false on any error.
bool writeAll(int fd, const char* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t written = write(fd, bytes, count);
        // Interrupted before any byte was taken, so the same bytes are offered again.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

bool copyContents(int in, int out)
{
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t got = read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        // Zero means end of file, so an empty source copies successfully.
        if (got == 0) return true;
        if (!writeAll(out, buffer.data(), static_cast<std::size_t>(got))) return false;
    }
}

} // namespace

std::string temporaryDirectory()
{
    const char* fromEnvironment = std::getenv("TMPDIR");
    if (isDirectory(fromEnvironment)) return fromEnvironment;
    return isDirectory("/tmp") ? "/tmp" : "";
}

std::string createUniqueFile(const std::string& directory, const std::string& prefix)
{
    // A separator in the prefix would place the file outside the directory.
    if (directory.empty() || prefix.find('/') != std::string::npos) return {};
    std::string path = directory;
    // Both "/tmp" and "/tmp/" lead to "/tmp/" plus the prefix.
    if (path.back() != '/') path += '/';
    path += prefix;
    path += "XXXXXX";
    // mkstemp overwrites the six X characters in place, so path holds the final name afterwards.
    const int fd = mkstemp(path.data());
    if (fd < 0) return {};
    // Only the name is handed out; the empty file stays on disk.
    close(fd);
    return path;
}

bool copyFile(const std::string& from, const std::string& to)
{
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    // Opened after the source, so that a missing source leaves an existing target untouched.
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) {
        close(in);
        return false;
    }
    const bool copied = copyContents(in, out);
    close(in);
    // close stands first so that it runs even after a failed copy; it can also report a delayed
    // write error.
    return close(out) == 0 && copied;
}

std::string currentDirectory()
{
    std::vector<char> buffer(4096);
    for (;;) {
        if (getcwd(buffer.data(), buffer.size())) return buffer.data();
        // ERANGE means the buffer was too small. It doubles from 4096 bytes, and 2 MiB is the last
        // size tried.
        if (errno != ERANGE || buffer.size() > (1u << 20)) return {};
        buffer.resize(buffer.size() * 2);
    }
}

std::FILE* openRegularFileForRead(const std::string& path, const char* mode)
{
    // Non-blocking, so that opening a FIFO does not wait for a writer; the check comes before any read.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat info {};
    // Checking the descriptor, not the path, ties the answer to the file actually opened. Clearing
    // the flags restores blocking reads.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || fcntl(fd, F_SETFL, 0) != 0) {
        close(fd);
        return nullptr;
    }
    std::FILE* stream = fdopen(fd, mode);
    // fdopen takes over the descriptor only when it succeeds.
    if (!stream) close(fd);
    return stream;
}

} // namespace VelkOs
