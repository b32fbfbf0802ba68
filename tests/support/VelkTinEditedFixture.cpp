/*
 * Builds a random TIN that carries the leftovers of editing, and reduces a network to its corner
 * positions so that two TINs can be compared without regard to numbering.
 */
#include "VelkTinEditedFixture.h"

#include <random>
#include <vector>

#include "VelkTinBuiltFixtures.h"

std::unique_ptr<VelkSurfaceTinImp> makeEditedRandomTin(int count, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 100);
    std::vector<KoGePoint3d> points;
    for (int i = 0; i < count; ++i) {
        points.emplace_back(u(rng), u(rng), u(rng));
        // At i = 4 the list holds five points, so points[2] is repeated.
        if (i % 9 == 4) points.push_back(points[points.size() / 2]);
    }
    auto tin = buildDelaunayTin(points);
    const std::uint32_t removed = tin->addPoint(VelkSurfacePoint::kAddedPoint, 2);
    tin->setPointDeletedFlag(removed, true);
    tin->setPointDeletedFlag(removed + 1, true);
    const std::uint32_t freed = tin->addTriangle(2);
    tin->freeTriangle(freed);
    tin->freeTriangle(freed + 1);
    VelkTinTriangleData data{};
    data.bytes[0] = 0xEE; // unused by any triangle
    tin->records().appendTriangleData(data);
    // Stops before the two freed triangles. Triangle 259 (0x103) gets 3 in its first byte and 1 in
    // its last, so both ends of the record depend on the index.
    for (std::uint32_t t = 0; t < freed; t += 7) {
        data.bytes[0] = static_cast<unsigned char>(t);
        data.bytes[63] = static_cast<unsigned char>(t >> 8);
        tin->triangleRecord(t)->m_data = tin->records().appendTriangleData(data);
    }
    return tin;
}

std::multiset<VelkTinCorners> networkTriangleCorners(VelkSurfaceTinImp& tin)
{
    // A multiset, so that a triangle stored twice is not mistaken for one.
    std::multiset<VelkTinCorners> all;
    for (std::uint32_t t = 0; t < tin.records().triangleCount(); ++t) {
        if (!tin.isInNetwork(t)) continue;
        VelkTinCorners corners;
        for (const std::uint32_t v : tin.triangleRecord(t)->m_points)
            corners.insert({tin.pointRecord(v)->m_x, tin.pointRecord(v)->m_y});
        all.insert(corners);
    }
    return all;
}
