#pragma once

#include <cstdint>
#include <vector>

#include "VelkSurfaceReaders.h"
#include "platform/geometry/KoGePoint3d.h"

namespace velktest {

using Polyline = std::vector<KoGePoint3d>;

// Hands out the lines as given, one per call.
class ListBreaklines : public VelkBreaklinesReader {
public:
    explicit ListBreaklines(std::vector<Polyline> lines) : m_lines(std::move(lines)) {}
    bool nextBreakline(KoArray<KoGePoint3d>& points) override;
    void startOver() override { m_next = 0; }
    std::int32_t numBreaklines() override { return static_cast<std::int32_t>(m_lines.size()); }

private:
    std::vector<Polyline> m_lines;
    std::size_t m_next = 0;
};

// `count` polylines of `vertices` random vertices each over [lo, hi]^2, crossing each other and
// themselves; with onIntegers the vertices lie on integer positions. z = 20 + x / 10.
std::vector<Polyline> randomPolylines(unsigned seed, int count, int vertices, double lo, double hi, bool onIntegers);

// `count` wavy lines, contour-like and never crossing: line k runs from left to right across
// [lo, hi] at height lo + (k + 0.5) * spacing, waving up and down by a quarter of the spacing; z = k.
std::vector<Polyline> wavyLines(int count, int vertices, double lo, double hi);

KoArray<KoGePoint3d> asArray(const Polyline& points);

} // namespace velktest
