#include "foundation/VelkSurfaceModule.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "foundation/KoArray.h"
#include "foundation/VelkSurfaceResLibrary.h"
#include "platform/geometry/KoGePoint3d.h"
#include "tin/VelkSurfaceTinLightWeightImp.h"

namespace {

// The scratch TIN is the first storage of a fresh process here, so the table its reservations are
// released through is first needed after the scratch TIN exists. Exiting must still release the scratch
// TIN while that table stands: under AddressSanitizer a release into a destroyed table fails the exit.
TEST(SurfaceModule, ScratchTinMadeBeforeAnyOtherStorageIsReleasedWhileItsStorageStands)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            KoArray<KoGePoint3d> points;
            for (const KoGePoint3d& p : {KoGePoint3d(0, 0, 1), KoGePoint3d(4, 0, 2), KoGePoint3d(4, 3, 3),
                                         KoGePoint3d(0, 3, 4), KoGePoint3d(2, 1, 5)})
                points.append(p);
            const bool built =
                VelkSurfaceModule::instance().scratchTin().triangulatePolygonFace(points) == VelkSurfaceStatus::kOk;
            std::exit(built ? 0 : 2);
        },
        testing::ExitedWithCode(0), "");
}

TEST(SurfaceModule, HoldsOneScratchTinAndTheResourceLibrary)
{
    VelkSurfaceModule& module = VelkSurfaceModule::instance();
    EXPECT_EQ(&module.scratchTin(), &module.scratchTin());
    EXPECT_NE(module.resourceLibrary(), nullptr);
    EXPECT_EQ(module.resourceLibrary(), VelkSurfaceResLibrary::handle());
}

} // namespace
