/*
 * Builds the ascending list of contour levels for a request and gathers the segments of each
 * level. Regular levels are counted in floating point, then merged with the specific elevations
 * while near-duplicates are dropped; the lookups and the sieve depend on the resulting order.
 * Segments arrive through one entry point in two passes: the counting pass only raises counts,
 * from which memory is estimated and reserved, and the storing pass appends the segments
 * themselves. The sieve narrows a triangle's span to a range of levels, which is turned into a
 * mark of the tasks that own them.
 */
#include "analysis/VelkSurfaceImpEnumContoursData.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "VelkSurfaceTolerances.h"
#include "analysis/VelkSurfaceContoursParams.h"

static_assert(sizeof(VelkSurfaceContourLevel) == 40, "the memory estimate counts 40 bytes per level");
static_assert(sizeof(VelkSurfaceContourSegment) == 48, "the memory estimate counts 48 bytes per segment");

namespace {

// Cells per level of a sieve, and the most cells: 128 KiB, however many levels.
constexpr std::size_t kSieveCellsPerLevel = 64;
constexpr std::size_t kSieveMaximumCells = 16384;

// The first regular level at or above zMin.
double firstRegularLevel(double base, double interval, double zMin)
{
    // With base 0, interval 5 and zMin 12, the quotient 2.4 rounds up to 3 and gives level 15.
    return base + interval * std::ceil((zMin - base) / interval);
}

} // namespace

VelkContourLevelSieve::VelkContourLevelSieve(const std::vector<VelkSurfaceContourLevel>& levels)
{
    const std::size_t cells = std::clamp<std::size_t>(kSieveCellsPerLevel * levels.size(), 1, kSieveMaximumCells);
    // Cell c counts the levels of cells 0 to c - 1; one entry more for the cell above all.
    m_levelsBelow.assign(cells + 2, 0);
    if (levels.empty()) return;
    m_base = levels.front().elevation;
    const double rise = levels.back().elevation - m_base;
    // The highest level lies in the last cell, not on its end: spans above it find no level. A
    // single elevation takes cells of unit height.
    m_cellsPerUnit = rise > 0.0 ? static_cast<double>(cells - 1) / rise : 1.0;
    m_aboveCell = static_cast<double>(cells);
    m_above = cells;
    std::uint32_t k = 0;
    // The levels must ascend: k then only moves forward, and one pass over cells and levels fills
    // the table.
    for (std::size_t cell = 0; cell < m_levelsBelow.size(); ++cell) {
        while (k < levels.size() && cellOf(levels[k].elevation) < cell) ++k;
        m_levelsBelow[cell] = k;
    }
}

std::uint64_t VelkContourLevelSieve::tableBytes(std::size_t levels)
{
    // Repeats the constructor's cell count and must change with it. Ten levels give 642 entries;
    // from 256 levels on the count stays at 16386.
    return sizeof(std::uint32_t) *
           (std::clamp<std::size_t>(kSieveCellsPerLevel * levels, 1, kSieveMaximumCells) + 2);
}

void markContourTasks(const VelkContourLevelSieve& sieve, const VelkTriangleElevationSpans& spans,
                      std::uint32_t tasks, std::uint32_t begin, std::uint32_t end, std::vector<std::uint16_t>& marks)
{
    const std::uint32_t all = (1u << tasks) - 1u;
    // Only marks[begin] to marks[end - 1] are written, so threads given separate ranges can share
    // the array, which must already be as long as spans.
    for (std::uint32_t tri = begin; tri < end; ++tri) {
        const VelkTriangleElevationSpan& span = spans[tri];
        std::uint32_t first = 0, last = 0;
        sieve.levelsOfSpan(span, first, last);
        std::uint32_t mark = 0;
        // An empty span's cells come out reversed; a NaN one's (cell 0) go to the exact test.
        if (first < last) {
            // Levels first to last - 1 belong to the tasks from first mod tasks on, cyclically.
            const std::uint32_t count = last - first;
            const std::uint32_t run = count >= tasks ? all : ((1u << count) - 1u) << (first % tasks);
            // Folds bits shifted past the last task back to the first ones. With 4 tasks and
            // levels 3 and 4, run is 11000 in binary and the mark 1001: tasks 3 and 0.
            mark = (run | run >> tasks) & all;
        }
        marks[tri] = static_cast<std::uint16_t>(mark);
    }
}

std::uint32_t countRegularContourLevels(const VelkSurfaceContoursParams& request, double zMin, double zMax)
{
    // Decided in floating point: a NaN, infinite or tiny interval would make the integer undefined.
    const double rounded = (zMax - zMin) / request.interval + 0.5;
    // The negated tests also reject NaN. A range of 12 to 31 with interval 5 gives 4.3, hence 6
    // levels, from 15 to 40: the list may run past zMax.
    if (!(rounded >= 0.0) || !(std::trunc(rounded) + 2.0 <= kMaximumContourLevels)) return 0;
    // An infinite interval passes the test above, its quotient being 0, so it has to be caught
    // here.
    if (!std::isfinite(request.base) || !std::isfinite(request.interval)) return 0;
    if (!std::isfinite(firstRegularLevel(request.base, request.interval, zMin))) return 0;
    return static_cast<std::uint32_t>(rounded) + 2u;
}

std::unique_ptr<VelkSurfaceImpEnumContoursData> buildEnumContoursData(const VelkSurfaceContoursParams& request,
                                                                      double zMin, double zMax)
{
    const std::uint32_t count = countRegularContourLevels(request, zMin, zMax);
    if (count == 0) return nullptr;
    auto data = std::make_unique<VelkSurfaceImpEnumContoursData>();
    data->surface = request.surface;
    data->interval = request.interval;
    data->options = request.options;
    data->minimumArea = request.minimumArea;
    data->maximumSlope = request.maximumSlope;

    // The set keeps the elevations ascending. Regular levels go in first, so a specific elevation
    // within tolerance of one is dropped, not the reverse.
    std::set<double> elevations;
    // Repeated addition, as the levels have always been made: the last ones may drift by rounding.
    double level = firstRegularLevel(request.base, request.interval, zMin);
    insertContourLevel(elevations, level);
    for (std::uint32_t k = 1; k < count; ++k) {
        level += request.interval;
        insertContourLevel(elevations, level);
    }
    if (request.specificElevations)
        for (std::uint32_t k = 0; k < request.specificCount; ++k)
            if (std::isfinite(request.specificElevations[k]))
                insertContourLevel(elevations, request.specificElevations[k]);

    data->levels.resize(elevations.size());
    std::size_t index = 0;
    for (const double e : elevations) data->levels[index++].elevation = e;
    return data;
}

void insertContourLevel(std::set<double>& levels, double value)
{
    // The lowest level not under value - tol decides: if it is also within value + tol, value is a
    // duplicate. With a tolerance of 0.01 and level 10 present, 10.005 is dropped.
    const double tol = VelkSurfaceTolerances::m_contourElevation;
    const auto near = levels.lower_bound(value - tol);
    if (near != levels.end() && *near <= value + tol) return;
    levels.insert(value);
}

bool findFirstContourLevel(const VelkSurfaceImpEnumContoursData& data, double zLow, double zHigh, double* zHighOut,
                           double* levelElevation, unsigned* levelIndex)
{
    const std::vector<VelkSurfaceContourLevel>& levels = data.levels;
    if (levels.empty()) return false;
    const double z = data.clamp ? std::max(data.spanLow, zLow) : zLow;
    // Only a starting guess: specific elevations and rounding shift the indices, so the search
    // below settles the level. The guess is bounded before the cast, and a NaN starts at 0.
    const double estimate = std::ceil((z - levels[0].elevation) / data.interval);
    const std::size_t count = levels.size();
    const std::size_t start = estimate >= static_cast<double>(count) ? count
                              : estimate > 0.0                        ? static_cast<std::size_t>(estimate)
                                                                      : 0;
    const std::size_t i = firstLevelAtOrAbove(levels, start, z);
    *levelIndex = static_cast<unsigned>(i);
    *levelElevation = i < count ? levels[i].elevation : DBL_MAX;
    *zHighOut = data.clamp && data.spanHigh >= data.spanLow ? std::min(zHigh, data.spanHigh) : zHigh;
    // True even when no level is high enough: the index is then the level count and the elevation
    // DBL_MAX. Only an empty list gives false, with the outputs untouched.
    return true;
}

double getContourLevelElevation(const std::vector<VelkSurfaceContourLevel>& levels, int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= levels.size()) return DBL_MAX;
    return levels[static_cast<std::size_t>(index)].elevation;
}

// Searches from the top for the last level with a segment; first is the lowest level whether or
// not it has one. Without segments the outputs stay unset.
bool getContourLevelSpan(const std::vector<VelkSurfaceContourLevel>& levels, double* first, double* last)
{
    for (std::size_t k = levels.size(); k-- > 0;)
        if (levels[k].segmentCount >= 1) {
            *first = levels[0].elevation;
            *last = levels[k].elevation;
            return true;
        }
    return false;
}

void addContourSegment(VelkSurfaceImpEnumContoursData& data, unsigned levelIndex, const KoGePoint3d& start,
                       const KoGePoint3d& end)
{
    // levelIndex must be below the level count, so the past-the-end index of findFirstContourLevel
    // must not reach this point.
    VelkSurfaceContourLevel& level = data.levels[levelIndex];
    if (data.phase == VelkSurfaceImpEnumContoursData::kCountingPhase)
        ++level.segmentCount;
    else
        level.segments.push_back({start, end});
}

std::uint64_t estimateContourMemory(const std::vector<VelkSurfaceContourLevel>& levels)
{
    std::uint64_t segments = 0;
    for (const VelkSurfaceContourLevel& level : levels)
        if (level.segmentCount > 0) segments += static_cast<std::uint64_t>(level.segmentCount);
    // Two levels with 100 segments in all come to 2 * (40 * 2 + 48 * 100) = 9760 bytes.
    return 2 * (sizeof(VelkSurfaceContourLevel) * levels.size() + sizeof(VelkSurfaceContourSegment) * segments);
}

void reserveContourSegments(std::vector<VelkSurfaceContourLevel>& levels)
{
    // Needs the counts of the counting pass; storing then appends without reallocating while it
    // adds no more than was counted. A negative count reserves nothing instead of turning into a
    // huge size.
    for (VelkSurfaceContourLevel& level : levels)
        level.segments.reserve(static_cast<std::size_t>(std::max(level.segmentCount, 0)));
}
