#include <string>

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
        for (unsigned id = 1000; id <= 1050; ++id) {
            SCOPED_TRACE(id);
            VelkResString text;
            EXPECT_TRUE(text.loadString(id));
            EXPECT_FALSE(text.text().empty());
        }
        VelkResString unknown(L"left over");
        EXPECT_FALSE(unknown.loadString(999));
        EXPECT_EQ(unknown.text(), L"");
        EXPECT_FALSE(unknown.loadString(1051));
    }
    VelkResString outside;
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

} // namespace
