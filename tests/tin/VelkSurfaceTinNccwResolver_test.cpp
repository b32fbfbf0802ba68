#include "tin/VelkSurfaceTinNccwResolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "support/VelkTinBuiltFixtures.h"
#include "support/VelkTinCraftedDamage.h"
#include "support/VelkTinFixtures.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

using Resolver = VelkSurfaceTinNonCcwResolverImp;

// The union of the stars of the region's vertices, and its rim as outer half-edges (start, end),
// by scanning every triangle.
struct BruteRim {
    std::vector<std::uint32_t> enlarged;
    std::set<std::pair<std::uint32_t, std::uint32_t>> rim;
};
BruteRim bruteRim(VelkSurfaceTinImp& tin, const std::vector<std::uint32_t>& region)
{
    std::set<std::uint32_t> points;
    for (const std::uint32_t tri : region)
        for (const std::uint32_t v : tin.triangleRecord(tri)->m_points) points.insert(v);
    BruteRim out;
    for (std::uint32_t tri = 0; tri < tin.records().triangleCount(); ++tri) {
        if (!tin.isInNetwork(tri)) continue;
        const auto& v = tin.triangleRecord(tri)->m_points;
        if (std::any_of(v, v + 3, [&](std::uint32_t p) { return points.count(p) != 0; })) out.enlarged.push_back(tri);
    }
    const std::set<std::uint32_t> inside(out.enlarged.begin(), out.enlarged.end());
    for (const std::uint32_t tri : out.enlarged)
        for (std::uint32_t e = 0; e < 3; ++e)
            if (!inside.count(tin.getNeighborTriangleFromEdge(tri, e))) {
                const auto& v = tin.triangleRecord(tri)->m_points;
                out.rim.emplace(v[(e + 1) % 3], v[e]);
            }
    return out;
}

// True when every rim point starts exactly one rim edge: the rim is one or more simple cycles.
bool rimIsSimple(const BruteRim& rim)
{
    std::map<std::uint32_t, int> starts;
    for (const auto& edge : rim.rim) ++starts[edge.first];
    return std::all_of(starts.begin(), starts.end(), [](const auto& s) { return s.second == 1; });
}

TEST(TinNonCcwResolver, TheRegionBoundaryIsTheRimOfTheStarsOfItsVertices)
{
    const auto tin = buildDelaunayTin(squareTerrainPoints(300, 7));
    std::mt19937 rng(11);
    int checked = 0;
    for (int trial = 0; trial < 60; ++trial) {
        // A random interior triangle and up to two triangles in a row beyond it.
        std::uniform_real_distribution<double> at(20.0, 80.0);
        std::vector<std::uint32_t> region{findVisibleTriangleBruteForce(*tin, at(rng), at(rng))};
        for (int extra = trial % 3; extra > 0; --extra)
            region.push_back(tin->getNeighborTriangleFromEdge(region.back(), static_cast<std::uint32_t>(rng() % 3)));
        std::sort(region.begin(), region.end());
        region.erase(std::unique(region.begin(), region.end()), region.end());
        SCOPED_TRACE(testing::Message() << "trial " << trial << ", first triangle " << region[0]);

        const BruteRim expected = bruteRim(*tin, region);
        auto resolver = Resolver::create(0, tin.get(), region, nullptr);
        std::deque<VelkTinEdgeRecord> loop;
        std::vector<std::uint32_t> enlarged;
        const bool found = resolver->collectRegionBoundary(loop, region, enlarged);
        if (!rimIsSimple(expected)) {
            EXPECT_FALSE(found) << "a pinched rim is no loop";
            continue;
        }
        ASSERT_TRUE(found);
        ++checked;
        EXPECT_EQ(enlarged, expected.enlarged);
        std::set<std::pair<std::uint32_t, std::uint32_t>> got;
        for (std::size_t k = 0; k < loop.size(); ++k) {
            const VelkTinEdgeRecord& rec = loop[k];
            got.emplace(rec.start, rec.end);
            EXPECT_EQ(rec.start, loop[(k + 1) % loop.size()].end) << "record " << k << " does not chain";
            // The record names the outer triangle's half-edge with its lock.
            std::uint32_t a = kNoIndex, b = kNoIndex;
            tin->endPointsOfEdge(rec.triangle, rec.edge, a, b);
            EXPECT_EQ(std::make_pair(a, b), std::make_pair(rec.start, rec.end));
        }
        EXPECT_EQ(got, expected.rim);
    }
    EXPECT_GT(checked, 40);
}

TEST(TinNonCcwResolver, TheFactoryPicksTheStrategyOfTheKind)
{
    const auto tin = makeRangeSquareTin();
    const VelkTinNonCcwProblemMap problems;
    const std::vector<std::uint32_t> one{0};
    struct Case {
        const char* name;
        std::uint32_t kind;
        VelkSurfaceTinImp* tin;
        const std::vector<std::uint32_t>* triangles;
        const char* type;
    };
    const std::vector<std::uint32_t> none;
    const Case cases[] = {
        {"isolated", 0, tin.get(), &one, "isolated"},
        {"related", kNonCcwRelated, tin.get(), &one, "grouped"},
        {"range", kNonCcwRangeTriangle, tin.get(), &one, "range"},
        {"range and related", kNonCcwRangeTriangle | kNonCcwRelated, tin.get(), &one, "range"},
        {"visible beside the range", kNonCcwBesideRange, tin.get(), &one, "noop"},
        {"beside the range and related", kNonCcwBesideRange | kNonCcwRelated, tin.get(), &one, "noop"},
        {"no triangles", 0, tin.get(), &none, "noop"},
        {"no TIN", 0, nullptr, &one, "noop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto resolver = Resolver::create(c.kind, c.tin, *c.triangles, &problems);
        const std::string type = dynamic_cast<VelkSurfaceTinNonCcwResolverImpIsolated*>(resolver.get())    ? "isolated"
                                 : dynamic_cast<VelkSurfaceTinNonCcwResolverImpGrouped*>(resolver.get())   ? "grouped"
                                 : dynamic_cast<VelkSurfaceTinNonCcwResolverImpRangeOnly*>(resolver.get()) ? "range"
                                 : dynamic_cast<VelkSurfaceTinNonCcwResolverImpNoop*>(resolver.get())      ? "noop"
                                                                                                           : "?";
        EXPECT_EQ(type, c.type);
        if (type == "noop") {
            EXPECT_FALSE(resolver->resolve());
        }
    }
}

TEST(TinNonCcwResolver, ClassifiesProblemsByTheirSurroundings)
{
    struct Case {
        const char* name;
        std::vector<std::uint32_t> (*damage)(VelkSurfaceTinImp&);
        std::set<std::uint32_t> kinds;
    };
    const Case cases[] = {
        {"one flipped triangle", [](VelkSurfaceTinImp& t) { return flipOneTriangle(t, 50, 50); }, {0}},
        {"a folded group", [](VelkSurfaceTinImp& t) { return foldGroup(t, 50, 50); }, {kNonCcwRelated}},
        {"a folded exterior fan", foldExteriorFan, {kNonCcwRangeTriangle}},
        {"a visible triangle at the hull", foldBesideRange, {kNonCcwBesideRange}},
        {"a group reaching the hull", foldGroupAtHull, {kNonCcwRelated, kNonCcwRelated | kNonCcwBesideRange}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto handle = makeSquareTerrainHandle(200, 5);
        VelkSurfaceTinImp& tin = handle->live();
        const std::vector<std::uint32_t> folded = c.damage(tin);
        ASSERT_FALSE(folded.empty());
        ASSERT_EQ(collectNonCcwTriangles(tin), folded);
        const VelkTinNonCcwClassification classes = classifyNonCcwTriangles(tin, folded);
        std::set<std::uint32_t> kinds;
        std::size_t listed = 0;
        for (const auto& [kind, tris] : classes.byKind) {
            kinds.insert(kind);
            listed += tris.size();
            for (const std::uint32_t tri : tris) EXPECT_EQ(classes.problems.at(tri).kind, kind);
        }
        EXPECT_EQ(kinds, c.kinds);
        EXPECT_EQ(listed, folded.size());
        // Related is mutual, and holds exactly the problems of kind bit 1.
        for (const auto& [tri, problem] : classes.problems) {
            EXPECT_EQ((problem.kind & kNonCcwRelated) != 0, !problem.related.empty());
            for (const std::uint32_t other : problem.related)
                EXPECT_TRUE(classes.problems.at(other).related.count(tri));
        }
    }
}

} // namespace
