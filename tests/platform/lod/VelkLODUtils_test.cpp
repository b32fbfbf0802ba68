/*
 * Checks the memory figure for LOD work: what the system has, less a reserve, but at least a given
 * minimum, unless an override replaces it.
 */
#include <gtest/gtest.h>

#include "platform/lod/VelkLODUtils.h"

namespace {

TEST(LODUtils, AvailableMemoryIsTheSystemsLessTheReserveNeverBelowTheMinimum)
{
    const std::uint64_t available = VelkLODUtils::maxAvailableMemory(0, 0);
    EXPECT_GT(available, 0u);
    EXPECT_EQ(VelkLODUtils::maxAvailableMemory(available * 4, 0), available * 4);
    // The reserve comes off what is available (the system's figure moves a little between reads).
    const std::uint64_t reserved = VelkLODUtils::maxAvailableMemory(0, available / 2);
    EXPECT_LT(reserved, available);
    // The reserve is the largest 64-bit value, so a plain unsigned subtraction would wrap round to
    // a wrong figure instead of falling to the minimum.
    EXPECT_EQ(VelkLODUtils::maxAvailableMemory(10485760, ~std::uint64_t{0}), 10485760u);
}

TEST(LODUtils, AnOverrideIsReturnedAsItIs)
{
    VelkLODUtils::setAvailableMemoryOverride(100);
    EXPECT_EQ(VelkLODUtils::maxAvailableMemory(10485760, 0), 100u);
    // The override outlives the call that set it, so it is cleared before the computed figure is
    // checked.
    VelkLODUtils::clearAvailableMemoryOverride();
    EXPECT_GE(VelkLODUtils::maxAvailableMemory(10485760, 0), 10485760u);
}

} // namespace
