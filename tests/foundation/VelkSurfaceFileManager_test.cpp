/*
 * Tests the class that handles a single file, and the variant that writes a working file back to a
 * target on close. The file manager tracks a position: a write at position 0 replaces the file's
 * contents, while a write further on appends. Records are a separate way in, addressed by the
 * offset that writeRecord hands back and readRecord takes. Results are read from disk after close,
 * so that the bytes have left the manager. Each test works in its own temporary directory, which
 * is also where temporary files are created.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "foundation/VelkSurfaceFileCallbacks.h"
#include "foundation/VelkSurfaceFileManager.h"
#include "foundation/VelkSurfaceFileManagerCompressed.h"
#include "support/VelkScopedTempDir.h"

TEST(FileManager, LengthPrefixedRecordsAreAppendedAndFoundByOffset)
{
    VelkScopedTempDir dir;
    VelkSurfaceFileManager manager(surfaceFilename(dir.path() / "records.bin"), false);
    // Each record is now preceded by a four-byte length. The first takes 4 + 10 = 14 bytes, so the
    // second starts at 14 and ends at 14 + 4 + 20 = 38, the size of the file.
    manager.setLengthPrefixed(true);
    const char first[10] = "abcdefghi";
    const char second[20] = "0123456789ABCDEFGHI";
    // Both start at 99, a value neither record can get, so the checks show that writeRecord has
    // set them.
    std::uint64_t offset1 = 99, offset2 = 99;
    ASSERT_TRUE(manager.writeRecord(offset1, first, sizeof first));
    ASSERT_TRUE(manager.writeRecord(offset2, second, sizeof second));
    EXPECT_EQ(offset1, 0u);
    EXPECT_EQ(offset2, 14u);

    char buffer[5] = {};
    ASSERT_TRUE(manager.readRecord(offset2, buffer, sizeof buffer));
    // The buffer is shorter than the 20-byte record, so only its first five bytes are delivered
    // and the call still succeeds.
    EXPECT_EQ(std::string(buffer, 5), "01234");
    // A buffer longer than the record reads the record only.
    char longBuffer[64] = {};
    ASSERT_TRUE(manager.readRecord(offset1, longBuffer, sizeof longBuffer));
    // The terminating zero was stored as the tenth byte of the record, so the text can be compared
    // as a C string.
    EXPECT_STREQ(longBuffer, first);
    // Past the end there is no length to read.
    std::uint64_t pastEnd = 38;
    EXPECT_FALSE(manager.readRecord(pastEnd, buffer, sizeof buffer));
    EXPECT_TRUE(manager.close());
    EXPECT_EQ(std::filesystem::file_size(dir.path() / "records.bin"), 38u);
}

TEST(FileManager, SequentialWritesFromPositionZeroReplaceTheFile)
{
    VelkScopedTempDir dir;
    const auto path = dir.path() / "seq.bin";
    // The old file is longer than the new contents, so any of it that survived would show up after
    // the twelfth byte.
    writeFileBytes(path, std::string(100, 'x'));
    VelkSurfaceFileManager manager(surfaceFilename(path), false);
    ASSERT_TRUE(manager.openForWrite());
    ASSERT_TRUE(manager.writeBytes("12345678", 8));
    ASSERT_TRUE(manager.writeBytes("abcd", 4));
    ASSERT_TRUE(manager.close());
    EXPECT_EQ(readFileBytes(path), "12345678abcd");

    // Reopened over the 12-byte file with a fresh position, the first write cuts it again.
    manager.setPosition(0);
    ASSERT_TRUE(manager.openForRead());
    manager.close();
    ASSERT_TRUE(manager.openForWrite());
    ASSERT_TRUE(manager.writeBytes("Z", 1));
    ASSERT_TRUE(manager.close());
    EXPECT_EQ(readFileBytes(path), "Z");
}

TEST(FileManager, ReadsAdvanceThePositionAndReportShortReads)
{
    VelkScopedTempDir dir;
    const auto path = dir.path() / "in.bin";
    writeFileBytes(path, "abcdef");
    VelkSurfaceFileManager manager(surfaceFilename(path), false);
    ASSERT_TRUE(manager.openForRead());
    char buffer[4] = {};
    EXPECT_TRUE(manager.readBytes(buffer, 4));
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    EXPECT_FALSE(manager.readBytes(buffer, 4)); // only two bytes remain
    // The position moves by the number of bytes asked for, not by the number received: 4 + 4 = 8
    // in a file of six bytes.
    EXPECT_EQ(manager.position(), 8u);
}

TEST(FileManager, WritesOnAReadOnlyManagerFailAndLeaveTheFile)
{
    VelkScopedTempDir dir;
    const auto path = dir.path() / "ro.bin";
    writeFileBytes(path, "keep me");
    VelkSurfaceFileManager manager(surfaceFilename(path), false);
    ASSERT_TRUE(manager.openForRead());
    EXPECT_FALSE(manager.writeBytes("new", 3)); // position 0: the truncation fails
    EXPECT_FALSE(manager.writeBytes("new", 3)); // later position: the append fails
    std::uint64_t offset;
    // A record write must fail as well while the file is open for reading only.
    EXPECT_FALSE(manager.writeRecord(offset, "new", 3));
    manager.close();
    EXPECT_EQ(readFileBytes(path), "keep me");
}

TEST(FileManager, FailuresToOpenAreReported)
{
    VelkScopedTempDir dir;
    VelkSurfaceFileManager missing(surfaceFilename(dir.path() / "missing.bin"), false);
    EXPECT_FALSE(missing.openForRead());
    // Constructing a manager for an impossible path is allowed; the failure appears when the file
    // is opened. Missing parent folders are not created.
    VelkSurfaceFileManager noDirectory(surfaceFilename(dir.path() / "no" / "such" / "dir.bin"), false);
    EXPECT_FALSE(noDirectory.openForWrite());
    std::uint64_t offset;
    EXPECT_FALSE(noDirectory.writeRecord(offset, "x", 1));
    // A null buffer counts as success before the file is touched, even though this file could not
    // be opened.
    EXPECT_TRUE(noDirectory.writeRecord(offset, nullptr, 1)); // nothing to write
    char buffer[1];
    EXPECT_FALSE(noDirectory.readRecord(offset, buffer, 1));
}

TEST(FileManager, NamesTemporaryFilesAsAskedAndRemovesThemOnClose)
{
    VelkScopedTempDir dir;
    VelkSurfaceFileManager unnamed(VelkSurfaceFilename(), true);
    ASSERT_FALSE(unnamed.path().empty());
    EXPECT_EQ(fileSystemPath(unnamed.path()).parent_path(), dir.path());
    // Searching backwards from position 0 can only match at the start, so a result of 0 means that
    // the name begins with "tmp".
    EXPECT_EQ(fileSystemPath(unnamed.path()).filename().string().rfind("tmp", 0), 0u);

    // The file is there as soon as the manager is constructed, so close has something to remove
    // although no open took place.
    EXPECT_TRUE(unnamed.close()); // never opened: removed by name
    EXPECT_TRUE(dir.listing().empty());
}

TEST(FileManager, RelativePathsNameFilesInTheCurrentFolder)
{
    VelkScopedTempDir dir;
    // The folder is needed for the second and fourth cases, because opening a file does not create
    // one.
    std::filesystem::create_directory(dir.path() / "sub");
    const VelkScopedCurrentFolder here(dir.path());
    struct Case {
        const wchar_t* path;
        const char* file;
    };
    // Only the first element names its type. That is enough to deduce the list type, and the other
    // braces are converted to it.
    for (const Case& c : {Case{L"data.bin", "data.bin"}, {L"sub/data.bin", "sub/data.bin"}, {L".hidden", ".hidden"},
                          {L"./sub/../x.mms", "x.mms"}}) {
        SCOPED_TRACE(VelkSurfaceFilename::ToUtf8(c.path));
        VelkSurfaceFileManager manager(c.path, false);
        EXPECT_EQ(fileSystemPath(manager.path()).is_absolute(), true);
        ASSERT_TRUE(manager.openForWrite());
        ASSERT_TRUE(manager.writeBytes("x", 1));
        EXPECT_TRUE(manager.close());
        EXPECT_EQ(readFileBytes(dir.path() / c.file), "x");
    }
    // Changing folder afterwards does not move a manager's file.
    VelkSurfaceFileManager early(L"early.bin", false);
    const VelkScopedCurrentFolder elsewhere(dir.path() / "sub");
    ASSERT_TRUE(early.openForWrite());
    EXPECT_TRUE(early.close());
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "early.bin"));
}

TEST(FileManager, APathWithoutAFileNameOpensNothing)
{
    VelkScopedTempDir dir;
    std::filesystem::create_directory(dir.path() / "sub");
    const VelkScopedCurrentFolder here(dir.path());
    // All of these end in a separator, so no file name is left: an existing folder, a missing one,
    // an absolute path and the root.
    for (const VelkSurfaceFilename& path : {VelkSurfaceFilename(L"sub/"), VelkSurfaceFilename(L"missing/"),
                                            surfaceFilename(dir.path() / "sub/"), VelkSurfaceFilename(L"/")}) {
        SCOPED_TRACE(VelkSurfaceFilename::ToUtf8(path));
        VelkSurfaceFileManager manager(path, false);
        EXPECT_FALSE(manager.openForWrite());
        EXPECT_FALSE(manager.openForRead());
        EXPECT_FALSE(manager.writeBytes("x", 1));
    }
    // Neither a file nor the folder "missing" may have been created by the refused calls.
    EXPECT_EQ(dir.listing(), std::set<std::string>{"sub"});
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "sub"));
}

namespace {

// The zip callback is a plain function without a user pointer, so its call count and its answer
// are kept in globals that the test sets before each round.
int gZipCalls = 0;
bool gZipResult = true;

bool recordingZip(const wchar_t*, const wchar_t*, int mode)
{
    ++gZipCalls;
    EXPECT_EQ(mode, 2);
    return gZipResult;
}

} // namespace

TEST(CompressedFileManager, WritesBackOnCloseAndReportsAFailedWriteBack)
{
    VelkScopedTempDir dir;
    const auto target = dir.path() / "target.zip";
    writeFileBytes(target, "old contents");
    {
        VelkSurfaceFileManagerCompressed manager(VelkSurfaceFilename::TempFileName(kTempFilePrefix),
                                                 surfaceFilename(target), true);
        ASSERT_TRUE(manager.writeBytes("fresh", 5));
        EXPECT_TRUE(manager.close());
        // A repeated close succeeds and must not write back again, as the working file has already
        // been dealt with.
        EXPECT_TRUE(manager.close()); // nothing left to write back
    }
    EXPECT_EQ(readFileBytes(target), "fresh");
    EXPECT_EQ(dir.listing(), std::set<std::string>{"target.zip"});

    VelkSurfaceFileCallbacks::setZipOneFile(recordingZip);
    // The callback touches no file, so the target keeps "fresh" in both rounds. This shows that
    // plain copying does not step in when a zip callback is set, not even when it fails.
    for (bool zipSucceeds : {true, false}) {
        gZipCalls = 0;
        gZipResult = zipSucceeds;
        VelkSurfaceFileManagerCompressed manager(VelkSurfaceFilename::TempFileName(kTempFilePrefix),
                                                 surfaceFilename(target), false);
        ASSERT_TRUE(manager.writeBytes("zipped", 6));
        // The answer of the callback becomes the result of close, so a caller learns that the
        // target was not updated.
        EXPECT_EQ(manager.close(), zipSucceeds);
        EXPECT_EQ(gZipCalls, 1);
        // This manager is made with false as its last argument, so the working file is removed
        // explicitly.
        manager.remove();
    }
    VelkSurfaceFileCallbacks::setZipOneFile(nullptr);
    EXPECT_EQ(readFileBytes(target), "fresh");
}
