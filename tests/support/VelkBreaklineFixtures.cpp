/*
 * Supplies breakline input for surface tests: a reader that serves polylines from memory, random
 * lines repeatable by seed, and sine waves that keep clear of each other.
 */
#include "VelkBreaklineFixtures.h"

#include <cmath>
#include <random>

namespace velktest {

bool ListBreaklines::nextBreakline(KoArray<KoGePoint3d>& points)
{
    if (m_next >= m_lines.size()) return false;
    // The caller's array may still hold the previous line. It is cleared only when there is a next
    // one, so at the end it stays untouched.
    points.removeAll();
    for (const KoGePoint3d& p : m_lines[m_next]) points.append(p);
    ++m_next;
    return true;
}

std::vector<Polyline> randomPolylines(unsigned seed, int count, int vertices, double lo, double hi, bool onIntegers)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(lo, hi);
    std::vector<Polyline> lines(count);
    for (Polyline& line : lines)
        for (int k = 0; k < vertices; ++k) {
            double x = u(rng), y = u(rng);
            if (onIntegers) x = std::round(x), y = std::round(y);
            line.emplace_back(x, y, 20.0 + x / 10.0);
        }
    return lines;
}

std::vector<Polyline> wavyLines(int count, int vertices, double lo, double hi)
{
    const double spacing = (hi - lo) / count;
    std::vector<Polyline> lines(count);
    for (int k = 0; k < count; ++k)
        for (int j = 0; j < vertices; ++j) {
            // Needs at least two vertices, as the divisor is vertices - 1.
            const double t = double(j) / (vertices - 1);
            const double x = lo + spacing * 0.5 + t * (hi - lo - spacing);
            const double y = lo + (k + 0.5) * spacing + 0.25 * spacing * std::sin(t * 6.283185307179586 * 3 + k);
            lines[k].emplace_back(x, y, double(k));
        }
    return lines;
}

KoArray<KoGePoint3d> asArray(const Polyline& points)
{
    KoArray<KoGePoint3d> out;
    for (const KoGePoint3d& p : points) out.append(p);
    return out;
}

} // namespace velktest
