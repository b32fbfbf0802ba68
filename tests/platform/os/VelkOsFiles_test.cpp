/*
 * Checks the file and clock helpers against the real file system and real time. The file tests
 * create their own files in the temporary directory and remove them at the end.
 */
#include "platform/os/VelkOsClock.h"
#include "platform/os/VelkOsFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeAll(const std::string& path, const std::string& bytes)
{
    // The stream is a temporary that is flushed and closed at the end of this statement, so the
    // bytes can be read back at once.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace

TEST(VelkOsFiles, UniqueFilesAreNewAndInsideTheDirectory)
{
    const std::string directory = VelkOs::temporaryDirectory();
    ASSERT_FALSE(directory.empty());
    const std::string a = VelkOs::createUniqueFile(directory, "velk");
    const std::string b = VelkOs::createUniqueFile(directory + "/", "velk");
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_NE(a, b);
    // rfind from position 0 that returns 0 means "starts with". The second path shows that a
    // trailing slash on the directory is not doubled.
    EXPECT_EQ(a.rfind(directory + "/velk", 0), 0u);
    EXPECT_EQ(b.rfind(directory + "/velk", 0), 0u);
    // A prefix that would lead out of the directory is refused.
    EXPECT_TRUE(VelkOs::createUniqueFile(directory, "../velk").empty());
    EXPECT_TRUE(VelkOs::createUniqueFile(directory + "/no-such-dir", "velk").empty());
    unlink(a.c_str());
    unlink(b.c_str());
}

TEST(VelkOsFiles, CopyOverwritesTheTargetAndFailsOnAMissingSource)
{
    const std::string directory = VelkOs::temporaryDirectory();
    const std::string from = VelkOs::createUniqueFile(directory, "velkfrom");
    const std::string to = VelkOs::createUniqueFile(directory, "velkto");
    std::string bytes(200000, '\0');
    // The factor 7 is odd, so all 256 byte values occur, zero included. The target starts out
    // longer than the source, so a copy that failed to shorten it would leave a tail of x.
    for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>(k * 7);
    writeAll(from, bytes);
    writeAll(to, std::string(300000, 'x'));

    EXPECT_TRUE(VelkOs::copyFile(from, to));
    EXPECT_EQ(readAll(to), bytes);
    EXPECT_FALSE(VelkOs::copyFile(from + ".missing", to));
    EXPECT_FALSE(VelkOs::copyFile(from, directory + "/no-such-dir/target"));
    unlink(from.c_str());
    unlink(to.c_str());
}

TEST(VelkOsClock, TicksAndClockAdvanceInMilliseconds)
{
    const std::uint32_t tick = VelkOs::tickCount();
    const std::int32_t clock = VelkOs::clock();
    EXPECT_GE(clock, 0);
    usleep(20000);
    // The unsigned difference stays right when the counter wraps. Asking for 15 ms after a sleep
    // of 20 leaves room for coarse ticks.
    EXPECT_GE(VelkOs::tickCount() - tick, 15u);
    EXPECT_GE(VelkOs::clock() - clock, 15);
}
