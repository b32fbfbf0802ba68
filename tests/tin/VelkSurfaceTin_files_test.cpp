/*
 * Checks how the TIN's file readers and writers treat the paths a host passes in: relative ones,
 * ones that end in a separator, the empty one, and ones that name a FIFO, folder or device. The
 * tests work in a temporary folder, and the two that need relative paths also make it the current
 * folder. A small TIN is written and read back, and point counts show that the trip worked.
 * Refusals are checked through empty or null results and through the folder listing.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <random>
#include <unistd.h>

#include "VelkSurfaceTin.h"
#include "support/VelkScopedTempDir.h"

namespace {

std::unique_ptr<VelkSurfaceTin> smallTin()
{
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> u(0.0, 100.0);
    KoArray<KoGePoint3d> points;
    for (int k = 0; k < 40; ++k) points.append(KoGePoint3d(u(gen), u(gen), u(gen)));
    auto tin = std::make_unique<VelkSurfaceTin>(L"survey", nullptr, true);
    EXPECT_EQ(tin->addPointArray(points, VelkSurfacePoint::kAddedPoint, nullptr), VelkSurfaceStatus::kOk);
    return tin;
}

// The total can exceed the number of points added, so callers compare two totals and do not expect
// 40.
std::uint32_t pointCount(VelkSurfaceTin& tin)
{
    std::uint32_t total = 0;
    tin.getNumberOfPoints(0xFFFFFFFFu, &total, nullptr, nullptr);
    return total;
}

TEST(TinHostPaths, RelativePathsNameFilesInTheCurrentFolder)
{
    VelkScopedTempDir dir;
    std::filesystem::create_directory(dir.path() / "sub");
    const VelkScopedCurrentFolder here(dir.path());
    auto tin = smallTin();

    // A relative name comes back as the full path of the file, which lets the caller find it after
    // the current folder changes.
    const VelkSurfaceFilename written = tin->writeMMSFile(L"out.mms", 701);
    EXPECT_EQ(fileSystemPath(written), dir.path() / "out.mms");
    // The exact listing also shows that the write leaves no helper file beside its output.
    EXPECT_EQ(dir.listing(), (std::set<std::string>{"out.mms", "sub"}));
    auto read = VelkSurfaceTin::CreateFromMMS(L"out.mms", nullptr, nullptr);
    ASSERT_TRUE(read);
    EXPECT_EQ(pointCount(*read), pointCount(*tin));
    VelkSurfaceTin again(nullptr, nullptr, false);
    // The folder sub has to exist for this path to resolve, since the system walks through it
    // before going back up.
    EXPECT_TRUE(again.readMMSFile(L"./sub/../out.mms", 701));

    // writeTo takes a base name and adds the extensions itself, so one call gives the pair raw.pnt
    // and raw.tri.
    ASSERT_TRUE(tin->writeTo(L"sub/raw"));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "sub/raw.pnt"));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "sub/raw.tri"));
    auto raw = VelkSurfaceTin::CreateFromPtsTri(L"sub/raw", nullptr, nullptr);
    ASSERT_TRUE(raw);
    EXPECT_EQ(pointCount(*raw), pointCount(*tin));
}

TEST(TinHostPaths, APathWithoutAFileNameFails)
{
    VelkScopedTempDir dir;
    std::filesystem::create_directory(dir.path() / "sub");
    const VelkScopedCurrentFolder here(dir.path());
    auto tin = smallTin();
    // An existing folder, a folder that does not exist and an absolute path, each ending in a
    // separator and so lacking a file name.
    for (const VelkSurfaceFilename& path :
         {VelkSurfaceFilename(L"sub/"), VelkSurfaceFilename(L"missing/"), surfaceFilename(dir.path() / "sub/")}) {
        SCOPED_TRACE(VelkSurfaceFilename::ToUtf8(path));
        EXPECT_TRUE(tin->writeMMSFile(path, 701).empty());
        EXPECT_FALSE(VelkSurfaceTin::CreateFromMMS(path, nullptr, nullptr));
        EXPECT_FALSE(tin->readMMSFile(path, 701));
        EXPECT_FALSE(tin->writeTo(path));
        EXPECT_FALSE(VelkSurfaceTin::CreateFromPtsTri(path, nullptr, nullptr));
    }
    EXPECT_EQ(dir.listing(), std::set<std::string>{"sub"});
    // A writer that just appended its extension to "sub/" would leave a file such as sub/.pnt,
    // which the listing of the outer folder need not show.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "sub"));
    // An empty base name fails here, whereas writeMMSFile takes an empty path as a request for a
    // temporary file.
    EXPECT_FALSE(tin->writeTo(L""));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "sub"));
}

TEST(TinHostPaths, TheEmptyPathStillWritesATemporaryFile)
{
    VelkScopedTempDir dir;
    auto tin = smallTin();
    const VelkSurfaceFilename written = tin->writeMMSFile(L"", 701);
    ASSERT_FALSE(written.empty());
    // The test passes no folder, so the temporary file must land in dir through what
    // VelkScopedTempDir sets up.
    EXPECT_EQ(fileSystemPath(written).parent_path(), dir.path());
    EXPECT_TRUE(VelkSurfaceTin::CreateFromMMS(written, nullptr, nullptr));
}

// Runs the read on another thread, so that a reader that blocks fails the test instead of hanging
// it: the FIFO is then opened for writing, which lets the blocked open return.
template <class Read>
void expectRefusedAtOnce(const std::filesystem::path& fifo, Read read)
{
    // The async policy forces a real thread; a deferred task would not start until get() and
    // wait_for could not time it.
    auto result = std::async(std::launch::async, read);
    if (result.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "the reader blocked on " << fifo;
        // O_NONBLOCK keeps this open from blocking in turn: with no reader on the FIFO it fails at
        // once instead of waiting for one.
        const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        // Closing the write end gives the released reader an end of file, so that get() below can
        // return.
        if (fd >= 0) close(fd);
    }
    EXPECT_FALSE(result.get());
}

TEST(TinHostPaths, ReadersRefuseAnythingButARegularFileAtOnce)
{
    VelkScopedTempDir dir;
    ASSERT_EQ(mkfifo((dir.path() / "pipe.mms").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((dir.path() / "pipe.pnt").c_str(), 0600), 0);
    // The .tri half exists, so the read cannot fail merely because that file is missing.
    writeFileBytes(dir.path() / "pipe.tri", "");
    std::filesystem::create_directory(dir.path() / "folder.mms");
    std::filesystem::create_directory(dir.path() / "folder.pnt");
    const VelkSurfaceFilename pipe = surfaceFilename(dir.path() / "pipe.mms");
    const VelkSurfaceFilename raw = surfaceFilename(dir.path() / "pipe");
    expectRefusedAtOnce(dir.path() / "pipe.mms",
                        [&] { return VelkSurfaceTin::CreateFromMMS(pipe, nullptr, nullptr) != nullptr; });
    expectRefusedAtOnce(dir.path() / "pipe.pnt",
                        [&] { return VelkSurfaceTin::CreateFromPtsTri(raw, nullptr, nullptr) != nullptr; });
    // /dev/zero never reaches an end, so a reader that tried to load it whole would not finish;
    // /dev/null ends at once.
    for (const VelkSurfaceFilename& path : {surfaceFilename(dir.path() / "folder.mms"), VelkSurfaceFilename(L"/dev/zero"),
                                            VelkSurfaceFilename(L"/dev/null")}) {
        SCOPED_TRACE(VelkSurfaceFilename::ToUtf8(path));
        EXPECT_FALSE(VelkSurfaceTin::CreateFromMMS(path, nullptr, nullptr));
    }
    EXPECT_FALSE(VelkSurfaceTin::CreateFromPtsTri(surfaceFilename(dir.path() / "folder"), nullptr, nullptr));
}

} // namespace
