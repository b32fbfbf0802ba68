#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/geometry/KoGeLineSeg3d.h"
#include "support/VelkDebuggerCapture.h"
#include "support/VelkTinBuiltFixtures.h"
#include "support/VelkTinFixtures.h"
#include "support/VelkTinLineWalkOracle.h"
#include "tin/VelkSurfaceFindPointsAlongLineCallback.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkSurfaceTinTriangleLoc.h"

namespace {

using Loc = VelkSurfaceTinTriangleLoc;

double ground(double x, double y)
{
    return 30.0 + 6.0 * std::sin(x / 13.0) * std::cos(y / 17.0);
}

// Grid-coordinate TINs over [0, 160]^2: random points, an exact lattice (every square cocircular,
// long collinear rows) and a lattice with integer jitter.
struct NamedTin {
    std::string name;
    std::unique_ptr<VelkSurfaceTinImp> tin;
};

std::vector<NamedTin> gridTins()
{
    std::vector<NamedTin> out;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coord(0, 160), jitter(-3, 3);
    std::vector<KoGePoint3d> random;
    std::set<std::pair<int, int>> seen;
    while (random.size() < 300) {
        const int x = coord(rng), y = coord(rng);
        if (seen.insert({x, y}).second) random.emplace_back(x, y, ground(x, y));
    }
    out.push_back({"random", buildDelaunayTin(random)});
    std::vector<KoGePoint3d> lattice, jittered;
    for (int i = 0; i <= 16; ++i)
        for (int j = 0; j <= 16; ++j) {
            lattice.emplace_back(10 * i, 10 * j, ground(10 * i, 10 * j));
            const int x = 10 * i + jitter(rng), y = 10 * j + jitter(rng);
            jittered.emplace_back(x, y, ground(x, y));
        }
    out.push_back({"lattice", buildDelaunayTin(lattice)});
    out.push_back({"jittered lattice", buildDelaunayTin(jittered)});
    return out;
}

// The live vertices and the edges between them, to aim segments at.
struct Targets {
    std::vector<KoGePoint3d> vertices;
    std::vector<std::pair<KoGePoint3d, KoGePoint3d>> edges;
};

Targets targetsOf(VelkSurfaceTinImp& tin)
{
    Targets t;
    for (std::uint32_t tri = 0; tri < tin.records().triangleCount(); ++tri) {
        if (!tin.isInNetwork(tri) || tin.triangleHasRangePoint(tri)) continue;
        KoGePoint3d p[3];
        tin.getPoints(tri, p);
        for (int k = 0; k < 3; ++k) {
            t.vertices.push_back(p[k]);
            t.edges.push_back({p[k], p[(k + 1) % 3]});
        }
    }
    return t;
}

// Segments of every kind the walk must handle, all on the half grid inside the range box.
std::vector<std::pair<KoGePoint3d, KoGePoint3d>> segmentsFor(VelkSurfaceTinImp& tin, unsigned seed)
{
    const Targets t = targetsOf(tin);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> coord(-40, 200), step(-3, 3), reach(1, 40);
    const auto vertex = [&] { return t.vertices[rng() % t.vertices.size()]; };
    const auto edge = [&] { return t.edges[rng() % t.edges.size()]; };
    const auto any = [&] { return KoGePoint3d(coord(rng), coord(rng), 0.0); };
    std::vector<std::pair<KoGePoint3d, KoGePoint3d>> out;
    for (int k = 0; k < 40; ++k) {
        out.push_back({any(), any()});
        out.push_back({vertex(), vertex()});
        const auto [u, v] = edge();
        out.push_back({u, v});                                                            // along an edge
        out.push_back({v, KoGePoint3d(u.x + 3 * (v.x - u.x), u.y + 3 * (v.y - u.y), 0)}); // along it, on through v
        const KoGePoint3d mid((u.x + v.x) / 2, (u.y + v.y) / 2, 0);
        out.push_back({mid, any()}); // from an edge's midpoint
        out.push_back({mid, v});     // from it along the edge
        const KoGePoint3d c = vertex();
        int wx = step(rng), wy = step(rng);
        if (wx == 0 && wy == 0) wx = 1;
        const int back = reach(rng), ahead = reach(rng);
        out.push_back(
            {KoGePoint3d(c.x - back * wx, c.y - back * wy, 0), KoGePoint3d(c.x + ahead * wx, c.y + ahead * wy, 0)});
        out.push_back({c, KoGePoint3d(c.x + ahead * wx, c.y + ahead * wy, 0)}); // from a vertex
    }
    for (int row = -5; row <= 165; row += 10) {
        out.push_back({KoGePoint3d(-30, row, 0), KoGePoint3d(190, row, 0)}); // lattice rows and columns
        out.push_back({KoGePoint3d(row, 190, 0), KoGePoint3d(row, -30, 0)});
        out.push_back({KoGePoint3d(row - 20, -20, 0), KoGePoint3d(row + 40, 40, 0)}); // diagonals
    }
    return out;
}

TEST(TinLineWalk, AgreesWithEveryTriangleScanned)
{
    for (NamedTin& named : gridTins()) {
        VelkSurfaceTinImp& tin = *named.tin;
        int walks = 0;
        for (const auto& [a, b] : segmentsFor(tin, 3)) {
            std::vector<Loc> records;
            VelkBitArray flags;
            const auto st = tin.findPointsAlongLine(KoGeLineSeg3d(a, b), &records, &flags, kNoIndex, kNoIndex, nullptr,
                                                    false, false);
            ASSERT_EQ(st, VelkSurfaceStatus::kOk)
                << named.name << " (" << a.x << ", " << a.y << ") -> (" << b.x << ", " << b.y << ")";
            const std::string fault = checkLineWalk(tin, a, b, records, flags);
            ASSERT_EQ(fault, "") << named.name << " (" << a.x << ", " << a.y << ") -> (" << b.x << ", " << b.y << ")";
            ++walks;
        }
        EXPECT_GT(walks, 300) << named.name;
    }
}

// A walk starting where the last one ended inside a triangle takes that end as its start: it gives
// the records of a walk whose start is located afresh from the same triangle, also after a point
// inserted beside the end has changed the triangle's record.
TEST(TinLineWalk, ChainedWalksMatchWalksLocatedAfresh)
{
    const auto sameRecords = [](const std::vector<Loc>& a, const std::vector<Loc>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t k = 0; k < a.size(); ++k)
            if (a[k].m_x != b[k].m_x || a[k].m_y != b[k].m_y || a[k].m_z != b[k].m_z ||
                a[k].m_triangle != b[k].m_triangle || a[k].m_edge != b[k].m_edge || a[k].m_vertex != b[k].m_vertex)
                return false;
        return true;
    };
    for (NamedTin& named : gridTins()) {
        VelkSurfaceTinImp& tin = *named.tin;
        const Targets targets = targetsOf(tin);
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> coord(5.0, 155.0);
        KoGePoint3d at(80.3, 80.1, 0.0);
        for (int k = 0; k < 300; ++k) {
            const KoGePoint3d next = k % 7 == 0 ? targets.vertices[rng() % targets.vertices.size()]
                                                : KoGePoint3d(coord(rng), coord(rng), 0.0);
            const KoGeLineSeg3d segment(at, next);
            const std::uint32_t last = tin.lastFoundTriangle();
            std::vector<Loc> chained, afresh;
            VelkBitArray chainedFlags, afreshFlags;
            const auto chainedSt =
                tin.findPointsAlongLine(segment, &chained, &chainedFlags, kNoIndex, kNoIndex, nullptr, true, false);
            const std::uint32_t reached = tin.lastFoundTriangle();
            // A start hint elsewhere than the start sends the walk to the location walk from `last`.
            const std::uint32_t elsewhere = tin.getPoint3d(0).x == at.x && tin.getPoint3d(0).y == at.y ? 1 : 0;
            tin.rememberFoundTriangle(last);
            const auto afreshSt =
                tin.findPointsAlongLine(segment, &afresh, &afreshFlags, elsewhere, kNoIndex, nullptr, true, false);
            const std::string where = named.name + " walk " + std::to_string(k);
            ASSERT_EQ(chainedSt, afreshSt) << where;
            ASSERT_TRUE(sameRecords(chained, afresh)) << where;
            ASSERT_EQ(chainedFlags.size(), afreshFlags.size()) << where;
            for (std::uint64_t bit = 0; bit < chainedFlags.size(); ++bit)
                ASSERT_EQ(chainedFlags.test(bit), afreshFlags.test(bit)) << where << " bit " << bit;
            if (k % 25 == 24) {
                // A raised point beside the end splits its triangle, whose index the next walk finds.
                KoArray<KoGePoint3d> beside;
                beside.append(KoGePoint3d(next.x + 0.3, next.y + 0.2, 90.0));
                ASSERT_EQ(tin.addPointArray(beside, VelkSurfacePoint::kAddedPoint, nullptr, nullptr),
                          VelkSurfaceStatus::kOk);
            }
            tin.rememberFoundTriangle(reached);
            at = next;
        }
    }
}

// Open edges: the range square's sides, and the rim of a hole cut into the network. A leg along
// an open edge with the network on its right keeps the triangle on its right and sets the bit.
TEST(TinLineWalk, LegsAlongOpenEdgesSetTheBorderBit)
{
    std::vector<NamedTin> tins = gridTins();
    VelkSurfaceTinImp& tin = *tins[0].tin;
    std::uint32_t r[4];
    tin.getRangePoints(&r[0], &r[1], &r[2], &r[3]);
    std::vector<std::pair<KoGePoint3d, KoGePoint3d>> segments;
    for (int k = 0; k < 4; ++k) {
        const KoGePoint3d u = tin.getPoint3d(r[k]), v = tin.getPoint3d(r[(k + 1) % 4]);
        const KoGePoint3d mid((u.x + v.x) / 2, (u.y + v.y) / 2, 0);
        for (const auto& seg : {std::pair{u, v}, std::pair{v, u}, std::pair{mid, v}, std::pair{mid, u}})
            segments.push_back(seg);
    }
    // The hole: the triangles around one vertex near the middle, removed from the network.
    const std::uint32_t centre = findVisibleTriangleBruteForce(tin, 80.5, 80.5);
    const std::uint32_t hub = tin.triangleRecord(centre)->m_points[0];
    std::vector<std::uint32_t> star;
    tin.findTrianglesAtPoint(hub, star);
    std::vector<std::uint32_t> rim;
    for (const std::uint32_t t : star) {
        const VelkSurfaceTinTriangle& rec = *tin.triangleRecord(t);
        const std::uint32_t k = rec.findPointIndexFromPoint(hub);
        rim.push_back(rec.m_points[(k + 1) % 3]);
    }
    ASSERT_TRUE(tin.removeTriangles(star));
    for (std::size_t k = 0; k < rim.size(); ++k) {
        const KoGePoint3d u = tin.getPoint3d(rim[k]), v = tin.getPoint3d(rim[(k + 1) % rim.size()]);
        segments.push_back({u, v});
        segments.push_back({v, u});
    }
    // The location walk cannot cross the hole: each walk starts from a triangle beside its edge.
    const auto besideEdge = [&](const KoGePoint3d& a, const KoGePoint3d& b) {
        for (std::uint32_t t = 0; t < tin.records().triangleCount(); ++t) {
            if (!tin.isInNetwork(t)) continue;
            KoGePoint3d p[3];
            tin.getPoints(t, p);
            int ends = 0;
            for (const KoGePoint3d& c : p) ends += (c.x == a.x && c.y == a.y) + (c.x == b.x && c.y == b.y);
            if (ends == 2) return t;
        }
        return kNoIndex;
    };
    int bitsSet = 0;
    for (const auto& [a, b] : segments) {
        tin.rememberFoundTriangle(besideEdge(a, b));
        std::vector<Loc> records;
        VelkBitArray flags;
        ASSERT_EQ(
            tin.findPointsAlongLine(KoGeLineSeg3d(a, b), &records, &flags, kNoIndex, kNoIndex, nullptr, false, false),
            VelkSurfaceStatus::kOk)
            << "(" << a.x << ", " << a.y << ") -> (" << b.x << ", " << b.y << ")";
        ASSERT_EQ(checkLineWalk(tin, a, b, records, flags), "")
            << "(" << a.x << ", " << a.y << ") -> (" << b.x << ", " << b.y << ")";
        bitsSet += flags.test(records.size() - 1);
    }
    EXPECT_EQ(bitsSet, 8 + int(rim.size())); // one direction of every open edge walked
}

// The triangle of the network that has the half-edge u -> v, kNoIndex when none.
std::uint32_t triangleWithHalfEdge(VelkSurfaceTinImp& tin, std::uint32_t u, std::uint32_t v)
{
    for (std::uint32_t t = 0; t < tin.records().triangleCount(); ++t) {
        if (!tin.isInNetwork(t)) continue;
        const VelkSurfaceTinTriangle& r = *tin.triangleRecord(t);
        for (int k = 0; k < 3; ++k)
            if (r.m_points[k] == u && r.m_points[(k + 1) % 3] == v) return t;
    }
    return kNoIndex;
}

// Refuses every snap and logs each question with the number of records made so far.
class RefusingCallback : public VelkSurfaceFindPointsAlongLineCallback {
public:
    struct Question {
        std::uint32_t point;
        bool endVertex;
        std::size_t records;
    };
    bool acceptPoint(std::uint32_t point, bool endVertex) override
    {
        questions.push_back({point, endVertex, records});
        return false;
    }
    bool stopToSearch(const VelkSurfaceTinTriangleLoc&) override { return ++records, false; }
    std::vector<Question> questions;
    std::size_t records = 0;
};

// A leg passing 4e-8 beside a vertex, on either side of the edge that leads to it: the crossing
// snaps to the vertex, which is recorded in the triangle on the leg's left. Refused, the exact
// crossing on the edge is recorded instead.
TEST(TinLineWalk, CrossingsWithinTheSnapGoThroughTheVertex)
{
    std::vector<NamedTin> tins = gridTins();
    VelkSurfaceTinImp& tin = *tins[0].tin;
    int legs = 0;
    for (std::uint32_t t = 0; t < tin.records().triangleCount() && legs < 60; t += 7) {
        if (!tin.isInNetwork(t) || tin.triangleHasRangePoint(t)) continue;
        const VelkSurfaceTinTriangle rec = *tin.triangleRecord(t);
        const std::uint32_t p = rec.m_points[0], e = rec.m_points[1];
        const KoGePoint3d from = tin.getPoint3d(p), via = tin.getPoint3d(e);
        const double wx = via.x - from.x, wy = via.y - from.y, len = std::hypot(wx, wy);
        for (const double side : {1.0, -1.0}) {
            SCOPED_TRACE(testing::Message() << "from point " << p << " past point " << e << " side " << side);
            const KoGePoint3d to(from.x + 2.3 * wx - side * 1e-7 * wy / len, from.y + 2.3 * wy + side * 1e-7 * wx / len,
                                 0.0);
            std::vector<Loc> records;
            VelkBitArray flags;
            ASSERT_EQ(tin.findPointsAlongLine(KoGeLineSeg3d(from, to), &records, &flags, kNoIndex, kNoIndex, nullptr,
                                              false, false),
                      VelkSurfaceStatus::kOk);
            ASSERT_GE(records.size(), 3u);
            EXPECT_EQ(records[1].getPointIndex(), e);
            EXPECT_EQ(records[1].m_triangle, triangleWithHalfEdge(tin, p, e));
            EXPECT_FALSE(flags.test(1));

            RefusingCallback refusing;
            ASSERT_EQ(tin.findPointsAlongLine(KoGeLineSeg3d(from, to), &records, nullptr, kNoIndex, kNoIndex, &refusing,
                                              false, false),
                      VelkSurfaceStatus::kOk);
            ASSERT_FALSE(refusing.questions.empty());
            EXPECT_EQ(refusing.questions[0].point, e);
            const Loc& crossing = records[1];
            EXPECT_LT(crossing.m_edge, 3u);
            EXPECT_NEAR(crossing.m_x, via.x, 1e-4);
            EXPECT_NEAR(crossing.m_y, via.y, 1e-4);
            EXPECT_NEAR(crossing.m_z, tin.findElevationAtXYInTriangle(crossing.m_x, crossing.m_y, crossing.m_triangle),
                        1e-9);
            for (const Loc& r : records) EXPECT_NE(r.getPointIndex(), e);
        }
        ++legs;
    }
    EXPECT_GE(legs, 40);
}

// An edge 2^-13 (1.2e-4) long: a crossing of it lies within the snap of both ends, and its
// parameter along the edge decides, 0.5 and above going to the end vertex (dyadic positions keep
// the parameter exact).
TEST(TinLineWalk, ACrossingNearBothEndsOfAShortEdgeGoesByItsParameter)
{
    const double shortEdge = std::ldexp(1.0, -13);
    std::vector<KoGePoint3d> points{{50, 50, 1}, {50 + shortEdge, 50, 2}};
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(0, 100);
    for (int k = 0; k < 60; ++k) points.emplace_back(u(rng), u(rng), 0);
    auto tin = buildDelaunayTin(points);
    std::uint32_t s = kNoIndex, e = kNoIndex;
    ASSERT_EQ(tin->findPointAtXY(50, 50, &s), VelkSurfaceStatus::kOk);
    ASSERT_EQ(tin->findPointAtXY(50 + shortEdge, 50, &e), VelkSurfaceStatus::kOk);
    for (const double t : {0.75, 0.625, 0.5, 0.375, 0.25}) {
        SCOPED_TRACE(t);
        for (const double dir : {1.0, -1.0}) {
            const double x = 50 + t * shortEdge;
            RefusingCallback refusing;
            std::vector<Loc> records;
            ASSERT_EQ(tin->findPointsAlongLine(
                          KoGeLineSeg3d(KoGePoint3d(x, 50 - 7 * dir, 0), KoGePoint3d(x, 50 + 7 * dir, 0)), &records,
                          nullptr, kNoIndex, kNoIndex, &refusing, false, false),
                      VelkSurfaceStatus::kOk);
            // The record on the short edge, and the question the walk asked while making it.
            std::size_t onShortEdge = 0;
            for (std::size_t k = 0; k < records.size(); ++k) {
                const Loc& r = records[k];
                if (r.m_edge >= 3) continue;
                std::uint32_t a, b;
                tin->endPointsOfEdge(r.m_triangle, r.m_edge, a, b);
                if ((a == s && b == e) || (a == e && b == s)) onShortEdge = k;
            }
            ASSERT_GT(onShortEdge, 0u);
            int asked = 0;
            for (const auto& q : refusing.questions) {
                if (q.records != onShortEdge) continue;
                ++asked;
                // The edge runs from a to b in the crossed triangle; the parameter is taken that way.
                std::uint32_t a, b;
                tin->endPointsOfEdge(records[onShortEdge].m_triangle, records[onShortEdge].m_edge, a, b);
                const double along = (x - tin->getPoint3d(a).x) / (tin->getPoint3d(b).x - tin->getPoint3d(a).x);
                EXPECT_EQ(q.point, along >= 0.5 ? b : a);
                EXPECT_EQ(q.endVertex, along >= 0.5);
            }
            EXPECT_EQ(asked, 1);
        }
    }
}

// A staggered lattice to corrupt: one triangle turned clockwise (its crossings fall outside the
// segment's box), or its neighbour links bent back into a cycle.
std::unique_ptr<VelkSurfaceTinImp> corruptedTin(bool clockwise)
{
    std::vector<KoGePoint3d> points;
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j <= 10; ++j) points.emplace_back(10 * i + (j % 2) * 3, 10 * j + (i % 3), i + j);
    auto tin = buildDelaunayTin(points);
    const std::uint32_t t = findVisibleTriangleBruteForce(*tin, 51, 49);
    VelkSurfaceTinTriangle& r = *tin->triangleRecord(t);
    if (clockwise) {
        std::swap(r.m_points[1], r.m_points[2]);
    } else {
        const std::uint32_t nb = r.m_neighbors[0];
        VelkSurfaceTinTriangle& n = *tin->triangleRecord(nb);
        n.m_neighbors[(n.findEdgeFacingNeighbor(t) + 1) % 3] = t;
        r.m_neighbors[1] = r.m_neighbors[2] = nb;
    }
    return tin;
}

// Each guard stops a walk gone wrong with its text and kFailed; nothing of the walk is kept.
TEST(TinLineWalk, GuardsStopWalksInACorruptNetwork)
{
    struct Case {
        bool clockwise;
        const wchar_t* text;
    };
    for (const Case c : {Case{true, L"Bad triangle breaks the function findPointsAlongLine -- breaking out.\n"},
                         Case{false, L"Infinite loop in Velk breakline -- breaking out.\n"}}) {
        auto tin = corruptedTin(c.clockwise);
        int stopped = 0;
        for (int k = 0; k < 200; ++k) {
            const double y = 20 + k * 0.3;
            VelkDebuggerCapture debugger;
            std::vector<Loc> records(3);
            VelkBitArray flags;
            flags.set(5, true);
            tin->rememberFoundTriangle(kNoIndex);
            const auto st = tin->findPointsAlongLine(KoGeLineSeg3d(KoGePoint3d(1, y, 0), KoGePoint3d(99, 100 - y, 0)),
                                                     &records, &flags, kNoIndex, kNoIndex, nullptr, true, false);
            if (debugger.text().empty()) continue;
            EXPECT_EQ(debugger.text(), c.text);
            EXPECT_EQ(st, VelkSurfaceStatus::kFailed);
            EXPECT_TRUE(records.empty());
            EXPECT_EQ(flags.size(), 0u);
            ++stopped;
        }
        EXPECT_GT(stopped, 0) << c.clockwise;
    }
}

std::unique_ptr<VelkSurfaceTinImp> randomTin()
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(0, 100);
    std::vector<KoGePoint3d> points;
    for (int k = 0; k < 200; ++k) points.emplace_back(u(rng), u(rng), u(rng) / 10);
    return buildDelaunayTin(points);
}

TEST(TinLineWalk, RangeBoxClipsOrMissesTheSegment)
{
    auto tin = randomTin();
    KoGePoint3d lo, hi;
    tin->getRange(&lo, &hi);
    std::vector<Loc> records(2);
    VelkBitArray flags;
    flags.set(3, true);
    EXPECT_EQ(tin->findPointsAlongLine(KoGeLineSeg3d(KoGePoint3d(hi.x + 1, 0, 0), KoGePoint3d(hi.x + 9, 50, 0)),
                                       &records, &flags, kNoIndex, kNoIndex, nullptr, false, false),
              VelkSurfaceStatus::kNoOverlap);
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(flags.size(), 0u);

    // Ends that are not finite: no walk and nothing kept.
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    for (const KoGePoint3d& end : {KoGePoint3d(nan, 50, 0), KoGePoint3d(inf, 50, 0), KoGePoint3d(50, -inf, 0)}) {
        records.resize(2);
        EXPECT_NE(tin->findPointsAlongLine(KoGeLineSeg3d(KoGePoint3d(50, 50, 0), end), &records, &flags, kNoIndex,
                                           kNoIndex, nullptr, true, false),
                  VelkSurfaceStatus::kOk);
        EXPECT_TRUE(records.empty());
    }

    // Within 5.0 of the range border: shortened to the shrunk box only when asked.
    const KoGeLineSeg3d nearBorder(KoGePoint3d(lo.x + 1, 50, 0), KoGePoint3d(50, 50, 0));
    for (const bool shrink : {true, false}) {
        ASSERT_EQ(tin->findPointsAlongLine(nearBorder, &records, &flags, kNoIndex, kNoIndex, nullptr, shrink, false),
                  VelkSurfaceStatus::kOk);
        EXPECT_EQ(records.front().m_x, shrink ? lo.x + 5 : lo.x + 1);
        EXPECT_EQ(records.back().m_x, 50.0);
    }
}

TEST(TinLineWalk, ShortSegmentsAndStops)
{
    auto tin = randomTin();
    const std::uint32_t tri = findVisibleTriangleBruteForce(*tin, 50, 50);
    const KoGePoint3d c = tin->getCentroid(tri);
    std::vector<Loc> records;
    const auto walk = [&](const KoGePoint3d& a, const KoGePoint3d& b, VelkSurfaceFindPointsAlongLineCallback* cb) {
        return tin->findPointsAlongLine(KoGeLineSeg3d(a, b), &records, nullptr, kNoIndex, kNoIndex, cb, true, false);
    };
    // Inside one triangle: its start and its end; an end at the start: one record.
    ASSERT_EQ(walk(c, KoGePoint3d(c.x + 1e-3, c.y, 0), nullptr), VelkSurfaceStatus::kOk);
    EXPECT_EQ(records.size(), 2u);
    ASSERT_EQ(walk(c, KoGePoint3d(c.x + 5e-5, c.y, 0), nullptr), VelkSurfaceStatus::kOk);
    EXPECT_EQ(records.size(), 1u);

    // The callback stops the walk: at its start, or at its third record.
    struct StopAt : VelkSurfaceFindPointsAlongLineCallback {
        explicit StopAt(int n) : left(n) {}
        bool stopToSearch(const VelkSurfaceTinTriangleLoc&) override { return --left == 0; }
        int left;
    };
    StopAt atStart(1), atThird(3);
    EXPECT_EQ(walk(KoGePoint3d(10, 10, 0), KoGePoint3d(90, 80, 0), &atStart), VelkSurfaceStatus::kInterrupted);
    EXPECT_EQ(records.size(), 1u);
    EXPECT_EQ(walk(KoGePoint3d(10, 10, 0), KoGePoint3d(90, 80, 0), &atThird), VelkSurfaceStatus::kInterrupted);
    EXPECT_EQ(records.size(), 3u);
}

} // namespace
