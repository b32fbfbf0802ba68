/*
 * Checks the surface base behaviour through a small fake surface, one area per test: names, build
 * callbacks, level-of-detail managers, data clip, bounding box tracking and slope queries. Each
 * test builds its own surface and walks it through a sequence of states, so the order of the calls
 * inside a test matters. The checks look at return values and also at what happens to outputs and
 * stored pointers when a call is refused. Inner scopes end a surface or a setter early, so that
 * the lines after them can test what destruction leaves behind.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "VelkSurfaceCallbackSetter.h"
#include "platform/lod/VelkLODManager.h"
#include "support/VelkFakeSurface.h"

namespace {

bool interruptA(void*)
{
    return true;
}
bool interruptB(void*)
{
    return false;
}
void noZ(double, double, void*) {}
void tooHigh(double, double, double, void*) {}

// Compares raw bytes, so a difference in any function or data pointer counts, even in a pair that
// a test never mentions. Padding would count too if the struct came to have some.
bool sameCallbacks(const VelkSurface::VelkSurfaceBuildCallbacks& a, const VelkSurface::VelkSurfaceBuildCallbacks& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

VelkSurface::VelkSurfaceBuildCallbacks callbacksOf(VelkSurface& surface)
{
    VelkSurface::VelkSurfaceBuildCallbacks out;
    surface.getSurfaceBuildCallbacks(out);
    return out;
}

// Four corners counter-clockwise from the origin at z = 0, with the first corner not repeated at
// the end. Only the first element spells out std::pair; the type of the other braces is deduced
// from it.
KoArray<KoGePoint3d> square(double size)
{
    KoArray<KoGePoint3d> polygon;
    for (auto [x, y] : {std::pair{0.0, 0.0}, {size, 0.0}, {size, size}, {0.0, size}}) polygon.append({x, y, 0});
    return polygon;
}

} // namespace

TEST(SurfaceNames, FallBackAndHandOutCopiesThatOutliveTheSurface)
{
    wchar_t* nameCopy = nullptr;
    wchar_t* descriptionCopy = nullptr;
    {
        VelkFakeSurface surface;
        EXPECT_FALSE(surface.isNamed());
        EXPECT_STREQ(surface.getName(&nameCopy), L"<No Name Provided>");
        // The two results differ for a missing description: the return value is null, while the
        // copy is an allocated empty string that still has to be freed.
        EXPECT_EQ(surface.getDescription(&descriptionCopy), nullptr);
        EXPECT_STREQ(nameCopy, L"<No Name Provided>");
        EXPECT_STREQ(descriptionCopy, L"");
        // The same two pointers are filled again below, so the first copies must be released here
        // or they would leak.
        std::free(nameCopy);
        std::free(descriptionCopy);

        surface.setName(L"Ground");
        surface.setName(nullptr); // changes nothing
        surface.setDescription(L"survey 2024");
        EXPECT_TRUE(surface.isNamed());
        surface.getName(&nameCopy);
        surface.getDescription(&descriptionCopy);
        // The rename comes after the copies are taken. Together with the end of the scope it shows
        // that the copies share no storage with the surface.
        surface.setName(L"Renamed");
    }
    EXPECT_STREQ(nameCopy, L"Ground");
    EXPECT_STREQ(descriptionCopy, L"survey 2024");
    std::free(nameCopy);
    std::free(descriptionCopy);
}

TEST(CallbackSetter, AnyNestingRestoresTheSurfaceCallbacksExactly)
{
    VelkFakeSurface surface;
    VelkSurface::VelkSurfaceBuildCallbacks original;
    original.interrupt = interruptA;
    original.interruptData = &surface;
    original.pointExcludedNoZ = noZ;
    surface.setSurfaceBuildCallbacks(&original);
    {
        // With true the setter starts from the callbacks already in place, with false from an
        // empty set. Either way its destructor puts back what the surface had when the setter was
        // made.
        VelkSurfaceCallbackSetter keep(&surface, true);
        keep.setInterruptCallback(interruptB, nullptr);
        EXPECT_EQ(callbacksOf(surface).interrupt, interruptB);
        EXPECT_EQ(callbacksOf(surface).pointExcludedNoZ, noZ); // the other pairs stay
        {
            VelkSurfaceCallbackSetter clear(&surface, false);
            EXPECT_TRUE(sameCallbacks(callbacksOf(surface), {}));
            clear.setPointExcludedTooHighCallback(tooHigh, nullptr);
            {
                // Nothing is set through this one, yet its constructor has cleared the surface, so
                // its destructor must bring back tooHigh for the check that follows.
                VelkSurfaceCallbackSetter untouched(&surface, false);
            }
            EXPECT_EQ(callbacksOf(surface).pointExcludedTooHigh, tooHigh);
            EXPECT_EQ(callbacksOf(surface).interrupt, nullptr);
        }
        EXPECT_EQ(callbacksOf(surface).interrupt, interruptB);
        EXPECT_EQ(callbacksOf(surface).pointExcludedTooHigh, nullptr);
    }
    EXPECT_TRUE(sameCallbacks(callbacksOf(surface), original));
    surface.setSurfaceBuildCallbacks(nullptr);
    EXPECT_TRUE(sameCallbacks(callbacksOf(surface), {}));
}

TEST(SurfaceLOD, ManagersAreMadeOnRequestResetByMaskAndNeverShared)
{
    // The counter is static and outlives a single surface, so it is zeroed before any manager is
    // made.
    VelkFakeSurface::s_liveManagers = 0;
    {
        VelkFakeSurface surface;
        // The value 3 gets no manager even though creation is asked for.
        EXPECT_EQ(surface.LODManager(VelkSurface::LODComponentType(3), true), nullptr);
        EXPECT_EQ(surface.LODManager(VelkSurface::kLODTriangles, false), nullptr);
        // This value and kLODTriangles lead to the same manager, which is why the live count below
        // is 2 after three successful requests.
        VelkLODManager* triangles = surface.LODManager(VelkSurface::kLODComponent128, true);
        ASSERT_NE(triangles, nullptr);
        EXPECT_EQ(surface.LODManager(VelkSurface::kLODTriangles, true), triangles);
        VelkLODManager* contours = surface.LODManager(VelkSurface::kLODContours, true);
        ASSERT_NE(contours, nullptr);
        EXPECT_EQ(VelkFakeSurface::s_liveManagers, 2);

        surface.setLODVisibilityCheck(true);
        EXPECT_TRUE(surface.useLODVisibilityCheck());
        // With false the manager stays alive and is only marked out of date, so contours can still
        // be read on the next line. With true, as further down, the managers are destroyed and
        // both local pointers dangle.
        EXPECT_TRUE(surface.resetLODManager(VelkSurface::kLODContours, false));
        EXPECT_TRUE(contours->isOutOfDate());
        EXPECT_FALSE(triangles->isOutOfDate());

        VelkFakeSurface copy(surface);
        EXPECT_EQ(copy.LODManager(VelkSurface::kLODTriangles, false), nullptr);
        EXPECT_TRUE(surface.resetLODManager(VelkSurface::LODComponentType(0xFF), true));
        EXPECT_EQ(VelkFakeSurface::s_liveManagers, 0);
        // Makes one manager again, so that the final count of zero depends on the surface's
        // destructor and not on the reset above.
        surface.LODManager(VelkSurface::kLODTriangles, true);
    }
    EXPECT_EQ(VelkFakeSurface::s_liveManagers, 0);
}

TEST(SurfaceDataClip, AnInvalidPolygonKeepsThePreviousClipOnBothImplementations)
{
    VelkFakeSurface surface(nullptr, true);
    KoArray<KoGePoint3d> valid = square(10);
    ASSERT_EQ(surface.setDataClip(valid, true), VelkSurfaceStatus::kOk);
    // Both pointers are kept so that the later checks compare identity: a refused polygon must
    // leave the very same clip objects, not equal new ones.
    VelkClip* liveClip = surface.getDataClip();
    VelkClip* snapshotClip = surface.snapshot()->getDataClip();
    ASSERT_NE(liveClip, nullptr);
    ASSERT_NE(snapshotClip, nullptr);

    // Two points enclose no area, which makes the boundary invalid.
    KoArray<KoGePoint3d> degenerate;
    degenerate.append({0, 0, 0});
    degenerate.append({1, 1, 0});
    EXPECT_EQ(surface.setDataClip(degenerate, true), VelkSurfaceStatus::kInvalidBoundary);
    EXPECT_EQ(surface.getDataClip(), liveClip);
    EXPECT_EQ(surface.snapshot()->getDataClip(), snapshotClip);
    KoArray<KoGePoint3d> stored;
    EXPECT_TRUE(surface.getDataClipPoly(stored));
    EXPECT_EQ(stored.length(), valid.length());

    // The return value is the previous state, hence true here and false at the next call.
    // Disabling hides the clip without discarding it, so enabling brings back the same object.
    EXPECT_TRUE(surface.setEnableDataClip(false));
    EXPECT_EQ(surface.getDataClip(), nullptr);
    EXPECT_FALSE(surface.getDataClipPoly(stored));
    EXPECT_EQ(stored.length(), valid.length());
    EXPECT_FALSE(surface.setEnableDataClip(true));
    EXPECT_EQ(surface.getDataClip(), liveClip);
    surface.removeDataClip();
    EXPECT_EQ(surface.getDataClip(), nullptr);
    EXPECT_FALSE(surface.getDataClipPoly(stored));
    // Removal differs from disabling: the failed query now empties the output array, where the
    // disabled one left its four points.
    EXPECT_EQ(stored.length(), 0);
}

TEST(SurfaceTracking, SavesOneLevelAndRestoresIt)
{
    VelkFakeSurface surface;
    // Returns whether a saved state was already there: false for the first call, true for the
    // second. The second save, taken after the point is added, replaces the first, so restoring
    // gives a box whose minimum and maximum are both (1, 2, 3).
    EXPECT_FALSE(surface.startNewBoundingBoxTracking());
    surface.live().addToEffectedBox({1, 2, 3});
    EXPECT_TRUE(surface.startNewBoundingBoxTracking()); // overwrites the saved state
    EXPECT_TRUE(surface.restoreBoundingBoxTrackingStatus());
    KoGePoint3d min, max;
    surface.getEffectedBoundingBox(min, max);
    EXPECT_EQ(min, KoGePoint3d(1, 2, 3));
    EXPECT_EQ(max, KoGePoint3d(1, 2, 3));
    EXPECT_TRUE(surface.enableBoundingBoxState());
}

TEST(SurfaceSlope, OffTheSurfaceLeavesTheOutputs)
{
    const auto mesh = std::make_shared<VelkFakeMesh>(2, 2, 0, 0, 1, [](double x, double) { return x; });
    VelkFakeSurface surface(mesh);
    // The value -1 marks both outputs as untouched. The mesh is the plane z = x; (5, 5) lies off
    // it and (0.7, 0.2) on it.
    double slope = -1, direction = -1;
    EXPECT_EQ(surface.findSlopeAndDirectionAtXY(5, 5, slope, direction), VelkSurfaceStatus::kInvalidPoint);
    EXPECT_EQ(slope, -1);
    EXPECT_EQ(direction, -1);
    EXPECT_EQ(surface.findSlopeAndDirectionAtXY(0.7, 0.2, slope, direction), VelkSurfaceStatus::kOk);
    EXPECT_NE(slope, -1);
}
