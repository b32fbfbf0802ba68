#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <vector>

#include "foundation/VelkBitArray.h"
#include "platform/geometry/KoGePoint3d.h"

class VelkSurfaceImp;
struct VelkSurfaceContoursParams;

// A triangle's elevation span in single precision, rounded outward so that it holds the triangle's
// own; low above high for a triangle that traces no level of its own (hidden, out of the network or
// the elevation guard, or flat).
struct VelkTriangleElevationSpan {
    float low;
    float high;
    bool isEmpty() const { return !(low <= high); }
};
constexpr VelkTriangleElevationSpan kNoElevationSpan{INFINITY, -INFINITY};
// The span of [low, high] rounded outward, without a test: a margin of 2^-23 of the value (twice
// the 2^-24 of it that a conversion to nearest may move it) plus the smallest float (the step
// below the normal range). Inline and free of branches: the elevation range makes one per triangle.
inline VelkTriangleElevationSpan makeTriangleElevationSpan(double low, double high)
{
    constexpr double relative = 0x1p-23, smallest = 0x1p-149;
    return {static_cast<float>(low - std::fabs(low) * relative - smallest),
            static_cast<float>(high + std::fabs(high) * relative + smallest)};
}

// The spans of a surface's triangles by id, as the elevation range writes them: every entry once,
// from several threads, so the storage is not cleared first.
class VelkTriangleElevationSpans {
public:
    // Room for count spans, their values undefined until written.
    void allocate(std::uint32_t count)
    {
        m_spans = std::make_unique_for_overwrite<VelkTriangleElevationSpan[]>(count);
        m_count = count;
    }
    void clear()
    {
        m_spans.reset();
        m_count = 0;
    }
    bool empty() const { return m_count == 0; }
    std::uint32_t size() const { return m_count; }
    VelkTriangleElevationSpan* data() { return m_spans.get(); }
    const VelkTriangleElevationSpan* data() const { return m_spans.get(); }
    const VelkTriangleElevationSpan& operator[](std::size_t tri) const { return m_spans[tri]; }

private:
    std::unique_ptr<VelkTriangleElevationSpan[]> m_spans;
    std::uint32_t m_count = 0;
};

struct VelkSurfaceContourSegment {
    KoGePoint3d start;
    KoGePoint3d end;
};

// One contour level: the counting pass raises segmentCount, the storing pass fills segments.
struct VelkSurfaceContourLevel {
    double elevation = 0.0;
    std::int32_t segmentCount = 0;
    std::vector<VelkSurfaceContourSegment> segments;
};

// The record of one generation, owned by the driver and handed to the surface's collecting
// operations. Each parallel task has its own; a collection writes only the record it is given.
struct VelkSurfaceImpEnumContoursData {
    static constexpr std::uint32_t kCountingPhase = 1;
    static constexpr std::uint32_t kStoringPhase = 2;

    VelkSurfaceImp* surface = nullptr;
    double interval = 0.0;
    std::uint32_t options = 0;
    double minimumArea = 0.0;
    double maximumSlope = 0.0;
    // Set when a flat region is traced; reset at the end of each collection.
    bool flatTraced = false;
    // Limit the levels to [spanLow, spanHigh].
    bool clamp = false;
    double spanLow = 0.0;
    double spanHigh = 0.0;
    // The surface reports per-triangle progress.
    bool progress = false;
    // Triangle marks of the running collection, owned by it; null between collections.
    VelkBitArray* visited = nullptr;
    // Ascending elevation.
    std::vector<VelkSurfaceContourLevel> levels;
    std::uint32_t phase = 0;
    // Left by a TIN's unclamped collection: one bit per triangle id, set where the triangle's span
    // holds a level. The storing pass of the same record traces only those triangles, the only ones
    // that can give segments within its span; empty when no such collection ran.
    VelkBitArray spannedTriangles;
    // The driver's task marks by triangle id (see markContourTasks), shared read-only by every
    // task's record, or null, and the bit of this record's task. A counting collection reads only
    // the triangles marked for its task: most triangles hold none of its levels.
    const std::vector<std::uint16_t>* triangleTasks = nullptr;
    std::uint16_t taskBit = 0;
};

// One collection's hold on a record: its visited marks (null where the surface keeps them
// elsewhere) for the scope, and the marks and the flat flag cleared however the collection ends.
class VelkContourCollectionScope {
public:
    VelkContourCollectionScope(VelkSurfaceImpEnumContoursData& data, VelkBitArray* visited) : m_data(data)
    {
        m_data.visited = visited;
    }
    ~VelkContourCollectionScope()
    {
        m_data.visited = nullptr;
        m_data.flatTraced = false;
    }
    VelkContourCollectionScope(const VelkContourCollectionScope&) = delete;
    VelkContourCollectionScope& operator=(const VelkContourCollectionScope&) = delete;

private:
    VelkSurfaceImpEnumContoursData& m_data;
};

// The levels of a list that a triangle's span may hold, decided from a table instead of a search of
// the list: the range from the lowest to the highest level cut into cells (and one cell for all
// above), each with the number of levels in the cells below it. A level the span holds lies in a
// cell from the span's low end's to its high end's, so its index lies among those of the levels of
// these cells; of them the exact test decides.
class VelkContourLevelSieve {
public:
    explicit VelkContourLevelSieve(const std::vector<VelkSurfaceContourLevel>& levels);
    // The indices [first, end) of the list's levels in the span's cells; none when first >= end.
    void levelsOfSpan(const VelkTriangleElevationSpan& span, std::uint32_t& first, std::uint32_t& end) const
    {
        first = m_levelsBelow[cellOf(span.low)];
        end = m_levelsBelow[cellOf(span.high) + 1];
    }
    // The bytes of the table for a list of this many levels.
    static std::uint64_t tableBytes(std::size_t levels);

private:
    // Monotonic in z (a NaN goes to cell 0), which keeps the table's promise whatever the rounding.
    std::size_t cellOf(double z) const
    {
        const double cell = (z - m_base) * m_cellsPerUnit;
        return !(cell > 0.0) ? 0 : cell >= m_aboveCell ? m_above : static_cast<std::size_t>(cell);
    }

    double m_base = 0.0;
    double m_cellsPerUnit = 0.0;
    double m_aboveCell = 0.0;
    std::size_t m_above = 0;
    std::vector<std::uint32_t> m_levelsBelow;
};

// The most tasks that task marks can tell apart.
constexpr std::uint32_t kMaximumMarkedTasks = 16;
// Marks the triangles [begin, end) for the tasks of a parallel generation, task i tracing levels
// i, i + tasks, i + 2 tasks, ... of the list the sieve was made of: bit i of a triangle's mark is
// set when its span may hold one of task i's levels; an empty span's mark is 0.
void markContourTasks(const VelkContourLevelSieve& sieve, const VelkTriangleElevationSpans& spans, std::uint32_t tasks,
                      std::uint32_t begin, std::uint32_t end, std::vector<std::uint16_t>& marks);

// Levels are refused beyond this many regular ones.
constexpr double kMaximumContourLevels = 1000000.0;

// The number of regular levels, (zMax - zMin) / interval rounded plus 2, or 0 when the request can
// build none: a level count above kMaximumContourLevels, or one that is not a number at all (a
// non-finite base or interval, a negative quotient) or whose first level is not finite.
std::uint32_t countRegularContourLevels(const VelkSurfaceContoursParams& request, double zMin, double zMax);

// The record with its levels, or empty when countRegularContourLevels gives 0. Non-finite specific
// elevations are ignored.
std::unique_ptr<VelkSurfaceImpEnumContoursData> buildEnumContoursData(const VelkSurfaceContoursParams& request,
                                                                      double zMin, double zMax);

// Adds value unless an element lies within VelkSurfaceTolerances::m_contourElevation of it.
void insertContourLevel(std::set<double>& levels, double value);

// The index of the first level at or above z, found from an estimate in [0, count] by walking down
// and then up through the list (specific elevations make the spacing uneven): the result does not
// depend on the estimate. Inline: every triangle of every pass asks it.
inline std::size_t firstLevelAtOrAbove(const std::vector<VelkSurfaceContourLevel>& levels, std::size_t estimate,
                                       double z)
{
    std::size_t i = estimate;
    while (i > 0 && levels[i - 1].elevation >= z) --i;
    while (i < levels.size() && levels[i].elevation < z) ++i;
    return i;
}

// The first level at or above the triangle's low z (or the span's low end while clamped): its index
// and elevation (the largest double past the end), and in zHighOut the highest elevation to trace
// (zHigh, cut to the span's high end while clamped). False when the record has no levels. The even-
// spacing estimate is clamped to the list, so a level far from the data (a specific elevation) costs
// a short walk instead of an overflow.
bool findFirstContourLevel(const VelkSurfaceImpEnumContoursData& data, double zLow, double zHigh, double* zHighOut,
                           double* levelElevation, unsigned* levelIndex);

// The level's elevation; the largest double for an index outside the list, so a level loop ends there.
double getContourLevelElevation(const std::vector<VelkSurfaceContourLevel>& levels, int index);

// first = level 0, last = the highest level with a counted segment; false when no level has one.
bool getContourLevelSpan(const std::vector<VelkSurfaceContourLevel>& levels, double* first, double* last);

// Counts the segment in the counting phase, stores it in any other.
void addContourSegment(VelkSurfaceImpEnumContoursData& data, unsigned levelIndex, const KoGePoint3d& start,
                       const KoGePoint3d& end);

// Bytes: 2 x (40 per level + 48 per counted segment), what storing and joining may take at most.
std::uint64_t estimateContourMemory(const std::vector<VelkSurfaceContourLevel>& levels);
// Reserves each level's storage for exactly its counted segments.
void reserveContourSegments(std::vector<VelkSurfaceContourLevel>& levels);

// findFirstContourLevel for one collection, with what every triangle would work out again (the
// reciprocal of the interval, the span) worked out once. The walk makes the result exact whatever
// the estimate.
class VelkContourLevelFinder {
public:
    explicit VelkContourLevelFinder(const VelkSurfaceImpEnumContoursData& data)
        : m_levels(data.levels), m_first(m_levels.empty() ? 0.0 : m_levels[0].elevation),
          m_perInterval(1.0 / data.interval), m_clamp(data.clamp), m_spanLow(data.spanLow),
          m_highLimit(data.clamp && data.spanHigh >= data.spanLow ? data.spanHigh : INFINITY)
    {
    }
    bool find(double zLow, double zHigh, double* highLimit, double* level, unsigned* index) const
    {
        if (m_levels.empty()) return false;
        const double z = m_clamp ? std::max(m_spanLow, zLow) : zLow;
        const double q = (z - m_first) * m_perInterval;
        const std::size_t count = m_levels.size();
        const std::size_t start = !(q > 0.0)                        ? 0
                                  : q >= static_cast<double>(count) ? count
                                                                    : static_cast<std::size_t>(q);
        const std::size_t i = firstLevelAtOrAbove(m_levels, start, z);
        *index = static_cast<unsigned>(i);
        *level = i < count ? m_levels[i].elevation : std::numeric_limits<double>::max();
        *highLimit = std::min(zHigh, m_highLimit);
        return true;
    }

private:
    const std::vector<VelkSurfaceContourLevel>& m_levels;
    const double m_first;
    const double m_perInterval;
    const bool m_clamp;
    const double m_spanLow;
    const double m_highLimit;
};
