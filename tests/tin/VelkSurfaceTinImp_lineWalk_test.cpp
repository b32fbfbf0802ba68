#include <gtest/gtest.h>

#include <cmath>
#include <functional>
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
        out.push_back({u, v});                                       // along an edge
        out.push_back({v, KoGePoint3d(u.x + 3 * (v.x - u.x), u.y + 3 * (v.y - u.y), 0)}); // along it, on through v
        const KoGePoint3d mid((u.x + v.x) / 2, (u.y + v.y) / 2, 0);
        out.push_back({mid, any()});                                 // from an edge's midpoint
        out.push_back({mid, v});                                     // from it along the edge
        const KoGePoint3d c = vertex();
        int wx = step(rng), wy = step(rng);
        if (wx == 0 && wy == 0) wx = 1;
        const int back = reach(rng), ahead = reach(rng);
        out.push_back({KoGePoint3d(c.x - back * wx, c.y - back * wy, 0), KoGePoint3d(c.x + ahead * wx, c.y + ahead * wy, 0)});
        out.push_back({c, KoGePoint3d(c.x + ahead * wx, c.y + ahead * wy, 0)}); // from a vertex
    }
    for (int row = -5; row <= 165; row += 10) {
        out.push_back({KoGePoint3d(-30, row, 0), KoGePoint3d(190, row, 0)});  // lattice rows and columns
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
            const auto st = tin.findPointsAlongLine(KoGeLineSeg3d(a, b), &records, &flags, kNoIndex, kNoIndex,
                                                    nullptr, false, false);
            ASSERT_EQ(st, VelkSurfaceStatus::kOk) << named.name << " (" << a.x << ", " << a.y << ") -> (" << b.x
                                                  << ", " << b.y << ")";
            const std::string fault = checkLineWalk(tin, a, b, records, flags);
            ASSERT_EQ(fault, "") << named.name << " (" << a.x << ", " << a.y << ") -> (" << b.x << ", " << b.y
                                 << ")";
            ++walks;
        }
        EXPECT_GT(walks, 300) << named.name;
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
        ASSERT_EQ(tin.findPointsAlongLine(KoGeLineSeg3d(a, b), &records, &flags, kNoIndex, kNoIndex, nullptr, false,
                                          false),
                  VelkSurfaceStatus::kOk)
            << "(" << a.x << ", " << a.y << ") -> (" << b.x << ", " << b.y << ")";
        ASSERT_EQ(checkLineWalk(tin, a, b, records, flags), "")
            << "(" << a.x << ", " << a.y << ") -> (" << b.x << ", " << b.y << ")";
        bitsSet += flags.test(records.size() - 1);
    }
    EXPECT_EQ(bitsSet, 8 + int(rim.size())); // one direction of every open edge walked
}

} // namespace
