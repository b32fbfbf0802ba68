#include "tin/VelkTinStartIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <latch>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/VelkTinBuiltFixtures.h"
#include "support/VelkTinMemoryStream.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

using Status = VelkSurfaceStatus::Status;

// What the TIN answers at a position: the walk's location and the elevation query's result.
struct Answer {
    Status status = VelkSurfaceStatus::kFailed;
    std::uint32_t tri = kNoIndex;
    VelkSurfaceTinImp::Position vertex = VelkSurfaceTin::kNoTrianglePoint;
    VelkSurfaceTinImp::Edge edge = VelkSurfaceTin::kNoTriangleEdge;
    Status elevationStatus = VelkSurfaceStatus::kFailed;
    double z = 0.0;
};

Answer answerAt(VelkSurfaceTinImp& tin, const KoGePoint3d& p, std::uint32_t hint = kNoIndex)
{
    Answer a;
    a.status = tin.findTriangleAtXY(p.x, p.y, &a.tri, &a.vertex, &a.edge, hint);
    a.elevationStatus = tin.findElevationAtXY(p.x, p.y, &a.z, false);
    return a;
}

// Triangle equal, or the same vertex, or the same edge, however the walk arrived.
bool sameLocation(VelkSurfaceTinImp& tin, const Answer& a, const Answer& b)
{
    if (a.tri == b.tri) return a.vertex == b.vertex && a.edge == b.edge;
    const VelkSurfaceTinTriangle ta = *tin.triangleRecord(a.tri), tb = *tin.triangleRecord(b.tri);
    if (a.vertex < 3 || b.vertex < 3)
        return a.vertex < 3 && b.vertex < 3 && ta.m_points[a.vertex] == tb.m_points[b.vertex];
    if (a.edge >= 3 || b.edge >= 3) return false;
    return ta.m_points[a.edge] == tb.m_points[(b.edge + 1) % 3] && ta.m_points[(a.edge + 1) % 3] == tb.m_points[b.edge];
}

bool containsPosition(VelkSurfaceTinImp& tin, std::uint32_t tri, const KoGePoint3d& p)
{
    double c[3];
    return tri != kNoIndex && tin.crossProductsAt(tri, p.x, p.y, c);
}

// On a network with holes the walk may leave it through a hole's border on its way to a position
// that lies in the network, whatever its start: one side found the triangle, the other did not.
bool walkLeftThroughAHole(VelkSurfaceTinImp& tin, const Answer& a, const Answer& b, const KoGePoint3d& p)
{
    const Answer& found = a.status == VelkSurfaceStatus::kOk ? a : b;
    const Answer& lost = a.status == VelkSurfaceStatus::kOk ? b : a;
    return found.status == VelkSurfaceStatus::kOk && lost.status == VelkSurfaceStatus::kOutsideSurface &&
           containsPosition(tin, found.tri, p) && findNetworkTriangleBruteForce(tin, p.x, p.y) != kNoIndex;
}

// "" when both answers agree as the start index allows. On a network with holes, holeExits is
// given and counts the walks that left through a hole.
std::string differenceBetween(VelkSurfaceTinImp& tin, const Answer& a, const Answer& b, const KoGePoint3d& p,
                              int* holeExits = nullptr)
{
    if (a.status != b.status && holeExits && walkLeftThroughAHole(tin, a, b, p)) {
        if (holeExits) ++*holeExits;
        return "";
    }
    if (a.status != b.status) return "statuses " + std::to_string(a.status) + " and " + std::to_string(b.status);
    if (a.status != VelkSurfaceStatus::kOk) return "";
    if (!sameLocation(tin, a, b)) return "locations differ";
    if (a.elevationStatus != b.elevationStatus) return "elevation statuses differ";
    // Planes of triangles sharing the vertex or edge meet there up to rounding; inside one triangle
    // the elevation is the same number.
    const bool inside = a.tri == b.tri && a.vertex >= 3 && a.edge >= 3;
    const bool zAgrees = inside ? a.z == b.z : std::fabs(a.z - b.z) <= 1e-9 * (1.0 + std::fabs(a.z));
    if (a.elevationStatus == VelkSurfaceStatus::kOk && !zAgrees) return "elevations differ";
    return "";
}

// Every vertex and every edge midpoint of the network and random positions over the network's box
// widened a little (some fall outside it), all shuffled.
std::vector<KoGePoint3d> probePositions(VelkSurfaceTinImp& tin, std::uint32_t randomCount, unsigned seed,
                                        std::size_t* firstRandom)
{
    std::vector<KoGePoint3d> out;
    for (std::uint32_t point = 0; point < tin.records().pointCount(); ++point)
        if (tin.ownerTriangle(point) != kNoIndex) out.push_back(tin.getPoint3d(point));
    for (std::uint32_t tri = 0; tri < tin.records().triangleCount(); ++tri) {
        if (!tin.isInNetwork(tri)) continue;
        KoGePoint3d c[3];
        tin.getPoints(tri, c);
        for (std::uint32_t e = 0; e < 3; ++e)
            if (tin.getNeighborTriangleFromEdge(tri, e) > tri) // each shared edge once
                out.emplace_back((c[e].x + c[(e + 1) % 3].x) / 2, (c[e].y + c[(e + 1) % 3].y) / 2, 0.0);
    }
    std::mt19937 gen(seed);
    std::shuffle(out.begin(), out.end(), gen);
    *firstRandom = out.size();
    KoGePoint3d lo(out.front()), hi(out.front());
    for (const KoGePoint3d& p : out) {
        lo.x = std::min(lo.x, p.x), lo.y = std::min(lo.y, p.y);
        hi.x = std::max(hi.x, p.x), hi.y = std::max(hi.y, p.y);
    }
    const double mx = 0.02 * (hi.x - lo.x), my = 0.02 * (hi.y - lo.y);
    std::uniform_real_distribution<double> ux(lo.x - mx, hi.x + mx), uy(lo.y - my, hi.y + my);
    for (std::uint32_t k = 0; k < randomCount; ++k) out.emplace_back(ux(gen), uy(gen), 0.0);
    std::shuffle(out.begin(), out.end(), gen);
    return out;
}

// The positions' order in bands of rows, so that walks without a start index stay short.
std::vector<std::size_t> rowBandOrder(const std::vector<KoGePoint3d>& positions)
{
    std::vector<std::size_t> order(positions.size());
    std::iota(order.begin(), order.end(), 0);
    const auto band = [&](std::size_t k) { return std::floor(positions[k].y / 2.0); };
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return band(a) != band(b) ? band(a) < band(b) : positions[a].x < positions[b].x;
    });
    return order;
}

// Every answer of the TIN, which walks from its start index, against a copy walking without one.
// A hinted walk ignores the index: on vertices and edges, where another start could end in another
// triangle, it must answer exactly as without.
void expectSameAnswersWithAndWithoutIndex(VelkSurfaceTinImp& indexed, bool withHoles, unsigned seed)
{
    VelkSurfaceTinImp plain(indexed);
    plain.startIndex().setEnabled(false);
    std::size_t firstRandom = 0;
    const std::vector<KoGePoint3d> positions = probePositions(indexed, 100000, seed, &firstRandom);
    std::vector<Answer> with(positions.size()), without(positions.size());
    for (std::size_t k = 0; k < positions.size(); ++k) with[k] = answerAt(indexed, positions[k]);
    for (const std::size_t k : rowBandOrder(positions)) without[k] = answerAt(plain, positions[k]);
    ASSERT_NE(indexed.startIndex().current(), nullptr);
    EXPECT_EQ(plain.startIndex().current(), nullptr);

    int failures = 0, holeExits = 0;
    for (std::size_t k = 0; k < positions.size() && failures < 10; ++k) {
        const std::string difference =
            differenceBetween(indexed, with[k], without[k], positions[k], withHoles ? &holeExits : nullptr);
        if (difference.empty()) continue;
        ++failures;
        ADD_FAILURE() << difference << " at (" << positions[k].x << ", " << positions[k].y << ")";
    }
    ::testing::Test::RecordProperty("walks_that_left_through_a_hole", holeExits);
    const std::uint32_t hint = indexed.ownerTriangle(0);
    for (std::size_t k = 0; k < firstRandom && failures < 10; ++k) {
        Answer a, b;
        const KoGePoint3d& p = positions[k];
        a.status = indexed.findTriangleAtXY(p.x, p.y, &a.tri, &a.vertex, &a.edge, hint);
        b.status = plain.findTriangleAtXY(p.x, p.y, &b.tri, &b.vertex, &b.edge, hint);
        if (a.status == b.status && a.tri == b.tri && a.vertex == b.vertex && a.edge == b.edge) continue;
        ++failures;
        ADD_FAILURE() << "hinted walks differ at (" << p.x << ", " << p.y << ")";
    }
}

// A small spot-check of the probe itself: the comparison must see a walk that ends elsewhere.
TEST(TinStartIndexComparison, TellsApartLocationsThatDiffer)
{
    auto tin = buildDelaunayTin(squareTerrainPoints(100, 1));
    const KoGePoint3d p(50.3, 50.1, 0.0);
    Answer a = answerAt(*tin, p), b = a;
    EXPECT_EQ(differenceBetween(*tin, a, b, p), "");
    b.tri = tin->getNeighborTriangleFromEdge(a.tri, 0);
    EXPECT_EQ(differenceBetween(*tin, a, b, p), "locations differ");
    b = a;
    b.z += 1e-6;
    EXPECT_EQ(differenceBetween(*tin, a, b, p), "elevations differ");
    b = a;
    b.status = VelkSurfaceStatus::kOutsideSurface;
    EXPECT_NE(differenceBetween(*tin, a, b, p), "") << "no hole to leave through";
    int holeExits = 0;
    EXPECT_EQ(differenceBetween(*tin, a, b, p, &holeExits), "");
    EXPECT_EQ(holeExits, 1);
}

struct NetworkCase {
    const char* name;
    std::function<std::vector<KoGePoint3d>()> points;
};
const NetworkCase kNetworks[] = {
    {"uniform", [] { return squareTerrainPoints(4000, 3); }},
    {"clustered", [] { return clusteredTerrainPoints(4000, 4); }},
    {"lattice", [] { return latticeTerrainPoints(64); }},
};

// The edit made after the index was built, so that its entries are stale when compared.
struct EditCase {
    const char* name;
    void (*edit)(VelkSurfaceTinImp& tin);
    bool leavesHoles;
};

// Frees the triangles around a few inner vertices, leaving holes in the network.
void cutHoles(VelkSurfaceTinImp& tin)
{
    std::vector<std::uint32_t> doomed;
    for (std::uint32_t point = 100; point < tin.records().pointCount() && doomed.size() < 60; point += 397) {
        std::vector<std::uint32_t> star;
        if (tin.isRangePoint(point) || tin.findTrianglesAtPoint(point, star) != VelkSurfaceStatus::kOk) continue;
        for (const std::uint32_t t : star)
            if (std::find(doomed.begin(), doomed.end(), t) == doomed.end()) doomed.push_back(t);
    }
    ASSERT_TRUE(tin.removeTriangles(doomed));
}

// A second batch, partly beyond the data, so that the range grows and its triangles are rebuilt.
void addSecondBatch(VelkSurfaceTinImp& tin)
{
    KoArray<KoGePoint3d> more;
    std::mt19937 gen(17);
    std::uniform_real_distribution<double> u(-30.0, 130.0);
    for (int k = 0; k < 1500; ++k) more.append(KoGePoint3d(u(gen), u(gen), 40.0));
    ASSERT_EQ(tin.addPointArray(more, VelkSurfacePoint::kAddedPoint, nullptr, nullptr), VelkSurfaceStatus::kOk);
}

// Without range points the buckets cover the points' own box.
void forgetRangePoints(VelkSurfaceTinImp& tin)
{
    tin.setRangePoints(kNoIndex, kNoIndex, kNoIndex, kNoIndex, true);
}

const EditCase kEdits[] = {
    {"as built", [](VelkSurfaceTinImp&) {}, false},
    {"holes cut", cutHoles, true},
    {"second batch", addSecondBatch, false},
    {"without range points", forgetRangePoints, false},
};

void PrintTo(const NetworkCase& c, std::ostream* out)
{
    *out << c.name;
}
void PrintTo(const EditCase& c, std::ostream* out)
{
    *out << c.name;
}

class TinStartIndexAnswers : public ::testing::TestWithParam<std::tuple<NetworkCase, EditCase>> {};

TEST_P(TinStartIndexAnswers, AgreeWithTheWalkWithoutIndex)
{
    const auto& [network, edit] = GetParam();
    auto tin = buildDelaunayTin(network.points());
    double z = 0.0;
    (void)tin->findElevationAtXY(50.0, 50.0, &z, false);
    ASSERT_NE(tin->startIndex().current(), nullptr);
    edit.edit(*tin);
    expectSameAnswersWithAndWithoutIndex(*tin, edit.leavesHoles, 5);
}

INSTANTIATE_TEST_SUITE_P(NetworksAndEdits, TinStartIndexAnswers,
                         ::testing::Combine(::testing::ValuesIn(kNetworks), ::testing::ValuesIn(kEdits)),
                         [](const auto& info) {
                             std::string name =
                                 std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

TEST(TinStartIndex, IsBuiltByTheFirstQueryAndNeverWhileLoading)
{
    auto tin = buildDelaunayTin(squareTerrainPoints(2000, 6));
    EXPECT_EQ(tin->startIndex().current(), nullptr);
    double z = 0.0;
    ASSERT_EQ(tin->findElevationAtXY(10.0, 90.0, &z, false), VelkSurfaceStatus::kOk);
    const VelkTinStartIndex* index = tin->startIndex().current();
    ASSERT_NE(index, nullptr);
    EXPECT_GT(index->bucketCount(), 0u);

    // Loading more stales it, but only the next query rebuilds it.
    addSecondBatch(*tin);
    EXPECT_EQ(tin->startIndex().current(), index);
    ASSERT_EQ(tin->findElevationAtXY(90.0, 10.0, &z, false), VelkSurfaceStatus::kOk);
    EXPECT_NE(tin->startIndex().current(), index);
}

// The quick test that spares a walk near its last answer the bucket lookup only says yes where the
// lookup keeps that answer too: probed around first vertices, from far off to a few ulps away.
TEST(TinStartIndex, KeepsTheLastAnswerQuicklyOnlyWhereTheBucketLookupKeepsIt)
{
    for (const NetworkCase& network : kNetworks) {
        SCOPED_TRACE(network.name);
        auto tin = buildDelaunayTin(network.points());
        double z = 0.0;
        (void)tin->findElevationAtXY(50.0, 50.0, &z, false);
        VelkTinStartIndexCache& cache = tin->startIndex();
        ASSERT_NE(cache.current(), nullptr);
        std::mt19937 gen(7);
        std::uniform_real_distribution<double> offset(-8.0, 8.0);
        int kept = 0;
        for (int k = 0; k < 20000; ++k) {
            const std::uint32_t last = gen() % tin->records().triangleCount();
            if (!tin->isInNetwork(last)) continue;
            const VelkSurfaceTinPoint& v = *tin->pointRecord(tin->triangleRecord(last)->m_points[0]);
            const double scale = std::ldexp(1.0, -static_cast<int>(gen() % 48));
            const double x = v.m_x + offset(gen) * (k % 2 ? scale : 1.0), y = v.m_y + offset(gen);
            if (!cache.keepsLastFound(x, y, v.m_x, v.m_y)) continue;
            ++kept;
            ASSERT_EQ(cache.startNear(*tin, x, y, last), kNoIndex) << x << ", " << y << " from " << last;
        }
        EXPECT_GT(kept, 100);
    }
}

// Frees triangles that the index names as starts, and returns a position in each one's bucket.
std::vector<KoGePoint3d> freeSomeStarts(VelkSurfaceTinImp& tin, std::size_t count)
{
    const VelkTinStartIndex* index = tin.startIndex().current();
    std::vector<std::uint32_t> starts;
    std::vector<KoGePoint3d> where;
    for (double y = 0.5; y < 100.0 && starts.size() < count; y += 7.3)
        for (double x = 0.5; x < 100.0 && starts.size() < count; x += 7.9) {
            const std::uint32_t tri = index->bucketAt(x, y).triangle;
            if (std::find(starts.begin(), starts.end(), tri) != starts.end() || tin.triangleHasRangePoint(tri))
                continue;
            starts.push_back(tri);
            where.emplace_back(x, y, 0.0);
        }
    EXPECT_TRUE(tin.removeTriangles(starts));
    return where;
}

TEST(TinStartIndex, IsRebuiltWhenTheRangeGrowsOrManyRecordsOrStartsChangeAndKeptForSmallEdits)
{
    struct Case {
        const char* name;
        std::function<void(VelkSurfaceTinImp&)> edit;
        bool rebuilt;
    };
    const auto insert = [](VelkSurfaceTinImp& tin, double x, double y) {
        std::uint32_t index = kNoIndex;
        ASSERT_EQ(tin.insertPoint(x, y, 50.0, VelkSurfacePoint::kAddedPoint, &index, true, true, true),
                  VelkSurfaceStatus::kOk);
    };
    const Case cases[] = {
        {"one point inside", [&](VelkSurfaceTinImp& tin) { insert(tin, 33.3, 44.4); }, false},
        {"one point just beyond the data", [&](VelkSurfaceTinImp& tin) { insert(tin, 101.0, 50.0); }, false},
        {"one point far beyond", [&](VelkSurfaceTinImp& tin) { insert(tin, 500.0, 50.0); }, true},
        {"many points inside",
         [&](VelkSurfaceTinImp& tin) {
             for (int k = 0; k < 300; ++k) insert(tin, 1.0 + 0.3 * k, 2.0 + 0.2 * k);
         },
         true},
        {"a few starts freed", [](VelkSurfaceTinImp& tin) { (void)freeSomeStarts(tin, 3); }, false},
        {"many starts freed",
         [](VelkSurfaceTinImp& tin) {
             // Each query in a bucket whose start is gone falls back and counts it.
             std::vector<KoGePoint3d> where = freeSomeStarts(tin, 90);
             std::shuffle(where.begin(), where.end(), std::mt19937(3));
             double z = 0.0;
             for (int round = 0; round < 3; ++round)
                 for (const KoGePoint3d& p : where) (void)tin.findElevationAtXY(p.x, p.y, &z, true);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tin = buildDelaunayTin(squareTerrainPoints(2000, 6));
        double z = 0.0;
        (void)tin->findElevationAtXY(10.0, 90.0, &z, false);
        const VelkTinStartIndex* before = tin->startIndex().current();
        c.edit(*tin);
        (void)tin->findElevationAtXY(90.0, 10.0, &z, false);
        EXPECT_EQ(tin->startIndex().current() != before, c.rebuilt);
    }
}

TEST(TinStartIndex, EditsThatReplaceTheRecordsDropItAndCopiesBuildTheirOwn)
{
    struct Case {
        const char* name;
        std::function<void(VelkSurfaceTinImp&)> edit;
    };
    const Case cases[] = {
        {"emptyTriangles", [](VelkSurfaceTinImp& tin) { tin.emptyTriangles(true); }},
        {"emptyPoints", [](VelkSurfaceTinImp& tin) { tin.emptyPoints(0xFFFFFFFFu); }},
        {"emptyAll", [](VelkSurfaceTinImp& tin) { tin.emptyAll(false, false); }},
        {"resetForRebuild", [](VelkSurfaceTinImp& tin) { tin.resetForRebuild(); }},
        {"assignment", [](VelkSurfaceTinImp& tin) { tin = *buildDelaunayTin(squareTerrainPoints(500, 8)); }},
        {"renumbering", [](VelkSurfaceTinImp& tin) { tin.renumberFile(); }},
        {"stream read",
         [](VelkSurfaceTinImp& tin) {
             VelkTinMemoryStream out;
             ASSERT_TRUE(tin.writeTin(VelkTinMemoryStream::writeUInt, VelkTinMemoryStream::writeBytes, &out));
             VelkTinMemoryStream in{out.bytes};
             ASSERT_TRUE(tin.readTin(VelkTinMemoryStream::readUInt, VelkTinMemoryStream::readBytes, &in, 701));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tin = buildDelaunayTin(squareTerrainPoints(2000, 7));
        double z = 0.0;
        (void)tin->findElevationAtXY(10.0, 90.0, &z, false);
        ASSERT_NE(tin->startIndex().current(), nullptr);
        c.edit(*tin);
        EXPECT_EQ(tin->startIndex().current(), nullptr);
    }

    auto tin = buildDelaunayTin(squareTerrainPoints(2000, 7));
    double z = 0.0;
    (void)tin->findElevationAtXY(10.0, 90.0, &z, false);
    VelkSurfaceTinImp copy(*tin);
    EXPECT_EQ(copy.startIndex().current(), nullptr);
    (void)copy.findElevationAtXY(10.0, 90.0, &z, false);
    EXPECT_NE(copy.startIndex().current(), nullptr);
    EXPECT_NE(copy.startIndex().current(), tin->startIndex().current());
}

TEST(TinStartIndex, StaysWithinEightBytesPerTriangleAndNamesOnlyNetworkTriangles)
{
    const NetworkCase small{"ten points", [] { return squareTerrainPoints(10, 1); }};
    for (const NetworkCase& c : {kNetworks[0], kNetworks[1], kNetworks[2], small}) {
        SCOPED_TRACE(c.name);
        auto tin = buildDelaunayTin(c.points());
        const VelkTinStartIndex* index = tin->startIndex().freshIndex(*tin);
        ASSERT_NE(index, nullptr);
        const std::uint32_t triangles = tin->getNumberOfTriangles();
        if (triangles < 256) {
            EXPECT_EQ(index->bucketCount(), 0u) << "a walk across a small network is short";
            continue;
        }
        EXPECT_LE(index->memoryBytes(), 8u * triangles);
        for (double y = -120.0; y <= 220.0; y += 0.37)
            for (double x = -120.0; x <= 220.0; x += 3.1) {
                const std::uint32_t tri = index->bucketAt(x, y).triangle;
                ASSERT_TRUE(tin->isInNetwork(tri)) << "at (" << x << ", " << y << ")";
            }
    }
}

// Queries from several threads at once on the TIN, each answer compared with one thread's on a copy.
void expectThreadsAgreeWithOneThread(VelkSurfaceTinImp& tin, unsigned seed)
{
    constexpr int kThreads = 8;
    VelkSurfaceTinImp reference(tin);
    std::size_t firstRandom = 0;
    const std::vector<KoGePoint3d> positions = probePositions(tin, 20000, seed, &firstRandom);
    std::vector<Answer> expected(positions.size());
    for (std::size_t k = 0; k < positions.size(); ++k) expected[k] = answerAt(reference, positions[k]);

    std::vector<std::vector<Answer>> answers(kThreads, std::vector<Answer>(positions.size()));
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            // Each thread runs the positions from another point on, so that they meet everywhere.
            const std::size_t offset = t * positions.size() / kThreads;
            for (std::size_t n = 0; n < positions.size(); ++n) {
                const std::size_t k = (n + offset) % positions.size();
                answers[t][k] = answerAt(tin, positions[k]);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        int failures = 0;
        for (std::size_t k = 0; k < positions.size() && failures < 5; ++k) {
            const std::string difference = differenceBetween(tin, answers[t][k], expected[k], positions[k]);
            if (difference.empty()) continue;
            ++failures;
            ADD_FAILURE() << difference << " at (" << positions[k].x << ", " << positions[k].y << ")";
        }
    }
}

// The first queries come from several threads at once: one index is built under the lock; after
// a second batch they find it stale together and one of them rebuilds it.
TEST(TinStartIndex, ConcurrentQueriesAgreeWithOneThreadWhileItIsBuiltAndRebuilt)
{
    auto tin = buildDelaunayTin(clusteredTerrainPoints(6000, 9));
    ASSERT_EQ(tin->startIndex().current(), nullptr);
    expectThreadsAgreeWithOneThread(*tin, 10);
    const VelkTinStartIndex* first = tin->startIndex().current();
    EXPECT_NE(first, nullptr);
    addSecondBatch(*tin);
    expectThreadsAgreeWithOneThread(*tin, 11);
    EXPECT_NE(tin->startIndex().current(), first);
}

// The walk from the index's start crosses few triangles whatever the order of the positions.
TEST(TinStartIndex, WalksFromItsStartsAreShortOnAMillionPoints)
{
    auto tin = buildDelaunayTin(squareTerrainPoints(1000000, 12));
    const VelkTinStartIndex* index = tin->startIndex().freshIndex(*tin);
    ASSERT_NE(index, nullptr);
    EXPECT_LE(index->memoryBytes(), 8u * tin->getNumberOfTriangles());
    std::mt19937 gen(13);
    std::uniform_real_distribution<double> u(0.0, 100.0);
    std::uint64_t total = 0, longest = 0;
    constexpr int kWalks = 100000;
    for (int k = 0; k < kWalks; ++k) {
        const double x = u(gen), y = u(gen);
        const std::uint32_t start = index->bucketAt(x, y).triangle;
        std::uint32_t tri = kNoIndex;
        std::uint64_t steps = 0;
        ASSERT_EQ(tin->walkToPosition(start, x, y, &tri, nullptr, nullptr, nullptr, nullptr, &steps),
                  VelkSurfaceStatus::kOk);
        ASSERT_TRUE(containsPosition(*tin, tri, KoGePoint3d(x, y, 0.0)));
        total += steps;
        longest = std::max(longest, steps);
    }
    const double mean = static_cast<double>(total) / kWalks;
    RecordProperty("mean_steps", std::to_string(mean));
    RecordProperty("max_steps", std::to_string(longest));
    std::printf("walks from the start index: mean %.2f steps, longest %llu\n", mean,
                static_cast<unsigned long long>(longest));
    EXPECT_LT(mean, 20.0);
    EXPECT_LE(longest, 60u);
}

} // namespace
