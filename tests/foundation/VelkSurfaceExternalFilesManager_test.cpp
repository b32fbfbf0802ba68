/*
 * Exercises a manager that keeps several files, one of them current, and sends typed reads and
 * writes to the current one. Files are registered by opening or creating them, either directly or
 * through a working copy that stands in for a compressed file. Most of the checks concern what is
 * left on disk, so the manager lives in an inner scope and the folder is listed after its
 * destructor has run. The extraction callback is set through static functions and is put back to
 * null at the end of the test that changes it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <type_traits>

#include "VelkSurfaceFileManagers.h"
#include "foundation/VelkSurfaceFileCallbacks.h"
#include "support/VelkScopedTempDir.h"

namespace {

// Extraction copies the "compressed" file as it is.
bool copyingExtract(const wchar_t* source, const wchar_t* file)
{
    // The overload taking an error code reports a failed copy through it instead of throwing, so
    // the callback can answer with false.
    std::error_code error;
    std::filesystem::copy_file(fileSystemPath(source), fileSystemPath(file),
                               std::filesystem::copy_options::overwrite_existing, error);
    return !error;
}

bool failingExtract(const wchar_t*, const wchar_t*)
{
    return false;
}

} // namespace

// Checked at compile time: a copy would be a second object cleaning up the same files.
static_assert(!std::is_copy_constructible_v<VelkSurfaceExternalFilesManager>);
static_assert(!std::is_copy_assignable_v<VelkSurfaceExternalFilesManager>);

TEST(ExternalFilesManager, WithoutACurrentFileEveryOperationFails)
{
    VelkSurfaceExternalFilesManager files;
    double d;
    std::int32_t i;
    std::uint32_t u;
    char bytes[2];
    EXPECT_FALSE(files.closeFile());
    EXPECT_FALSE(files.readDouble(&d));
    EXPECT_FALSE(files.readInt32(&i));
    EXPECT_FALSE(files.readUInt32(&u));
    EXPECT_FALSE(files.readBytes(bytes, 2));
    EXPECT_FALSE(files.writeDouble(1.0));
    EXPECT_FALSE(files.writeInt32(1));
    EXPECT_FALSE(files.writeUInt32(1));
    EXPECT_FALSE(files.writeBytes(bytes, 2));
}

TEST(ExternalFilesManager, WritesAndReadsTypedValuesAndLeavesNoTemporaryFile)
{
    VelkScopedTempDir dir;
    const auto before = dir.listing();
    {
        VelkSurfaceExternalFilesManager files;
        // An empty name asks the manager to choose one. The name it returns is needed to open the
        // file again.
        const VelkSurfaceFilename name = files.newFile(VelkSurfaceFilename());
        ASSERT_FALSE(name.empty());
        ASSERT_TRUE(files.writeDouble(2.5));
        ASSERT_TRUE(files.writeInt32(-7));
        ASSERT_TRUE(files.writeUInt32(0xDEADBEEF));
        ASSERT_TRUE(files.writeBytes("xyz", 3));
        ASSERT_TRUE(files.closeFile());

        // Values have to be read back in the order in which they were written, as the reads name a
        // type but no position.
        ASSERT_TRUE(files.openFile(name));
        double d;
        std::int32_t i;
        std::uint32_t u;
        char bytes[3];
        EXPECT_TRUE(files.readDouble(&d));
        EXPECT_TRUE(files.readInt32(&i));
        EXPECT_TRUE(files.readUInt32(&u));
        EXPECT_TRUE(files.readBytes(bytes, 3));
        // This failed read must also leave i untouched, because -7 is still expected in it below.
        EXPECT_FALSE(files.readInt32(&i)); // past the end
        EXPECT_EQ(d, 2.5);
        EXPECT_EQ(i, -7);
        EXPECT_EQ(u, 0xDEADBEEFu);
        EXPECT_EQ(std::string(bytes, 3), "xyz");
        EXPECT_TRUE(files.closeFile());
    }
    EXPECT_EQ(dir.listing(), before);
}

TEST(ExternalFilesManager, CompressedFilesGoThroughWorkingCopiesThatAreRemoved)
{
    VelkScopedTempDir dir;
    const auto archive = dir.path() / "archive.zip";
    // The archive does not exist yet. This is the listing expected once the working copy has been
    // written back and removed.
    const auto before = std::set<std::string>{"archive.zip"};
    {
        VelkSurfaceExternalFilesManager files;
        const VelkSurfaceFilename working = files.newCompressedFile(surfaceFilename(archive));
        ASSERT_TRUE(files.writeBytes("packed", 6));
        EXPECT_TRUE(files.closeFile()); // written back by copying without a zip callback
        EXPECT_FALSE(working == surfaceFilename(archive));
    }
    EXPECT_EQ(dir.listing(), before);
    EXPECT_EQ(readFileBytes(archive), "packed");

    // The archive holds plain bytes, so "packed" is read whether extraction copies it, fails or is
    // not available. The last two cases show that opening still succeeds without an extracted
    // copy.
    struct Case {
        const char* name;
        VelkExtractOneFileCallback extract;
    } const cases[] = {{"extracted", copyingExtract}, {"extraction fails", failingExtract}, {"no callback", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VelkSurfaceFileCallbacks::setExtractOneFile(c.extract);
        {
            VelkSurfaceExternalFilesManager files;
            ASSERT_TRUE(files.openAsCompressedFile(surfaceFilename(archive)));
            char bytes[6];
            ASSERT_TRUE(files.readBytes(bytes, 6));
            EXPECT_EQ(std::string(bytes, 6), "packed");
        }
        EXPECT_EQ(dir.listing(), before);
    }
    VelkSurfaceFileCallbacks::setExtractOneFile(nullptr);
    // Opening for reading three times must not have written anything back to the archive.
    EXPECT_EQ(readFileBytes(archive), "packed");
}

TEST(ExternalFilesManager, RemoveAllFilesModeRemovesEveryRegisteredFile)
{
    VelkScopedTempDir dir;
    const auto named = dir.path() / "named.bin";
    writeFileBytes(named, "data");
    // The false round has to come first, since it leaves named.bin in place for the second round
    // to open.
    for (bool removeAll : {false, true}) {
        SCOPED_TRACE(removeAll);
        {
            VelkSurfaceExternalFilesManager files(removeAll);
            ASSERT_TRUE(files.openFile(surfaceFilename(named)));
            // Registering the same name again makes the existing entry current.
            EXPECT_TRUE(files.newFile(surfaceFilename(named)) == surfaceFilename(named));
            // The new temporary file becomes the current one, so the byte below goes there and not
            // into named.bin.
            files.newFile(VelkSurfaceFilename());
            ASSERT_TRUE(files.writeBytes("t", 1));
        }
        // Without removeAll only the temporary file goes and named.bin remains; with it both are
        // gone.
        EXPECT_EQ(dir.listing().size(), removeAll ? 0u : 1u);
    }
}
