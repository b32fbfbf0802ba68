/*
 * Checks an object that switches a TIN's triangle services on for its lifetime. Constructing it
 * raises the enable count of each surface it was given and destroying it lowers the count again,
 * so nested scopes add up. The tests follow that count through a probe TIN.
 */
#include <gtest/gtest.h>

#include <optional>

#include "VelkSurfaceServicesCacheEnabler.h"
#include "support/VelkTinHandleProbe.h"
#include "tin/VelkSurfaceTinTriangleServices.h"

namespace {

// The TIN's enable count; none before its services were first asked for.
std::optional<std::int32_t> enableCount(const VelkTinHandleProbe& tin)
{
    // No services and a count of 0 are different answers: the first means that nothing has asked
    // for them yet.
    const VelkSurfaceTinTriangleServices* services = tin.live().triangleServices();
    if (!services) return std::nullopt;
    return services->enableCount();
}

TEST(ServicesCacheEnabler, EnablesTriangleServicesForItsScope)
{
    VelkTinHandleProbe tin(nullptr, nullptr, true);
    {
        VelkSurfaceServicesCacheEnabler enabler(&tin, 1);
        EXPECT_EQ(enableCount(tin), 1);
        {
            VelkSurfaceServicesCacheEnabler nested(std::set<const VelkSurface*>{&tin}, 1);
            EXPECT_EQ(enableCount(tin), 2);
        }
        EXPECT_EQ(enableCount(tin), 1) << "the outer enabler keeps the services on";
    }
    EXPECT_EQ(enableCount(tin), 0);
}

TEST(ServicesCacheEnabler, OtherServicesAndNullSurfacesEnableNothingAndASetEnablesOnce)
{
    VelkTinHandleProbe tin(nullptr, nullptr, true);
    {
        VelkSurfaceServicesCacheEnabler other(&tin, 2);
        // Has to be checked before mixed is built, which creates the services.
        EXPECT_EQ(enableCount(tin), std::nullopt) << "the TIN serves only value 1";
        VelkSurfaceServicesCacheEnabler none(static_cast<const VelkSurface*>(nullptr), 1);
        VelkSurfaceServicesCacheEnabler mixed(std::set<const VelkSurface*>{nullptr, &tin, &tin}, 1);
        EXPECT_EQ(enableCount(tin), 1) << "a set holds the TIN once";
    }
    EXPECT_EQ(enableCount(tin), 0);
}

TEST(ServicesCacheEnabler, CopiesEnableNothingAndNeverTakeTheCountBelowZero)
{
    VelkTinHandleProbe a(nullptr, nullptr, true), b(nullptr, nullptr, true);
    {
        VelkSurfaceServicesCacheEnabler original(std::set<const VelkSurface*>{&a, &b}, 1);
        {
            const VelkSurfaceServicesCacheEnabler copy(original);
            EXPECT_EQ(enableCount(a), 1);
            VelkSurfaceServicesCacheEnabler assigned(&b, 2);
            // assigned enabled nothing itself, but now holds both surfaces and value 1, so its
            // destructor disables them. It dies before copy: the count goes from 1 to 0, and the
            // second disable leaves it there.
            assigned = original;
            EXPECT_EQ(enableCount(b), 1);
        }
        // Both copies disabled again: caching ended early, the count clamps at 0.
        EXPECT_EQ(enableCount(a), 0);
        EXPECT_EQ(enableCount(b), 0);
    }
    EXPECT_EQ(enableCount(a), 0);
    EXPECT_EQ(enableCount(b), 0);
    // A hidden count below zero would make this enable end under 1.
    VelkSurfaceServicesCacheEnabler again(&a, 1);
    EXPECT_EQ(enableCount(a), 1);
}

} // namespace
