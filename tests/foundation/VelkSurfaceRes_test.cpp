/*
 * Checks how engine texts are loaded through the process-wide resource handle. A scope object
 * installs the engine's library as the current handle and puts back the one it found when it ends;
 * loading and formatting by identifier work while such a scope is open. The tests share that
 * handle, so those that change it set it back to null. The last test starts a copy of the program
 * from another folder to see the engine without its library.
 */
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "VelkSurfaceRes.h"
#include "foundation/VelkSurfaceResLibrary.h"
#include "platform/utility/VelkResString.h"

namespace {

// Any non-null value serves as a stand-in for a host's resource module: these tests never load through it.
void* const kHostModule = reinterpret_cast<void*>(0x1000);

TEST(SurfaceRes, ResourceLibraryIsLoadedFromBesideTheEngine)
{
    EXPECT_NE(VelkSurfaceResLibrary::handle(), nullptr);
}

TEST(SurfaceRes, NestedScopesRestoreTheHandleEachOneFound)
{
    VelkResString::setResourceHandle(kHostModule);
    {
        const VelkSurfaceRes outer;
        EXPECT_EQ(VelkResString::getResourceHandle(), VelkSurfaceResLibrary::handle());
        {
            // The host changes the handle while outer is open: inner must bring back this null,
            // and outer still the module it found itself.
            VelkResString::setResourceHandle(nullptr);
            const VelkSurfaceRes inner;
            EXPECT_EQ(VelkResString::getResourceHandle(), VelkSurfaceResLibrary::handle());
        }
        EXPECT_EQ(VelkResString::getResourceHandle(), nullptr);
    }
    EXPECT_EQ(VelkResString::getResourceHandle(), kHostModule);
    VelkResString::setResourceHandle(nullptr);
}

TEST(SurfaceRes, EveryIdentifierOfTheTableLoadsInsideAScopeAndNoneOutside)
{
    {
        const VelkSurfaceRes scope;
        // Identifiers 1000 to 1050 exist; 999 and 1051 below probe just past both ends.
        for (unsigned id = 1000; id <= 1050; ++id) {
            SCOPED_TRACE(id);
            VelkResString text;
            EXPECT_TRUE(text.loadString(id));
            EXPECT_FALSE(text.text().empty());
        }
        // A failed load empties the text instead of keeping the old one.
        VelkResString unknown(L"left over");
        EXPECT_FALSE(unknown.loadString(999));
        EXPECT_EQ(unknown.text(), L"");
        EXPECT_FALSE(unknown.loadString(1051));
    }
    VelkResString outside;
    // 1014 loads inside a scope, so the failure comes from the handle, not the identifier.
    EXPECT_FALSE(outside.loadString(1014));
    EXPECT_EQ(std::wstring(outside), L"");
}

TEST(SurfaceRes, StepTextFormatsAWideTextAndTwoNumbers)
{
    const VelkSurfaceRes scope;
    VelkResString task;
    ASSERT_TRUE(task.loadString(1014));
    VelkResString step;
    ASSERT_TRUE(step.format(1046, static_cast<const wchar_t*>(task), 2, 4));
    EXPECT_EQ(step.text(), task.text() + L" (step 2 of 4)");
}

TEST(SurfaceRes, FormatFailsWithoutAResourceModule)
{
    VelkResString::setResourceHandle(nullptr);
    VelkResString step(L"stale");
    EXPECT_FALSE(step.format(1046, L"x", 1, 2));
    EXPECT_EQ(step.text(), L"");
}

// Runs a copy of this test program from a folder without the resource library; the copy checks that the
// engine starts without it and that texts then fail to load, leaving the current module as the host set it.
TEST(SurfaceRes, EngineStartsWithoutItsResourceLibraryAndTextsThenFail)
{
    // The same test body runs in both programs; this variable tells the copy which part is its
    // own.
    if (std::getenv("VELK_RES_LIBRARY_MISSING")) {
        ASSERT_EQ(VelkSurfaceResLibrary::handle(), nullptr);
        VelkResString::setResourceHandle(kHostModule);
        {
            const VelkSurfaceRes scope;
            EXPECT_EQ(VelkResString::getResourceHandle(), kHostModule);
        }
        VelkResString::setResourceHandle(nullptr);
        VelkResString text;
        EXPECT_FALSE(text.loadString(1014));
        return;
    }
    namespace fs = std::filesystem;
    char folderTemplate[] = "/tmp/velk-res-missing-XXXXXX";
    ASSERT_NE(mkdtemp(folderTemplate), nullptr);
    const fs::path folder = folderTemplate;
    const fs::path copy = folder / "foundation_tests";
    fs::copy_file(fs::read_symlink("/proc/self/exe"), copy);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("VELK_RES_LIBRARY_MISSING", "1", 1);
        const std::string program = copy.string();
        // Must match this test's suite and name: by default a filter that selects no test still
        // exits with 0.
        char filter[] = "--gtest_filter=SurfaceRes.EngineStartsWithoutItsResourceLibraryAndTextsThenFail";
        char* const argv[] = {const_cast<char*>(program.c_str()), filter, nullptr};
        execv(program.c_str(), argv);
        // Reached only if execv fails; _exit skips the exit handlers inherited from the parent,
        // and 127 fails the check below.
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Removed before the verdict is checked, so a failing copy leaves no folder behind.
    fs::remove_all(folder);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
