/*
 * Computes a square elevation grid one row at a time into a single buffer that is sized once and
 * reused. A returned row therefore holds its values only until the next call to nextRow, and
 * callers copy what they keep.
 */
#include "bench/support/VelkTinBenchGridReader.h"

#include <cmath>

VelkTinBenchGridReader::VelkTinBenchGridReader(std::uint32_t side) : m_side(side)
{
    m_row.setLength(static_cast<std::int32_t>(side));
}

bool VelkTinBenchGridReader::isNoData(std::uint32_t side, std::uint32_t r, std::uint32_t c)
{
    const bool blob = r > 4 && c > 4 && r + 5 < side && c + 5 < side && (r % 97) < 3 && (c % 97) < 3;
    // For a side of 1000 this gives rows 334 to 432.
    const bool strip = (c == 0 || c + 1 == side) && r > side / 3 && r < side / 3 + side / 10;
    return blob || strip;
}

KoArray<KoGePoint3d>* VelkTinBenchGridReader::nextRow(bool* atEnd)
{
    const std::uint32_t r = m_next++;
    if (atEnd) *atEnd = r + 1 >= m_side;
    if (r >= m_side) return nullptr;
    for (std::uint32_t c = 0; c < m_side; ++c) {
        const double x = c, y = r;
        const double z = isNoData(m_side, r, c) ? kNoData : 100.0 + 5.0 * std::sin(x / 40.0) * std::cos(y / 55.0);
        m_row[static_cast<std::int32_t>(c)] = KoGePoint3d(x, y, z);
    }
    return &m_row;
}
