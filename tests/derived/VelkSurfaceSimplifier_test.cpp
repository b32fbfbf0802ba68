/*
 * Checks how many candidates a simplifier aims to remove and what its cost range and counters hold
 * before any work is done. The tin here has no points, so the state seen comes from construction
 * and initialize() alone.
 */
#include <gtest/gtest.h>

#include <limits>

#include "derived/simplify/VelkMultipleChoiceSimplifier.h"
#include "derived/simplify/VelkQTRandomPointsSimplifier.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

TEST(Simplifier, TargetIsTheTruncatedShareOfTheCandidates)
{
    struct Row {
        std::uint32_t count;
        double percent;
        std::uint32_t target;
    };
    // 12.5 % of 1001 is 125.125, which is cut to 125. A negative percent gives 0 and does not wrap
    // around in the unsigned target.
    for (const Row r :
         {Row{1000, 12.5, 125}, Row{1001, 12.5, 125}, Row{7, 0.0, 0}, Row{29, 100.0, 29}, Row{3, -5.0, 0}})
        EXPECT_EQ(VelkSurfaceSimplifier::targetCountOf(r.count, r.percent), r.target)
            << r.percent << " % of " << r.count;
}

TEST(Simplifier, EdgeCollapsersStartWithAnEmptyCostRange)
{
    VelkSurfaceTinImp tin(true);
    const KoArray<KoGePoint3d> whole;
    double minimum = 1.0, maximum = 1.0;
    VelkQTRandomPointsSimplifier points(&tin, 1, {50.0, 0.0}, whole);
    points.getErrorRange(minimum, maximum);
    EXPECT_EQ(minimum, 0.0) << "a point remover has no costs";
    EXPECT_EQ(maximum, 0.0);
    VelkMultipleChoiceSimplifier edges(&tin, 1, {50.0, 0.0}, whole);
    edges.initialize();
    edges.getErrorRange(minimum, maximum);
    // Minimum above maximum marks a range without costs.
    EXPECT_EQ(minimum, std::numeric_limits<double>::max());
    EXPECT_EQ(maximum, std::numeric_limits<double>::lowest());
    EXPECT_EQ(edges.pointCount(), 0u);
    // Without points simplify() reports failure.
    EXPECT_EQ(edges.simplify(), VelkSurfaceStatus::kFailed);
    EXPECT_EQ(edges.removedCount(), 0u);
}

} // namespace
