#pragma once

#include <cstdint>
#include <vector>

#include "foundation/VelkBitArray.h"

// The triangles that a walk along a polygon's edges met, in the order met, each once. A mark per
// triangle record lets the floods test a triangle in constant time: the floods never cross them.
class VelkTinPolygonWalls {
public:
    explicit VelkTinPolygonWalls(std::uint32_t triangleRecords) : m_marks(triangleRecords) {}

    bool contains(std::uint32_t tri) const { return tri < m_marks.size() && m_marks[tri]; }
    // Appends tri unless it is a wall already.
    void add(std::uint32_t tri)
    {
        if (contains(tri)) return;
        m_marks.set(tri, true);
        m_met.push_back(tri);
    }
    const std::vector<std::uint32_t>& met() const { return m_met; }

private:
    VelkBitArray m_marks;
    std::vector<std::uint32_t> m_met;
};
